// Streaming sample converters: sample type (unsigned 8-bit, signed 16-bit,
// float), mono/stereo and, when the rates differ, sample rate through the
// resampler. Push-pull: put input in blocks of the input room (or fewer with
// the last mark), get output in blocks of the frames per call.
#pragma once

#include "audio/AudioFormat.h"

// One converter function: frames of interleaved samples from src (srcChannels)
// to dst (dstChannels). Equal counts convert every sample, 2 -> 1 mixes, 1 -> 2
// duplicates; any other pair writes nothing.
typedef void (*SampleConvertFn)(void *dst, const void *src, int frames, int dstChannels, int srcChannels);

// The nine functions, named input then output type.
void SampleConvU8ToU8(void *dst, const void *src, int frames, int dstChannels, int srcChannels);
void SampleConvU8ToS16(void *dst, const void *src, int frames, int dstChannels, int srcChannels);
void SampleConvU8ToF32(void *dst, const void *src, int frames, int dstChannels, int srcChannels);
void SampleConvS16ToU8(void *dst, const void *src, int frames, int dstChannels, int srcChannels);
void SampleConvS16ToS16(void *dst, const void *src, int frames, int dstChannels, int srcChannels);
void SampleConvS16ToF32(void *dst, const void *src, int frames, int dstChannels, int srcChannels);
void SampleConvF32ToU8(void *dst, const void *src, int frames, int dstChannels, int srcChannels);
void SampleConvF32ToS16(void *dst, const void *src, int frames, int dstChannels, int srcChannels);
void SampleConvF32ToF32(void *dst, const void *src, int frames, int dstChannels, int srcChannels);

// x x 32768 as a float, clamped to -32768..32767, truncated (NaN gives 0).
short FloatToS16(float x);
// (x + 1) x 128 as a float, clamped to 0..255, truncated (NaN gives 128).
unsigned char FloatToU8(float x);

// The converter function for the pair of format codes, NULL for another code.
SampleConvertFn SampleConverterFor(const AudioFormat *in, const AudioFormat *out);

// ConverterState results.
enum ConverterStateCode { CONV_OUTPUT_READY = 0, CONV_NEEDS_INPUT = 1, CONV_DRAINED = 2 };
enum { CONV_STATE_COUNT = 3 };
extern const char *const ConverterStateNames[CONV_STATE_COUNT];

struct ConverterData;
struct ConverterOps;
struct ConverterFactory;

// A converter: its state and the operations that work on it. Call it through
// the Converter* functions below.
struct AudioConverter {
  ConverterData *state;
  const ConverterOps *ops;
};

// The operations of a converter, slots in this order.
struct ConverterOps {
  AudioConverter *(*create)(const AudioFormat *out, const AudioFormat *in, int framesPerCall,
                            const int *quality);
  ConverterFactory *(*factoryNew)(const AudioFormat *out, int framesPerCall, const int *quality);
  void (*destroy)(AudioConverter *conv);
  int (*inputRoom)(AudioConverter *conv);
  int (*state)(AudioConverter *conv);
  int (*put)(AudioConverter *conv, const void *data, int frames, int last);
  int (*get)(AudioConverter *conv, void *dst, int frames);
  const AudioFormat *(*inFormat)(AudioConverter *conv);
  const AudioFormat *(*outFormat)(AudioConverter *conv);
  void (*reset)(AudioConverter *conv);
  int (*inputCapacity)(AudioConverter *conv);
  int (*framesPerCall)(AudioConverter *conv);
};

// Makes converters towards one output format.
struct ConverterFactory {
  AudioConverter *(*create)(ConverterFactory *factory, const AudioFormat *in);
  const ConverterOps *ops;
  AudioFormat output;
  int framesPerCall;
  int *quality;  // the factory's own copy
};

// The converter from in to out handing out framesPerCall frames per get;
// quality (0 or 1, NULL for 0) picks the resampler. NULL for a rate of 0 or
// below, a channel count below 1, frames per call below 1, an unknown code, a
// rate ratio the resampler refuses, or no memory (out-of-memory flag); the
// caller reports it (converters are made on the music thread too). Nothing
// stays allocated on failure.
AudioConverter *ConverterCreate(const AudioFormat *out, const AudioFormat *in, int framesPerCall,
                                const int *quality);
// A factory for converters towards out; NULL (out-of-memory flag) on failure.
ConverterFactory *ConverterFactoryNew(const AudioFormat *out, int framesPerCall, const int *quality);
// ConverterCreate (factory's output, in, its frames per call, its quality).
AudioConverter *ConverterFactoryCreate(ConverterFactory *factory, const AudioFormat *in);
// Frees the factory; NULL is accepted.
void ConverterFactoryFree(ConverterFactory *factory);

// Closes the resampler and frees everything; NULL is accepted.
void ConverterDestroy(AudioConverter *conv);
// The input capacity while fewer than frames-per-call frames are buffered, else 0.
int ConverterInputRoom(AudioConverter *conv);
// CONV_OUTPUT_READY, CONV_NEEDS_INPUT or CONV_DRAINED.
int ConverterState(AudioConverter *conv);
// Offers frames of input -> frames taken. Input not marked last is taken only
// in blocks of exactly the room; more than the room takes the room and the
// call no longer counts as the last.
int ConverterPut(AudioConverter *conv, const void *data, int frames, int last);
// Copies up to frames (at most frames per call) buffered output frames -> the
// number copied; 0 until a whole block is ready, except after the last input.
int ConverterGet(AudioConverter *conv, void *dst, int frames);
const AudioFormat *ConverterInFormat(AudioConverter *conv);
const AudioFormat *ConverterOutFormat(AudioConverter *conv);
// Empties the converter for a new stream.
void ConverterReset(AudioConverter *conv);
int ConverterInputCapacity(AudioConverter *conv);
int ConverterFramesPerCall(AudioConverter *conv);
