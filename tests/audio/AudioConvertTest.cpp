/*
 * Checks sample conversion on two levels: the functions that turn samples of one type into
 * another, and the AudioConverter, which works in blocks and can change the rate. Expected samples
 * are worked out by hand, except for one comparison with the output of the sox program. A
 * converter is driven by its state: input is put while it asks for input, output is taken while
 * some is ready, and after an input marked last it runs until drained. RunAll wraps that loop;
 * other tests call put and get themselves to pin down the counts returned.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audio/AudioConvert.h"
#include "platform/Resample.h"
#include "support/TempWorkDir.h"

namespace {

const AudioFormat kU8 = {44100, AUDIO_CODE_U8, 1};
const AudioFormat kS16 = {44100, AUDIO_CODE_S16, 1};
const AudioFormat kF32 = {44100, AUDIO_CODE_F32, 1};

// One sample of a given type stored as a double, written into a buffer of that type.
void Store(int code, void *buf, int i, double v) {
  if (code == AUDIO_CODE_U8)
    ((uint8_t *)buf)[i] = (uint8_t)v;
  else if (code == AUDIO_CODE_S16)
    ((int16_t *)buf)[i] = (int16_t)v;
  else
    ((float *)buf)[i] = (float)v;
}
// Widening to double is exact for all three types, so the tests can compare samples with EXPECT_EQ
// and need no tolerance.
double Load(int code, const void *buf, int i) {
  if (code == AUDIO_CODE_U8) return ((const uint8_t *)buf)[i];
  if (code == AUDIO_CODE_S16) return ((const int16_t *)buf)[i];
  return ((const float *)buf)[i];
}

struct PairCase {
  const AudioFormat *in, *out;
  double a, b;         // two input samples
  double ca, cb, mix;  // a and b converted, and the stereo frame (a, b) mixed
};

TEST(SampleConv, NinePairsMonoStereoMixAndDuplicate) {
  // The mix is taken in the input type, before conversion. For U8 to S16, (0 + 255) / 2 truncates
  // to 127 and (127 - 128) * 256 gives -256; averaging the converted samples would give -128
  // instead.
  const PairCase cases[] = {
      {&kU8, &kU8, 10, 255, 10, 255, 132},
      {&kU8, &kS16, 0, 255, -32768, 32512, -256},
      {&kU8, &kF32, 0, 192, -1.0, 0.5, -0.25},
      {&kS16, &kU8, -32768, 32767, 0, 255, 128},  // (a + b) / 2 truncates to 0
      {&kS16, &kS16, -3, 0, -3, 0, -1},
      {&kS16, &kF32, -32768, 16384, -1.0, 0.5, -0.25},
      {&kF32, &kU8, 1.0, -1.0, 255, 0, 128},
      {&kF32, &kS16, 1.0, -1.0, 32767, -32768, 0},
      {&kF32, &kF32, 0.25, -0.75, 0.25, -0.75, -0.25},
  };
  for (const PairCase &c : cases) {
    SCOPED_TRACE(std::string(AudioSampleCodeName(c.in->format)) + "->" + AudioSampleCodeName(c.out->format));
    SampleConvertFn fn = SampleConverterFor(c.in, c.out);
    ASSERT_NE(fn, nullptr);
    // The buffers are aligned because Store and Load cast them to int16_t and float. src is zeroed
    // so that the three-channel call below, which goes past the two stored samples, still finds
    // defined bytes.
    alignas(8) unsigned char src[16] = {}, dst[32];
    Store(c.in->format, src, 0, c.a);
    Store(c.in->format, src, 1, c.b);
    const int o = c.out->format;
    // two mono frames, one stereo frame: every sample converts
    for (int ch : {1, 2}) {
      // The fill pattern is renewed before each call, so a sample the function fails to write
      // cannot pass on a leftover from the call before.
      memset(dst, 0x5a, sizeof dst);
      // 2 / ch keeps the amount at two samples: two frames of one channel or one frame of two.
      fn(dst, src, 2 / ch, ch, ch);
      EXPECT_EQ(Load(o, dst, 0), c.ca);
      EXPECT_EQ(Load(o, dst, 1), c.cb);
    }
    memset(dst, 0x5a, sizeof dst);
    // The arguments after the frame count are output channels, then input channels: here one
    // stereo frame goes in and one mono sample comes out.
    fn(dst, src, 1, 1, 2);
    EXPECT_EQ(Load(o, dst, 0), c.mix);
    memset(dst, 0x5a, sizeof dst);
    // Two mono frames become two stereo frames, so the output order is a, a, b, b.
    fn(dst, src, 2, 2, 1);
    EXPECT_EQ(Load(o, dst, 0), c.ca);
    EXPECT_EQ(Load(o, dst, 1), c.ca);
    EXPECT_EQ(Load(o, dst, 2), c.cb);
    EXPECT_EQ(Load(o, dst, 3), c.cb);
    // other channel counts: the same type copies equal counts, nothing else is written
    memset(dst, 0x5a, sizeof dst);
    // With three channels on both sides, only a pair of equal types copies its samples. A pair of
    // different types must leave dst alone, so the comparison with src has to fail there.
    fn(dst, src, 1, 3, 3);
    const bool same = c.in->format == c.out->format;
    EXPECT_EQ(memcmp(dst, src, 3 * AudioBytesPerSample(o, 1)) == 0, same);
    if (!same) {
      EXPECT_EQ(dst[0], 0x5a);
    }
    memset(dst, 0x5a, sizeof dst);
    // Three channels into one has no mix, not even between equal types, so the fill must survive.
    fn(dst, src, 1, 1, 3);
    EXPECT_EQ(dst[0], 0x5a);
  }
  // The code 7 has no converter. It is tried on each side in turn, since a lookup that checks only
  // one side would miss the other.
  const AudioFormat bad = {44100, 7, 1};
  EXPECT_EQ(SampleConverterFor(&bad, &kS16), nullptr);
  EXPECT_EQ(SampleConverterFor(&kS16, &bad), nullptr);
}

// Scaling is by 32768 or 128 with truncation, then a clamp: 0.999 * 32768 = 32735.2 gives 32735,
// while 1.0 would give 32768 and is held at 32767. For U8 the 128 is added before truncating, so
// -1e-5 lands just below 128 and gives 127. NAN has to yield the silent level, 0 or 128.
TEST(SampleConv, FloatClampEdges) {
  const struct {
    float x;
    int s16, u8;
  } cases[] = {
      {1.0f, 32767, 255}, {-1.0f, -32768, 0}, {0.0f, 0, 128},     {0.5f, 16384, 192},   {-0.5f, -16384, 64},
      {-1e-5f, 0, 127},   {2.0f, 32767, 255}, {-2.0f, -32768, 0}, {0.999f, 32735, 255}, {NAN, 0, 128},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(FloatToS16(c.x), c.s16);
    EXPECT_EQ(FloatToU8(c.x), c.u8);
  }
}

// The second argument multiplies the sample size, so three F32 samples take 3 * 4 = 12 bytes. A
// code can also yield 0, which a caller must not divide by.
TEST(SampleConv, FormatBytes) {
  EXPECT_EQ(SampleFormatBytes(AUDIO_CODE_U8, 3), 3);
  EXPECT_EQ(SampleFormatBytes(AUDIO_CODE_S16, 3), 6);
  EXPECT_EQ(SampleFormatBytes(AUDIO_CODE_F32, 3), 12);
  EXPECT_EQ(SampleFormatBytes(0x20, 1), 8);
  EXPECT_EQ(SampleFormatBytes(0x41, 1), 0);
  EXPECT_EQ(AudioBytesPerSample(AUDIO_CODE_U8, 2), 2);
}

// A file that cannot be opened gives an empty vector, the same as an empty file, so callers have
// to check the size.
std::vector<uint8_t> ReadAll(const char *path) {
  std::vector<uint8_t> v;
  FILE *f = fopen(path, "rb");
  if (!f) return v;
  // An int, not a byte, so that the value 255 in the data stays distinct from EOF.
  int c;
  while ((c = fgetc(f)) != EOF) v.push_back((uint8_t)c);
  fclose(f);
  return v;
}

// Drives a converter as the sound loader does: input in blocks of the room,
// the rest marked last; returns every output frame.
std::vector<uint8_t> RunAll(AudioConverter *conv, const uint8_t *in, int frames, int lastEmpty = 0) {
  const int inBytes = AudioFrameBytes(ConverterInFormat(conv));
  const int outBytes = AudioFrameBytes(ConverterOutFormat(conv));
  // Room for one full call of output, the most that is requested from ConverterGet below.
  std::vector<uint8_t> out, block((size_t)ConverterFramesPerCall(conv) * outBytes);
  int pos = 0;
  // The bound turns a converter that never reaches the drained state into a test failure instead
  // of a hang.
  for (int guard = 0; guard < 1000000; ++guard) {
    const int state = ConverterState(conv);
    if (state == CONV_DRAINED) return out;
    if (state == CONV_NEEDS_INPUT) {
      const int room = ConverterInputRoom(conv);
      int n = frames - pos < room ? frames - pos : room;
      // With 1500 frames and a room of 1024, the first put takes 1024 unmarked and the second
      // takes 476 marked last. With lastEmpty set, a block that fills the room stays unmarked even
      // when it is the final one.
      int last = pos + n >= frames && !(lastEmpty && n == room);
      // All frames are in but the end is still unmarked, so an empty put carries the mark.
      if (lastEmpty && pos >= frames) n = 0, last = 1;
      const int took = ConverterPut(conv, in + (size_t)pos * inBytes, n, last);
      // n never exceeds the room, so a smaller count means that the converter refused input it had
      // asked for.
      EXPECT_EQ(took, n);
      pos += took;
    } else {
      const int got = ConverterGet(conv, block.data(), ConverterFramesPerCall(conv));
      // The state promised output, so a get that returns nothing is an error.
      EXPECT_GT(got, 0);
      out.insert(out.end(), block.begin(), block.begin() + (size_t)got * outBytes);
    }
  }
  ADD_FAILURE() << "converter never drained";
  return out;
}

TEST(AudioConverter, EightToSixteenBitMatchesSox) {
  TempWorkDir dir("tovak_conv");
  ASSERT_FALSE(dir.Path().empty());
  // Noise spreads over many sample values. 0.3 seconds at 11025 Hz in two one-byte channels is
  // about 6600 bytes, well above the 1000 checked below. The test needs sox on the path.
  ASSERT_EQ(system("sox -n -r 11025 -c 2 -b 8 -e unsigned-integer -t raw u8.raw synth 0.3 noise 2>/dev/null"),
            0);
  // -L asks for little-endian samples, which the byte comparison at the end relies on.
  ASSERT_EQ(system("sox -t raw -r 11025 -c 2 -b 8 -e unsigned-integer u8.raw -t raw -b 16 -e signed-integer "
                   "-L s16.raw 2>/dev/null"),
            0);
  const std::vector<uint8_t> u8 = ReadAll("u8.raw"), s16 = ReadAll("s16.raw");
  ASSERT_GT(u8.size(), 1000u);
  ASSERT_EQ(s16.size(), u8.size() * 2);
  const AudioFormat in = {11025, AUDIO_CODE_U8, 2}, out = {11025, AUDIO_CODE_S16, 2};
  // At 256 frames a call the data crosses many block borders, so a frame lost or repeated at a
  // border would show.
  AudioConverter *conv = ConverterCreate(&out, &in, 256, nullptr);
  ASSERT_NE(conv, nullptr);
  const std::vector<uint8_t> ours = RunAll(conv, u8.data(), (int)u8.size() / 2);
  ConverterDestroy(conv);
  EXPECT_TRUE(ours == s16);
}

TEST(AudioConverter, CreateRefusesBadFormats) {
  const AudioFormat out = {44100, AUDIO_CODE_S16, 2};
  // NAN needs a check of its own because every ordered comparison with it is false, so a plain
  // rate <= 0 would let it through. The last row is 1000 times the other side's rate. Each row is
  // tried as input and as output.
  const AudioFormat bad[] = {
      {0, AUDIO_CODE_U8, 1}, {-8000, AUDIO_CODE_U8, 1}, {NAN, AUDIO_CODE_U8, 1},
      {22050, 7, 1},         {22050, AUDIO_CODE_U8, 0}, {44100 * 1000.0, AUDIO_CODE_U8, 1},
  };
  for (const AudioFormat &in : bad) {
    SCOPED_TRACE(in.rate);
    EXPECT_EQ(ConverterCreate(&out, &in, 1024, nullptr), nullptr);
    EXPECT_EQ(ConverterCreate(&in, &out, 1024, nullptr), nullptr);
  }
  EXPECT_EQ(ConverterCreate(&out, &out, 0, nullptr), nullptr);
}

TEST(AudioConverter, EqualRatesNeedNoResampler) {
  const AudioFormat in = {44100, AUDIO_CODE_U8, 1}, out = {44100, AUDIO_CODE_S16, 2};
  AudioConverter *conv = ConverterCreate(&out, &in, 1024, nullptr);
  ASSERT_NE(conv, nullptr);
  EXPECT_EQ(ConverterInputCapacity(conv), 1024);
  EXPECT_EQ(ConverterInputRoom(conv), 1024);
  // 1500 input frames are one full block of 1024 and a rest of 476; dst holds 1024 frames of two
  // 16-bit samples.
  std::vector<uint8_t> src(1500, 200), dst(1024 * 4);
  EXPECT_EQ(ConverterPut(conv, src.data(), 1024, 0), 1024);
  EXPECT_EQ(ConverterInputRoom(conv), 0);
  EXPECT_EQ(ConverterState(conv), CONV_OUTPUT_READY);
  // The request is larger than dst, and the converter's own limit of 1024 frames per call keeps
  // the write inside it.
  EXPECT_EQ(ConverterGet(conv, dst.data(), 4096), 1024);
  // Index 1 is the right channel of the first frame, duplicated from mono: 200 * 256 - 32768 =
  // 18432.
  EXPECT_EQ(((int16_t *)dst.data())[1], 200 * 256 - 32768);
  EXPECT_EQ(ConverterState(conv), CONV_NEEDS_INPUT);
  EXPECT_EQ(ConverterPut(conv, src.data(), 476, 1), 476);
  EXPECT_EQ(ConverterGet(conv, dst.data(), 100), 100);   // at most what the caller asks
  EXPECT_EQ(ConverterGet(conv, dst.data(), 4096), 376);  // the short final block
  EXPECT_EQ(ConverterState(conv), CONV_DRAINED);
  EXPECT_EQ(ConverterPut(conv, src.data(), 10, 1), 0);  // nothing after the last input
  // A reset also clears the end mark, so a drained converter can be used again.
  ConverterReset(conv);
  EXPECT_EQ(ConverterState(conv), CONV_NEEDS_INPUT);
  ConverterDestroy(conv);
}

TEST(AudioConverter, PutRules) {
  const AudioFormat in = {22050, AUDIO_CODE_U8, 1}, out = {44100, AUDIO_CODE_S16, 2};
  ASSERT_EQ(resample_init(1, 0), 0);
  AudioConverter *conv = ConverterCreate(&out, &in, 1024, nullptr);
  ASSERT_NE(conv, nullptr);
  // The capacity is the input needed for one call of output: 1024 * 22050 / 44100 = 512.
  EXPECT_EQ(ConverterInputCapacity(conv), 512);
  EXPECT_EQ(ConverterFramesPerCall(conv), 1024);
  EXPECT_EQ(ConverterOutFormat(conv)->channels, 2);
  std::vector<uint8_t> src(600, 128);
  // A put smaller than the room is refused whole unless it is marked last; the same 100 frames are
  // accepted on the next line with the mark.
  EXPECT_EQ(ConverterPut(conv, src.data(), 100, 0), 0);
  EXPECT_EQ(ConverterPut(conv, src.data(), 100, 1), 100);
  EXPECT_EQ(ConverterPut(conv, src.data(), 100, 1), 0);
  ConverterReset(conv);
  // more than the room: the room is taken and the call is no longer the last
  EXPECT_EQ(ConverterPut(conv, src.data(), 600, 1), 512);
  std::vector<uint8_t> dst(4096 * 4);
  while (ConverterState(conv) == CONV_OUTPUT_READY) ConverterGet(conv, dst.data(), 4096);
  // Asking for input rather than being drained proves that the mark on the oversized put was
  // dropped. The remaining 600 - 512 = 88 frames then finish the stream.
  EXPECT_EQ(ConverterState(conv), CONV_NEEDS_INPUT);
  EXPECT_EQ(ConverterPut(conv, src.data(), 88, 1), 88);
  ConverterDestroy(conv);
  resample_deinit();
}

TEST(AudioConverter, FactoryFixesTheOutputSide) {
  const AudioFormat out = {48000, AUDIO_CODE_F32, 2}, in = {32000, AUDIO_CODE_S16, 1};
  int quality = 1;
  ConverterFactory *f = ConverterFactoryNew(&out, 480, &quality);
  ASSERT_NE(f, nullptr);
  quality = 7;  // the factory keeps its own copy
  AudioConverter *conv = ConverterFactoryCreate(f, &in);
  ASSERT_NE(conv, nullptr);
  EXPECT_EQ(ConverterOutFormat(conv)->rate, 48000);
  EXPECT_EQ(ConverterOutFormat(conv)->format, AUDIO_CODE_F32);
  EXPECT_EQ(ConverterInFormat(conv)->rate, 32000);
  EXPECT_EQ(ConverterFramesPerCall(conv), 480);
  // 480 * 32000 / 48000 = 320 input frames for one call of output.
  EXPECT_EQ(ConverterInputCapacity(conv), 320);
  ConverterDestroy(conv);
  const AudioFormat bad = {0, AUDIO_CODE_S16, 1};
  EXPECT_EQ(ConverterFactoryCreate(f, &bad), nullptr);
  ConverterFactoryFree(f);
}

struct RateCase {
  double inRate, outRate;
  int inChannels, outChannels;
  int frames;  // with an end other than 0: whole blocks of the input room
  int end;     // 0 a short last block; 1 a put of 0 frames marks the end; 2 the last whole block is marked
};

TEST(AudioConverter, ResampledFrameCountsLoseNoTail) {
  const RateCase cases[] = {
      {22050, 44100, 1, 2, 22050, 0}, {22050, 44100, 1, 2, 40, 1}, {22050, 44100, 2, 2, 40, 2},
      {11025, 44100, 2, 2, 11025, 0}, {48000, 44100, 2, 1, 43, 1}, {44100, 11025, 1, 1, 44100, 0},
      {22050, 44100, 1, 1, 300, 0},   {8000, 48000, 1, 1, 30, 2},
  };
  for (const RateCase &c : cases) {
    SCOPED_TRACE(std::to_string(c.inRate) + "->" + std::to_string(c.outRate) + " frames " +
                 std::to_string(c.frames));
    const AudioFormat in = {c.inRate, AUDIO_CODE_S16, c.inChannels},
                      out = {c.outRate, AUDIO_CODE_S16, c.outChannels};
    for (int quality : {0, 1}) {
      AudioConverter *conv = ConverterCreate(&out, &in, 1024, &quality);
      ASSERT_NE(conv, nullptr);
      // For 22050 to 44100 the room is 512, so 40 blocks are 20480 frames. An exact multiple
      // leaves no short block to carry the end mark, which is what end 1 and 2 test.
      const int frames = c.end ? c.frames * ConverterInputCapacity(conv) : c.frames;
      // a steady level: left 8000, right -4000 when stereo
      std::vector<int16_t> src((size_t)frames * c.inChannels);
      for (size_t i = 0; i < src.size(); ++i) src[i] = (c.inChannels == 2 && i % 2) ? -4000 : 8000;
      const std::vector<uint8_t> got = RunAll(conv, (const uint8_t *)src.data(), frames, c.end == 1);
      ConverterDestroy(conv);
      const int outFrames = (int)(got.size() / (2 * c.outChannels));
      const double want = frames * c.outRate / c.inRate;
      // Two frames of slack cover rounding at the ends; a block of output that was never flushed
      // would miss by far more.
      EXPECT_NEAR(outFrames, want, 2.0);
      // the level holds in the middle: mixed before resampling, duplicated after
      const int16_t *o = (const int16_t *)got.data();
      const int mid = outFrames / 2;
      // Stereo into mono averages the two levels: (8000 - 4000) / 2 = 2000.
      const double level = c.inChannels == 2 && c.outChannels == 1 ? 2000 : 8000;
      EXPECT_NEAR(o[mid * c.outChannels], level, 40);
      if (c.outChannels == 2) {
        // duplicated after resampling, or the right channel kept
        EXPECT_NEAR(o[mid * 2 + 1], c.inChannels == 2 ? -4000 : o[mid * 2], c.inChannels == 2 ? 40 : 0);
      }
    }
  }
}

}  // namespace
