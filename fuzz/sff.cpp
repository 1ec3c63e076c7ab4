// Sprite files of both versions from arbitrary bytes, loaded whole and with a
// filter, then every sprite's pixels are fetched through the decode cache. No
// size filter: the loaders' own bounds must hold under the memory limits.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/Containers.h"
#include "core/Stream.h"
#include "graphics/Sff.h"
#include "graphics/SprCache.h"
#include "graphics/Sprite.h"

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
