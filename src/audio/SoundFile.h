// Sound sets and sound files: the "TarvonelSnd" container of WAV files keyed
// by (group, number), single WAV files, and the reading of WAV data into
// SDL_mixer chunks in the device format, by SDL_mixer's loader (on a clean
// copy of the file) or by our own reader and the sample converter.
#pragma once

#include <cstdint>

#include "audio/AudioFormat.h"

struct Mix_Chunk;
struct MFstream;
struct SlotTable;

enum { SOUND_KIND_CHUNK = 1 };

// One sound of a set.
struct SoundEntry {
  int kind;  // SOUND_KIND_CHUNK
  Mix_Chunk *chunk;
};

// The sounds of one file keyed by (group, number); owns its chunks.
struct SoundSet {
  SlotTable *sounds;  // of SoundEntry
};

// Empty set with room for capacity sounds (it grows); NULL (out-of-memory
// flag) on failure.
SoundSet *SoundSetNew(int capacity);
// Stores the chunk under (group, number) -> 1, or 0 (no memory; the chunk is
// then the caller's). Duplicate keys are all stored; lookups find the first.
int SoundSetAdd(SoundSet *set, int group, int number, Mix_Chunk *chunk);
// The first chunk stored under (group, number), NULL when none.
Mix_Chunk *SoundSetFind(SoundSet *set, int group, int number);
// Number of sounds stored.
int SoundSetCount(const SoundSet *set);
// Frees every chunk (and the sample buffer of a converted chunk) and the set;
// NULL is accepted.
void SoundSetFree(SoundSet *set);
// Frees one chunk as SoundSetFree does.
void SoundChunkFree(Mix_Chunk *chunk);

// By extension: "wav" gives a set with the one sound under (0, 0), "snd" a
// container; NULL (ErrorText set) for anything else or a load failure.
SoundSet *SoundLoadFile(const char *path);
// Reads the whole file into memory first when on ([Misc] "bufferedread").
void SoundSetBufferedRead(int on);
int SoundGetBufferedRead(void);
// A container at the stream's position; the stream is left there. NULL
// (ErrorText set) for a bad signature, counts or offsets the stream cannot
// hold, or a sound that does not load: a bad container fails whole.
SoundSet *SndFileRead(MFstream *stream);
// One WAV at the stream's position by the effects resample method; the
// stream is left there. NULL (ErrorText set) on failure.
Mix_Chunk *SoundLoadWav(MFstream *stream);
// Through SDL_mixer's loader, on the clean copy WavRepair makes (so only
// what our reader accepts reaches SDL).
Mix_Chunk *SoundLoadWavMixer(MFstream *stream);
// Through our reader and the effects converter factory.
Mix_Chunk *SoundLoadWavResampled(MFstream *stream);
// A memory stream holding a clean copy of the WAV at the stream's position
// (one silent frame when it has none), or NULL.
MFstream *WavRepair(MFstream *stream);

// What a WAV holds; the first three fields are its AudioFormat.
struct WavInfo {
  double rate;
  int format;          // AUDIO_CODE_U8 or AUDIO_CODE_S16
  int channels;        // 1 or 2
  int formatTag;       // 1 (PCM)
  int64_t dataOffset;  // stream position of the first sample byte
  int64_t dataSize;    // bytes of sample data (within the stream)
  int64_t frameCount;  // dataSize / bytes per frame
  int64_t fmtOffset;   // stream position of the "fmt " chunk's header
  int64_t fmtSize;     // its body's size
};

struct WavReader {
  MFstream *stream;
  WavInfo info;
  int64_t framesRead;
};

// Finds the "fmt " and "data" chunks of the WAV at the stream's position ->
// 0 with info filled, 1 otherwise (ErrorText says why).
int WavReadHeader(MFstream *stream, WavInfo *info);
// Reads a "fmt " chunk body of size bytes at the stream's position -> 0 or 1.
int WavReadFmt(int64_t size, MFstream *stream, WavInfo *info);
// A reader positioned at the data; NULL when the tag is not 1 or the seek fails.
WavReader *WavOpenReader(const WavInfo *info, MFstream *stream);
// Reads up to n frames (at most those left) into dst -> frames read.
int WavReadFrames(WavReader *reader, void *dst, int n);
void WavCloseReader(WavReader *reader);
