// Video mode, OpenGL presentation layer, screen pixel format, sine table,
// blend-mode names and PNG screenshots.
#pragma once

#include <SDL.h>
#include <cstdint>
#include <cstdio>

enum {
  RENDER_MODE_SOFTWARE = 0,
  RENDER_MODE_OPENGL = 2,  // "openglscreen"; every non-zero mode is OpenGL
  VIDEO_FLAG_DIRECTX = 1,  // "directx": software mode, the driver is left to the user
  VIDEO_FLAG_FULLSCREEN = 2,
  VIDEO_FLAG_DOUBLEBUF = 4,
  SIN_TABLE_SIZE = 3600  // eighths of a degree over 450 degrees
};

// One OpenGL texture; a texture with useCount > 0 is not deleted.
struct GlTexture {
  unsigned int name;  // 0 when none
  int width;          // texels
  int height;
  int useCount;
};

// Process-wide video state; only this module writes it, except where noted.
struct VideoState {
  int renderMode;          // set by start-up before the first mode
  unsigned int modeFlags;  // of the last successful mode set
  unsigned int sdlFlags;   // last passed to SDL_SetVideoMode
  SDL_Surface *surface;    // NULL after a failed mode set
  int width;
  int height;
  int pixelCount;
  int depth;
  int bytesPerPixel;
  GlTexture screenTexture;
  GlTexture *currentTexture;  // set by the screen-buffer presentation
  int usedWidth;              // size of the last upload
  int usedHeight;
  int textureRecreate;  // the presentation re-creates the texture and clears it
  int *sinTable;
  int screenshotCounter;
};

VideoState *VideoGet(void);         // the process-wide video state
SDL_Surface *VideoSurface(void);    // the video surface, or NULL
void VideoSetRenderMode(int mode);  // 0 software, non-zero OpenGL

// Opens a mode; 1 / 0 with library error 4 and no surface (other values kept).
int VideoSetMode(int width, int height, int bitsPerPixel, unsigned int modeFlags);
void VideoResize(int width, int height);  // window resize event; keeps the old surface on failure
int VideoChangeMode(int fullscreen);      // 1 switched; 0 failed (configured mode restored)
void VideoFlip(void);                     // presents the back buffer of a double-buffered mode
// The [Video] mode restored when a window/full-screen switch fails.
void VideoSetConfiguredMode(int width, int height, int depth);
// The configured mode (0 x 0 x 0 before VideoSetConfiguredMode); the configuration's one copy.
void VideoConfiguredMode(int *width, int *height, int *depth);
// Re-targets drawing after the surface changed; the screen-buffer wiring sets it.
void VideoSetRetargetHook(void (*fn)(void));

// The screen's RGB565 pixel format.
const SDL_PixelFormat *VideoScreenFormat(void);
// Format that VideoMapRGB maps into: the drawing target's (NULL: the screen format).
void VideoSetTargetFormat(const SDL_PixelFormat *format);
uint32_t VideoMapRGB(int r, int g, int b);  // SDL_MapRGB in the drawing target's format

// "none" 0, "add" 1, "sub" 2, "addalpha" 3, "add1" 3 (out 256/128), "" or "default" -1, else -2.
int BlendModeFromName(const char *name, int *sourceOut, int *destOut);

int SinTableInit(void);  // builds the 3,600-entry table once; 1 / 0
void SinTableFree(void);
const int *SinTable(void);  // the table, or NULL before SinTableInit

int GlTextureCreate(GlTexture *texture);                               // 1 when OpenGL reports no error
int GlTextureDelete(GlTexture *texture);                               // 0 while in use; else deletes, 1
int GlTextureCopyScreen(GlTexture *texture, int width, int height);    // storage from the frame buffer; 1 ok
int GlScreenTextureUpload(int width, int height, const void *pixels);  // RGBA rows top first; 1 ok
void GlScreenTextureDraw(int width, int height);  // the used part stretched over the rect

// Writes the surface as PNG; 0 written, -1 failed; the file is closed in every case.
int PngWriteImage(SDL_Surface *surface, FILE *file);
// Next free "tovak%03i.png" in the working folder; 1 written, 0 skipped.
int ScreenShotSaveSurface(SDL_Surface *surface);
int ScreenShotSavePixels(const uint16_t *pixels, int width, int height, int pitch);  // RGB565 rows
void ScreenShotSave(void);  // the screen buffer: the source hook's, else the target hook's
void ScreenShotSetSourceHook(SDL_Surface *(*fn)(void));  // NULL: the target hook saves
// Set by the renderer: saves its drawing target (the hook keeps this layer below it).
void ScreenShotSetTargetHook(void (*fn)(void));
