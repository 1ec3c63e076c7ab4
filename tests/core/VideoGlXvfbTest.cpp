/*
 * Checks the OpenGL side of the video module against the pixels and state a real display gives
 * back. The suite selects OpenGL rendering once, and each test then opens its own 640x480 mode,
 * because the state behind VideoGet() is shared and outlives a test. The texture test follows an
 * image from memory through upload and draw into the back buffer and compares it there; the other
 * two look at what a resize and a refused mode leave in that state.
 */
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/Log.h"
#include "core/Video.h"

namespace {

// Runs on a real X server (Xvfb): the user's display driver, no dummy.
class VideoGlTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const char *driver = getenv("SDL_VIDEODRIVER");
    // SDL reads this variable during SDL_Init, so a dummy setting has to go first; any other
    // driver name is kept.
    if (driver && !strcmp(driver, "dummy")) unsetenv("SDL_VIDEODRIVER");
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    VideoSetRenderMode(RENDER_MODE_OPENGL);
  }
  // No SDL_Quit: it unloads the GL driver, whose leftovers the leak checker
  // could then no longer trace to a library.
  static void TearDownTestSuite() { VideoSetRenderMode(RENDER_MODE_SOFTWARE); }
};

// A picture that differs in every row and column, so flips and offsets show.
std::vector<unsigned char> Pattern(int w, int h) {
  std::vector<unsigned char> px((size_t)w * h * 4);
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      unsigned char *p = &px[((size_t)y * w + x) * 4];
      // The sums wrap at 256: x = 40, y = 2 gives 282, stored as 26.
      p[0] = (unsigned char)(x * 7 + y);
      p[1] = (unsigned char)(y * 3);
      p[2] = (unsigned char)((x ^ y) & 0xF8);
      p[3] = 255;
    }
  }
  return px;
}

TEST_F(VideoGlTest, PresentedTextureReadsBackAsTheScreenBuffer) {
  ASSERT_EQ(VideoSetMode(640, 480, 32, VIDEO_FLAG_DOUBLEBUF), 1) << SDL_GetError();
  VideoState *v = VideoGet();
  ASSERT_NE(v->surface, nullptr);
  EXPECT_TRUE(v->sdlFlags & SDL_OPENGL);
  EXPECT_TRUE(v->sdlFlags & SDL_DOUBLEBUF);

  GlTexture *t = &v->screenTexture;
  ASSERT_EQ(GlTextureCreate(t), 1);
  ASSERT_NE(t->name, 0u);
  ASSERT_EQ(GlTextureCopyScreen(t, 1024, 512), 1);
  EXPECT_EQ(t->width, 1024);
  EXPECT_EQ(t->height, 512);
  v->currentTexture = t;
  // While the count is nonzero GlTextureDelete returns 0; the delete further down succeeds only
  // after it is reset.
  t->useCount = 1;

  const int w = 640, h = 480;
  std::vector<unsigned char> image = Pattern(w, h);
  ASSERT_EQ(GlScreenTextureUpload(w, h, image.data()), 1);
  EXPECT_EQ(v->usedWidth, w);
  EXPECT_EQ(v->usedHeight, h);
  glClear(GL_COLOR_BUFFER_BIT);
  GlScreenTextureDraw(v->surface->w, v->surface->h);

  std::vector<unsigned char> back((size_t)w * h * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // Read before VideoFlip, because a buffer swap leaves the back buffer's contents undefined.
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, back.data());
  ASSERT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
  // Counts each differing colour channel but reports only the first five, as wrong++ runs on a
  // mismatch alone. Alpha is not compared.
  int wrong = 0;
  for (int y = 0; y < h; y++) {
    // OpenGL rows run bottom up; the image's row 0 is its top.
    const unsigned char *got = &back[(size_t)(h - 1 - y) * w * 4];
    const unsigned char *want = &image[(size_t)y * w * 4];
    for (int x = 0; x < w; x++)
      for (int k = 0; k < 3; k++)
        if (got[x * 4 + k] != want[x * 4 + k] && wrong++ < 5)
          ADD_FAILURE() << "pixel " << x << "," << y << " channel " << k << ": " << (int)got[x * 4 + k]
                        << " != " << (int)want[x * 4 + k];
  }
  EXPECT_EQ(wrong, 0);
  VideoFlip();

  EXPECT_EQ(GlTextureDelete(t), 0);  // in use
  t->useCount = 0;
  EXPECT_EQ(GlTextureDelete(t), 1);
  EXPECT_EQ(t->name, 0u);
  v->currentTexture = nullptr;
}

TEST_F(VideoGlTest, ResizeKeepsTheModeSizeAndAsksForANewTexture) {
  ASSERT_EQ(VideoSetMode(640, 480, 32, 0), 1) << SDL_GetError();
  VideoState *v = VideoGet();
  // Cleared so that the 1 expected below can only come from VideoResize.
  v->textureRecreate = 0;
  VideoResize(800, 600);
  ASSERT_NE(v->surface, nullptr);
  EXPECT_EQ(v->surface->w, 800);
  EXPECT_EQ(v->surface->h, 600);
  // In OpenGL mode only the surface takes the new size; in software mode width follows it too.
  EXPECT_EQ(v->width, 640);
  EXPECT_EQ(v->height, 480);
  EXPECT_EQ(v->textureRecreate, 1);
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 800);
  EXPECT_EQ(viewport[3], 600);
}

TEST_F(VideoGlTest, RefusedModeFailsAtOnce) {
  ASSERT_EQ(VideoSetMode(640, 480, 32, 0), 1) << SDL_GetError();
  const unsigned int flags = VideoGet()->sdlFlags;
  LibErrorCodeSet(LIBERR_NONE);
  // X refuses a window this wide; the software retry does not apply here.
  EXPECT_EQ(VideoSetMode(100000, 100000, 32, VIDEO_FLAG_DOUBLEBUF), 0);
  EXPECT_EQ(LibErrorCodeGet(), LIBERR_VIDEO_MODE);
  EXPECT_EQ(VideoSurface(), nullptr);
  EXPECT_EQ(VideoGet()->width, 640);
  EXPECT_EQ(VideoGet()->modeFlags, 0u);
  EXPECT_EQ(VideoGet()->sdlFlags, flags);
  // The refusal left no surface, so a working mode is opened again for whatever runs next.
  ASSERT_EQ(VideoSetMode(640, 480, 32, 0), 1) << SDL_GetError();
}

}  // namespace
