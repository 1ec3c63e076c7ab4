// Palette files: 768 bytes of colours stored last first.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/Stream.h"
#include "graphics/Palette.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 4096) return 0;
  MFstream *s = MFstreamOpenMem((void *)data, (int)size);
  if (!s) return 0;
  uint8_t colours[256 * 4];
  // The file holds three bytes per colour but the table has room for four (768 against 1024), so
  // clearing it first leaves no byte undefined, however much the reader fills in.
  memset(colours, 0, sizeof colours);
  if (PaletteReadReversed(colours, s)) {
    Palette p;
    if (PaletteInit(&p, 256, colours, 0)) {
      PaletteMulEffect(&p, 128, 300, 256);
      PaletteApplyEffect(&p);
      PaletteFree(&p);
    }
  }
  MFstreamClose(s);
  return 0;
}
