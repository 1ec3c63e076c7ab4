/*
 * Draws palettized sprites of up to 8 bits at their own size onto a 15 or 16-bit target, with
 * optional mirroring and a key, opaque, add, subtract or alpha blend. The SprDraw entry points
 * check sprite and target and pass on to the Blit16 workers. A worker has BlitCtxBegin gather
 * sprite, palette and target into one context, then BlitUnscaled clips the rectangle and picks the
 * way to draw. Blends that leave out index 0 go over the sprite's stored opaque runs when these
 * are to be had, otherwise over the rows pixel by pixel. Alpha factors are settled first, so that
 * simple cases become key or add draws.
 */
#include "graphics/render/Blit.h"

#include <SDL.h>
#include <atomic>
#include <climits>
#include <cstring>

#include "core/Log.h"
#include "core/StrUtil.h"
#include "graphics/Palette.h"
#include "graphics/Sprite.h"
#include "graphics/render/BlitLocal.h"

int CeilToInt(float v) { return TruncToIntSat(std::ceil((double)v)); }

const Sprite *BlitSprite(SpriteSet *set, int slot) { return set ? SprSetSpriteAt(set, slot) : NULL; }

static int BlitTargetDepthOk(const DrawTarget *t) {
  return t->pixels && (t->depth == 15 || t->depth == 16) && t->bytesPerPixel == 2;
}

int BlitGate(SpriteSet *set, int slot) {
  const Sprite *spr = BlitSprite(set, slot);
  // A depth of 0 or less still passes here; BlitCtxBegin makes the stricter test.
  return spr && BlitTargetDepthOk(DrawTargetGet()) && spr->depth <= 8;
}

// Fills c only when everything needed is there: every failing exit comes before the first
// assignment. The context borrows the sprite record, pixels and palette table, so it serves one
// draw and must not outlive a change to the set.
int BlitCtxBegin(BlitCtx *c, SpriteSet *set, int slot, int needPalette) {
  const DrawTarget *t = DrawTargetGet();
  const Sprite *spr = BlitSprite(set, slot);
  if (!spr || !BlitTargetDepthOk(t) || spr->depth <= 0 || spr->depth > 8 || spr->width <= 0 ||
      spr->height <= 0)
    return 0;
  const uint16_t *pal = NULL;
  if (needPalette) {
    // The set's override palette takes precedence over the sprite's own. SprSetPaletteAt applies
    // the effect itself, so only the override needs the call here.
    Palette *p = set->overridePalette;
    if (p)
      PaletteApplyEffect(p);
    else
      p = SprSetPaletteAt(set, spr->paletteSlot);
    if (!p) return 0;
    pal = p->rgb565;
  } else if (set->overridePalette) {
    // The shadow takes no colour but brings the palette up to date like the rest.
    PaletteApplyEffect(set->overridePalette);
  } else {
    // The result is ignored: a draw that needs no palette goes on even when the sprite has none.
    SprSetPaletteAt(set, spr->paletteSlot);
  }
  const uint8_t *pixels = SprPixels(set, slot);
  if (!pixels) return 0;
  c->spr = spr;
  c->width = spr->width;
  c->height = spr->height;
  c->axisX = spr->axisX;
  c->axisY = spr->axisY;
  c->pixels = pixels;
  c->rows = spr->rows;
  // Without a row table a surface's rows follow its pitch.
  c->srcPitch =
      (spr->kind == SPRITE_KIND_SURFACE && spr->data) ? ((SDL_Surface *)spr->data)->pitch : spr->width;
  c->pal = pal;
  c->dst = t->pixels;
  c->dstPitch = t->pitch;
  c->dstWidth = t->width;
  c->clipLeft = t->clipLeft;
  c->clipRight = t->clipRight;
  c->clipTop = t->clipTop;
  c->clipBottom = t->clipBottom;
  return 1;
}

// Clamps both factors to 0..256 in place, 256 being full strength, and names the cheapest path for
// them. For example 300 and -5 become 256 and 0, a normal draw.
AlphaPath AlphaChoose(int *srcFactor, int *dstFactor) {
  int s = *srcFactor < 0 ? 0 : (*srcFactor > 256 ? 256 : *srcFactor);
  int d = *dstFactor < 0 ? 0 : (*dstFactor > 256 ? 256 : *dstFactor);
  *srcFactor = s;
  *dstFactor = d;
  if (s == 256 && d == 0) return ALPHA_NORMAL;
  if (s == 256 && d == 256) return ALPHA_ADD;
  if (s == 0 && d == 256) return ALPHA_NOTHING;
  // Full source strength has already returned above, so this path always needs a scaled table.
  // With both factors 0 it paints the opaque pixels black.
  if (d == 0) return ALPHA_TABLE_D0;
  // With a sum of at most 256 no channel can exceed its maximum, while the high paths can. 128 and
  // 128 give ALPHA_LOW_HALF, 192 and 128 give ALPHA_HIGH_HALF.
  if (s + d <= 256) return d == 128 ? ALPHA_LOW_HALF : ALPHA_LOW;
  return d == 128 ? ALPHA_HIGH_HALF : ALPHA_HIGH;
}

// Returns 0 when the blend would change nothing. It may rewrite *b, so callers hand in a copy they
// can spare; path carries a meaning only while the kind is still BK_ALPHA afterwards.
int BlendSettle(BlendArgs *b, AlphaPath *path) {
  *path = ALPHA_NOTHING;
  if (b->kind == BK_SHADOW) return b->colour != 0;
  if (b->kind != BK_ALPHA) return 1;
  *path = AlphaChoose(&b->srcFactor, &b->dstFactor);
  if (*path == ALPHA_NOTHING) return 0;
  if (*path == ALPHA_NORMAL || *path == ALPHA_ADD) *b = BlendOf(*path == ALPHA_NORMAL ? BK_KEY : BK_ADD);
  return 1;
}

// Gives the palette with each colour scaled by s / 256. At full strength the result is pal itself
// and table stays unwritten, so callers must use the returned pointer.
const uint16_t *AlphaTable(const uint16_t *pal, int s, uint16_t *table) {
  if (s == 256) return pal;
  if (s == 0) {
    memset(table, 0, 256 * sizeof *table);
  } else if (s == 128) {
    // Shifting the whole word pushes each channel's lowest bit into its neighbour: red 1 is 0x0800
    // and would become 0x0400, green's top bit. The mask removes such bits.
    for (int k = 0; k < 256; k++) table[k] = (uint16_t)((pal[k] >> 1) & RGB_HALF);
  } else {
    for (int k = 0; k < 256; k++) table[k] = (uint16_t)Rgb565Scale(pal[k], (uint32_t)s);
  }
  return table;
}

static inline bool HasZeroByte(uint64_t v) {
  // A byte of 00 becomes FF after the subtraction and keeps its top bit through the masks; 80
  // becomes 7F and 81 is stopped by ~v. A borrow can mark a byte above a zero one wrongly, but
  // then a zero byte exists anyway, so the yes or no is right.
  return ((v - 0x0101010101010101ULL) & ~v & 0x8080808080808080ULL) != 0;
}

// One row of an unscaled draw. Transparent pixels come in runs, so eight
// source bytes are tested at once: all clear is skipped, all set is drawn
// without a test per pixel.
template <bool FlipH, class Op>
static inline void BlitUnscaledRow(const uint8_t *s, uint16_t *d, int cols, Op op) {
  int i = 0;
  if (Op::kSkipZero) {
    for (; i + 8 <= cols; i += 8) {
      uint64_t v;
      // When mirrored, s points at the source of the first target pixel and reading goes
      // downwards, so the block starts seven bytes lower. Byte order does not matter for the two
      // tests. The memcpy allows any alignment.
      memcpy(&v, FlipH ? s - i - 7 : s + i, 8);
      if (!v) continue;
      if (!HasZeroByte(v)) {
        for (int k = 0; k < 8; k++) op(d + i + k, FlipH ? s[-(i + k)] : s[i + k]);
      } else {
        for (int k = 0; k < 8; k++) OpMaybe(op, d + i + k, FlipH ? s[-(i + k)] : s[i + k]);
      }
    }
  }
  // Takes the last 0 to 7 pixels, or the whole row for a blend that also draws index 0. With 21
  // columns, two blocks leave five pixels for this loop.
  for (; i < cols; i++) {
    const uint8_t p = FlipH ? s[-i] : s[i];
    if (!Op::kSkipZero || p) op(d + i, p);
  }
}

// The normal blend writes each block of eight pixels with whole-block stores:
// the colours (or the target words kept under index 0) are gathered first.
template <bool FlipH>
static inline void BlitUnscaledRow(const uint8_t *s, uint16_t *d, int cols, OpKey op) {
  // Being the more specialised template, this overload is chosen for OpKey by the same call that
  // serves the other blends.
  int i = 0;
  for (; i + 8 <= cols; i += 8) {
    uint8_t b[8];
    memcpy(b, FlipH ? s - i - 7 : s + i, 8);
    uint64_t v;
    memcpy(&v, b, 8);
    if (!v) continue;
    uint16_t out[8];
    if (!HasZeroByte(v)) {
      for (int k = 0; k < 8; k++) out[k] = op.pal[b[FlipH ? 7 - k : k]];
    } else {
      // The target words are loaded first so that the full store below puts back what was under
      // the transparent pixels.
      memcpy(out, d + i, sizeof out);
      for (int k = 0; k < 8; k++) {
        const uint8_t p = b[FlipH ? 7 - k : k];
        // The colour is looked up even for index 0, which is a valid entry, and then dropped; this
        // lets the choice be made without a branch.
        const uint16_t c = op.pal[p];
        out[k] = p ? c : out[k];
      }
    }
    memcpy(d + i, out, sizeof out);
  }
  for (; i < cols; i++) {
    const uint8_t p = FlipH ? s[-i] : s[i];
    if (p) d[i] = op.pal[p];
  }
}

static bool UnscaledClipMake(const BlitCtx *c, int x, int y, bool flipH, bool flipV, UnscaledClip *u) {
  const int64_t w = c->width, h = c->height;
  // Mirroring turns the sprite about its axis, which stays on x. With width 10, axisX 3 and x 100,
  // the plain sprite covers 97..106 and the mirrored one 94..103; source column 3 lands on 100
  // both times. The sums are 64-bit so that extreme positions cannot overflow.
  u->left = flipH ? (int64_t)x + c->axisX - w + 1 : (int64_t)x - c->axisX;
  u->top = flipV ? (int64_t)y + c->axisY - h + 1 : (int64_t)y - c->axisY;
  if (u->top > c->clipBottom || u->top + h <= c->clipTop || u->left > c->clipRight ||
      u->left + w <= c->clipLeft)
    return false;
  // Both ends are inclusive, as are the target's clip edges.
  u->x0 = u->left > c->clipLeft ? u->left : c->clipLeft;
  u->x1 = u->left + w - 1 < c->clipRight ? u->left + w - 1 : c->clipRight;
  u->y0 = u->top > c->clipTop ? u->top : c->clipTop;
  u->y1 = u->top + h - 1 < c->clipBottom ? u->top + h - 1 : c->clipBottom;
  // Still needed after the overlap test, because an empty clip rectangle, with its right edge left
  // of its left one, can pass that.
  return u->x1 >= u->x0 && u->y1 >= u->y0;
}

// The rows run top to bottom with the source row and column directions fixed by the flip.
template <bool FlipH, class Op>
static void BlitUnscaledRun(const BlitCtx *c, const UnscaledClip *u, bool flipV, Op op) {
  const int64_t w = c->width, h = c->height;
  const int cols = (int)(u->x1 - u->x0 + 1);
  const int i0 = (int)(u->x0 - u->left), j0 = (int)(u->y0 - u->top);
  // Columns cut off at the left of the target are the last source columns when mirrored: with
  // width 10 and two columns cut, reading starts at column 7 and goes down.
  const int srcCol = FlipH ? (int)(w - 1 - i0) : i0;
  for (int64_t ty = u->y0, j = j0; ty <= u->y1; ty++, j++) {
    const int sr = flipV ? (int)(h - 1 - j) : (int)j;
    const uint8_t *s = BlitSrcRow(c, sr) + srcCol;
    uint16_t *d = BlitDstRow(c, ty) + u->x0;
    BlitUnscaledRow<FlipH>(s, d, cols, op);
  }
}

// The same draw over the sprite's opaque runs: no pixel is tested.
template <bool FlipH, class Op>
static void BlitSpansRun(const BlitCtx *c, const UnscaledClip *u, bool flipV, const SprSpans *sp, Op op) {
  SpanWalk<FlipH>(c, u, flipV, sp, [&](uint16_t *d, int sr, const SprSpan *, int u0, int u1) {
    const uint8_t *s = BlitSrcRow(c, sr);
    // u0 is inside the run and u1 just past it. For 4 and 7, a mirrored draw reads columns 6, 5, 4
    // into ascending target pixels.
    for (int i = 0, n = u1 - u0; i < n; i++) op(d + i, FlipH ? s[u1 - 1 - i] : s[u0 + i]);
  });
}

static std::atomic<int> blitSpansOn{1};

// Relaxed order is enough, since the flag announces no other data. At 0, BlitSpans gives no runs
// and draws fall back to testing pixels.
void BlitSpansUse(int on) { blitSpansOn.store(on != 0, std::memory_order_relaxed); }

const SprSpans *BlitSpans(const BlitCtx *c, SprPixelRows *px, const uint16_t *palette,
                          const uint16_t **colours) {
  // Set before the early return, so the caller never reads an unset pointer.
  if (colours) *colours = NULL;
  if (!blitSpansOn.load(std::memory_order_relaxed)) return NULL;
  *px = SprPixelRows{c->pixels, c->rows, c->srcPitch, c->width, c->height};
  // The runs are filed under the sprite's data pointer, not under c->pixels, which for a
  // compressed sprite is the decoded buffer.
  return SprSpansGetColours(c->spr->data, px, palette, colours);
}

// An unscaled draw; palette is the table op draws from when it is the
// palette's own (the normal, add and subtract blends: kind), so its runs'
// colours can be kept.
template <class Op>
static void BlitUnscaled(const BlitCtx *c, int x, int y, int flip, Op op, const uint16_t *palette = NULL,
                         int kind = BK_KEY, AlphaPath path = ALPHA_NOTHING, int dstFactor = 0) {
  const bool flipH = (flip & FLIP_H) != 0, flipV = (flip & FLIP_V) != 0;
  UnscaledClip u;
  if (!UnscaledClipMake(c, x, y, flipH, flipV, &u)) return;
  SprPixelRows px;
  const uint16_t *colours;
  // Runs leave out index 0, so a blend that draws it has to take the full rows.
  const SprSpans *sp = Op::kSkipZero ? BlitSpans(c, &px, palette, &colours) : NULL;
  if (sp) {
    // With kept colours the runs are blended straight from them; without, op looks up each run
    // pixel in its table.
    if (colours)
      BlitSpansBlend(c, &u, flipH, flipV, sp, colours, kind, path, dstFactor);
    else if (flipH)
      BlitSpansRun<true>(c, &u, flipV, sp, op);
    else
      BlitSpansRun<false>(c, &u, flipV, sp, op);
    return;
  }
  if (flipH)
    BlitUnscaledRun<true>(c, &u, flipV, op);
  else
    BlitUnscaledRun<false>(c, &u, flipV, op);
}

static void Blit16KeyFlip(SpriteSet *set, int slot, int x, int y, int flip) {
  BlitCtx c;
  if (BlitCtxBegin(&c, set, slot, 1)) BlitUnscaled(&c, x, y, flip, OpKey{c.pal}, c.pal);
}
static void Blit16AddFlip(SpriteSet *set, int slot, int x, int y, int flip) {
  BlitCtx c;
  if (BlitCtxBegin(&c, set, slot, 1)) BlitUnscaled(&c, x, y, flip, OpAdd{c.pal}, c.pal, BK_ADD);
}
static void Blit16SubFlip(SpriteSet *set, int slot, int x, int y, int flip) {
  BlitCtx c;
  if (BlitCtxBegin(&c, set, slot, 1)) BlitUnscaled(&c, x, y, flip, OpSub{c.pal}, c.pal, BK_SUB);
}
static void Blit16AlphaFlip(SpriteSet *set, int slot, int x, int y, int s, int d, int flip) {
  BlendArgs b = BlendAlpha(s, d);
  AlphaPath path;
  if (!BlendSettle(&b, &path)) return;
  // BlendSettle has turned the blend into key or add, so BlitUnscaledAny goes to those workers and
  // cannot come back here.
  if (b.kind != BK_ALPHA) {
    BlitUnscaledAny(set, slot, x, y, flip, &b);
    return;
  }
  BlitCtx c;
  if (!BlitCtxBegin(&c, set, slot, 1)) return;
  // The scaled table is as steady as the palette and the factors, so its runs' colours are kept too.
  uint16_t table[256];
  const uint16_t *t = AlphaTable(c.pal, b.srcFactor, table);
  AlphaWithOp(path, t, b.dstFactor, [&](auto op) {
    // With a target factor of 0 nothing of the target remains, so the scaled colours are simply
    // copied as in a key draw. For factors 64 and 0 that is the sprite at a quarter of its
    // brightness.
    BlitUnscaled(&c, x, y, flip, op, t, path == ALPHA_TABLE_D0 ? BK_KEY : BK_ALPHA, path, b.dstFactor);
  });
}

void Blit16Key(SpriteSet *set, int slot, int x, int y) { Blit16KeyFlip(set, slot, x, y, FLIP_NONE); }
void Blit16KeyH(SpriteSet *set, int slot, int x, int y) { Blit16KeyFlip(set, slot, x, y, FLIP_H); }
void Blit16KeyV(SpriteSet *set, int slot, int x, int y) { Blit16KeyFlip(set, slot, x, y, FLIP_V); }
void Blit16KeyHV(SpriteSet *set, int slot, int x, int y) { Blit16KeyFlip(set, slot, x, y, FLIP_HV); }
void Blit16Opaque(SpriteSet *set, int slot, int x, int y) {
  BlitCtx c;
  // No palette is passed on for keeping run colours, because an opaque draw never uses runs.
  if (BlitCtxBegin(&c, set, slot, 1)) BlitUnscaled(&c, x, y, FLIP_NONE, OpOpaque{c.pal});
}
void Blit16Add(SpriteSet *set, int slot, int x, int y) { Blit16AddFlip(set, slot, x, y, FLIP_NONE); }
void Blit16AddH(SpriteSet *set, int slot, int x, int y) { Blit16AddFlip(set, slot, x, y, FLIP_H); }
void Blit16AddV(SpriteSet *set, int slot, int x, int y) { Blit16AddFlip(set, slot, x, y, FLIP_V); }
void Blit16AddHV(SpriteSet *set, int slot, int x, int y) { Blit16AddFlip(set, slot, x, y, FLIP_HV); }
void Blit16Sub(SpriteSet *set, int slot, int x, int y) { Blit16SubFlip(set, slot, x, y, FLIP_NONE); }
void Blit16SubH(SpriteSet *set, int slot, int x, int y) { Blit16SubFlip(set, slot, x, y, FLIP_H); }
void Blit16SubV(SpriteSet *set, int slot, int x, int y) { Blit16SubFlip(set, slot, x, y, FLIP_V); }
void Blit16SubHV(SpriteSet *set, int slot, int x, int y) { Blit16SubFlip(set, slot, x, y, FLIP_HV); }
void Blit16Alpha(SpriteSet *set, int slot, int x, int y, int s, int d) {
  Blit16AlphaFlip(set, slot, x, y, s, d, FLIP_NONE);
}
void Blit16AlphaH(SpriteSet *set, int slot, int x, int y, int s, int d) {
  Blit16AlphaFlip(set, slot, x, y, s, d, FLIP_H);
}
void Blit16AlphaV(SpriteSet *set, int slot, int x, int y, int s, int d) {
  Blit16AlphaFlip(set, slot, x, y, s, d, FLIP_V);
}
void Blit16AlphaHV(SpriteSet *set, int slot, int x, int y, int s, int d) {
  Blit16AlphaFlip(set, slot, x, y, s, d, FLIP_HV);
}

void SprDraw(SpriteSet *set, int slot, int x, int y) {
  const Sprite *spr = BlitSprite(set, slot);
  const DrawTarget *t = DrawTargetGet();
  // BlitGate is not used here, since it would turn away the sprites deeper than 8 bits that the
  // last branch draws.
  if (!spr || !BlitTargetDepthOk(t)) return;
  if (spr->depth <= 8) {
    Blit16Key(set, slot, x, y);
    return;
  }
  // True-colour sprites go whole through SDL, onto a surface target only.
  if (spr->kind == SPRITE_KIND_SURFACE && t->surface) SprBlitSurface(set, slot, x, y);
}

// Each function made here checks with BlitGate before calling its worker, so deeper sprites are
// not drawn, unlike in SprDraw.
#define TOVAK_UNSCALED_DISPATCH(name, worker)         \
  void name(SpriteSet *set, int slot, int x, int y) { \
    if (BlitGate(set, slot)) worker(set, slot, x, y); \
  }
TOVAK_UNSCALED_DISPATCH(SprDrawH, Blit16KeyH)
TOVAK_UNSCALED_DISPATCH(SprDrawV, Blit16KeyV)
TOVAK_UNSCALED_DISPATCH(SprDrawHV, Blit16KeyHV)
TOVAK_UNSCALED_DISPATCH(SprDrawAdd, Blit16Add)
TOVAK_UNSCALED_DISPATCH(SprDrawAddH, Blit16AddH)
TOVAK_UNSCALED_DISPATCH(SprDrawAddV, Blit16AddV)
TOVAK_UNSCALED_DISPATCH(SprDrawAddHV, Blit16AddHV)
TOVAK_UNSCALED_DISPATCH(SprDrawSub, Blit16Sub)
TOVAK_UNSCALED_DISPATCH(SprDrawSubH, Blit16SubH)
TOVAK_UNSCALED_DISPATCH(SprDrawSubV, Blit16SubV)
TOVAK_UNSCALED_DISPATCH(SprDrawSubHV, Blit16SubHV)
#undef TOVAK_UNSCALED_DISPATCH

#define TOVAK_ALPHA_DISPATCH(name, worker)                          \
  void name(SpriteSet *set, int slot, int x, int y, int s, int d) { \
    if (BlitGate(set, slot)) worker(set, slot, x, y, s, d);         \
  }
TOVAK_ALPHA_DISPATCH(SprDrawAlpha, Blit16Alpha)
TOVAK_ALPHA_DISPATCH(SprDrawAlphaH, Blit16AlphaH)
TOVAK_ALPHA_DISPATCH(SprDrawAlphaV, Blit16AlphaV)
TOVAK_ALPHA_DISPATCH(SprDrawAlphaHV, Blit16AlphaHV)
#undef TOVAK_ALPHA_DISPATCH

void BlitUnscaledAny(SpriteSet *set, int slot, int x, int y, int flip, const BlendArgs *b) {
  switch (b->kind) {
    case BK_KEY:
      Blit16KeyFlip(set, slot, x, y, flip);
      break;
    case BK_OPAQUE:
      // There is no mirrored opaque worker; with a flip nothing is drawn.
      if (flip == FLIP_NONE) Blit16Opaque(set, slot, x, y);
      break;
    case BK_ADD:
      Blit16AddFlip(set, slot, x, y, flip);
      break;
    case BK_SUB:
      Blit16SubFlip(set, slot, x, y, flip);
      break;
    case BK_ALPHA:
      // The factors are settled again inside, which is harmless because clamped values stay as
      // they are.
      Blit16AlphaFlip(set, slot, x, y, b->srcFactor, b->dstFactor, flip);
      break;
    case BK_SHADOW:
      break;  // shadows are always drawn by the scaled path
    default:
      LogPrintf("Blit: unknown blend kind %d\n", b->kind);
      break;
  }
}
