/*
 * Writes SDL surfaces as PNG files with libpng. A save takes the next free numbered name, expands
 * surfaces of fewer than 24 bits to opaque 32-bit ones and passes the result to PngWriteImage,
 * which writes rows as they are when their bytes already have PNG order and converts them
 * otherwise. For a plain screenshot request a hook either supplies the surface or does the whole
 * job.
 */
#include <png.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/Video.h"

#if SDL_BYTEORDER == SDL_LIL_ENDIAN
// These masks put the bytes in memory in the order R, G, B, A on either kind of machine; on a
// little-endian one the first byte is the lowest eight bits of the pixel.
static const Uint32 kMaskR = 0x000000FF, kMaskG = 0x0000FF00, kMaskB = 0x00FF0000, kMaskA = 0xFF000000;
#else
static const Uint32 kMaskR = 0xFF000000, kMaskG = 0x00FF0000, kMaskB = 0x0000FF00, kMaskA = 0x000000FF;
#endif

static SDL_Surface *(*sourceHook)(void) = nullptr;
static void (*targetHook)(void) = nullptr;

void ScreenShotSetSourceHook(SDL_Surface *(*fn)(void)) { sourceHook = fn; }

void ScreenShotSetTargetHook(void (*fn)(void)) { targetHook = fn; }

static int IsRgbaBytes(const SDL_PixelFormat *f) {
  return f->BitsPerPixel == 32 && f->Rmask == kMaskR && f->Gmask == kMaskG && f->Bmask == kMaskB &&
         f->Amask == kMaskA;
}

static int IsRgbBytes(const SDL_PixelFormat *f) {
#if SDL_BYTEORDER == SDL_LIL_ENDIAN
  return f->BitsPerPixel == 24 && f->Rmask == 0xFF && f->Gmask == 0xFF00 && f->Bmask == 0xFF0000;
#else
  return f->BitsPerPixel == 24 && f->Rmask == 0xFF0000 && f->Gmask == 0xFF00 && f->Bmask == 0xFF;
#endif
}

// Writes rows that already are in PNG byte order.
static int PngWriteRows(SDL_Surface *s, FILE *file, png_uint_32 format, const png_byte *colormap,
                        int colormapEntries) {
  png_image image;
  // libpng's simplified API needs the structure cleared and its version set before the first call.
  memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = (png_uint_32)s->w;
  image.height = (png_uint_32)s->h;
  image.format = format;
  image.colormap_entries = (png_uint_32)colormapEntries;

  // Stays 0 when no lock is needed or locking fails, so the unlock below only follows a successful
  // lock.
  int locked = SDL_MUSTLOCK(s) ? SDL_LockSurface(s) == 0 : 0;
  // The stride counts components, not pixels; with 8-bit components that equals SDL's pitch in
  // bytes.
  int ok = png_image_write_to_stdio(&image, file, 0, s->pixels, (png_int_32)s->pitch, colormap);
  if (locked) SDL_UnlockSurface(s);
  if (image.warning_or_error & PNG_IMAGE_ERROR)
    fprintf(stderr, "libpng: error: %s\n", image.message);
  else if (image.warning_or_error & PNG_IMAGE_WARNING)
    fprintf(stderr, "libpng: warning: %s\n", image.message);
  png_image_free(&image);
  return ok ? 0 : -1;
}

// Takes over file and closes it on every path, rejected surfaces included, so the caller must not
// close it again.
int PngWriteImage(SDL_Surface *surface, FILE *file) {
  if (!file) return -1;
  if (!surface || surface->w <= 0 || surface->h <= 0) {
    fclose(file);
    return -1;
  }
  const SDL_PixelFormat *f = surface->format;
  int result = -1;
  if (f->palette && f->BitsPerPixel == 8) {
    int n = f->palette->ncolors;
    if (n > 256) n = 256;
    if (n < 1) n = 1;
    // Zero-filled, so a palette without colours, raised to one entry above, yields a single black
    // one.
    png_byte colormap[256 * 3] = {};
    for (int i = 0; i < n && i < f->palette->ncolors; i++) {
      colormap[i * 3 + 0] = f->palette->colors[i].r;
      colormap[i * 3 + 1] = f->palette->colors[i].g;
      colormap[i * 3 + 2] = f->palette->colors[i].b;
    }
    result = PngWriteRows(surface, file, PNG_FORMAT_RGB_COLORMAP, colormap, n);
  } else if (IsRgbaBytes(f)) {
    result = PngWriteRows(surface, file, PNG_FORMAT_RGBA, nullptr, 0);
  } else if (IsRgbBytes(f)) {
    result = PngWriteRows(surface, file, PNG_FORMAT_RGB, nullptr, 0);
  } else {
    // Other layouts (a 32-bit screen in B, G, R order) would come out with
    // swapped or shifted channels if written raw: convert to PNG byte order.
    SDL_Surface *tmp;
#if SDL_BYTEORDER == SDL_LIL_ENDIAN
    const Uint32 r24 = 0xFF, b24 = 0xFF0000;
#else
    const Uint32 r24 = 0xFF0000, b24 = 0xFF;
#endif
    if (f->Amask)
      tmp = SDL_CreateRGBSurface(SDL_SWSURFACE, surface->w, surface->h, 32, kMaskR, kMaskG, kMaskB, kMaskA);
    else
      tmp = SDL_CreateRGBSurface(SDL_SWSURFACE, surface->w, surface->h, 24, r24, 0xFF00, b24, 0);
    if (tmp) {
      // With SDL_SRCALPHA set, the blit would blend into the empty target and leave its alpha
      // untouched.
      Uint32 savedFlags = surface->flags & SDL_SRCALPHA;
      Uint8 savedAlpha = f->alpha;
      SDL_SetAlpha(surface, 0, 255);  // copy the alpha channel, do not blend it
      SDL_BlitSurface(surface, nullptr, tmp, nullptr);
      // The surface belongs to the caller, so its alpha flag and value are put back.
      SDL_SetAlpha(surface, savedFlags, savedAlpha);
      result = PngWriteRows(tmp, file, f->Amask ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB, nullptr, 0);
      SDL_FreeSurface(tmp);
    }
  }
  fclose(file);
  return result;
}

// The file name of the next screenshot: the first "tovak%03i.png" from the
// counter on that does not exist. The counter is never reset, so a deleted
// file's number is not reused within a run.
static void ScreenShotNextName(char *name, size_t size) {
  VideoState *v = VideoGet();
  for (;;) {
    snprintf(name, size, "tovak%03i.png", v->screenshotCounter);
    // Advanced before the probe, so a name once handed out is not tried again. With the counter at
    // 0 and tovak000.png present, the result is tovak001.png and the counter ends at 2.
    v->screenshotCounter++;
    FILE *probe = fopen(name, "rb");
    if (!probe) return;
    fclose(probe);
  }
}

int ScreenShotSaveSurface(SDL_Surface *surface) {
  if (!surface) return 0;
  char name[64];
  ScreenShotNextName(name, sizeof name);

  SDL_Surface *image = surface;
  SDL_Surface *tmp = nullptr;
  // Covers 8-bit and 16-bit surfaces, so the palette branch of PngWriteImage is not reached from
  // here.
  if (surface->format->BitsPerPixel < 24) {
    tmp = SDL_CreateRGBSurface(SDL_SWSURFACE, surface->w, surface->h, 32, kMaskR, kMaskG, kMaskB, kMaskA);
    if (!tmp) return 0;
    SDL_BlitSurface(surface, nullptr, tmp, nullptr);
    // The blit leaves alpha as the source had none; the image is opaque.
    if (SDL_MUSTLOCK(tmp)) SDL_LockSurface(tmp);
    for (int y = 0; y < tmp->h; y++) {
      // Rows are stepped by pitch because they may be padded beyond four bytes per pixel.
      Uint32 *row = (Uint32 *)((Uint8 *)tmp->pixels + (size_t)y * tmp->pitch);
      for (int x = 0; x < tmp->w; x++) row[x] |= kMaskA;
    }
    if (SDL_MUSTLOCK(tmp)) SDL_UnlockSurface(tmp);
    image = tmp;
  }

  FILE *file = fopen(name, "wb");
  if (!file) {
    perror("fopen error");
    SDL_FreeSurface(tmp);
    return 0;
  }
  PngWriteImage(image, file);
  SDL_FreeSurface(tmp);
  return 1;
}

int ScreenShotSavePixels(const uint16_t *pixels, int width, int height, int pitch) {
  // The pitch is in bytes at two per pixel: a width of 320 needs at least 640.
  if (!pixels || width <= 0 || height <= 0 || pitch < width * 2) return 0;
  // The surface borrows the caller's 5-6-5 pixels, and freeing it leaves them alone. At 16 bits it
  // takes the expanding path of ScreenShotSaveSurface.
  SDL_Surface *s = SDL_CreateRGBSurfaceFrom(const_cast<uint16_t *>(pixels), width, height, 16, pitch, 0xF800,
                                            0x07E0, 0x001F, 0);
  if (!s) return 0;
  int result = ScreenShotSaveSurface(s);
  SDL_FreeSurface(s);
  return result;
}

void ScreenShotSave(void) {
  // The source hook wins when both hooks are set.
  if (sourceHook) {
    ScreenShotSaveSurface(sourceHook());
    return;
  }
  // Every loop that offers F12 has the screen buffer selected as its target.
  if (targetHook) targetHook();
}
