// The sample game's music through the whole music system on SDL's dummy
// audio driver: the stage's MP3 (resampled into the ring, which SDL's audio
// thread drains through the music hook) and the title's module (played by
// SDL_mixer itself).
#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "MusicTestSupport.h"
#include "audio/BGM.h"
#include "audio/BGMLocal.h"
#include "audio/BGMThread.h"
#include "audio/Sound.h"
#include "support/TempWorkDir.h"

using music_test::Group;
using music_test::LogMark;
using music_test::WaitFor;

namespace {

BGMThreadStatus Status(void) {
  BGMThreadStatus st;
  BGMThreadGetStatus(&st);
  return st;
}

TEST(SampleMusic, TheStageAndTitleMusicPlay) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  TempWorkDir dir("tovak_samplemusic");
  ASSERT_FALSE(dir.Path().empty());
  ASSERT_EQ(symlink(TOVAK_SOURCE_DIR "/game/sound", "sound"), 0);
  SoundInitParams sp = {8, 44100, SND_RESAMPLE_LIBRESAMPLE, 0};
  ASSERT_EQ(SoundInit(16, 2, 11, &sp), 1);

  Group cfg(music_test::ReadFile(TOVAK_SOURCE_DIR "/game/data/tovak.cfg"), "Music");
  BGMPluginConfig *list = BGMParsePluginConfig(cfg.f);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(BGMInit(list, BGM_RESAMPLE_LIBRESAMPLE, 0, 100), 1);
  BGMFreePluginConfig(list);

  Group stage(music_test::ReadFile(TOVAK_SOURCE_DIR "/game/stages/terrace.def"), "Music");
  BGMSpec req;
  ASSERT_EQ(BGMReadSpec("bgmusic", &req, stage.f, "bgmvolume", "bgmloop", "bgmloopstart", "bgmloopend"), 1);
  LogMark log;
  ASSERT_EQ(BGMLoadAndPlay(&req), 0);
  ASSERT_TRUE(WaitFor([] { return Status().playing && Status().hooked; })) << log.Since();
  int taken = BGMState()->ring->taken.load();
  EXPECT_TRUE(WaitFor([taken] { return BGMState()->ring->taken.load() >= taken + 20; }, 10000))
      << "the ring is not drained";
  for (const char *fault : {"Error", "underrun", "starvation"}) EXPECT_FALSE(log.Has(fault)) << log.Since();

  // The title screen's music keys, until the screen pack names them.
  Group title("[Music]\ntitle.bgm = Sound/Title.mod\ntitle.bgm.volume = 80\n", "Music");
  ASSERT_EQ(BGMReadSpecKeys(title.f, "title.bgm", &req), 1);
  ASSERT_EQ(BGMLoadAndPlay(&req), 0);
  EXPECT_TRUE(WaitFor([] { return Status().playing && !Status().hooked && Mix_PlayingMusic(); }))
      << log.Since();
  EXPECT_DOUBLE_EQ(Status().volume, 80);

  BGMShutdown();
  EXPECT_FALSE(BGMIsRunning());
  EXPECT_EQ(Mix_PlayingMusic(), 0);
  SoundShutdown();
  LogPrintf("close log");
}

}  // namespace
