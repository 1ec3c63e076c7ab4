// Shared between the sprite-file readers of both container versions.
#pragma once

#include <cstdint>

#include "graphics/Sff.h"

struct MFstream;
struct Sprite;
struct SpriteSet;

enum { SffHeaderSize = 512, SffHeaderReadSize = 64 };

// Fields of the header that the readers use.
struct SffHeader {
  uint32_t version;
  int32_t imageCount;      // version 1
  uint32_t firstSubfile;   // version 1
  uint32_t compatVersion;  // version 2
  uint32_t spriteOffset, spriteCount;
  uint32_t paletteOffset, paletteCount;
  uint32_t literalOffset, literalLength;
  uint32_t translatedOffset;
};

// Number of pairs before the ending -1; -1 when the filter selects everything.
int SffFilterPairs(const SpriteFilter *filter);
// 1 when a pair of the filter equals (group, number).
int SffFilterHas(const SpriteFilter *filter, int pairs, int group, int number);

// filter NULL loads everything.
SpriteSet *SffLoadV1(MFstream *stream, const SffHeader *header, const SpriteFilter *filter);
SpriteSet *SffLoadV2(MFstream *stream, const SffHeader *header, const SpriteFilter *filter);

static inline uint16_t SffU16(const uint8_t *p) { return (uint16_t)(p[0] | p[1] << 8); }
static inline uint32_t SffU32(const uint8_t *p) {
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}
