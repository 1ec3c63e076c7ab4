/*
 * Checks that PCX images decode to the right pixels, size, depth and palette, and that headers the
 * data cannot back up are refused. Byte vectors go through DecodeBytes, which opens them as a
 * memory stream, copies the result into a Decoded and frees the decoder's block; the last test
 * loads files through SffLoadFile instead. One reference comes from outside the program: pcxtoppm
 * reads what ppmtopcx and ImageMagick wrote, so those tools must be installed. The other inputs
 * come from PcxWrite, and several are then cut or patched at fixed header offsets. A decoded
 * palette is released by the test with PaletteFree.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/Stream.h"
#include "graphics/Palette.h"
#include "graphics/Pcx.h"
#include "graphics/Sff.h"
#include "graphics/Sprite.h"
#include "support/PcxWriter.h"
#include "support/SffWriter.h"
#include "support/TempWorkDir.h"

namespace {

class PcxTest : public testing::Test {
 protected:
  // A fatal failure in SetUp makes gtest skip the test body, so no test writes files under an
  // empty folder path.
  void SetUp() override { ASSERT_FALSE(folder.Path().empty()); }
  std::string Path(const char *name) { return folder / name; }
  TempFolder folder{"tovak_pcx"};
  // Bound while the fixture is constructed, so folder has to stay declared above it.
  const std::string &dir = folder.Path();
};

std::vector<uint8_t> ReadFile(const std::string &path) {
  std::vector<uint8_t> v;
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) return v;
  // An int, so that EOF stays distinct from the byte 0xFF.
  int c;
  while ((c = fgetc(f)) != EOF) v.push_back((uint8_t)c);
  fclose(f);
  return v;
}

// RGB triplets of a binary PPM (as pcxtoppm writes it).
std::vector<uint8_t> ReadPpm(const std::string &path, int *w, int *h) {
  std::vector<uint8_t> f = ReadFile(path);
  int maxval = 0, used = 0;
  // %n is not counted in the result, so 3 means that both sizes and the maximum were read.
  if (sscanf((const char *)f.data(), "P6 %d %d %d%n", w, h, &maxval, &used) != 3) return {};
  // A single whitespace byte ends the header. For "P6\n13 6\n255\n" used is 11, and the pixels
  // start at 12.
  return std::vector<uint8_t>(f.begin() + used + 1, f.end());
}

void WritePpm(const std::string &path, int w, int h, const std::vector<uint8_t> &rgb) {
  std::string head = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  std::vector<uint8_t> bytes(head.begin(), head.end());
  bytes.insert(bytes.end(), rgb.begin(), rgb.end());
  ASSERT_TRUE(TestWriteFile(path, bytes));
}

struct Decoded {
  std::vector<uint8_t> pixels;
  int w = 0, h = 0, depth = 0, size = 0;
  Palette palette{};
  bool ok = false;
};

// Takes the bytes by value because the stream reads from them until it is closed. Without a
// palette the decoder is handed null and d.palette stays empty. A refused image leaves ok false,
// and the position check below covers that case too.
Decoded DecodeBytes(std::vector<uint8_t> bytes, bool withPalette) {
  Decoded d;
  MFstream *s = MFstreamOpenMem(bytes.data(), (int)bytes.size());
  uint8_t *px = PcxDecode(s, &d.w, &d.h, &d.depth, &d.size, withPalette ? &d.palette : nullptr);
  if (px) {
    d.ok = true;
    d.pixels.assign(px, px + d.size);
    free(px);
  }
  EXPECT_EQ(MFstreamTell(s), 0);  // put back at the image start
  MFstreamClose(s);
  return d;
}

// Expands a decoded image to RGB triplets the way pcxtoppm reports it.
std::vector<uint8_t> ToRgb(const Decoded &d) {
  std::vector<uint8_t> rgb;
  for (int i = 0; i < d.w * d.h; i++) {
    if (d.depth == 8) {
      const uint8_t *c = d.palette.colours + 4 * d.pixels[i];
      rgb.insert(rgb.end(), c, c + 3);
    } else {
      // True-colour pixels are stored blue first, so the bytes 10, 20, 30 come out as the triplet
      // 30, 20, 10.
      const uint8_t *c = &d.pixels[3 * i];
      rgb.insert(rgb.end(), {c[2], c[1], c[0]});
    }
  }
  return rgb;
}

}  // namespace

// Images made by netpbm and ImageMagick decode to the pixels pcxtoppm reads out of them.
TEST_F(PcxTest, ImagesMadeByOtherToolsMatchPcxtoppm) {
  std::mt19937 rng(7);
  const int w = 13, h = 6;
  std::vector<uint8_t> fewColours, manyColours;
  for (int i = 0; i < w * h; i++) {
    // At most 20 values of k, so this image fits a 256-colour palette. The other image has at most
    // 78 colours, which would fit as well, so the commands below ask for 24 bits explicitly.
    const int k = (int)(rng() % 20);
    fewColours.insert(fewColours.end(), {(uint8_t)(k * 12), (uint8_t)(255 - k * 7), (uint8_t)(k * k)});
    for (int c = 0; c < 3; c++) manyColours.push_back((uint8_t)rng());
  }
  WritePpm(Path("few.ppm"), w, h, fewColours);
  WritePpm(Path("many.ppm"), w, h, manyColours);
  struct Case {
    const char *cmd;
    const char *pcx;
    int depth;
  };
  const Case cases[] = {
      {"ppmtopcx -8bit few.ppm > a.pcx", "a.pcx", 8},
      {"ppmtopcx -24bit many.ppm > b.pcx", "b.pcx", 24},
      {"/usr/bin/convert few.ppm -type palette c.pcx", "c.pcx", 8},
      {"/usr/bin/convert many.ppm -type truecolor d.pcx", "d.pcx", 24},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.cmd);
    ASSERT_EQ(system(("cd '" + dir + "' && " + c.cmd + " 2>/dev/null").c_str()), 0);
    ASSERT_EQ(system(("cd '" + dir + "' && pcxtoppm " + c.pcx + " > ref.ppm 2>/dev/null").c_str()), 0);
    int rw = 0, rh = 0;
    std::vector<uint8_t> ref = ReadPpm(Path("ref.ppm"), &rw, &rh);
    Decoded d = DecodeBytes(ReadFile(Path(c.pcx)), true);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.w, w);
    EXPECT_EQ(d.h, h);
    EXPECT_EQ(d.depth, c.depth);
    EXPECT_EQ(d.size, w * h * c.depth / 8);
    EXPECT_EQ(ToRgb(d), ref);
    // A 24-bit image leaves the palette empty even though one was asked for.
    EXPECT_EQ(d.palette.colours != nullptr, c.depth == 8);
    PaletteFree(&d.palette);
  }
}

TEST_F(PcxTest, PaddingMarkerAndTruncation) {
  PcxImage im;
  im.width = 5;
  im.height = 3;
  im.bytesPerLine = 8;  // three padding values a row
  for (int i = 0; i < 15; i++) im.pixels.push_back((uint8_t)(i * 17));
  for (int i = 0; i < 48; i++) im.headerColours.push_back((uint8_t)(i + 1));
  std::vector<uint8_t> bytes = PcxWrite(im);

  Decoded d = DecodeBytes(bytes, true);
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.pixels, im.pixels);
  EXPECT_EQ(d.palette.count, 256);
  EXPECT_EQ(d.palette.colours[4 * 200 + 0], 200);  // the writer's grey ramp
  PaletteFree(&d.palette);

  // Without the marker the 16 header colours are the palette and the rest stay zero.
  im.paletteMarker = false;
  d = DecodeBytes(PcxWrite(im), true);
  ASSERT_TRUE(d.ok);
  // Header colours are packed triplets: the blue of colour 15 is byte 15 * 3 + 2 = 47, which holds
  // 48.
  EXPECT_EQ(d.palette.colours[4 * 15 + 2], 48);
  EXPECT_EQ(d.palette.colours[4 * 15 + 3], 255);
  EXPECT_EQ(d.palette.colours[4 * 16 + 0], 0);
  PaletteFree(&d.palette);

  // A cut image still decodes to full size: missing bytes are runs of 255.
  std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 130);
  // 130 bytes are the 128-byte header and two bytes of data, so the last of the 15 pixels can only
  // come from the fill.
  d = DecodeBytes(cut, false);
  ASSERT_TRUE(d.ok);
  ASSERT_EQ(d.size, 15);
  EXPECT_EQ(d.pixels[14], 255);

  // Pixels past the bytes per line get no value, also in a cut image.
  PcxImage narrow = im;
  narrow.bytesPerLine = 3;
  std::vector<uint8_t> narrowBytes = PcxWrite(narrow);
  d = DecodeBytes(std::vector<uint8_t>(narrowBytes.begin(), narrowBytes.begin() + 129), false);
  ASSERT_TRUE(d.ok);
  // The one data byte left gives the first pixel, 0. Columns 1 and 2 are filled with 255, while
  // columns 3 and 4 lie past the three stored bytes and stay 0 in each row.
  EXPECT_EQ(d.pixels, std::vector<uint8_t>({0, 255, 255, 0, 0, 255, 255, 255, 0, 0, 255, 255, 255, 0, 0}));

  // A run never continues into the next row.
  std::vector<uint8_t> runs(bytes.begin(), bytes.begin() + 128);
  // The low six bits of a run byte are its length: 0xCF is 15 and 0xC8 is 8. If the seven left
  // over from the first run were carried on, the second row would start with sevens.
  runs.insert(runs.end(), {0xCF, 7, 0xC8, 9, 0xC8, 4});  // 15 sevens cut at 8, then rows of 9 and 4
  d = DecodeBytes(runs, false);
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.pixels, std::vector<uint8_t>({7, 7, 7, 7, 7, 9, 9, 9, 9, 9, 4, 4, 4, 4, 4}));
}

TEST_F(PcxTest, RefusesOtherDepthsAndEmptyImages) {
  PcxImage im;
  im.width = 2;
  im.height = 2;
  im.pixels = {1, 2, 3, 4};
  std::vector<uint8_t> good = PcxWrite(im);
  struct Bad {
    const char *what;
    size_t at;
    uint8_t value;
  };
  // Byte 3 is the bits per plane, 65 the number of planes and 4 the low byte of the x minimum,
  // which at 9 lies beyond the x maximum of 1.
  const Bad cases[] = {
      {"4 bits per plane", 3, 4}, {"two planes", 65, 2}, {"four planes", 65, 4}, {"x max below x min", 4, 9}};
  for (const Bad &b : cases) {
    SCOPED_TRACE(b.what);
    std::vector<uint8_t> bytes = good;
    bytes[b.at] = b.value;
    EXPECT_FALSE(DecodeBytes(bytes, true).ok);
  }
  EXPECT_FALSE(DecodeBytes(std::vector<uint8_t>(good.begin(), good.begin() + 100), true).ok);
}

// A header can declare far more than its data holds; two bytes of runs give at
// most 63 values, so such an image is refused before its block is allocated.
TEST_F(PcxTest, DeclaredSizeBeyondTheDataIsRefused) {
  PcxImage im;
  im.width = 2;
  im.height = 1;
  im.pixels = {1, 2};
  const std::vector<uint8_t> whole = PcxWrite(im);
  const std::vector<uint8_t> head(whole.begin(), whole.begin() + 128);
  struct Case {
    const char *what;
    int w, h, bytesPerLine;
    std::vector<uint8_t> data;
    bool ok;
  };
  // 0xFF is a run of 63, so two runs reach 126 and a width of 127 is one too many, whether or not
  // the bytes per line admit it. The last case shows that a small image cut short still passes.
  const Case cases[] = {
      {"40000 x 40000 from a bare header", 40000, 40000, 40000, {}, false},
      {"one wide row of two runs", 126, 1, 126, {0xFF, 5, 0xFF, 6}, true},
      {"one value more than two runs give", 127, 1, 127, {0xFF, 5, 0xFF, 6}, false},
      {"width past the bytes per line", 127, 1, 2, {0xFF, 5, 0xFF, 6}, false},
      {"a cut tiny image", 4, 4, 4, {0xC3}, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes = head;
    bytes[4] = bytes[5] = bytes[6] = bytes[7] = 0;
    // The header stores the last column and row, not the size, low byte first: 40000 becomes
    // 39999, or 0x3F, 0x9C.
    bytes[8] = (uint8_t)(c.w - 1), bytes[9] = (uint8_t)((c.w - 1) >> 8);
    bytes[10] = (uint8_t)(c.h - 1), bytes[11] = (uint8_t)((c.h - 1) >> 8);
    bytes[66] = (uint8_t)c.bytesPerLine, bytes[67] = (uint8_t)(c.bytesPerLine >> 8);
    bytes.insert(bytes.end(), c.data.begin(), c.data.end());
    Decoded d = DecodeBytes(bytes, false);
    EXPECT_EQ(d.ok, c.ok);
    if (c.ok) {
      EXPECT_EQ(d.size, c.w * c.h);
    }
  }
}

TEST_F(PcxTest, SingleImageSetsFromFiles) {
  PcxImage im;
  im.width = 3;
  im.height = 2;
  im.pixels = {0, 1, 2, 3, 4, 5};
  ASSERT_TRUE(TestWriteFile(Path("IMAGE.PCX"), PcxWrite(im)));
  PcxImage tc;
  tc.width = 2;
  tc.height = 1;
  tc.depth = 24;
  tc.pixels = {1, 2, 3, 4, 5, 6};
  ASSERT_TRUE(TestWriteFile(Path("true.pcx"), PcxWrite(tc)));

  for (int buffered = 0; buffered < 2; buffered++) {
    SffSetBufferedRead(buffered);
    // The file was written as IMAGE.PCX, so this also checks that the lookup ignores case.
    SpriteSet *set = SffLoadFile(Path("image.pcx").c_str());
    ASSERT_NE(set, nullptr);
    Sprite *s = SprSetFindSprite(set, 0, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->kind, SPRITE_KIND_RAW);
    EXPECT_EQ(s->ownsPixels, 0);  // the set's data block holds them
    EXPECT_EQ(s->data, set->data);
    EXPECT_EQ(s->colours, 256);
    EXPECT_EQ(std::vector<uint8_t>(SprPixels(set, 0), SprPixels(set, 0) + 6), im.pixels);
    ASSERT_GE(s->paletteSlot, 0);
    EXPECT_EQ(SprSetPaletteAt(set, s->paletteSlot)->rgb565[5], PalPack565(5, 5, 5));
    EXPECT_EQ(SprSetFree(set), 1);

    set = SffLoadFile(Path("true.pcx").c_str());
    ASSERT_NE(set, nullptr);
    s = SprSetFindSprite(set, 0, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->depth, 24);
    EXPECT_EQ(s->colours, 0);
    EXPECT_EQ(s->paletteSlot, -1);
    EXPECT_EQ(set->palettes, nullptr);
    EXPECT_EQ(s->rows[0], 0);
    SprSetFree(set);
  }
  SffSetBufferedRead(0);
  EXPECT_EQ(SffLoadFile(Path("missing.pcx").c_str()), nullptr);
}
