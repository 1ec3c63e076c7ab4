/*
 * Saves small images as PNG files and reads them back through ImageMagick, so the pixels are
 * judged by a decoder independent of the writer. Screenshot names are numbered by a counter kept
 * in the shared video state, so tests that expect a certain name first set it to 0. Colours are
 * compared exactly where a reference exists; for the selected screen buffer only the top 5, 6 and
 * 5 bits of the channels count.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/Video.h"
#include "graphics/Sprite.h"
#include "graphics/render/ScreenBuffer.h"
#include "support/RunCommand.h"
#include "support/TempWorkDir.h"

namespace {

// Screenshots are written to the working folder: run in a fresh one.
class ScreenshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    work = std::make_unique<TempWorkDir>("tovak_shot");
    ASSERT_FALSE(work->Path().empty());
    dir = work->Path();
  }
  void TearDown() override { work.reset(); }
  std::unique_ptr<TempWorkDir> work;
  std::string dir;
};

bool Exists(const char *name) {
  struct stat st;
  return stat(name, &st) == 0;
}

void Touch(const char *name) {
  FILE *f = fopen(name, "wb");
  ASSERT_NE(f, nullptr);
  fclose(f);
}

// Pixels as ImageMagick reads them, 8 bits a channel.
std::vector<unsigned char> ReadBack(const char *file, const char *map) {
  // The single quotes keep the name one shell word, so it must not hold a quote itself. The map,
  // such as rgba, doubles as the output format, which is raw bytes without a header. Errors are
  // dropped, so a failed read shows up as a wrong size.
  std::string cmd = std::string("/usr/bin/convert '") + file + "' -depth 8 " + map + ":- 2>/dev/null";
  const std::string out = RunCommand(cmd).out;
  return std::vector<unsigned char>(out.begin(), out.end());
}

// The colour type byte of the PNG header.
int PngColourType(const char *file) {
  FILE *f = fopen(file, "rb");
  if (!f) return -1;
  // The signature (8 bytes), the chunk's length and type (8), width and height (8) and the bit
  // depth (1) come first, which puts the colour type at offset 25.
  unsigned char head[26] = {};
  size_t n = fread(head, 1, sizeof head, f);
  fclose(f);
  return n == sizeof head ? head[25] : -1;
}

TEST_F(ScreenshotTest, NumbersSkipExistingFilesAndColoursSurvive) {
  Touch("tovak000.png");
  Touch("tovak001.png");
  VideoGet()->screenshotCounter = 0;

  enum { W = 5, H = 3 };
  const uint16_t pixels[W * H] = {
      0x0000, 0xFFFF, 0xF800, 0x07E0, 0x001F, 0x8410, 0x0821, 0x7BEF,
      0xFFE0, 0x1234, 0xABCD, 0x4321, 0xF81F, 0x07FF, 0x0001,
  };
  ASSERT_EQ(ScreenShotSavePixels(pixels, W, H, W * 2), 1);
  EXPECT_TRUE(Exists("tovak002.png"));
  remove("tovak002.png");
  // Number 002 is free again, but the counter has moved past it, so this shot becomes 003.
  ASSERT_EQ(ScreenShotSavePixels(pixels, W, H, W * 2), 1);
  EXPECT_TRUE(Exists("tovak003.png"));
  EXPECT_FALSE(Exists("tovak002.png"));
  EXPECT_EQ(PngColourType("tovak003.png"), 6);

  // The reference conversion: SDL's blit of the 16-bit buffer into R, G, B, A bytes, opaque.
  SDL_Surface *src =
      SDL_CreateRGBSurfaceFrom(const_cast<uint16_t *>(pixels), W, H, 16, W * 2, 0xF800, 0x07E0, 0x001F, 0);
  // These masks put R in the lowest byte, the first in memory on a little-endian machine, which is
  // the order of the rgba bytes read back.
  SDL_Surface *ref = SDL_CreateRGBSurface(SDL_SWSURFACE, W, H, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000);
  ASSERT_TRUE(src && ref);
  SDL_BlitSurface(src, nullptr, ref, nullptr);
  std::vector<unsigned char> got = ReadBack("tovak003.png", "rgba");
  ASSERT_EQ(got.size(), (size_t)W * H * 4);
  for (int i = 0; i < W * H; i++) {
    const unsigned char *r = (const unsigned char *)ref->pixels + (i / W) * ref->pitch + (i % W) * 4;
    EXPECT_EQ(got[i * 4 + 0], r[0]) << "pixel " << i;
    EXPECT_EQ(got[i * 4 + 1], r[1]) << "pixel " << i;
    EXPECT_EQ(got[i * 4 + 2], r[2]) << "pixel " << i;
    EXPECT_EQ(got[i * 4 + 3], 255) << "pixel " << i;
    // The top bits are the buffer's fields whatever the expansion.
    EXPECT_EQ(got[i * 4 + 0] >> 3, pixels[i] >> 11);
    EXPECT_EQ(got[i * 4 + 1] >> 2, (pixels[i] >> 5) & 63);
    EXPECT_EQ(got[i * 4 + 2] >> 3, pixels[i] & 31);
  }
  SDL_FreeSurface(src);
  SDL_FreeSurface(ref);
}

TEST_F(ScreenshotTest, PngWriteImageKeepsColoursOfEveryLayout) {
  const unsigned char rgb[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {12, 34, 56}};
  // The masks say where each channel sits in a pixel. The wanted colour type is 3 for a palette, 2
  // for RGB and 6 for RGB with alpha; 32 bits without an alpha mask still count as RGB.
  struct Layout {
    int bpp;
    Uint32 r, g, b, a;
    int palette;
    int colourType;
  } layouts[] = {
      {8, 0, 0, 0, 0, 1, 3},
      {24, 0xFF, 0xFF00, 0xFF0000, 0, 0, 2},
      {24, 0xFF0000, 0xFF00, 0xFF, 0, 0, 2},
      {32, 0xFF0000, 0xFF00, 0xFF, 0, 0, 2},
      {32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, 0, 6},
      {32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, 0, 6},
  };
  int n = 0;
  for (const Layout &l : layouts) {
    SDL_Surface *s = SDL_CreateRGBSurface(SDL_SWSURFACE, 4, 2, l.bpp, l.r, l.g, l.b, l.a);
    ASSERT_NE(s, nullptr);
    if (l.palette) {
      SDL_Color colours[4];
      for (int i = 0; i < 4; i++) colours[i] = SDL_Color{rgb[i][0], rgb[i][1], rgb[i][2], 0};
      SDL_SetColors(s, colours, 0, 4);
    }
    for (int y = 0; y < 2; y++) {
      for (int x = 0; x < 4; x++) {
        // Each row starts one colour later, so swapped rows would show. The check below finds the
        // same index from i: pixel 5 is row 1, column 1, colour 2.
        int c = (x + y) % 4;
        Uint32 px = l.palette ? (Uint32)c : SDL_MapRGBA(s->format, rgb[c][0], rgb[c][1], rgb[c][2], 255);
        Uint8 *p = (Uint8 *)s->pixels + y * s->pitch + x * s->format->BytesPerPixel;
        // Three-byte pixels are stored low byte first, since a four-byte write would run into the
        // next pixel.
        if (l.bpp == 8)
          *p = (Uint8)px;
        else if (l.bpp == 24)
          for (int k = 0; k < 3; k++) p[k] = (Uint8)(px >> (8 * k));
        else
          *(Uint32 *)p = px;
      }
    }
    char name[32];
    snprintf(name, sizeof name, "layout%d.png", n++);
    FILE *f = fopen(name, "wb");
    ASSERT_NE(f, nullptr);
    // The file is read back by name with no fclose in between, so its data must be written out
    // when this call returns.
    EXPECT_EQ(PngWriteImage(s, f), 0) << name;
    EXPECT_EQ(PngColourType(name), l.colourType) << name;
    std::vector<unsigned char> got = ReadBack(name, "rgb");
    ASSERT_EQ(got.size(), 4u * 2 * 3) << name;
    for (int i = 0; i < 8; i++) {
      int c = (i % 4 + i / 4) % 4;
      for (int k = 0; k < 3; k++) EXPECT_EQ(got[i * 3 + k], rgb[c][k]) << name << " pixel " << i;
    }
    SDL_FreeSurface(s);
  }
}

TEST_F(ScreenshotTest, SavesTheSelectedScreenBuffer) {
  VideoGet()->screenshotCounter = 0;
  ScreenShotSetSourceHook(nullptr);
  ScreenBuffer *screen = ScreenBufferCreate(3, 2);
  ASSERT_NE(screen, nullptr);
  ASSERT_EQ(ScreenBufferSelect(screen), 1);
  SDL_Surface *s = ScreenBufferSurface(screen, 0);
  ASSERT_NE(s, nullptr);
  const uint16_t pixels[6] = {0xF800, 0x07E0, 0x001F, 0xFFFF, 0x0000, 0x8410};
  // The row offset is added in bytes, because the pitch may be more than three pixels: entry 4 is
  // row 1, column 1.
  for (int i = 0; i < 6; i++) ((uint16_t *)((Uint8 *)s->pixels + (i / 3) * s->pitch))[i % 3] = pixels[i];

  ScreenShotSave();
  // Deselected first, so that the freed buffer is not still the selected one.
  ScreenBufferSelect(nullptr);
  SprSetFree(screen);
  std::vector<unsigned char> got = ReadBack("tovak000.png", "rgb");
  ASSERT_EQ(got.size(), 6u * 3);
  // The fields of each pixel, as the blit expands them (its low bits are SDL's own).
  for (int i = 0; i < 6; i++) {
    EXPECT_EQ(got[i * 3 + 0] >> 3, pixels[i] >> 11) << "pixel " << i;
    EXPECT_EQ(got[i * 3 + 1] >> 2, (pixels[i] >> 5) & 63) << "pixel " << i;
    EXPECT_EQ(got[i * 3 + 2] >> 3, pixels[i] & 31) << "pixel " << i;
  }
}

TEST_F(ScreenshotTest, NothingToWriteIsRefused) {
  FILE *f = fopen("none.png", "wb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(PngWriteImage(nullptr, f), -1);
  EXPECT_EQ(ScreenShotSaveSurface(nullptr), 0);
  EXPECT_EQ(ScreenShotSavePixels(nullptr, 4, 4, 8), 0);
  EXPECT_FALSE(Exists("tovak000.png"));
}

}  // namespace
