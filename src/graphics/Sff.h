// Sprite files: the "TarvonelSpr" container in versions 1 (PCX subfiles) and 2
// (palette and sprite nodes over literal and translated data blocks).
#pragma once

#include <cstdint>

struct MFstream;
struct SpriteSet;

// One (group, number) pair of a selection; a pair whose group is -1 ends the list,
// and a list whose first group is -1 selects every sprite.
struct SpriteFilter {
  int32_t group;
  int32_t number;
};

#define SFF_VERSION_1 0x01000100u
#define SFF_VERSION_2 0x02000100u
// The newest compatibility version a version-2 loader reads.
#define SFF_COMPAT_VERSION_2 0x02000000u

// Loads a sprite file or, for a ".pcx" path, a single image. NULL on failure.
SpriteSet *SffLoadFile(const char *path);
// Loads the sprite file at the stream position; the stream is put back there. NULL on failure.
SpriteSet *SffLoad(MFstream *stream);
// As SffLoad, but only the sprites the filter names, and no version word is stored.
SpriteSet *SffLoadSelected(MFstream *stream, const SpriteFilter *filter);
// Switches SffLoadFile between reading whole files into memory and a file stream.
void SffSetBufferedRead(int on);
// The current buffered-read switch (off until set).
int SffGetBufferedRead(void);
