/*
 * Creates 16-bit screen buffers and keeps the single drawing target shared with other code. A
 * buffer is a sprite set whose page 0 wraps an SDL surface; ScreenBufferSelect copies its size,
 * pixel pointer and pitch into the target, installs hooks for the video, blit and screenshot code,
 * and resets the clip to the full page. The clip functions work on that shared target, so a buffer
 * must be selected before they are called.
 */
#include "graphics/render/ScreenBuffer.h"

#include <SDL.h>
#include <cmath>
#include <cstring>

#include "core/Video.h"
#include "graphics/Sprite.h"
#include "graphics/render/BlitLocal.h"
#include "graphics/render/Draw.h"

static DrawTarget drawTarget;

const DrawTarget *DrawTargetGet(void) { return &drawTarget; }

DrawTarget *DrawTargetEdit(void) { return &drawTarget; }

static SDL_Surface *ScreenBufferTargetSurface(void) { return drawTarget.surface; }

// Reads the set when the hook runs, so it selects the current target again, or clears once more
// when nothing is selected.
static void ScreenBufferReselect(void) { ScreenBufferSelect(drawTarget.set); }

ScreenBuffer *ScreenBufferCreate(int width, int height) {
  if (width <= 0 || height <= 0) return NULL;
  // The buffer is always RGB565: take the video surface's masks only when
  // that surface is itself a 16-bit one.
  Uint32 rmask = 0xF800, gmask = 0x07E0, bmask = 0x001F, amask = 0;
  SDL_Surface *video = VideoSurface();
  if (video && video->format && video->format->BitsPerPixel == 16) {
    rmask = video->format->Rmask;
    gmask = video->format->Gmask;
    bmask = video->format->Bmask;
    amask = video->format->Amask;
  }
  SpriteSet *set = SprSetCreate(1, 1);
  if (!set) return NULL;
  SDL_Surface *surface = SDL_CreateRGBSurface(0, width, height, 16, rmask, gmask, bmask, amask);
  if (!surface) {
    SprSetFree(set);
    return NULL;
  }
  SDL_SetClipRect(surface, NULL);

  Sprite spr;
  memset(&spr, 0, sizeof spr);
  spr.width = width;
  spr.height = height;
  spr.depth = 16;
  spr.kind = SPRITE_KIND_SURFACE;
  spr.ownsPixels = 1;
  spr.data = surface;
  spr.dataSize = surface->pitch * height;
  spr.paletteSlot = -1;
  // Rows follow the surface's pitch, which may be wider than width * 2.
  if (SprBuildRowTable(&spr) != height) {
    SDL_FreeSurface(surface);
    SprSetFree(set);
    return NULL;
  }
  // These are byte offsets: with a width of 5 and a pitch of 12, rows start at 0, 12 and 24 rather
  // than 0, 10 and 20.
  for (int r = 0; r < height; r++) spr.rows[r] = r * surface->pitch;
  if (!SprSetAddSprite(set, &spr, 0, 0)) {
    SpriteRelease(&spr);
    SprSetFree(set);
    return NULL;
  }
  return set;
}

static Sprite *ScreenBufferPage(ScreenBuffer *buffer, int page) {
  return buffer ? SprSetSpriteAt(buffer, page) : NULL;
}

// The screenshot of F12: whatever is the drawing target.
static void ScreenBufferSaveShot(void) {
  const DrawTarget *t = &drawTarget;
  if (t->surface)
    ScreenShotSaveSurface(t->surface);
  else if (t->pixels && t->depth == 16 && t->pitch > 0)
    ScreenShotSavePixels((const uint16_t *)t->pixels, t->width, t->height, t->pitch);
}

// Returns 0 when page 0 cannot be drawn on; the checks come before any write to the target, so a
// refusal leaves the old one in place. A null buffer deselects and returns 1.
int ScreenBufferSelect(ScreenBuffer *buffer) {
  ScreenShotSetTargetHook(ScreenBufferSaveShot);
  if (!buffer) {
    // The OpenGL screen texture outlives the selection; losing its flag would leak it.
    const int textureExists = drawTarget.screenTextureExists;
    memset(&drawTarget, 0, sizeof drawTarget);
    drawTarget.screenTextureExists = textureExists;
    SprSetBlitTargetHook(ScreenBufferTargetSurface);
    VideoSetTargetFormat(NULL);
    return 1;
  }
  Sprite *spr = ScreenBufferPage(buffer, 0);
  if (!spr || (spr->kind != SPRITE_KIND_RAW && spr->kind != SPRITE_KIND_SURFACE) || !spr->data) return 0;
  const int bpp = (spr->depth + 7) >> 3;
  SDL_Surface *surface = NULL;
  uint8_t *pixels;
  int pitch;
  if (spr->kind == SPRITE_KIND_SURFACE) {
    surface = (SDL_Surface *)spr->data;
    // Writing by the sprite's depth into a surface of another layout would run past it.
    if (!surface->format || surface->format->BytesPerPixel != bpp || surface->w < spr->width ||
        surface->h < spr->height)
      return 0;
    pixels = (uint8_t *)surface->pixels;
    pitch = surface->pitch;
  } else {
    // Raw pixels are taken as packed rows, and the 64-bit product must fit in the sprite's data.
    if ((int64_t)spr->width * spr->height * bpp > spr->dataSize) return 0;
    pixels = (uint8_t *)spr->data;
    pitch = spr->width * bpp;
  }
  // The target only borrows these pointers, so the buffer must stay alive while it is selected.
  drawTarget.set = buffer;
  drawTarget.page = 0;
  drawTarget.depth = spr->depth;
  drawTarget.bytesPerPixel = bpp;
  drawTarget.width = spr->width;
  drawTarget.height = spr->height;
  drawTarget.pixelCount = spr->width * spr->height;
  drawTarget.clipSkip = 0;
  drawTarget.pixels = pixels;
  drawTarget.rows = spr->rows;
  drawTarget.pitch = pitch;
  drawTarget.surface = surface;
  SprSetBlitTargetHook(ScreenBufferTargetSurface);
  VideoSetRetargetHook(ScreenBufferReselect);
  VideoSetTargetFormat(surface ? surface->format : NULL);
  // Has to follow the fields above, because it clamps to the new size and sets the clip on the new
  // surface.
  DrawSetClip(spr->width - 1, 0, spr->height - 1, 0);
  return 1;
}

SDL_Surface *ScreenBufferSurface(ScreenBuffer *buffer, int page) {
  Sprite *spr = ScreenBufferPage(buffer, page);
  if (!spr || spr->kind != SPRITE_KIND_SURFACE) return NULL;
  return (SDL_Surface *)spr->data;
}

// Edges are inclusive and each pair may come in either order; note that y2 comes before x2.
void DrawSetClip(int x1, int y1, int y2, int x2) {
  DrawTarget *t = &drawTarget;
  int left = x1 < x2 ? x1 : x2, right = x1 < x2 ? x2 : x1;
  int top = y1 < y2 ? y1 : y2, bottom = y1 < y2 ? y2 : y1;
  if (left < 0) left = 0;
  if (right > t->width - 1) right = t->width - 1;
  if (top < 0) top = 0;
  if (bottom > t->height - 1) bottom = t->height - 1;
  t->clipLeft = left;
  t->clipRight = right;
  t->clipTop = top;
  t->clipBottom = bottom;
  // Columns 10 to 19 give 10. A clip wholly off the page goes negative: 700 to 800 on a page 640
  // wide gives 639 - 700 + 1 = -60, which is why SDL is handed 0 instead.
  t->clipWidth = right - left + 1;
  t->clipHeight = bottom - top + 1;
  t->clipSkip = t->width - t->clipWidth;
  if (t->surface) {
    SDL_Rect r;
    r.x = (Sint16)left;
    r.y = (Sint16)top;
    r.w = (Uint16)(t->clipWidth > 0 ? t->clipWidth : 0);
    r.h = (Uint16)(t->clipHeight > 0 ? t->clipHeight : 0);
    SDL_SetClipRect(t->surface, &r);
  }
}

// floor(v + 0.5) of a product already rounded to single precision.
static int ClipRound(float product) {
  double v = std::floor((double)product + 0.5);
  // Only NaN differs from itself. It and huge values are caught first, because converting them to
  // int is undefined.
  if (!(v == v)) return 0;
  if (v > 1e9) return 1000000000;
  if (v < -1e9) return -1000000000;
  return (int)v;
}

void DrawSetClipScaled(float x1, float y1, float x2, float y2, float scaleX, float scaleY) {
  const int left = ClipRound(x1 * scaleX);
  const int top = ClipRound(y1 * scaleY);
  // A scale above 1 covers the whole last scaled pixel of the far edge.
  const int right = scaleX > 1 ? ClipRound(scaleX * (x2 + 1) - 1) : ClipRound(x2 * scaleX);
  // With scaleY 2 and y2 9 the edge is 2 * 10 - 1 = 19, where plain scaling would stop at 18.
  const int bottom = scaleY > 1 ? ClipRound(scaleY * (y2 + 1) - 1) : ClipRound(y2 * scaleY);
  DrawSetClip(left, top, bottom, right);
}
