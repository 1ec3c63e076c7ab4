// Sprite files of both versions from arbitrary bytes, loaded whole and with a
// filter, then every sprite's pixels are fetched through the decode cache.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/Containers.h"
#include "core/Stream.h"
#include "graphics/Sff.h"
#include "graphics/SprCache.h"
#include "graphics/Sprite.h"

static uint32_t U32(const uint8_t *p) { return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }

// Version-1 images are PCX files, which decode to their full size even when
// cut; skip inputs whose images would pass the fuzzer's memory limit.
static bool ImagesTooLarge(const uint8_t *data, size_t size) {
  if (size < 64 || U32(data + 12) != 0x01000100u) return false;
  uint32_t at = U32(data + 24);
  int64_t total = 0;
  for (int i = 0; i < 4096 && (uint64_t)at + 32 + 128 <= size; i++) {
    const uint8_t *pcx = data + at + 32;
    const int64_t w = (pcx[8] | pcx[9] << 8) - (pcx[4] | pcx[5] << 8) + 1;
    const int64_t h = (pcx[10] | pcx[11] << 8) - (pcx[6] | pcx[7] << 8) + 1;
    if (w > 0 && h > 0) total += w * h * 3;
    if (total > (16 << 20)) return true;
    at = U32(data + at);
  }
  return false;
}

static void Touch(SpriteSet *set) {
  if (!set || !set->sprites) return;
  for (int slot = 0; slot < set->sprites->capacity; slot++) {
    Sprite *s = SprSetSpriteAt(set, slot);
    if (!s) continue;
    const uint8_t *px = SprPixels(set, slot);
    if (px && s->depth <= 8 && s->width > 0 && s->height > 0) {
      unsigned sum = 0;
      for (int y = 0; y < s->height; y++) sum += px[s->rows[y] + s->width - 1];
      if (sum == 0xFFFFFFFFu) abort();  // keeps the reads
    }
    if (s->paletteSlot >= 0) SprSetPaletteAt(set, s->paletteSlot);
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (ImagesTooLarge(data, size)) return 0;
  if (!SprCacheGet()) SprCacheInit(1 << 20);
  uint8_t *copy = (uint8_t *)malloc(size ? size : 1);
  memcpy(copy, data, size);
  MFstream *s = MFstreamOpenMem(copy, (int)size);
  if (s) {
    SpriteSet *set = SffLoad(s);
    Touch(set);
    SpriteSet *dup = set ? SprSetCopy(set) : nullptr;
    SprSetFree(dup);
    SprSetFree(set);
    const SpriteFilter filter[] = {{0, 0}, {9000, 0}, {9000, 1}, {-1, 0}};
    set = SffLoadSelected(s, filter);
    Touch(set);
    SprSetFree(set);
    MFstreamClose(s);
  }
  free(copy);
  return 0;
}
