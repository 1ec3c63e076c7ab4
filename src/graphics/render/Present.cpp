/*
 * Shows a 16-bit screen buffer in the window. In OpenGL mode the pixels are converted to RGBA,
 * uploaded to a screen texture kept between frames and drawn at the window's size; in software
 * mode they are blitted. ScreenBufferPresent zooms a software buffer whose size differs from the
 * video mode and leaves the other cases to ScreenBufferPresentAt, and either path flips at its end
 * when double buffering is on.
 */
#include <SDL.h>
#include <SDL_rotozoom.h>
#include <cstdlib>
#include <vector>

#include "core/Video.h"
#include "graphics/Sprite.h"
#include "graphics/render/BlitLocal.h"
#include "graphics/render/ScreenBuffer.h"

static int *ScreenTextureFlag(void) { return &DrawTargetEdit()->screenTextureExists; }

// Rounds up to a power of two, 640 to 1024 and 512 to 512, and stops at 2^30 so the shift cannot
// overflow.
static int NextPow2(int v) {
  if (v <= 0) return 0;
  int p = 1;
  while (p < v && p < (1 << 30)) p <<= 1;
  return p;
}

static void PresentGl(VideoState *vs, SDL_Surface *surface) {
  int *exists = ScreenTextureFlag();
  const int pw = NextPow2(surface->w), ph = NextPow2(surface->h);
  GlTexture *tex = &vs->screenTexture;
  // A texture larger than needed is kept; one too small in either direction, or marked for
  // recreation, is replaced.
  if (*exists && (tex->width < pw || tex->height < ph || vs->textureRecreate)) {
    tex->useCount--;
    GlTextureDelete(tex);
    *exists = 0;
    vs->textureRecreate = 0;
  }
  if (!*exists) {
    GlTextureCreate(tex);
    GlTextureCopyScreen(tex, pw, ph);
    tex->useCount++;
    vs->currentTexture = tex;
    *exists = 1;
  }
  // RGB565 to RGBA bytes, low bits zero, opaque.
  const int w = surface->w, h = surface->h;
  std::vector<uint8_t> rgba((size_t)w * (size_t)h * 4);
  const SDL_PixelFormat *f = surface->format;
  for (int y = 0; y < h; y++) {
    // Rows are stepped by pitch, since SDL may pad them beyond w * 2 bytes.
    const uint16_t *src = (const uint16_t *)((const uint8_t *)surface->pixels + (size_t)y * surface->pitch);
    uint8_t *out = rgba.data() + (size_t)y * w * 4;
    for (int x = 0; x < w; x++) {
      const uint32_t p = src[x];
      out[4 * x + 0] = (uint8_t)(((p & f->Rmask) >> f->Rshift) << f->Rloss);
      out[4 * x + 1] = (uint8_t)(((p & f->Gmask) >> f->Gshift) << f->Gloss);
      out[4 * x + 2] = (uint8_t)(((p & f->Bmask) >> f->Bshift) << f->Bloss);
      out[4 * x + 3] = 255;
    }
  }
  GlScreenTextureUpload(w, h, rgba.data());
  if (vs->surface) GlScreenTextureDraw(vs->surface->w, vs->surface->h);
}

// x and y place the buffer in software mode only; the OpenGL path ignores them.
void ScreenBufferPresentAt(ScreenBuffer *buffer, int x, int y) {
  SDL_Surface *surface = ScreenBufferSurface(buffer, 0);
  VideoState *vs = VideoGet();
  if (!surface || !vs) return;
  if (surface->format->BytesPerPixel != 2) return;
  if (vs->renderMode == RENDER_MODE_OPENGL) {
    PresentGl(vs, surface);
  } else if (vs->renderMode == RENDER_MODE_SOFTWARE) {
    if (!vs->surface) return;
    SDL_Rect at;
    at.x = (Sint16)x;
    at.y = (Sint16)y;
    at.w = 0;
    at.h = 0;
    SDL_BlitSurface(surface, NULL, vs->surface, &at);
    // All zeros make SDL update the whole screen.
    SDL_UpdateRect(vs->surface, 0, 0, 0, 0);
  } else {
    return;
  }
  // SDL may leave the double-buffer flag off an OpenGL surface; the flags the
  // mode was asked with count too.
  if ((vs->modeFlags & VIDEO_FLAG_DOUBLEBUF) && vs->surface &&
      ((vs->surface->flags | vs->sdlFlags) & SDL_DOUBLEBUF)) {
    if (vs->renderMode == RENDER_MODE_OPENGL)
      SDL_GL_SwapBuffers();
    else
      SDL_Flip(vs->surface);
  }
}

void ScreenBufferPresent(ScreenBuffer *buffer) {
  SDL_Surface *surface = ScreenBufferSurface(buffer, 0);
  VideoState *vs = VideoGet();
  if (!surface || !vs) return;
  if (surface->w == vs->width && surface->h == vs->height) {
    ScreenBufferPresentAt(buffer, 0, 0);
    return;
  }
  SDL_Surface *zoomed = NULL;
  // Only software mode zooms here, as the OpenGL path is given the window's size to draw at. A
  // 320x240 buffer in a 640x480 mode gets a factor of 2 both ways.
  if (vs->renderMode == RENDER_MODE_SOFTWARE && vs->surface && surface->w > 0 && surface->h > 0)
    zoomed =
        zoomSurface(surface, (double)vs->width / surface->w, (double)vs->height / surface->h, SMOOTHING_OFF);
  if (zoomed) {
    SDL_Rect at = {0, 0, 0, 0};
    SDL_BlitSurface(zoomed, NULL, vs->surface, &at);
    SDL_FreeSurface(zoomed);
    SDL_UpdateRect(vs->surface, 0, 0, 0, 0);
  } else {
    // At its own size when it cannot be zoomed.
    const DrawTarget *t = DrawTargetGet();
    ScreenBufferPresentAt(buffer, (surface->w - t->width) / 2, (surface->h - t->height) / 2);
    // ScreenBufferPresentAt has done its own flip, and going on would flip a second time.
    return;
  }
  if (vs->modeFlags & VIDEO_FLAG_DOUBLEBUF) VideoFlip();
}
