// The streaming converter. Without resampling, input converts straight into
// the output buffer; with it, input becomes floats of the smaller channel
// count, goes through the resampler, and converts from there.
#include "audio/AudioConvert.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/Containers.h"
#include "platform/Resample.h"

const char *const ConverterStateNames[CONV_STATE_COUNT] = {"output ready", "needs input", "drained"};
static_assert(sizeof ConverterStateNames / sizeof ConverterStateNames[0] == CONV_STATE_COUNT);

// State of one converter. out holds the finished frames from its start: ImplPut appends behind
// them and ImplGet takes from the front. inFloat, resampled, second and the pending fields serve
// the resampling path.
struct ConverterData {
  void *resampler;  // NULL when the rates are equal
  int resampling;
  double ratio;       // output rate / input rate
  // Output is handed out in portions of at most this many frames, and input is refused while this
  // many wait.
  int framesPerCall;  // F
  int inCapacity;     // J
  int resampledCap;   // K
  int outCapacity;    // C
  int mid;            // h, the channels of the float stage
  float *inFloat;     // J x h
  float *resampled;   // K x h
  unsigned char *out;
  int outFrameBytes;
  int buffered;
  AudioFormat outFmt;
  AudioFormat inFmt;
  AudioFormat midFmt;
  SampleConvertFn first;
  SampleConvertFn second;
  int last;
  // after the last input: frames of inFloat still to resample, and whether the
  // resampler may still hold a tail that did not fit the output buffer
  int pendingOffset;
  int pendingFrames;
  int flushing;
};

namespace {

// Declared ahead because kStreamOps lists both functions while their bodies use kStreamOps.
AudioConverter *ImplCreate(const AudioFormat *out, const AudioFormat *in, int framesPerCall,
                           const int *quality);
ConverterFactory *ImplFactoryNew(const AudioFormat *out, int framesPerCall, const int *quality);

// ImplCreate also calls this for a converter whose buffers could not all be allocated; free
// accepts the NULL ones.
void ImplDestroy(AudioConverter *conv) {
  if (!conv) return;
  ConverterData *d = conv->state;
  if (d) {
    resample_close(d->resampler);
    free(d->inFloat);
    free(d->resampled);
    free(d->out);
    free(d);
  }
  free(conv);
}

int ImplInputRoom(AudioConverter *conv) {
  const ConverterData *d = conv->state;
  // Room is all or nothing. Fewer than F frames are buffered when input is let in, so without
  // resampling at most F - 1 + F of the 2F frames in out are used.
  return d->buffered < d->framesPerCall ? d->inCapacity : 0;
}

int ImplState(AudioConverter *conv) {
  const ConverterData *d = conv->state;
  // After the last input a remainder shorter than F counts as ready too. ImplGet runs Flush before
  // it returns, so an empty buffer then means that nothing is pending.
  if (d->buffered >= d->framesPerCall || (d->last && d->buffered > 0)) return CONV_OUTPUT_READY;
  return d->last ? CONV_DRAINED : CONV_NEEDS_INPUT;
}

// One resampler call from in (frames) into the free end of the output buffer.
// -> output frames added, -1 on a resampler error.
int ResampleInto(ConverterData *d, const float *in, int frames, int last, int *used) {
  // Limited by the free space in out and by the scratch buffer resampled, from which second
  // converts into the output format.
  int room = d->outCapacity - d->buffered;
  if (room > d->resampledCap) room = d->resampledCap;
  *used = 0;
  if (room <= 0) return 0;
  const int got = resample_process(d->resampler, d->ratio, in, frames, last, used, d->resampled, room);
  // 0 can come with used above 0, when the resampler took input without yielding frames yet, so
  // the callers look at both.
  if (got <= 0) return got;
  d->second(d->out + (size_t)d->buffered * d->outFrameBytes, d->resampled, got, d->outFmt.channels, d->mid);
  d->buffered += got;
  return got;
}

// After the last input: resample what is pending and the tail until the
// resampler yields nothing or the output buffer is full.
void Flush(ConverterData *d) {
  // Called by ImplPut and after frames leave through ImplGet; it does nothing unless flushing is
  // set.
  while (d->flushing && d->buffered < d->outCapacity) {
    int used = 0;
    const int got =
        ResampleInto(d, d->inFloat + (size_t)d->pendingOffset * d->mid, d->pendingFrames, 1, &used);
    if (used > d->pendingFrames) used = d->pendingFrames;
    d->pendingOffset += used;
    d->pendingFrames -= used;
    // Stops on an error, or when a call neither takes input nor gives output; without the second
    // test the loop could spin for ever.
    if (got < 0 || (got == 0 && used == 0)) d->flushing = 0;
  }
}

int ImplPut(AudioConverter *conv, const void *data, int n, int last) {
  ConverterData *d = conv->state;
  const int room = ImplInputRoom(conv);
  // Input before the last has to fill the whole room: with room for 1024, 500 frames are refused
  // unless last is set. After the last input nothing is taken until ImplReset.
  if (d->last || n < 0 || (!last && n < room)) return 0;
  // What exceeds the room stays with the caller, so this cannot be the end yet: of 1500 frames
  // 1024 are offered to the converter and last is dropped, and the caller has to pass the rest
  // again with last set.
  if (n > room) {
    n = room;
    last = 0;
  }
  if (n > 0 && !data) return 0;
  if (!d->resampling) {
    d->first(d->out + (size_t)d->buffered * d->outFrameBytes, data, n, d->outFmt.channels, d->inFmt.channels);
    d->buffered += n;
    d->last = last;
    return n;
  }
  // Overwrites inFloat, so frames left unconsumed before the last input are not kept: the return
  // value tells the caller where to go on. Pending frames are not at risk, since input is refused
  // once last is set.
  d->first(d->inFloat, data, n, d->mid, d->inFmt.channels);
  int consumed = n;
  if (last) {
    // everything is taken now; what does not fit comes out as the buffer drains
    d->pendingOffset = 0;
    d->pendingFrames = n;
    d->flushing = 1;
    Flush(d);
  } else {
    consumed = 0;
    while (consumed < n && d->buffered < d->outCapacity) {
      int used = 0;
      const int got = ResampleInto(d, d->inFloat + (size_t)consumed * d->mid, n - consumed, 0, &used);
      // An error ends the loop, and the frames consumed so far are still reported.
      if (got < 0) break;
      consumed += used;
      if (got == 0 && used == 0) break;
    }
    if (consumed > n) consumed = n;
  }
  d->last = last;
  return consumed;
}

int ImplGet(AudioConverter *conv, void *dst, int m) {
  ConverterData *d = conv->state;
  if (m <= 0 || !dst) return 0;
  // The same test as for CONV_OUTPUT_READY in ImplState. The two have to agree, or a caller told
  // to fetch output would get 0 frames.
  if (!(d->buffered >= d->framesPerCall || (d->last && d->buffered > 0))) return 0;
  int k = d->buffered < d->framesPerCall ? d->buffered : d->framesPerCall;
  if (k > m) k = m;
  const size_t bytes = (size_t)k * d->outFrameBytes;
  memcpy(dst, d->out, bytes);
  // Moves the rest to the front; the regions may overlap, hence memmove. Flush then fills the
  // freed space with more of the tail.
  memmove(d->out, d->out + bytes, (size_t)(d->buffered - k) * d->outFrameBytes);
  d->buffered -= k;
  Flush(d);
  return k;
}

// Points into the converter, so it is valid until ConverterDestroy.
const AudioFormat *ImplInFormat(AudioConverter *conv) { return &conv->state->inFmt; }
const AudioFormat *ImplOutFormat(AudioConverter *conv) { return &conv->state->outFmt; }

// Makes the converter ready for a new stream, also after the last input; formats, ratio and
// buffers stay.
void ImplReset(AudioConverter *conv) {
  ConverterData *d = conv->state;
  d->buffered = 0;
  d->last = 0;
  d->flushing = 0;
  d->pendingOffset = d->pendingFrames = 0;
  if (d->resampling) resample_reset(d->resampler);
}

int ImplInputCapacity(AudioConverter *conv) { return conv->state->inCapacity; }
int ImplFramesPerCall(AudioConverter *conv) { return conv->state->framesPerCall; }

// Filled by position, so the order must follow the fields of ConverterOps.
const ConverterOps kStreamOps = {
    ImplCreate, ImplFactoryNew, ImplDestroy,   ImplInputRoom, ImplState,         ImplPut,
    ImplGet,    ImplInFormat,   ImplOutFormat, ImplReset,     ImplInputCapacity, ImplFramesPerCall,
};

int FormatUsable(const AudioFormat *f) {
  // NaN fails the test against 0 and infinity fails isfinite.
  return f && f->rate > 0 && std::isfinite(f->rate) && f->channels >= 1;
}

// Frame counts of the buffers, in double first so that extreme ratios are
// refused rather than wrapped.
int SizeFrames(double frames, int *out) {
  // Written as a negated comparison so that NaN is refused too. The limit comes to 33,554,431
  // frames.
  if (!(frames >= 0) || frames > (double)(INT_MAX / 64)) return 0;
  *out = (int)frames;
  return 1;
}

AudioConverter *ImplCreate(const AudioFormat *out, const AudioFormat *in, int framesPerCall,
                           const int *quality) {
  if (!FormatUsable(out) || !FormatUsable(in) || framesPerCall < 1) return nullptr;
  const double r = out->rate / in->rate;
  // The resampler runs on the smaller count: from 6 channels to 2 the first step goes down to 2,
  // and from 1 to 2 the second step goes up.
  const int h = out->channels < in->channels ? out->channels : in->channels;
  const int resampling = out->rate != in->rate;
  const AudioFormat mid = {in->rate, AUDIO_CODE_F32, h};
  // Without resampling first goes straight to the output format and second is not used.
  SampleConvertFn first = SampleConverterFor(in, resampling ? &mid : out);
  SampleConvertFn second = resampling ? SampleConverterFor(&mid, out) : nullptr;
  const int outFrameBytes = AudioFrameBytes(out);
  if (!first || (resampling && !second) || outFrameBytes <= 0) return nullptr;

  int j = framesPerCall, k = 0, c = 2 * framesPerCall;
  if (resampling) {
    // From 44100 to 48000 Hz with F = 1024, r is about 1.088, J = ceil(940.8) = 941, K =
    // ceil(1024.2) + 2 * 2 = 1029 and C = 2058. K is not below F, and fewer than F frames are
    // buffered when input comes in, so a whole K still fits.
    if (!SizeFrames(ceil((double)(unsigned)framesPerCall / r), &j) || j < 1) return nullptr;
    if (!SizeFrames(ceil(j * r) + 2 * ceil(r), &k) || !SizeFrames(2.0 * k, &c)) return nullptr;
  } else if (!SizeFrames(2.0 * framesPerCall, &c)) {
    return nullptr;
  }

  AudioConverter *conv = (AudioConverter *)MemCalloc(1, sizeof(AudioConverter));
  ConverterData *d = (ConverterData *)MemCalloc(1, sizeof(ConverterData));
  if (!conv || !d) {
    free(conv);
    free(d);
    return nullptr;
  }
  conv->state = d;
  conv->ops = &kStreamOps;
  d->resampling = resampling;
  d->ratio = r;
  d->framesPerCall = framesPerCall;
  d->inCapacity = j;
  d->resampledCap = k;
  d->outCapacity = c;
  d->mid = h;
  d->outFrameBytes = outFrameBytes;
  d->first = first;
  d->second = second;
  d->outFmt = *out;
  d->inFmt = *in;
  d->midFmt = mid;
  int ok = 1;
  if (resampling) {
    d->resampler = resample_open(quality ? *quality : 0, h, r, r);
    d->inFloat = (float *)MemCalloc(j, h * (int)sizeof(float));
    d->resampled = (float *)MemCalloc(k, h * (int)sizeof(float));
    ok = d->resampler && d->inFloat && d->resampled;
  }
  d->out = (unsigned char *)MemCalloc(c, outFrameBytes);
  if (!ok || !d->out) {
    ImplDestroy(conv);
    return nullptr;
  }
  return conv;
}

// Reached through the factory's create pointer; output format, block size and quality come from
// the factory.
AudioConverter *FactoryCreate(ConverterFactory *factory, const AudioFormat *in) {
  return factory->ops->create(&factory->output, in, factory->framesPerCall, factory->quality);
}

// factory.quality points at quality in the same record, so the caller's int may go away after
// ImplFactoryNew. A copy of the record would still point at the old one.
struct FactoryRecord {
  ConverterFactory factory;
  int quality;
};

ConverterFactory *ImplFactoryNew(const AudioFormat *out, int framesPerCall, const int *quality) {
  // A missing format is refused here; unusable rates or channel counts show up later as NULL from
  // FactoryCreate.
  if (!out) return nullptr;
  FactoryRecord *rec = (FactoryRecord *)MemCalloc(1, sizeof(FactoryRecord));
  if (!rec) return nullptr;
  rec->quality = quality ? *quality : 0;
  rec->factory.create = FactoryCreate;
  rec->factory.ops = &kStreamOps;
  rec->factory.output = *out;
  rec->factory.framesPerCall = framesPerCall;
  rec->factory.quality = &rec->quality;
  return &rec->factory;
}

}  // namespace

AudioConverter *ConverterCreate(const AudioFormat *out, const AudioFormat *in, int framesPerCall,
                                const int *quality) {
  return kStreamOps.create(out, in, framesPerCall, quality);
}

ConverterFactory *ConverterFactoryNew(const AudioFormat *out, int framesPerCall, const int *quality) {
  return kStreamOps.factoryNew(out, framesPerCall, quality);
}

AudioConverter *ConverterFactoryCreate(ConverterFactory *factory, const AudioFormat *in) {
  // ImplCreate copies both formats and passes the quality by value, so a converter does not need
  // its factory afterwards.
  return factory ? factory->create(factory, in) : nullptr;
}

// The factory is the first field of its record, which also holds the quality.
void ConverterFactoryFree(ConverterFactory *factory) { free(factory); }

void ConverterDestroy(AudioConverter *conv) {
  // Like the functions below, accepts NULL and otherwise goes through the converter's own ops
  // table.
  if (conv) conv->ops->destroy(conv);
}
int ConverterInputRoom(AudioConverter *conv) { return conv ? conv->ops->inputRoom(conv) : 0; }
// NULL counts as drained, so a loop that runs until that state ends at once.
int ConverterState(AudioConverter *conv) { return conv ? conv->ops->state(conv) : CONV_DRAINED; }
int ConverterPut(AudioConverter *conv, const void *data, int frames, int last) {
  return conv ? conv->ops->put(conv, data, frames, last) : 0;
}
int ConverterGet(AudioConverter *conv, void *dst, int frames) {
  return conv ? conv->ops->get(conv, dst, frames) : 0;
}
const AudioFormat *ConverterInFormat(AudioConverter *conv) {
  return conv ? conv->ops->inFormat(conv) : nullptr;
}
const AudioFormat *ConverterOutFormat(AudioConverter *conv) {
  return conv ? conv->ops->outFormat(conv) : nullptr;
}
void ConverterReset(AudioConverter *conv) {
  if (conv) conv->ops->reset(conv);
}
int ConverterInputCapacity(AudioConverter *conv) { return conv ? conv->ops->inputCapacity(conv) : 0; }
int ConverterFramesPerCall(AudioConverter *conv) { return conv ? conv->ops->framesPerCall(conv) : 0; }
