/*
 * Checks how the options are read from data/tovak.cfg and written back to it. The fixture writes a
 * small configuration, allocates the game variables and then runs ConfigLoad, OptionsSetDefaults
 * and OptionsLoad, in that order. Tests then look at gGameVars and the shared key tables, or
 * change them, call OptionsSave and compare the text on disk. Cases that end the program run in a
 * child process, so the parent can go on to examine the folder.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <string>

#include "FrontendTestDir.h"
#include "audio/Sound.h"
#include "core/Input.h"
#include "core/KeyCodes.h"
#include "core/Log.h"
#include "core/Path.h"
#include "core/TxtParse.h"
#include "frontend/Config.h"
#include "frontend/GameVars.h"

namespace {

// The comments, blanks and order matter as much as the values: the save test compares the whole
// text. A key edited here must also be edited in the swap() calls and in the volume cases.
const char kConfig[] =
    "; test configuration\n"
    "[Rules]\n"
    "GameType = Match\n"
    "[Config]\n"
    "[Video]\n"
    "[Sound]\n"
    "MasterVolume = 100   ; all of it\n"
    "WavVolume = 0\n"
    "BGMVolume = 50.25\n"
    "[Misc]\n"
    "[Arcade]\n"
    "[Input]\n"
    "P1.UseKeyboard = 1\n"
    "P1.Joystick.type = 0   ; off\n"
    "P2.Joystick.type = 1\n"
    "[P1 Keys]\n"
    "Jump = 273\n"
    "A = 0          ; not set\n"
    "[P1 Joystick]\n"
    "Jump = 3\n"
    "B = 0\n"
    "[Options]\n"
    "; what the options screen changes\n"
    "Difficulty = 4 ; 1..8\n"
    "Life = 100\n"
    "Time = 99\n"
    "GameSpeed = 0\n"
    "Motif = data/tarvo/System.def\n"
    "Team.1VS2Life = 0\n"
    "Team.LoseOnKO = 0\n";

class OptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ErrorTextClear();
    InputKeys *k = InputKeysGet();
    // TearDown leaves the key tables alone, so they are zeroed here to keep a value from an
    // earlier test from passing as a loaded one.
    memset(k->keys, 0, sizeof k->keys);
    memset(k->joy, 0, sizeof k->joy);
    memset(k->activeJoy, 0, sizeof k->activeJoy);
    k->noJoy = 1;  // no pads are opened: the enabled flags stay as configured
    FrontendTestDir::Write("data/tovak.cfg", kConfig);
    ASSERT_TRUE(GameVarsAlloc());
    ASSERT_EQ(1, ConfigLoad()) << ErrorTextGet();
    OptionsSetDefaults();
    OptionsLoad();
  }
  void TearDown() override {
    free(gGameVars);
    gGameVars = nullptr;
  }
  FrontendTestDir dir_;
};

TEST_F(OptionsTest, LoadReadsOptionsVolumesAndKeys) {
  const GameVars *g = gGameVars;
  EXPECT_EQ(4, g->options.difficulty);
  EXPECT_EQ(99, g->options.time);
  EXPECT_STREQ("data/tarvo/", FileFindGetMotifDir());
  EXPECT_STREQ("System.def", g->motifFile);
  // 100 and 0 stay apart from their rounded neighbours
  EXPECT_EQ(101, g->options.volume[0]);
  // A configured 0 loads as -1 and 100 as 101, while 50.25 loads as plain 50.
  EXPECT_EQ(-1, g->options.volume[1]);
  EXPECT_EQ(50, g->options.volume[2]);
  EXPECT_EQ(1, g->hitOptions);
  EXPECT_EQ(273, InputKeysGet()->keys[0][BUTTON_UP]);
  // A key written as 0 loads as 512, the unset value, and so does START, which has no line in the
  // file. For joystick buttons the unset value is 128.
  EXPECT_EQ(512, InputKeysGet()->keys[0][BUTTON_A]);
  EXPECT_EQ(512, InputKeysGet()->keys[1][BUTTON_START]);
  EXPECT_EQ(3, InputKeysGet()->joy[0][BUTTON_UP]);
  EXPECT_EQ(128, InputKeysGet()->joy[0][BUTTON_B]);
  EXPECT_EQ(0, InputKeysGet()->joyEnabled[0]);
  EXPECT_EQ(1, InputKeysGet()->joyEnabled[1]);
  // The configured button is 3, but player 1's joystick type is 0, so the active table holds the
  // unset value.
  EXPECT_EQ(128, InputKeysGet()->activeJoy[0][BUTTON_UP]);
}

TEST_F(OptionsTest, MissingMotifMeansTheDefaultScreenPack) {
  std::string text = kConfig;
  // SetUp has already loaded data/tarvo/, so the second OptionsLoad has to replace that folder and
  // not just leave it alone.
  text.erase(text.find("Motif = "), strlen("Motif = data/tarvo/System.def\n"));
  FrontendTestDir::Write("data/tovak.cfg", text);
  OptionsLoad();
  EXPECT_STREQ("data/", FileFindGetMotifDir());
  EXPECT_STREQ("system.def", gGameVars->motifFile);
}

TEST_F(OptionsTest, SaveWritesInPlaceKeepingLayout) {
  GameVars *g = gGameVars;
  g->options.difficulty = 7;
  g->options.life = 150;
  g->options.teamLoseOnKO = 1;
  g->options.volume[2] = 60;  // 50.25 -> 60.25, the fraction survives
  g->options.joystickType[0] = 1;
  InputKeysGet()->keys[0][BUTTON_UP] = 119;
  InputKeysGet()->keys[0][BUTTON_A] = 512;  // unset is written as 0
  InputKeysGet()->joy[0][BUTTON_UP] = 128;
  InputKeysGet()->joy[0][BUTTON_B] = 6;
  OptionsSave();

  std::string expected = kConfig;
  // Replaces the first match only, so the search text must be long enough to be unique. A failed
  // ASSERT leaves just the lambda, and the test runs on to the final comparison.
  auto swap = [&expected](const char *from, const char *to) {
    size_t at = expected.find(from);
    ASSERT_NE(std::string::npos, at) << from;
    expected.replace(at, strlen(from), to);
  };
  swap("Difficulty = 4 ; 1..8", "Difficulty = 7 ; 1..8");
  swap("Life = 100\n", "Life = 150\n");
  swap("Team.LoseOnKO = 0", "Team.LoseOnKO = 1");
  swap("BGMVolume = 50.25", "BGMVolume = 60.25");
  swap("P1.Joystick.type = 0   ; off", "P1.Joystick.type = 1   ; off");
  swap("Jump = 273", "Jump = 119");
  // Both lines are matched together to reach the joystick section. The unset button 128 is written
  // as 0.
  swap("Jump = 3\nB = 0", "Jump = 0\nB = 6");
  EXPECT_EQ(expected, FrontendTestDir::Read("data/tovak.cfg"));
  // 100 and 0 were written back unchanged
  EXPECT_DOUBLE_EQ(100.0, g->volume.master);
  EXPECT_DOUBLE_EQ(0.0, g->volume.sfx);
  EXPECT_DOUBLE_EQ(60.25, g->volume.music);
  EXPECT_DOUBLE_EQ(0.0, SndGetVolume());  // the sound effects follow the saved volumes
}

TEST_F(OptionsTest, SaveVolumesFromOptions) {
  struct Case {
    double before;
    int option;
    const char *written;
  };
  // An option equal to the rounded old volume keeps the exact value: 49.75 rounds to 50, so option
  // 50 writes 49.75. Otherwise the difference is added: 60 against 50 turns 50.25 into 60.25. The
  // blank ending each text stops "100" from matching a longer number.
  const Case cases[] = {
      {100.0, 101, "MasterVolume = 100 "},  {100.0, -1, "MasterVolume = 0 "},
      {50.25, 50, "MasterVolume = 50.25 "}, {50.25, 60, "MasterVolume = 60.25 "},
      {49.75, 50, "MasterVolume = 49.75 "}, {30.0, 101, "MasterVolume = 100 "},
  };
  for (const Case &c : cases) {
    gGameVars->volume.master = c.before;
    gGameVars->options.volume[0] = c.option;
    OptionsSave();
    EXPECT_NE(std::string::npos, FrontendTestDir::Read("data/tovak.cfg").find(c.written)) << c.written;
  }
}

TEST_F(OptionsTest, FailedSaveKeepsTheOldFile) {
  gGameVars->options.difficulty = 8;
  // The child process takes the file-size limit and the ignored signal with it when it exits. With
  // SIGXFSZ ignored, an oversized write returns an error and does not kill the process.
  EXPECT_EXIT(
      {
        // a file-size limit below the file's size makes writing the new
        // file fail (and still lets the short fatal message through)
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim;
        lim.rlim_cur = lim.rlim_max = 300;
        setrlimit(RLIMIT_FSIZE, &lim);
        OptionsSave();
      },
      ::testing::ExitedWithCode(1), "Error saving options");
  EXPECT_EQ(kConfig, FrontendTestDir::Read("data/tovak.cfg"));
  // The folder may hold tovak.cfg alone, so a half-written file beside it would raise the count to
  // 2.
  EXPECT_EQ(0, system("test $(ls data | wc -l) -eq 1")) << "a temporary file was left behind";
}

TEST_F(OptionsTest, UnreadableFileEndsTheProgram) {
  remove("data/tovak.cfg");
  EXPECT_EXIT(OptionsLoad(), ::testing::ExitedWithCode(1), "Error loading options");
  // Saving edits the existing text, so a missing file is fatal here too. Each call gets its own
  // child, and the first exit does not stop the second check.
  EXPECT_EXIT(OptionsSave(), ::testing::ExitedWithCode(1), "Error saving options");
}

}  // namespace
