// The screen buffer (a sprite set whose one sprite is a 16-bit RGB565 SDL
// surface), the drawing target that every blitter and primitive writes into,
// and presentation of a finished frame on the window.
#pragma once
#include <cstdint>

struct SpriteSet;
struct SDL_Surface;

typedef struct SpriteSet ScreenBuffer;

// The current drawing target; one per program, written only by this module
// (ScreenBufferSelect, DrawSetClip).
struct DrawTarget {
  SpriteSet *set;     // selected buffer, NULL when none
  int page;           // slot of the drawn sprite; always 0
  int depth;          // bits per pixel of the target sprite
  int bytesPerPixel;  // (depth + 7) >> 3
  int width, height;
  int pixelCount;                                // width * height
  int clipLeft, clipRight, clipTop, clipBottom;  // inclusive
  int clipWidth, clipHeight;
  int clipSkip;             // width - clipWidth
  int screenTextureExists;  // OpenGL screen texture allocated
  uint8_t *pixels;          // target pixels, NULL when none
  const int32_t *rows;      // byte offset of each target row (may be NULL)
  int pitch;                // bytes between target rows (the surface's pitch)
  SDL_Surface *surface;     // the target sprite's surface, NULL for raw pixels
};

// The current drawing target (never NULL; set is NULL when nothing is selected).
const DrawTarget *DrawTargetGet(void);

// Creates a buffer of width x height with the video surface's masks; NULL on failure.
ScreenBuffer *ScreenBufferCreate(int width, int height);
// Makes buffer the drawing target with the whole buffer as clip (NULL deselects); 1 done, 0 refused.
int ScreenBufferSelect(ScreenBuffer *buffer);
// The SDL surface of the page's sprite when it is a surface, else NULL.
SDL_Surface *ScreenBufferSurface(ScreenBuffer *buffer, int page);
// Shows the buffer on the window with its top-left corner at (x, y).
void ScreenBufferPresentAt(ScreenBuffer *buffer, int x, int y);
// Shows the buffer scaled to the window (zoomed when the sizes differ).
void ScreenBufferPresent(ScreenBuffer *buffer);
