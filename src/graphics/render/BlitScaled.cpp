/*
 * Draws palette sprites onto a 16-bit target at a float size, mirrored on request, by picking one
 * source pixel for each target pixel in 16.16 fixed point. The public functions turn a scale or
 * size and a blend into a call of BlitScaledAny, which sends a draw at the sprite's own size to
 * the unscaled blitter and otherwise has a plan made. The plan settles clipping and steps before a
 * pixel is touched, and the column loops rely on its bounds without testing again.
 */
#include <cmath>
#include <type_traits>

#include "core/Log.h"
#include "graphics/Sprite.h"
#include "graphics/render/Blit.h"
#include "graphics/render/BlitLocal.h"

// Placement, clipping and 16.16 stepping of one scaled draw, worked out once.
struct ScaledPlan {
  int64_t col0, row0;  // first target column and row
  int cols, rows;
  // Whole source column and row under the first target pixel, counted before any mirroring; the
  // row loops mirror them.
  int64_t baseCol, baseRow;
  int64_t G, F;  // fractions (low 16 bits) at the first column and row
  // Source distance per target pixel, 0 or more; a sprite drawn at twice its size steps by 32768,
  // half a source pixel.
  int64_t xstep, ystep;
};

static int64_t FixedOf(float v) { return BlitFloor((double)v); }

// Returns 1 with the plan filled in, or 0 when there is nothing to draw; p may be half written
// then and must not be used. W and H are divisors, so the caller must have checked that they are
// above 0.
static int ScaledPlanMake(const BlitCtx *c, float x, float y, float W, float H, bool flipH, bool flipV,
                          ScaledPlan *p) {
  // NaN would make each clip comparison below false and so pass as visible.
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(W) || !std::isfinite(H)) return 0;
  const float width = (float)c->width, height = (float)c->height;
  // The sprite's axis lands on x; a mirrored sprite measures from its far edge instead. With width
  // 10, axisX 2, W 20 and x 100, left is 100 - 4 = 96, or mirrored 100 - 16 + 1 = 85.
  const float left =
      flipH ? x - (float)(c->width - c->axisX) * W / width + 1 : x - (float)c->axisX * W / width;
  const float top =
      flipV ? y - (float)(c->height - c->axisY) * H / height + 1 : y - (float)c->axisY * H / height;
  // The clip edges are inclusive, and a sprite reaching half a pixel or less into the first clip
  // row or column counts as outside.
  if (top > (float)c->clipBottom || (float)c->clipTop >= top + H - 0.5f || left > (float)c->clipRight ||
      (float)c->clipLeft >= left + W - 0.5f)
    return 0;

  // The first row is top rounded to the nearest, a tie going down, and F is how far into the
  // sprite that row starts. With height 10 and H 20, top 5.75 gives row 6 and F = 0.25 * 0.5 *
  // 65536 = 8192; top 5.25 gives row 5 and F = -8192.
  int64_t r0 = BlitFloor(top), F = 0;
  if (top > (float)r0) {
    if (top - 0.5f > (float)r0) r0++;
    F = FixedOf(((float)r0 - top) * height / H * 65536.0f);
  }
  // Rows above the clip are skipped at once by moving F on by their share of the sprite: four rows
  // of a doubled sprite add 131072, two source rows.
  if (r0 < c->clipTop) {
    F += FixedOf(((float)c->clipTop - (float)r0) * height / H * 65536.0f);
    r0 = c->clipTop;
  }
  int64_t rLast = CeilToInt(top + H - 1);
  if (rLast > c->clipBottom) rLast = c->clipBottom;
  if (rLast - r0 + 1 <= 0) return 0;

  int64_t c0 = BlitFloor(left), G = 0;
  if (left > (float)c0) {
    if (left - 0.5f > (float)c0) c0++;
    G = FixedOf(((float)c0 - left) * width / W * 65536.0f);
  }
  if (c0 < c->clipLeft) {
    G += FixedOf(((float)c->clipLeft - (float)c0) * width / W * 65536.0f);
    c0 = c->clipLeft;
  }
  int64_t cLast = CeilToInt(left + W - 1);
  if (cLast > c->clipRight) cLast = c->clipRight;

  // A tiny W or H can make the quotient too large for an int64_t, or infinite, hence the clamp.
  int64_t xstep = BlitClampI64((double)(width * 65536.0f / W));
  int64_t ystep = BlitClampI64((double)(height * 65536.0f / H));
  // A start rounded down lies before the sprite, where G >> 16 would be -1. Target columns are
  // given up until G reaches 0: at double size -8192 + 32768 = 24576, one column on. The test on
  // cLast ends the loop when the step is 0.
  while (G < 0 && c0 <= cLast) {
    G += xstep;
    c0++;
  }
  while (F < 0 && r0 <= rLast) {
    F += ystep;
    r0++;
  }
  const int64_t cols = cLast - c0 + 1, rows = rLast - r0 + 1;
  if (cols <= 0 || rows <= 0) return 0;
  p->baseCol = G >> 16;
  p->G = G & 0xFFFF;
  p->baseRow = F >> 16;
  p->F = F & 0xFFFF;
  // If the last column would read past the sprite, one unit off the step pulls it back by (cols -
  // 1) / 65536 of a source pixel.
  if (p->baseCol + (((cols - 1) * xstep + p->G) >> 16) >= c->width) xstep -= 1;
  if (p->baseRow + (((rows - 1) * ystep + p->F) >> 16) >= c->height) ystep -= 1;
  // A step of 0 (a destination over 65536 times the sprite) must not turn
  // backwards, and float rounding can leave the first or last column one past
  // the sprite even so; such columns are not drawn, so no source index leaves it.
  if (xstep < 0) xstep = 0;
  if (ystep < 0) ystep = 0;
  if (p->baseCol >= c->width) return 0;
  // Columns are trimmed because the column loops index the sprite unchecked; rows need no
  // trimming, as ScaledSourceRow holds them to the last one.
  int64_t n = cols;
  while (n > 0 && p->baseCol + (((n - 1) * xstep + p->G) >> 16) >= c->width) n--;
  if (n <= 0 || p->baseRow >= c->height) return 0;
  p->col0 = c0;
  p->row0 = r0;
  p->cols = (int)n;
  p->rows = (int)rows;
  p->xstep = xstep;
  p->ystep = ystep;
  return 1;
}

// Bounds both the target columns in cols and the source columns in edge. The two tables stand on
// the stack, about 32 KB together.
enum { SCALED_TABLE_COLUMNS = 4096 };

// The source row drawn on the plan's target row j.
static inline int ScaledSourceRow(const BlitCtx *c, const ScaledPlan *p, int64_t F, bool flipV) {
  const int64_t hLast = c->height - 1;
  int64_t sr = p->baseRow + (F >> 16);
  // Clamped before mirroring, so an overrun repeats the last row sampled: with height 10, row 10
  // becomes 9, or 0 when flipped.
  if (sr > hLast) sr = hLast;
  return (int)(flipV ? hLast - sr : sr);
}

// Over the sprite's opaque runs, so no pixel is tested. The source columns of
// the target columns only rise (or only fall when flipped), so a run's target
// columns are one stretch: edge[sc] counts the target columns whose source
// column lies before sc (from sc on when flipped).
template <bool FlipH, class Op>
static void BlitScaledSpans(const BlitCtx *c, const ScaledPlan *p, bool flipV, const SprSpans *sp,
                            const uint16_t *colours, const int32_t *cols, Op op) {
  int32_t edge[SCALED_TABLE_COLUMNS + 1];
  int i = 0;
  if (FlipH) {
    for (int sc = c->width; sc >= 0; sc--) {
      while (i < p->cols && cols[i] >= sc) i++;
      edge[sc] = i;
    }
  } else {
    // Width 3 doubled gives cols 0 0 1 1 2 2 and edge 0 2 4 6, so a run over source column 1
    // covers target columns 2 and 3. The entry at c->width serves runs that touch the right side.
    for (int sc = 0; sc <= c->width; sc++) {
      while (i < p->cols && cols[i] < sc) i++;
      edge[sc] = i;
    }
  }
  int64_t F = p->F;
  for (int j = 0; j < p->rows; j++, F += p->ystep) {
    const int sr = ScaledSourceRow(c, p, F, flipV);
    const uint8_t *s = BlitSrcRow(c, sr);
    uint16_t *d = BlitDstRow(c, p->row0 + j) + p->col0;
    for (const SprSpan *k = sp->spans + sp->rowFirst[sr], *end = sp->spans + sp->rowFirst[sr + 1]; k < end;
         k++) {
      // When flipped, a run's right end comes first on the target, so its ends swap. In a shrunk
      // sprite a run can fall between two samples; a equals b then and nothing is drawn.
      const int a = edge[FlipH ? k->start + k->length : k->start];
      const int b = edge[FlipH ? k->start : k->start + k->length];
      if constexpr (std::is_same_v<Op, OpShadow>) {
        // The shadow takes no colour from the sprite: a run's stretch is one colour taken off.
        if (a < b) BlitSubColour(d + a, b - a, (uint16_t)op.colour);
      } else if (colours) {
        // Kept colours are packed run after run; taking k->start off lets a source column index
        // them directly.
        const uint16_t *from = colours + k->offset - k->start;  // by source column
        for (int t = a; t < b; t++) d[t] = from[cols[t]];
      } else {
        for (int t = a; t < b; t++) op(d + t, s[cols[t]]);
      }
    }
  }
}

// Every row samples the same columns: the source column of each target column
// is worked out once per draw, so a row is a table walk.
template <class Op>
static void BlitScaledRunTable(const BlitCtx *c, const ScaledPlan *p, bool flipH, bool flipV, Op op) {
  int32_t cols[SCALED_TABLE_COLUMNS];
  int64_t col = flipH ? c->width - 1 - p->baseCol : p->baseCol;
  int64_t acc = p->G;
  for (int i = 0; i < p->cols; i++) {
    cols[i] = (int32_t)col;
    // acc keeps the fraction and hands its whole part to col. At a step of 98304 (1.5) from 0, the
    // columns run 0, 1, 3, 4.
    acc += p->xstep;
    col += flipH ? -(acc >> 16) : (acc >> 16);
    acc &= 0xFFFF;
  }
  SprPixelRows px;
  // The normal blend from the palette's own table copies the runs' kept colours.
  const uint16_t *palette = NULL, *colours = NULL;
  if constexpr (std::is_same_v<Op, OpKey>) palette = op.pal == c->pal ? c->pal : NULL;
  // An op that draws index 0 too cannot use the opaque runs, and edge has room for 4096 source
  // columns. Without spans the loop below tests each pixel itself.
  const SprSpans *sp =
      Op::kSkipZero && c->width <= SCALED_TABLE_COLUMNS ? BlitSpans(c, &px, palette, &colours) : NULL;
  if (sp) {
    if (flipH)
      BlitScaledSpans<true>(c, p, flipV, sp, colours, cols, op);
    else
      BlitScaledSpans<false>(c, p, flipV, sp, colours, cols, op);
    return;
  }
  int64_t F = p->F;
  for (int j = 0; j < p->rows; j++, F += p->ystep) {
    const uint8_t *s = BlitSrcRow(c, ScaledSourceRow(c, p, F, flipV));
    uint16_t *d = BlitDstRow(c, p->row0 + j) + p->col0;
    for (int i = 0; i < p->cols; i++) {
      const uint8_t px = s[cols[i]];
      if (!Op::kSkipZero || px) op(d + i, px);
    }
  }
}

// Past the table's size the source column is stepped afresh in each row with the same carry, so
// both ways sample the same columns.
template <bool FlipH, class Op>
static void BlitScaledRun(const BlitCtx *c, const ScaledPlan *p, bool flipV, Op op) {
  if (p->cols <= SCALED_TABLE_COLUMNS) {
    BlitScaledRunTable(c, p, FlipH, flipV, op);
    return;
  }
  int64_t F = p->F;
  for (int j = 0; j < p->rows; j++, F += p->ystep) {
    const uint8_t *s = BlitSrcRow(c, ScaledSourceRow(c, p, F, flipV));
    uint16_t *d = BlitDstRow(c, p->row0 + j) + p->col0;
    int64_t col = FlipH ? c->width - 1 - p->baseCol : p->baseCol;
    int64_t acc = p->G;
    for (int i = 0; i < p->cols; i++) {
      const uint8_t px = s[col];
      if (!Op::kSkipZero || px) op(d + i, px);
      acc += p->xstep;
      if (FlipH)
        col -= acc >> 16;
      else
        col += acc >> 16;
      acc &= 0xFFFF;
    }
  }
}

// The horizontal flip becomes a template argument because it changes the step inside a row; the
// vertical one just picks the source row.
template <class Op>
static void BlitScaledOp(const BlitCtx *c, const ScaledPlan *p, int flip, Op op) {
  if (flip & FLIP_H)
    BlitScaledRun<true>(c, p, (flip & FLIP_V) != 0, op);
  else
    BlitScaledRun<false>(c, p, (flip & FLIP_V) != 0, op);
}

void BlitScaledAny(SpriteSet *set, int slot, float x, float y, float W, float H, int flip,
                   const BlendArgs *b) {
  // Negated tests, so that NaN is turned away along with 0 and negative sizes.
  if (!(W > 0) || !(H > 0)) return;
  // BlendSettle gets a copy it may change, so the caller's blend stays as it was; the settled kind
  // decides from here on.
  BlendArgs blend = *b;
  AlphaPath path;
  if (!BlendSettle(&blend, &path)) return;
  const Sprite *spr = BlitSprite(set, slot);
  if (!spr) return;
  // Within a thousandth of a pixel of its own size the sprite needs no stepping and goes out
  // unscaled, at a position cut to whole pixels. A shadow stays on the scaled path at any size.
  if (blend.kind != BK_SHADOW && std::fabs((float)spr->width - W) < 0.001f &&
      std::fabs((float)spr->height - H) < 0.001f) {
    BlitUnscaledAny(set, slot, BlitTruncInt(x), BlitTruncInt(y), flip, &blend);
    return;
  }
  BlitCtx c;
  if (!BlitCtxBegin(&c, set, slot, blend.kind != BK_SHADOW)) return;
  ScaledPlan plan;
  if (!ScaledPlanMake(&c, x, y, W, H, (flip & FLIP_H) != 0, (flip & FLIP_V) != 0, &plan)) return;
  switch (blend.kind) {
    case BK_KEY:
      BlitScaledOp(&c, &plan, flip, OpKey{c.pal});
      break;
    case BK_OPAQUE:
      BlitScaledOp(&c, &plan, FLIP_NONE, OpOpaque{c.pal});
      break;
    case BK_ADD:
      BlitScaledOp(&c, &plan, flip, OpAdd{c.pal});
      break;
    case BK_SUB:
      BlitScaledOp(&c, &plan, flip, OpSub{c.pal});
      break;
    case BK_SHADOW:
      BlitScaledOp(&c, &plan, flip, OpShadow{blend.colour});
      break;
    case BK_ALPHA:
      AlphaRun(path, c.pal, &blend, [&](auto op) { BlitScaledOp(&c, &plan, flip, op); });
      break;
    default:
      LogPrintf("Blit: unknown blend kind %d\n", blend.kind);
      break;
  }
}

// Scale factors carry the mirroring in their sign: with width 10, an xscale of -2 becomes W 20
// with FLIP_H. A NaN factor is stopped by the size test in BlitScaledAny.
void BlitScaledSign(SpriteSet *set, int slot, float x, float y, float xscale, float yscale,
                    const BlendArgs *b) {
  if (!BlitGate(set, slot) || xscale == 0 || yscale == 0) return;
  const Sprite *spr = BlitSprite(set, slot);
  const float W = (float)spr->width * xscale, H = (float)spr->height * yscale;
  const int flip = (xscale < 0 ? FLIP_H : 0) | (yscale < 0 ? FLIP_V : 0);
  BlitScaledAny(set, slot, x, y, std::fabs(W), std::fabs(H), flip, b);
}

// Scaled workers.
#define TOVAK_SCALED_WORKER(name, kind, flip)                               \
  void name(SpriteSet *set, int slot, float x, float y, float W, float H) { \
    const BlendArgs b = BlendOf(kind);                                      \
    BlitScaledAny(set, slot, x, y, W, H, flip, &b);                         \
  }
TOVAK_SCALED_WORKER(Blit16KeyScaled, BK_KEY, FLIP_NONE)
TOVAK_SCALED_WORKER(Blit16KeyScaledH, BK_KEY, FLIP_H)
TOVAK_SCALED_WORKER(Blit16KeyScaledV, BK_KEY, FLIP_V)
TOVAK_SCALED_WORKER(Blit16KeyScaledHV, BK_KEY, FLIP_HV)
TOVAK_SCALED_WORKER(Blit16OpaqueScaled, BK_OPAQUE, FLIP_NONE)
TOVAK_SCALED_WORKER(Blit16AddScaled, BK_ADD, FLIP_NONE)
TOVAK_SCALED_WORKER(Blit16AddScaledH, BK_ADD, FLIP_H)
TOVAK_SCALED_WORKER(Blit16AddScaledV, BK_ADD, FLIP_V)
TOVAK_SCALED_WORKER(Blit16AddScaledHV, BK_ADD, FLIP_HV)
TOVAK_SCALED_WORKER(Blit16SubScaled, BK_SUB, FLIP_NONE)
TOVAK_SCALED_WORKER(Blit16SubScaledH, BK_SUB, FLIP_H)
TOVAK_SCALED_WORKER(Blit16SubScaledV, BK_SUB, FLIP_V)
TOVAK_SCALED_WORKER(Blit16SubScaledHV, BK_SUB, FLIP_HV)
#undef TOVAK_SCALED_WORKER

#define TOVAK_ALPHA_SCALED_WORKER(name, flip)                                             \
  void name(SpriteSet *set, int slot, float x, float y, float W, float H, int s, int d) { \
    const BlendArgs b = BlendAlpha(s, d);                                                 \
    BlitScaledAny(set, slot, x, y, W, H, flip, &b);                                       \
  }
TOVAK_ALPHA_SCALED_WORKER(Blit16AlphaScaled, FLIP_NONE)
TOVAK_ALPHA_SCALED_WORKER(Blit16AlphaScaledH, FLIP_H)
TOVAK_ALPHA_SCALED_WORKER(Blit16AlphaScaledV, FLIP_V)
TOVAK_ALPHA_SCALED_WORKER(Blit16AlphaScaledHV, FLIP_HV)
#undef TOVAK_ALPHA_SCALED_WORKER

#define TOVAK_SHADOW_SCALED_WORKER(name, flip)                                               \
  void name(SpriteSet *set, int slot, float x, float y, float W, float H, uint16_t colour) { \
    const BlendArgs b = BlendShadow(colour);                                                 \
    BlitScaledAny(set, slot, x, y, W, H, flip, &b);                                          \
  }
TOVAK_SHADOW_SCALED_WORKER(Blit16ShadowScaled, FLIP_NONE)
TOVAK_SHADOW_SCALED_WORKER(Blit16ShadowScaledH, FLIP_H)
TOVAK_SHADOW_SCALED_WORKER(Blit16ShadowScaledV, FLIP_V)
TOVAK_SHADOW_SCALED_WORKER(Blit16ShadowScaledHV, FLIP_HV)
#undef TOVAK_SHADOW_SCALED_WORKER

// Sign dispatchers.
void SprDrawScaled(SpriteSet *set, int slot, float x, float y, float xs, float ys) {
  const BlendArgs b = BlendOf(BK_KEY);
  BlitScaledSign(set, slot, x, y, xs, ys, &b);
}
void SprDrawAddScaled(SpriteSet *set, int slot, float x, float y, float xs, float ys) {
  const BlendArgs b = BlendOf(BK_ADD);
  BlitScaledSign(set, slot, x, y, xs, ys, &b);
}
void SprDrawSubScaled(SpriteSet *set, int slot, float x, float y, float xs, float ys) {
  const BlendArgs b = BlendOf(BK_SUB);
  BlitScaledSign(set, slot, x, y, xs, ys, &b);
}
void SprDrawAlphaScaled(SpriteSet *set, int slot, float x, float y, float xs, float ys, int s, int d) {
  const BlendArgs b = BlendAlpha(s, d);
  BlitScaledSign(set, slot, x, y, xs, ys, &b);
}
void SprDrawShadowScaled(SpriteSet *set, int slot, float x, float y, float xs, float ys, uint16_t colour) {
  const BlendArgs b = BlendShadow(colour);
  BlitScaledSign(set, slot, x, y, xs, ys, &b);
}
void SprDrawOpaqueScaled(SpriteSet *set, int slot, float x, float y, float xs, float ys) {
  // A negative scale is refused before its sign could become a flip; the opaque draws have no
  // mirrored form.
  if (!(xs > 0) || !(ys > 0)) return;
  const BlendArgs b = BlendOf(BK_OPAQUE);
  BlitScaledSign(set, slot, x, y, xs, ys, &b);
}
void SprDrawScaledWithPalette(SpriteSet *set, int slot, int paletteSlot, float x, float y, float xs,
                              float ys) {
  Sprite *spr = set ? SprSetSpriteAt(set, slot) : NULL;
  if (!spr) return;
  const int saved = spr->paletteSlot;
  // The palette choice sits in the sprite itself, so it is swapped for this one call and put back
  // after it. Other users of the sprite would see the borrowed slot in between.
  spr->paletteSlot = paletteSlot;
  SprDrawScaled(set, slot, x, y, xs, ys);
  spr->paletteSlot = saved;
}

// Sized dispatchers.
void SprDrawSized(SpriteSet *set, int slot, float x, float y, float W, float H) {
  if (!BlitGate(set, slot)) {
    // True-colour sprites are drawn only at exactly their own size.
    const Sprite *spr = BlitSprite(set, slot);
    if (spr && W == (float)spr->width && H == (float)spr->height)
      SprDraw(set, slot, BlitTruncInt(x), BlitTruncInt(y));
    return;
  }
  Blit16KeyScaled(set, slot, x, y, W, H);
}

// Unlike SprDrawSized, these have no true-colour way out: when BlitGate refuses, nothing is drawn.
#define TOVAK_SIZED_DISPATCH(name, worker)                                  \
  void name(SpriteSet *set, int slot, float x, float y, float W, float H) { \
    if (BlitGate(set, slot)) worker(set, slot, x, y, W, H);                 \
  }
TOVAK_SIZED_DISPATCH(SprDrawSizedH, Blit16KeyScaledH)
TOVAK_SIZED_DISPATCH(SprDrawSizedV, Blit16KeyScaledV)
TOVAK_SIZED_DISPATCH(SprDrawSizedHV, Blit16KeyScaledHV)
TOVAK_SIZED_DISPATCH(SprDrawOpaqueSized, Blit16OpaqueScaled)
TOVAK_SIZED_DISPATCH(SprDrawAddSized, Blit16AddScaled)
TOVAK_SIZED_DISPATCH(SprDrawAddSizedH, Blit16AddScaledH)
TOVAK_SIZED_DISPATCH(SprDrawAddSizedV, Blit16AddScaledV)
TOVAK_SIZED_DISPATCH(SprDrawAddSizedHV, Blit16AddScaledHV)
TOVAK_SIZED_DISPATCH(SprDrawSubSized, Blit16SubScaled)
TOVAK_SIZED_DISPATCH(SprDrawSubSizedH, Blit16SubScaledH)
TOVAK_SIZED_DISPATCH(SprDrawSubSizedV, Blit16SubScaledV)
TOVAK_SIZED_DISPATCH(SprDrawSubSizedHV, Blit16SubScaledHV)
#undef TOVAK_SIZED_DISPATCH

#define TOVAK_ALPHA_SIZED_DISPATCH(name, worker)                                          \
  void name(SpriteSet *set, int slot, float x, float y, float W, float H, int s, int d) { \
    if (BlitGate(set, slot)) worker(set, slot, x, y, W, H, s, d);                         \
  }
TOVAK_ALPHA_SIZED_DISPATCH(SprDrawAlphaSized, Blit16AlphaScaled)
TOVAK_ALPHA_SIZED_DISPATCH(SprDrawAlphaSizedH, Blit16AlphaScaledH)
TOVAK_ALPHA_SIZED_DISPATCH(SprDrawAlphaSizedV, Blit16AlphaScaledV)
TOVAK_ALPHA_SIZED_DISPATCH(SprDrawAlphaSizedHV, Blit16AlphaScaledHV)
#undef TOVAK_ALPHA_SIZED_DISPATCH

#define TOVAK_SHADOW_SIZED_DISPATCH(name, worker)                                            \
  void name(SpriteSet *set, int slot, float x, float y, float W, float H, uint16_t colour) { \
    if (BlitGate(set, slot)) worker(set, slot, x, y, W, H, colour);                          \
  }
TOVAK_SHADOW_SIZED_DISPATCH(SprDrawShadowSized, Blit16ShadowScaled)
TOVAK_SHADOW_SIZED_DISPATCH(SprDrawShadowSizedH, Blit16ShadowScaledH)
TOVAK_SHADOW_SIZED_DISPATCH(SprDrawShadowSizedV, Blit16ShadowScaledV)
TOVAK_SHADOW_SIZED_DISPATCH(SprDrawShadowSizedHV, Blit16ShadowScaledHV)
#undef TOVAK_SHADOW_SIZED_DISPATCH
