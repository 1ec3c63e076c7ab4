// The select and versus screens of the sample game run headless, driven by pushed SDL key events in
// the order a player presses them; their screenshots are compared with golden pictures.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "core/Containers.h"
#include "core/Input.h"
#include "core/Log.h"
#include "core/Path.h"
#include "core/Random.h"
#include "fight/FightScreen.h"
#include "frontend/FrontendTestDir.h"
#include "frontend/GameMain.h"
#include "frontend/GameVars.h"
#include "frontend/MatchRun.h"
#include "frontend/Motif.h"
#include "frontend/SampleScreens.h"
#include "frontend/Select.h"
#include "frontend/SelectScreen.h"
#include "frontend/VsScreen.h"
#include "graphics/Palette.h"
#include "graphics/SprCache.h"
#include "graphics/Sprite.h"
#include "graphics/render/ScreenBuffer.h"
#include "graphics/scene/DrawList.h"
#include "support/RunCommand.h"
#include "support/TempWorkDir.h"

namespace {

::testing::Environment *const kEnv =
    ::testing::AddGlobalTestEnvironment(new SampleGameDir("tovak_selectrun"));

// Sets up by hand just what the select and versus screens need and leaves out the program's full
// start-up. Tests queue their key events first and then call SelectRun or VsScreenRun, which take
// one event a frame, so the number of queued events decides the frame in which a press arrives.
class SelectRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    ASSERT_EQ(0, SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
    ASSERT_NE(nullptr, SDL_SetVideoMode(320, 240, 16, SDL_SWSURFACE));
    ASSERT_TRUE(GameVarsAlloc());
    gv = gGameVars;
    CoordLocalSpace(&gv->config.gameCoord, 320, 240);
    gv->config.gameWidth = 320;
    gv->config.gameHeight = 240;
    gv->config.explodMax = 16;
    gv->config.sysExplodMax = 16;
    // Set in the configuration and in the frame pacing, so that frames do not wait for the clock.
    gv->config.speedup = 1;
    FramePacingGet()->speedup = 1;
    FramePacingGet()->frameSkip = -1;
    ASSERT_TRUE(SprCacheInit(4 << 20));
    gv->screen = ScreenBufferCreate(320, 240);
    ASSERT_TRUE(ScreenBufferSelect(gv->screen));
    gv->drawList = DrawListCreate(16);
    gv->debugClipboard = ClipboardCreate(DEBUG_CLIPBOARD_LINES);
    ASSERT_TRUE(PalGlobalEffectInit());
    ClockInit();
    KeyboardInit();
    ASSERT_TRUE(KeyStateInstall());
    // A fixed seed makes random choices the same in each run, which the golden pictures depend on.
    RandSeedProgram(11);
    // No options are loaded here, so the motif name and its folder are set by hand. Both must be
    // in place before MotifLoad.
    snprintf(gv->motifFile, sizeof gv->motifFile, "%s", "system.def");
    FileFindSetMotifDir("data/");
    ErrorTextClear();
    ASSERT_EQ(1, MotifLoad()) << ErrorTextGet();
    ASSERT_TRUE(SelectCharListNew());
    // SelectLoadDef takes no argument and works on the file opened here, so the order is fixed;
    // the character list is created before both.
    ASSERT_TRUE(SelectOpenDef(gv->screens.selectFile)) << ErrorTextGet();
    ASSERT_TRUE(SelectLoadDef()) << ErrorTextGet();
    InputKeys *k = InputKeysGet();
    // Clears every binding first, so that just the six keys per player set below have an effect
    // and the unbound space bar can serve as an idle event.
    for (int p = 0; p < 2; p++)
      for (int b = 0; b < BUTTON_COUNT; b++) {
        k->keys[p][b] = KEYCONFIG_UNSET_KEY;
        k->activeJoy[p][b] = KEYCONFIG_UNSET_BUTTON;
      }
    const int keys[2][6] = {{SDLK_UP, SDLK_RIGHT, SDLK_DOWN, SDLK_LEFT, SDLK_a, SDLK_RETURN},
                            {SDLK_i, SDLK_l, SDLK_k, SDLK_j, SDLK_f, SDLK_p}};
    // Runs parallel to the columns of keys: column 4 binds A to the a key for player 1 and to f
    // for player 2. Reorder both tables together.
    const int buttons[6] = {BUTTON_UP, BUTTON_RIGHT, BUTTON_DOWN, BUTTON_LEFT, BUTTON_A, BUTTON_START};
    for (int p = 0; p < 2; p++)
      for (int i = 0; i < 6; i++) k->keys[p][buttons[i]] = keys[p][i];
  }
  void TearDown() override {
    KeyStateUninstall();
    KeyboardShutdown();
    PalGlobalEffectShutdown();
    MatchCacheShutdown();
    SelectCharListFree();
    MotifFree();
    FightDataFree();
    // Deselects the buffer before it is freed below, so that no freed buffer stays selected. What
    // gv points to must also be released before gv itself.
    ScreenBufferSelect(nullptr);
    ClipboardFree(gv->debugClipboard);
    DrawListFree(gv->drawList);
    SprSetFree(gv->screen);
    SprCacheShutdown();
    free(gv);
    gGameVars = nullptr;
    SDL_Quit();
  }
  static void Push(SDLKey key, bool down = true) {
    SDL_Event ev = KeyEvent(key, down);
    // A full SDL queue refuses the event. Without this check a lost event would shift the later
    // presses to other frames.
    ASSERT_EQ(0, SDL_PushEvent(&ev));
  }
  // a press and its release: two frames
  static void Press(SDLKey key) {
    Push(key);
    Push(key, false);
  }
  // frames without a press
  static void Idle(int count) {
    for (int i = 0; i < count; i++) Push(SDLK_SPACE, false);
  }
  // Compares the newest screenshot with the golden picture (written there with TOVAK_WRITE_GOLDEN).
  static void ExpectGolden(const std::string &name) {
    // Lists the newest file first, so the picture just taken is the one compared.
    const CommandResult newest = RunCommand("ls -t tovak*.png | head -1");
    ASSERT_FALSE(newest.out.empty()) << "no screenshot was saved";
    const std::string shot = newest.out.substr(0, newest.out.find('\n'));
    const std::string golden = std::string(TOVAK_SOURCE_DIR) + "/tests/frontend/golden/" + name;
    // In this mode the golden picture is overwritten with the new one before the comparison, so
    // the check then passes and proves nothing; look at the picture before keeping it.
    if (getenv("TOVAK_WRITE_GOLDEN")) {
      mkdir(TOVAK_SOURCE_DIR "/tests/frontend/golden", 0755);
      ASSERT_EQ(0, system(("cp '" + shot + "' '" + golden + "'").c_str()));
    }
    ASSERT_EQ(0, system(("cp '" + shot + "' '" + name + "'").c_str()));
    // The AE metric counts differing pixels. ImageMagick prints it on standard error, hence the
    // redirection, and null: drops the difference image.
    const std::string cmd = "/usr/bin/compare -metric AE '" + name + "' '" + golden + "' null: 2>&1";
    EXPECT_EQ("0", RunCommand(cmd).out) << "differing pixels against " << golden;
    // Removed so that a second call in the same test cannot pick up the old picture when no new
    // one was saved. The copy under the golden name stays in the folder.
    remove(shot.c_str());
  }
  static std::string Log() { return FrontendTestDir::Read("tovak.log"); }

  GameVars *gv = nullptr;
};

TEST_F(SelectRunTest, VersusIsPickedByBothPlayersAndLooksAsItShould) {
  // With a single fighter, index 0 is the only possible result for both players, even for player
  // 2's random cell.
  ASSERT_EQ(1, gv->chars.count);
  Idle(12);       // the fade-in
  Press(SDLK_a);  // player 1 takes the fighter under the cursor
  Press(SDLK_j);  // player 2 moves onto the random cell over the empty ones
  Idle(6);
  Push(SDLK_F12);  // the frame before it
  Idle(2);
  Press(SDLK_RETURN);  // player 1 confirms the stage for both
  Press(SDLK_f);       // player 2 picks: its stage step completes by itself
  // Nothing above has run yet: this call works through the queued events frame by frame and
  // returns 1 once both sides have chosen.
  EXPECT_EQ(1, SelectRun(SELECT_MODE_VERSUS, 0));
  ExpectGolden("select.png");
  for (int s = 0; s < 2; s++) {
    ASSERT_EQ(1, gv->teams[s].entryCount) << s;
    EXPECT_EQ(0, gv->teams[s].entries[0].members[0].selectIndex) << s;
    EXPECT_EQ(s + 1, gv->teams[s].entries[0].members[0].slot);
  }
  EXPECT_STREQ("stages/terrace.def", gv->flow.stagePath);
  EXPECT_EQ(0, gv->arcadeHumanSide);
  EXPECT_EQ(0, gv->modeClass);

  // the versus screen of that choice, with the match number of an arcade run
  gv->arcadeHumanSide = 1;
  gv->arcadeMatchNo = 1;
  Idle(20);
  // The screenshot key comes before Escape, so the picture is taken while the screen is still up.
  // Leaving by Escape gives the result 0.
  Push(SDLK_F12);
  Push(SDLK_ESCAPE);
  EXPECT_EQ(0, VsScreenRun());
  ExpectGolden("vs.png");
}

TEST_F(SelectRunTest, TheTeamMenuShowsItsItemsAndMemberCounts) {
  Idle(12);
  Press(SDLK_DOWN);   // Simul -> Turns
  Press(SDLK_RIGHT);  // three in turns
  Idle(3);
  Push(SDLK_F12);
  Push(SDLK_ESCAPE);
  EXPECT_EQ(0, SelectRun(SELECT_MODE_TEAM_ARCADE, 0));
  ExpectGolden("select-team.png");
  // Picking a team type and size does not fill the team; the entries stay empty when the screen is
  // left before a fighter is chosen.
  EXPECT_EQ(0, gv->teams[0].entryCount);
}

TEST_F(SelectRunTest, EscapeLeavesWithNothingChosen) {
  Idle(3);
  Press(SDLK_DOWN);
  Push(SDLK_ESCAPE);
  EXPECT_EQ(0, SelectRun(SELECT_MODE_ARCADE, 0));
  EXPECT_EQ(0, gv->teams[0].entryCount);
  // Three idle events plus the press and release of the down key make 5 frames before Escape
  // arrives.
  EXPECT_NE(std::string::npos, Log().find("Select screen escaped after 5 frames\n")) << Log();
}

TEST_F(SelectRunTest, TheStressTestPicksByItself) {
  gv->cmd.stressTest = 1;
  // No keys are queued, so the screen has to finish by itself. The second argument counts sides
  // from 0 while arcadeHumanSide counts from 1, so 1 here becomes 2 below, and the member on side
  // 0 is marked as computer-played.
  EXPECT_EQ(1, SelectRun(SELECT_MODE_TEAM_ARCADE, 1));
  EXPECT_EQ(2, gv->arcadeHumanSide);
  ASSERT_GE(gv->teams[1].entryCount, 1);
  EXPECT_EQ(0, gv->teams[1].entries[0].members[0].selectIndex);
  EXPECT_EQ(1, gv->teams[0].entries[0].members[0].ai);
}

}  // namespace
