// The match runner on a copy of the sample game: the quick match's set-up,
// the match log, the stage choice and the arcade run's endings, with the
// game loop and the screens replaced by stand-ins.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "FrontendTestDir.h"
#include "characters/CharCache.h"
#include "core/Containers.h"
#include "core/Log.h"
#include "core/Random.h"
#include "fight/FightScreen.h"
#include "frontend/CmdLine.h"
#include "frontend/GameVars.h"
#include "frontend/MatchRun.h"
#include "frontend/ModeLoop.h"
#include "frontend/Motif.h"
#include "frontend/Select.h"
#include "frontend/SelectInfo.h"
#include "support/SampleGame.h"

namespace {

// Builds the arguments as if only these names had been given: rounds, ai, colour, life and power
// hold their unset marks, and names past the fourth are dropped.
CmdLineArgs Args(std::vector<std::string> names) {
  CmdLineArgs a{};
  for (size_t i = 0; i < names.size() && i < 4; i++)
    snprintf(a.names[i], CMDLINE_NAME_SIZE, "%s", names[i].c_str());
  a.rounds = CMDLINE_ROUNDS_UNSET;
  for (int i = 0; i < 4; i++) a.ai[i] = a.color[i] = a.life[i] = a.power[i] = -1;
  return a;
}

// What the stand-in screens saw.
struct Seen {
  std::vector<std::string> storyboards;
  int titles = 0, selects = 0, vs = 0, victories = 0, continues = 0, loops = 0;
  std::vector<int> titleModes;  // what the title returns, in turn (then Exit)
  int loopWinner = 1;           // the side the stand-in game loop lets win the match
  int loopRounds = 1;           // rounds the match lasts
  int loopQuote = -1;           // the victory quote the winner's script chose, -1 none
  int crossTargets = 0;         // each fighter ends the match with the other among its targets
};
// The screen hooks are plain functions without a context argument, so they reach the running
// test's record through this pointer. SetUp sets it and TearDown clears it.
Seen *gSeen;

// Once the listed modes are used up it returns Exit, which is what ends GameModeLoop in the tests.
int StandInTitle(void) {
  int i = gSeen->titles++;
  return i < (int)gSeen->titleModes.size() ? gSeen->titleModes[i] : GAME_MODE_EXIT;
}

// An arcade run of the sample fighter against the order, human on side 1.
int StandInSelect(int, int) {
  GameVars *gv = gGameVars;
  if (gSeen->selects++ > 0) return 0;
  TeamSide *side = &gv->teams[0];
  *side = TeamSide{};
  side->entryCount = 1;
  side->totalMembers = 1;
  side->entries[0].memberCount = 1;
  side->entries[0].members[0] = TeamMember{1, 0, 0, 0, 1};
  gv->arcadeHumanSide = 1;
  gv->teams[1] = TeamSide{};
  gv->teams[1].entryCount = 1;
  gv->teams[1].totalMembers = 1;
  gv->teams[1].entries[0].memberCount = 1;
  gv->teams[1].entries[0].members[0] = TeamMember{2, -1, -1, 1, 1};
  return 1;
}

int StandInVs(void) { return ++gSeen->vs, 1; }
int StandInVictory(void) { return ++gSeen->victories, 1; }
int StandInContinue(void) { return ++gSeen->continues, 0; }
// Paths are kept in the order they are played, which the arcade test compares as a whole.
void StandInStoryboard(const char *path) { gSeen->storyboards.push_back(path); }

// The round flow's part of a match: its round groups, then the result.
int StandInGameLoop(int) {
  gSeen->loops++;
  MatchFight *m = MatchFightGet();
  // the round flow logs the rounds that leave the match undecided; the match runner the last one
  for (int r = 1; r <= gSeen->loopRounds; r++) {
    // The round's state is filled in before the hook below is called, because the log group is
    // written from it.
    m->round.roundNo = r;
    m->round.winner = gSeen->loopWinner;
    // The timer counts sixtieths of a second, so 1230 appears in the log as 1230 / 60 = 20.50.
    m->round.timer = 1230;
    // With loopRounds at 2 the hook runs for round 1 alone. It is tested for null before the call.
    if (r < gSeen->loopRounds && m->flow.hooks.matchLogWriteRound) m->flow.hooks.matchLogWriteRound();
  }
  Player *p1 = m->slots.players[1], *p2 = m->slots.players[2];
  // Each fighter's target table gets an entry that points at the other, filed under the other's
  // id. This gives the teardown after the match two players that refer to each other.
  if (gSeen->crossTargets && p1 && p2 && p1->targets && p2->targets) {
    TargetEntry hit1 = {p2, 0, 1, 0, 0, 0, 0}, hit2 = {p1, 0, 1, 0, 0, 0, 0};
    SlotTableInsert(p1->targets, &hit1, p2->id, 0);
    SlotTableInsert(p2->targets, &hit2, p1->id, 0);
  }
  m->round.matchOver = 1;
  m->round.matchWinner = gSeen->loopWinner;
  // Sides count from 1 and teams from 0, so loopWinner has to be 1 or 2 here. The quote goes to
  // the winning side's first saved slot, where the match runner looks for it.
  gGameVars->teams[gSeen->loopWinner - 1].saved[0][0].quote = gSeen->loopQuote;
  return 1;
}

// Stands in for the fatal exit: it records a failure with the error text and returns, so the test
// process goes on.
void FailTest(void) { ADD_FAILURE() << "fatal exit: " << ErrorTextGet(); }

class MatchRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // dir_ has already made the temporary folder the working one, so the copy lands there and the
    // tests can add fighters without touching the source tree.
    ASSERT_EQ(0, system("cp -r " TOVAK_SOURCE_DIR "/game/. ."));
    ASSERT_EQ(1, SampleGameStart()) << ErrorTextGet();
    gv = gGameVars;
    gSeen = &seen;
    ModeScreens *s = ModeScreensGet();
    s->title = StandInTitle;
    s->select = StandInSelect;
    s->vs = StandInVs;
    s->victory = StandInVictory;
    s->continueScreen = StandInContinue;
    s->storyboard = StandInStoryboard;
    s->gameLoop = StandInGameLoop;
    s->fatal = FailTest;
    // A second fighter for the quick match tests. It has palettes 1, 2, 3 and 5 but no 4, and the
    // sprite and palette files it names are not written here, so it serves the tests that build a
    // match without running it.
    mkdir("chars/oska", 0755);
    FrontendTestDir::Write(
        "chars/oska/oska.def",
        "[Info]\nname = \"Oska\"\ndisplayname = \"Oska Fen\"\npal.defaults = 3,5,0,13\n"
        "[Files]\nsprite = oska.sff\npal1 = a.act\npal2 = b.act\npal3 = c.act\npal5 = e.act\n");
    // This definition has neither pal.defaults nor palettes, for the case where a default has to
    // be made up.
    FrontendTestDir::Write("chars/oska/alt.def", "[Info]\nname = \"Oska Alt\"\n[Files]\n");
  }
  void TearDown() override {
    ModeScreensReset();
    gSeen = nullptr;
    SampleGameEnd();
  }
  // The sample select file, with one arcade match.
  void LoadSelect(void) {
    ASSERT_EQ(1, SelectOpenDef(gv->screens.selectFile)) << ErrorTextGet();
    ASSERT_EQ(1, SelectLoadDef()) << ErrorTextGet();
    // With the first count at 1 and the others at 0 the arcade run is a single match, so winning
    // it is winning the last one.
    for (int &n : gv->chars.arcadeMaxMatches) n = 0;
    gv->chars.arcadeMaxMatches[0] = 1;
    // Called after the character list is filled, the same order the match log test uses.
    MatchCacheInit();
  }
  GameVars *gv = nullptr;
  Seen seen;
  FrontendTestDir dir_;
};

// Both names lead to list entry 0 and the players differ in slot, input side and palette.
// pal.defaults counts from 1 and the stored palette from 0, so 3 and 5 become 2 and 4.
TEST_F(MatchRunTest, OneNameTwiceIsOneEntryWithEachPlayersDefaultPalette) {
  CmdLineArgs a = Args({"oska", "oska"});
  snprintf(a.stage, sizeof a.stage, "%s", "terrace");
  a.rounds = 2;
  ASSERT_EQ(1, MatchQuickVsBuild(&a)) << ErrorTextGet();
  ASSERT_EQ(1, gv->chars.count);
  EXPECT_STREQ("chars/oska/", gv->chars.entries[0].folder);
  EXPECT_STREQ("oska.def", gv->chars.entries[0].defFile);
  for (int s = 0; s < 2; s++) {
    const TeamEntry &e = gv->teams[s].entries[0];
    ASSERT_EQ(1, e.memberCount);
    EXPECT_EQ(0, e.members[0].selectIndex);
    EXPECT_EQ(s + 1, e.members[0].slot);
    EXPECT_EQ(s, e.members[0].inputSide);
    EXPECT_EQ(TEAM_MODE_SINGLE, e.mode);
    EXPECT_EQ(1, gv->teams[s].entryCount);
    // The side's entry is also copied to matchEntry, so the two must name the same fighter.
    EXPECT_EQ(e.members[0].selectIndex, gv->teamSides.matchEntry[s].members[0].selectIndex);
  }
  EXPECT_EQ(2, gv->teams[0].entries[0].members[0].palette) << "pal.defaults 3";
  EXPECT_EQ(4, gv->teams[1].entries[0].members[0].palette) << "pal.defaults 5";
  EXPECT_EQ(2, gv->flow.roundsToWin);
  EXPECT_STREQ("stages/terrace.def", gv->flow.stagePath);
}

// A name may be a folder, a folder with a definition file, or a path from chars/. Colours are
// stored less one: 4 asks for palette 5, which oska has, while 3 asks for the absent palette 4 and
// falls back to the default, index 2. A third name joins side 1 and turns it into a simul team.
TEST_F(MatchRunTest, QuickMatchFoldersColoursAndTeams) {
  struct Case {
    std::vector<std::string> names;
    int color;  // player 1's command-line colour - 1, -1 none
    const char *folder, *defFile;
    int palette, side1Members;
  } cases[] = {
      {{"oska", "oska"}, -1, "chars/oska/", "oska.def", 2, 1},
      {{"oska/alt.def", "oska"}, -1, "chars/oska/", "alt.def", 0, 1},  // no defaults: player 1's is 1
      {{"chars/oska/alt.def", "oska"}, -1, "chars/oska/", "alt.def", 0, 1},
      {{"oska", "oska"}, 4, "chars/oska/", "oska.def", 4, 1},   // palette 5 exists
      {{"oska", "oska"}, 3, "chars/oska/", "oska.def", 2, 1},   // palette 4 does not: the default
      {{"oska", "oska"}, 98, "chars/oska/", "oska.def", 2, 1},  // "-p1.color 99"
      {{"oska", "oska", "oska/alt.def"}, -1, "chars/oska/", "oska.def", 2, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.names[0] + " colour " + std::to_string(c.color));
    // An empty list for each case, so entries added by an earlier one can't be found again.
    ASSERT_EQ(1, SelectCharListNew());
    CmdLineArgs a = Args(c.names);
    a.color[0] = c.color;
    ASSERT_EQ(1, MatchQuickVsBuild(&a)) << ErrorTextGet();
    // The fighter is looked up through the member's index rather than at a fixed place in the
    // list.
    const SelectCharEntry &e = gv->chars.entries[gv->teams[0].entries[0].members[0].selectIndex];
    EXPECT_STREQ(c.folder, e.folder);
    EXPECT_STREQ(c.defFile, e.defFile);
    EXPECT_EQ(c.palette, gv->teams[0].entries[0].members[0].palette);
    EXPECT_EQ(c.side1Members, gv->teams[0].entries[0].memberCount);
    EXPECT_EQ(c.side1Members > 1 ? TEAM_MODE_SIMUL : TEAM_MODE_SINGLE, gv->teams[0].entries[0].mode);
    EXPECT_EQ(c.side1Members, gv->teams[0].totalMembers);
    EXPECT_STREQ("", gv->flow.stagePath) << "no stage: the mode loop takes [Debug] \"startstage\"";
  }
}

TEST_F(MatchRunTest, AMissingCharacterIsNamed) {
  CmdLineArgs a = Args({"oska", "nobody"});
  // Cleared first, so the text compared below can only come from this build. A bare name stands
  // for both the folder and the file: nobody becomes chars/nobody/nobody.def.
  ErrorTextClear();
  EXPECT_EQ(0, MatchQuickVsBuild(&a));
  EXPECT_STREQ("Cannot find character: chars/nobody/nobody.def", ErrorTextGet());
}

// An empty path and the word random in any letter case both ask for a pick, and a path that is
// already set stays. With no stages listed, the start stage is taken.
TEST_F(MatchRunTest, EmptyOrRandomStagesComeFromTheListElseTheStartStage) {
  struct Case {
    const char *given;
    int listed;          // stages in the list
    const char *expect;  // NULL: the list's pick
  } cases[] = {
      {"", 2, nullptr},
      {"RaNdOm", 2, nullptr},
      {"random", 0, "stages/terrace.def"},
      {"", 0, "stages/terrace.def"},
      {"stages/kept.def", 2, "stages/kept.def"},
  };
  SelectStageEntry stages[2] = {};
  snprintf(stages[0].path, sizeof stages[0].path, "stages/one.def");
  snprintf(stages[1].path, sizeof stages[1].path, "stages/two.def");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.given);
    gv->chars.stages = stages;
    gv->chars.stageCount = c.listed;
    snprintf(gv->flow.stagePath, sizeof gv->flow.stagePath, "%s", c.given);
    RandSeedProgram(7);
    // A copy of the freshly seeded stream, so drawing from it tells the coming pick without moving
    // the real one. This holds as long as ModePickRandomStage uses the stream's first number,
    // modulo the stage count.
    RandStream next = *RandProgramStream();
    std::string pick = stages[RandStreamNext(&next) % 2].path;
    ModePickRandomStage();
    EXPECT_EQ(c.expect ? std::string(c.expect) : pick, gv->flow.stagePath);
  }
  // The list pointed at a local array, so it is taken out before the array goes and the fixture
  // ends the game.
  gv->chars.stages = nullptr;
  gv->chars.stageCount = 0;
}

TEST_F(MatchRunTest, TheMatchLogHoldsTheHeaderEachRoundAndTheMatchEnd) {
  gv->logEnabled = 1;
  snprintf(gv->logPath, sizeof gv->logPath, "%s", "m.log");
  CmdLineArgs a = Args({"talvi", "talvi"});
  snprintf(a.stage, sizeof a.stage, "%s", "terrace");
  ASSERT_EQ(1, MatchQuickVsBuild(&a)) << ErrorTextGet();
  MatchCacheInit();
  gv->QuickVsFlag = 1;
  // These two counters supply the log's header: the group name Match 1 and totalmatches = 1.
  gv->flow.matchCounter = gv->flow.totalMatches = 1;
  // Two rounds make the log come from both writers: the hook writes round 1 and the match runner
  // writes round 2.
  seen.loopRounds = 2;
  seen.loopWinner = 2;
  seen.loopQuote = 2;
  seen.crossTargets = 1;  // the teardown frees no player another still points at
  ASSERT_EQ(1, MatchRun());
  EXPECT_EQ(1, seen.loops);
  std::string round;
  for (int r : {1, 2}) {
    round += "[Match 1 Round " + std::to_string(r) +
             "]\nwinningteam = 2\ntimeleft = 20.50\n"
             "p1.name = Talvi Roan\np1.life = 1000\np1.power = 0\n"
             "p2.name = Talvi Roan\np2.life = 1000\np2.power = 0\n\n";
  }
  EXPECT_EQ(
      "[Match 1]\ntotalmatches = 1\nteam1.1 = Talvi Roan\nteam2.1 = Talvi Roan\n"
      "stage = stages/terrace.def\n\n" +
          round,
      FrontendTestDir::Read("m.log"));
  EXPECT_EQ(0, CharCacheUseCount(gv->cache, 0)) << "the players gave their uses back";
  EXPECT_EQ(2, gv->winSide);
  EXPECT_STREQ("You fight like a storm with no sky.", gv->winQuote) << "the quote the winner chose";
  // The runner must also empty the four player slots, so no pointer to a freed player is left for
  // the next match.
  for (int i = 1; i <= 4; i++) EXPECT_EQ(nullptr, MatchFightGet()->slots.players[i]);
}

TEST_F(MatchRunTest, TheDemoMatchIsTwoComputerPlayersOfTheList) {
  LoadSelect();
  // The old stage and the human side are set on purpose, to show that the demo's set-up clears
  // both.
  snprintf(gv->flow.stagePath, sizeof gv->flow.stagePath, "stages/old.def");
  gv->arcadeHumanSide = 1;
  // A fixed seed makes the palettes come out the same on each run.
  RandSeedProgram(11);
  MatchSetupDemo();
  EXPECT_EQ(0, gv->arcadeHumanSide);
  EXPECT_STREQ("", gv->flow.stagePath) << "a random stage follows";
  for (int s = 0; s < 2; s++) {
    const TeamEntry &e = gv->teams[s].entries[0];
    ASSERT_EQ(1, gv->teams[s].entryCount);
    ASSERT_EQ(1, e.memberCount);
    EXPECT_EQ(s + 1, e.members[0].slot);
    EXPECT_EQ(0, e.members[0].selectIndex) << "the list's only fighter";
    EXPECT_EQ(1, e.members[0].ai);
    EXPECT_GE(e.members[0].palette, 0);
    EXPECT_EQ(e.members[0].palette, gv->teamSides.matchEntry[s].members[0].palette);
  }
  EXPECT_NE(gv->teams[0].entries[0].members[0].palette, gv->teams[1].entries[0].members[0].palette)
      << "the two players of one fighter get different palettes";
}

// An arcade run goes from the title through one match to its ending and back to the title. A loss
// plays the game over storyboard; a win plays the fighter's own ending, or the default one if it
// has none, and then the credits. The intro plays before each of the two titles.
TEST_F(MatchRunTest, ArcadeEndingsPlayTheirStoryboardsThenTheTitle) {
  struct Case {
    const char *what;
    int winner;
    const char *ending;  // the fighter's ending storyboard
    std::vector<std::string> storyboards;
    int victories;
  } cases[] = {
      {"lost, no continue screen", 2, "", {"intro.def", "over.def", "intro.def"}, 0},
      {"won the last match", 1, "end.def", {"intro.def", "end.def", "credits.def", "intro.def"}, 1},
      {"won without an ending", 1, "", {"intro.def", "default.def", "credits.def", "intro.def"}, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // LoadSelect reads the same select file in each pass, so the list starts empty to keep the
    // fighter at index 0.
    ASSERT_EQ(1, SelectCharListNew());
    LoadSelect();
    snprintf(gv->screens.introStoryboard, PATH_MAX_LEN, "intro.def");
    // Cleared so that each case opens with the intro like a fresh start, whatever the case before
    // it left here.
    gv->flow.introPlayed = 0;
    // With the continue screen off, a lost match goes straight to the game over storyboard.
    gv->screens.continueScreen.enabled = 0;
    gv->screens.gameOver = MotifStoryScreen{1, "over.def"};
    gv->screens.endCredits = MotifStoryScreen{1, "credits.def"};
    gv->screens.defaultEnding = MotifStoryScreen{1, "default.def"};
    gv->screens.win.enabled = 0;
    // Written after LoadSelect, which fills the entry. An empty path is the case without an
    // ending.
    snprintf(gv->chars.entries[0].endingStoryboard, PATH_MAX_LEN, "%s", c.ending);
    seen = Seen{};
    // The title returns arcade once and then exit, which accounts for the two title calls expected
    // below.
    seen.titleModes = {GAME_MODE_ARCADE};
    seen.loopWinner = c.winner;
    GameModeLoop(1);
    EXPECT_EQ(c.storyboards, seen.storyboards);
    EXPECT_EQ(2, seen.titles) << "back to the title, which then exits";
    EXPECT_EQ(1, seen.loops);
    EXPECT_EQ(c.victories, seen.victories);
    EXPECT_EQ(0, CharCacheUseCount(gv->cache, 0));
    // The cache is dropped and made again so that no loaded fighter carries over, and the next
    // LoadSelect has a cache to initialise.
    MatchCacheShutdown();
    ASSERT_EQ(1, MatchCacheCreate());
  }
}

}  // namespace
