// A character's sound file, loaded from a folder and from a zip archive into
// an open effects device, and the failures that stop the load.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "audio/Sound.h"
#include "audio/SoundFile.h"
#include "characters/CharDef.h"
#include "core/Log.h"
#include "support/SndWriter.h"
#include "support/TempWorkDir.h"
#include "support/TestChar.h"

namespace {

// Builds a small two-sound file in memory, puts it into a test character's folder or archive, and
// loads that character while the sound device is open. SetUp starts SDL audio before the mixer and
// then installs the hooks that read and free sounds; TearDown closes the two in reverse order. A
// loaded character is a local of the test body, so it is freed before TearDown runs. The
// environment is registered by a static initialiser, before the test run starts.
const ::testing::Environment *const kEnv =
    ::testing::AddGlobalTestEnvironment(new TempWorkDirEnv("tovak_charsound"));

struct CharDefDeleter {
  // unique_ptr calls this only for a non-null pointer, so a failed load frees nothing here.
  void operator()(CharDef *d) const { CharFreeDef(d); }
};
using CharDefPtr = std::unique_ptr<CharDef, CharDefDeleter>;

std::vector<uint8_t> Snd() {
  WavSpec spec;
  spec.data = WavSquare(spec, 441);
  const std::vector<uint8_t> wav = WavWrite(spec);
  return SndWrite({{0, 0, wav}, {11, 0, wav}});
}

class CharSoundTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0);
    const SoundInitParams p = {8, 44100, SND_RESAMPLE_LIBRESAMPLE, 0};
    ASSERT_EQ(SoundInit(16, 2, 10, &p), 1);
    CharSetSoundHooks(SndFileRead, SoundSetFree);
    game.gameCoord = CoordSpace{640.0f, 480.0f, 0.75f, 319.0f, 239.0f};
    game.soundOn = 1;
  }
  void TearDown() override {
    SoundShutdown();
    SDL_Quit();
  }
  // Each call starts from emptied folders, so files of an earlier load can't stand in for the new
  // ones. The checks are EXPECT because gtest's ASSERT macros need a function returning void.
  CharDefPtr Load(const std::vector<uint8_t> &snd, bool zipped) {
    TestCharFiles c = TestCharDefault();
    EXPECT_TRUE(c.Replace(kTestCharDef, "anim = tamsk.air\n", "anim = tamsk.air\nsound = tamsk.snd\n"));
    c.files["tamsk.snd"] = snd;
    EXPECT_EQ(0, system("rm -rf chars src && mkdir -p chars"));
    ErrorTextClear();
    if (!zipped) {
      EXPECT_TRUE(TestCharWrite(c, "chars/tamsk"));
      return CharDefPtr(CharLoad(&game, "chars/tamsk", kTestCharDef));
    }
    EXPECT_TRUE(TestCharWrite(c, "src/tamsk"));
    EXPECT_TRUE(TestCharZip("src/tamsk", "chars/tamsk.zip"));
    return CharDefPtr(CharLoad(&game, "chars/tamsk.zip", kTestCharDef));
  }
  CharLoadSettings game{};
};

TEST_F(CharSoundTest, SoundsLoadFromFolderAndZip) {
  for (bool zipped : {false, true}) {
    SCOPED_TRACE(zipped ? "zip" : "folder");
    CharDefPtr def = Load(Snd(), zipped);
    ASSERT_TRUE(def) << ErrorTextGet();
    ASSERT_NE(def->sounds, nullptr);
    EXPECT_EQ(SoundSetCount(def->sounds), 2);
    EXPECT_NE(SoundSetFind(def->sounds, 11, 0), nullptr);  // the KO cry
  }
}

TEST_F(CharSoundTest, OffOrBrokenSounds) {
  std::vector<uint8_t> broken = Snd();
  // One changed byte makes the reader refuse the file, and the whole character then fails to load
  // instead of going on silently.
  broken[11] = 'X';
  CharDefPtr def = Load(broken, false);
  EXPECT_FALSE(def);
  EXPECT_STREQ("Can't load tamsk.snd", ErrorTextGet());
  game.soundOn = 0;
  // The same damaged file no longer matters once sound is off.
  def = Load(broken, false);
  ASSERT_TRUE(def) << ErrorTextGet();
  EXPECT_EQ(def->sounds, nullptr);
  // without the sound layer's reader the file is not read either
  game.soundOn = 1;
  CharSetSoundHooks(nullptr, nullptr);
  def = Load(broken, false);
  ASSERT_TRUE(def) << ErrorTextGet();
  EXPECT_EQ(def->sounds, nullptr);
}

}  // namespace
