/*
 * Brings up the sine table, then the global colour effect, and releases them in reverse order.
 */
#include "graphics/Gfx.h"

#include "core/Log.h"
#include "core/Video.h"
#include "graphics/Palette.h"

int GfxInit(void) {
  if (!SinTableInit() || !PalGlobalEffectInit()) {
    LibErrorCodeSet(LIBERR_GRAPHICS);
    return 0;
  }
  return 1;
}

int GfxShutdown(void) {
  PalGlobalEffectShutdown();
  SinTableFree();
  return 1;
}
