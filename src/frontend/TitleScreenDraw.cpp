// Drawing shared by the title, options and input configuration screens, and the title's information box.
#include <cstdio>

#include "core/KeyCodes.h"
#include "frontend/GameVars.h"
#include "frontend/TitleLocal.h"
#include "frontend/TitleScreen.h"
#include "graphics/Palette.h"
#include "graphics/render/Draw.h"
#include "graphics/render/Font.h"
#include "graphics/scene/BG.h"

namespace {

// Holds a channel to 0..255, so callers may pass 256 for full brightness or a computed value that
// runs over.
int Channel(int c) { return c < 0 ? 0 : (c > 255 ? 255 : c); }

enum { PSX_PAD = 22, PSX_ESCAPE_BUTTON = 11 };

}  // namespace

const char TitleInfoText[] =
    "[big]Tovak version 1.00 RC8 (2010.06.29) \n"
    "[big][col=192,192,192]\n"
    ". This is a Release Candidate, for preview purposes.\n"
    ". It is not the final build.\n"
    ". Report bugs to the makers with your tovak.log.\n"
    "\n"
    ". For help read docs/tovak.html.\n"
    ". More about the engine: README.md.\n"
    "\n"
    "Press F1 to continue.\n";

int MenuColour(int r, int g, int b) { return PalPack565(Channel(r), Channel(g), Channel(b)); }

void MenuPrint(Font *font, const char *text, int x, int y, int align, int r, int g, int b) {
  if (!font) return;
  FontPrint(text, font, (float)x, (float)y, 1.0f, 1.0f, align, 0, Channel(r), Channel(g), Channel(b));
}

// The options font falls back to the 6x9 one; with neither, every measure stays 0. The row height
// r adds a sixth in whole numbers, so l = 12 gives 14, while an l below 6 adds nothing.
MenuMetrics MenuMetricsGet(GameVars *gv) {
  MenuMetrics m = {};
  m.font = gv->fontOptions ? gv->fontOptions : gv->font6x9;
  if (m.font) {
    m.k = m.font->sizeW + m.font->spacingX;
    m.l = m.font->sizeH + m.font->spacingY;
  }
  m.r = m.l + m.l / 6;
  return m;
}

// The edge lines sit one pixel outside the fill and stop one pixel short of its ends, which leaves
// the corners of the panel cut.
void MenuPanelDraw(int x, int w, int h, int l) {
  DrawFillRectSub(x - 15, x + w + 14, l + 26, h + l + 39, MenuColour(128, 96, 64));
  const int edge = MenuColour(64, 48, 32);
  DrawVLineSub(l + 27, h + l + 38, x - 16, edge);
  DrawVLineSub(l + 27, h + l + 38, x + w + 15, edge);
  DrawHLineSub(x - 14, x + w + 13, l + 25, edge);
  DrawHLineSub(x - 14, x + w + 13, h + l + 40, edge);
}

// A triangle wave that repeats every 32 steps of n: 32 at n = 0, 92 at 15, 95 at 16, 91 at 17, 35
// at 31, then 32 again.
int MenuPulseLevel(int n) {
  const int m = 4 * n;
  return (m % 128) < 64 ? 32 + (m % 64) : 95 - (m % 64);
}

// The bar spans l above y to l / 6 below it, the same height that MenuMetricsGet stores as r, so
// the bars of adjoining rows meet.
void MenuHighlight(int x1, int x2, int y, int l, int v) {
  DrawFillRectAdd(x1, x2, y - l, y + l / 6, MenuColour(v, v, v));
}

void MenuBGScale(BGSet *bg) {
  const float scale = MotifDrawScale();
  if (bg) BGSetScale(bg, scale, scale);
}

void OptionBGTick(GameVars *gv) {
  if (BGSet *bg = gv->motif.bgs[MOTIF_BG_OPTION]) {
    BGRunControllers(bg);
    BGTick(bg);
  }
}

void OptionBGDraw(GameVars *gv, int layer) {
  BGSet *bg = gv->motif.bgs[MOTIF_BG_OPTION];
  if (!bg) return;
  BGUpdatePositions(bg, 0.0f, 0.0f, 0.0f, 0.0f);
  BGDraw(bg, layer);
}

// The button counts when either configured pad is of this type; the code is not matched to the pad
// it came from.
int MenuPsxEscape(GameVars *gv, int joyCode) {
  const int *type = gv->options.joystickType;
  return joyCode == PSX_ESCAPE_BUTTON && (type[0] == PSX_PAD || type[1] == PSX_PAD);
}

void TitleInfoBoxDraw(int x, int y) {
  // Both ends belong to the box, so it covers 280 by 200 pixels.
  const int x2 = x + 279, y2 = y + 199;
  DrawFillRectHalfAdd(x, x2, y, y2, MenuColour(0, 0, 64));
  // an outer frame with cut corners around an inner one on the edge
  const int outer = MenuColour(86, 118, 168), inner = MenuColour(64, 96, 148);
  DrawHLine(x + 1, x2 - 1, y - 1, outer);
  DrawHLine(x + 1, x2 - 1, y2 + 1, outer);
  DrawVLine(y + 1, y2 - 1, x - 1, outer);
  DrawVLine(y + 1, y2 - 1, x2 + 1, outer);
  DrawHLine(x + 1, x2 - 1, y, inner);
  DrawHLine(x + 1, x2 - 1, y2, inner);
  DrawVLine(y + 1, y2 - 1, x, inner);
  DrawVLine(y + 1, y2 - 1, x2, inner);
  TaggedTextPrint(TitleInfoText, x + 10, y + 8);
}
