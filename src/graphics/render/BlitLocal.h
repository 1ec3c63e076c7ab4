// Shared by the blitter files: the per-draw context, the RGB565 per-pixel
// operations (one small record each, so every loop is instantiated per blend
// and the blend is never tested per pixel) and safe float conversions.
#pragma once
#include <cmath>
#include <cstdint>

#include "graphics/SprSpan.h"
#include "graphics/render/Blit.h"
#include "graphics/render/ScreenBuffer.h"

struct Sprite;

// The drawing target for this module's own writers (presentation's texture flag).
DrawTarget *DrawTargetEdit(void);

enum : uint32_t {
  RGB_R = 0xF800,
  RGB_G = 0x07E0,
  RGB_B = 0x001F,
  RGB_HALF = 0x7BEF,  // (d >> 1) & RGB_HALF halves every channel in place
};

// Everything one draw needs, gathered once before its pixel loop.
struct BlitCtx {
  const Sprite *spr;
  int width, height;
  int axisX, axisY;
  const uint8_t *pixels;
  const int32_t *rows;  // source row offsets, NULL: rows are srcPitch bytes apart
  int srcPitch;
  const uint16_t *pal;  // palette RGB565 table, NULL for the shadow blend
  uint8_t *dst;         // target pixels
  int dstPitch;         // bytes between target rows
  int dstWidth;         // target pixels in a row
  int clipLeft, clipRight, clipTop, clipBottom;
};

// 1 when the target is a 15/16-bit one and the sprite an 8-bit one with pixels
// (and colours unless needPalette is 0); fills ctx. Workers call it so that a
// direct call on a wrong target never writes past it.
int BlitCtxBegin(BlitCtx *ctx, SpriteSet *set, int slot, int needPalette);
// The draw gate of the dispatchers: target depth 15 or 16 and sprite depth at most 8.
int BlitGate(SpriteSet *set, int slot);
// The sprite at a slot, or NULL.
const Sprite *BlitSprite(SpriteSet *set, int slot);

static inline const uint8_t *BlitSrcRow(const BlitCtx *c, int r) {
  return c->pixels + (c->rows ? c->rows[r] : (int64_t)r * c->srcPitch);
}
static inline uint16_t *BlitDstRow(const BlitCtx *c, int64_t y) {
  return (uint16_t *)(c->dst + y * c->dstPitch);
}

// Where an unscaled draw lands: the sprite's top-left corner on the target and
// the visible target rectangle x0..x1, y0..y1 (inclusive).
struct UnscaledClip {
  int64_t left, top;
  int64_t x0, x1, y0, y1;
};

// The visible source columns a .. b - 1 of an unscaled draw. Source column sc
// lands on left + sc, or on left + width - 1 - sc when flipped.
struct SpanWindow {
  int a, b;
};
static inline SpanWindow SpanWindowOf(const BlitCtx *c, const UnscaledClip *u, bool flipH) {
  if (flipH) return SpanWindow{(int)(c->width - 1 - (u->x1 - u->left)), (int)(c->width - (u->x0 - u->left))};
  return SpanWindow{(int)(u->x0 - u->left), (int)(u->x1 - u->left + 1)};
}
static inline int SpanSourceRow(const BlitCtx *c, const UnscaledClip *u, int64_t ty, bool flipV) {
  const int j = (int)(ty - u->top);
  return flipV ? c->height - 1 - j : j;
}
// The visible part u0 .. u1 - 1 of a run; 0 when none.
static inline int SpanCut(const SprSpan *k, const SpanWindow *w, int *u0, int *u1) {
  const int s0 = k->start, s1 = s0 + k->length;
  *u0 = s0 > w->a ? s0 : w->a;
  *u1 = s1 < w->b ? s1 : w->b;
  return *u0 < *u1;
}
// Calls visit(d, sr, k, u0, u1) for the visible part u0 .. u1 - 1 of every run k
// of source row sr, rows top to bottom. d is the leftmost target pixel of the
// part: source column u0 lands there, or u1 - 1 when flipped (the run then
// goes leftwards). Always inlined, so visit inlines with its caller's vector width.
template <bool FlipH, class Visit>
__attribute__((always_inline)) inline void SpanWalk(const BlitCtx *c, const UnscaledClip *u, bool flipV,
                                                    const SprSpans *sp, Visit visit) {
  const SpanWindow win = SpanWindowOf(c, u, FlipH);
  for (int64_t ty = u->y0; ty <= u->y1; ty++) {
    const int sr = SpanSourceRow(c, u, ty, flipV);
    uint16_t *row = BlitDstRow(c, ty);
    for (const SprSpan *k = sp->spans + sp->rowFirst[sr], *end = sp->spans + sp->rowFirst[sr + 1]; k < end;
         k++) {
      int u0, u1;
      if (!SpanCut(k, &win, &u0, &u1)) {
        if (k->start >= win.b) break;
        continue;
      }
      visit(row + (FlipH ? u->left + c->width - u1 : u->left + u0), sr, k, u0, u1);
    }
  }
}

// The runs of the draw's sprite, px filled for it; NULL when they cannot be had
// (the pixel loops then test each pixel). With palette and colours, also the
// runs' kept colours through palette into *colours (NULL when none yet).
const SprSpans *BlitSpans(const BlitCtx *c, SprPixelRows *px, const uint16_t *palette = NULL,
                          const uint16_t **colours = NULL);
// Draws use the sprites' runs (1, the default) or test every pixel (0), for
// comparing the two.
void BlitSpansUse(int on);

// The vector widths of the run copies, narrowest first.
enum SpanCopyWidth { SPAN_COPY_PLAIN, SPAN_COPY_SSE2, SPAN_COPY_AVX2, SPAN_COPY_AVX512, SPAN_COPY_COUNT };
extern const char *const SpanCopyWidthNames[SPAN_COPY_COUNT];
// Makes the run copies use the widest width up to widest (-1: any) that this
// build and processor have; returns it. The first draw chooses on its own.
int BlitSpansCopyWidth(int widest);
// Copies the runs' colours (one per run pixel, in run order) onto the visible
// rectangle: the unscaled normal blend of a sprite with a stable palette.
void BlitSpansCopy(const BlitCtx *c, const UnscaledClip *u, bool flipH, bool flipV, const SprSpans *sp,
                   const uint16_t *colours);

// colour taken from n target pixels from d on (the shadow blend).
void BlitSubColour(uint16_t *d, int n, uint16_t colour);

// Float to integer without undefined behaviour: NaN gives 0, values beyond
// +-2^40 are held there, which is far past any target.
static inline int64_t BlitClampI64(double v) {
  if (!(v == v)) return 0;
  if (v > 1099511627776.0) return 1099511627776LL;
  if (v < -1099511627776.0) return -1099511627776LL;
  return (int64_t)v;
}
static inline int64_t BlitFloor(double v) { return BlitClampI64(std::floor(v)); }
static inline int BlitTruncInt(float v) {
  if (!(v == v)) return 0;
  if (v >= 2147483520.0f) return 2147483520;
  if (v <= -2147483520.0f) return -2147483520;
  return (int)v;
}

// Per-channel RGB565 maths.
// Channels are spread over a 32-bit word with a spare bit above each, so one
// addition adds all three and the spare bits flag the channels that overflow.
static inline uint32_t Rgb565Spread(uint32_t c) { return (c | c << 16) & 0x07E0F81Fu; }
static inline uint16_t Rgb565Join(uint32_t w) { return (uint16_t)((w | w >> 16) & 0xFFFF); }
static inline uint16_t Rgb565Add(uint32_t d, uint32_t s) {
  const uint32_t sum = Rgb565Spread(d) + Rgb565Spread(s);
  const uint32_t rb = sum & 0x00010020u, g = sum & 0x08000000u;  // red, blue and green carries
  const uint32_t sat = (rb - (rb >> 5)) | (g - (g >> 6));
  return Rgb565Join((sum | sat) & 0x07E0F81Fu);
}
static inline uint16_t Rgb565Sub(uint32_t d, uint32_t s) {
  // A borrow clears the spare bit above its channel; those channels become 0.
  const uint32_t diff = (Rgb565Spread(d) | 0x08010020u) - Rgb565Spread(s);
  const uint32_t rb = diff & 0x00010020u, g = diff & 0x08000000u;
  const uint32_t keep = (rb - (rb >> 5)) | (g - (g >> 6));
  return Rgb565Join(diff & keep & 0x07E0F81Fu);
}
static inline uint32_t Rgb565Scale(uint32_t k, uint32_t f) {
  return (((k & RGB_R) * f >> 8) & RGB_R) | (((k & RGB_G) * f >> 8) & RGB_G) |
         (((k & RGB_B) * f >> 8) & RGB_B);
}

// Per-pixel operations; kSkipZero says whether palette index 0 is transparent.
struct OpKey {
  const uint16_t *pal;
  static constexpr bool kSkipZero = true;
  inline void operator()(uint16_t *d, uint8_t p) const { *d = pal[p]; }
};
struct OpOpaque {
  const uint16_t *pal;
  static constexpr bool kSkipZero = false;
  inline void operator()(uint16_t *d, uint8_t p) const { *d = pal[p]; }
};
struct OpAdd {
  const uint16_t *pal;
  static constexpr bool kSkipZero = true;
  inline void operator()(uint16_t *d, uint8_t p) const { *d = Rgb565Add(*d, pal[p]); }
};
struct OpSub {
  const uint16_t *pal;
  static constexpr bool kSkipZero = true;
  inline void operator()(uint16_t *d, uint8_t p) const { *d = Rgb565Sub(*d, pal[p]); }
};
struct OpShadow {
  uint32_t colour;
  static constexpr bool kSkipZero = true;
  inline void operator()(uint16_t *d, uint8_t) const { *d = Rgb565Sub(*d, colour); }
};
// Add-alpha past the shortcuts, on the pre-scaled table t; Clamp for S + D > 256,
// Half for D = 128.
template <bool Clamp, bool Half>
struct OpAlpha {
  const uint16_t *t;
  uint32_t dstFactor;
  static constexpr bool kSkipZero = true;
  // Target word d under the scaled colour s.
  static inline uint16_t Blend(uint16_t d, uint32_t s, uint32_t dstFactor) {
    const uint32_t dd = Half ? ((uint32_t)(d >> 1) & RGB_HALF) : Rgb565Scale(d, dstFactor);
    if (Clamp) return Rgb565Add(dd, s);
    return (uint16_t)(((dd & RGB_R) + (s & RGB_R)) | ((dd & RGB_G) + (s & RGB_G)) |
                      ((dd & RGB_B) + (s & RGB_B)));
  }
  inline void operator()(uint16_t *d, uint8_t p) const { *d = Blend(*d, t[p], dstFactor); }
};

// A pixel that may be clear (index 0). The normal blend selects without a
// branch, since the edges of a sprite are unpredictable.
template <class Op>
static inline void OpMaybe(const Op &op, uint16_t *d, uint8_t p) {
  if (p) op(d, p);
}
static inline void OpMaybe(const OpKey &op, uint16_t *d, uint8_t p) {
  const uint16_t v = op.pal[p];
  *d = p ? v : *d;
}

// A blend with its arguments, for the paths that pick the worker at run time
// (fall-backs and hand-overs); the choice is made once per draw.
enum BlendKind { BK_KEY, BK_OPAQUE, BK_ADD, BK_SUB, BK_ALPHA, BK_SHADOW, BK_COUNT };
struct BlendArgs {
  int kind;       // BlendKind
  int srcFactor;  // add-alpha
  int dstFactor;
  uint16_t colour;  // shadow
};
static inline BlendArgs BlendOf(int kind) { return BlendArgs{kind, 256, 0, 0}; }
static inline BlendArgs BlendAlpha(int s, int d) { return BlendArgs{BK_ALPHA, s, d, 0}; }
static inline BlendArgs BlendShadow(uint16_t colour) { return BlendArgs{BK_SHADOW, 256, 0, colour}; }

// Add-alpha plan of one draw: which path, and the scaled colour table.
enum AlphaPath {
  ALPHA_NOTHING,   // (0, 256)
  ALPHA_NORMAL,    // (256, 0): the normal worker
  ALPHA_ADD,       // (256, 256): the add worker
  ALPHA_TABLE_D0,  // d = T[p]
  ALPHA_LOW,       // S + D <= 256
  ALPHA_LOW_HALF,
  ALPHA_HIGH,  // S + D > 256, clamped
  ALPHA_HIGH_HALF,
};
// Factors held to 0..256, then the shortcut tests.
AlphaPath AlphaChoose(int *srcFactor, int *dstFactor);
// Fills table (256 entries) from pal scaled by srcFactor; returns the table to use.
const uint16_t *AlphaTable(const uint16_t *pal, int srcFactor, uint16_t *table);

// Runs fn(op) with the add-alpha operation of the chosen path (paths past the shortcuts).
template <class Fn>
static inline void AlphaWithOp(AlphaPath path, const uint16_t *t, int dstFactor, Fn fn) {
  switch (path) {
    case ALPHA_TABLE_D0:
      fn(OpKey{t});
      break;
    case ALPHA_LOW:
      fn(OpAlpha<false, false>{t, (uint32_t)dstFactor});
      break;
    case ALPHA_LOW_HALF:
      fn(OpAlpha<false, true>{t, (uint32_t)dstFactor});
      break;
    case ALPHA_HIGH:
      fn(OpAlpha<true, false>{t, (uint32_t)dstFactor});
      break;
    case ALPHA_HIGH_HALF:
      fn(OpAlpha<true, true>{t, (uint32_t)dstFactor});
      break;
    default:
      break;
  }
}

// The set-up every add-alpha draw shares. 0 when the blend draws nothing
// (add-alpha (0, 256), a shadow of colour 0); else 1, with an add-alpha blend's
// factors held to 0..256, (256, 0) turned into the normal blend, (256, 256)
// into the add blend, and *path the add-alpha path of what is left.
int BlendSettle(BlendArgs *blend, AlphaPath *path);

// Runs fn(op) with the add-alpha operation of a settled blend, its table made from pal.
template <class Fn>
static inline void AlphaRun(AlphaPath path, const uint16_t *pal, const BlendArgs *blend, Fn fn) {
  uint16_t table[256];
  AlphaWithOp(path, AlphaTable(pal, blend->srcFactor, table), blend->dstFactor, fn);
}

// Unscaled worker of any blend and flip (shadow and flipped opaque draw nothing).
void BlitUnscaledAny(SpriteSet *set, int slot, int x, int y, int flip, const BlendArgs *blend);
// Scaled worker of any blend and flip; W x H the destination size.
void BlitScaledAny(SpriteSet *set, int slot, float x, float y, float W, float H, int flip,
                   const BlendArgs *blend);
// Scaled sign dispatch of any blend (gate included).
void BlitScaledSign(SpriteSet *set, int slot, float x, float y, float xscale, float yscale,
                    const BlendArgs *blend);

// BlitSpansCopy for kind BK_KEY; for BK_ADD and BK_SUB the runs' colours
// added to or taken from the target; for BK_ALPHA the colours (made from the
// scaled table) over the target by add-alpha path with dstFactor.
void BlitSpansBlend(const BlitCtx *c, const UnscaledClip *u, bool flipH, bool flipV, const SprSpans *sp,
                    const uint16_t *colours, int kind, AlphaPath path = ALPHA_NOTHING, int dstFactor = 0);
