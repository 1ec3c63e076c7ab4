/*
 * Turns sample format codes into byte sizes and names; both other size functions go through
 * SampleFormatBytes, so one bit rule decides them all.
 */
#include "audio/AudioFormat.h"

const char *const AudioSampleCodeNames[AUDIO_CODE_COUNT] = {"u8", "s16", "f32"};
static_assert(sizeof AudioSampleCodeNames / sizeof AudioSampleCodeNames[0] == AUDIO_CODE_COUNT);

int SampleFormatBytes(int code, int n) {
  // AUDIO_CODE_S16 is 73 = 64 + 8 + 1, so the test for 4 fails and the test for 8 gives 2n.
  if (code & 4) return n;
  if (code & 8) return n * 2;
  if (code & 16) return n * 4;
  if (code & 32) return n * 8;
  return 0;
}

int AudioBytesPerSample(int code, int n) { return SampleFormatBytes(code, n); }

int AudioFrameBytes(const AudioFormat *format) { return SampleFormatBytes(format->format, format->channels); }

const char *AudioSampleCodeName(int code) {
  switch (code) {
    case AUDIO_CODE_U8:
      return AudioSampleCodeNames[0];
    case AUDIO_CODE_S16:
      return AudioSampleCodeNames[1];
    case AUDIO_CODE_F32:
      return AudioSampleCodeNames[2];
    default:
      return "unknown";
  }
}
