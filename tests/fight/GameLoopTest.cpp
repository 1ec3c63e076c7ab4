// The frame loop and the fight tick on the sample game: slow motion, the
// pause records, input while paused, helpers made during the state pass, the
// speed test, Escape, screenshots while paused and the result screens.
#include <gtest/gtest.h>

#include <SDL.h>

#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "characters/Player.h"
#include "characters/PlayerFight.h"
#include "characters/script/SCtrlBlock.h"
#include "characters/script/SCtrlSeams.h"
#include "core/Clock.h"
#include "core/Containers.h"
#include "core/Input.h"
#include "core/Log.h"
#include "fight/AfterImage.h"
#include "fight/GameLoop.h"
#include "graphics/Palette.h"
#include "support/AnimBGFixtures.h"
#include "support/ExecWorld.h"
#include "support/FightWorld.h"
#include "support/TempWorkDir.h"

namespace {

::testing::Environment *const tempFolder =
    ::testing::AddGlobalTestEnvironment(new TempWorkDirEnv("tovak_gameloop"));

FightWorldSetup Sample() { return FightWorldSample(TOVAK_SOURCE_DIR "/game"); }

// Frames until the round gives control (the sample's intro).
const int kToFight = 220;

// Reads the log from the current folder, so the process must be working where the loop writes it.
// A log that does not open leaves the stream empty and the result is "", so the searches in the
// caller fail cleanly.
std::string LogText() {
  std::ifstream in("tovak.log");
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(GameLoop, SampleFightRunsFramesAndLeavesTheStateReady) {
  FightWorld w(Sample());
  ASSERT_TRUE(w.ok) << w.error;
  w.loop.noRunStats = 0;
  EXPECT_EQ(w.Run(kToFight), kToFight);
  std::string log = LogText();
  EXPECT_NE(log.find("Start of game loop\n"), std::string::npos);
  EXPECT_NE(log.find("End of game loop\nTotal time: "), std::string::npos);
  // The 220 in this text is kToFight written out, so the two must change together. The search
  // stops before the average rate, which differs from run to run.
  EXPECT_NE(log.find("Total frames: 220 \tSkipped frames: 0\nAvg game rate: "), std::string::npos) << log;
  EXPECT_EQ(w.lastResult, 1);
  EXPECT_EQ(FramePacingGet()->gameTick, kToFight);
  EXPECT_EQ(w.round.state, ROUND_FIGHT);
  EXPECT_EQ(w.loop.loopKind, LOOP_KIND_NONE);
  EXPECT_EQ(w.loop.framesDrawn, kToFight);
  EXPECT_EQ(w.Member(0, 0)->lastTick, kToFight - 1) << "the players saw the tick of the last frame";
}

// Slow motion: the game tick counts every frame, the players tick on every (step / 100 + 1)-th.
TEST(GameLoop, SlowMotionStepsThePlayersOnlyEveryFewFrames) {
  struct Case {
    int step, playerTicks;
  };
  // Nine frames with step 0 give nine player ticks; step 100 ticks every second frame, 9 / 2 = 4,
  // and step 200 every third, 9 / 3 = 3. A new case needs its count worked out the same way.
  for (const Case &c : {Case{0, 9}, Case{100, 4}, Case{200, 3}}) {
    SCOPED_TRACE(c.step);
    FightWorld w(Sample());
    ASSERT_TRUE(w.ok) << w.error;
    w.Run(kToFight);
    w.round.slowStep = c.step;
    w.round.slowDuration = 1000;
    w.round.slowCounter = 0;
    // Only distinct lastTick values are kept, so a frame in which the player stood still adds
    // nothing. The tick from before the nine frames may be sampled too and is erased before
    // counting.
    std::set<int> ticked;
    w.script = [&](FightWorld &w, int) { ticked.insert(w.Member(0, 0)->lastTick); };
    int tick = FramePacingGet()->gameTick;
    w.Run(9);
    ticked.insert(w.Member(0, 0)->lastTick);
    ticked.erase(tick - 1);  // the tick before the slow motion
    EXPECT_EQ((int)ticked.size(), c.playerTicks);
    EXPECT_EQ(FramePacingGet()->gameTick, tick + 9);
  }
}

TEST(GameLoop, SuperPauseIsTheActiveRecordAndCountsDownFirst) {
  FightWorld w(Sample());
  ASSERT_TRUE(w.ok) << w.error;
  w.Run(kToFight);
  // Index 0 is the Pause record, index 1 the SuperPause record. The first frame takes only the
  // super pause down, from 5 to 4. Of the next five frames, four bring it to 0 and the fifth takes
  // the Pause record from 10 to 9.
  w.fightState.pauseTime[0] = 10;
  w.fightState.pauseTime[1] = 5;
  w.Run(1);
  EXPECT_EQ(w.fightState.pauseKind, PAUSE_SUPER);
  EXPECT_EQ(w.fight.pauseKind, FIGHT_PAUSE_SUPER);
  EXPECT_EQ(w.fightState.pauseTime[1], 4);
  EXPECT_EQ(w.fightState.pauseTime[0], 10);
  w.Run(5);
  EXPECT_EQ(w.fightState.pauseTime[1], 0);
  EXPECT_EQ(w.fightState.pauseKind, PAUSE_PAUSE) << "the Pause record takes over";
  EXPECT_EQ(w.fightState.pauseTime[0], 9);
}

TEST(GameLoop, SuperPauseDarkensTheScreenAndFreezesThosePlayersWhoMayNotMove) {
  FightWorld w(Sample());
  ASSERT_TRUE(w.ok) << w.error;
  w.Run(kToFight);
  Player *a = w.Member(0, 0), *b = w.Member(1, 0);
  w.fightState.pauseTime[1] = 30;
  w.fightState.darken = 1;
  a->pauseMoveTime[1] = 30;  // the one who paused moves on
  int aTick = a->lastTick, bTick = b->lastTick;
  w.Run(3);
  EXPECT_GT(a->lastTick, aTick);
  EXPECT_EQ(b->lastTick, bTick);
  const PalFXList *list = PalFXListGet();
  ASSERT_NE(list, nullptr);
  int darkened = 0;
  for (int i = 0; i < list->count; i++)
    if (list->entries[i].mask[0] & GAMELOOP_DARKEN_MASK)
      darkened += list->entries[i].palette->effect.mulR < 256;
  EXPECT_GT(darkened, 0) << "the fight screen's palettes darken";
}

// While paused the tick stands still and only releases reach the buttons; in training only Scroll Lock
// unpauses, so presses arrive in the same frames.
TEST(GameLoop, WhilePausedOnlyReleasesReachTheInputBuffer) {
  FightWorldSetup setup = Sample();
  setup.modeClass = 3;
  FightWorld w(setup);
  ASSERT_TRUE(w.ok) << w.error;
  w.Run(kToFight);
  Player *a = w.Member(0, 0);
  // w goes down a frame before Pause, so the button is already held when the fight stops and its
  // later release is a real change. f runs on across calls of Run, so kToFight + 4 falls into the
  // second run.
  w.script = [](FightWorld &w, int f) {
    if (f == kToFight + 1) w.Key('w', 1);
    if (f == kToFight + 2) w.Key(SDLK_PAUSE, 1);  // the pump runs after the frame took the toggle
  };
  w.Run(3);
  ASSERT_EQ(w.loop.paused, 1);
  // Empties the buffer; InputBufPop gives 0 when nothing is left. Otherwise the press of w from
  // before the pause would turn up among the events collected below.
  while (InputBufPop(&a->input)) {
  }
  int tick = FramePacingGet()->gameTick;
  w.script = [](FightWorld &w, int f) {
    if (f == kToFight + 4) {
      w.Key('d', 1);
      w.Key('w', 0);
    }
  };
  w.Run(3);
  EXPECT_EQ(FramePacingGet()->gameTick, tick);
  EXPECT_EQ(w.loop.paused, 1);
  std::vector<int> events;
  for (int e; (e = InputBufPop(&a->input));) events.push_back(e);
  EXPECT_EQ(events, std::vector<int>{BUTTON_UP | INPUTBUF_RELEASE});
}

TEST(GameLoop, AnyKeyUnpausesOutsideTrainingAndScrollLockStepsOneTick) {
  FightWorld w(Sample());
  ASSERT_TRUE(w.ok) << w.error;
  w.Run(kToFight);
  w.script = [](FightWorld &w, int f) {
    if (f == kToFight + 1) w.Key(SDLK_PAUSE, 1);
    if (f == kToFight + 3) w.Key(SDLK_SCROLLOCK, 1);
  };
  int tick = FramePacingGet()->gameTick;
  w.Run(6);
  // The toggle counts from the next frame; frame 3 steps one tick; the frame after it pauses again.
  EXPECT_EQ(FramePacingGet()->gameTick, tick + 2);
  EXPECT_EQ(w.loop.paused, 1);
  w.script = [](FightWorld &w, int f) {
    if (f == kToFight + 7) w.Key('j', 1);
  };
  // This key takes effect in the frame in which it arrives, unlike the Pause toggle: both frames
  // of this run tick, which brings the count from tick + 2 to tick + 4.
  w.Run(2);
  EXPECT_EQ(w.loop.paused, 0);
  EXPECT_EQ(FramePacingGet()->gameTick, tick + 4);
}

TEST(GameLoop, F12WhilePausedSavesTheNextFrame) {
  // Static, so that the hook's lambda can reach it without a capture. It is set to 0 separately
  // because the value would otherwise carry over when the test runs again in the same process.
  static int shots;
  shots = 0;
  FightWorld w(Sample());
  ASSERT_TRUE(w.ok) << w.error;
  w.loop.hooks.screenshot = [] { shots++; };
  w.Run(kToFight);
  w.Key(SDLK_PAUSE, 1);
  w.Run(1);
  ASSERT_EQ(w.loop.paused, 1);
  // The request takes two frames: the one that reads the key only sets screenshotPending, and the
  // next one calls the hook and clears the flag.
  w.Key(SDLK_F12, 1);
  w.Run(1);
  EXPECT_EQ(shots, 0);
  EXPECT_EQ(w.loop.screenshotPending, 1);
  w.Run(1);
  EXPECT_EQ(shots, 1);
  EXPECT_EQ(w.loop.screenshotPending, 0);
  EXPECT_EQ(w.loop.paused, 1) << "F12 does not unpause";
}

TEST(GameLoop, EscapeEndsTheLoopAfterTheFrame) {
  FightWorld w(Sample());
  ASSERT_TRUE(w.ok) << w.error;
  w.script = [](FightWorld &w, int f) {
    if (f == 5) w.Key(SDLK_ESCAPE, 1);
  };
  // The limit of 100 is not reached. The frame in which Escape arrives is still ticked and drawn,
  // so all three counts are 5.
  EXPECT_EQ(w.Run(100), 5);
  EXPECT_EQ(FramePacingGet()->gameTick, 5);
  EXPECT_EQ(w.loop.framesDrawn, 5);
}

TEST(GameLoop, SpeedTestPastTick30000ReturnsWithoutAFrame) {
  FightWorld w(Sample());
  ASSERT_TRUE(w.ok) << w.error;
  w.loop.speedTest = 1;
  // Puts the counter straight at the limit instead of running that many ticks. The loop then
  // leaves before its first frame with the normal result 1, and frameSkip is left at 2000.
  FramePacingGet()->gameTick = GAMELOOP_SPEEDTEST_TICKS;
  EXPECT_EQ(w.Run(10), 0);
  EXPECT_EQ(w.lastResult, 1);
  EXPECT_EQ(FramePacingGet()->frameSkip, 2000);
  // The pacing record is reached through a getter and is no member of w, so the high skip is taken
  // back by hand for the tests that follow.
  FramePacingGet()->frameSkip = -1;
}

// The match-over flag ends a match's loop at once; a result screen runs on until quit.
TEST(GameLoop, ResultScreensEndOnlyOnQuit) {
  struct Case {
    int kind, frames;
  };
  for (const Case &c :
       {Case{LOOP_KIND_MATCH, 1}, Case{LOOP_KIND_WIN_SCREEN, 20}, Case{LOOP_KIND_SURVIVAL_RESULTS, 20}}) {
    SCOPED_TRACE(c.kind);
    FightWorld w(Sample());
    ASSERT_TRUE(w.ok) << w.error;
    w.round.matchOver = 1;
    w.flow.result.phase = 3;
    EXPECT_EQ(w.Run(20, c.kind), c.frames);
  }
  GameLoopState s;
  ASSERT_EQ(GameLoopStateInit(&s), 1);
  GameLoopSet(&s);
  for (int kind : {0, 4, 6, 7, 8, 9}) {
    s.loopKind = kind;
    EXPECT_EQ(GameLoopIsResultScreen(), kind >= 6 && kind <= 8) << kind;
  }
  // Freeing the installed state also uninstalls it: GameLoopGet gives null afterwards, not a
  // pointer to a freed state.
  GameLoopStateFree(&s);
  EXPECT_EQ(GameLoopGet(), nullptr);
}

TEST(GameLoop, ReloadFailureEndsTheLoopWithZero) {
  FightWorld w(Sample());
  ASSERT_TRUE(w.ok) << w.error;
  w.loop.allowDebugKeys = 1;
  // A reload that fails, 0 being the failure value. Shift goes down a frame before F4, because F4
  // alone asks for a reset instead. The reload is tried at the start of the frame after the key,
  // so three frames finish and the loop's result is 0 where other runs give 1.
  w.loop.hooks.matchReload = [] { return 0; };
  w.script = [](FightWorld &w, int f) {
    if (f == 2) w.Key(SDLK_LSHIFT, 1);
    if (f == 3) w.Key(SDLK_F4, 1);
  };
  EXPECT_EQ(w.Run(10), 3) << "the fourth frame fails at its top";
  EXPECT_EQ(w.lastResult, 0);
}

// A helper made by its parent's state in the first pass runs its own state in the same tick.
TEST(FightTick, HelperMadeDuringTheStatePassTicksTheSameTick) {
  // State 0 makes the helper when its time is 0, so once, and state 1000 adds 1 to var(0) on each
  // tick. The helper's var(0) therefore counts the ticks it has run: 1 after the tick that made it
  // means it did not wait for the next one, and 2 after the second tick means it did not run
  // twice.
  ExecWorld w(
      "[Statedef 0]\n"
      "[State 0, spawn]\ntype = Helper\ntrigger1 = time = 0\nstateno = 1000\nid = 7\n"
      "[Statedef 1000]\n"
      "[State 1000, count]\ntype = VarAdd\ntrigger1 = 1\nv = 0\nvalue = 1\n");
  ASSERT_TRUE(w.ok) << w.error;
  Player *p = w.Add(1, 0, 1, 0);
  w.Add(2, 100, -1, 0);
  GameLoopState s;
  ASSERT_EQ(GameLoopStateInit(&s), 1);
  s.players = &w.slots;
  s.loopKind = LOOP_KIND_MATCH;
  GameLoopSet(&s);
  EXPECT_EQ(FightTick(), 0);
  Player *h = nullptr;
  for (int i = PLAYER_MAIN_SLOTS + 1; i <= w.slots.slotCount; i++)
    if (PlayerIsActive(w.slots.players[i]) && w.slots.players[i]->parent == p) h = w.slots.players[i];
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->var[0], 1);
  EXPECT_EQ(FightTick(), 0);
  EXPECT_EQ(h->var[0], 2) << "once a tick";
  // Uninstalled before it is freed: s is a local, and the installed pointer must not outlive it.
  GameLoopSet(nullptr);
  GameLoopStateFree(&s);
}

TEST(FightTick, KeyEventsReachAFighterFacingLeftWithLeftAndRightSwapped) {
  FightWorld w(Sample());
  ASSERT_TRUE(w.ok) << w.error;
  w.Run(kToFight);
  Player *b = w.Member(1, 0);
  ASSERT_EQ(b->facing, -1);
  w.loop.loopKind = LOOP_KIND_MATCH;
  IntRingPush(&w.loop.fightKeys, SDLK_RIGHT);
  EXPECT_EQ(FightTick(), 0);
  EXPECT_EQ(b->input.held[BUTTON_LEFT], 1) << "right is back for a fighter facing left";
  EXPECT_EQ(b->input.held[BUTTON_RIGHT], 0);
  // The release has to go through the same swap as the press. If it cleared BUTTON_RIGHT instead,
  // BUTTON_LEFT would stay held.
  IntRingPush(&w.loop.fightKeys, SDLK_RIGHT | KEY_RELEASE);
  FightTick();
  EXPECT_EQ(b->input.held[BUTTON_LEFT], 0);
}

// ---- the fight keys ----

std::set<int> gHeld;

struct KeyCase {
  const char *name;
  int key;
  std::vector<int> held;
  std::function<void(FightWorld &)> prepare;
  std::function<bool(FightWorld &)> happened;
};

Player *P(FightWorld &w, int n) { return w.slots.players[n]; }

// Where a fresh fight would already pass the check, prepare first moves it away, for example life
// to 10 for F4 or velX to 3 for Ctrl+I; otherwise the row would hold even if the key did nothing.
// Rows such as Ctrl+D without debug mode expect the untouched value.
const KeyCase kKeys[] = {
    {"F1", SDLK_F1, {}, nullptr, [](FightWorld &w) { return P(w, 2)->life == 0 && P(w, 1)->life > 0; }},
    {"Ctrl+F1",
     SDLK_F1,
     {SDLK_LCTRL},
     nullptr,
     [](FightWorld &w) { return P(w, 1)->life == 0 && P(w, 2)->life == 0; }},
    {"Shift+F2",
     SDLK_F2,
     {SDLK_RSHIFT},
     nullptr,
     [](FightWorld &w) { return P(w, 1)->life == P(w, 1)->lifeMax && P(w, 2)->life == 1; }},
    {"F3",
     SDLK_F3,
     {},
     nullptr,
     [](FightWorld &w) {
       return *P(w, 1)->power == *P(w, 1)->powerMax && *P(w, 2)->power == *P(w, 2)->powerMax;
     }},
    {"F4",
     SDLK_F4,
     {},
     [](FightWorld &w) { P(w, 1)->life = 10; },
     [](FightWorld &w) {
       return w.loop.resetRequest && !w.loop.reloadRequest && P(w, 1)->life == P(w, 1)->lifeMax;
     }},
    {"Shift+F4",
     SDLK_F4,
     {SDLK_LSHIFT},
     nullptr,
     [](FightWorld &w) { return w.loop.reloadRequest && !w.loop.resetRequest; }},
    {"F5", SDLK_F5, {}, nullptr, [](FightWorld &w) { return w.round.timer == 1; }},
    {"F8",
     SDLK_F8,
     {},
     [](FightWorld &w) { ClipboardPrint(w.clipboard, "%s", "note"); },
     [](FightWorld &w) { return std::string(ClipboardLine(w.clipboard, 0)) == ""; }},
    {"Ctrl+1", '1', {SDLK_LCTRL}, nullptr, [](FightWorld &w) { return P(w, 1)->aiControlled == 1; }},
    {"Ctrl+Alt+2", '2', {SDLK_LCTRL, SDLK_LALT}, nullptr, [](FightWorld &w) { return !P(w, 2)->active; }},
    {"Ctrl+V", 'v', {SDLK_RCTRL}, nullptr, [](FightWorld &w) { return w.fight.vretrace == 1; }},
    {"Ctrl+S", 's', {SDLK_LCTRL}, nullptr, [](FightWorld &) { return FramePacingGet()->speedup == 0; }},
    {"Ctrl+F", 'f', {SDLK_LCTRL}, nullptr, [](FightWorld &) { return FramePacingGet()->frameSkip == 0; }},
    {"Ctrl+L", 'l', {SDLK_LCTRL}, nullptr, [](FightWorld &w) { return w.loop.lifebarDisplay == 0; }},
    {"Ctrl+C", 'c', {SDLK_LCTRL}, nullptr, [](FightWorld &w) { return w.loop.collisionDisplay == 1; }},
    {"Ctrl+I",
     'i',
     {SDLK_LCTRL},
     [](FightWorld &w) { P(w, 1)->velX = 3; },
     [](FightWorld &w) { return P(w, 1)->stateno == 0 && P(w, 1)->ctrl == 1 && P(w, 1)->velX == 0; }},
    {"Ctrl+T outside a quick match",
     't',
     {SDLK_LCTRL},
     nullptr,
     [](FightWorld &w) { return w.loop.modeClass == 0; }},
    {"Ctrl+T in a quick match",
     't',
     {SDLK_LCTRL},
     [](FightWorld &w) { w.loop.quickMatch = 1; },
     [](FightWorld &w) { return w.loop.modeClass == 3 && w.round.timer == -1; }},
    {"Ctrl+D without debug mode",
     'd',
     {SDLK_LCTRL},
     nullptr,
     [](FightWorld &w) { return w.fight.debug == 0; }},
    {"Ctrl+D",
     'd',
     {SDLK_LCTRL},
     [](FightWorld &w) { w.loop.allowDebugMode = 1; },
     [](FightWorld &w) { return w.fight.debug == 1 && w.loop.debugPage == 1; }},
    {"Space",
     SDLK_SPACE,
     {},
     [](FightWorld &w) {
       // Both values start away from the expected result: life has to go from 5 back to lifeMax,
       // and the timer from 7 to 100 * 60 - 1 = 5999.
       P(w, 2)->life = 5;
       w.round.timer = 7;
     },
     [](FightWorld &w) { return P(w, 2)->life == P(w, 2)->lifeMax && w.round.timer == 100 * 60 - 1; }},
    {"Escape", SDLK_ESCAPE, {}, nullptr, [](FightWorld &w) { return w.loop.quit == 1; }},
};

TEST(FightKeys, EachKeyOfTheTable) {
  for (const KeyCase &c : kKeys) {
    SCOPED_TRACE(c.name);
    FightWorld w(Sample());
    ASSERT_TRUE(w.ok) << w.error;
    w.Run(1);  // the keys act at any point of the round
    w.loop.allowDebugKeys = 1;
    // Answers from gHeld whether a key is down, so a row can hold Ctrl, Shift or Alt without a
    // real keyboard. gHeld is a global because the lambda captures nothing.
    w.loop.hooks.keyDown = [](int symbol) { return (int)gHeld.count(symbol); };
    gHeld = std::set<int>(c.held.begin(), c.held.end());
    if (c.prepare) c.prepare(w);
    KeyboardPush(c.key);
    // Called directly, with no frame after it, so the check sees what the key itself did before a
    // tick can change it, such as the timer of 1 that F5 leaves.
    FightHandleKeys();
    EXPECT_TRUE(c.happened(w));
    gHeld.clear();
    // Ctrl+S leaves speedup at 0 and Ctrl+F leaves frameSkip at 0 in the shared pacing record.
    // Both are put back so that one row cannot affect the next.
    FramePacingGet()->speedup = 1;
    FramePacingGet()->frameSkip = -1;
  }
}

TEST(FightKeys, DebugKeysNeedTheSwitchOrTheDebugDisplay) {
  FightWorld w(Sample());
  ASSERT_TRUE(w.ok) << w.error;
  w.Run(kToFight);
  KeyboardPush(SDLK_F1);
  FightHandleKeys();
  EXPECT_GT(P(w, 2)->life, 0);
  // The display alone is enough: this test never sets allowDebugKeys, and the same F1 that did
  // nothing before now takes player 2's life to 0.
  w.fight.debug = 1;
  KeyboardPush(SDLK_F1);
  FightHandleKeys();
  EXPECT_EQ(P(w, 2)->life, 0);
}

// ---- the loop's seams ----

TEST(GameLoopSeams, EnvColorFillsTheScreenOverOrUnderThePlayers) {
  for (int under : {0, 1}) {
    SCOPED_TRACE(under);
    FightWorld w(Sample());
    ASSERT_TRUE(w.ok) << w.error;
    w.Run(kToFight);
    Player *a = w.Member(0, 0);
    PlayerSeamCall(a, PLAYER_SEAM_ENV_COLOR, nullptr, 255, 0, 0, 3, (float)under);
    EXPECT_EQ(w.loop.envColor.time, 3);
    w.Run(1);
    EXPECT_EQ(w.loop.envColor.time, 2);
    // Full red in the 16-bit 5-6-5 pixel format: 31 << 11 = 0xF800.
    const uint16_t red = 0xF800;
    EXPECT_EQ(w.target->Pixel(320, 150), red) << "the sky between them";
    for (int s = 0; s < 2; s++) {
      Player *p = w.Member(s, 0);
      uint16_t body = w.target->Pixel((int)p->screenX, (int)p->screenY - 100);  // the chest
      if (under)
        EXPECT_NE(body, red) << "fighter " << s << " stands on the colour";
      else
        EXPECT_EQ(body, red) << "fighter " << s << " is covered";
    }
  }
}

TEST(GameLoopSeams, AfterImagesComeFromThePoolAndGoBackWhenTheTrailEnds) {
  FightWorld w(Sample());
  ASSERT_TRUE(w.ok) << w.error;
  w.Run(kToFight);
  Player *a = w.Member(0, 0);
  AfterImageBuffer *b = SCtrlAfterImageTake();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(SCtrlAfterImageCapacity(b), AFTERIMAGE_CAPACITY);
  AfterImageSettings s{};
  s.time = 4;
  s.length = 2;
  s.timeGap = s.frameGap = 1;
  SCtrlAfterImageSetup(b, a->anim, &s);
  a->afterImage = b;
  EXPECT_EQ(b->active, 1);
  w.Run(2);
  // The restart comes two frames into a trail of time 4. Five frames later the buffer is still
  // attached; after two more the player has let go of it, and the pool hands the same buffer out
  // again.
  PlayerSeamCall(a, PLAYER_SEAM_AFTERIMAGE_TIME, b, 4);
  EXPECT_EQ(b->counter, 0) << "AfterImageTime restarts the trail";
  w.Run(5);
  EXPECT_EQ(a->afterImage, b);
  w.Run(2);
  EXPECT_EQ(a->afterImage, nullptr);
  EXPECT_EQ(b->source, nullptr);
  EXPECT_EQ(SCtrlAfterImageTake(), b) << "free again";
}

TEST(GameLoopSeams, SharedPalFXAndTheBackgroundStopOfAPause) {
  FightWorld w(Sample());
  ASSERT_TRUE(w.ok) << w.error;
  EXPECT_EQ(SCtrlPalFXTarget(PALFX_KIND_BG), &w.stagePalFX);
  EXPECT_EQ(SCtrlPalFXTarget(PALFX_KIND_ALL), &w.screenPalFX);
  EXPECT_EQ(SCtrlPalFXTarget(PALFX_KIND_PLAYER), nullptr);
  w.Run(kToFight);
  SCtrlPauseSet(0, 20, 0, 1, 0);
  // The pause must still be running when the frame is made, so that its kind and its background
  // stop show up in w.fight. GameLoopPausesClear then takes back both the time and the stop.
  w.fightState.pauseTime[0] = 20;
  w.Run(1);
  EXPECT_EQ(w.fight.pauseKind, FIGHT_PAUSE_PAUSE);
  EXPECT_EQ(w.fight.pauseStopsBg, 1);
  GameLoopPausesClear();
  EXPECT_EQ(w.fightState.pauseTime[0], 0);
  EXPECT_EQ(w.fightState.pauseBg[0], 0);
}

// ---- what the loop draws over the fight, and the music ----

uint16_t SubGrey(uint16_t c, int v) {
  // Takes the grey v off a 5-6-5 pixel, scaling it to 5 bits for red and blue and to 6 for green.
  // For 0x5290, which is 10, 20, 16, and v = 64, the steps are 8, 16, 8 and the result is 2, 4, 8
  // = 0x1088. Each channel stops at 0, because a negative one would spill into its neighbours when
  // shifted back.
  int r = (c >> 11) - (v >> 3), g = ((c >> 5) & 63) - (v >> 2), b = (c & 31) - (v >> 3);
  return (uint16_t)(((r < 0 ? 0 : r) << 11) | ((g < 0 ? 0 : g) << 5) | (b < 0 ? 0 : b));
}

TEST(GameLoopDraw, PauseBoxAndLetterboxBars) {
  FightWorld w(Sample());
  ASSERT_TRUE(w.ok) << w.error;
  w.Run(kToFight);
  w.Key(SDLK_PAUSE, 1);
  w.Run(2);
  ASSERT_EQ(w.loop.paused, 1);
  FixtureTarget &t = *w.target;
  EXPECT_EQ(t.Pixel(320 - 27, 8), 0x5290) << "the outer outline in (80, 80, 128)";
  // Column 100 as it looks without the bars. The fight is paused, so the scene behind stands still
  // and the same rows can be compared after the next frame.
  std::vector<uint16_t> plain;
  for (int y = 0; y < 480; y++) plain.push_back(t.Pixel(100, y));
  w.fightState.letterboxOn = 1;
  w.fightState.letterboxHeight = 30;
  w.fightState.letterboxSpeed = 4;
  w.Run(1);
  EXPECT_EQ(w.fightState.letterboxHeight, 30) << "the bars stand still while paused";
  // A height of 30 covers rows 0 to 29 at the top and 480 - 30 = 450 to 479 at the bottom.
  for (int y : {0, 29, 450, 479}) EXPECT_EQ(t.Pixel(100, y), 0) << y;
  // Next to each bar the picture is darkened in four steps. The samples are rows 30, 35, 40 and 45
  // at the top and 449, 444, 439 and 434 at the bottom, darkened by 128, 96, 64 and 32; row 50 =
  // 30 + 4 * 5 is plain again.
  const int bands[4] = {128, 96, 64, 32};
  for (int b = 0; b < 4; b++) {
    EXPECT_EQ(t.Pixel(100, 30 + 5 * b), SubGrey(plain[30 + 5 * b], bands[b])) << b;
    EXPECT_EQ(t.Pixel(100, 449 - 5 * b), SubGrey(plain[449 - 5 * b], bands[b])) << b;
  }
  EXPECT_EQ(t.Pixel(100, 50), plain[50]);
}

TEST(GameLoopDraw, DebugAndCollisionDisplaysDrawOverTheFrame) {
  FightWorld w(Sample());
  ASSERT_TRUE(w.ok) << w.error;
  w.Run(kToFight);
  w.Key(SDLK_PAUSE, 1);
  w.Run(2);
  // While paused, both frames show the same scene, so a difference comes from the displays
  // switched on between them. Every second pixel of every second row is compared, 320 * 240
  // samples a frame.
  std::vector<uint16_t> plain, shown;
  for (int y = 0; y < 480; y += 2)
    for (int x = 0; x < 640; x += 2) plain.push_back(w.target->Pixel(x, y));
  w.loop.collisionDisplay = 2;
  w.fight.debug = 1;
  w.loop.debugPage = 1;
  w.Run(1);
  for (int y = 0; y < 480; y += 2)
    for (int x = 0; x < 640; x += 2) shown.push_back(w.target->Pixel(x, y));
  EXPECT_NE(plain, shown);
}

std::vector<int> gMusic;

TEST(GameLoopMusic, NoMusicPausesThePlayingMusicAndItsEndResumesIt) {
  // The hook only reports this variable; a command does not change it. The test therefore moves it
  // to paused by hand after the pause command, which is the state from which the loop resumes.
  static int state;
  FightWorld w(Sample());
  ASSERT_TRUE(w.ok) << w.error;
  w.loop.hooks.musicState = [] { return state; };
  w.loop.hooks.musicCommand = [](int c) { gMusic.push_back(c); };
  w.Run(kToFight);
  // Paused, the tick stops before it clears the assertions, so the flag stays for the music step.
  w.Key(SDLK_PAUSE, 1);
  w.Run(1);
  // Drops whatever the earlier frames, or an earlier run of the test, left in the global list.
  gMusic.clear();
  state = GAMELOOP_MUSIC_PLAYING;
  w.fightState.globalAsserts[GASSERT_NOMUSIC] = 1;
  w.Run(1);
  EXPECT_EQ(gMusic, std::vector<int>{GAMELOOP_MUSIC_PAUSE});
  state = GAMELOOP_MUSIC_PAUSED;
  w.fightState.globalAsserts[GASSERT_NOMUSIC] = 0;
  w.Run(1);
  EXPECT_EQ(gMusic, (std::vector<int>{GAMELOOP_MUSIC_PAUSE, GAMELOOP_MUSIC_RESUME}));
  state = GAMELOOP_MUSIC_NONE;
}

}  // namespace
