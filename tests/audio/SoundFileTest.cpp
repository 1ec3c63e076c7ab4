// Sound sets, sound containers and WAV loading through both resample methods,
// on WAVs made by sox and odd ones from our writer.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audio/Sound.h"
#include "audio/SoundFile.h"
#include "core/Log.h"
#include "core/Stream.h"
#include "support/SffWriter.h"
#include "support/SndWriter.h"
#include "support/TempWorkDir.h"

namespace {

// Frames of a chunk in the 44,100 Hz stereo signed 16-bit device format.
int Frames(const Mix_Chunk *chunk) { return (int)(chunk->alen / 4); }

// At the default 22,050 Hz a sound doubles its frame count on loading: 100 frames become 200 in
// the device format.
std::vector<uint8_t> Wav(int frames, int channels = 1, int bits = 16, unsigned rate = 22050) {
  WavSpec spec;
  spec.channels = channels;
  spec.bits = bits;
  spec.rate = rate;
  spec.data = WavSquare(spec, frames);
  return WavWrite(spec);
}

// Takes the bytes by value because the memory stream wants a writable buffer. The chunk outlives
// stream and buffer; the caller frees it with SoundChunkFree.
Mix_Chunk *LoadBytes(std::vector<uint8_t> bytes) {
  MFstream *s = MFstreamOpenMem(bytes.data(), (int)bytes.size());
  Mix_Chunk *chunk = SoundLoadWav(s);
  EXPECT_EQ(MFstreamTell(s), 0);  // the stream is left where it was
  MFstreamClose(s);
  return chunk;
}

// Returns the status of system, so 0 is success; just the error output is hidden.
int Shell(const std::string &cmd) { return system((cmd + " 2>/dev/null").c_str()); }

// soxi -s prints the number of samples per channel, which is the frame count. -1 stands for a
// command that did not start or printed no number.
long SoxFrames(const std::string &path) {
  FILE *p = popen(("soxi -s " + path).c_str(), "r");
  if (!p) return -1;
  long n = -1;
  if (fscanf(p, "%ld", &n) != 1) n = -1;
  pclose(p);
  return n;
}

// Every test runs once per resample method, which SetUp passes to SoundInit as the parameter.
// Input is made by sox or by the WAV and SND writers, loaded, and judged by its frame count in the
// 44,100 Hz stereo device format. Expectations that depend on the converter branch on Resampled.
// The temporary directory is a member, so it exists before SetUp and outlasts TearDown.
class SoundFileTest : public testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.Path().empty());
    ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0);
    const SoundInitParams p = {8, 44100, GetParam(), 0};
    ASSERT_EQ(SoundInit(16, 2, 10, &p), 1);
  }
  void TearDown() override {
    // The sound system closes before the SDL library it runs on.
    SoundShutdown();
    SDL_Quit();
  }
  bool Resampled() const { return GetParam() == SND_RESAMPLE_LIBRESAMPLE; }
  TempWorkDir dir{"tovak_snd"};
};

TEST_P(SoundFileTest, SoxWavsLoadInTheDeviceFormat) {
  // SDL's own converter is exact only for rates a power of two apart
  const struct {
    const char *args;
    bool loads, sdlExact;
  } cases[] = {
      {"-r 11025 -c 1 -b 8 -e unsigned-integer", true, true},
      {"-r 22050 -c 2 -b 16 -e signed-integer", true, true},
      {"-r 44100 -c 2 -b 16 -e signed-integer", true, true},
      {"-r 48000 -c 1 -b 16 -e signed-integer", true, false},
      {"-r 22050 -c 1 -b 24 -e signed-integer", false, true},
  };
  int i = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.args);
    // The declarators are evaluated in order, so both names get the same number and i goes up only
    // after the second.
    const std::string in = "in" + std::to_string(i) + ".wav", ref = "ref" + std::to_string(i++) + ".wav";
    ASSERT_EQ(Shell(std::string("sox -n ") + c.args + " " + in + " synth 0.37 sine 440"), 0);
    // sox converts the same input to the device format, which gives an independent frame count to
    // compare with.
    ASSERT_EQ(Shell("sox " + in + " -r 44100 -c 2 -b 16 " + ref), 0);
    SoundSet *set = SoundLoadFile(in.c_str());
    if (!c.loads) {
      EXPECT_EQ(set, nullptr);
      EXPECT_STRNE(ErrorTextGet(), "");
      continue;
    }
    ASSERT_NE(set, nullptr) << ErrorTextGet();
    EXPECT_EQ(SoundSetCount(set), 1);
    Mix_Chunk *chunk = SoundSetFind(set, 0, 0);
    ASSERT_NE(chunk, nullptr);
    // The rates 11,025, 22,050 and 44,100 are factors of 4, 2 and 1 from the device. For 48,000
    // under SDL's converter only the loading is checked, not the length.
    if (Resampled() || c.sdlExact) {
      EXPECT_NEAR(Frames(chunk), SoxFrames(ref), 2);
    }
    SoundSetFree(set);
  }
  EXPECT_EQ(SoundLoadFile("in0.mp3"), nullptr);
  EXPECT_EQ(SoundLoadFile("absent.wav"), nullptr);
}

TEST_P(SoundFileTest, OddWavs) {
  // Negative, so it cannot be mistaken for a frame count.
  enum { FAILS = -1 };
  struct Case {
    const char *name;
    WavSpec spec;
    int frames;  // written
    int want;    // device frames loaded, or FAILS
  };
  // Builds a default WavSpec with one change, so each row of the table names just what is odd
  // about it.
  auto spec = [](auto change) {
    WavSpec s;
    change(s);
    return s;
  };
  const int n = 300;
  std::vector<Case> cases = {
      {"fmt 16", spec([](WavSpec &) {}), n, 2 * n},
      {"fmt 18", spec([](WavSpec &s) { s.fmtSize = 18; }), n, 2 * n},
      {"fmt 20", spec([](WavSpec &s) { s.fmtSize = 20; }), n, 2 * n},
      {"odd junk first", spec([](WavSpec &s) { s.junkFirst = 3; }), n, 2 * n},
      {"data before fmt", spec([](WavSpec &s) { s.dataBeforeFmt = true; }), n, FAILS},
      {"rate 0", spec([](WavSpec &s) { s.rate = 0; }), n, FAILS},
      {"3 channels", spec([](WavSpec &s) { s.channels = 3; }), n, FAILS},
      {"12 bits", spec([](WavSpec &s) { s.bits = 12; }), n, FAILS},
      {"not PCM", spec([](WavSpec &s) {
         s.formatTag = 3;
         s.bits = 32;
       }),
       n, FAILS},
      {"fmt too short", spec([](WavSpec &s) { s.fmtSize = 14; }), n, FAILS},
      {"data size past the end", spec([](WavSpec &s) { s.dataSizeOverride = 0x7fffffff; }), n, 2 * n},
      {"data size 2^32 - 2", spec([](WavSpec &s) { s.dataSizeOverride = 0xfffffffeLL; }), n, 2 * n},
      {"huge junk", spec([](WavSpec &s) { s.junkFirst = 0; }), n, FAILS},
  };
  for (Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A square wave cannot be laid out for rate 0, and 3 channels are to be refused anyway, so the
    // samples come from a plain mono spec while the header keeps the odd values.
    if (c.spec.rate == 0 || c.spec.channels == 3) {
      WavSpec plain = c.spec;
      plain.rate = 22050;
      plain.channels = 1;
      c.spec.data = WavSquare(plain, c.frames);
    } else if (c.spec.bits == 8 || c.spec.bits == 16) {
      c.spec.data = WavSquare(c.spec, c.frames);
    } else {
      // For the other sample sizes the content does not matter: 4 filler bytes a frame, 1,200 for
      // 300 frames.
      c.spec.data.assign((size_t)c.frames * 4, 0x11);
    }
    std::vector<uint8_t> bytes = WavWrite(c.spec);
    // Offset 16 is the size field of the first chunk: 12 bytes of RIFF header plus the 4-byte
    // chunk id.
    if (std::string(c.name) == "huge junk") memset(&bytes[16], 0xff, 4);  // a chunk size of 2^32 - 1
    // Cleared for each case, so a text found after a failure comes from this load and not from the
    // case before.
    ErrorTextClear();
    Mix_Chunk *chunk = LoadBytes(bytes);
    if (c.want == FAILS) {
      EXPECT_EQ(chunk, nullptr);
      EXPECT_STRNE(ErrorTextGet(), "");
    } else {
      ASSERT_NE(chunk, nullptr) << ErrorTextGet();
      // Doubling the rate is exact with SDL's converter; the resampler may be 2 frames off.
      EXPECT_NEAR(Frames(chunk), c.want, Resampled() ? 2 : 0);
    }
    SoundChunkFree(chunk);
  }
}

TEST_P(SoundFileTest, FarRates) {
  // SDL's converter takes rates up to 16 times apart; the resampler up to 256
  const struct {
    // The rates sit on both sides of the limits. 44,100 / 2,756 is just over 16 and 44,100 / 2,757
    // just under; 705,600 is exactly 16 times 44,100, so 100 frames shrink to 6.25. 50 Hz is 882
    // times apart, too far for either method.
    unsigned rate;
    int sdlFrames, resampledFrames;
  } cases[] = {
      {2756, -1, 1600}, {2757, 1600, 1600}, {50, -1, -1}, {705600, 6, 6}, {705601, -1, 6},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.rate);
    WavSpec spec;
    spec.rate = c.rate;
    spec.data = WavSquare(spec, 100);
    Mix_Chunk *chunk = LoadBytes(WavWrite(spec));
    const int want = Resampled() ? c.resampledFrames : c.sdlFrames;
    if (want < 0) {
      EXPECT_EQ(chunk, nullptr);
    } else {
      ASSERT_NE(chunk, nullptr) << ErrorTextGet();
      // The margin grows with the length: 322 frames for 1,600, but about 3 for 6.
      EXPECT_NEAR(Frames(chunk), want, 0.2 * want + 2);
    }
    SoundChunkFree(chunk);
  }
}

TEST_P(SoundFileTest, EmptyWav) {
  WavSpec s;
  // Rate and channels already match the device, so the missing data is the only special thing
  // about this file.
  s.rate = 44100;
  s.channels = 2;
  Mix_Chunk *chunk = LoadBytes(WavWrite(s));
  ASSERT_NE(chunk, nullptr) << ErrorTextGet();
  if (Resampled()) {
    EXPECT_EQ(chunk->alen, 0u);  // an empty chunk
  } else {
    ASSERT_EQ(chunk->alen, 4u);  // repaired to one frame of silence
    EXPECT_EQ(((const Sint16 *)chunk->abuf)[0], 0);
  }
  SoundChunkFree(chunk);
}

TEST_P(SoundFileTest, Containers) {
  // Three different lengths, so a frame count tells which sound was found: 200 device frames for
  // a, 400 for b and 100 for c.
  const std::vector<uint8_t> a = Wav(100), b = Wav(200, 2), c = Wav(50, 1, 8);
  SoundSet *set = nullptr;
  // a duplicate key keeps both sounds; lookups find the first
  ASSERT_TRUE(TestWriteFile("dup.snd", SndWrite({{1, 0, a}, {1, 1, b}, {1, 0, c}})));
  set = SoundLoadFile("dup.snd");
  ASSERT_NE(set, nullptr) << ErrorTextGet();
  EXPECT_EQ(SoundSetCount(set), 3);
  ASSERT_NE(SoundSetFind(set, 1, 0), nullptr);
  // 200 frames is a; the later sound under the same key, c, would give 100.
  EXPECT_NEAR(Frames(SoundSetFind(set, 1, 0)), 200, 2);
  EXPECT_NEAR(Frames(SoundSetFind(set, 1, 1)), 400, 2);
  EXPECT_EQ(SoundSetFind(set, 2, 0), nullptr);
  SoundSetFree(set);

  ASSERT_TRUE(TestWriteFile("empty.snd", SndWrite({})));
  set = SoundLoadFile("empty.snd");
  ASSERT_NE(set, nullptr);
  // No sounds is a valid set with count 0, unlike a failed load, which gives null.
  EXPECT_EQ(SoundSetCount(set), 0);
  SoundSetFree(set);

  // the same file read whole into memory first
  SoundSetBufferedRead(1);
  set = SoundLoadFile("dup.snd");
  // Switched back before the ASSERT, which could return and leave buffered reading on for later
  // loads.
  SoundSetBufferedRead(0);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(SoundSetCount(set), 3);
  SoundSetFree(set);

  // inside a zip entry
  ASSERT_EQ(Shell("zip -q pack.zip dup.snd"), 0);
  // The entry was stored as dup.snd, so the lookup inside the zip ignores case.
  MFstream *zip = MFstreamOpenZip("pack.zip", "DUP.SND");
  ASSERT_NE(zip, nullptr);
  set = SndFileRead(zip);
  MFstreamClose(zip);
  ASSERT_NE(set, nullptr) << ErrorTextGet();
  EXPECT_EQ(SoundSetCount(set), 3);
  SoundSetFree(set);

  // at an offset of a memory stream: offsets count from the container's start
  std::vector<uint8_t> block(777, 0x42);
  const std::vector<uint8_t> snd = SndWrite({{5, 6, b}});
  // The block must be complete before the stream opens on it, since insert can move the vector's
  // memory.
  block.insert(block.end(), snd.begin(), snd.end());
  MFstream *mem = MFstreamOpenMem(block.data(), (int)block.size());
  ASSERT_EQ(MFstreamSeek(mem, 777, 0), 0);
  set = SndFileRead(mem);
  // The reader returns to where the container began, 777, not to the start of the stream.
  EXPECT_EQ(MFstreamTell(mem), 777);
  MFstreamClose(mem);
  ASSERT_NE(set, nullptr) << ErrorTextGet();
  EXPECT_NE(SoundSetFind(set, 5, 6), nullptr);
  SoundSetFree(set);
}

TEST_P(SoundFileTest, BadContainersFailWhole) {
  const std::vector<uint8_t> a = Wav(100), empty = SndWrite({});
  // Same idea as spec in OddWavs: a default layout with one field bent.
  auto layout = [](auto change) {
    SndLayout l;
    change(l);
    return l;
  };
  const struct {
    const char *name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"byte 11 not 0", SndWrite({{1, 0, a}}, layout([](SndLayout &l) { l.signatureByte11 = 'X'; }))},
      {"0x7fffffff sounds",
       SndWrite({{1, 0, a}}, layout([](SndLayout &l) { l.countOverride = 0x7fffffff; }))},
      {"more sounds than written", SndWrite({{1, 0, a}}, layout([](SndLayout &l) { l.countOverride = 2; }))},
      {"negative count", SndWrite({{1, 0, a}}, layout([](SndLayout &l) { l.countOverride = 0x80000000; }))},
      {"first offset outside",
       SndWrite({{1, 0, a}}, layout([](SndLayout &l) { l.firstOffsetOverride = 0x7ffffff0; }))},
      {"length past the end",
       SndWrite({{1, 0, a}}, layout([](SndLayout &l) { l.lengthOverride = 0x7fffffff; }))},
      {"length 2^31", SndWrite({{1, 0, a}}, layout([](SndLayout &l) { l.lengthOverride = 0x80000000LL; }))},
      {"offsets loop back",
       SndWrite({{1, 0, a}, {1, 1, a}}, layout([](SndLayout &l) { l.nextOffsetOverride = 512; }))},
      {"a bad sound", SndWrite({{1, 0, a}, {1, 1, std::vector<uint8_t>(a.begin(), a.begin() + 20)}})},
      {"short header", std::vector<uint8_t>(empty.begin(), empty.begin() + 100)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = c.bytes;
    MFstream *s = MFstreamOpenMem(bytes.data(), (int)bytes.size());
    ErrorTextClear();
    SoundSet *set = SndFileRead(s);
    // The position is restored on failure as well.
    EXPECT_EQ(MFstreamTell(s), 0);
    MFstreamClose(s);
    // One bad sound fails the whole container: in the "a bad sound" case the first WAV is good and
    // the second is cut to 20 bytes, yet no partial set comes back.
    EXPECT_EQ(set, nullptr);
    EXPECT_STRNE(ErrorTextGet(), "");
    SoundSetFree(set);
  }
}

INSTANTIATE_TEST_SUITE_P(Methods, SoundFileTest, testing::Values(SND_RESAMPLE_SDL, SND_RESAMPLE_LIBRESAMPLE),
                         [](const testing::TestParamInfo<int> &i) {
                           // The method number indexes the name table. gtest accepts only letters,
                           // digits and underscores in these suffixes, and they must differ.
                           return std::string(SoundResampleMethodNames[i.param]);
                         });

}  // namespace
