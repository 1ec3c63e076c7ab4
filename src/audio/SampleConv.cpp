// The nine sample converter functions and the float clamps. Integer sources
// mix a stereo frame in their own type before converting, except towards float,
// where each sample converts first; float sources mix as floats.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "audio/AudioConvert.h"

short FloatToS16(float x) {
  const float t = x * 32768.0f;
  // NaN fails both clamp comparisons below, and casting it to int is undefined, so it is turned
  // into silence first.
  if (std::isnan(t)) return 0;
  if (t > 32767.0f) return 32767;
  if (t < -32768.0f) return -32768;
  return (short)(int)t;
}

// Shifts the range so that silence lands on 128: -1.0 gives 0, 0.0 gives 128, and 1.0 would give
// 256 and is held at 255. NaN becomes silence too.
unsigned char FloatToU8(float x) {
  const float t = (x + 1.0f) * 128.0f;
  if (std::isnan(t)) return 128;
  if (t > 255.0f) return 255;
  if (t < 0.0f) return 0;
  return (unsigned char)((int)t & 0xff);
}

namespace {

uint8_t U8U8(uint8_t v) { return v; }
// The sum is formed as an int, so it cannot wrap: 255 and 254 give 509, then 254 after the shift.
uint8_t U8U8Mix(uint8_t a, uint8_t b) { return (uint8_t)((a + b) >> 1); }
// Moves the unsigned midpoint to zero: 0 becomes -32768, 128 becomes 0 and 255 becomes 32512.
int16_t U8S16(uint8_t v) { return (int16_t)(v * 256 - 32768); }
// Averages in 8 bits before widening, so the half step is lost: 129 and 130 mix to 129, which
// gives 256.
int16_t U8S16Mix(uint8_t a, uint8_t b) { return (int16_t)(((a + b) >> 1) * 256 - 32768); }
float U8F32(uint8_t v) { return (float)(v - 128) / 128.0f; }
float U8F32Mix(uint8_t a, uint8_t b) { return (U8F32(a) + U8F32(b)) * 0.5f; }
// Keeps the high byte and shifts the midpoint back to 128: 0 gives 128 and 32767 gives 255.
uint8_t S16U8(int16_t v) { return (uint8_t)((v >> 8) + 128); }
uint8_t S16U8Mix(int16_t a, int16_t b) { return S16U8((int16_t)((a + b) / 2)); }
int16_t S16S16(int16_t v) { return v; }
// The division rounds towards zero, so -3 and 0 mix to -1.
int16_t S16S16Mix(int16_t a, int16_t b) { return (int16_t)((a + b) / 2); }
float S16F32(int16_t v) { return (float)v / 32768.0f; }
float S16F32Mix(int16_t a, int16_t b) { return (S16F32(a) + S16F32(b)) * 0.5f; }
uint8_t F32U8(float v) { return FloatToU8(v); }
uint8_t F32U8Mix(float a, float b) { return FloatToU8((a + b) * 0.5f); }
int16_t F32S16(float v) { return FloatToS16(v); }
int16_t F32S16Mix(float a, float b) { return FloatToS16((a + b) * 0.5f); }
float F32F32(float v) { return v; }
float F32F32Mix(float a, float b) { return (a + b) * 0.5f; }

// The sample functions are template arguments, so each format pair gets its own loop. Handles
// mono, stereo and the two changes between them; other channel pairs leave dst untouched. Writes
// can run ahead of reads when the output is larger, so the buffers must not overlap then.
template <class In, class Out, Out (*One)(In), Out (*Mix)(In, In)>
void Convert(void *dst, const void *src, int frames, int dstChannels, int srcChannels) {
  if (frames <= 0) return;
  Out *d = (Out *)dst;
  const In *s = (const In *)src;
  if (dstChannels == srcChannels) {
    // only the same-type functions copy other channel counts
    if (dstChannels != 1 && dstChannels != 2) return;
    // Counts samples, not frames: 100 stereo frames are 200 conversions.
    const int n = frames * dstChannels;
    for (int i = 0; i < n; ++i) d[i] = One(s[i]);
  } else if (srcChannels == 2 && dstChannels == 1) {
    for (int i = 0; i < frames; ++i) d[i] = Mix(s[2 * i], s[2 * i + 1]);
  } else if (srcChannels == 1 && dstChannels == 2) {
    // One converted sample goes to both sides, at the same level.
    for (int i = 0; i < frames; ++i) d[2 * i] = d[2 * i + 1] = One(s[i]);
  }
}

// With equal channel counts nothing needs converting, so the bytes are moved whole, for more than
// two channels as well. Because it is memmove, dst and src may overlap in that case.
template <class T, T (*One)(T), T (*Mix)(T, T)>
void ConvertSame(void *dst, const void *src, int frames, int dstChannels, int srcChannels) {
  if (frames <= 0) return;
  if (dstChannels == srcChannels) {
    if (dstChannels > 0) memmove(dst, src, (size_t)frames * (size_t)dstChannels * sizeof(T));
    return;
  }
  Convert<T, T, One, Mix>(dst, src, frames, dstChannels, srcChannels);
}

}  // namespace

void SampleConvU8ToU8(void *dst, const void *src, int frames, int dstChannels, int srcChannels) {
  ConvertSame<uint8_t, U8U8, U8U8Mix>(dst, src, frames, dstChannels, srcChannels);
}
void SampleConvU8ToS16(void *dst, const void *src, int frames, int dstChannels, int srcChannels) {
  Convert<uint8_t, int16_t, U8S16, U8S16Mix>(dst, src, frames, dstChannels, srcChannels);
}
void SampleConvU8ToF32(void *dst, const void *src, int frames, int dstChannels, int srcChannels) {
  Convert<uint8_t, float, U8F32, U8F32Mix>(dst, src, frames, dstChannels, srcChannels);
}
void SampleConvS16ToU8(void *dst, const void *src, int frames, int dstChannels, int srcChannels) {
  Convert<int16_t, uint8_t, S16U8, S16U8Mix>(dst, src, frames, dstChannels, srcChannels);
}
void SampleConvS16ToS16(void *dst, const void *src, int frames, int dstChannels, int srcChannels) {
  ConvertSame<int16_t, S16S16, S16S16Mix>(dst, src, frames, dstChannels, srcChannels);
}
void SampleConvS16ToF32(void *dst, const void *src, int frames, int dstChannels, int srcChannels) {
  Convert<int16_t, float, S16F32, S16F32Mix>(dst, src, frames, dstChannels, srcChannels);
}
void SampleConvF32ToU8(void *dst, const void *src, int frames, int dstChannels, int srcChannels) {
  Convert<float, uint8_t, F32U8, F32U8Mix>(dst, src, frames, dstChannels, srcChannels);
}
void SampleConvF32ToS16(void *dst, const void *src, int frames, int dstChannels, int srcChannels) {
  Convert<float, int16_t, F32S16, F32S16Mix>(dst, src, frames, dstChannels, srcChannels);
}
void SampleConvF32ToF32(void *dst, const void *src, int frames, int dstChannels, int srcChannels) {
  ConvertSame<float, F32F32, F32F32Mix>(dst, src, frames, dstChannels, srcChannels);
}

// Picks by sample format alone: rows are the input and columns the output, both in the order U8,
// S16, F32. Rates are not compared, and the channel counts are passed on each call of the returned
// function.
SampleConvertFn SampleConverterFor(const AudioFormat *in, const AudioFormat *out) {
  static const SampleConvertFn kTable[AUDIO_CODE_COUNT][AUDIO_CODE_COUNT] = {
      {SampleConvU8ToU8, SampleConvU8ToS16, SampleConvU8ToF32},
      {SampleConvS16ToU8, SampleConvS16ToS16, SampleConvS16ToF32},
      {SampleConvF32ToU8, SampleConvF32ToS16, SampleConvF32ToF32},
  };
  auto index = [](int code) {
    switch (code) {
      case AUDIO_CODE_U8:
        return 0;
      case AUDIO_CODE_S16:
        return 1;
      case AUDIO_CODE_F32:
        return 2;
      default:
        return -1;
    }
  };
  const int i = index(in->format), o = index(out->format);
  // An unknown format on either side gives nullptr, so the result must be checked before it is
  // called.
  if (i < 0 || o < 0) return nullptr;
  return kTable[i][o];
}
