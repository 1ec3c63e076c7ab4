// Makes the system fonts game/font/f-4x6.def, f-6x9.def and options.def:
// version-1 bitmap fonts whose glyph strips are drawn here (4x6, by hand) or
// rendered from DejaVu with SDL_ttf's non-anti-aliased renderer (6x9, options).
//
//   scripts/fonts/make-system-fonts.sh   (builds and runs this from the repository root)
#include <SDL/SDL.h>
#include <SDL/SDL_ttf.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/FntWriter.h"
#include "support/PcxWriter.h"

namespace {

// 3x6 glyphs: six rows, each an octal digit whose bits 4, 2, 1 are the
// columns left to right; the sixth row holds descenders.
struct Small {
  char code;
  const char *rows;
};
const Small kSmall[] = {
    {'!', "222020"},  {'"', "550000"}, {'#', "575750"}, {'$', "276372"}, {'%', "512450"}, {'&', "252530"},
    {'\'', "220000"}, {'(', "122210"}, {')', "422240"}, {'*', "052500"}, {'+', "027200"}, {',', "000024"},
    {'-', "007000"},  {'.', "000020"}, {'/', "112440"}, {'0', "755570"}, {'1', "262270"}, {'2', "612470"},
    {'3', "612160"},  {'4', "557110"}, {'5', "746160"}, {'6', "347570"}, {'7', "712220"}, {'8', "757570"},
    {'9', "757160"},  {':', "020200"}, {';', "020240"}, {'<', "124210"}, {'=', "070700"}, {'>', "421240"},
    {'?', "612020"},  {'@', "257430"}, {'A', "257550"}, {'B', "656560"}, {'C', "344430"}, {'D', "655560"},
    {'E', "746470"},  {'F', "746440"}, {'G', "345530"}, {'H', "557550"}, {'I', "722270"}, {'J', "111520"},
    {'K', "556550"},  {'L', "444470"}, {'M', "577550"}, {'N', "655550"}, {'O', "255520"}, {'P', "656440"},
    {'Q', "255730"},  {'R', "656550"}, {'S', "342160"}, {'T', "722220"}, {'U', "555570"}, {'V', "555520"},
    {'W', "557750"},  {'X', "552550"}, {'Y', "552220"}, {'Z', "712470"}, {'[', "644460"}, {'\\', "442110"},
    {']', "311130"},  {'^', "250000"}, {'_', "000070"}, {'`', "420000"}, {'a', "035530"}, {'b', "465560"},
    {'c', "034430"},  {'d', "135530"}, {'e', "037430"}, {'f', "127220"}, {'g', "035316"}, {'h', "465550"},
    {'i', "202220"},  {'j', "101152"}, {'k', "456550"}, {'l', "622270"}, {'m', "077550"}, {'n', "065550"},
    {'o', "025520"},  {'p', "065564"}, {'q', "035531"}, {'r', "034440"}, {'s', "036360"}, {'t', "272210"},
    {'u', "055530"},  {'v', "055520"}, {'w', "055770"}, {'x', "052250"}, {'y', "055316"}, {'z', "073670"},
    {'{', "326230"},  {'|', "222220"}, {'}', "623260"}, {'~', "036000"},
};

std::vector<uint8_t> GreyPalette() {
  // Index 0 transparent (black), 1 white ink; the rest unused.
  std::vector<uint8_t> p(768, 0);
  p[3] = p[4] = p[5] = 255;
  return p;
}

std::vector<uint8_t> Pack(const FntStrip &strip, const std::string &def) {
  PcxImage im;
  im.width = strip.width;
  im.height = strip.height;
  im.pixels = strip.pixels;
  im.palette = GreyPalette();
  FntV1File f;
  f.pcx = PcxWrite(im);
  f.text = "[Def]\n" + def + "\n[Map]\n" + strip.map;
  return FntWriteV1(f);
}

FntStrip SmallStrip() {
  std::vector<FntGlyphRows> glyphs;
  for (const Small &s : kSmall) {
    FntGlyphRows g;
    g.code = (unsigned char)s.code;
    for (int y = 0; y < 6; y++) {
      const int bits = s.rows[y] - '0';
      std::string row;
      for (int b = 4; b >= 1; b >>= 1) row += (bits & b) ? '#' : '.';
      g.rows.push_back(row);
    }
    glyphs.push_back(g);
  }
  return FntMakeStrip(glyphs, 6, 1);
}

// Renders codes 33..126 one by one; rows top .. top + height - 1 of the
// rendered line are kept. Monospaced fonts get a fixed cell width.
bool RenderStrip(const char *ttf, int points, int top, int height, int fixedWidth, FntStrip *out, int *ascent,
                 int *space) {
  TTF_Font *font = TTF_OpenFont(ttf, points);
  if (!font) {
    fprintf(stderr, "cannot open %s\n", ttf);
    return false;
  }
  TTF_SetFontHinting(font, TTF_HINTING_MONO);
  *ascent = TTF_FontAscent(font);
  int minx, maxx, miny, maxy, advance;
  TTF_GlyphMetrics(font, ' ', &minx, &maxx, &miny, &maxy, &advance);
  *space = advance;
  std::vector<FntGlyphRows> glyphs;
  const SDL_Color white = {255, 255, 255, 0};
  for (int code = 33; code < 127; code++) {
    const char text[2] = {(char)code, 0};
    SDL_Surface *s = TTF_RenderText_Solid(font, text, white);
    if (!s) continue;
    int w = fixedWidth > 0 ? fixedWidth : s->w;
    FntGlyphRows g;
    g.code = code;
    for (int y = 0; y < height; y++) {
      std::string row;
      for (int x = 0; x < w; x++) {
        const int sy = top + y;
        const bool ink =
            x < s->w && sy >= 0 && sy < s->h && ((const uint8_t *)s->pixels)[sy * s->pitch + x] != 0;
        row += ink ? '#' : '.';
      }
      g.rows.push_back(row);
    }
    glyphs.push_back(g);
    SDL_FreeSurface(s);
  }
  TTF_CloseFont(font);
  *out = FntMakeStrip(glyphs, height, 1);
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  const std::string dir = argc > 1 ? argv[1] : "game/font";
  const std::string mono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
  const std::string sans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  if (TTF_Init() != 0) return 1;

  // 4x6: 3-pixel glyphs and 1 pixel of spacing; the bottom row is for
  // descenders, so the baseline is one row above the cell's bottom.
  bool ok = FntWriteFile(
      dir + "/f-4x6.def",
      Pack(SmallStrip(), "size = 3,6\nspacing = 1,0\ncolors = 1\noffset = 0,-1\ntype = fixed\n"));

  // 6x9: 8-point DejaVu Sans Mono, whose ink fits 6 columns and 9 rows:
  // 7 rows above the baseline (accents and the dots of i and j included) and 2 below.
  FntStrip strip;
  int ascent = 0, space = 0;
  if (ok && RenderStrip(mono.c_str(), 8, 0, 0, 0, &strip, &ascent, &space)) {
    RenderStrip(mono.c_str(), 8, ascent - 7, 9, 6, &strip, &ascent, &space);
    ok = FntWriteFile(dir + "/f-6x9.def",
                      Pack(strip, "size = 6,9\nspacing = 0,1\ncolors = 1\noffset = 0,-2\ntype = fixed\n"));
  } else {
    ok = false;
  }

  // Options: 14-point DejaVu Sans Mono in fixed cells, the whole line height:
  // the options and key screens lay their columns out in character cells.
  if (ok && RenderStrip(mono.c_str(), 14, 0, 0, 0, &strip, &ascent, &space)) {
    TTF_Font *f = TTF_OpenFont(mono.c_str(), 14);
    const int height = f ? TTF_FontHeight(f) : 0;
    if (f) TTF_CloseFont(f);
    RenderStrip(mono.c_str(), 14, 0, height, space, &strip, &ascent, &space);
    char def[160];
    snprintf(def, sizeof def, "size = %d,%d\nspacing = 0,0\ncolors = 1\noffset = 0,%d\ntype = fixed\n", space,
             height, -(height - ascent));
    ok = FntWriteFile(dir + "/options.def", Pack(strip, def));
  } else {
    ok = false;
  }
  TTF_Quit();
  if (!ok) fprintf(stderr, "font generation failed\n");
  return ok ? 0 : 1;
}
