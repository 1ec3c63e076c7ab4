/*
 * Adapts libsamplerate's streaming calls to opaque handles. Opening checks the arguments and
 * stores the factor range beside the converter state; each process call clamps its factor to that
 * range, runs src_process once and reports the frames used and written. A handle carries history
 * from call to call until it is reset. The start-up counter stands apart: no handle function looks
 * at it.
 */
#include "platform/Resample.h"

#include <samplerate.h>

#include <atomic>
#include <cstdlib>

namespace {

std::atomic<int> g_initCount{0};

struct Resampler {
  SRC_STATE *state;
  int channels;
  double minFactor;
  double maxFactor;
};

int ConverterTypeOf(int quality) { return quality == 1 ? SRC_SINC_MEDIUM_QUALITY : SRC_SINC_FASTEST; }

}  // namespace

int resample_init(int wantQuality0, int wantQuality1) {
  (void)wantQuality0;
  (void)wantQuality1;
  ++g_initCount;
  return 0;
}

void resample_deinit(void) {
  int n = g_initCount.load();
  // A failed exchange reloads n, so the loop retries with the current count and stops at 0 instead
  // of going negative.
  while (n > 0 && !g_initCount.compare_exchange_weak(n, n - 1)) {
  }
}

int resample_init_count(void) { return g_initCount.load(); }

void *resample_open(int quality, int channels, double minFactor, double maxFactor) {
  if (quality != 0 && quality != 1) return nullptr;
  // The negated comparisons also refuse a NaN factor, which would pass a plain "minFactor <= 0"
  // test.
  if (channels < 1 || !(minFactor > 0) || !(maxFactor >= minFactor)) return nullptr;
  if (!src_is_valid_ratio(minFactor) || !src_is_valid_ratio(maxFactor)) return nullptr;
  Resampler *r = (Resampler *)calloc(1, sizeof *r);
  if (!r) return nullptr;
  int error = 0;
  r->state = src_new(ConverterTypeOf(quality), channels, &error);
  if (!r->state) {
    free(r);
    return nullptr;
  }
  r->channels = channels;
  r->minFactor = minFactor;
  r->maxFactor = maxFactor;
  return r;
}

int resample_process(void *handle, double factor, const float *in, int inFrames, int last, int *inUsed,
                     float *out, int outFrames) {
  Resampler *r = (Resampler *)handle;
  if (inUsed) *inUsed = 0;
  if (!r || inFrames < 0 || outFrames < 0) return -1;
  if (factor < r->minFactor) factor = r->minFactor;
  if (factor > r->maxFactor) factor = r->maxFactor;
  // libsamplerate refuses NULL blocks even when they hold no frames
  static const float kNone[2] = {0, 0};
  float spare[2];
  SRC_DATA d = {};
  d.data_in = inFrames > 0 && in ? in : kNone;
  // The count follows the pointer: with in NULL and inFrames 64, the library is told 0 frames and
  // kNone only supplies an address.
  d.input_frames = in ? inFrames : 0;
  d.data_out = outFrames > 0 && out ? out : spare;
  d.output_frames = out ? outFrames : 0;
  d.end_of_input = last ? 1 : 0;
  d.src_ratio = factor;
  if (src_process(r->state, &d) != 0) return -1;
  if (inUsed) *inUsed = (int)d.input_frames_used;
  return (int)d.output_frames_gen;
}

void resample_reset(void *handle) {
  Resampler *r = (Resampler *)handle;
  if (r) src_reset(r->state);
}

void resample_close(void *handle) {
  Resampler *r = (Resampler *)handle;
  if (!r) return;
  src_delete(r->state);
  free(r);
}
