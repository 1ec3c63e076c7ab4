#include <gtest/gtest.h>

#include <SDL/SDL.h>
#include <SDL/SDL_ttf.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "FontKit.h"
#include "core/Stream.h"
#include "graphics/Palette.h"
#include "graphics/Sprite.h"
#include "graphics/render/Draw.h"
#include "graphics/render/Font.h"
#include "graphics/render/ScreenBuffer.h"

using namespace fontkit;

namespace {

const char *kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct Box {
  int minX = 1 << 30, maxX = -1, minY = 1 << 30, maxY = -1;
  int count = 0;
  bool Empty() const { return count == 0; }
};

// A bitmap font: A is 8 wide, B 5, C 6 (in colour 2), D 1; 8 rows, all ink.
// Size 8,8, spacing 0,2, no offset.
std::vector<uint8_t> TestFontFile() {
  std::vector<uint8_t> pal = TestPalette();
  pal[3] = pal[4] = pal[5] = 255;           // 1 white
  pal[6] = 200, pal[7] = 100, pal[8] = 50;  // 2
  const int widths[4] = {8, 5, 6, 1};
  std::vector<uint8_t> px;
  for (int y = 0; y < 8; y++)
    for (int g = 0; g < 4; g++)
      for (int i = 0; i < widths[g]; i++) px.push_back(g == 2 ? 2 : 1);
  return V1Font(
      NetpbmPcx(20, 8, px, pal),
      "[Def]\nsize = 8,8\nspacing = 0,2\ncolors = 1\n[Map]\n0x41 0 8\n0x42 8 5\n0x43 13 6\n0x44 19 1\n");
}

class FontDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    PalGlobalEffectShutdown();
    ASSERT_TRUE(PalGlobalEffectInit());
    std::vector<uint8_t> file = TestFontFile();
    MFstream *s = MFstreamOpenMem(file.data(), (int)file.size());
    font = FontLoadStream(s, "", 0);
    MFstreamClose(s);
    ASSERT_NE(font, nullptr);
    screen = ScreenBufferCreate(200, 80);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(ScreenBufferSelect(screen));
    TextWrapMode = 0;
  }
  void TearDown() override {
    TextWrapMode = 0;
    ScreenBufferSelect(nullptr);
    SprSetFree(screen);
    FontFree(font);
    PalGlobalEffectShutdown();
  }
  void Clear() { DrawClear(0); }
  uint16_t Pixel(int x, int y) {
    SDL_Surface *s = ScreenBufferSurface(screen, 0);
    return ((const uint16_t *)((const uint8_t *)s->pixels + y * s->pitch))[x];
  }
  Box Ink(int y0 = 0, int y1 = 79) {
    Box b;
    for (int y = y0; y <= y1; y++)
      for (int x = 0; x < 200; x++)
        if (Pixel(x, y)) {
          b.minX = std::min(b.minX, x);
          b.maxX = std::max(b.maxX, x);
          b.minY = std::min(b.minY, y);
          b.maxY = std::max(b.maxY, y);
          b.count++;
        }
    return b;
  }
  Font *font = nullptr;
  ScreenBuffer *screen = nullptr;
};

}  // namespace

TEST_F(FontDraw, AlignmentPlacesTheLine) {
  ASSERT_EQ(FontTextWidth("AAAC", font), 30);
  struct Case {
    int align, minX, maxX;
  } cases[] = {{1, 100, 129}, {-1, 71, 100}, {0, 85, 114}, {7, 100, 129}};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.align);
    Clear();
    FontPrint("AAAC", font, 100, 20, 1, 1, k.align, 0, 255, 255, 255);
    Box b = Ink();
    EXPECT_EQ(b.minX, k.minX);
    EXPECT_EQ(b.maxX, k.maxX);
    EXPECT_EQ(b.minY, 13);  // the cell's bottom row lies on the baseline
    EXPECT_EQ(b.maxY, 20);
  }
  // Doubled: twice as wide and tall, right edge still at x.
  Clear();
  FontPrint("AAAC", font, 150, 40, 2, 2, -1, 0, 255, 255, 255);
  Box b = Ink();
  EXPECT_EQ(b.maxX - b.minX + 1, 60);
  EXPECT_EQ(b.maxY - b.minY + 1, 16);
  EXPECT_NEAR(b.maxX, 150, 1);
}

TEST_F(FontDraw, TabsSpacesAndMissingGlyphs) {
  struct Case {
    const char *text;
    int lastA;  // left edge of the last A, from the pen start
  } cases[] = {
      {"\tA", 32}, {"B\tA", 32}, {"AAAA\tA", 64}, {"AAAAD\tA", 64}, {" A", 8}, {"A?A", 16}, {"A\rA", 8},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.text);
    Clear();
    FontPrint(k.text, font, 10, 20, 1, 1, 1, 0, 255, 255, 255);
    EXPECT_EQ(Ink().maxX, 10 + k.lastA + 7);
  }
  // A missing glyph advances by size w when drawn but measures 0.
  EXPECT_EQ(FontTextWidth("A?A", font), 16);
  EXPECT_EQ(FontCharWidth(font, '?'), 0);
  EXPECT_EQ(FontCharWidth(font, ' '), 8);
  EXPECT_EQ(FontCharWidth(font, 'B'), 5);
}

TEST_F(FontDraw, ColourMultipliersAndTheGlobalEffect) {
  struct Case {
    const char *text;
    int r, g, b;
    uint16_t want;
  } cases[] = {
      {"A", 255, 255, 255, 0xFFFF},
      {"A", 256, 256, 256, 0xFFFF},
      {"A", 255, 0, 0, 0xF800},
      {"A", 128, 128, 128, PalPack565(127, 127, 127)},
      {"C", 255, 255, 255, PalPack565(200, 100, 50)},
      {"C", 255, 0, 0, PalPack565(200, 0, 0)},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(std::string(k.text) + " " + std::to_string(k.r) + "," + std::to_string(k.g));
    Clear();
    FontPrint(k.text, font, 10, 20, 1, 1, 1, 0, k.r, k.g, k.b);
    EXPECT_EQ(Pixel(12, 16), k.want);
  }
  // A fade darkens the text as it does sprites.
  PalGlobalEffectSetMul(128, 128, 128);
  PalGlobalEffectFrameStart();
  Clear();
  FontPrint("A", font, 10, 20, 1, 1, 1, 0, 255, 255, 255);
  EXPECT_EQ(Pixel(12, 16), PalPack565(127, 127, 127));
  // A bank that does not exist falls back to bank 0.
  Clear();
  FontPrint("A", font, 10, 20, 1, 1, 1, 7, 255, 0, 0);
  EXPECT_EQ(Pixel(12, 16), PalPack565(127, 0, 0));
}

TEST_F(FontDraw, ColourBanksRecolourTheGlyphs) {
  // Glyph A: pixels 250 (ink) and 200 (below the font's 16 colours: transparent).
  const std::vector<uint8_t> pal = TestPalette();
  std::vector<uint8_t> px;
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 4; x++) px.push_back(x < 2 ? 250 : 200);
  std::vector<uint8_t> file =
      V1Font(NetpbmPcx(4, 4, px, pal), "[Def]\nsize = 4,4\ncolors = 16\n[Map]\n0x41 0 4\n");
  MFstream *s = MFstreamOpenMem(file.data(), (int)file.size());
  Font *banked = FontLoadStream(s, "", 0);
  MFstreamClose(s);
  ASSERT_NE(banked, nullptr);
  struct Case {
    int bank, colour;  // bank k shows entry 10 of the k-th slice of 16 from the top
  } cases[] = {
      {0, 250}, {1, 234}, {15, 10}, {16, 10}, {40, 250}};  // 16: the whole palette; 40: none, so bank 0
  for (const Case &k : cases) {
    SCOPED_TRACE(k.bank);
    Clear();
    FontPrint("A", banked, 10, 20, 1, 1, 1, k.bank, 255, 255, 255);
    const int c = k.colour;
    EXPECT_EQ(Pixel(10, 17), PalPack565(c, 255 - c, c / 2));
    EXPECT_EQ(Pixel(12, 17), 0);
  }
  FontFree(banked);
}

TEST_F(FontDraw, LinesCountsAndTheClipBottom) {
  Clear();
  FontPrint("A\nA", font, 10, 20, 1, 1, 1, 0, 255, 255, 255);
  EXPECT_EQ(Ink(13, 20).count, 64);
  EXPECT_EQ(Ink(23, 30).count, 64);  // one line height (8) plus spacing (2) lower
  EXPECT_EQ(Ink().count, 128);

  Clear();
  FontPrint("A\n\nA", font, 10, 20, 1, 1, 1, 0, 255, 255, 255);
  EXPECT_EQ(Ink(21, 32).count, 0);  // the empty line draws nothing but takes its place
  EXPECT_EQ(Ink(33, 40).count, 64);

  // Only the first count bytes.
  Clear();
  FontPrintLines("AA\nA", 3, font, 10, 20, 1, 1, 1, 0, 255, 255, 255);
  EXPECT_EQ(Ink().count, 128);
  Clear();
  FontPrintLines("AA\nA", 1, font, 10, 20, 1, 1, 1, 0, 255, 255, 255);
  EXPECT_EQ(Ink().count, 64);

  // The cells' top must lie on the target: 86 - 8 + 1 = 79 is its last row.
  Clear();
  FontPrint("A", font, 10, 86, 1, 1, 1, 0, 255, 255, 255);
  EXPECT_EQ(Ink().count, 8);
  Clear();
  FontPrint("A", font, 10, 87, 1, 1, 1, 0, 255, 255, 255);
  EXPECT_TRUE(Ink().Empty());

  // Nothing at all for no font or a scale of 0 or less.
  Clear();
  FontPrint("A", nullptr, 10, 20, 1, 1, 1, 0, 255, 255, 255);
  FontPrint("A", font, 10, 20, 0, 1, 1, 0, 255, 255, 255);
  FontPrint("A", font, 10, 20, 1, -1, 1, 0, 255, 255, 255);
  FontPrint(nullptr, font, 10, 20, 1, 1, 1, 0, 255, 255, 255);
  EXPECT_TRUE(Ink().Empty());
}

TEST_F(FontDraw, WrapModes) {
  DrawSetClip(0, 0, 79, 37);  // 28 pixels from x = 10
  struct Case {
    int mode;
    const char *text;
    int line1MaxX, line2MaxX;  // -1: no ink on that line
  } cases[] = {
      {0, "AA AA", 37, -1}, {1, "AA AA", 25, 25},
      {2, "AA AA", 25, 25}, {2, "AAAAA", 33, 25},  // a word longer than the width breaks inside it
      {2, "AA A", 25, 17},  {2, "AAA", 33, -1},    // fits: drawn whole
      {2, "A\nAA", 17, 25},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(std::to_string(k.mode) + " " + k.text);
    TextWrapMode = k.mode;
    Clear();
    FontPrint(k.text, font, 10, 20, 1, 1, 1, 0, 255, 255, 255);
    Box one = Ink(13, 20), two = Ink(23, 30);
    EXPECT_EQ(one.maxX, k.line1MaxX);
    EXPECT_EQ(two.maxX, k.line2MaxX);
    EXPECT_EQ(one.count + two.count, Ink().count);
  }
}

TEST_F(FontDraw, WrapPosAndWidths) {
  struct Case {
    const char *text;
    int width, breakAtSpace, want;
  } cases[] = {
      {"AA", 20, 0, 2},    {"AAA", 20, 0, 2},  {"AAA", 20, 1, 2},     {"A AA", 20, 1, 2}, {"AA AA", 20, 1, 3},
      {"AA AA", 20, 0, 2}, {"AA-A", 20, 1, 3}, {"A\nAAAA", 20, 0, 2}, {"", 20, 1, 0},     {"\tA", 40, 0, 2},
      {"\tA", 39, 0, 1},   {"A", 7, 1, 0},     {"AB\tBB", 40, 1, 3},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(std::string(k.text) + " / " + std::to_string(k.width));
    EXPECT_EQ(FontWrapPos(k.text, font, k.width, k.breakAtSpace), k.want);
  }
  // Negative spacing can leave the pen before the start: a tab then goes to the first stop.
  font->spacingX = -2;
  EXPECT_EQ(FontWrapPos("D\tA", font, 8, 0), 3);
  font->spacingX = 0;

  struct Width {
    const char *text;
    int want;
  } widths[] = {{"", 0}, {"AB", 13}, {"AB\nAAAC", 30}, {"AAAC\nB", 30}, {" ", 8}};
  for (const Width &w : widths) EXPECT_EQ(FontTextWidth(w.text, font), w.want) << w.text;

  int len = -1;
  char *first = StrDupFirstLine("ab\ncd", &len);
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first, "ab");
  EXPECT_EQ(len, 2);
  free(first);
  EXPECT_EQ(StrDupFirstLine("no newline", &len), nullptr);
}

TEST_F(FontDraw, TrueTypeScalesWithoutSmoothing) {
  ASSERT_EQ(TTF_Init(), 0);
  TempDir dir;
  const std::string def =
      std::string("[FNT v2]\n[Def]\ntype = truetype\nsize = 10,20\nblend = 0\nfile = ") + kDejaVu + "\n";
  ASSERT_TRUE(FntWriteFile(dir / "t.def", std::vector<uint8_t>(def.begin(), def.end())));
  Font *t = FontLoadFile((dir / "t.def").c_str(), 0);
  ASSERT_NE(t, nullptr);

  Box one, two;
  for (float scale : {1.0f, 2.0f}) {
    Clear();
    FontPrint("H", t, 20, 60, scale, scale, 1, 0, 255, 255, 255);
    Box b = Ink();
    ASSERT_FALSE(b.Empty()) << scale;
    for (int y = b.minY; y <= b.maxY; y++)
      for (int x = b.minX; x <= b.maxX; x++)
        ASSERT_TRUE(Pixel(x, y) == 0 || Pixel(x, y) == 0xFFFF) << "smoothed at scale " << scale;
    (scale == 1.0f ? one : two) = b;
  }
  EXPECT_NEAR(two.maxY - two.minY + 1, 2 * (one.maxY - one.minY + 1), 2);
  EXPECT_NEAR(two.maxX - two.minX + 1, 2 * (one.maxX - one.minX + 1), 2);
  EXPECT_NEAR(one.maxY, 60, 1);  // the baseline

  // Pens far beyond the 16-bit range stay off the target rather than wrapping onto it.
  for (float x : {65536.0f + 20.0f, -65536.0f + 20.0f}) {
    Clear();
    FontPrint("H", t, x, 60, 1, 1, 1, 0, 255, 255, 255);
    EXPECT_TRUE(Ink().Empty()) << x;
  }

  // TrueType colours go through the global effect.
  PalGlobalEffectSetMul(128, 128, 128);
  Clear();
  FontPrint("H", t, 20, 60, 1, 1, 1, 0, 255, 255, 255);
  Box dark = Ink();
  ASSERT_FALSE(dark.Empty());
  EXPECT_EQ(Pixel(dark.minX, (dark.minY + dark.maxY) / 2), PalPack565(127, 127, 127));

  // UTF-8 is never split: every break falls between whole characters.
  const char *text = "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9 \xE2\x82\xAC\xE2\x82\xAC";
  const int all = FontTextWidth(text, t);
  for (int width = 0; width <= all + 1; width++) {
    for (int breakAtSpace = 0; breakAtSpace < 2; breakAtSpace++) {
      const int n = FontWrapPos(text, t, width, breakAtSpace);
      ASSERT_GE(n, 0);
      ASSERT_LE(n, (int)strlen(text));
      ASSERT_NE((unsigned char)text[n] & 0xC0, 0x80) << "split at " << n << " for width " << width;
    }
  }
  EXPECT_EQ(FontWrapPos(text, t, all, 0), (int)strlen(text));

  // Wrapping where not even one character fits still keeps characters whole:
  // two lines of one character each, nothing on the lines after them.
  PalGlobalEffectReset();
  DrawSetClip(0, 0, 79, 25);  // 6 pixels: narrower than one capital
  TextWrapMode = 1;
  Clear();
  FontPrint("\xC3\x89\xC3\x89", t, 20, 19, 1, 1, 1, 0, 255, 255, 255);
  EXPECT_FALSE(Ink(0, 19).Empty());
  EXPECT_FALSE(Ink(20, 39).Empty());
  EXPECT_TRUE(Ink(40, 79).Empty());
  TextWrapMode = 0;
  EXPECT_EQ(FontWrapPos("\xC3\xA9\xC3\xA9\n", t, 10000, 0), 5);
  FontFree(t);
  TTF_Quit();
}
