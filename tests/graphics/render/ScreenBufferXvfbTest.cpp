#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/Video.h"
#include "graphics/render/RenderTestKit.h"

using kit::Target;

namespace {

// Runs on a real X server (Xvfb): the user's display driver, no dummy.
class ScreenBufferGl : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const char *driver = getenv("SDL_VIDEODRIVER");
    if (driver && !strcmp(driver, "dummy")) unsetenv("SDL_VIDEODRIVER");
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    VideoSetRenderMode(RENDER_MODE_OPENGL);
  }
  static void TearDownTestSuite() { VideoSetRenderMode(RENDER_MODE_SOFTWARE); }
};

TEST_F(ScreenBufferGl, PresentUploadsTheBufferAsATexture) {
  ASSERT_EQ(VideoSetMode(160, 120, 32, 0), 1) << SDL_GetError();
  Target t(160, 120);
  for (int y = 0; y < 120; y++)
    for (int x = 0; x < 160; x++) t.At(x, y) = (uint16_t)((x % 32) << 11 | (y % 64) << 5 | ((x + y) % 32));
  glClear(GL_COLOR_BUFFER_BIT);
  ScreenBufferPresent(t.buf);
  VideoState *v = VideoGet();
  EXPECT_EQ(DrawTargetGet()->screenTextureExists, 1);
  EXPECT_EQ(v->currentTexture, &v->screenTexture);
  EXPECT_EQ(v->screenTexture.width, 256);
  EXPECT_EQ(v->screenTexture.height, 128);
  EXPECT_EQ(v->screenTexture.useCount, 1);

  std::vector<unsigned char> back(160 * 120 * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, 160, 120, GL_RGBA, GL_UNSIGNED_BYTE, back.data());
  int wrong = 0;
  for (int y = 0; y < 120; y++)
    for (int x = 0; x < 160; x++) {
      const unsigned char *p = &back[((size_t)(119 - y) * 160 + x) * 4];
      const uint16_t c = t.At(x, y);
      // Low bits of each channel are zero.
      wrong += p[0] != ((c >> 11) << 3) || p[1] != (((c >> 5) & 63) << 2) || p[2] != ((c & 31) << 3);
    }
  EXPECT_EQ(wrong, 0);

  // A re-creation request replaces the texture once.
  v->textureRecreate = 1;
  ScreenBufferPresent(t.buf);
  EXPECT_EQ(v->textureRecreate, 0);
  EXPECT_EQ(DrawTargetGet()->screenTextureExists, 1);
  EXPECT_EQ(v->screenTexture.useCount, 1);

  // A screen that draws elsewhere deselects for a while; the texture is not made twice.
  ASSERT_EQ(ScreenBufferSelect(nullptr), 1);
  ASSERT_EQ(ScreenBufferSelect(t.buf), 1);
  ScreenBufferPresent(t.buf);
  EXPECT_EQ(DrawTargetGet()->screenTextureExists, 1);
  EXPECT_EQ(v->screenTexture.useCount, 1);
}

}  // namespace
