// The mpg123 subsystem against the mpg123 program's own decode of an MP3
// that lame encoded from a sox sine.
#include "audio/plugins/Mp3Plugin.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "MusicTestSupport.h"
#include "audio/BGM.h"
#include "audio/BGMLocal.h"
#include "audio/BGMThread.h"
#include "core/Stream.h"
#include "support/TempWorkDir.h"

namespace {

// Registered while static objects are built, so gtest sets it up before SetUpTestSuite writes
// files by bare name; gtest owns and deletes the object.
const ::testing::Environment *const kDir =
    ::testing::AddGlobalTestEnvironment(new TempWorkDirEnv("tovak_mp3"));

const int kFrameBytes = 4;  // 16-bit stereo

// The data chunk of a WAV file.
std::string WavData(const std::string &wav) {
  // Chunks start after the 12 bytes of RIFF id, size and WAVE id. Each has an 8-byte head and is
  // padded to an even length: a fmt chunk of 16 bytes at 12 puts the next one at 12 + 8 + 16 = 36.
  size_t p = 12;
  while (p + 8 <= wav.size()) {
    unsigned size;
    memcpy(&size, wav.data() + p + 4, 4);
    // substr stops at the end of the string, so a size larger than the rest of the file yields
    // just what is there.
    if (wav.compare(p, 4, "data") == 0) return wav.substr(p + 8, size);
    p += 8 + size + (size & 1);
  }
  return "";
}

bool Shell(const std::string &cmd) { return system((cmd + " >/dev/null 2>&1").c_str()) == 0; }

int StreamRead(void *d, int s, int c, void *f) { return MFstreamRead(d, s, c, (MFstream *)f); }
int StreamSeek(void *f, int o, int w) { return MFstreamSeek((MFstream *)f, o, w); }
int StreamTell(void *f) { return MFstreamTell((MFstream *)f); }
int StreamEof(void *f) { return MFstreamEof((MFstream *)f); }

// Walks a flat list of key, value pairs up to a NULL key. The kv test covers Start's default of no
// options, where the pointer itself is null.
const char *Lookup(void *options, const char *key) {
  for (const char *const *kv = (const char *const *)options; kv && kv[0]; kv += 2)
    if (strcmp(kv[0], key) == 0) return kv[1];
  return NULL;
}

void Finished(void *user) { (*(int *)user)++; }

// Each test takes the same path: Start fills t_ and makes inst_, Load opens file_ and plays it
// through the stream callbacks, Decode pulls PCM, and TearDown releases it all. The expected bytes
// are cut from ref_, which is made once for the suite. The helpers that use ASSERT return void
// because that macro leaves the function with a plain return.
class Mp3Plugin : public ::testing::Test {
 protected:
  static std::string ref_;  // mpg123's decode of sine.mp3

  static void SetUpTestSuite() {
    // The channels carry different tones, 440 and 660 Hz, so swapped or merged channels would not
    // match the reference. 1.5 s at 44,100 Hz is 66,150 frames.
    ASSERT_TRUE(Shell("sox -n -r 44100 -c 2 -b 16 sine.wav synth 1.5 sine 440 sine 660"));
    ASSERT_TRUE(Shell("lame --quiet -b 128 sine.wav sine.mp3"));
    ASSERT_TRUE(Shell("mpg123 -q -w ref.wav sine.mp3"));
    ASSERT_TRUE(Shell("sox -n -r 44100 -c 2 -b 16 empty.wav trim 0 0 && lame --quiet empty.wav empty.mp3"));
    ref_ = WavData(music_test::ReadFile("ref.wav"));
    // Keeps the comparisons from passing on nothing: WavData returns an empty string when it finds
    // no data chunk.
    ASSERT_GT(ref_.size(), 60000u * kFrameBytes);
  }

  void Start(const char **options = nullptr, double rate = 44100) {
    t_ = Mp3PluginTable();
    BGMInitParams params = {{rate, 73, 2}, (void *)options};
    ASSERT_EQ(t_->init(&params, nullptr, Lookup), 0);
    inst_ = t_->create();
    ASSERT_NE(inst_, nullptr);
  }
  // Loads file with the loop settings and starts it.
  void Load(const char *file, int loop, int start, int end) {
    // Overwrites file_ without closing it, so a test that loads twice on one instance closes the
    // old file first.
    file_ = MFstreamOpen(file, "rb");
    ASSERT_NE(file_, nullptr);
    // A member rather than a local, so the address given to load stays valid after this function
    // returns.
    stream_ = BGMStreamCallbacks{file_, StreamRead, StreamSeek, StreamTell, StreamEof};
    BGMSpec req = {};
    snprintf(req.path, sizeof req.path, "%s", file);
    req.loop = loop;
    req.loopStart = start;
    req.loopEnd = end;
    BGMLoadResult res = {};
    ASSERT_EQ(t_->load(inst_, &stream_, &req, &res), 0);
    EXPECT_EQ(res.pcm, 1);
    ASSERT_EQ(t_->play(inst_), 0);
  }
  // Decodes in pieces of chunk bytes until want bytes or the end -> the bytes.
  std::string Decode(size_t want, int *lastState, int chunk = 4096, int maxCalls = 100000) {
    std::string out;
    std::string buf((size_t)chunk, '\0');
    *lastState = 1;
    // State 2 is the end and 1 means more can follow. maxCalls stops the loop when decode keeps
    // returning no bytes and never reports the end.
    for (int i = 0; i < maxCalls && out.size() < want && *lastState != 2; i++) {
      int got = 0;
      EXPECT_EQ(t_->decode(inst_, &buf[0], chunk, &got, lastState), 0);
      out.append(buf, 0, (size_t)got);
    }
    // The last piece can overshoot: with want 352,816 and full pieces of 4,096, 87 calls give
    // 356,352 bytes, which are cut back here.
    return out.substr(0, std::min(out.size(), want));
  }
  void TearDown() override {
    // The instance goes before the file its callbacks read from, and the subsystem shuts down
    // last.
    if (inst_) t_->destroy(inst_);
    if (file_) MFstreamClose(file_);
    if (t_) t_->shutdown();
  }

  const BGMSubsystem *t_ = nullptr;
  void *inst_ = nullptr;
  MFstream *file_ = nullptr;
  BGMStreamCallbacks stream_ = {};
};
std::string Mp3Plugin::ref_;

TEST_F(Mp3Plugin, UnloopedDecodeEqualsTheMpg123Program) {
  Start();
  int calls = 0;
  t_->setFinishedCallback(inst_, Finished, &calls);
  Load("sine.mp3", 0, -1, -1);
  AudioFormat f = {};
  t_->getOutputFormat(inst_, &f);
  EXPECT_EQ(f.rate, 44100);
  EXPECT_EQ(f.format, 73);
  EXPECT_EQ(f.channels, 2);
  int state = 0;
  // 1,024 and 1,000 frames a call: the decoded bytes must not depend on the piece size.
  for (int chunk : {4096, 1000 * kFrameBytes}) {
    // Asks for 100,000 bytes more than exist, so Decode can stop only at state 2 or at its call
    // limit, and surplus output would show in the size.
    std::string got = Decode(ref_.size() + 100000, &state, chunk);
    EXPECT_EQ(state, 2);
    ASSERT_EQ(got.size(), ref_.size()) << chunk;
    EXPECT_TRUE(got == ref_) << chunk;
    // The callback was set once, before the first Load, and must fire once in the second round
    // too.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(t_->isPlaying(inst_), 0);
    // again from the start
    calls = 0;
    MFstreamClose(file_);
    file_ = nullptr;
    Load("sine.mp3", 0, -1, -1);
  }
}

TEST_F(Mp3Plugin, LoopsAreSampleExact) {
  const int n = (int)(ref_.size() / kFrameBytes);
  struct Case {
    int start, end;
    int wrapStart, wrapEnd;  // what the loop becomes in frames
  } cases[] = {
      {10000, 30000, 10000, 30000}, {0, -1, 0, n},
      {20000, n + 5000, 20000, n},  // past the end: wraps at the real end
      {n + 10, -1, 0, n},           // a start beyond the end wraps to the start
      {5000, 5000, 5000, n},        // an end equal to the start is no end
  };
  for (const Case &c : cases) {
    Start();
    int calls = 0;
    t_->setFinishedCallback(inst_, Finished, &calls);
    Load("sine.mp3", 1, c.start, c.end);
    // The first pass runs from frame 0 to wrapEnd, then the frames from wrapStart up to but not
    // including wrapEnd repeat. For 10000 to 30000 that is 120,000 bytes, then 80,000 bytes per
    // pass.
    std::string want = ref_.substr(0, (size_t)c.wrapEnd * kFrameBytes);
    std::string pass =
        ref_.substr((size_t)c.wrapStart * kFrameBytes, (size_t)(c.wrapEnd - c.wrapStart) * kFrameBytes);
    while (want.size() < 3 * ref_.size()) want += pass;
    int state = 0;
    // With full pieces of 3,000 frames, the 10000 to 30000 case wraps first on a piece boundary,
    // at 30,000, and next inside the 17th piece, at 50,000.
    std::string got = Decode(want.size(), &state, 3000 * kFrameBytes);
    EXPECT_EQ(state, 1) << c.start << "," << c.end;
    ASSERT_EQ(got.size(), want.size()) << c.start << "," << c.end;
    size_t diff = 0;
    while (diff < got.size() && got[diff] == want[diff]) diff++;
    EXPECT_EQ(diff, got.size()) << c.start << "," << c.end << ": first difference at frame "
                                << diff / kFrameBytes;
    // A wrap is not an end, so the finished callback stays silent.
    EXPECT_EQ(calls, 0);
    // Each case does its own Start, so it is torn down by hand. Clearing the two pointers keeps
    // the fixture's TearDown from releasing them a second time.
    TearDown();
    inst_ = nullptr;
    file_ = nullptr;
  }
}

TEST_F(Mp3Plugin, ALoopWithoutFramesEnds) {
  // A file with no samples, and loop points that meet on one frame at half
  // the source rate (1001 and 1002 both become 501).
  struct Case {
    const char *file;
    const char *ntom;
    double rate;
    int start, end;
  } cases[] = {
      {"empty.mp3", "0", 44100, 0, -1},
      {"sine.mp3", "1", 22050, 1001, 1002},
  };
  for (const Case &c : cases) {
    const char *options[] = {"ntom", c.ntom, NULL, NULL};
    Start(options, c.rate);
    int calls = 0;
    t_->setFinishedCallback(inst_, Finished, &calls);
    Load(c.file, 1, c.start, c.end);
    int state = 0;
    // Only the final state matters here. The limit of 1,000 calls makes a loop that spins without
    // frames fail the test instead of hanging it.
    Decode(10 * ref_.size(), &state, 4096, 1000);
    EXPECT_EQ(state, 2) << c.file;
    EXPECT_EQ(calls, 1) << c.file;
    TearDown();
    inst_ = nullptr;
    file_ = nullptr;
  }
}

TEST_F(Mp3Plugin, NtomScalesLoopPointsToTheOutputRate) {
  ASSERT_TRUE(Shell("sox -n -r 22050 -c 2 -b 16 low.wav synth 3 sine 300 && lame --quiet low.wav low.mp3"));
  const char *options[] = {"ntom", "1", NULL, NULL};
  Start(options, 44100);
  // The points count source frames: 22,050 and 44,100 at 22,050 Hz are seconds 1 and 2, hence
  // 44,100 and 88,200 in the output.
  Load("low.mp3", 1, 22050, 44100);
  AudioFormat f = {};
  t_->getOutputFormat(inst_, &f);
  EXPECT_EQ(f.rate, 44100);
  int start = 0, end = 0;
  t_->getLoopPoints(inst_, &start, &end);
  EXPECT_EQ(start, 22050);  // as given
  EXPECT_EQ(end, 44100);
  // the first pass ends at frame 88,200 of the output, then frame 44,100 follows
  int state = 0;
  // Four frames more than the first pass, so the tail comes from after the wrap.
  std::string first = Decode(88200 * kFrameBytes + 4 * kFrameBytes, &state);
  std::string again = first.substr(88200 * kFrameBytes, 4 * kFrameBytes);
  EXPECT_EQ(again, first.substr(44100 * kFrameBytes, 4 * kFrameBytes));
}

TEST_F(Mp3Plugin, ErrorTexts) {
  Start();
  EXPECT_STREQ(t_->errorText(nullptr, 2), "mpg123 internal error");
  EXPECT_STRNE(t_->errorText(inst_, 2), "mpg123 internal error");  // the library's own text
  EXPECT_STREQ(t_->errorText(nullptr, 4), "file not loaded or plugin not initiated");
  EXPECT_STREQ(t_->errorText(nullptr, 6), "libmpg123.so.0 not found");
  // A code without a text gives NULL, not an empty string.
  EXPECT_EQ(t_->errorText(nullptr, 7), nullptr);
  EXPECT_EQ(t_->play(inst_), 4);  // nothing loaded
  int got = 0, state = 0;
  char buf[16];
  EXPECT_EQ(t_->decode(inst_, buf, sizeof buf, &got, &state), 4);
}

}  // namespace

// ---- through the music thread and its ring -----------------------------------

namespace {

std::mutex g_audio;
BGMMixFn g_hook = nullptr;
// Takes g_audio itself, and std::mutex is not recursive, so calling this between AudioLock and
// AudioUnlock would deadlock.
void HookMusic(BGMMixFn fn, void *) {
  std::lock_guard<std::mutex> g(g_audio);
  g_hook = fn;
}
void AudioLock(void) { g_audio.lock(); }
void AudioUnlock(void) { g_audio.unlock(); }
// Same rate and channel count as sine.mp3, so the decode can reach the ring without conversion.
int Device(AudioFormat *out, int *frames) {
  *out = AudioFormat{44100, 73, 2};
  *frames = 1024;
  return 1;
}

TEST_F(Mp3Plugin, TheRingPlaysTheDecodeUnchanged) {
  const BGMAudioHooks hooks = {HookMusic, AudioLock, AudioUnlock};
  BGMSetAudioHooks(&hooks);
  BGMSetDeviceFormatSource(Device);
  music_test::Group g("[Music]\nplugin = mpg123\n", "Music");
  BGMPluginConfig *list = BGMParsePluginConfig(g.f);
  ASSERT_EQ(BGMInit(list, BGM_RESAMPLE_LIBRESAMPLE, 0, 100), 1);
  BGMFreePluginConfig(list);
  BGMSpec req = {};
  snprintf(req.path, sizeof req.path, "sine.mp3");
  req.volume = 100;
  req.loopStart = req.loopEnd = -1;
  ASSERT_EQ(BGMLoadAndPlay(&req), 0);
  // Pull a block only when one is written, so no starvation silence enters.
  BlockRing *ring = BGMState()->ring;
  std::string heard;
  auto playing = [] {
    BGMThreadStatus st;
    BGMThreadGetStatus(&st);
    return st.playing;
  };
  ASSERT_TRUE(music_test::WaitFor([&] { return ring->written.load() >= 2; }));
  bool done = music_test::WaitFor(
      [&] {
        // Both are running counts, so the ring holds a block whenever written is ahead of taken.
        if (ring->written.load() > ring->taken.load()) {
          // 4,096 bytes are the 1,024 frames Device reports. The 0x55 fill makes bytes the hook
          // leaves untouched differ from both music and silence.
          std::string block(4096, '\x55');
          std::lock_guard<std::mutex> lock(g_audio);
          if (g_hook) g_hook(nullptr, (unsigned char *)&block[0], (int)block.size());
          heard += block;
        }
        return !playing() && heard.size() >= ref_.size();
      },
      20000);
  // Shutdown and the hook resets come before the ASSERT, which returns on failure and would
  // otherwise leave the music thread with a pointer to the local hooks.
  BGMShutdown();
  BGMSetAudioHooks(NULL);
  BGMSetDeviceFormatSource(NULL);
  ASSERT_TRUE(done) << heard.size() << " of " << ref_.size();
  EXPECT_TRUE(heard.substr(0, ref_.size()) == ref_);
  EXPECT_EQ(heard.find_first_not_of('\0', ref_.size()), std::string::npos) << "silence after the end";
}

}  // namespace
