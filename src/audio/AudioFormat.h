// AudioFormat: the description of interleaved samples shared by the sound
// effects, the sample converters and the music plug-in interface. The record
// crosses the plug-in boundary, so its layout is fixed.
#pragma once

// Sample format codes.
enum AudioSampleCode {
  AUDIO_CODE_U8 = 6,    // unsigned 8-bit
  AUDIO_CODE_S16 = 73,  // signed 16-bit
  AUDIO_CODE_F32 = 80   // 32-bit float
};
enum { AUDIO_CODE_COUNT = 3 };
// Names of the codes in the order U8, S16, F32.
extern const char *const AudioSampleCodeNames[AUDIO_CODE_COUNT];

struct AudioFormat {
  double rate;   // samples per second
  int format;    // AUDIO_CODE_*
  int channels;  // 1 or 2
};
static_assert(sizeof(AudioFormat) == 16, "AudioFormat is 16 bytes at the plug-in boundary");

// n x the bytes of one sample of the code, by its bits tested in the order
// 4 -> 1, 8 -> 2, 16 -> 4, 32 -> 8; 0 for a code with none of them.
int SampleFormatBytes(int code, int n);
// The same rule; kept under the name the converters use.
int AudioBytesPerSample(int code, int n);
// Bytes of one interleaved frame of the format (0 for an unknown code).
int AudioFrameBytes(const AudioFormat *format);
// Name of a code ("u8", "s16", "f32"), "unknown" for any other.
const char *AudioSampleCodeName(int code);
