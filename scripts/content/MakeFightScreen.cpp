// Makes the sample game's fight screen: data/fight.def with its sprites
// (life and power bars, face frames, the timer box, win icons and the round
// announcements), the fight effects data/fightfx.sff and fightfx.air (hit,
// guard and super sparks, dust) and the two fonts the screen uses,
// font/fight-name.def and font/fight-num.def. Text is rendered from DejaVu
// Sans Bold through SDL_ttf, outlined and shaded here.
//
//   make-fight-screen <game-folder>
#include <SDL/SDL.h>
#include <SDL/SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "PixelArt.h"
#include "support/FntWriter.h"
#include "support/PcxWriter.h"

using namespace pix;

namespace {

// Absolute path that both MakeFont and main open. Without the font, MakeFont returns false and
// main stops with exit code 1 before it writes a sprite file.
const char *kBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Ink of one rendered line of text: 1 where a glyph covers the pixel.
struct Ink {
  // Both stay 0 when rendering fails, and At then answers false everywhere.
  int w = 0, h = 0;
  std::vector<uint8_t> on;
  // Out-of-range coordinates count as empty, so Title, Near and MakeFont can probe the padding
  // around a glyph, including negative positions, without checks of their own.
  bool At(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h && on[(size_t)y * w + x]; }
};

// Turns text into a plain on/off mask, so the outline, shading and shadow can be worked out from
// neighbouring pixels. A failed render gives an empty Ink rather than an error, which MakeFont
// recognises by its zero width.
Ink Render(TTF_Font *font, const std::string &text) {
  Ink ink;
  const SDL_Color white = {255, 255, 255, 0};
  // Solid mode gives an 8-bit surface whose background is index 0, with no antialiasing. That is
  // why the copy below can treat a nonzero byte as ink.
  SDL_Surface *s = TTF_RenderText_Solid(font, text.c_str(), white);
  if (!s) return ink;
  ink.w = s->w;
  ink.h = s->h;
  ink.on.resize((size_t)ink.w * ink.h);
  // Surface rows may be padded, so the source is indexed by pitch while the mask is packed to
  // exactly w bytes a row.
  for (int y = 0; y < s->h; y++)
    for (int x = 0; x < s->w; x++)
      ink.on[(size_t)y * ink.w + x] = ((const uint8_t *)s->pixels)[y * s->pitch + x] != 0;
  SDL_FreeSurface(s);
  return ink;
}

// True if ink lies within about r pixels. The extra r in the limit rounds out the shape: r = 1
// allows a squared distance of 2, so diagonals count and the whole 3x3 block is searched; r = 2
// allows 6, which takes (2,1) at 5 but drops the corners (2,2) at 8.
bool Near(const Ink &ink, int x, int y, int r) {
  for (int dy = -r; dy <= r; dy++)
    for (int dx = -r; dx <= r; dx++)
      if (dx * dx + dy * dy <= r * r + r && ink.At(x + dx, y + dy)) return true;
  return false;
}

// A title sprite: gradient fill from top to bottom, a dark outline and a drop shadow; axis at the centre.
Pic Title(TTF_Font *font, const std::string &text, Rgb top, Rgb bottom, Rgb outline) {
  const Ink ink = Render(font, text);
  // Margin on each side for what is drawn outside the letters: the outline reaches 2 pixels, and
  // the shadow reaches 2 + 2 = 4 to the right.
  const int pad = 4;
  Pic p(ink.w + 2 * pad, ink.h + 2 * pad);
  // First and last inked rows. The gradient runs between these instead of over the full line
  // height, so the top colour starts on the letters and not in the blank rows above them. The
  // starting values are reversed so that the first inked pixel replaces both.
  int y0 = ink.h, y1 = 0;
  for (int y = 0; y < ink.h; y++)
    for (int x = 0; x < ink.w; x++)
      if (ink.At(x, y)) y0 = std::min(y0, y), y1 = std::max(y1, y);
  // The order of the tests sets the layering: glyph first, then outline, then shadow. A pixel
  // takes the first that fits, so the shadow shows only where neither of the others does.
  for (int y = 0; y < p.h; y++)
    for (int x = 0; x < p.w; x++) {
      const int ix = x - pad, iy = y - pad;
      if (ink.At(ix, iy)) {
        // 0 on the top inked row and 1 on the bottom one; the max keeps a text one row high from
        // dividing by zero.
        const float t = (iy - y0) / (float)std::max(1, y1 - y0);
        Rgb c = Band(top, bottom, t, 6);
        // A pixel with nothing directly above it is an upper edge, so it goes halfway to white.
        // This also catches edges inside a letter, such as the top of a lower stroke.
        if (!ink.At(ix, iy - 1)) c = Mix(c, {255, 255, 255}, 0.5f);
        p.Set(x, y, c);
      } else if (Near(ink, ix, iy, 2)) {
        p.Set(x, y, outline);
      } else if (Near(ink, ix - 2, iy - 3, 2)) {
        // Looking up and left by (2,3) is the same as moving the outlined shape right 2 and down
        // 3.
        p.Set(x, y, {10, 6, 16});
      }
    }
  // With the axis in the middle, one screen position centres titles of different widths, as the
  // [Round] section of the definition relies on.
  p.axisX = p.w / 2;
  p.axisY = p.h / 2;
  return p;
}

// A version-1 font with four colours a bank (transparent, outline, shade, light) and `banks` colourings.
bool MakeFont(const std::string &path, int points, const std::vector<std::array<Rgb, 3>> &banks) {
  TTF_Font *font = TTF_OpenFont(kBold, points);
  if (!font) return false;
  // Matches Render, which knows only on and off pixels.
  TTF_SetFontHinting(font, TTF_HINTING_MONO);
  // The two extra rows leave one above and one below for the outline; the y - 1 further down
  // accounts for the upper one.
  const int ascent = TTF_FontAscent(font), height = TTF_FontHeight(font) + 2;
  int minx, maxx, miny, maxy, space;
  // Only the advance is used. The space has no glyph in the strip, as the loop starts at 33, so
  // its width goes into the size line of the font text instead.
  TTF_GlyphMetrics(font, ' ', &minx, &maxx, &miny, &maxy, &space);
  // Glyphs one pixel wider on each side for the outline.
  std::vector<FntGlyphRows> glyphs;
  std::vector<std::vector<uint8_t>> shades;  // per glyph, 0 none, 1 outline, 2 shade, 3 light
  for (int code = 33; code < 127; code++) {
    const Ink ink = Render(font, std::string(1, (char)code));
    if (ink.w == 0) continue;
    // The rendered cell carries the glyph's side bearings; cut it to its ink so that the outline, not
    // the bearings, spaces the letters.
    int first = ink.w, last = -1;
    // Finds the inked columns. The starting values leave last below first when nothing is inked,
    // and such a character is skipped.
    for (int x = 0; x < ink.w; x++)
      for (int y = 0; y < ink.h; y++)
        if (ink.At(x, y)) first = std::min(first, x), last = std::max(last, x);
    if (last < first) continue;
    // Inked columns plus one on each side. With ink in columns 2 to 7 this gives 8, and the
    // mapping below sends x = 0 to column 1 and x = 7 to column 8, the two outline columns.
    const int w = last - first + 1 + 2;
    FntGlyphRows g;
    g.code = code;
    std::vector<uint8_t> s((size_t)w * height, 0);
    for (int y = 0; y < height; y++) {
      std::string row;
      for (int x = 0; x < w; x++) {
        const int ix = x - 1 + first, iy = y - 1;
        uint8_t v = 0;
        // Ink above 55% of the ascent is light and the rest is shade. With an ascent of 14 the
        // limit is 7.7, so rows 0 to 7 are light and row 8 onwards is shade.
        if (ink.At(ix, iy))
          v = iy < ascent * 0.55f ? 3 : 2;
        else if (Near(ink, ix, iy, 1))
          v = 1;
        s[(size_t)y * w + x] = v;
        // The row text records only covered or not, outline included; the three-way shade is kept
        // in s and put back after the strip is made.
        row += v ? '#' : '.';
      }
      g.rows.push_back(row);
    }
    // Both lists grow together and skipped characters enter neither, so index i means the same
    // glyph in each when the strip is recoloured.
    glyphs.push_back(g);
    shades.push_back(s);
  }
  TTF_CloseFont(font);
  FntStrip strip = FntMakeStrip(glyphs, height, 1);
  // Recolour the strip: FntMakeStrip lays the glyphs side by side in order.
  int x0 = 0;
  // x0 is the running left edge of glyph i. It is right only while the strip has the same order
  // and widths as glyphs, with no gaps between them.
  for (size_t i = 0; i < glyphs.size(); i++) {
    const int w = (int)glyphs[i].rows[0].size();
    for (int y = 0; y < height; y++)
      for (int x = 0; x < w; x++) {
        const uint8_t v = shades[i][(size_t)y * w + x];
        // Shades 1, 2 and 3 become entries 253, 254 and 255, which is bank 0; 0 stays the
        // transparent index.
        strip.pixels[(size_t)y * strip.width + x0 + x] = v ? (uint8_t)(252 + v) : 0;
      }
    x0 += w;
  }
  PcxImage im;
  im.width = strip.width;
  im.height = strip.height;
  im.pixels = strip.pixels;
  // 256 entries of three bytes, black unless a bank sets them. A bank fills the upper three of its
  // four entries: for k = 1 the shade colour (c = 1) is entry 253 - 4 + 1 = 250, bytes 750 to 752.
  // There is room for 64 banks at most, since k = 63 already reaches down to entry 1.
  im.palette.assign(768, 0);
  // Bank k lives in entries 252 - 4k .. 255 - 4k.
  for (size_t k = 0; k < banks.size(); k++)
    for (int c = 0; c < 3; c++)
      for (int ch = 0; ch < 3; ch++)
        im.palette[(size_t)3 * (253 - 4 * k + (size_t)c) + (size_t)ch] =
            (uint8_t)banks[k][(size_t)c][(size_t)ch];
  FntV1File f;
  f.pcx = PcxWrite(im);
  char def[200];
  // The four colours must agree with the four-entry step between banks above. The offset is minus
  // the number of rows below the baseline: an ascent of 14 and a height of 19 give -(19 - 14 - 1)
  // = -4, the 1 being the outline row on top.
  snprintf(def, sizeof def, "size = %d,%d\nspacing = 0,0\ncolors = 4\noffset = 0,%d\ntype = variable\n",
           space, height, -(height - ascent - 1));
  f.text = std::string("; Made by scripts/content/make-content.sh from DejaVu Sans Bold.\n[Def]\n") + def +
           "\n[Map]\n" + strip.map;
  return FntWriteFile(path, FntWriteV1(f));
}

// A bar fill with a highlight band near its top.
Pic Fill(int w, int h, Rgb top, Rgb bottom) {
  Pic p(w, h);
  for (int y = 0; y < h; y++) {
    // Runs from 0 on the first row to 1 on the last; the max covers a bar one row high.
    Rgb c = Band(top, bottom, y / (float)std::max(1, h - 1), 4);
    if (y == 1) c = Mix(c, {255, 255, 255}, 0.45f);
    for (int x = 0; x < w; x++) p.Set(x, y, c);
  }
  return p;
}

// A win icon: a small diamond in its colour with a one-letter mark.
Pic Icon(Rgb colour, const char *mark) {
  // mark holds nine characters, three rows of three from the top, and is read without a length
  // check. "..#.#.#.." draws a rising diagonal.
  Pic p(9, 9);
  for (int y = 0; y < 9; y++)
    for (int x = 0; x < 9; x++) {
      // City-block distance from the centre pixel (4,4) makes the diamond: 4 is the dark border
      // and less is fill, lighter above the middle row. The mark covers 3 to 5 both ways, at most
      // 2 from the centre, so it stays clear of the border.
      const int d = std::abs(x - 4) + std::abs(y - 4);
      if (d <= 4)
        p.Set(x, y, d == 4 ? Rgb{20, 14, 24} : y < 4 ? Mix(colour, {255, 255, 255}, 0.35f) : colour);
    }
  // Three-by-three marks.
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 3; x++)
      if (mark[y * 3 + x] == '#') p.Set(3 + x, 3 + y, {20, 14, 24});
  return p;
}

// A burst of light: rays and a core, for hit sparks; t from 0 (start) to 1 (faded).
Pic Spark(int size, int rays, float t, Rgb core, Rgb rim, uint32_t seed) {
  Pic p(size, size);
  // For an even size the centre falls between two pixels. The square root makes the burst shoot
  // out early and then slow: reach is 45% of c at t = 0, already 72.5% at t = 0.25, and 100% at t
  // = 1.
  const float c = (size - 1) / 2.0f, reach = c * (0.45f + 0.55f * std::sqrt(t));
  for (int y = 0; y < size; y++)
    for (int x = 0; x < size; x++) {
      const float dx = x - c, dy = y - c, d = std::hypot(dx, dy), a = std::atan2(dy, dx);
      float ray = 0;
      for (int k = 0; k < rays; k++) {
        // Rays are evenly spaced with a little random turn. The seeds don't depend on t, so frames
        // drawn with the same seed ask for the same numbers and the rays hold their directions as
        // the burst grows.
        const float ak = k * 6.2831853f / rays + Rand01(seed + k) * 0.5f;
        // Wraps the difference into half a turn either way. Angles of -3.1 and 3.1 differ by 6.2
        // as plain numbers but are only about 0.08 apart.
        float da = std::fabs(std::remainder(a - ak, 6.2831853f));
        // The offset of 40 keeps the length seeds apart from the direction seeds as long as there
        // are no more than 40 rays.
        const float len = reach * (0.6f + 0.4f * Rand01(seed + 40 + k));
        // da * d is the distance in pixels along the arc from the ray's middle line, so a ray
        // keeps its width of about 2.2 pixels to each side instead of widening like a wedge.
        if (d < len) ray = std::max(ray, 1 - da * d / 2.2f);
      }
      // The solid core shrinks to nothing at t = 1.
      const float coreR = c * 0.4f * (1 - t);
      // Brightness falls to 30% by the end. Against the 0.25 cut-off below, the last frame then
      // keeps only pixels whose ray value is above about 0.83, thin lines along the rays.
      float v = std::max(ray, d < coreR ? 1.0f : 0.0f) * (1 - 0.7f * t);
      if (d > reach) v = 0;
      if (v > 0.25f) p.Set(x, y, Band(rim, core, v, 5));
    }
  p.axisX = size / 2;
  p.axisY = size / 2;
  return p;
}

// A ring (guard spark) or a puff (dust).
Pic Ring(int size, float radius, float thick, Rgb core, Rgb rim) {
  Pic p(size, size);
  const float c = (size - 1) / 2.0f;
  for (int y = 0; y < size; y++)
    for (int x = 0; x < size; x++) {
      // Distance from the circle line, not from the centre, so thick is half the band's width.
      const float d = std::fabs(std::hypot(x - c, y - c) - radius);
      // The colours go in the opposite order to Spark, because here 0 is the brightest place and
      // there 1 is.
      if (d < thick) p.Set(x, y, Band(core, rim, d / thick, 3));
    }
  p.axisX = size / 2;
  p.axisY = size / 2;
  return p;
}

Pic Puff(int size, float t, uint32_t seed) {
  Pic p(size, size / 2 + 4);
  // Six overlapping discs that spread sideways, rise by 6 pixels and grow as t goes from 0 to 1.
  // As in Spark, the seeds leave out t, so the same discs carry on from frame to frame.
  for (int k = 0; k < 6; k++) {
    const float cx = size / 2.0f + (Rand01(seed + k) - 0.5f) * size * (0.4f + t * 0.5f);
    const float cy = p.h - 3 - Rand01(seed + 10 + k) * 4 - t * 6;
    const float r = (3 + Rand01(seed + 20 + k) * 3) * (0.7f + t * 0.8f);
    for (int y = 0; y < p.h; y++)
      for (int x = 0; x < size; x++) {
        const float d = std::hypot(x - cx, y - cy);
        // From t = 0.6 only every second pixel is drawn, in a checkerboard, which thins the dust
        // without needing translucency.
        if (d < r && (t < 0.6f || ((x + y) % 2 == 0)))
          p.Set(x, y, Band({236, 220, 206}, {150, 134, 130}, d / r + t * 0.4f, 3));
      }
  }
  p.axisX = size / 2;
  // The axis is at the bottom edge, so the dust stands on the point where it is placed instead of
  // being centred on it.
  p.axisY = p.h;
  return p;
}

// Every element of the fight screen draws on life-bar layer 2, above the
// players and the stage's front layers: each element definition line gets its
// layer line after it.
std::string OnTop(const char *def) {
  std::string out, line;
  // The end of the string is handled like a newline, so a last line without one is still written.
  // Text that does end in a newline gains an empty line here, which the trimming at the end takes
  // off again.
  for (const char *c = def;; c++) {
    if (*c && *c != '\n') {
      line += *c;
      continue;
    }
    out += line + "\n";
    // "p1.bg0.spr = 10,0" is followed by "p1.bg0.layerno = 2". The leading dot and the exact
    // spacing matter: "font0 = f-4x6.def" is left alone, and an element written without the spaces
    // around its equals sign would get no layer line.
    for (const char *kind : {".spr = ", ".font = ", ".anim = "}) {
      const size_t at = line.find(kind);
      if (at != std::string::npos && line[0] != ';') out += line.substr(0, at) + ".layerno = 2\n";
    }
    line.clear();
    if (!*c) break;
  }
  while (out.size() > 1 && out[out.size() - 1] == '\n' && out[out.size() - 2] == '\n') out.pop_back();
  return out;
}

// Begins with a blank line and ends with a newline, so main can append actions one after another.
// The elements play in the order given.
std::string Action(int number, const char *comment, const std::vector<std::string> &elems) {
  std::string s = std::string("\n; ") + comment + "\n[Begin Action " + std::to_string(number) + "]\n";
  for (const std::string &e : elems) s += e + "\n";
  return s;
}

// The sprite numbers here must match those main pushes, apart from 9000,0, which main does not
// make. The bar ranges follow the fill widths: 2 to 121 is 120 pixels and 2 to 81 is 80, negated
// for the mirrored side. In a font triple the second number is the colour bank, so it must stay
// below the number of banks given to MakeFont for that font.
const char *kFightDef = R"(; The fight screen: life and power bars, faces, names, the timer, combo
; counters, round announcements and win icons, in a 320x240 space.
; Made by scripts/content/make-content.sh: edit the generator, not this file.

[Files]
sff = fight.sff
snd = fight.snd
fightfx.sff = fightfx.sff
fightfx.air = fightfx.air
common.snd = common.snd
font0 = f-4x6.def
font1 = fight-name.def
font2 = fight-num.def
font3 = f-6x9.def

[fightfx]
scale = 1

; Player 1's bar fills to the right from its face; player 2's is its mirror image.
[Lifebar]
p1.pos = 30,10
p1.range.x = 2,121
p1.bg0.spr = 10,0
p1.bg1.spr = 10,1
p1.bg1.offset = 2,2
p1.mid.spr = 11,0
p1.mid.offset = 2,2
p1.front.spr = 12,0
p1.front.offset = 2,2
p2.pos = 290,10
p2.range.x = -2,-121
p2.bg0.spr = 10,0
p2.bg0.facing = -1
p2.bg1.spr = 10,1
p2.bg1.facing = -1
p2.bg1.offset = -2,2
p2.mid.spr = 11,0
p2.mid.facing = -1
p2.mid.offset = -2,2
p2.front.spr = 12,0
p2.front.facing = -1
p2.front.offset = -2,2

[Simul Lifebar]
p1.pos = 30,10
p1.range.x = 2,121
p1.bg0.spr = 10,0
p1.mid.spr = 11,0
p1.mid.offset = 2,2
p1.front.spr = 12,0
p1.front.offset = 2,2
p2.pos = 290,10
p2.range.x = -2,-121
p2.bg0.spr = 10,0
p2.bg0.facing = -1
p2.mid.spr = 11,0
p2.mid.facing = -1
p2.mid.offset = -2,2
p2.front.spr = 12,0
p2.front.facing = -1
p2.front.offset = -2,2
p3.pos = 30,24
p3.range.x = 2,81
p3.bg0.spr = 13,0
p3.mid.spr = 11,1
p3.mid.offset = 2,2
p3.front.spr = 12,1
p3.front.offset = 2,2
p4.pos = 290,24
p4.range.x = -2,-81
p4.bg0.spr = 13,0
p4.bg0.facing = -1
p4.mid.spr = 11,1
p4.mid.facing = -1
p4.mid.offset = -2,2
p4.front.spr = 12,1
p4.front.facing = -1
p4.front.offset = -2,2

[Turns Lifebar]
p1.pos = 30,10
p1.range.x = 2,121
p1.bg0.spr = 10,0
p1.mid.spr = 11,0
p1.mid.offset = 2,2
p1.front.spr = 12,0
p1.front.offset = 2,2
p2.pos = 290,10
p2.range.x = -2,-121
p2.bg0.spr = 10,0
p2.bg0.facing = -1
p2.mid.spr = 11,0
p2.mid.facing = -1
p2.mid.offset = -2,2
p2.front.spr = 12,0
p2.front.facing = -1
p2.front.offset = -2,2

; Power bars sit at the bottom of the screen; the counter shows the level.
[Powerbar]
p1.pos = 20,226
p1.range.x = 2,81
p1.bg0.spr = 20,0
p1.front.spr = 21,0
p1.front.offset = 2,2
p1.counter.font = 2,0,0
p1.counter.offset = -8,10
p2.pos = 300,226
p2.range.x = -2,-81
p2.bg0.spr = 20,0
p2.bg0.facing = -1
p2.front.spr = 21,0
p2.front.facing = -1
p2.front.offset = -2,2
p2.counter.font = 2,0,0
p2.counter.offset = 8,10
level1.snd = 20,1
level2.snd = 20,2
level3.snd = 20,3

[Face]
p1.pos = 2,2
p1.bg0.spr = 30,0
p1.face.spr = 9000,0
p1.face.offset = 1,1
p2.pos = 318,2
p2.bg0.spr = 30,0
p2.bg0.facing = -1
p2.face.spr = 9000,0
p2.face.facing = -1
p2.face.offset = -1,1

[Simul Face]
p1.pos = 2,2
p1.bg0.spr = 30,0
p1.face.spr = 9000,0
p1.face.offset = 1,1
p2.pos = 318,2
p2.bg0.spr = 30,0
p2.bg0.facing = -1
p2.face.spr = 9000,0
p2.face.facing = -1
p2.face.offset = -1,1
p3.pos = 2,30
p3.bg0.spr = 30,0
p3.face.spr = 9000,0
p3.face.offset = 1,1
p4.pos = 318,30
p4.bg0.spr = 30,0
p4.bg0.facing = -1
p4.face.spr = 9000,0
p4.face.facing = -1
p4.face.offset = -1,1

[Turns Face]
p1.pos = 2,2
p1.bg0.spr = 30,0
p1.face.spr = 9000,0
p1.face.offset = 1,1
p1.teammate.pos = 4,30
p1.teammate.spacing = 14,0
p1.teammate.bg0.spr = 31,0
p1.teammate.face.spr = 9000,0
p1.teammate.face.scale = 0.5,0.5
p1.teammate.ko.spr = 32,0
p2.pos = 318,2
p2.bg0.spr = 30,0
p2.bg0.facing = -1
p2.face.spr = 9000,0
p2.face.facing = -1
p2.face.offset = -1,1
p2.teammate.pos = 316,30
p2.teammate.spacing = -14,0
p2.teammate.bg0.spr = 31,0
p2.teammate.bg0.facing = -1
p2.teammate.face.spr = 9000,0
p2.teammate.face.scale = 0.5,0.5
p2.teammate.ko.spr = 32,0
p2.teammate.ko.facing = -1
p2.teammate.facing = -1

[Name]
p1.pos = 33,32
p1.name.font = 1,0,1
p2.pos = 287,32
p2.name.font = 1,0,-1

[Simul Name]
p1.pos = 33,32
p1.name.font = 1,0,1
p2.pos = 287,32
p2.name.font = 1,0,-1
p3.pos = 33,44
p3.name.font = 1,0,1
p4.pos = 287,44
p4.name.font = 1,0,-1

[Turns Name]
p1.pos = 33,32
p1.name.font = 1,0,1
p2.pos = 287,32
p2.name.font = 1,0,-1
p3.pos = 33,44
p3.name.font = 1,0,1
p4.pos = 287,44
p4.name.font = 1,0,-1

[Time]
pos = 160,4
bg.spr = 40,0
counter.font = 2,0,0
counter.offset = 0,20
framespercount = 60

; Each team is given on its own: the shared form mirrors only the position, so
; team 2's texts would stay left-aligned and run off the right edge.
; Team 2 is right-aligned: its text ends at its x and the counter stands before it.
[Combo]
team1.pos = 10,80
team1.start.x = -40
team1.counter.font = 2,1,1
team1.counter.shake = 1
team1.text.font = 1,1,1
team1.text.text = " Hits"
team1.displaytime = 90
team2.pos = 309,80
team2.start.x = 359
team2.counter.font = 2,1,-1
team2.counter.shake = 1
team2.text.font = 1,1,-1
team2.text.text = " Hits"
team2.displaytime = 90

[Round]
match.wins = 2
match.maxdrawgames = 1
start.waittime = 30
pos = 160,108
round.time = 0
round1.spr = 60,1
round1.displaytime = 60
round2.spr = 60,2
round2.displaytime = 60
round3.spr = 60,3
round3.displaytime = 60
round4.spr = 60,4
round4.displaytime = 60
round5.spr = 60,5
round5.displaytime = 60
round6.spr = 60,6
round6.displaytime = 60
round7.spr = 60,7
round7.displaytime = 60
round8.spr = 60,8
round8.displaytime = 60
round9.spr = 60,9
round9.displaytime = 60
round1.snd = 1,1
round2.snd = 1,2
round3.snd = 1,3
intro.time = 70
fight.spr = 61,0
fight.displaytime = 40
fight.time = 0
fight.snd = 1,10
ctrl.time = 30
KO.spr = 62,0
KO.displaytime = 90
DKO.spr = 63,0
DKO.displaytime = 90
TO.spr = 64,0
TO.displaytime = 90
KO.time = 0
KO.snd = 1,20
DKO.snd = 1,21
TO.snd = 1,22
slow.time = 60
over.hittime = 10
over.waittime = 45
over.wintime = 45
over.time = 210
win.time = 60
win.font = 1,1,0
win.text = "%s Wins!"
win.displaytime = 100
win2.font = 1,1,0
win2.text = "%s and %s Win!"
win2.displaytime = 100
draw.font = 1,1,0
draw.text = "Draw Game"
draw.displaytime = 100

; Empty slots for the rounds to win; a win shows its kind's icon.
[WinIcon]
p1.pos = 139,24
p1.iconoffset = -11,0
p1.bg0.spr = 50,0
p1.counter.font = 1,0,-1
p1.counter.offset = 0,9
p1.n.spr = 51,0
p1.s.spr = 52,0
p1.h.spr = 53,0
p1.throw.spr = 54,0
p1.c.spr = 55,0
p1.t.spr = 56,0
p1.suicide.spr = 57,0
p1.teammate.spr = 58,0
p1.perfect.spr = 59,0
p2.pos = 172,24
p2.iconoffset = 11,0
p2.bg0.spr = 50,0
p2.counter.font = 1,0,1
p2.counter.offset = 0,9
p2.n.spr = 51,0
p2.s.spr = 52,0
p2.h.spr = 53,0
p2.throw.spr = 54,0
p2.c.spr = 55,0
p2.t.spr = 56,0
p2.suicide.spr = 57,0
p2.teammate.spr = 58,0
p2.perfect.spr = 59,0
useiconupto = 4
)";

}  // namespace

// Exit codes: 2 for a missing argument, 1 if anything fails to load or be written, 0 otherwise.
int main(int argc, char **argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: make-fight-screen <game-folder>\n");
    return 2;
  }
  const std::string game = argv[1];
  // No SDL subsystem is asked for, since text is only drawn into memory and no window is opened.
  if (SDL_Init(0) != 0 || TTF_Init() != 0) return 1;
  // Gathers results without stopping. The calls below stand to the left of && ok, so one still
  // runs after an earlier failure; the other way round it would be skipped.
  bool ok = true;

  // Names and small texts: white, gold and pale blue banks.
  ok = MakeFont(game + "/font/fight-name.def", 9,
                {{{{18, 12, 22}, {200, 200, 210}, {255, 255, 255}}},
                 {{{30, 16, 10}, {230, 160, 40}, {255, 232, 120}}},
                 {{{10, 16, 34}, {120, 170, 230}, {210, 236, 255}}}}) &&
       ok;
  // The timer and counters: gold and orange.
  ok = MakeFont(game + "/font/fight-num.def", 15,
                {{{{26, 14, 10}, {232, 150, 40}, {255, 236, 140}}},
                 {{{30, 8, 8}, {230, 80, 40}, {255, 200, 120}}}}) &&
       ok;

  std::vector<SpriteEntry> s;
  const Rgb rim = {16, 12, 22}, dark = {40, 30, 48}, steel = {120, 112, 136};
  // A frame is its fill plus 2 pixels on each side, matching the 2,2 offsets in the definition:
  // 120x8 sits in 124x12, 80x6 in 84x10 and 80x5 in 84x9. Change a fill, its frame and its range
  // together.
  s.push_back({10, 0, Frame(124, 12, rim, dark, steel)});
  s.push_back({10, 1, Fill(120, 8, {40, 20, 30}, {26, 12, 20})});
  s.push_back({11, 0, Fill(120, 8, {250, 80, 60}, {170, 30, 30})});
  s.push_back({11, 1, Fill(80, 6, {250, 80, 60}, {170, 30, 30})});
  s.push_back({12, 0, Fill(120, 8, {255, 236, 110}, {214, 150, 30})});
  s.push_back({12, 1, Fill(80, 6, {255, 236, 110}, {214, 150, 30})});
  s.push_back({13, 0, Frame(84, 10, rim, dark, steel)});
  s.push_back({20, 0, Frame(84, 9, rim, dark, steel)});
  s.push_back({21, 0, Fill(80, 5, {150, 230, 255}, {40, 110, 220})});
  s.push_back({30, 0, Frame(27, 27, rim, {30, 24, 40}, steel)});
  s.push_back({31, 0, Frame(14, 14, rim, {30, 24, 40}, steel)});
  {
    Pic ko(14, 14);
    // Two diagonals three pixels thick form a cross over rows 2 to 11 and columns 1 to 12 of the
    // 14-pixel square.
    for (int i = 2; i < 12; i++)
      for (int k = -1; k <= 1; k++) {
        ko.Set(i + k, i, {220, 40, 40});
        ko.Set(13 - i + k, i, {220, 40, 40});
      }
    s.push_back({32, 0, ko});
  }
  {
    Pic box = Frame(30, 22, rim, {34, 26, 44}, steel);
    // Half of the 30-pixel width, so the box is centred on the timer's x of 160.
    box.axisX = 15;
    s.push_back({40, 0, box});
  }
  // Dots only, so no mark: this is the empty slot behind the icons that follow.
  s.push_back({50, 0, Icon({70, 60, 84}, ".........")});
  s.push_back({51, 0, Icon({250, 210, 70}, "..#.#.#..")});
  s.push_back({52, 0, Icon({110, 200, 255}, ".##.#..#.")});
  s.push_back({53, 0, Icon({255, 110, 200}, "#.####.#.")});
  s.push_back({54, 0, Icon({160, 230, 120}, "###.#..#.")});
  s.push_back({55, 0, Icon({230, 150, 90}, ".###...##")});
  s.push_back({56, 0, Icon({200, 200, 210}, "###.#..#.")});
  s.push_back({57, 0, Icon({140, 100, 160}, "##..#..##")});
  s.push_back({58, 0, Icon({120, 220, 210}, "#.#.#.###")});
  s.push_back({59, 0, Icon({255, 250, 230}, "##.##.#..")});

  TTF_Font *big = TTF_OpenFont(kBold, 30);
  if (!big) return 1;
  TTF_SetFontHinting(big, TTF_HINTING_MONO);
  const Rgb gold = {255, 240, 170}, orange = {236, 110, 30}, outline = {40, 16, 20};
  for (int r = 1; r <= 9; r++)
    s.push_back({60, r, Title(big, "Round " + std::to_string(r), gold, orange, outline)});
  s.push_back({61, 0, Title(big, "Fight!", {255, 255, 230}, {250, 60, 40}, outline)});
  s.push_back({62, 0, Title(big, "K.O.", {255, 250, 250}, {220, 30, 40}, outline)});
  s.push_back({63, 0, Title(big, "Double K.O.", {255, 250, 250}, {220, 30, 40}, outline)});
  s.push_back({64, 0, Title(big, "Time Over", {230, 240, 255}, {80, 120, 230}, {16, 20, 50})});
  TTF_CloseFont(big);
  ok = WriteSprites(game + "/data/fight.sff", s) && ok;
  ok = WriteTextFile(game + "/data/fight.def", OnTop(kFightDef)) && ok;

  // Fight effects. Hit sparks 0-3 (light to super), guard spark 40, super charge 100, dust 120.
  std::vector<SpriteEntry> fx;
  std::string air =
      "; The fight effects: hit sparks 0-3, the guard spark 40, the super flash 100, dust 120.\n"
      "; Made by scripts/content/make-content.sh: edit the generator, not this file.\n";
  // These three tables are indexed by the same k, from the light spark to the super one.
  const int sizes[] = {28, 40, 56, 72};
  const Rgb cores[] = {{255, 255, 220}, {255, 250, 190}, {255, 240, 160}, {255, 255, 255}};
  const Rgb rims[] = {{255, 170, 60}, {255, 120, 40}, {250, 70, 40}, {120, 190, 255}};
  for (int k = 0; k < 4; k++) {
    std::vector<std::string> elems;
    for (int f = 0; f < 5; f++) {
      // f / 4 takes t from 0 to 1 over five frames, and the ray count rises 6, 8, 10, 12 with k.
      // The seed changes with k but not with f, so the four kinds differ while each stays steady
      // through its own frames.
      fx.push_back({k, f, Spark(sizes[k], 6 + 2 * k, f / 4.0f, cores[k], rims[k], (uint32_t)(100 * k + 7))});
      // Names the sprite pushed just above, so the two numbers must stay in step. The first frame
      // lasts 2 ticks and the other four 3, 14 in all; the final A asks for additive drawing.
      elems.push_back(std::to_string(k) + "," + std::to_string(f) + ", 0,0, " + (f == 0 ? "2" : "3") +
                      ", ,A");
    }
    air += Action(k,
                  k == 3   ? "Super hit spark"
                  : k == 0 ? "Light hit spark"
                  : k == 1 ? "Medium hit spark"
                           : "Strong hit spark",
                  elems);
  }
  {
    std::vector<std::string> elems;
    for (int f = 0; f < 5; f++) {
      // The ring widens from radius 5 to 19 while its half-width thins from 3 to 1.4.
      fx.push_back({40, f, Ring(40, 5.0f + 3.5f * f, 3.0f - 0.4f * f, {220, 240, 255}, {60, 120, 230})});
      elems.push_back("40," + std::to_string(f) + ", 0,0, 3, ,A");
    }
    air += Action(40, "Guard spark", elems);
  }
  {
    std::vector<std::string> elems;
    for (int f = 0; f < 6; f++) {
      // Six frames, so the divisor is 5 for t to end exactly at 1.
      fx.push_back({100, f, Spark(96, 12, f / 5.0f, {255, 255, 255}, {255, 200, 80}, 991)});
      elems.push_back("100," + std::to_string(f) + ", 0,0, 3, ,A");
    }
    air += Action(100, "Super move flash", elems);
  }
  {
    std::vector<std::string> elems;
    for (int f = 0; f < 5; f++) {
      fx.push_back({120, f, Puff(36, f / 4.0f, 555)});
      // No A here, unlike the sparks: dust covers what is behind it instead of brightening it.
      elems.push_back("120," + std::to_string(f) + ", 0,0, 3");
    }
    air += Action(120, "Landing dust", elems);
  }
  ok = WriteSprites(game + "/data/fightfx.sff", fx) && ok;
  ok = WriteTextFile(game + "/data/fightfx.air", air) && ok;
  // Comes after the last TTF_CloseFont, as fonts have to be closed while the library is still
  // running.
  TTF_Quit();
  SDL_Quit();
  // Counts the sprites built, and prints even when a write failed; the exit code is what tells
  // success.
  printf("%zu fight-screen sprites, %zu fight effects\n", s.size(), fx.size());
  return ok ? 0 : 1;
}
