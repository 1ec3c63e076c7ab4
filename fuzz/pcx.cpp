// PCX images from arbitrary bytes, with and without a palette.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/Stream.h"
#include "graphics/Palette.h"
#include "graphics/Pcx.h"
#include "graphics/Sprite.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // No size filter: the decoder's own bound on declared sizes must hold under the memory limits.
  uint8_t *copy = (uint8_t *)malloc(size ? size : 1);
  memcpy(copy, data, size);
  MFstream *s = MFstreamOpenMem(copy, (int)size);
  if (s) {
    SpriteSet *set = PcxLoadSet(s);
    if (set) {
      Sprite *sp = SprSetFindSprite(set, 0, 0);
      if (sp && sp->paletteSlot >= 0) SprSetPaletteAt(set, sp->paletteSlot);
      SprSetFree(set);
    }
    int w, h, d, n;
    uint8_t *px = PcxDecode(s, &w, &h, &d, &n, nullptr);
    free(px);
    MFstreamClose(s);
  }
  free(copy);
  return 0;
}
