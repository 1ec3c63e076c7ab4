// The resampling interface the sound code expects, over libsamplerate:
// interleaved float frames, one handle per stream, resettable, and flushing
// its tail once the last input is marked. Quality 0 is the fast converter,
// quality 1 the better one.
#pragma once

// Reference-counted start-up; the flags say which qualities will be used
// (libsamplerate needs no tables, so they are only recorded). -> 0.
int resample_init(int wantQuality0, int wantQuality1);
// Undoes one resample_init; extra calls do nothing.
void resample_deinit(void);
// Number of resample_init calls not yet undone.
int resample_init_count(void);

// New resampler for channels interleaved channels whose factors (output rate /
// input rate) stay within minFactor..maxFactor; NULL when a factor lies
// outside what libsamplerate can do (1/256..256), channels < 1 or quality is
// not 0 or 1.
void *resample_open(int quality, int channels, double minFactor, double maxFactor);
// Converts up to inFrames frames of in at factor into at most outFrames frames
// of out; *inUsed gets the input frames taken. With last set, the stream's tail
// is flushed over as many calls as it takes (feed 0 frames until the result is
// 0). -> output frames written, or -1 on a libsamplerate error.
int resample_process(void *handle, double factor, const float *in, int inFrames, int last, int *inUsed,
                     float *out, int outFrames);
// Clears the history, as for a new stream.
void resample_reset(void *handle);
// Frees the resampler; NULL is accepted.
void resample_close(void *handle);
