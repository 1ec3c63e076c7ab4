/*
 * Keeps one video state and the SDL surface behind it, for software or OpenGL output. VideoSetMode
 * opens a mode and fills the state only on success, so the render mode has to be stored before it
 * runs. VideoResize and VideoChangeMode start from the values it saved, and VideoFlip goes by its
 * flags. Colour mapping does not depend on the opened mode: VideoMapRGB uses the target format
 * last set, or else a fixed RGB565 description.
 */
#include "core/Video.h"

#include <GL/glew.h>
#include <GL/glu.h>

#include <cstdlib>

#include "core/Log.h"
#include "core/StrUtil.h"

static VideoState video = {};
static int configuredWidth = 0, configuredHeight = 0, configuredDepth = 0;
static int configuredSet = 0;
static void (*retargetHook)(void) = nullptr;
// Borrowed, not copied: the format must stay alive until another one, or NULL, is set.
static const SDL_PixelFormat *targetFormat = nullptr;

VideoState *VideoGet(void) { return &video; }
SDL_Surface *VideoSurface(void) { return video.surface; }

void VideoSetRenderMode(int mode) { video.renderMode = mode; }

void VideoSetConfiguredMode(int width, int height, int depth) {
  configuredWidth = width;
  configuredHeight = height;
  configuredDepth = depth;
  configuredSet = 1;
}

void VideoConfiguredMode(int *width, int *height, int *depth) {
  *width = configuredWidth;
  *height = configuredHeight;
  *depth = configuredDepth;
}

void VideoSetRetargetHook(void (*fn)(void)) { retargetHook = fn; }

// An unlisted depth counts as two bytes per pixel, like 16.
static int BytesPerPixelOf(int depth) {
  switch (depth) {
    case 8:
      return 1;
    case 15:
    case 16:
      return 2;
    case 24:
      return 3;
    case 32:
      return 4;
    default:
      return 2;
  }
}

// Maps one unit to one pixel with the origin at the bottom left, so y grows upwards. Needs a
// current OpenGL context. The clear colour stays set in OpenGL and also applies to later clears.
static void GlPixelProjection(int width, int height, float clearRed) {
  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluOrtho2D(0, width, 0, height);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glClearColor(clearRed, 0.0f, 0.0f, 0.0f);
  glClearDepth(1.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

int VideoSetMode(int width, int height, int bitsPerPixel, unsigned int modeFlags) {
  int opengl = video.renderMode != RENDER_MODE_SOFTWARE;
  Uint32 flags;
  if (opengl) {
    // SDL reads these attributes when it creates the context, so they must be set before
    // SDL_SetVideoMode.
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, (modeFlags & VIDEO_FLAG_DOUBLEBUF) ? 1 : 0);
    flags = SDL_HWSURFACE | SDL_OPENGL | SDL_RESIZABLE | SDL_HWACCEL;
  } else {
    flags = SDL_HWSURFACE;
  }
  if (modeFlags & VIDEO_FLAG_FULLSCREEN) flags |= SDL_FULLSCREEN;
  if (modeFlags & VIDEO_FLAG_DOUBLEBUF) flags |= SDL_DOUBLEBUF;

  // The "directx" flag picks no driver here: the user's SDL_VIDEODRIVER stands.
  setenv("SDL_VIDEO_WINDOW_POS", "center", 1);
  setenv("SDL_VIDEO_CENTERED", "1", 1);

  SDL_Surface *surface = SDL_SetVideoMode(width, height, bitsPerPixel, flags);
  // Only software mode gets a second try, without the hardware flags; the reduced flags are then
  // the ones saved for later resizes.
  if (!surface && !opengl) {
    flags &= ~(Uint32)(SDL_HWSURFACE | SDL_HWACCEL);
    surface = SDL_SetVideoMode(width, height, bitsPerPixel, flags);
  }
  if (!surface) {
    // Size, depth and flags keep their last good values here, which lets VideoChangeMode fall back
    // on them.
    video.surface = nullptr;
    LibErrorCodeSet(LIBERR_VIDEO_MODE);
    return 0;
  }

  if (opengl) {
    // GLEW needs the context that SDL_SetVideoMode has just made, and reads glewExperimental
    // inside glewInit.
    glewExperimental = GL_TRUE;
    glewInit();
    GlPixelProjection(width, height, 0.0f);
  }

  video.width = width;
  video.height = height;
  video.pixelCount = width * height;
  video.modeFlags = modeFlags;
  video.sdlFlags = flags;
  video.depth = bitsPerPixel;
  video.bytesPerPixel = BytesPerPixelOf(bitsPerPixel);
  video.surface = surface;

  SDL_ShowCursor((modeFlags & VIDEO_FLAG_FULLSCREEN) ? SDL_DISABLE : SDL_ENABLE);
  return 1;
}

void VideoResize(int width, int height) {
  // The surface knows the real window size. In OpenGL, a 640x480 mode resized to 800x600 has a
  // surface of 800x600 while video.width stays 640.
  int oldWidth = video.surface ? video.surface->w : video.width;
  int oldHeight = video.surface ? video.surface->h : video.height;
  SDL_Surface *surface = SDL_SetVideoMode(width, height, video.depth, video.sdlFlags);
  if (!surface) {
    // A refused size can leave the old surface without pixels (SDL frees
    // the frame before it fails): set the old size again, and keep the old
    // surface only if even that is refused.
    SDL_Surface *back = SDL_SetVideoMode(oldWidth, oldHeight, video.depth, video.sdlFlags);
    if (back) video.surface = back;
    return;
  }
  video.surface = surface;
  if (video.renderMode == RENDER_MODE_SOFTWARE) {
    video.width = width;
    video.height = height;
    video.pixelCount = width * height;
    return;
  }
  // In OpenGL the width and height of the state stay those of the last mode set; only the
  // projection follows the window, and the texture is marked to be made again.
  GlPixelProjection(width, height, 1.0f);
  video.textureRecreate = 1;
}

int VideoChangeMode(int fullscreen) {
  unsigned int flags = video.modeFlags;
  if (fullscreen)
    flags |= VIDEO_FLAG_FULLSCREEN;
  else
    flags &= ~(unsigned int)VIDEO_FLAG_FULLSCREEN;

  LogPrintf("Attempting to set graphics to %ix%ix%i mode 0x%X%s...", video.width, video.height, video.depth,
            0u, fullscreen ? " (fullscreen)" : "");
  // A failed VideoSetMode does not touch modeFlags, so these flags describe the mode to go back
  // to.
  unsigned int oldFlags = video.modeFlags;
  int ok = VideoSetMode(video.width, video.height, video.depth, flags);
  if (!ok) {
    int w = configuredSet ? configuredWidth : video.width;
    int h = configuredSet ? configuredHeight : video.height;
    int d = configuredSet ? configuredDepth : video.depth;
    VideoSetMode(w, h, d, oldFlags);
  }
  // Called after success and failure alike, because the fallback also replaces the surface. The
  // result still reports the requested switch only.
  if (retargetHook) retargetHook();
  LogPrintf("%s\n", ok ? "success" : "failed");
  return ok;
}

void VideoFlip(void) {
  if (!(video.sdlFlags & SDL_DOUBLEBUF)) return;
  if (video.renderMode != RENDER_MODE_SOFTWARE)
    SDL_GL_SwapBuffers();
  else if (video.surface)
    SDL_Flip(video.surface);
}

const SDL_PixelFormat *VideoScreenFormat(void) {
  // Losses are 8 minus the bits of a channel: 5 bits of red give 3, 6 bits of green give 2. White
  // maps to 0xF800 | 0x07E0 | 0x001F = 0xFFFF.
  static SDL_PixelFormat format565 = {
      nullptr, 16,     2,                 // palette, bits, bytes
      3,       2,      3,      8,         // losses: r g b a
      11,      5,      0,      0,         // shifts
      0xF800,  0x07E0, 0x001F, 0, 0, 255  // colour key, alpha
  };
  return &format565;
}

void VideoSetTargetFormat(const SDL_PixelFormat *format) { targetFormat = format; }

uint32_t VideoMapRGB(int r, int g, int b) {
  const SDL_PixelFormat *format = targetFormat ? targetFormat : VideoScreenFormat();
  // The casts keep the low 8 bits, so 256 would become 0; callers pass 0 to 255.
  return SDL_MapRGB(const_cast<SDL_PixelFormat *>(format), (Uint8)r, (Uint8)g, (Uint8)b);
}

int BlendModeFromName(const char *name, int *sourceOut, int *destOut) {
  if (!name || !name[0] || StrEqNoCase(name, "default")) return -1;
  if (StrEqNoCase(name, "none")) return 0;
  if (StrEqNoCase(name, "add")) return 1;
  if (StrEqNoCase(name, "sub")) return 2;
  if (StrEqNoCase(name, "addalpha")) return 3;
  // The one name that writes the outputs; for the others the caller's values stay as they were.
  if (StrEqNoCase(name, "add1")) {
    if (sourceOut) *sourceOut = 256;
    if (destOut) *destOut = 128;
    return 3;
  }
  return -2;
}
