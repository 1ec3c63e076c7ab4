/*
 * Writes clears, pixels, lines, spans and filled rectangles straight into the memory of the target
 * that DrawTargetGet returns, which is fetched afresh on each call. A function that takes a colour
 * runs it through DrawColour once and hands the resulting 565 value to a static worker that clips
 * and writes. Spans and fills end in SpanRun, where a SpanOp picks how colour and pixel combine,
 * while sloping lines walk their own pixels. DrawClear and DrawPixel also serve 8- and 32-bit
 * targets; the rest silently draw nothing unless the target is 16-bit. Only the single-pixel
 * functions ask SDL to update the screen.
 */
#include "graphics/render/Draw.h"

#include <SDL.h>
#include <cstring>

#include "core/Video.h"
#include "graphics/Palette.h"
#include "graphics/render/BlitLocal.h"
#include "graphics/render/ScreenBuffer.h"

// The primitives work on colours already passed through the global effect.
static uint16_t DrawColour(int colour) { return PalGlobalEffectColor565((uint16_t)colour); }

// Yields NULL when the target has no memory or is not 16-bit, so callers must test the result
// before they touch a row.
static const DrawTarget *DrawTarget16(void) {
  const DrawTarget *t = DrawTargetGet();
  return (t->pixels && t->bytesPerPixel == 2) ? t : NULL;
}

// The offset is worked out in 64 bits so that y times pitch cannot overflow an int. Nothing is
// checked here: y must already be clipped.
static inline uint16_t *DrawRow(const DrawTarget *t, int y) {
  return (uint16_t *)(t->pixels + (int64_t)y * t->pitch);
}

void DrawClear(int colour) {
  const DrawTarget *t = DrawTargetGet();
  if (!t->pixels) return;
  const uint16_t c = DrawColour(colour);
  if (t->surface) {
    // SDL fills only the clip rectangle; clear the whole surface.
    SDL_Rect saved;
    SDL_GetClipRect(t->surface, &saved);
    SDL_SetClipRect(t->surface, NULL);
    SDL_FillRect(t->surface, NULL, c);
    SDL_SetClipRect(t->surface, &saved);
    return;
  }
  // Plain memory is cleared row by row, because pitch may be larger than the visible width; bytes
  // beyond the width are left alone.
  for (int y = 0; y < t->height; y++) {
    uint8_t *row = t->pixels + (int64_t)y * t->pitch;
    switch (t->bytesPerPixel) {
      case 1:
        memset(row, c & 0xFF, (size_t)t->width);
        break;
      case 2:
        for (int x = 0; x < t->width; x++) ((uint16_t *)row)[x] = c;
        break;
      case 4:
        for (int x = 0; x < t->width; x++) ((uint32_t *)row)[x] = c;
        break;
      default:
        return;
    }
  }
}

// SDL updates only the screen; on any other surface (or before video is up)
// SDL_UpdateRect would dereference a missing video device.
static void DrawUpdatePixel(const DrawTarget *t, int x, int y) {
  if (t->surface && t->surface == VideoSurface()) SDL_UpdateRect(t->surface, x, y, 1, 1);
}

static int DrawInClip(const DrawTarget *t, int x, int y) {
  return x >= t->clipLeft && x <= t->clipRight && y >= t->clipTop && y <= t->clipBottom;
}

// The clip test has to come before the row address is used, since nothing later guards the write.
// An unsupported depth returns without a screen update.
void DrawPixel(int x, int y, int colour) {
  const DrawTarget *t = DrawTargetGet();
  if (!t->pixels || !DrawInClip(t, x, y)) return;
  const uint16_t c = DrawColour(colour);
  uint8_t *row = t->pixels + (int64_t)y * t->pitch;
  switch (t->bytesPerPixel) {
    case 1:
      row[x] = (uint8_t)c;
      break;
    case 2:
      ((uint16_t *)row)[x] = c;
      break;
    case 4:
      ((uint32_t *)row)[x] = c;
      break;
    default:
      return;
  }
  DrawUpdatePixel(t, x, y);
}

void DrawInvertPixel(int x, int y) {
  const DrawTarget *t = DrawTarget16();
  if (!t || !DrawInClip(t, x, y)) return;
  // Flipping all 16 bits is its own inverse, so a second call on the same pixel brings the old
  // value back.
  DrawRow(t, y)[x] ^= 0xFFFF;
  DrawUpdatePixel(t, x, y);
}

enum SpanOp { SPAN_SET, SPAN_ADD, SPAN_SUB, SPAN_HALF_ADD };

// Combines c with n pixels starting at d. The step counts 16-bit pixels, not bytes: 1 walks along
// a row, pitch / 2 walks down a column. A count of zero or less writes nothing, which is what an
// empty clip produces in the callers.
static void SpanRun(uint16_t *d, int n, int step, uint16_t c, SpanOp op) {
  switch (op) {
    case SPAN_SET:
      if (step == 1) {
        for (int i = 0; i < n; i++) d[i] = c;
      } else {
        for (int i = 0; i < n; i++, d += step) *d = c;
      }
      break;
    case SPAN_ADD:
      for (int i = 0; i < n; i++, d += step) *d = Rgb565Add(*d, c);
      break;
    case SPAN_SUB:
      for (int i = 0; i < n; i++, d += step) *d = Rgb565Sub(*d, c);
      break;
    case SPAN_HALF_ADD:
      // Shifting the whole word halves the three channels together, but also drops the low bit of
      // one channel into the top of its neighbour, hence the mask before the add.
      for (int i = 0; i < n; i++, d += step) *d = Rgb565Add((uint32_t)(*d >> 1) & RGB_HALF, c);
      break;
  }
}

static void DrawHSpan(int x1, int x2, int y, uint16_t c, SpanOp op) {
  const DrawTarget *t = DrawTarget16();
  if (!t) return;
  if (x1 > x2) {
    int s = x1;
    x1 = x2;
    x2 = s;
  }
  // Spans wholly outside are turned away before the ends are clamped; clamping first would pull
  // them onto the clip's edge. With a clip of 0..319, the span -5..10 becomes 0..10, and 11 pixels
  // are written.
  if (y < t->clipTop || y > t->clipBottom || x2 < t->clipLeft || x1 > t->clipRight) return;
  if (x1 < t->clipLeft) x1 = t->clipLeft;
  if (x2 > t->clipRight) x2 = t->clipRight;
  SpanRun(DrawRow(t, y) + x1, x2 - x1 + 1, 1, c, op);
}

static void DrawVSpan(int y1, int y2, int x, uint16_t c, SpanOp op) {
  const DrawTarget *t = DrawTarget16();
  // The column step is pitch / 2 pixels, for example 320 for a pitch of 640 bytes. An odd pitch
  // has no whole step, so nothing is drawn.
  if (!t || (t->pitch & 1)) return;
  if (y1 > y2) {
    int s = y1;
    y1 = y2;
    y2 = s;
  }
  if (x < t->clipLeft || x > t->clipRight || y2 < t->clipTop || y1 > t->clipBottom) return;
  if (y1 < t->clipTop) y1 = t->clipTop;
  if (y2 > t->clipBottom) y2 = t->clipBottom;
  SpanRun(DrawRow(t, y1) + x, y2 - y1 + 1, t->pitch / 2, c, op);
}

void DrawHLine(int x1, int x2, int y, int colour) { DrawHSpan(x1, x2, y, DrawColour(colour), SPAN_SET); }
void DrawHLineAdd(int x1, int x2, int y, int colour) { DrawHSpan(x1, x2, y, DrawColour(colour), SPAN_ADD); }
void DrawHLineSub(int x1, int x2, int y, int colour) { DrawHSpan(x1, x2, y, DrawColour(colour), SPAN_SUB); }
void DrawVLine(int y1, int y2, int x, int colour) { DrawVSpan(y1, y2, x, DrawColour(colour), SPAN_SET); }
void DrawVLineAdd(int y1, int y2, int x, int colour) { DrawVSpan(y1, y2, x, DrawColour(colour), SPAN_ADD); }
void DrawVLineSub(int y1, int y2, int x, int colour) { DrawVSpan(y1, y2, x, DrawColour(colour), SPAN_SUB); }

// Sets one bit for each clip edge the point lies beyond. If two ends share a bit, the line lies
// wholly past that edge: codes 5 (left, above) and 6 (right, above) share 4.
static int LineOutcode(const DrawTarget *t, int x, int y) {
  int code = 0;
  if (x < t->clipLeft) code |= 1;
  if (x > t->clipRight) code |= 2;
  if (y < t->clipTop) code |= 4;
  if (y > t->clipBottom) code |= 8;
  return code;
}

static float LineHold(float v, int lo, int hi) {
  if (v < (float)lo) return (float)lo;
  if (v > (float)hi) return (float)hi;
  return v;
}

static void DrawLine565(float fx1, float fy1, float fx2, float fy2, uint16_t c) {
  const DrawTarget *t = DrawTarget16();
  if (!t) return;
  const int x1 = BlitTruncInt(fx1), y1 = BlitTruncInt(fy1);
  const int x2 = BlitTruncInt(fx2), y2 = BlitTruncInt(fy2);
  // Level and upright lines become spans, which do their own clipping, so the code below sees only
  // lines where both dx and dy are non-zero.
  if (y1 == y2) {
    DrawHSpan(x1, x2, y1, c, SPAN_SET);
    return;
  }
  if (x1 == x2) {
    DrawVSpan(y1, y2, x1, c, SPAN_SET);
    return;
  }
  if (LineOutcode(t, x1, y1) & LineOutcode(t, x2, y2)) return;

  // Parametric clip of P1 + t (P2 - P1) against the four edges, in floats.
  const float px = (float)x1, py = (float)y1;
  // The subtraction is done in 64 bits because two far-apart int coordinates could overflow.
  const float dx = (float)((int64_t)x2 - x1), dy = (float)((int64_t)y2 - y1);
  // Each edge has an outward normal (nx, ny) and a point (qx, qy) on it. A positive num below
  // therefore means that P1 is outside that edge.
  struct Edge {
    float nx, ny, qx, qy;
  } edges[4] = {
      {-1, 0, (float)t->clipLeft, 0},
      {1, 0, (float)t->clipRight, 0},
      {0, -1, 0, (float)t->clipTop},
      {0, 1, 0, (float)t->clipBottom},
  };
  float tEnter = 0, tLeave = 1;
  for (const Edge &e : edges) {
    const float denom = e.nx * dx + e.ny * dy;
    const float num = (px - e.qx) * e.nx + (py - e.qy) * e.ny;
    if (denom == 0) {
      if (num > 0) return;  // parallel and outside
      continue;
    }
    // A negative denom means the line is heading inwards, so tc can only raise tEnter; otherwise
    // it can only lower tLeave. From (-10, 0) to (10, 20) with clipLeft 0, denom is -20 and num is
    // 10, so tc is 0.5 and the line enters at (0, 10).
    const float tc = num / -denom;
    if (denom < 0) {
      if (tc > tEnter) tEnter = tc;
    } else if (tc < tLeave) {
      tLeave = tc;
    }
  }
  // The line leaves past one edge before it has entered past another, so it misses the clip near a
  // corner.
  if (tLeave < tEnter) return;
  // Float rounding can put a clipped end slightly past an edge. The ends are held inside because
  // the pixel loops below write without a clip test.
  int ax = (int)LineHold(px + tEnter * dx, t->clipLeft, t->clipRight);
  int ay = (int)LineHold(py + tEnter * dy, t->clipTop, t->clipBottom);
  int bx = (int)LineHold(px + tLeave * dx, t->clipLeft, t->clipRight);
  int by = (int)LineHold(py + tLeave * dy, t->clipTop, t->clipBottom);
  if (t->clipWidth <= 0 || t->clipHeight <= 0) return;
  // Ordering the ends by x lets both loops step x only upwards; sy alone carries the slope's
  // direction.
  if (ax > bx) {
    int s = ax;
    ax = bx;
    bx = s;
    s = ay;
    ay = by;
    by = s;
  }

  // Midpoint line from the left end.
  const int ddx = bx - ax, ddy = by > ay ? by - ay : ay - by;
  const int sy = by > ay ? 1 : -1;
  int x = ax, y = ay;
  // The longer axis advances on every pixel, and err decides when the other one follows. From (0,
  // 0) to (4, 2), err starts at 0 and the pixels are (0,0), (1,0), (2,1), (3,1), (4,2).
  if (ddx >= ddy) {
    int err = 2 * ddy - ddx;
    for (int i = 0; i <= ddx; i++) {
      DrawRow(t, y)[x] = c;
      if (err > 0) {
        y += sy;
        err -= 2 * ddx;
      }
      err += 2 * ddy;
      x++;
    }
  } else {
    int err = 2 * ddx - ddy;
    for (int i = 0; i <= ddy; i++) {
      DrawRow(t, y)[x] = c;
      if (err > 0) {
        x++;
        err -= 2 * ddy;
      }
      err += 2 * ddx;
      y += sy;
    }
  }
}

void DrawLine(float x1, float y1, float x2, float y2, int colour) {
  DrawLine565(x1, y1, x2, y2, DrawColour(colour));
}

void DrawRect(int x1, int x2, int y1, int y2, int colour) {
  const uint16_t c = DrawColour(colour);
  // Neighbouring sides share their corner pixels, which does no harm here because the colour is
  // set, not added.
  DrawLine565((float)x1, (float)y1, (float)x2, (float)y1, c);
  DrawLine565((float)x2, (float)y1, (float)x2, (float)y2, c);
  DrawLine565((float)x2, (float)y2, (float)x1, (float)y2, c);
  DrawLine565((float)x1, (float)y2, (float)x1, (float)y1, c);
}

void DrawRectAdd(int x1, int x2, int y1, int y2, int colour) {
  const uint16_t c = DrawColour(colour);
  DrawHSpan(x1, x2, y1, c, SPAN_ADD);
  DrawHSpan(x1, x2, y2, c, SPAN_ADD);
  DrawVSpan(y1, y2, x1, c, SPAN_ADD);
  DrawVSpan(y1, y2, x2, c, SPAN_ADD);
}

// Sorts and clips the rectangle once, so the rows can go to SpanRun without further tests.
static void DrawFill(int x1, int x2, int y1, int y2, uint16_t c, SpanOp op) {
  const DrawTarget *t = DrawTarget16();
  if (!t) return;
  if (x1 > x2) {
    int s = x1;
    x1 = x2;
    x2 = s;
  }
  if (y1 > y2) {
    int s = y1;
    y1 = y2;
    y2 = s;
  }
  if (x2 < t->clipLeft || x1 > t->clipRight || y2 < t->clipTop || y1 > t->clipBottom) return;
  if (x1 < t->clipLeft) x1 = t->clipLeft;
  if (x2 > t->clipRight) x2 = t->clipRight;
  if (y1 < t->clipTop) y1 = t->clipTop;
  if (y2 > t->clipBottom) y2 = t->clipBottom;
  for (int y = y1; y <= y2; y++) SpanRun(DrawRow(t, y) + x1, x2 - x1 + 1, 1, c, op);
}

void DrawFillRect(int x1, int x2, int y1, int y2, int colour) {
  DrawFill(x1, x2, y1, y2, DrawColour(colour), SPAN_SET);
}
void DrawFillRectAdd(int x1, int x2, int y1, int y2, int colour) {
  DrawFill(x1, x2, y1, y2, DrawColour(colour), SPAN_ADD);
}
void DrawFillRectHalfAdd(int x1, int x2, int y1, int y2, int colour) {
  DrawFill(x1, x2, y1, y2, DrawColour(colour), SPAN_HALF_ADD);
}
void DrawFillRectSub(int x1, int x2, int y1, int y2, int colour) {
  DrawFill(x1, x2, y1, y2, DrawColour(colour), SPAN_SUB);
}
