/*
 * Draws sprites turned in steps of an eighth of a degree, by walking target rows and stepping
 * backwards through the source. The dispatchers fold negative scales into a mirror flag and an
 * angle, pass the draw gate and join the workers in one shared body. That body settles the blend,
 * hands whole and half turns to the scaled blitter, and otherwise projects the sprite's four
 * corners into a RotPlan. The row loop then derives each row's ends from that plan, clips them and
 * trims them to the source, so the plan must be complete before it runs.
 */
#include <cmath>

#include "core/Log.h"
#include "core/Video.h"
#include "graphics/Sprite.h"
#include "graphics/render/Blit.h"
#include "graphics/render/BlitLocal.h"

// Angles are table steps of 1/8 degree: 360 * 8 = 2880, so a quarter turn is 720 steps.
enum { ROT_STEPS = 2880, ROT_QUARTER = 720, ROT_HALF = 1440 };

// One corner of the rotated outline: its target row and its column in 16.16.
struct RotCorner {
  // Column before xscale2 is applied, kept as a float for the edge slopes; row and col are
  // relative to the axis point.
  float X;
  int64_t row;
  int64_t col;
};

// Everything a row of a rotated draw needs.
struct RotPlan {
  int64_t xi, yi;
  // Sine and cosine in 1024ths, the same unit as xsFixed and ysFixed, so the unit cancels when one
  // is divided by the other.
  int sV, cV;
  int64_t xsFixed, ysFixed;
  float xscale2, yscale2;
  // Source movement in 16.16 for one target column along a row.
  int64_t du, dv;
  // Rows relative to yi; the left and right edges change slope at rowLeft and rowRight.
  int64_t rowTop, rowLeft, rowRight, rowBottom;
  int64_t leftStart, rightStart;  // 16.16
  // Edge slopes as magnitudes, in 16.16 columns per row; the row loop supplies the signs.
  int64_t sL, sR;
};

// Column of an outline edge at row r: it moves by before per row down to rowTurn and by after
// below it. With start 0, rowTop 0, rowTurn 4, before -2 and after 3, row 6 gives -8 + 6 = -2. The
// sum is made in 128 bits and held to +-2^56, so steep slopes over many rows cannot overflow.
static inline int64_t RotEdge(int64_t start, int64_t r, int64_t rowTop, int64_t rowTurn, int64_t before,
                              int64_t after) {
  const int64_t upTo = (r < rowTurn ? r : rowTurn) - rowTop;
  const int64_t past = r > rowTurn ? r - rowTurn : 0;
  __int128 e = (__int128)start + (__int128)before * upTo + (__int128)after * past;
  const __int128 lim = (__int128)1 << 56;
  if (e > lim) e = lim;
  if (e < -lim) e = -lim;
  return (int64_t)e;
}

static inline bool RotInside(const BlitCtx *c, int64_t u, int64_t v) {
  const int64_t col = u >> 16, row = v >> 16;
  return col >= 0 && col < c->width && row >= 0 && row < c->height;
}

// Draws the rows of one plan. A pen offset k lands on target column xi + k, or xi - k when Mirror,
// while the source walk is the same for both.
template <bool Mirror, class Op>
static void BlitRotRun(const BlitCtx *c, const RotPlan *p, Op op) {
  int64_t rFirst = p->rowTop, rLast = p->rowBottom;
  if (rFirst < c->clipTop - p->yi) rFirst = c->clipTop - p->yi;
  if (rLast > c->clipBottom - p->yi) rLast = c->clipBottom - p->yi;
  // Mirroring swaps the clip sides: with xi = 100 and a clip of 0..639 the offsets run from -539
  // to 100.
  const int64_t loClip = Mirror ? p->xi - c->clipRight : c->clipLeft - p->xi;
  const int64_t hiClip = Mirror ? p->xi - c->clipLeft : c->clipRight - p->xi;
  const int64_t axisU = (int64_t)c->axisX * 65536, axisV = (int64_t)c->axisY * 65536;
  for (int64_t r = rFirst; r <= rLast; r++) {
    // Opposite sides of the outline are parallel, so the left edge turns to the right edge's upper
    // slope and the other way round.
    const int64_t le = RotEdge(p->leftStart, r, p->rowTop, p->rowLeft, -p->sL, p->sR);
    const int64_t re = RotEdge(p->rightStart, r, p->rowTop, p->rowRight, p->sR, -p->sL);
    int64_t xl = le >> 16, xr = re >> 16;
    if (xl < loClip) xl = loClip;
    if (xr > hiClip) xr = hiClip;
    if (xr < xl) continue;
    // Undoes the screen scale, then the rotation, then the sprite scale, to find the source
    // position of the row's first pixel.
    const float X = (float)xl / p->xscale2, Y = (float)r / p->yscale2;
    int64_t u = axisU + BlitClampI64(65536.0f * (X * (float)p->cV - Y * (float)p->sV) / (float)p->xsFixed);
    int64_t v = axisV + BlitClampI64(65536.0f * (X * (float)p->sV + Y * (float)p->cV) / (float)p->ysFixed);
    while (xr >= xl && !RotInside(c, u + (xr - xl) * p->du, v + (xr - xl) * p->dv)) xr--;
    // The rounded outline can overshoot the sprite, so both ends are trimmed until they fall
    // inside it. Source positions change linearly along the row, so everything between two inside
    // ends is inside too, and the pixel loop can read without a bounds test.
    while (xl <= xr && !RotInside(c, u, v)) {
      xl++;
      u += p->du;
      v += p->dv;
    }
    if (xr < xl) continue;
    uint16_t *d = BlitDstRow(c, p->yi + r) + (Mirror ? p->xi - xl : p->xi + xl);
    for (int64_t k = xl; k <= xr; k++) {
      const uint8_t px = BlitSrcRow(c, (int)(v >> 16))[u >> 16];
      if (!Op::kSkipZero || px) op(d, px);
      if (Mirror)
        d--;
      else
        d++;
      u += p->du;
      v += p->dv;
    }
  }
}

// Turns an axis-relative source point into a target corner. Rows grow downwards, hence the minus
// on sine: at 90 degrees the point (1, 0) goes to row -1, above the axis.
static void RotCornerMake(float px, float py, float xs, float ys, float sinA, float cosA, float xs2,
                          float ys2, RotCorner *k) {
  const float sx = px * xs, sy = py * ys;
  k->X = sx * cosA + sy * sinA;
  const float Y = sy * cosA - sx * sinA;
  k->row = BlitFloor(Y * ys2 + 0.5f);
  k->col = BlitClampI64(65536.0f * k->X * xs2);
}

// Worker body shared by every blend; mirror draws each row leftwards from the pen.
static void BlitRotAny(SpriteSet *set, int slot, float x, float y, float angle, float xs, float ys, float xs2,
                       float ys2, bool mirror, const BlendArgs *b) {
  // Settling may change the kind and factors, so it works on a copy and leaves the caller's blend
  // alone.
  BlendArgs blend = *b;
  AlphaPath path;
  if (!BlendSettle(&blend, &path)) return;
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(angle) || !std::isfinite(xs) ||
      !std::isfinite(ys) || !std::isfinite(xs2) || !std::isfinite(ys2))
    return;
  RotPlan p;
  p.xi = BlitFloor(x + 0.5f);
  p.yi = BlitFloor(y + 0.5f);
  // Scales below 1/1024 truncate to 0 here and draw nothing, which also keeps the later divisions
  // from dividing by zero.
  p.xsFixed = BlitClampI64(xs * 1024.0f);
  p.ysFixed = BlitClampI64(ys * 1024.0f);
  if (p.xsFixed < 0) {
    p.xsFixed = -p.xsFixed;
    angle += 180;
  }
  if (p.ysFixed < 0) {
    p.ysFixed = -p.ysFixed;
    angle += 180;
  }
  xs = std::fabs(xs);
  ys = std::fabs(ys);
  if (p.xsFixed == 0 || p.ysFixed == 0 || xs2 == 0 || ys2 == 0) return;
  xs2 = std::fabs(xs2);
  ys2 = std::fabs(ys2);
  // Brings a negative angle to 0 or above by whole turns: -450 gets 360 * (1 + 1) and becomes 270.
  if (angle < 0) angle += 360.0f * (float)(std::trunc(-angle / 360.0f) + 1);
  // 45.3 degrees gives step 362, and 370 degrees wraps from 2960 to 80.
  const int i = (int)std::fmod(std::trunc(8.0 * (double)angle), (double)ROT_STEPS);
  if (i == 0 || i == ROT_HALF) {
    // Whole and half turns are plain scaled draws; a mirrored half turn is a vertical flip.
    float sx = xs * xs2, sy = ys * ys2;
    if (i == ROT_HALF) {
      sx = -sx;
      sy = -sy;
    }
    if (mirror) sx = -sx;
    BlitScaledSign(set, slot, x, y, sx, sy, &blend);
    return;
  }
  const int *table = SinTable();
  if (!table || i < 0) return;
  BlitCtx c;
  if (!BlitCtxBegin(&c, set, slot, blend.kind != BK_SHADOW)) return;
  p.sV = table[i];
  // Cosine is the sine a quarter turn further on, wrapped at the table's end.
  p.cV = table[(i + ROT_QUARTER) % ROT_STEPS];
  p.xscale2 = xs2;
  p.yscale2 = ys2;
  const float sinA = (float)p.sV / 1024.0f, cosA = (float)p.cV / 1024.0f;
  // With a cosine entry of 512 and both scales 1, du is 32768, half a source pixel per target
  // column.
  p.du = BlitClampI64((float)(((int64_t)p.cV * 65536) / p.xsFixed) / xs2);
  p.dv = BlitClampI64((float)(((int64_t)p.sV * 65536) / p.ysFixed) / xs2);

  // Corners are the first and last pixel positions, hence width - 1 and height - 1, measured from
  // the axis.
  const float w1 = (float)(c.width - 1 - c.axisX), h1 = (float)(c.height - 1 - c.axisY);
  const float ax = (float)-c.axisX, ay = (float)-c.axisY;
  RotCorner TL, TR, BL, BR;
  RotCornerMake(ax, ay, xs, ys, sinA, cosA, xs2, ys2, &TL);
  RotCornerMake(w1, ay, xs, ys, sinA, cosA, xs2, ys2, &TR);
  RotCornerMake(ax, h1, xs, ys, sinA, cosA, xs2, ys2, &BL);
  RotCornerMake(w1, h1, xs, ys, sinA, cosA, xs2, ys2, &BR);
  const RotCorner *left, *top, *right, *bottom;
  // Each quarter turn moves every outline role on by one corner. An exact 90 degrees belongs to
  // the second quarter, where BR and TR share the top row.
  if (i < ROT_QUARTER) {
    left = &TL, top = &TR, right = &BR, bottom = &BL;
  } else if (i < ROT_HALF) {
    left = &TR, top = &BR, right = &BL, bottom = &TL;
  } else if (i < ROT_HALF + ROT_QUARTER) {
    left = &BR, top = &BL, right = &TL, bottom = &TR;
  } else {
    left = &BL, top = &TL, right = &TR, bottom = &BR;
  }
  p.rowTop = top->row;
  p.rowLeft = left->row;
  p.rowRight = right->row;
  p.rowBottom = bottom->row;
  // A top corner level with a side corner is treated as an upright box with vertical sides; this
  // also avoids a zero row difference in the slopes.
  if (top->row == left->row || top->row == right->row) {
    p.sL = p.sR = 0;
    p.leftStart = left->col;
    p.rightStart = right->col;
  } else {
    p.leftStart = p.rightStart = top->col;
    // A top corner 10 columns right of and 5 rows above the left one gives 2.0, or 131072.
    p.sL = std::llabs(BlitClampI64(65536.0f * (top->X - left->X) * xs2 / (float)(top->row - left->row)));
    p.sR = std::llabs(BlitClampI64(65536.0f * (right->X - top->X) * xs2 / (float)(top->row - right->row)));
  }

  switch (blend.kind) {
    case BK_KEY:
      mirror ? BlitRotRun<true>(&c, &p, OpKey{c.pal}) : BlitRotRun<false>(&c, &p, OpKey{c.pal});
      break;
    case BK_ADD:
      mirror ? BlitRotRun<true>(&c, &p, OpAdd{c.pal}) : BlitRotRun<false>(&c, &p, OpAdd{c.pal});
      break;
    case BK_SUB:
      mirror ? BlitRotRun<true>(&c, &p, OpSub{c.pal}) : BlitRotRun<false>(&c, &p, OpSub{c.pal});
      break;
    case BK_SHADOW:
      mirror ? BlitRotRun<true>(&c, &p, OpShadow{blend.colour})
             : BlitRotRun<false>(&c, &p, OpShadow{blend.colour});
      break;
    case BK_ALPHA:
      // The scaled colour table lives on AlphaRun's stack, so the rows must be drawn inside this
      // callback.
      AlphaRun(path, c.pal, &blend,
               [&](auto op) { mirror ? BlitRotRun<true>(&c, &p, op) : BlitRotRun<false>(&c, &p, op); });
      break;
    default:
      // BK_OPAQUE has no rotated loop and ends here, except at whole and half turns, which have
      // already left for the scaled path.
      LogPrintf("Blit: unknown rotated blend kind %d\n", blend.kind);
      break;
  }
}

// Sign rules: negative scales become mirrors and turns before the worker is chosen.
static void BlitRotSign(SpriteSet *set, int slot, float x, float y, float angle, float xs, float ys,
                        float xs2, float ys2, const BlendArgs *b) {
  bool mirror = false;
  // Mirroring before a turn equals the opposite turn followed by the mirror: 30 degrees becomes
  // 330, mirrored.
  if (xs < 0) {
    mirror = true;
    xs = -xs;
    angle = 360 - angle;
  }
  // A vertical flip is a horizontal one plus a half turn: 30 degrees becomes 210, then 150,
  // mirrored. A second mirror cancels the first.
  if (ys < 0) {
    mirror = !mirror;
    ys = -ys;
    float a = angle + 180;
    if (a >= 360) a -= 360;
    angle = 360 - a;
  }
  // This scale acts after the rotation, so only the mirror changes and the angle stays.
  if (xs2 < 0) {
    mirror = !mirror;
    xs2 = -xs2;
  }
  if (ys2 < 0) {
    mirror = !mirror;
    ys2 = -ys2;
    angle = angle + 180;
    if (angle >= 360) angle -= 360;
  }
  if (!BlitGate(set, slot)) return;
  BlitRotAny(set, slot, x, y, angle, xs, ys, xs2, ys2, mirror, b);
}

// The dispatchers differ only in the blend they build; signs and gate are handled in BlitRotSign.
void SprDrawRotated(SpriteSet *set, int slot, float x, float y, float angle, float xs, float ys, float xs2,
                    float ys2) {
  const BlendArgs b = BlendOf(BK_KEY);
  BlitRotSign(set, slot, x, y, angle, xs, ys, xs2, ys2, &b);
}
void SprDrawAddRotated(SpriteSet *set, int slot, float x, float y, float angle, float xs, float ys, float xs2,
                       float ys2) {
  const BlendArgs b = BlendOf(BK_ADD);
  BlitRotSign(set, slot, x, y, angle, xs, ys, xs2, ys2, &b);
}
void SprDrawAlphaRotated(SpriteSet *set, int slot, float x, float y, float angle, float xs, float ys,
                         float xs2, float ys2, int s, int d) {
  const BlendArgs b = BlendAlpha(s, d);
  BlitRotSign(set, slot, x, y, angle, xs, ys, xs2, ys2, &b);
}
void SprDrawSubRotated(SpriteSet *set, int slot, float x, float y, float angle, float xs, float ys, float xs2,
                       float ys2) {
  const BlendArgs b = BlendOf(BK_SUB);
  BlitRotSign(set, slot, x, y, angle, xs, ys, xs2, ys2, &b);
}
// Colour 0 takes nothing from the target, so such a draw ends at BlendSettle.
void SprDrawShadowRotated(uint16_t colour, SpriteSet *set, int slot, float x, float y, float angle, float xs,
                          float ys, float xs2, float ys2) {
  const BlendArgs b = BlendShadow(colour);
  BlitRotSign(set, slot, x, y, angle, xs, ys, xs2, ys2, &b);
}
void SprDrawAlphaRotatedUnit(SpriteSet *set, int slot, float x, float y, float angle, float xs, float ys,
                             int s, int d) {
  SprDrawAlphaRotated(set, slot, x, y, angle, xs, ys, 1.0f, 1.0f, s, d);
}

// Workers skip the sign rules and BlitGate and fix the mirror themselves. Add-alpha and shadow
// carry extra arguments, so theirs are written out below.
#define TOVAK_ROT_WORKER(name, kind, mirror)                                                        \
  void name(SpriteSet *set, int slot, float x, float y, float angle, float xs, float ys, float xs2, \
            float ys2) {                                                                            \
    const BlendArgs b = BlendOf(kind);                                                              \
    BlitRotAny(set, slot, x, y, angle, xs, ys, xs2, ys2, mirror, &b);                               \
  }
TOVAK_ROT_WORKER(Blit16KeyRotated, BK_KEY, false)
TOVAK_ROT_WORKER(Blit16KeyRotatedMirror, BK_KEY, true)
TOVAK_ROT_WORKER(Blit16AddRotated, BK_ADD, false)
TOVAK_ROT_WORKER(Blit16AddRotatedMirror, BK_ADD, true)
TOVAK_ROT_WORKER(Blit16SubRotated, BK_SUB, false)
TOVAK_ROT_WORKER(Blit16SubRotatedMirror, BK_SUB, true)
#undef TOVAK_ROT_WORKER

void Blit16AlphaRotated(SpriteSet *set, int slot, float x, float y, float angle, float xs, float ys,
                        float xs2, float ys2, int s, int d) {
  const BlendArgs b = BlendAlpha(s, d);
  BlitRotAny(set, slot, x, y, angle, xs, ys, xs2, ys2, false, &b);
}
void Blit16AlphaRotatedMirror(SpriteSet *set, int slot, float x, float y, float angle, float xs, float ys,
                              float xs2, float ys2, int s, int d) {
  const BlendArgs b = BlendAlpha(s, d);
  BlitRotAny(set, slot, x, y, angle, xs, ys, xs2, ys2, true, &b);
}
void Blit16ShadowRotated(SpriteSet *set, int slot, float x, float y, float angle, float xs, float ys,
                         float xs2, float ys2, uint16_t colour) {
  const BlendArgs b = BlendShadow(colour);
  BlitRotAny(set, slot, x, y, angle, xs, ys, xs2, ys2, false, &b);
}
void Blit16ShadowRotatedMirror(SpriteSet *set, int slot, float x, float y, float angle, float xs, float ys,
                               float xs2, float ys2, uint16_t colour) {
  const BlendArgs b = BlendShadow(colour);
  BlitRotAny(set, slot, x, y, angle, xs, ys, xs2, ys2, true, &b);
}
