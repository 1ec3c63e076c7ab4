#include "graphics/Pcx.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/Log.h"
#include "core/Stream.h"
#include "graphics/Palette.h"
#include "graphics/Sprite.h"

enum { PcxHeaderSize = 128, PcxPaletteMarker = 0x0C };

// Run-length reader over the stream; a missing byte reads as 255, so a cut
// file still decodes to its full size.
struct PcxReader {
  MFstream *stream;
  uint8_t buf[4096];
  int pos, len;
  int eof;  // every byte from here on reads as 255
};

static inline int PcxNextByte(PcxReader *r) {
  if (r->pos >= r->len) {
    r->len = MFstreamRead(r->buf, 1, (int)sizeof r->buf, r->stream);
    r->pos = 0;
    if (r->len <= 0) {
      r->len = 0;
      r->eof = 1;
      return 255;
    }
  }
  return r->buf[r->pos++];
}

static inline int PcxU16(const uint8_t *p) { return p[0] | p[1] << 8; }

// Reads forward to the 0x0C marker and the 256 triplets after it; without a
// marker the colours keep what they had.
static void PcxReadPalette(PcxReader *r, uint8_t *colours) {
  for (;;) {
    if (r->pos >= r->len) {
      r->len = MFstreamRead(r->buf, 1, (int)sizeof r->buf, r->stream);
      r->pos = 0;
      if (r->len <= 0) return;
    }
    if (r->buf[r->pos++] == PcxPaletteMarker) break;
  }
  for (int i = 0; i < 256; i++) {
    for (int k = 0; k < 3; k++) {
      if (r->pos >= r->len) {
        r->len = MFstreamRead(r->buf, 1, (int)sizeof r->buf, r->stream);
        r->pos = 0;
        if (r->len <= 0) return;
      }
      colours[4 * i + k] = r->buf[r->pos++];
    }
  }
}

// Sets every pixel value from value index v of row y to the end of the image
// to 255; pixels past the bytes per line get no value and stay 0.
static void PcxFillRest(uint8_t *pixels, int w, int h, int planes, int bytesPerLine, int y, int v) {
  const int visible = w < bytesPerLine ? w : bytesPerLine;
  for (; y < h; y++, v = 0) {
    uint8_t *row = pixels + (size_t)y * w * planes;
    if (v == 0 && visible == w) {
      memset(row, 255, (size_t)w * planes);
      continue;
    }
    for (int p = 0; p < planes; p++) {
      const int64_t first = (int64_t)v - (int64_t)p * bytesPerLine;
      for (int64_t x = first < 0 ? 0 : first; x < visible; x++) row[planes == 1 ? x : 3 * x + 2 - p] = 255;
    }
  }
}

// A header may declare any size, and missing bytes read as runs of 255: without
// this check a 128-byte file would fill gigabytes. Two bytes of run-length data
// give at most 63 values, so an image (its values or its pixel block) larger
// than the remaining data can produce that way is refused. A stream of unknown
// size is not checked.
static int PcxDataCanHold(MFstream *stream, int start, int w, int h, int planes, int bytesPerLine) {
  const int size = MFstreamSize(stream);
  if (size < 0) return 1;
  const int64_t data = (int64_t)size - start - PcxHeaderSize;
  const int64_t most = 63 * (((data > 1 ? data : 1) + 1) / 2);  // a lone count byte still gives 63
  const int64_t widest = w > bytesPerLine ? w : bytesPerLine;
  return widest * h * planes <= most;
}

uint8_t *PcxDecode(MFstream *stream, int *width, int *height, int *depth, int *size, Palette *palette) {
  if (!stream) return nullptr;
  const int start = MFstreamTell(stream);
  uint8_t head[PcxHeaderSize];
  if (MFstreamRead(head, PcxHeaderSize, 1, stream) != 1) {
    MFstreamSeek(stream, start, 0);
    return nullptr;
  }
  const int planes = head[65];
  const int w = PcxU16(head + 8) - PcxU16(head + 4) + 1;
  const int h = PcxU16(head + 10) - PcxU16(head + 6) + 1;
  const int bytesPerLine = PcxU16(head + 66);
  const int64_t bytes = (int64_t)w * h * planes;
  if (head[3] != 8 || (planes != 1 && planes != 3) || w <= 0 || h <= 0 || bytes > INT_MAX ||
      !PcxDataCanHold(stream, start, w, h, planes, bytesPerLine)) {
    MFstreamSeek(stream, start, 0);
    return nullptr;
  }
  uint8_t *pixels = (uint8_t *)calloc((size_t)bytes, 1);
  PcxReader *r = (PcxReader *)malloc(sizeof(PcxReader));
  if (!pixels || !r) {
    free(pixels);
    free(r);
    OutOfMemoryFlagSet(1);
    MFstreamSeek(stream, start, 0);
    return nullptr;
  }
  r->stream = stream;
  r->pos = r->len = r->eof = 0;

  const int rowValues = bytesPerLine * planes;
  for (int y = 0; y < h; y++) {
    uint8_t *row = pixels + (size_t)y * w * planes;
    int v = 0, plane = 0, x = 0;  // x counts values within the current plane
    while (v < rowValues) {
      int b = PcxNextByte(r);
      int count = 1;
      if (b >= 0xC0) {
        count = b & 0x3F;
        b = PcxNextByte(r);
      }
      // A run stops at the end of its row; values past the width are padding.
      if (count > rowValues - v) count = rowValues - v;
      v += count;
      while (count > 0) {
        const int inPlane = count < bytesPerLine - x ? count : bytesPerLine - x;
        const int visible = x < w ? (inPlane < w - x ? inPlane : w - x) : 0;
        if (planes == 1) {
          memset(row + x, b, (size_t)visible);
        } else {
          uint8_t *dst = row + 3 * x + 2 - plane;
          for (int k = 0; k < visible; k++) dst[3 * k] = (uint8_t)b;
        }
        x += inPlane;
        count -= inPlane;
        if (x == bytesPerLine) {
          x = 0;
          plane++;
        }
      }
      if (r->eof) {
        // Past the end only runs of 63 copies of 255 follow: fill the rest at once.
        PcxFillRest(pixels, w, h, planes, bytesPerLine, y, v);
        y = h;
        break;
      }
    }
  }

  if (palette && planes == 1) {
    uint8_t colours[256 * 4];
    memset(colours, 0, sizeof colours);
    for (int i = 0; i < 256; i++) colours[4 * i + 3] = 255;
    for (int i = 0; i < 16; i++) memcpy(colours + 4 * i, head + 16 + 3 * i, 3);
    PcxReadPalette(r, colours);
    if (!PaletteInit(palette, 256, colours, 1)) {
      free(pixels);
      free(r);
      OutOfMemoryFlagSet(1);
      MFstreamSeek(stream, start, 0);
      return nullptr;
    }
  }
  free(r);
  MFstreamSeek(stream, start, 0);
  *width = w;
  *height = h;
  *depth = planes * 8;
  *size = (int)bytes;
  return pixels;
}

SpriteSet *PcxLoadSet(MFstream *stream) {
  int w, h, depth, size;
  Palette palette;
  memset(&palette, 0, sizeof palette);
  uint8_t *pixels = PcxDecode(stream, &w, &h, &depth, &size, &palette);
  if (!pixels) return nullptr;
  SpriteSet *set = SprSetCreate(depth == 8 ? 1 : 0, 1);
  if (!set) {
    free(pixels);
    PaletteFree(&palette);
    return nullptr;
  }
  set->data = pixels;
  Sprite sprite;
  memset(&sprite, 0, sizeof sprite);
  sprite.width = w;
  sprite.height = h;
  sprite.depth = depth;
  sprite.colours = depth <= 8 ? 1 << depth : 0;
  sprite.kind = SPRITE_KIND_RAW;
  sprite.dataSize = size;
  sprite.data = pixels;
  sprite.paletteSlot = -1;
  if (!SprBuildRowTable(&sprite)) goto fail;
  if (depth == 8) {
    if (!SprSetAddPalette(set, &palette, 0, 0)) goto fail;
    palette.ownsColours = 0;  // the set's record holds the buffer now
    SprLinkPalette(set, &sprite, 0, 0);
  }
  if (!SprSetAddSprite(set, &sprite, 0, 0)) goto fail;
  return set;
fail:
  if (sprite.ownsRows) free(sprite.rows);
  PaletteFree(&palette);
  SprSetFree(set);
  return nullptr;
}
