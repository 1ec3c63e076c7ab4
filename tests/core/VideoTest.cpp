/*
 * Exercises the software side of the video module on SDL's dummy driver, together with the sine
 * table and the blend mode names. The fixture starts SDL once for the suite, and each test that
 * needs a screen opens its own mode first, since surface, size and flags live in one state shared
 * through VideoGet(). Tests then compare that state with what SDL itself reports, with the status
 * log, or with the values held before a request that SDL turned down.
 */
#include <gtest/gtest.h>

#include <memory>

#include <unistd.h>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "core/Clock.h"
#include "core/Input.h"
#include "core/Log.h"
#include "core/Video.h"
#include "graphics/Gfx.h"
#include "graphics/Palette.h"
#include "support/TempWorkDir.h"

// The resize test asks SDL for a frame too large to allocate; under the
// address sanitizer that allocation must fail as it does in a normal run.
extern "C" const char *__asan_default_options(void) { return "allocator_may_return_null=1"; }

namespace {

// The status log goes to the working folder: give this program its own.
::testing::Environment *const tempFolder =
    ::testing::AddGlobalTestEnvironment(new TempWorkDirEnv("tovak_video"));

class VideoTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The final 0 means do not overwrite: a driver already chosen in the environment stays in
    // force.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    VideoSetRenderMode(RENDER_MODE_SOFTWARE);
  }
  static void TearDownTestSuite() { SDL_Quit(); }
};

std::string ReadFile(const char *name) {
  std::ifstream f(name);
  std::stringstream s;
  // A file that cannot be opened yields an empty string, so the log searches below fail instead of
  // crashing.
  s << f.rdbuf();
  return s.str();
}

TEST_F(VideoTest, SoftwareModeOpensAndMapsColoursAsSdl) {
  ASSERT_EQ(VideoSetMode(640, 480, 16, 0), 1);
  const VideoState *v = VideoGet();
  ASSERT_NE(v->surface, nullptr);
  EXPECT_EQ(v->surface, SDL_GetVideoSurface());
  EXPECT_EQ(v->surface->w, 640);
  EXPECT_EQ(v->surface->h, 480);
  EXPECT_EQ(v->surface->format->BitsPerPixel, 16);
  EXPECT_EQ(v->pixelCount, 640 * 480);
  EXPECT_EQ(v->depth, 16);
  EXPECT_EQ(v->bytesPerPixel, 2);
  EXPECT_EQ(v->modeFlags, 0u);
  EXPECT_STREQ(getenv("SDL_VIDEO_CENTERED"), "1");

  // The pairs 7,3,7 and 8,4,8 sit on either side of a rounding step: with 5-6-5 bits, 7 >> 3 and 3
  // >> 2 are 0, while 8 >> 3 and 4 >> 2 are 1.
  const int colours[][3] = {{0, 0, 0}, {255, 255, 255}, {255, 0, 0},   {0, 255, 0},    {0, 0, 255},
                            {7, 3, 7}, {8, 4, 8},       {123, 45, 67}, {250, 251, 252}};
  for (const auto &c : colours) {
    EXPECT_EQ(VideoMapRGB(c[0], c[1], c[2]), SDL_MapRGB(v->surface->format, c[0], c[1], c[2]))
        << c[0] << "," << c[1] << "," << c[2];
  }
}

TEST_F(VideoTest, BytesPerPixelFollowsTheDepth) {
  // No 15: the dummy driver sizes its buffer as bpp / 8 bytes a pixel.
  const int cases[][2] = {{8, 1}, {16, 2}, {24, 3}, {32, 4}};
  for (const auto &c : cases) {
    ASSERT_EQ(VideoSetMode(320, 240, c[0], 0), 1) << c[0];
    EXPECT_EQ(VideoGet()->depth, c[0]);
    EXPECT_EQ(VideoGet()->bytesPerPixel, c[1]) << c[0];
  }
}

TEST_F(VideoTest, AltEnterSwitchesFullScreenBothWaysAndLogs) {
  ASSERT_EQ(VideoSetMode(640, 480, 16, 0), 1);
  VideoSetConfiguredMode(640, 480, 16);
  KeyboardInit();
  // The handler learns about Alt from the keyboard state, not from its argument, so the press is
  // fed in first.
  KeyboardOnEvent(KEY_LALT, 1);

  int key = KEY_RETURN;
  ScreenHandleAltEnter(&key);
  EXPECT_EQ(key, 0);
  EXPECT_TRUE(VideoGet()->modeFlags & VIDEO_FLAG_FULLSCREEN);
  EXPECT_TRUE(VideoGet()->sdlFlags & SDL_FULLSCREEN);

  // The first call consumed the key by setting it to 0, so it must be set again.
  key = KEY_RETURN;
  ScreenHandleAltEnter(&key);
  EXPECT_EQ(key, 0);
  EXPECT_FALSE(VideoGet()->modeFlags & VIDEO_FLAG_FULLSCREEN);

  KeyboardOnEvent(KEY_LALT, 0);
  key = KEY_RETURN;
  ScreenHandleAltEnter(&key);  // no Alt held: not consumed
  EXPECT_EQ(key, KEY_RETURN);

  // Both switches log mode 0x0; only the "(fullscreen)" suffix tells them apart.
  std::string log = ReadFile("tovak.log");
  EXPECT_NE(log.find("Attempting to set graphics to 640x480x16 mode 0x0 (fullscreen)...success\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Attempting to set graphics to 640x480x16 mode 0x0...success\n"), std::string::npos)
      << log;
}

TEST_F(VideoTest, SineTableKnownEntries) {
  ASSERT_EQ(GfxInit(), 1);
  ASSERT_NE(SinTable(), nullptr);
  EXPECT_NE(PalGlobalEffectGet(), nullptr);
  // A full turn is 2880 entries, so one entry is an eighth of a degree, and values are scaled by
  // 1024 and cut toward zero: entry 8 is 1 degree, 17.87, stored as 17. Entries run past the turn
  // to 3599 = 2879 + 720, so the cosine lookup of the turn's last angle needs no wrap.
  const int cases[][2] = {{0, 0},      {1, 2},      {8, 17},      {720, 1024},   {1164, 580},
                          {1200, 512}, {1440, 0},   {1680, -511}, {2160, -1024}, {2604, -580},
                          {2880, 0},   {3120, 511}, {3599, 1023}};
  for (const auto &c : cases) EXPECT_EQ(SinTable()[c[0]], c[1]) << "entry " << c[0];
  // The cosine of an angle is the entry 720 places on.
  EXPECT_EQ(SinTable()[0 + 720], 1024);
  EXPECT_EQ(GfxShutdown(), 1);
  EXPECT_EQ(SinTable(), nullptr);
}

TEST(BlendModeName, NamesAndOutValues) {
  struct Case {
    const char *name;
    int code;
    int src;
    int dst;
  } cases[] = {
      {"none", 0, -9, -9},     {"Add", 1, -9, -9},    {"SUB", 2, -9, -9},
      {"addalpha", 3, -9, -9}, {"ADD1", 3, 256, 128}, {"", -1, -9, -9},
      {"Default", -1, -9, -9}, {"alpha", -2, -9, -9}, {nullptr, -1, -9, -9},
  };
  for (const Case &c : cases) {
    // -9 is a marker no case returns; finding it afterwards shows the out values were left alone,
    // which holds for all names here but "ADD1".
    int src = -9, dst = -9;
    EXPECT_EQ(BlendModeFromName(c.name, &src, &dst), c.code) << (c.name ? c.name : "(null)");
    EXPECT_EQ(src, c.src);
    EXPECT_EQ(dst, c.dst);
  }
}

}  // namespace

namespace {

TEST_F(VideoTest, ResizeKeepsTheSurfaceWhenSdlRefuses) {
  ASSERT_EQ(VideoSetMode(640, 480, 16, 0), 1);
  VideoResize(800, 600);
  ASSERT_NE(VideoSurface(), nullptr);
  EXPECT_EQ(VideoSurface()->w, 800);
  EXPECT_EQ(VideoGet()->width, 800);
  EXPECT_EQ(VideoGet()->pixelCount, 800 * 600);

  // The dummy driver cannot allocate a frame this large and returns none.
  VideoResize(100000, 100000);
  // A failed resize must leave the previous 800x600 surface and sizes in place, unlike a refused
  // VideoSetMode, which drops the surface.
  SDL_Surface *s = VideoSurface();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->w, 800);
  EXPECT_EQ(s->h, 600);
  EXPECT_EQ(VideoGet()->width, 800);
  // The surface is still one that can be drawn on.
  ASSERT_EQ(SDL_FillRect(s, nullptr, 0x1234), 0);
  SDL_LockSurface(s);
  // Checks the very last pixel, index 479999. Indexing by w * h works because a row of 800
  // two-byte pixels, 1600 bytes, needs no padding.
  EXPECT_EQ(((Uint16 *)s->pixels)[s->w * s->h - 1], 0x1234);
  SDL_UnlockSurface(s);
}

TEST_F(VideoTest, RefusedModeKeepsTheOldValuesAndDropsTheSurface) {
  ASSERT_EQ(VideoSetMode(640, 480, 16, 0), 1);
  // Reset first, so the code read below must come from the refused call.
  LibErrorCodeSet(LIBERR_NONE);
  // Refused with a hardware surface and again as a software one.
  EXPECT_EQ(VideoSetMode(100000, 100000, 16, VIDEO_FLAG_DOUBLEBUF), 0);
  EXPECT_EQ(LibErrorCodeGet(), LIBERR_VIDEO_MODE);
  EXPECT_EQ(VideoSurface(), nullptr);
  const VideoState *v = VideoGet();
  EXPECT_EQ(v->width, 640);
  EXPECT_EQ(v->height, 480);
  EXPECT_EQ(v->depth, 16);
  EXPECT_EQ(v->modeFlags, 0u);
  // The flags still describe the last mode that opened, not either of the two failed attempts.
  EXPECT_EQ(v->sdlFlags, (unsigned)SDL_HWSURFACE);
  ASSERT_EQ(VideoSetMode(640, 480, 16, 0), 1);
}

}  // namespace
