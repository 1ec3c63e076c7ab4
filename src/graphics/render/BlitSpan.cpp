// The unscaled normal blend over a sprite's opaque runs with their colours
// ready: each visible run is one copy onto the target (reversed when flipped).
// The copies are written with explicit vector words, 32 bytes wide where the
// processor has them (chosen once), so the speed does not hang on what the
// compiler makes of a byte loop at each optimisation level.
#include <cstring>

#include "graphics/render/BlitLocal.h"

#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define TOVAK_BLIT_X86 1
#endif

namespace {

// The part of every copy below 8 words: two overlapping words of 4 or 2 pixels.
inline void CopyShort(uint16_t *d, const uint16_t *s, int n)
{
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

inline void CopyShortReversed(uint16_t *d, const uint16_t *s, int n)
{
    for (int i = 0; i < n; i++)
        d[i] = s[n - 1 - i];
}

#if TOVAK_BLIT_X86
// 16-byte words with an overlapping last one.
inline void CopySse2(uint16_t *d, const uint16_t *s, int n)
{
    if (n < 8) {
        CopyShort(d, s, n);
        return;
    }
    int i = 0;
    for (; i + 8 < n; i += 8)
        _mm_storeu_si128((__m128i *)(d + i), _mm_loadu_si128((const __m128i *)(s + i)));
    _mm_storeu_si128((__m128i *)(d + n - 8), _mm_loadu_si128((const __m128i *)(s + n - 8)));
}

inline __m128i Reverse8(__m128i v)
{
    v = _mm_shuffle_epi32(v, _MM_SHUFFLE(0, 1, 2, 3));
    v = _mm_shufflelo_epi16(v, _MM_SHUFFLE(2, 3, 0, 1));
    return _mm_shufflehi_epi16(v, _MM_SHUFFLE(2, 3, 0, 1));
}

// d[i] = s[n - 1 - i].
inline void CopySse2Reversed(uint16_t *d, const uint16_t *s, int n)
{
    if (n < 8) {
        CopyShortReversed(d, s, n);
        return;
    }
    int i = 0;
    for (; i + 8 < n; i += 8)
        _mm_storeu_si128((__m128i *)(d + i), Reverse8(_mm_loadu_si128((const __m128i *)(s + n - 8 - i))));
    _mm_storeu_si128((__m128i *)(d + n - 8), Reverse8(_mm_loadu_si128((const __m128i *)s)));
}

// 32-byte words; the stores after the first are aligned on the target, so
// none of them splits a cache line.
__attribute__((target("avx2"))) inline void CopyAvx2(uint16_t *d, const uint16_t *s, int n)
{
    if (n < 16) {
        if (n >= 8) {
            const __m128i a = _mm_loadu_si128((const __m128i *)s), b = _mm_loadu_si128((const __m128i *)(s + n - 8));
            _mm_storeu_si128((__m128i *)d, a);
            _mm_storeu_si128((__m128i *)(d + n - 8), b);
        } else {
            CopyShort(d, s, n);
        }
        return;
    }
    _mm256_storeu_si256((__m256i *)d, _mm256_loadu_si256((const __m256i *)s));
    int i = 16 - (int)(((uintptr_t)d & 31) >> 1);
    for (; i + 16 <= n; i += 16)
        _mm256_store_si256((__m256i *)(d + i), _mm256_loadu_si256((const __m256i *)(s + i)));
    if (i < n)
        _mm256_storeu_si256((__m256i *)(d + n - 16), _mm256_loadu_si256((const __m256i *)(s + n - 16)));
}

__attribute__((target("avx2"))) inline __m256i Reverse16(__m256i v)
{
    const __m256i words = _mm256_setr_epi8(14, 15, 12, 13, 10, 11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1,
                                           14, 15, 12, 13, 10, 11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1);
    return _mm256_permute4x64_epi64(_mm256_shuffle_epi8(v, words), 0x4E);
}

__attribute__((target("avx2"))) inline void CopyAvx2Reversed(uint16_t *d, const uint16_t *s, int n)
{
    if (n < 16) {
        CopySse2Reversed(d, s, n);
        return;
    }
    int i = 0;
    for (; i + 16 < n; i += 16)
        _mm256_storeu_si256((__m256i *)(d + i), Reverse16(_mm256_loadu_si256((const __m256i *)(s + n - 16 - i))));
    _mm256_storeu_si256((__m256i *)(d + n - 16), Reverse16(_mm256_loadu_si256((const __m256i *)s)));
}

// One walker per vector width; fwd(d, s, n) and rev(d, s, n) copy n >= 1 words.
#define TOVAK_SPAN_COPY(name, attr, fwd, rev)                                                           \
    attr void name(const BlitCtx *c, const UnscaledClip *u, bool flipH, bool flipV, const SprSpans *sp, \
                   const uint16_t *colours)                                                             \
    {                                                                                                   \
        auto f = [&](uint16_t *d, int, const SprSpan *k, int u0, int u1)                                \
                     attr { fwd(d, colours + k->offset + (u0 - k->start), u1 - u0); };                  \
        auto r = [&](uint16_t *d, int, const SprSpan *k, int u0, int u1)                                \
                     attr { rev(d, colours + k->offset + (u0 - k->start), u1 - u0); };                  \
        if (flipH)                                                                                      \
            SpanWalk<true>(c, u, flipV, sp, r);                                                         \
        else                                                                                            \
            SpanWalk<false>(c, u, flipV, sp, f);                                                        \
    }
TOVAK_SPAN_COPY(SpanCopySse2, , CopySse2, CopySse2Reversed)
TOVAK_SPAN_COPY(SpanCopyAvx2, __attribute__((target("avx2"))), CopyAvx2, CopyAvx2Reversed)
#undef TOVAK_SPAN_COPY

typedef void (*SpanCopyFn)(const BlitCtx *, const UnscaledClip *, bool, bool, const SprSpans *, const uint16_t *);

SpanCopyFn SpanCopyChoose(void)
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? SpanCopyAvx2 : SpanCopySse2;
}
#else
void SpanCopyPlain(const BlitCtx *c, const UnscaledClip *u, bool flipH, bool flipV, const SprSpans *sp,
                   const uint16_t *colours)
{
    auto f = [&](uint16_t *d, int, const SprSpan *k, int u0, int u1) {
        memcpy(d, colours + k->offset + (u0 - k->start), (size_t)(u1 - u0) * 2);
    };
    auto r = [&](uint16_t *d, int, const SprSpan *k, int u0, int u1) {
        CopyShortReversed(d, colours + k->offset + (u0 - k->start), u1 - u0);
    };
    if (flipH)
        SpanWalk<true>(c, u, flipV, sp, r);
    else
        SpanWalk<false>(c, u, flipV, sp, f);
}
#endif

} // namespace

void BlitSpansCopy(const BlitCtx *c, const UnscaledClip *u, bool flipH, bool flipV, const SprSpans *sp,
                   const uint16_t *colours)
{
#if TOVAK_BLIT_X86
    static const SpanCopyFn copy = SpanCopyChoose();
    copy(c, u, flipH, flipV, sp, colours);
#else
    SpanCopyPlain(c, u, flipH, flipV, sp, colours);
#endif
}
