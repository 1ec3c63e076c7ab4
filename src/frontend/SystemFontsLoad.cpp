// The three system fonts of start-up, kept in the game variables.
#include "core/Log.h"
#include "frontend/GameMain.h"
#include "frontend/GameVars.h"
#include "graphics/render/Font.h"

// Fills only empty slots, so a repeated call keeps fonts already loaded. A missing fixed font
// fails the call with its name as the error text.
int SystemFontsLoad(void) {
  GameVars *gv = gGameVars;
  if (!gv) return 0;
  static const struct {
    const char *path, *name;
  } fixed[2] = {{"font/f-4x6.def", "f-4x6.def"}, {"font/f-6x9.def", "f-6x9.def"}};
  Font **slots[2] = {&gv->font4x6, &gv->font6x9};
  for (int i = 0; i < 2; i++) {
    if (!*slots[i]) *slots[i] = FontLoadFile(fixed[i].path, 0);
    if (!*slots[i]) {
      ErrorTextSet(fixed[i].name);
      LibErrorCodeSet(LIBERR_FONTS);
      return 0;
    }
  }
  if (!gv->fontOptions)
    gv->fontOptions = FontLoadFile("font/options.def", SystemOptionsFontHeight(gv->config.gameHeight));
  // The options font is optional; without it the slot shares the 6x9 font.
  if (!gv->fontOptions) gv->fontOptions = gv->font6x9;
  return 1;
}

void SystemFontsFree(void) {
  GameVars *gv = gGameVars;
  if (!gv) return;
  // A shared options font is skipped here, or the 6x9 font would be freed twice.
  if (gv->fontOptions != gv->font6x9) FontFree(gv->fontOptions);
  FontFree(gv->font4x6);
  FontFree(gv->font6x9);
  gv->fontOptions = gv->font4x6 = gv->font6x9 = nullptr;
}
