// The unscaled normal, add and subtract blends over a sprite's opaque runs
// with their colours ready: each visible run is one copy onto the target
// (reversed when flipped), or one saturating add or subtract. The copies are
// written with explicit vector words, as wide as the processor has them
// (chosen once), so the speed does not hang on what the compiler makes of a
// byte loop at each optimisation level.
#include <atomic>
#include <cstring>

#include "core/Log.h"
#include "graphics/render/BlitLocal.h"

#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
// Left undefined elsewhere, where the #if tests read it as 0 and the plain copies and per-pixel
// loops do the work alone.
#define TOVAK_BLIT_X86 1
#endif

namespace {

// The part of every copy below 8 words: two overlapping words of 4 or 2 pixels.
inline void CopyShort(uint16_t *d, const uint16_t *s, int n) {
  // Two words that may overlap cover any length without a loop: n = 6 copies pixels 0 to 3 and 2
  // to 5, writing the shared two twice with the same value. n must be at least 1, since the last
  // branch copies one pixel untested. memcpy keeps unaligned addresses legal.
  if (n >= 4) {
    uint64_t a, b;
    memcpy(&a, s, 8);
    memcpy(&b, s + n - 4, 8);
    memcpy(d, &a, 8);
    memcpy(d + n - 4, &b, 8);
  } else if (n >= 2) {
    uint32_t a, b;
    memcpy(&a, s, 4);
    memcpy(&b, s + n - 2, 4);
    memcpy(d, &a, 4);
    memcpy(d + n - 2, &b, 4);
  } else {
    d[0] = s[0];
  }
}

inline void CopyShortReversed(uint16_t *d, const uint16_t *s, int n) {
  for (int i = 0; i < n; i++) d[i] = s[n - 1 - i];
}

#if TOVAK_BLIT_X86
// 16-byte words with an overlapping last one.
inline void CopySse2(uint16_t *d, const uint16_t *s, int n) {
  if (n < 8) {
    CopyShort(d, s, n);
    return;
  }
  int i = 0;
  // The test is < and not <=, so 1 to 8 words remain for the store after the loop. With n = 17 the
  // loop writes 0 to 15 and the last store 9 to 16; with n = 16 the last store writes exactly 8 to
  // 15.
  for (; i + 8 < n; i += 8) _mm_storeu_si128((__m128i *)(d + i), _mm_loadu_si128((const __m128i *)(s + i)));
  _mm_storeu_si128((__m128i *)(d + n - 8), _mm_loadu_si128((const __m128i *)(s + n - 8)));
}

// Turns the four pairs of words round, then swaps the words in each pair: 0 1 2 3 4 5 6 7 becomes
// 6 7 4 5 2 3 0 1, then 7 6 5 4 3 2 1 0.
inline __m128i Reverse8(__m128i v) {
  v = _mm_shuffle_epi32(v, _MM_SHUFFLE(0, 1, 2, 3));
  v = _mm_shufflelo_epi16(v, _MM_SHUFFLE(2, 3, 0, 1));
  return _mm_shufflehi_epi16(v, _MM_SHUFFLE(2, 3, 0, 1));
}

// d[i] = s[n - 1 - i].
inline void CopySse2Reversed(uint16_t *d, const uint16_t *s, int n) {
  if (n < 8) {
    CopyShortReversed(d, s, n);
    return;
  }
  int i = 0;
  // The source is read from its end backwards, so the closing store takes the first 8 source
  // words.
  for (; i + 8 < n; i += 8)
    _mm_storeu_si128((__m128i *)(d + i), Reverse8(_mm_loadu_si128((const __m128i *)(s + n - 8 - i))));
  _mm_storeu_si128((__m128i *)(d + n - 8), Reverse8(_mm_loadu_si128((const __m128i *)s)));
}

// 32-byte words; the stores after the first are aligned on the target, so
// none of them splits a cache line.
__attribute__((target("avx2"))) inline void CopyAvx2(uint16_t *d, const uint16_t *s, int n) {
  if (n < 16) {
    if (n >= 8) {
      const __m128i a = _mm_loadu_si128((const __m128i *)s),
                    b = _mm_loadu_si128((const __m128i *)(s + n - 8));
      _mm_storeu_si128((__m128i *)d, a);
      _mm_storeu_si128((__m128i *)(d + n - 8), b);
    } else {
      CopyShort(d, s, n);
    }
    return;
  }
  _mm256_storeu_si256((__m256i *)d, _mm256_loadu_si256((const __m256i *)s));
  // Words from d to the next 32-byte boundary, which the first store has already covered. If d
  // lies 6 bytes past a boundary, i is 16 - 3 = 13; if d is aligned, i is 16. The aligned stores
  // below would fault on any other start.
  int i = 16 - (int)(((uintptr_t)d & 31) >> 1);
  for (; i + 16 <= n; i += 16)
    _mm256_store_si256((__m256i *)(d + i), _mm256_loadu_si256((const __m256i *)(s + i)));
  // 1 to 15 words are left, and the last 16 of the run are stored again over some already written.
  if (i < n) _mm256_storeu_si256((__m256i *)(d + n - 16), _mm256_loadu_si256((const __m256i *)(s + n - 16)));
}

// The byte shuffle works inside each 128-bit half, so it reverses 8 words in both halves and the
// permute then exchanges the halves.
__attribute__((target("avx2"))) inline __m256i Reverse16(__m256i v) {
  const __m256i words = _mm256_setr_epi8(14, 15, 12, 13, 10, 11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1, 14, 15, 12, 13,
                                         10, 11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1);
  return _mm256_permute4x64_epi64(_mm256_shuffle_epi8(v, words), 0x4E);
}

__attribute__((target("avx2"))) inline void CopyAvx2Reversed(uint16_t *d, const uint16_t *s, int n) {
  if (n < 16) {
    CopySse2Reversed(d, s, n);
    return;
  }
  int i = 0;
  for (; i + 16 < n; i += 16)
    _mm256_storeu_si256((__m256i *)(d + i), Reverse16(_mm256_loadu_si256((const __m256i *)(s + n - 16 - i))));
  _mm256_storeu_si256((__m256i *)(d + n - 16), Reverse16(_mm256_loadu_si256((const __m256i *)s)));
}

// Lets these functions use AVX-512 in a build made for less. They may run only after HasAvx512 has
// said yes, so its tests must name the same four features.
#define TOVAK_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl,bmi2")))

// The last r < 16 words of a run at d, from v. A masked store costs several
// plain ones, so where the target row has room to the right of the run (Merge)
// the words are merged with the target's own and stored whole.
template <bool Merge>
TOVAK_AVX512 inline void TailAvx512(uint16_t *d, __m256i v, int r) {
  // The low r bits select the run's words: r = 5 gives 0x1F. With Merge the other 11 words are
  // written back with the values just read, so they must belong to the same target row.
  const __mmask16 m = (__mmask16)_bzhi_u32(0xFFFF, (unsigned)r);
  if (Merge)
    _mm256_storeu_si256((__m256i *)d, _mm256_mask_blend_epi16(m, _mm256_loadu_si256((const __m256i *)d), v));
  else
    _mm256_mask_storeu_epi16(d, m, v);
}

// 64-byte words, a 32-byte one, then the tail: no overlap. Merge reads s up to
// 15 words past the run (the colours are padded for it).
template <bool Merge>
TOVAK_AVX512 inline void CopyAvx512(uint16_t *d, const uint16_t *s, int n) {
  int i = 0;
  for (; i + 32 <= n; i += 32)
    _mm512_storeu_si512((void *)(d + i), _mm512_loadu_si512((const void *)(s + i)));
  if (i + 16 <= n) {
    _mm256_storeu_si256((__m256i *)(d + i), _mm256_loadu_si256((const __m256i *)(s + i)));
    i += 16;
  }
  if (i < n) {
    // The masked load touches no memory past the run, which the form without Merge relies on. A
    // run of 53 words goes as 32, 16 and a tail of 5.
    const __mmask16 m = (__mmask16)_bzhi_u32(0xFFFF, (unsigned)(n - i));
    TailAvx512<Merge>(
        d + i, Merge ? _mm256_loadu_si256((const __m256i *)(s + i)) : _mm256_maskz_loadu_epi16(m, s + i),
        n - i);
  }
}

template <bool Merge>
TOVAK_AVX512 inline void CopyAvx512Reversed(uint16_t *d, const uint16_t *s, int n) {
  // _mm512_set_epi16 lists the highest lane first, so lane 0 takes word 31 and the order is
  // reversed.
  const __m512i reverse32 = _mm512_set_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18,
                                             19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
  const __m256i iota = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  int i = 0;
  for (; i + 32 <= n; i += 32)
    _mm512_storeu_si512((void *)(d + i), _mm512_permutexvar_epi16(
                                             reverse32, _mm512_loadu_si512((const void *)(s + n - 32 - i))));
  if (i + 16 <= n) {
    const __m256i reverse = _mm256_sub_epi16(_mm256_set1_epi16(15), iota);
    _mm256_storeu_si256(
        (__m256i *)(d + i),
        _mm256_permutexvar_epi16(reverse, _mm256_loadu_si256((const __m256i *)(s + n - 16 - i))));
    i += 16;
  }
  if (i < n) {
    // The last r words come from s[0 .. r - 1], last first.
    const int r = n - i;
    const __mmask16 m = (__mmask16)_bzhi_u32(0xFFFF, (unsigned)r);
    // For r = 5 the indices are 4, 3, 2, 1, 0 and then negative. The negative ones pick unrelated
    // lanes, which the mask in TailAvx512 keeps off the target.
    const __m256i last = _mm256_sub_epi16(_mm256_set1_epi16((short)(r - 1)), iota);
    const __m256i v = Merge ? _mm256_loadu_si256((const __m256i *)s) : _mm256_maskz_loadu_epi16(m, s);
    TailAvx512<Merge>(d + i, _mm256_permutexvar_epi16(last, v), r);
  }
}
#endif

// Rows shown whole (no column cut off): every run is copied as it is, with no
// cut worked out.
template <bool FlipH, class Copy>
__attribute__((always_inline)) inline void SpanWalkWhole(const BlitCtx *c, const UnscaledClip *u, bool flipV,
                                                         const SprSpans *sp, const uint16_t *colours,
                                                         Copy copy) {
  for (int64_t ty = u->y0; ty <= u->y1; ty++) {
    const int sr = SpanSourceRow(c, u, ty, flipV);
    // When flipped, row points one past the sprite's right edge and runs are measured back from
    // it. With width 10, a run at start 2 of length 3 begins at row - 5, target columns 5 to 7,
    // where source columns 4, 3, 2 belong.
    uint16_t *row = BlitDstRow(c, ty) + u->left + (FlipH ? c->width : 0);
    for (const SprSpan *k = sp->spans + sp->rowFirst[sr], *end = sp->spans + sp->rowFirst[sr + 1]; k < end;
         k++)
      copy(FlipH ? row - k->start - k->length : row + k->start, colours + k->offset, (int)k->length);
  }
}
// Looks at the sides alone: rows cut off above or below are simply not walked, and those that
// remain are still whole.
static inline bool SpanRowsWhole(const BlitCtx *c, const UnscaledClip *u) {
  return u->x0 == u->left && u->x1 == u->left + c->width - 1;
}

// One walker per vector width; fwd(d, s, n) and rev(d, s, n) copy n >= 1 words.
#define TOVAK_SPAN_COPY(name, attr, fwd, rev)                                                         \
  attr void name(const BlitCtx *c, const UnscaledClip *u, bool flipH, bool flipV, const SprSpans *sp, \
                 const uint16_t *colours) {                                                           \
    if (SpanRowsWhole(c, u)) {                                                                        \
      if (flipH)                                                                                      \
        SpanWalkWhole<true>(c, u, flipV, sp, colours,                                                 \
                            [](uint16_t *d, const uint16_t *s, int n) attr { rev(d, s, n); });        \
      else                                                                                            \
        SpanWalkWhole<false>(c, u, flipV, sp, colours,                                                \
                             [](uint16_t *d, const uint16_t *s, int n) attr { fwd(d, s, n); });       \
      return;                                                                                         \
    }                                                                                                 \
    auto f = [&](uint16_t *d, int, const SprSpan *k, int u0, int u1)                                  \
                 attr { fwd(d, colours + k->offset + (u0 - k->start), u1 - u0); };                    \
    auto r = [&](uint16_t *d, int, const SprSpan *k, int u0, int u1)                                  \
                 attr { rev(d, colours + k->offset + (u0 - k->start), u1 - u0); };                    \
    if (flipH)                                                                                        \
      SpanWalk<true>(c, u, flipV, sp, r);                                                             \
    else                                                                                              \
      SpanWalk<false>(c, u, flipV, sp, f);                                                            \
  }
inline void CopyPlain(uint16_t *d, const uint16_t *s, int n) { memcpy(d, s, (size_t)n * 2); }
// The empty second argument means no target attribute. In the macro's cut path, u0 and u1 bound
// the visible source columns of a run, u1 excluded, and find its colours: with start 4, offset
// 100, u0 6 and u1 9, three words are copied from colour 102.
TOVAK_SPAN_COPY(SpanCopyPlain, , CopyPlain, CopyShortReversed)
#if TOVAK_BLIT_X86
TOVAK_SPAN_COPY(SpanCopySse2, , CopySse2, CopySse2Reversed)
TOVAK_SPAN_COPY(SpanCopyAvx2, __attribute__((target("avx2"))), CopyAvx2, CopyAvx2Reversed)
TOVAK_SPAN_COPY(SpanCopyAvx512Masked, TOVAK_AVX512, CopyAvx512<false>, CopyAvx512Reversed<false>)
TOVAK_SPAN_COPY(SpanCopyAvx512Merged, TOVAK_AVX512, CopyAvx512<true>, CopyAvx512Reversed<true>)
// Merged tails write up to 15 words right of a run's end: only where the row has them.
void SpanCopyAvx512(const BlitCtx *c, const UnscaledClip *u, bool flipH, bool flipV, const SprSpans *sp,
                    const uint16_t *colours) {
  // A tail starts at column x1 at the latest and a merged store is 16 words wide, so it can reach
  // x1 + 15. On a target 640 wide, merging is allowed up to x1 = 624, whose store ends at 639.
  if (u->x1 + 16 <= c->dstWidth)
    SpanCopyAvx512Merged(c, u, flipH, flipV, sp, colours);
  else
    SpanCopyAvx512Masked(c, u, flipH, flipV, sp, colours);
}
#endif
#undef TOVAK_SPAN_COPY

typedef void (*SpanCopyFn)(const BlitCtx *, const UnscaledClip *, bool, bool, const SprSpans *,
                           const uint16_t *);

// By SpanCopyWidth; NULL where this build has no such copy.
struct SpanCopyEntry {
  SpanCopyFn copy;
  int (*available)(void);
};
int Always(void) { return 1; }
#if TOVAK_BLIT_X86
// BlitSpansCopyWidth calls __builtin_cpu_init before it asks these.
int HasAvx2(void) { return __builtin_cpu_supports("avx2"); }
int HasAvx512(void) {
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("bmi2");
}
// The index is the copy width, narrowest first, because the choice walks down from the widest.
// Entry 0 must stay available on every processor, as the walk stops there untested.
const SpanCopyEntry kSpanCopies[] = {
    {SpanCopyPlain, Always}, {SpanCopySse2, Always}, {SpanCopyAvx2, HasAvx2}, {SpanCopyAvx512, HasAvx512}};
#else
const SpanCopyEntry kSpanCopies[] = {{SpanCopyPlain, Always}, {NULL, NULL}, {NULL, NULL}, {NULL, NULL}};
#endif
static_assert(sizeof kSpanCopies / sizeof kSpanCopies[0] == SPAN_COPY_COUNT, "one entry per span copy width");

// Below 0 means not chosen yet. Relaxed order is enough: the number guards no other data, and
// threads meeting on a first draw work out the same value.
std::atomic<int> spanCopyWidth{-1};  // chosen on the first draw

}  // namespace

namespace {

// Add and subtract over the kept colours. Each channel, moved to the top of a
// 16-bit lane, saturates there as the per-pixel operation does.
#if TOVAK_BLIT_X86
template <bool Sub>
inline __m128i Blend8(__m128i dv, __m128i sv) {
  const __m128i r = _mm_set1_epi16((short)RGB_R), g = _mm_set1_epi16((short)RGB_G);
  auto sat = [](__m128i a, __m128i b) { return Sub ? _mm_subs_epu16(a, b) : _mm_adds_epu16(a, b); };
  // Red already sits at the top of the lane, so it saturates in place: 0xF800 + 0x0800 stops at
  // 0xFFFF, and the mask brings back 0xF800. In a subtraction the floor is 0.
  const __m128i red = _mm_and_si128(sat(_mm_and_si128(dv, r), _mm_and_si128(sv, r)), r);
  const __m128i dg = _mm_slli_epi16(_mm_and_si128(dv, g), 5), sg = _mm_slli_epi16(_mm_and_si128(sv, g), 5);
  // Green was moved up 5 bits to reach the top of the lane. Back down, a saturated 0xFFFF is
  // 0x07FF, and the mask removes the low bits that belong to blue.
  const __m128i green = _mm_and_si128(_mm_srli_epi16(sat(dg, sg), 5), g);
  // Shifting by 11 pushes the other channels out of the lane, so blue needs no mask on either way.
  const __m128i blue = _mm_srli_epi16(sat(_mm_slli_epi16(dv, 11), _mm_slli_epi16(sv, 11)), 11);
  return _mm_or_si128(red, _mm_or_si128(green, blue));
}
#endif

template <bool Sub>
inline void BlendRun(uint16_t *d, const uint16_t *s, int n, bool reversed) {
  int i = 0;
#if TOVAK_BLIT_X86
  // No overlapping last word here, unlike in the copies: a pixel blended twice would be added or
  // subtracted twice. The fewer than 8 left over go one by one.
  for (; i + 8 <= n; i += 8) {
    const __m128i sv = reversed ? Reverse8(_mm_loadu_si128((const __m128i *)(s + n - 8 - i)))
                                : _mm_loadu_si128((const __m128i *)(s + i));
    _mm_storeu_si128((__m128i *)(d + i), Blend8<Sub>(_mm_loadu_si128((const __m128i *)(d + i)), sv));
  }
#endif
  for (; i < n; i++) {
    const uint16_t c = reversed ? s[n - 1 - i] : s[i];
    d[i] = Sub ? Rgb565Sub(d[i], c) : Rgb565Add(d[i], c);
  }
}

#if TOVAK_BLIT_X86
// OpAlpha's blend on eight words: mulhi by f << 8 is the per-channel (c * f) >> 8.
template <bool Clamp, bool Half>
inline __m128i Alpha8(__m128i dv, __m128i sv, int f) {
  const __m128i r = _mm_set1_epi16((short)RGB_R), g = _mm_set1_epi16((short)RGB_G),
                b = _mm_set1_epi16((short)RGB_B);
  __m128i dd;
  if (Half) {
    // The shift lets each channel's lowest bit fall into its neighbour; the mask takes it out
    // again.
    dd = _mm_and_si128(_mm_srli_epi16(dv, 1), _mm_set1_epi16((short)RGB_HALF));
  } else if (f >= 256) {
    // A factor of 256 or more leaves the target as it is; f << 8 would no longer fit a 16-bit
    // lane.
    dd = dv;
  } else {
    const __m128i f8 = _mm_set1_epi16((short)(f << 8));
    // mulhi keeps the upper half of the product: blue 20 at f = 128 gives (20 * 32768) >> 16 = 10.
    // The masks then drop the fractions that slid below red and green.
    dd = _mm_or_si128(_mm_and_si128(_mm_mulhi_epu16(_mm_and_si128(dv, r), f8), r),
                      _mm_or_si128(_mm_and_si128(_mm_mulhi_epu16(_mm_and_si128(dv, g), f8), g),
                                   _mm_and_si128(_mm_mulhi_epu16(_mm_and_si128(dv, b), f8), b)));
  }
  if (Clamp) return Blend8<false>(dd, sv);
  // Without Clamp the channels are added in place, which relies on sums that fit: blue 20 + 11 =
  // 31 is the most before a carry reaches green. The source is added as it comes, with no factor
  // of its own.
  return _mm_or_si128(_mm_add_epi16(_mm_and_si128(dd, r), _mm_and_si128(sv, r)),
                      _mm_or_si128(_mm_add_epi16(_mm_and_si128(dd, g), _mm_and_si128(sv, g)),
                                   _mm_add_epi16(_mm_and_si128(dd, b), _mm_and_si128(sv, b))));
}
#endif

template <bool Clamp, bool Half>
inline void AlphaRunWords(uint16_t *d, const uint16_t *s, int n, bool reversed, int f) {
  int i = 0;
#if TOVAK_BLIT_X86
  for (; i + 8 <= n; i += 8) {
    const __m128i sv = reversed ? Reverse8(_mm_loadu_si128((const __m128i *)(s + n - 8 - i)))
                                : _mm_loadu_si128((const __m128i *)(s + i));
    _mm_storeu_si128((__m128i *)(d + i),
                     Alpha8<Clamp, Half>(_mm_loadu_si128((const __m128i *)(d + i)), sv, f));
  }
#endif
  for (; i < n; i++) d[i] = OpAlpha<Clamp, Half>::Blend(d[i], reversed ? s[n - 1 - i] : s[i], (uint32_t)f);
}

template <bool Clamp, bool Half>
void SpanAlpha(const BlitCtx *c, const UnscaledClip *u, bool flipH, bool flipV, const SprSpans *sp,
               const uint16_t *colours, int f) {
  auto visit = [&](uint16_t *d, int, const SprSpan *k, int u0, int u1) {
    // d is the leftmost target pixel of the stretch in both directions; flipH makes the colours
    // run backwards instead.
    AlphaRunWords<Clamp, Half>(d, colours + k->offset + (u0 - k->start), u1 - u0, flipH, f);
  };
  if (flipH)
    SpanWalk<true>(c, u, flipV, sp, visit);
  else
    SpanWalk<false>(c, u, flipV, sp, visit);
}

template <bool Sub>
void SpanBlend(const BlitCtx *c, const UnscaledClip *u, bool flipH, bool flipV, const SprSpans *sp,
               const uint16_t *colours) {
  auto visit = [&](uint16_t *d, int, const SprSpan *k, int u0, int u1) {
    BlendRun<Sub>(d, colours + k->offset + (u0 - k->start), u1 - u0, flipH);
  };
  if (flipH)
    SpanWalk<true>(c, u, flipV, sp, visit);
  else
    SpanWalk<false>(c, u, flipV, sp, visit);
}

}  // namespace

void BlitSubColour(uint16_t *d, int n, uint16_t colour) {
  int i = 0;
#if TOVAK_BLIT_X86
  // One colour fills all eight lanes, so each target pixel loses the same amount; n of 0 or less
  // changes nothing.
  const __m128i sv = _mm_set1_epi16((short)colour);
  for (; i + 8 <= n; i += 8)
    _mm_storeu_si128((__m128i *)(d + i), Blend8<true>(_mm_loadu_si128((const __m128i *)(d + i)), sv));
#endif
  for (; i < n; i++) d[i] = Rgb565Sub(d[i], colour);
}

void BlitSpansBlend(const BlitCtx *c, const UnscaledClip *u, bool flipH, bool flipV, const SprSpans *sp,
                    const uint16_t *colours, int kind, AlphaPath path, int f) {
  // path and f matter to this kind alone; the others ignore them.
  if (kind == BK_ALPHA) {
    switch (path) {
      case ALPHA_LOW:
        SpanAlpha<false, false>(c, u, flipH, flipV, sp, colours, f);
        break;
      // The half forms shift the target instead of multiplying, so their vector part does not read
      // f.
      case ALPHA_LOW_HALF:
        SpanAlpha<false, true>(c, u, flipH, flipV, sp, colours, f);
        break;
      case ALPHA_HIGH:
        SpanAlpha<true, false>(c, u, flipH, flipV, sp, colours, f);
        break;
      case ALPHA_HIGH_HALF:
        SpanAlpha<true, true>(c, u, flipH, flipV, sp, colours, f);
        break;
      default:
        LogPrintf("Blit: no run blend for add-alpha path %d\n", (int)path);
        break;
    }
    return;
  }
  switch (kind) {
    // The runs hold opaque pixels, so a keyed draw is a plain overwrite and can take the widest
    // copy.
    case BK_KEY:
      BlitSpansCopy(c, u, flipH, flipV, sp, colours);
      break;
    case BK_ADD:
      SpanBlend<false>(c, u, flipH, flipV, sp, colours);
      break;
    case BK_SUB:
      SpanBlend<true>(c, u, flipH, flipV, sp, colours);
      break;
    default:
      LogPrintf("Blit: no run blend for kind %d\n", kind);
      break;
  }
}

const char *const SpanCopyWidthNames[SPAN_COPY_COUNT] = {"plain", "sse2", "avx2", "avx512"};
static_assert(sizeof SpanCopyWidthNames / sizeof SpanCopyWidthNames[0] == SPAN_COPY_COUNT,
              "one name per span copy width");

// Sets the copy width for later draws and returns the one chosen. widest is an upper limit, and a
// value out of range means no limit. On a processor with AVX2 but not AVX-512, -1 starts at 3 and
// settles on 2; in a build without the vector copies it ends at 0.
int BlitSpansCopyWidth(int widest) {
  if (widest < 0 || widest >= SPAN_COPY_COUNT) widest = SPAN_COPY_COUNT - 1;
#if TOVAK_BLIT_X86
  __builtin_cpu_init();
#endif
  int w = widest;
  while (w > 0 && !(kSpanCopies[w].copy && kSpanCopies[w].available())) w--;
  spanCopyWidth.store(w, std::memory_order_relaxed);
  return w;
}

void BlitSpansCopy(const BlitCtx *c, const UnscaledClip *u, bool flipH, bool flipV, const SprSpans *sp,
                   const uint16_t *colours) {
  // Read once into w, so a change of width by another thread cannot split this draw between two
  // copies.
  int w = spanCopyWidth.load(std::memory_order_relaxed);
  if (w < 0) w = BlitSpansCopyWidth(-1);
  kSpanCopies[w].copy(c, u, flipH, flipV, sp, colours);
}
