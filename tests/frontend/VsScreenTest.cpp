/*
 * Exercises the screens around a fight: the shared fade timing, the match text, the versus,
 * victory and continue screens, and the drawing of their elements. The timing and text helpers are
 * called directly, while the other tests run on a fixture that builds the global game variables,
 * the keyboard and a screen buffer. A screen's run call blocks until the screen ends, so a test
 * queues its key events first and then reads the outcome from the return value, the log, the debug
 * clipboard, the players or the pixels. The fixture's teardown frees what its setup made, and
 * tests that lend local objects to the globals take them back themselves.
 */
#include "frontend/VsScreen.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "characters/CharCache.h"
#include "characters/CharDef.h"
#include "characters/Player.h"
#include "characters/Precache.h"
#include "core/Clock.h"
#include "core/Containers.h"
#include "core/Input.h"
#include "core/KeyCodes.h"
#include "core/Log.h"
#include "core/TxtParse.h"
#include "fight/Elem.h"
#include "fight/FightContext.h"
#include "fight/FightScreen.h"
#include "fight/Stage.h"
#include "frontend/FrontendTestDir.h"
#include "frontend/GameVars.h"
#include "frontend/SampleScreens.h"
#include "graphics/Anim.h"
#include "graphics/Palette.h"
#include "graphics/Sff.h"
#include "graphics/Sprite.h"
#include "graphics/render/Draw.h"
#include "graphics/render/Font.h"
#include "graphics/render/ScreenBuffer.h"
#include "graphics/scene/AnimPlayer.h"
#include "graphics/scene/BG.h"
#include "graphics/scene/DrawList.h"
#include "support/AnimBGFixtures.h"
#include "support/SffWriter.h"
#include "support/TempWorkDir.h"

namespace {

::testing::Environment *const kWorkDir = ::testing::AddGlobalTestEnvironment(new TempWorkDirEnv("tovak_vs"));

// The frame count includes the frame whose step reports the end. With times 100, 10, 5 and presses
// on frames 3 and 10, the first press falls in the fade-in and is lost, the second starts the
// fade-out, and frames 10 to 14 play it, giving 15. A press on frame 40 gives 40 + 5 = 45 in the
// same way.
TEST(ScreenTiming, FadesAndEndsWhereAPressAllowsIt) {
  struct Case {
    int time, fadeIn, fadeOut;
    std::vector<int> presses;  // frames with a button press
    int frames;                // frames run when the screen ends
  } cases[] = {
      {100, 10, 5, {}, 100},       // the fade-out starts at time - fadeout
      {100, 10, 5, {3}, 100},      // a press during the fade-in is not remembered
      {100, 10, 5, {3, 10}, 15},   // the first frame after the fade-in takes it
      {100, 10, 5, {40, 60}, 45},  // a second press changes nothing
      {30, 0, 0, {}, 31},          // no fade-out: after frame "time"
      {30, 0, 0, {7}, 8},          // no fade-out: a press ends it at once
      {0, 0, 0, {}, 1},
  };
  for (const Case &c : cases) {
    ScreenTiming t;
    ScreenTimingInit(&t, c.time, c.fadeIn, c.fadeOut);
    int frames = 0;
    // The cap turns a screen that never ends into a failed comparison instead of a test that
    // hangs.
    for (int f = 0; f < 1000; f++) {
      bool press = false;
      for (int p : c.presses) press = press || p == f;
      frames++;
      if (ScreenTimingStep(&t, press)) break;
    }
    EXPECT_EQ(c.frames, frames) << c.time << " " << c.fadeIn << " " << c.fadeOut;
  }
}

// The multiplier is read before each step, so the list has one value per displayed frame. A
// 4-frame fade moves by 256 / 4 = 64. Frame 0 is fully dark, frames 4 to 16 are at full
// brightness, and the fade-out shows 192, 128 and 64 on frames 17 to 19, so the screen ends
// without a black frame.
TEST(ScreenTiming, MultiplierRisesAndFalls) {
  ScreenTiming t;
  ScreenTimingInit(&t, 20, 4, 4);
  std::vector<int> muls;
  do muls.push_back(ScreenTimingMul(&t));
  while (!ScreenTimingStep(&t, 0));
  const std::vector<int> want = {0,   64,  128, 192, 256, 256, 256, 256, 256, 256,
                                 256, 256, 256, 256, 256, 256, 256, 192, 128, 64};
  EXPECT_EQ(want, muls);
}

// The format is not treated as a printf format: after the first %i is replaced, other percent
// sequences pass through as they are, even %%. The size includes the terminator, so with size 9
// the text "Match 7 and more" keeps its first 8 characters, the trailing space among them.
TEST(VsMatchText, OnlyTheFirstNumberIsSubstituted) {
  struct Case {
    const char *format;
    int size;
    const char *out;
  } cases[] = {
      {"Match %i", 64, "Match 7"},          {"%s round %i of %n %i", 64, "%s round 7 of %n %i"},
      {"100%% sure", 64, "100%% sure"},     {"", 64, ""},
      {"Match %i and more", 9, "Match 7 "},
  };
  for (const Case &c : cases) {
    char out[64];
    // The filler means the comparison can pass only if the formatter writes its own terminator,
    // also for the empty format.
    memset(out, 'x', sizeof out);
    VsMatchTextFormat(c.format, 7, out, c.size);
    EXPECT_STREQ(c.out, out) << c.format;
  }
}

// The stand-in character loader of the precache run: it holds the first load until the run is cancelled.
PrecacheState *gState = nullptr;
// Atomic because the loader can count on a worker thread while the test reads the total on its
// own.
std::atomic<int> gLoads{0};

// The flag is read under the mutex, and the lock is dropped before each yield so that the
// cancelling side can get in. It has to run on another thread than the screen, since it returns
// only after the screen has cancelled. It still hands back a real definition, so the interrupted
// load ends like a normal one.
CharDef *HeldLoad(const CharLoadSettings *, const char *, const char *) {
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(gState->mutex);
      if (gState->cancel) break;
    }
    std::this_thread::yield();
  }
  gLoads++;
  return new CharDef{};
}
// Pairs with the new in HeldLoad; the cache gets both as hooks, so they have to change together.
void FreeDef(CharDef *def) { delete def; }

// The screens in this process, the keyboard and a screen buffer set up as start-up does.
class ScreenRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The driver has to be chosen before SDL_Init reads it. The last argument 0 keeps a driver
    // that the environment has already set.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    ASSERT_EQ(0, SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
    ASSERT_NE(nullptr, SDL_SetVideoMode(320, 240, 16, SDL_SWSURFACE));
    ASSERT_TRUE(GameVarsAlloc());
    GameVars *gv = gGameVars;
    gv->config.gameWidth = 320;
    gv->config.gameHeight = 240;
    gv->config.speedup = 1;
    gv->screen = ScreenBufferCreate(320, 240);
    gv->drawList = DrawListCreate(8);
    gv->debugClipboard = ClipboardCreate(DEBUG_CLIPBOARD_LINES);
    DebugClipboardSet(gv->debugClipboard);
    ASSERT_TRUE(PalGlobalEffectInit());
    ClockInit();
    KeyboardInit();
    ASSERT_TRUE(KeyStateInstall());
    InputKeys *k = InputKeysGet();
    // Every binding is cleared first, so that just the four keys assigned below can act as buttons
    // and a test knows which player a key belongs to.
    for (int p = 0; p < 2; p++)
      for (int b = 0; b < BUTTON_COUNT; b++) {
        k->keys[p][b] = KEYCONFIG_UNSET_KEY;
        k->activeJoy[p][b] = KEYCONFIG_UNSET_BUTTON;
      }
    k->keys[0][BUTTON_LEFT] = SDLK_LEFT;
    k->keys[0][BUTTON_RIGHT] = SDLK_RIGHT;
    k->keys[0][BUTTON_A] = SDLK_a;
    k->keys[1][BUTTON_A] = SDLK_k;
    // The long time keeps the versus screen from timing out within a test, so a key has to end it.
    // The fade lengths of 10 and 5 frames are what the versus test's expected frame count is built
    // on.
    gv->screens.vs.time = 100000;
    gv->screens.vs.fadeInTime = 10;
    gv->screens.vs.fadeOutTime = 5;
  }
  // Global pointers are dropped before the objects behind them: the screen buffer is deselected
  // and the debug clipboard unset ahead of their frees. The game variables go last because the
  // other frees read their pointers from there.
  void TearDown() override {
    KeyStateUninstall();
    KeyboardShutdown();
    PalGlobalEffectShutdown();
    ScreenBufferSelect(nullptr);
    GameVars *gv = gGameVars;
    BGSetFree(gv->motif.bgs[MOTIF_BG_VICTORY]);
    SprSetFree(faces_);
    faces_ = nullptr;
    DebugClipboardSet(nullptr);
    ClipboardFree(gv->debugClipboard);
    DrawListFree(gv->drawList);
    SprSetFree(gv->screen);
    free(gv->selectInfo.cells);
    free(gv);
    gGameVars = nullptr;
    SDL_Quit();
  }
  // Events wait in SDL's queue until the screen under test reads them, so the order of the calls
  // is the order of the input. SDL_PushEvent returns 0 on success here.
  static void Push(SDLKey key, bool down = true) {
    SDL_Event ev = KeyEvent(key, down);
    ASSERT_EQ(0, SDL_PushEvent(&ev));
  }
  // count releases: one frame each without a press
  static void Idle(int count) {
    for (int i = 0; i < count; i++) Push(SDLK_a, false);
  }
  // Returns just the part of the log written after the given offset, so messages of earlier tests
  // can't satisfy or spoil a search.
  static std::string Log(size_t from) { return FrontendTestDir::Read("tovak.log").substr(from); }
  // Writing a line first makes sure there is a log file to measure before its size is taken as the
  // offset.
  static size_t LogMark() {
    LogPrintf("mark\n");
    return FrontendTestDir::Read("tovak.log").size();
  }
  // All lines are joined so that a search doesn't depend on which line a message landed in. The
  // type needs its leading :: inside because this method's name hides it.
  static std::string Clipboard() {
    std::string all;
    ::Clipboard *c = gGameVars->debugClipboard;
    for (int i = 0; i < c->lineCount; i++) all += c->lines[i];
    return all;
  }
  // Held by the fixture rather than by the test, so that the teardown frees it even when a failed
  // ASSERT leaves the test early.
  SpriteSet *faces_ = nullptr;
};

// Each queued event takes one frame. The press on frame 0 falls within the 10-frame fade-in and is
// lost, the 14 releases fill frames 1 to 14, and the press on frame 15 starts a fade-out over
// frames 15 to 19, hence 20 frames. It also shows that either player's button counts.
TEST_F(ScreenRunTest, VersusIgnoresAButtonDuringTheFadeInAndFadesOutOnOneAfterIt) {
  const size_t at = LogMark();
  Push(SDLK_a);  // frame 0: still fading in
  Idle(14);
  Push(SDLK_k);  // frame 15: player 2 starts the 5-frame fade-out
  EXPECT_EQ(1, VsScreenRun());
  EXPECT_NE(std::string::npos, Log(at).find("Versus screen ended after 20 frames\n")) << Log(at);
}

TEST_F(ScreenRunTest, VersusEscapeReturns0AndCancelsThePrecache) {
  std::vector<SelectCharEntry> entries(2);
  for (int i = 0; i < 2; i++) {
    snprintf(entries[i].folder, sizeof entries[i].folder, "chars/c%d", i);
    snprintf(entries[i].defFile, sizeof entries[i].defFile, "c%d.def", i);
  }
  CharCache cache{};
  CharLoadSettings settings{};
  CharCacheInit(&cache, entries.data(), 2, 2);
  cache.loadSettings = &settings;
  cache.hooks.load = HeldLoad;
  cache.hooks.freeDef = FreeDef;
  PrecacheState ps{};
  ASSERT_EQ(1, PrecacheInit(&ps, &cache, 1));
  // HeldLoad reads this pointer, so it has to be set before the screen can start a load.
  gState = &ps;
  gLoads = 0;
  GameVars *gv = gGameVars;
  gv->precache = &ps;
  // One member on each side with a different select index gives two characters to load. The first
  // is held and the second is still waiting when Escape arrives, which is why a single load is
  // counted.
  for (int s = 0; s < 2; s++) {
    gv->teams[s].entryCount = 1;
    gv->teams[s].entries[0].memberCount = 1;
    gv->teams[s].entries[0].members[0].selectIndex = s;
  }
  Idle(3);
  Push(SDLK_ESCAPE);
  // without the cancel the held load never ends and the screen's wait would not return
  EXPECT_EQ(0, VsScreenRun());
  EXPECT_EQ(1, gLoads.load()) << "the load under way finishes, the rest is dropped";
  EXPECT_EQ(-1, ps.queue[0]);
  // The precache works on the cache, so it is shut down before the cache is emptied; both are
  // locals of this test.
  PrecacheShutdown(&ps);
  CharCacheUnloadAll(&cache);
}

// A winning side of 0 stands for a draw. The screen is enabled and has a background, so the
// missing winner is what makes it return 1 at once. The queued Escape and the log search tell that
// early return from a real run.
TEST_F(ScreenRunTest, VictoryWithADrawReturns1AndShowsNothing) {
  GameVars *gv = gGameVars;
  gv->screens.victory.enabled = 1;
  gv->screens.victory.time = 100000;
  gv->motif.bgs[MOTIF_BG_VICTORY] = BGSetCreate(1);
  gv->winSide = 0;
  const size_t at = LogMark();
  Push(SDLK_ESCAPE);  // would leave with 0 had the screen run
  EXPECT_EQ(1, VictoryScreenRun());
  EXPECT_EQ(std::string::npos, Log(at).find("Victory screen")) << Log(at);
}

// The screen asks for sprite 9000,2 while the file holds just 9000,1, which forces the fallback.
// The portrait is 4 by 4, hence 16 pixel bytes, and its palette has 256 colours of 4 bytes.
TEST_F(ScreenRunTest, VictoryWithoutItsPortraitUses9000_1AndNotesIt) {
  SffV2Palette pal;
  pal.colours.assign(256 * 4, 0);
  SffV2Sprite face;
  face.group = 9000;
  face.number = 1;
  face.width = face.height = 4;
  face.pixels.assign(16, 1);
  ASSERT_TRUE(TestWriteFile("faces.sff", SffWriteV2({pal}, {face})));
  GameVars *gv = gGameVars;
  faces_ = SffLoadFile("faces.sff");
  ASSERT_NE(nullptr, faces_);

  // The winner is found through a chain of indices: side 2 leads to teams[1], its member's select
  // index 0 to this entry, and the entry's cell 0 to the name and portraits. Break one link and
  // the message would lack the expected name.
  static SelectCharEntry entry{};
  entry.cell = 0;
  gv->chars.entries = &entry;
  gv->chars.count = 1;
  gv->selectInfo.rows = gv->selectInfo.columns = 1;
  // Allocated with calloc because the teardown releases the cells with free.
  gv->selectInfo.cells = (SelectCell *)calloc(1, sizeof(SelectCell));
  snprintf(gv->selectInfo.cells[0].name, SELECT_NAME_SIZE, "Vela Stormquill");
  gv->selectInfo.cells[0].portraits = faces_;
  gv->selectInfo.cells[0].portraitScale = 1.0f;

  MotifVictoryScreen *vic = &gv->screens.victory;
  vic->enabled = 1;
  vic->time = 100000;
  vic->p1.kind = ELEMDEF_SPRITE;
  vic->p1.number = 9000;
  vic->p1.subNumber = 2;
  vic->p1.scaleX = vic->p1.scaleY = 1.0f;
  gv->motif.bgs[MOTIF_BG_VICTORY] = BGSetCreate(1);
  gv->winSide = 2;
  gv->teams[1].entryCount = 1;
  gv->teams[1].entries[0].memberCount = 1;
  gv->teams[1].entries[0].members[0].selectIndex = 0;
  snprintf(gv->winQuote, sizeof gv->winQuote, "Next!");

  Idle(2);
  Push(SDLK_ESCAPE);
  EXPECT_EQ(0, VictoryScreenRun());
  EXPECT_NE(std::string::npos,
            Clipboard().find("Info: Vela Stormquill has no victory portrait. Using 9000,1."))
      << Clipboard();
  // The cell only borrowed the portraits, which the fixture frees through faces_, and the entry is
  // a static object that nobody may free.
  gv->selectInfo.cells[0].portraits = nullptr;
  gv->chars.entries = nullptr;
  gv->chars.count = 0;
}

// The screen opens on yes, right moves to no, left moves back, and the human side's button
// confirms. In the third case player 2 presses while no is selected; if that counted, the result
// would be 0 instead of 1.
TEST_F(ScreenRunTest, ContinueAnswers) {
  struct Case {
    std::vector<SDLKey> keys;
    int result;
  } cases[] = {
      {{SDLK_RIGHT, SDLK_LEFT, SDLK_a}, 1},
      {{SDLK_RIGHT, SDLK_a}, 0},
      {{SDLK_RIGHT, SDLK_k, SDLK_LEFT, SDLK_a}, 1},  // player 2's press is not the human side's
      {{SDLK_ESCAPE}, 0},
  };
  for (const Case &c : cases) {
    GameVars *gv = gGameVars;
    gv->arcadeHumanSide = 1;
    // The cases share one set of game variables, so the flag and the saved variable are set afresh
    // each time. The 5 makes the clearing visible, and it is expected for both answers.
    gv->continueFlag = 0;
    gv->teams[0].saved[0][0].var[3] = 5;
    for (SDLKey k : c.keys) Push(k);
    EXPECT_EQ(c.result, ContinueScreenRun());
    EXPECT_EQ(c.result, gv->continueFlag);
    EXPECT_EQ(0, gv->teams[0].saved[0][0].var[3]) << "saved variables are cleared";
  }
}

}  // namespace

namespace {

// The forty letters are meant to run past the window, whose edges are inclusive: x 10 to 60 and y
// 10 to 40. After the draw the clip must again span the whole 320 by 240 target, or later drawing
// would stay confined to the element's window.
TEST_F(ScreenRunTest, ATextElementsWindowClipsItAndTheClipComesBack) {
  GameVars *gv = gGameVars;
  gv->motif.fonts[0] = FontLoadFile(TOVAK_SOURCE_DIR "/game/font/f-6x9.def", 0);
  ASSERT_NE(nullptr, gv->motif.fonts[0]) << ErrorTextGet();
  ScreenBufferSelect(gv->screen);
  DrawClear(0);
  ElemDef def{};
  def.kind = ELEMDEF_TEXT;
  def.align = 1;
  def.red = def.green = def.blue = 255;
  def.scaleX = def.scaleY = 1.0f;
  def.offsetX = 12;
  def.offsetY = 30;
  def.windowX1 = 10;
  def.windowY1 = 10;
  def.windowX2 = 60;
  def.windowY2 = 40;
  const std::string text(40, 'H');
  ScreenElemDraw(&def, nullptr, text.c_str(), 0.0f, 0.0f, 1.0f);
  const DrawTarget *t = DrawTargetGet();
  int inside = 0, outside = 0;
  for (int y = 0; y < t->height; y++)
    for (int x = 0; x < t->width; x++) {
      // With a row table the byte offset of a line comes from it; without one the lines are packed
      // at two bytes per pixel. The target was cleared to 0, so a non-zero value marks a drawn
      // pixel.
      const uint16_t px = ((const uint16_t *)(t->pixels + (t->rows ? t->rows[y] : y * t->width * 2)))[x];
      if (!px) continue;
      if (x >= 10 && x <= 60 && y >= 10 && y <= 40)
        inside++;
      else
        outside++;
    }
  // Without this check the test would also pass if no text were drawn at all.
  EXPECT_GT(inside, 0);
  EXPECT_EQ(0, outside);
  EXPECT_EQ(0, t->clipLeft);
  EXPECT_EQ(319, t->clipRight);
  EXPECT_EQ(239, t->clipBottom);
  FontFree(gv->motif.fonts[0]);
  gv->motif.fonts[0] = nullptr;
}

}  // namespace

namespace {

// Sprite 5,0 is filled with 1 and 5,1 with 2, and each shows for 2 ticks, so four frames read 1,
// 1, 2, 2. If each draw started a fresh element, the sample would stay at 1 and the list would
// grow past one entry.
TEST_F(ScreenRunTest, AnActionElementKeepsPlayingFromFrameToFrame) {
  GameVars *gv = gGameVars;
  SpriteSet *sprites = FixtureSpriteSet({{5, 0, 4, 4, 0, 0, [](int, int) { return (uint8_t)1; }},
                                         {5, 1, 4, 4, 0, 0, [](int, int) { return (uint8_t)2; }}});
  TxtParseFile *air = FixtureParseText("[Begin Action 7]\n5,0, 0,0, 2\n5,1, 0,0, 2\n");
  ASSERT_NE(nullptr, air);
  AnimSet *anims = AnimParseActions(air);
  ASSERT_NE(nullptr, anims);
  FightScreen fs{};
  fs.sysElems = ElemListNew(4, nullptr);
  gv->fightScreen = &fs;
  gv->motif.sprites = sprites;
  gv->motif.anims = anims;
  ElemDef def{};
  def.kind = ELEMDEF_ANIM;
  def.number = 7;
  def.displayTime = -1;
  def.facing = def.vFacing = 1;
  def.scaleX = def.scaleY = 1.0f;
  def.uniqueId = 4242;
  def.windowX1 = def.windowX2 = def.windowY1 = def.windowY2 = -1;
  def.offsetX = 2;
  {
    FixtureTarget target(32, 32);
    std::vector<int> seen;
    for (int frame = 0; frame < 4; frame++) {
      target.Fill(0);
      ScreenElemDraw(&def, nullptr, nullptr, 10.0f, 10.0f, 1.0f);
      // Sampled at x 12 because the element is drawn at 10 with an offset of 2.
      seen.push_back(target.Pixel(12, 10));
      ElemListTick(fs.sysElems);
    }
    EXPECT_EQ((std::vector<int>{1, 1, 2, 2}), seen) << "one element, stepped by the screen's ticks";
    EXPECT_EQ(1, fs.sysElems->count);
  }
  // The fight screen is a local, so the globals let go of it first. The objects are then freed in
  // the reverse order of their creation, users before what they use.
  gv->fightScreen = nullptr;
  gv->motif.sprites = nullptr;
  gv->motif.anims = nullptr;
  ElemListFree(fs.sysElems);
  AnimSetFree(anims);
  TxtParseClose(air);
  SprSetFree(sprites);
}

}  // namespace

namespace {

TEST_F(ScreenRunTest, ContinueShowsTheHumanPairInTheirPoseAboutTheCamera) {
  char work[512];
  ASSERT_NE(nullptr, getcwd(work, sizeof work));
  // The stage and character paths are relative to the game directory. The old directory is
  // restored at the end because the other tests use relative files too.
  ASSERT_EQ(0, chdir(TOVAK_SOURCE_DIR "/game"));
  PlayerSlots slots{};
  ASSERT_EQ(1, PlayerSlotsInit(&slots, 4));
  slots.gameWidth = 320;
  slots.lifePercent = 100;
  slots.paletteCapacity = 16;
  Stage stage{};
  StageLoadEnv senv{};
  senv.path = "stages/terrace.def";
  senv.gameCoord = {320.0f, 240.0f, 0.75f, 159.5f, 119.5f};
  senv.slots = &slots;
  ASSERT_EQ(1, StageLoad(&stage, &senv)) << ErrorTextGet();
  CharLoadSettings g{};
  g.gameCoord = senv.gameCoord;
  CharDef *def = CharLoad(&g, "chars/talvi", "talvi.def");
  ASSERT_NE(nullptr, def) << ErrorTextGet();
  Player *p[2];
  for (int i = 0; i < 2; i++) {
    p[i] = PlayerCreate(&slots, def);
    ASSERT_NE(nullptr, p[i]);
    // Gives slots 1 and 3. The slot table is indexed by these numbers directly.
    p[i]->slot = 1 + 2 * i;  // the first side's main player and partner
    p[i]->side = 1;
    p[i]->facing = 1;
    slots.players[p[i]->slot] = p[i];
    PlayerSetActive(&slots, p[i]->slot, 1);  // as the fight left them
  }
  FightContext ctx{};
  ctx.stage = &stage;
  ctx.players = &slots;
  ctx.gameWidth = 320;
  ctx.gameHeight = 240;
  // A camera away from 0 separates positions taken from the camera from positions taken from the
  // stage's origin: the pair is expected at -10 and 70, not at -40 and 40.
  ctx.camera.x = 30.0f;
  FightContextSet(&ctx);

  GameVars *gv = gGameVars;
  gv->arcadeHumanSide = 1;
  // Escape ends the screen at once, yet the states and positions set for the pair can still be
  // checked afterwards.
  Push(SDLK_ESCAPE);
  EXPECT_EQ(0, ContinueScreenRun());
  EXPECT_EQ(5500, p[0]->stateno);
  EXPECT_EQ(5500, p[1]->stateno);
  EXPECT_EQ(AnimSetFindAction(p[0]->anim->anims, 170), AnimPlayerAction(p[0]->anim))
      << "the sample fighter's continue pose";
  EXPECT_FLOAT_EQ(30.0f - 40.0f, p[0]->x) << "the main player steps back";
  EXPECT_FLOAT_EQ(30.0f + 40.0f, p[1]->x) << "the partner stands in front";
  EXPECT_EQ(-p[0]->facing, p[1]->facing);

  // The context points at locals of this test, so it is withdrawn before they are torn down. Each
  // slot is emptied before its player is freed, and the shared definition goes after both players.
  FightContextSet(nullptr);
  for (int i = 0; i < 2; i++) {
    PlayerSetActive(&slots, p[i]->slot, 0);
    slots.players[p[i]->slot] = nullptr;
    PlayerFree(p[i]);
  }
  CharFreeDef(def);
  StageFree(&stage);
  // the stage's helper records
  for (int n = 5; n <= slots.slotCount; n++) PlayerFree(slots.players[n]);
  PlayerSlotsFree(&slots);
  EXPECT_EQ(0, chdir(work));
}

}  // namespace
