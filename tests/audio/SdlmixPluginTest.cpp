// The sdlmix subsystem over SDL_mixer on the dummy audio driver, with a
// module and a MIDI file written by the content generator.
#include "audio/plugins/SdlmixPlugin.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>

#include "MusicTestSupport.h"
#include "audio/BGM.h"
#include "core/Stream.h"
#include "support/TempWorkDir.h"

using music_test::WaitFor;

namespace {

// gtest takes ownership; the variable exists so that the registration runs before main, ahead of
// the suite's first file.
const ::testing::Environment *const kDir =
    ::testing::AddGlobalTestEnvironment(new TempWorkDirEnv("tovak_sdlmix"));

// Runs the content generator for one piece, kind being mod or mid; true means the script exited
// with 0.
bool Make(const char *kind, const char *out, bool shortPiece) {
  std::string cmd = std::string("python3 " TOVAK_SOURCE_DIR "/scripts/content/make_music.py ") + kind + " " +
                    out + (shortPiece ? " --short" : "");
  return system(cmd.c_str()) == 0;
}

const char *Lookup(void *options, const char *key) {
  for (const char *const *kv = (const char *const *)options; kv && kv[0]; kv += 2)
    if (strcmp(kv[0], key) == 0) return kv[1];
  return NULL;
}

// Atomic because SDL_mixer can report the end of the music from its audio thread while the test
// thread polls.
std::atomic<int> g_calls{0};
void Finished(void *) { g_calls++; }

// The audio device and the generated tunes are shared by the suite, while each test gets a fresh
// instance from SetUp. Load replaces the current file and returns the plugin's status, and the
// tests then compare the plugin's answers with what SDL_mixer reports. Unlike a decoding plugin,
// this one hands out no PCM: SDL_mixer plays the music itself.
class SdlmixPlugin : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Must come before SDL_Init, which picks the driver. The 0 keeps a driver already named in the
    // environment.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0);
    ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024), 0) << Mix_GetError();
    ASSERT_TRUE(Make("mod", "Tune.MOD", false));
    ASSERT_TRUE(Make("mid", "Tune.MID", false));
    ASSERT_TRUE(Make("mod", "short.mod", true));
    ASSERT_TRUE(Make("mid", "short.mid", true));
    music_test::WriteFile("tune.ogg", "OggS not really");
  }
  static void TearDownTestSuite() {
    Mix_CloseAudio();
    SDL_Quit();
  }
  void SetUp() override {
    t_ = SdlmixPluginTable();
    BGMInitParams params = {{44100, 73, 2}, (void *)options_};
    BGMHostCallbacks host = {BGMExtensionOf, BGMLoopInfo, NULL};
    ASSERT_EQ(t_->init(&params, &host, Lookup), 0);
    inst_ = t_->create();
    ASSERT_NE(inst_, nullptr);
    // The counter is global, so a count from an earlier test would carry over.
    g_calls = 0;
  }
  void TearDown() override {
    if (inst_) t_->destroy(inst_);
    if (file_) MFstreamClose(file_);
  }
  int Load(const char *path, int loop = 0) {
    if (file_) MFstreamClose(file_);
    file_ = MFstreamOpen(path, "rb");
    // -1 means the file did not open, which keeps it apart from the plugin's own statuses.
    if (!file_) return -1;
    BGMStreamCallbacks s = {file_, nullptr, nullptr, nullptr, nullptr};
    BGMSpec req = {};
    snprintf(req.path, sizeof req.path, "%s", path);
    req.loop = loop;
    req.volume = 100;
    BGMLoadResult res;
    // A value load must overwrite: pcm has to be 0 afterwards, even when the file is refused.
    res.pcm = 7;
    int r = t_->load(inst_, &s, &req, &res);
    EXPECT_EQ(res.pcm, 0);
    return r;
  }

  const char *options_[5] = {"midivolume", "50", "modvolume", "-3", NULL};
  const BGMSubsystem *t_ = nullptr;
  void *inst_ = nullptr;
  MFstream *file_ = nullptr;
};

TEST_F(SdlmixPlugin, LoadsModulesAndMidiByExtension) {
  struct Case {
    const char *path;
    int status, type;
  } cases[] = {
      {"Tune.MOD", 0, SDLMIX_MODULE},
      {"Tune.MID", 0, SDLMIX_MIDI},
      {"tune.ogg", 4, SDLMIX_UNKNOWN},  // named to this subsystem, still refused
  };
  for (const Case &c : cases) {
    EXPECT_EQ(Load(c.path), c.status) << c.path;
    if (c.status == 0) {
      EXPECT_EQ(SdlmixInstType(inst_), c.type) << c.path;
    }
  }
  EXPECT_STREQ(t_->errorText(inst_, 4), "Error attempting to load the file.");
}

TEST_F(SdlmixPlugin, TypeByExtension) {
  struct Case {
    const char *ext;
    int type;
  } cases[] = {{"MOD", SDLMIX_MODULE}, {"xm", SDLMIX_MODULE},  {"midi", SDLMIX_MIDI},
               {"Mid", SDLMIX_MIDI},   {"mp3", SDLMIX_MP3},    {"wav", SDLMIX_WAV},
               {"vorbis", SDLMIX_OGG}, {"mo", SDLMIX_UNKNOWN}, {"it,xm", SDLMIX_UNKNOWN}};
  // Case does not matter, but the whole name must match: "mo" is only a prefix of mod, and "it,xm"
  // is a list, not an extension.
  for (const Case &c : cases) EXPECT_EQ(SdlmixTypeOf(c.ext), c.type) << c.ext;
}

TEST_F(SdlmixPlugin, TypeVolumesAndMuting) {
  ASSERT_EQ(Load("Tune.MID"), 0);
  t_->setVolume(inst_, 100);
  // SDL_mixer's full volume is 128; at volume 100 and the midivolume option of 50 percent that
  // gives 64.
  EXPECT_EQ(SdlmixLastMixerVolume(), 64);
  t_->setMuted(inst_, 1);
  EXPECT_EQ(SdlmixLastMixerVolume(), 0);
  t_->setMuted(inst_, 0);
  // Unmuting brings the volume back without another setVolume.
  EXPECT_EQ(SdlmixLastMixerVolume(), 64);
  ASSERT_EQ(Load("Tune.MOD"), 0);
  t_->setVolume(inst_, 100);
  EXPECT_EQ(SdlmixLastMixerVolume(), 0);  // a negative type volume counts as 0
}

TEST_F(SdlmixPlugin, StopFiresNoCallbackAndTheEndDoes) {
  t_->setFinishedCallback(inst_, Finished, nullptr);
  ASSERT_EQ(Load("Tune.MOD"), 0);
  ASSERT_EQ(t_->play(inst_), 0);
  EXPECT_EQ(t_->isPlaying(inst_), 1);
  t_->stop(inst_);
  // Leaves time for a late callback to arrive before the count is checked.
  SDL_Delay(100);
  EXPECT_EQ(g_calls.load(), 0);
  for (const char *path : {"short.mod", "short.mid"}) {
    g_calls = 0;
    ASSERT_EQ(Load(path), 0) << path;
    ASSERT_EQ(t_->play(inst_), 0);
    EXPECT_TRUE(WaitFor([] { return g_calls.load() == 1; }, 10000)) << path;
    // Start values that differ from the expected ones, so decode must write both.
    int state = 0, bytes = 5;
    t_->decode(inst_, nullptr, 0, &bytes, &state);
    EXPECT_EQ(state, 1) << path;  // the finished flag
    EXPECT_EQ(bytes, 0);
  }
}

TEST_F(SdlmixPlugin, StartPausedStartsOnceAtResume) {
  ASSERT_EQ(Load("Tune.MOD", 1), 0);
  t_->startPaused(inst_);
  EXPECT_EQ(t_->isPaused(inst_), 1);
  // Mix_PlayingMusic also counts paused music, so 0 shows that nothing was started yet.
  EXPECT_EQ(Mix_PlayingMusic(), 0);
  // A pause on top of startPaused must not call for a second resume.
  t_->pause(inst_);
  t_->resume(inst_);
  EXPECT_EQ(Mix_PlayingMusic(), 1);
  EXPECT_EQ(t_->isPaused(inst_), 0);
  // 1 is the refusal; after stop the same call returns 0.
  EXPECT_EQ(t_->setLoop(inst_, 0), 1);  // not while playing
  t_->stop(inst_);
  EXPECT_EQ(t_->setLoop(inst_, 0), 0);
  EXPECT_EQ(t_->play(nullptr), 3);
}

TEST_F(SdlmixPlugin, OneInstanceAtATime) {
  // A second create is refused while inst_ lives, and destroy frees the place for a new one.
  EXPECT_EQ(t_->create(), nullptr);
  t_->destroy(inst_);
  inst_ = t_->create();
  EXPECT_NE(inst_, nullptr);
}

}  // namespace
