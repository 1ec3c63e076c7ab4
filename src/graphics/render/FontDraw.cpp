/*
 * Measures, wraps and draws text with bitmap and TrueType fonts. FontPrint is the way in for the
 * other print functions: without wrapping it passes the text to FontPrintLines, otherwise it cuts
 * off one line at a time with FontWrapPos and passes on each piece. FontPrintLines splits at
 * newlines, aligns each line by its measured width and calls FontDrawRun, which draws glyph
 * sprites itself or goes to FontDrawTtf. Wrapping and drawing follow the current target's clip,
 * and TextWrapMode is shared state that the caller sets before printing.
 */
#include <SDL/SDL.h>
#include <SDL/SDL_rotozoom.h>
#include <SDL/SDL_ttf.h>

#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/Containers.h"
#include "graphics/Palette.h"
#include "graphics/Sprite.h"
#include "graphics/render/Blit.h"
#include "graphics/render/Font.h"
#include "graphics/render/ScreenBuffer.h"

int TextWrapMode = 0;

namespace {

enum { TtfLineMeasureMax = 4095 };

// Bytes of 128 and up never count as white, so no part of a multi-byte UTF-8 character is taken
// for a break.
bool IsWhite(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The byte is looked up as a signed number, so 65 stays 65 but 200 becomes -56. A negative result
// means there is no glyph, and callers test for it.
int GlyphSlot(Font *f, unsigned char byte) {
  if (!f->glyphs || !f->glyphs->sprites) return -1;
  return SlotTableFind(f->glyphs->sprites, 0, (int)(signed char)byte);
}

// A bank that is not found falls back to bank 0; the result is negative when that is missing too.
int PaletteSlot(Font *f, int bank) {
  if (!f->glyphs || !f->glyphs->palettes) return -1;
  int slot = SlotTableFind(f->glyphs->palettes, 0, bank);
  if (slot < 0) slot = SlotTableFind(f->glyphs->palettes, 0, 0);
  return slot;
}

// Pixel coordinates handed to SDL: truncated toward zero and held in the
// 16-bit range, so text far off the target stays off it instead of wrapping round.
Sint16 ToCoord16(float v) {
  // Written as a negated test so that NaN also ends here, since converting NaN to an integer is
  // undefined.
  if (!(v > -32768.0f)) return (Sint16)-32768;
  if (v >= 32767.0f) return (Sint16)32767;
  return (Sint16)(int)v;
}

int TtfWidth(Font *f, const char *text) {
  int w = 0, h = 0;
  if (!f->ttf || TTF_SizeUTF8(f->ttf, text, &w, &h) != 0) return 0;
  return w;
}

// Negative spacing can put the pen before the start: round those down too.
int64_t FloorDiv(int64_t a, int64_t b) {
  const int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

int ClampColour(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

}  // namespace

// The length leaves out the newline and is written only on success; when NULL comes back it keeps
// its old value.
char *StrDupFirstLine(const char *text, int *length) {
  if (!text) return nullptr;
  const char *nl = strchr(text, '\n');
  if (!nl) return nullptr;
  const size_t n = (size_t)(nl - text);
  char *copy = (char *)malloc(n + 1);
  if (!copy) return nullptr;
  memcpy(copy, text, n);
  copy[n] = '\0';
  if (length) *length = (int)n;
  return copy;
}

int FontCharWidth(Font *f, int ch) {
  if (!f) return 0;
  if (f->kind == FONT_KIND_TRUETYPE) {
    const char one[2] = {(char)ch, '\0'};
    return TtfWidth(f, one);
  }
  if ((char)ch == ' ') return f->sizeW;
  const int slot = GlyphSlot(f, (unsigned char)ch);
  Sprite *g = slot >= 0 ? SprSetSpriteAt(f->glyphs, slot) : nullptr;
  return g ? g->width : 0;
}

int FontTextWidth(const char *text, Font *f) {
  if (!f || !text || !*text) return 0;
  if (f->kind == FONT_KIND_TRUETYPE) {
    int widest = 0;
    std::string line;
    for (const char *p = text; *p;) {
      const char *end = strchr(p, '\n');
      size_t n = end ? (size_t)(end - p) + 1 : strlen(p);
      // At most 4095 bytes of a line are measured, though p still moves past the whole line.
      line.assign(p, n < (size_t)TtfLineMeasureMax ? n : (size_t)TtfLineMeasureMax);
      const int w = TtfWidth(f, line.c_str());
      if (w > widest) widest = w;
      p += n;
    }
    return widest;
  }
  int64_t widest = 0, sum = 0;
  for (const char *p = text;; p++) {
    if (*p == '\n' || *p == '\0') {
      if (sum > widest) widest = sum;
      sum = 0;
      if (!*p) break;
      continue;
    }
    sum += FontCharWidth(f, (unsigned char)*p) + f->spacingX;
  }
  // The sum adds spacingX after every character, including the last, so one is taken off: three
  // glyphs 8 wide with spacing 1 add up to 27 and measure 26. The 64-bit sum is then held in the
  // int range.
  const int64_t w = widest - f->spacingX;
  return w > INT_MAX ? INT_MAX : w < INT_MIN ? INT_MIN : (int)w;
}

// Walks the pen as drawing would at scale 1 and stops at the first character that ends beyond
// width. It can return 0 when not even the first character fits, so a caller that loops must force
// progress itself.
int FontWrapPos(const char *text, Font *f, int width, int breakAtSpace) {
  if (!f || !text) return 0;
  if (f->kind == FONT_KIND_TRUETYPE) return FontWrapPosTtf(f, text, width, breakAtSpace);
  const int64_t cell = (int64_t)f->sizeW + f->spacingX;
  int64_t pen = 0;
  int n = 0;
  int overflow = 0;
  for (; text[n];) {
    const unsigned char c = (unsigned char)text[n];
    if (c == '\n') return n + 1;
    if (c == '\t') {
      // Moves to the next stop, four cells apart: with a cell of 9, a pen at 20 goes to 36, and a
      // pen already at 36 goes to 72. A cell of zero or less would break the division, so the tab
      // then does not advance.
      if (cell > 0) pen = (FloorDiv(FloorDiv(pen, cell), 4) + 1) * 4 * cell;
    } else {
      pen += FontCharWidth(f, c);
    }
    // Tested before spacingX is added, so the gap after a character cannot push that character
    // onto the next line.
    if (pen > width) {
      overflow = 1;
      break;
    }
    pen += f->spacingX;
    n++;
  }
  if (!overflow || !breakAtSpace) return n;
  const int k = n;
  // White space that overflows is counted into this line, so the next one does not start with it,
  // while an overflowing hyphen moves down. Otherwise the break falls after the last space or
  // hyphen: if the "d" of "ab cd" overflows, 3 is returned and "cd" moves down. A word with no
  // break in it is cut at k.
  if (IsWhite((unsigned char)text[k])) return k + 1;
  if (text[k] == '-') return k;
  for (int j = k - 1; j >= 0; j--) {
    if (IsWhite((unsigned char)text[j]) || text[j] == '-') return j + 1;
  }
  return k;
}

// Measures ever longer prefixes instead of adding up single characters, so the width is the one
// SDL_ttf reports for the joined text. The work grows quickly with the length of the line.
int FontWrapPosTtf(Font *f, const char *text, int width, int breakAtSpace) {
  if (!f || !text) return 0;
  const char *nl = strchr(text, '\n');
  const int len = nl ? (int)(nl - text) : (int)strlen(text);
  std::string prefix;
  int hard = 0, lastBreak = 0, result = len;
  for (int i = 1; i <= len; i++) {
    if (i < len && ((unsigned char)text[i] & 0xC0) == 0x80) continue;  // inside a character
    prefix.assign(text, (size_t)i);
    if (FontTextWidth(prefix.c_str(), f) > width) {
      // Here hard is the longest prefix that fitted, and lastBreak the longest fitting one that
      // ended in white space or a hyphen. Both are still 0 if the first character was too wide.
      result = breakAtSpace && lastBreak > 0 ? lastBreak : hard;
      break;
    }
    const unsigned char last = (unsigned char)text[i - 1];
    if (IsWhite(last) || last == '-' || i == len) lastBreak = i;
    hard = i;
  }
  // A newline right at the break belongs to this line; left behind, it would show up as an extra
  // blank line.
  if (text[result] == '\n') result++;
  return result;
}

void FontDrawTtf(Font *f, const char *text, int count, float x, float y, float scalex, float scaley, int r,
                 int g, int b) {
  if (!f || !f->ttf || !text || scalex <= 0.0f || scaley <= 0.0f) return;
  const DrawTarget *t = DrawTargetGet();
  SDL_Surface *target = t->set ? ScreenBufferSurface(t->set, t->page) : nullptr;
  if (!target) return;
  size_t n = strcspn(text, "\n");
  if (count >= 0 && (size_t)count < n) n = (size_t)count;
  if (n == 0) return;
  // SDL_ttf needs a terminated string, and the run may end in the middle of text, so it is copied.
  const std::string run(text, n);
  uint8_t colour[4] = {(uint8_t)ClampColour(r), (uint8_t)ClampColour(g), (uint8_t)ClampColour(b), 255};
  PalGlobalEffectApplyRgb(colour);
  SDL_Color c;
  c.r = colour[0];
  c.g = colour[1];
  c.b = colour[2];
  c.unused = 0;
  SDL_Surface *rendered = f->blend ? TTF_RenderUTF8_Blended(f->ttf, run.c_str(), c)
                                   : TTF_RenderUTF8_Solid(f->ttf, run.c_str(), c);
  if (!rendered) return;
  SDL_Rect dst;
  dst.x = ToCoord16(x + (float)f->offsetX * scalex);
  // SDL places the top of the rendered image, while y is the baseline, so the scaled ascent is
  // taken off. With an ascent of 12, no offset and a scale of 2, a baseline of 100 puts the top at
  // 76.
  dst.y = ToCoord16(y + (float)(f->offsetY - TTF_FontAscent(f->ttf)) * scaley);
  dst.w = dst.h = 0;
  if (scalex == 1.0f && scaley == 1.0f) {
    SDL_BlitSurface(rendered, nullptr, target, &dst);
  } else if ((double)rendered->w * scalex <= 32767.0 && (double)rendered->h * scaley <= 32767.0) {
    // SDL 1.2 blits through 16-bit rectangles: a larger zoom cannot be drawn.
    SDL_Surface *zoomed = zoomSurface(rendered, scalex, scaley, SMOOTHING_OFF);
    if (zoomed) {
      SDL_BlitSurface(zoomed, nullptr, target, &dst);
      SDL_FreeSurface(zoomed);
    }
  }
  SDL_FreeSurface(rendered);
}

void FontDrawRun(Font *f, const char *text, int count, float x, float y, float scalex, float scaley, int bank,
                 int r, int g, int b) {
  if (!f || !text) return;
  if (f->kind == FONT_KIND_TRUETYPE) {
    FontDrawTtf(f, text, count, x, y, scalex, scaley, r, g, b);
    return;
  }
  const int palSlot = PaletteSlot(f, bank);
  Palette *pal = palSlot >= 0 ? (Palette *)SlotTableAt(f->glyphs->palettes, palSlot) : nullptr;
  if (!pal) return;
  // The palette belongs to the font and keeps its effect between runs, so it is reset before this
  // run's colours are multiplied in. Passing 256 for 255 is what keeps 255 meaning unchanged.
  PaletteResetEffect(pal);
  PaletteMulEffect(pal, r == 255 ? 256 : r, g == 255 ? 256 : g, b == 255 ? 256 : b);
  PaletteApplyEffect(pal);

  const DrawTarget *t = DrawTargetGet();
  const float x0 = x + (float)f->offsetX * scalex;
  // The added 1 puts the bottom row of a line-high glyph on the baseline: with y 100, sizeH 10 and
  // no offset, the rows are 91 to 100.
  const float yTop = y + (float)(f->offsetY - f->sizeH) * scaley + 1.0f;
  if (x0 > (float)t->clipRight || yTop > (float)t->clipBottom) return;
  const float cell = (float)(f->sizeW + f->spacingX);
  float pen = x0;
  // A count of -1 is never decremented and so never reaches 0, which leaves the newline or the end
  // of the text to stop the loop.
  for (const char *p = text; *p && *p != '\n' && count != 0; p++) {
    if (count > 0) count--;
    const unsigned char c = (unsigned char)*p;
    if (c == '\t') {
      if (cell > 0.0f) {
        // Divides the scale out to count whole cells from the run's start, then puts it back. With
        // a cell of 9 and a scale of 2, a pen 40 past x0 is 2.2 cells in and moves to 72.
        const float q = (pen - x0) / cell / scalex;
        pen = x0 + (std::floor(q / 4.0f) + 1.0f) * 4.0f * cell * scalex;
      }
    } else if (c == '\r') {
    } else if (c == ' ') {
      pen += (float)(f->spacingX + f->sizeW) * scalex;
    } else {
      const int slot = GlyphSlot(f, c);
      Sprite *glyph = slot >= 0 ? SprSetSpriteAt(f->glyphs, slot) : nullptr;
      if (glyph) {
        SprDrawScaledWithPalette(f->glyphs, slot, palSlot, pen, yTop, scalex, scaley);
        pen += (float)(f->spacingX + glyph->width) * scalex;
      } else {
        pen += (float)(f->spacingX + f->sizeW) * scalex;
      }
    }
  }
}

void FontPrintLines(const char *text, int count, Font *f, float x, float y, float scalex, float scaley,
                    int align, int bank, int r, int g, int b) {
  if (!f || !text || scalex <= 0.0f || scaley <= 0.0f) return;
  const DrawTarget *t = DrawTargetGet();
  const char *p = text;
  int left = count;
  while (*p && left != 0) {
    // Once a line's top lies below the clip, the rest of the text is skipped.
    if (y - (float)f->sizeH * scaley + 1.0f > (float)t->clipBottom) break;
    size_t n = strcspn(p, "\n");
    if (left > 0 && (size_t)left < n) n = (size_t)left;
    float lx = x;
    if (align != 1 && n > 0) {
      const std::string line(p, n);
      const float w = (float)FontTextWidth(line.c_str(), f) * scalex;
      if (align == 0)
        lx = x - w / 2.0f;
      else if (align == -1)
        lx = x - w + 1.0f;
    }
    if (n > 0) FontDrawRun(f, p, (int)n, lx, y, scalex, scaley, bank, r, g, b);
    y += (float)(f->spacingY + f->sizeH) * scaley;
    if (left > 0) left -= (int)n;
    p += n;
    // Stopping anywhere but at a newline means the text or the count has run out. A newline that
    // is passed over uses up one byte of the count as well.
    if (*p != '\n' || left == 0) break;
    p++;
    if (left > 0) left--;
  }
}

void FontPrint(const char *text, Font *f, float x, float y, float scalex, float scaley, int align, int bank,
               int r, int g, int b) {
  if (!text) return;
  if (TextWrapMode == 0) {
    FontPrintLines(text, -1, f, x, y, scalex, scaley, align, bank, r, g, b);
    return;
  }
  if (!f || scalex <= 0.0f || scaley <= 0.0f) return;
  const DrawTarget *t = DrawTargetGet();
  const int mode = TextWrapMode;
  while (*text) {
    // Room is counted in unscaled pixels, as FontWrapPos expects, with the right edge included:
    // from x 300 to 319 at scale 2 there is room for 10. It is held in range first because
    // converting an oversized float to int is undefined.
    const float room = ((float)t->clipRight - x + 1.0f) / scalex;
    const int width = room >= 2147483647.0f ? INT_MAX : room <= -2147483648.0f ? INT_MIN : (int)room;
    int n = FontWrapPos(text, f, width, mode == 2);
    if (n < 1) {
      // At least one character per line: for UTF-8 text the whole of it.
      n = 1;
      if (f->kind == FONT_KIND_TRUETYPE)
        while (text[n] && ((unsigned char)text[n] & 0xC0) == 0x80) n++;
    }
    const size_t left = strlen(text);
    if ((size_t)n > left) n = (int)left;
    int drawn = n;
    // The white space or newline at the break is consumed but not drawn, so it does not shift
    // centred or right-aligned lines. A blank line draws nothing and only moves y down.
    if (mode == 2 && IsWhite((unsigned char)text[n - 1])) drawn = n - 1;
    if (drawn > 0) FontPrintLines(text, drawn, f, x, y, scalex, scaley, align, bank, r, g, b);
    text += n;
    y += (float)(f->sizeH + f->spacingY) * scaley;
  }
}

void FontPrintLeftAligned(const char *text, Font *f, int x, int y, int bank, int r, int g, int b) {
  FontPrint(text, f, (float)x, (float)y, 1.0f, 1.0f, 1, bank, r, g, b);
}

void FontPrintRightAligned(const char *text, Font *f, int x, int y, int r, int g, int b) {
  FontPrint(text, f, (float)x, (float)y, 1.0f, 1.0f, -1, 0, r, g, b);
}

void FontPrintf(Font *f, int x, int y, int bank, int r, int g, int b, const char *format, ...) {
  char buf[FONT_PRINTF_SIZE];
  va_list ap;
  va_start(ap, format);
  // Longer output is cut to fit the buffer and still terminated.
  vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  FontPrintLeftAligned(buf, f, x, y, bank, r, g, b);
}

void FontPrintArgs(Font *f, float x, float y, float scalex, float scaley, int align, int bank, int r, int g,
                   int b, const char *text) {
  FontPrint(text, f, x, y, scalex, scaley, align, bank, r, g, b);
}
