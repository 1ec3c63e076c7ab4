// The music thread with the fake pcm plug-in library: the command queue and
// its batches (passes run on the test's thread), and playback through the
// music hook, which the test calls as SDL's audio thread would.
#include "audio/BGMThread.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <mutex>
#include <string>
#include <vector>

#include "MusicTestSupport.h"
#include "audio/BGM.h"
#include "audio/BGMLocal.h"
#include "audio/plugins/FakePcmPlugin.h"
#include "support/TempWorkDir.h"

using music_test::Group;
using music_test::LogMark;
using music_test::WaitFor;

namespace {

const ::testing::Environment *const kDir =
    ::testing::AddGlobalTestEnvironment(new TempWorkDirEnv("tovak_bgmthread"));

const int kFrames = 1024;  // per block
// Two channels of two bytes each make 4 bytes a frame, so a block is 4096 bytes.
const int kPayload = kFrames * 4;
const AudioFormat kOut = {44100.0, 73, 2};

// Stands in for SDL's audio thread: its lock and the installed hook.
struct FakeAudio {
  // One shared instance is needed because the hook table holds plain function pointers, which
  // cannot carry an object.
  std::mutex lock;
  BGMMixFn fn = nullptr;
  int hooks = 0;
  static FakeAudio &Get() {
    static FakeAudio a;
    return a;
  }
  // This takes the lock itself, and std::mutex is not recursive, so the hook must not be installed
  // by a thread that already holds it through Lock.
  static void Hook(BGMMixFn fn, void *) {
    std::lock_guard<std::mutex> g(Get().lock);
    Get().fn = fn;
    Get().hooks++;
  }
  static void Lock(void) { Get().lock.lock(); }
  static void Unlock(void) { Get().lock.unlock(); }
  // One call of the audio device for len bytes.
  std::vector<short> Pull(int len) {
    // The buffer starts as silence, so with no hook installed, or one that writes nothing, the
    // caller gets zeros.
    std::vector<short> out((size_t)len / 2, 0);
    // Holding the lock during the callback means that code between Lock and Unlock never overlaps
    // with the mixing.
    std::lock_guard<std::mutex> g(lock);
    if (fn) fn(nullptr, (unsigned char *)out.data(), len);
    return out;
  }
};
const BGMAudioHooks kHooks = {FakeAudio::Hook, FakeAudio::Lock, FakeAudio::Unlock};

void *FakeLib(void) {
  // The library is opened once and never closed, so its state and table stay valid for the whole
  // run. Loading the same file again through BGMInit gives the same instance, which lets the tests
  // see and steer the plug-in's counters and flags.
  static void *lib = dlopen(TOVAK_BINARY_DIR "/test-plugins/fakepcm.so", RTLD_NOW | RTLD_LOCAL);
  return lib;
}
FakePcmState *Fake(void) {
  auto get = (FakePcmGetStateFn)dlsym(FakeLib(), "FakePcmGetState");
  return get ? get() : nullptr;
}
const BGMSubsystem *FakeTable(void) {
  auto get = (BGMGetSubsystemFn)dlsym(FakeLib(), "getBGMSubsystem");
  return get ? get() : nullptr;
}

// The tick stays where a test puts it, so time never advances by itself.
int g_tick = 0;
int Tick(void) { return g_tick; }

BGMSpec MusicRequest(const char *path, int loop = 0) {
  BGMSpec s = {};
  snprintf(s.path, sizeof s.path, "%s", path);
  s.volume = 100;
  s.loop = loop;
  // -1 means no loop point, as in a request read from settings.
  s.loopStart = -1;
  s.loopEnd = -1;
  return s;
}

BGMThreadStatus Status(void) {
  BGMThreadStatus st;
  BGMThreadGetStatus(&st);
  return st;
}

// The ramp file, written with capitals: the request's lower-cased path still
// finds it.
void WriteRamp(int frames) {
  // The result is ignored because the folder already exists on later calls.
  mkdir("Music", 0755);
  // The file holds only the frame count as text, from which the fake plug-in makes its samples.
  music_test::WriteFile("Music/Ramp.RAMP", std::to_string(frames));
}

// ---- command batches, passes run here --------------------------------------

class BGMQueue : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(FakeTable(), nullptr);
    BGMSetAudioHooks(&kHooks);
    BGMSetTickSource(Tick);
    g_tick = 0;
    BGMInitParams params = {kOut, nullptr};
    ASSERT_EQ(FakeTable()->init(&params, nullptr, nullptr), 0);
    ASSERT_TRUE(BGMRegisterWithExtensions(FakeTable(), NULL));
    ASSERT_TRUE(BGMConverterFactoryNew(&kOut, kFrames, 0));
    // The manual start leaves the passes to the test, so nothing is processed between a post and
    // the next BGMThreadPass, and the status can be checked right after it.
    ASSERT_EQ(BGMThreadInitManual(&kOut, kFrames), 0);
    WriteRamp(100000);
  }
  void TearDown() override {
    // The thread side is stopped first because music that is still open uses the converter factory
    // and the registered plug-in, which are released next.
    BGMThreadStop();
    BGMConverterFactoryFree();
    BGMUnregisterAll();
    BGMSetTickSource(NULL);
    BGMSetAudioHooks(NULL);
  }
  static void Post(int time, int command, int bits) {
    BGMPayload p;
    p.bits = bits;
    // Posting is done with the queue locked. PostPlay relies on the same lock to keep the commands
    // of one request together.
    BGMQueueLock();
    BGMPostCommand(time, command, p, 0);
    BGMQueueUnlock();
  }
  static void PostPlay(int time, const char *path, int loop = 0) {
    BGMSpec s = MusicRequest(path, loop);
    BGMQueueLock();
    BGMPostLoadAndPlay(&s, time);
    BGMQueueUnlock();
  }
};

TEST_F(BGMQueue, TheSeventeenthPostIsDropped) {
  LogMark log;
  BGMSpec s = MusicRequest("music/ramp.ramp");
  BGMQueueLock();
  // A post returns 0 when it was queued and 1 when it was dropped. No pass runs in between, so the
  // queue can only fill up.
  for (int i = 0; i < BGM_QUEUE_CAPACITY; i++) EXPECT_EQ(BGMPostLoad(&s, 3), 0) << i;
  EXPECT_EQ(BGMPostLoad(&s, 3), 1);
  BGMQueueUnlock();
  EXPECT_TRUE(log.Has("BGM command queue capacity exceeded at time 3"));
}

TEST_F(BGMQueue, CommandsOfOneTickRunAsOneBatch) {
  PostPlay(5, "music/ramp.ramp");
  Post(5, BGMCMD_PAUSE, BGM_PAUSE_GAME);
  Post(6, BGMCMD_RESUME, BGM_PAUSE_GAME);
  // This pass takes both commands stamped 5 and leaves the one stamped 6. The music therefore
  // counts as playing while it is paused, until the second pass resumes it.
  BGMThreadPass(0);
  BGMThreadStatus st = Status();
  EXPECT_TRUE(st.playing);
  EXPECT_EQ(st.pauseReasons, BGM_PAUSE_GAME);
  EXPECT_TRUE(st.hooked);
  BGMThreadPass(0);
  EXPECT_EQ(Status().pauseReasons, 0);
}

TEST_F(BGMQueue, AnEarlierStampBehindABatchIsStillServed) {
  Post(50, BGMCMD_STOP_UNLOAD, 0);
  PostPlay(3, "music/ramp.ramp");  // the tick started again
  // Batches follow the order of posting, not the size of the stamp. If the queue waited for the
  // lowest or a later time, a tick counter that starts again would leave the play command stuck
  // behind 50.
  BGMThreadPass(0);
  EXPECT_FALSE(Status().playing);
  BGMThreadPass(0);
  EXPECT_TRUE(Status().playing);
}

TEST_F(BGMQueue, PauseReasonsAddUp) {
  PostPlay(1, "music/ramp.ramp");
  BGMThreadPass(0);
  BlockRing *ring = BGMState()->ring;
  EXPECT_EQ(ring->hookPaused.load(), 0);
  // Each reason is a bit, and the hook stays paused until the last bit is gone: resuming the game
  // leaves the focus bit set, so wantPaused is still 1 in the third step.
  struct Step {
    int command, bits, wantReasons, wantPaused;
  } steps[] = {
      {BGMCMD_GLOBAL_PAUSE, BGM_PAUSE_FOCUS, BGM_PAUSE_FOCUS, 1},
      {BGMCMD_PAUSE, BGM_PAUSE_GAME, BGM_PAUSE_FOCUS | BGM_PAUSE_GAME, 1},
      {BGMCMD_RESUME, BGM_PAUSE_GAME, BGM_PAUSE_FOCUS, 1},  // still away
      {BGMCMD_GLOBAL_RESUME, BGM_PAUSE_FOCUS, 0, 0},
  };
  int t = 2;
  for (const Step &s : steps) {
    // A new stamp for each step keeps every command in a batch of its own.
    Post(t++, s.command, s.bits);
    BGMThreadPass(0);
    EXPECT_EQ(Status().pauseReasons, s.wantReasons) << BGMCommandNames[s.command];
    EXPECT_EQ(ring->hookPaused.load(), s.wantPaused) << BGMCommandNames[s.command];
  }
  EXPECT_EQ(BGMGlobalPauseReasons(), 0);
}

TEST_F(BGMQueue, APrebufferedMusicFillsTheRingAndWaitsForItsResume) {
  BGMSpec s = MusicRequest("music/ramp.ramp");
  BGMQueueLock();
  BGMPostLoad(&s, 1);
  BGMPostPrebuffer(1);
  BGMQueueUnlock();
  BGMThreadPass(0);
  BlockRing *ring = BGMState()->ring;
  EXPECT_TRUE(Status().playing);
  EXPECT_EQ(Status().pauseReasons, BGM_PAUSE_GAME);
  // More passes than the ring has blocks, to show that decoding stops at a full ring and does not
  // overwrite blocks that have not been played.
  for (int i = 0; i < 40; i++) BGMThreadPass(0);
  EXPECT_EQ(ring->written.load(), BGM_RING_BLOCKS);  // full, and nothing taken
  EXPECT_EQ(ring->hookPaused.load(), 1);
  Post(2, BGMCMD_RESUME, BGM_PAUSE_GAME);
  BGMThreadPass(0);
  EXPECT_EQ(ring->hookPaused.load(), 0);
  std::vector<short> first = FakeAudio::Get().Pull(kPayload);
  // The ramp starts at 1, so this value shows that no block was lost while the music waited.
  EXPECT_EQ(first[0], 1);  // from the first block
}

TEST_F(BGMQueue, TheSameMusicInAnotherCaseIsLeftPlaying) {
  PostPlay(1, "music/ramp.ramp", 1);
  BGMThreadPass(0);
  // The plug-in counts its loads, which tells a skipped request from music that was loaded again
  // and sounds the same.
  int loads = Fake()->loads;
  LogMark log;
  PostPlay(2, "MUSIC/Ramp.ramp", 1);
  BGMThreadPass(0);
  EXPECT_TRUE(log.Has("attempting load and start...nothing to do!\n"));
  EXPECT_EQ(Fake()->loads, loads);
  EXPECT_TRUE(Status().playing);
  PostPlay(3, "music/ramp.ramp", 0);  // another loop flag loads again
  BGMThreadPass(0);
  EXPECT_EQ(Fake()->loads, loads + 1);
}

TEST_F(BGMQueue, FailuresAreLoggedAndNothingPlays) {
  struct Case {
    const char *path;
    const char *log;
  } cases[] = {
      {"music/none.ramp", "Couldn't open BGM file music/none.ramp!\n"},
      {"music/ramp.xyz", "playback system not found for music/ramp.xyz!"},
  };
  int t = 1;
  // Neither a missing file nor an unknown extension may stop the passes; the next request is
  // handled as usual.
  for (const Case &c : cases) {
    LogMark log;
    PostPlay(t++, c.path);
    BGMThreadPass(0);
    EXPECT_TRUE(log.Has(c.log)) << c.path;
    EXPECT_FALSE(Status().playing) << c.path;
  }
  LogMark log;
  Post(t, BGMCMD_UNUSED, 0);
  BGMThreadPass(0);
  EXPECT_TRUE(log.Has("Invalid BGM command: 10\n"));
}

// ---- playback on the music thread --------------------------------------------

int FakeDevice(AudioFormat *out, int *frames) {
  *out = kOut;
  *frames = kFrames;
  return 1;
}

class BGMPlayback : public ::testing::Test {
 protected:
  // Here BGMInit starts the real music thread, so results arrive later and the tests poll for them
  // with WaitFor. The master volume is 80.
  void SetUp() override {
    BGMSetAudioHooks(&kHooks);
    BGMSetDeviceFormatSource(FakeDevice);
    BGMSetPluginDir(TOVAK_BINARY_DIR "/test-plugins");
    Group g("[Music]\nplugin = fake, fakepcm.so\n", "Music");
    BGMPluginConfig *list = BGMParsePluginConfig(g.f);
    ASSERT_EQ(BGMInit(list, BGM_RESAMPLE_LIBRESAMPLE, 0, 80), 1);
    BGMFreePluginConfig(list);
  }
  void TearDown() override {
    BGMShutdown();
    // The hooks are removed only after the shutdown, while no music thread is left that could call
    // them.
    BGMSetAudioHooks(NULL);
    // The library stays loaded between tests, so a stall left set would carry over to the next
    // one. The access is atomic because the flag is shared with the plug-in on the music thread.
    __atomic_store_n(&Fake()->stall, 0, __ATOMIC_RELAXED);
  }
};

TEST_F(BGMPlayback, TheRampPlaysEveryFrameOnceThenSilence) {
  // 20 * 1024 + 357 = 20837 frames.
  const int total = 20 * kFrames + 357;  // the last block is a part one
  WriteRamp(total);
  // The device asks for 4096, 2400 and 6000 bytes: exactly a block, less than one, and more than
  // one, so a call can end inside a block or run across a border.
  for (int len : {kPayload, 600 * 4, 1500 * 4}) {
    LogMark log;
    BGMSpec s = MusicRequest("music/ramp.ramp");
    ASSERT_EQ(BGMLoadAndPlay(&s), 0);
    std::vector<short> heard;  // left channel, silence left out
    bool ended = WaitFor(
        [&] {
          for (short v : FakeAudio::Get().Pull(len)) {
            // Zero can be left out safely because the ramp's own values start at 1; zeros are the
            // gaps before, between and after the blocks.
            if (v != 0) heard.push_back(v);
          }
          // Both conditions are needed: all samples have been heard, and the thread has noticed
          // the end. Each poll stands for one device call.
          return (int)heard.size() >= 2 * total && !Status().playing;
        },
        20000);
    ASSERT_TRUE(ended) << len << ": heard " << heard.size() / 2 << " of " << total;
    ASSERT_EQ((int)heard.size(), 2 * total) << len;
    for (int n = 0; n < total; n++) {
      // Frame 0 is 1 and frame 20836 is 20837, so a lost, repeated or swapped frame shows up at
      // its own index.
      ASSERT_EQ(heard[2 * n], n % 30000 + 1) << len << " frame " << n;
      ASSERT_EQ(heard[2 * n + 1], n % 30000 + 1) << len << " frame " << n;
    }
    for (short v : FakeAudio::Get().Pull(len)) ASSERT_EQ(v, 0);
    EXPECT_FALSE(log.Has("unexpected decoder underrun")) << len;
  }
}

TEST_F(BGMPlayback, VolumeIsScaledByTheMasterVolume) {
  WriteRamp(1000000);
  BGMSpec s = MusicRequest("music/ramp.ramp", 1);
  ASSERT_EQ(BGMLoadAndPlay(&s), 0);
  // The request's volume of 100 is scaled by the master volume: 100 * 80 / 100 = 80. Setting 50
  // below gives 50 * 80 / 100 = 40.
  EXPECT_TRUE(WaitFor([] { return Status().playing && Status().volume == 80; }));
  BGMSetVolume(50);
  EXPECT_TRUE(WaitFor([] { return Status().volume == 40; }));
  BGMSetMasterVolume(40);  // re-applies the music's own volume
  EXPECT_TRUE(WaitFor([] { return Status().volume == 40 && BGMMasterVolume() == 40; }));
}

TEST_F(BGMPlayback, TheWindowFocusPausesOrMutesByTheBackgroundMode) {
  // A long looping piece, so that the music cannot end by itself while the focus changes are being
  // checked.
  WriteRamp(1000000);
  BGMSpec s = MusicRequest("music/ramp.ramp", 1);
  ASSERT_EQ(BGMLoadAndPlay(&s), 0);
  ASSERT_TRUE(WaitFor([] { return Status().playing; }));
  BGMSetBackgroundMode(BGM_BACKGROUND_PAUSE);
  BGMPostFocus(0);
  EXPECT_TRUE(WaitFor([] { return Status().pauseReasons == BGM_PAUSE_FOCUS; }));
  // A focus pause is also kept apart from the current music's status, in the global reasons, and
  // both must be cleared when the focus returns.
  EXPECT_EQ(BGMGlobalPauseReasons(), BGM_PAUSE_FOCUS);
  BGMPostFocus(1);
  EXPECT_TRUE(WaitFor([] { return Status().pauseReasons == 0 && BGMGlobalPauseReasons() == 0; }));
  BGMSetBackgroundMode(BGM_BACKGROUND_MUTE);
  BGMPostFocus(0);
  EXPECT_TRUE(WaitFor([] { return Status().muted == 1; }));
  // Muting is not a pause: the music runs on and only its sound is gone.
  EXPECT_EQ(Status().pauseReasons, 0);
  for (short v : FakeAudio::Get().Pull(kPayload)) ASSERT_EQ(v, 0);  // muted blocks play as silence
  BGMPostFocus(1);
  EXPECT_TRUE(WaitFor([] { return Status().muted == 0; }));
  BGMSetBackgroundMode(BGM_BACKGROUND_PLAY);
  BGMPostFocus(0);
  // A few device calls give a wrong mute or pause time to appear before the checks.
  for (int i = 0; i < 5; i++) FakeAudio::Get().Pull(kPayload);
  EXPECT_EQ(Status().muted, 0);
  EXPECT_EQ(BGMGlobalPauseReasons(), 0);
}

TEST_F(BGMPlayback, AStalledDecoderNeverHoldsUpShutDown) {
  WriteRamp(1000000);
  // The stall is set before the load, so the decoder is held up from the start of this music.
  __atomic_store_n(&Fake()->stall, 1, __ATOMIC_RELAXED);
  BGMSpec s = MusicRequest("music/ramp.ramp");
  ASSERT_EQ(BGMLoadAndPlay(&s), 0);
  EXPECT_TRUE(WaitFor([] { return Status().playing; }));
  // The device keeps calling during the stall, and each call must return without waiting for the
  // decoder.
  for (int i = 0; i < 50; i++) FakeAudio::Get().Pull(kPayload);
  // The check is that this call returns at all; a shutdown that waited for the decoder would hang
  // here.
  BGMShutdown();
  EXPECT_FALSE(BGMIsRunning());
}

}  // namespace
