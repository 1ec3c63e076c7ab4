// The mode loop: title, select, versus, match and victory screens in their
// order, the arcade progression and the end of a run.
#include "frontend/ModeLoop.h"

#include <cstdio>
#include <cstring>

#include "audio/BGMThread.h"
#include "characters/Precache.h"
#include "core/Clock.h"
#include "core/Log.h"
#include "core/Random.h"
#include "core/StrUtil.h"
#include "fight/GameLoop.h"
#include "frontend/GameVars.h"
#include "frontend/Select.h"
#include "frontend/SelectScreen.h"
#include "frontend/Storyboard.h"
#include "frontend/TitleScreen.h"
#include "frontend/TrainingMenu.h"
#include "frontend/VsScreen.h"
#include "platform/PathResolve.h"

const char *const GameModeKindNames[GAME_MODE_KIND_COUNT] = {
    "arcade",         "versus",   "team arcade", "team versus", "team co-op", "survival",
    "survival co-op", "training", "watch",       "options",     "exit"};
static_assert(sizeof(GameModeKindNames) / sizeof(GameModeKindNames[0]) == GAME_MODE_KIND_COUNT,
              "a name per game mode");

namespace {

void Fatal(void) { ErrExit(); }

// The entries are matched to the fields of ModeScreens by position, so the order here must follow
// the struct.
const ModeScreens kRealScreens = {TitleRun,         SelectRun,         VsScreenRun,
                                  VictoryScreenRun, ContinueScreenRun, StoryboardPlay,
                                  MatchRun,         GameLoop,          Fatal};
// The loop calls every screen through this copy. A screen can be replaced through ModeScreensGet,
// and ModeScreensReset brings the real ones back.
ModeScreens gScreens = kRealScreens;

void PlayStoryboard(const char *path) {
  if (path && path[0]) gScreens.storyboard(path);
}

int HumanSide(void) {
  // Anything other than 1 or 2 becomes 0, so callers can use the result as a plain test for an
  // arcade run.
  int h = gGameVars->arcadeHumanSide;
  return h == 1 || h == 2 ? h : 0;
}

int PrecacheOn(void) {
  const PrecacheState *ps = gGameVars->precache;
  return ps && ps->enabled;
}

// The human side's first member's list entry, or NULL.
const SelectCharEntry *HumanLeader(void) {
  GameVars *gv = gGameVars;
  int h = HumanSide();
  if (!h) return nullptr;
  const TeamSide *side = &gv->teams[h - 1];
  if (side->entryCount < 1 || side->entries[0].memberCount < 1) return nullptr;
  int i = side->entries[0].members[0].selectIndex;
  return i >= 0 && i < gv->chars.count ? &gv->chars.entries[i] : nullptr;
}

// The run's stage and music from the opponents ArcadeSetupOpponents set -> 1 when it named one.
int TakeOpponentStage(int takeEmpty) {
  GameVars *gv = gGameVars;
  int i = ArcadeSetupOpponents();
  // Without a valid opponent the current stage and music are left as they are.
  if (i < 0 || i >= gv->chars.count) return 0;
  const SelectCharEntry *e = &gv->chars.entries[i];
  // With takeEmpty an opponent without a stage clears the path, so the last match's stage is not
  // reused; without it the path stands unless the opponent names another.
  if (takeEmpty || e->stage[0]) snprintf(gv->flow.stagePath, sizeof gv->flow.stagePath, "%s", e->stage);
  if (takeEmpty || e->music[0]) snprintf(gv->flow.musicPath, sizeof gv->flow.musicPath, "%s", e->music);
  return 1;
}

void ClearSaved(void) {
  SideClearSavedVars(&gGameVars->teamSides, 0);
  SideClearSavedVars(&gGameVars->teamSides, 1);
}

// Step 3 of the loop: the run's set-up -> 0 when the select screen was left (back to the title).
int RunSetup(int normalMode) {
  GameVars *gv = gGameVars;
  ClearSaved();
  gv->flow.matchCounter = 0;
  // a lost run leaves the quit flag set; the next run starts without it
  gv->quit = 0;
  const MotifDemoMode *demo = &gv->screens.demo;
  // Three ways in: the select screen, the demo's random set-up when its select screen is off, and
  // a quick match, whose teams are already built and need neither.
  if (normalMode && !(gv->demoMode && !demo->selectEnabled)) {
    if (!gScreens.select(gv->gameMode, gv->startSide)) return 0;
    if (HumanSide()) {
      ArcadeOrderBuild();
      gv->arcadeMatchNo = 1;  // each run counts its matches from 1
      if (PrecacheOn()) {
        {
          // The queue is filled under its lock, and the inner block releases the lock before the
          // precache is started.
          std::lock_guard<std::mutex> lock(gv->precache->mutex);
          PrecacheQueueNextOpponents(gv->precache, 0);
        }
        PrecacheStart(gv->precache);
      }
    }
    int s = gv->survivalHumanSide;
    // The opponents get the other side, as an index from 0: human side 1 gives index 1, side 2
    // gives index 0.
    if (s == 1 || s == 2) SideSetupRandomTeams(&gv->teams[2 - s], 2 - s, 1);
  } else if (gv->demoMode) {
    MatchSetupDemo();
    if (demo->fightPlayBgm || demo->fightStopBgm)
      BGMStop();
    else
      BGMResume();
  }
  if (!gv->flow.stagePath[0]) {
    if (normalMode) {
      if (gv->chars.count > 0) {
        RandStream *r = RandProgramStream();
        // Moves the program's random stream on by one step and uses the new state to pick a
        // character, whose stage is taken. That stage may be empty too, and ModePickRandomStage
        // then settles it.
        r->state = r->state * RAND_MULTIPLIER % RAND_MODULUS;
        const SelectCharEntry *e = &gv->chars.entries[r->state % gv->chars.count];
        snprintf(gv->flow.stagePath, sizeof gv->flow.stagePath, "%s", e->stage);
      }
    } else {
      snprintf(gv->flow.stagePath, sizeof gv->flow.stagePath, "%s", gv->config.startStage);
    }
  }
  TrainingMenuReset(gv->modeClass == 3);
  return 1;
}

// The end of a run: precache stopped, palettes handed back.
void RunEnd(void) {
  GameVars *gv = gGameVars;
  if (gv->precache) PrecacheCancel(gv->precache);
  SelectPalettesReset();
}

}  // namespace

ModeScreens *ModeScreensGet(void) { return &gScreens; }

void ModeScreensReset(void) { gScreens = kRealScreens; }

void ModePickRandomStage(void) {
  GameVars *gv = gGameVars;
  char *stage = gv->flow.stagePath;
  // Only an empty path or the word "random", in any case, is replaced. A chosen stage therefore
  // survives the repeated calls of the match loop.
  if (stage[0] && !StrEqNoCase(stage, "random")) return;
  const SelectCharList *list = &gv->chars;
  if (list->stageCount > 0) {
    int i = RandNextProgram() % list->stageCount;
    snprintf(stage, PATH_MAX_LEN, "%s", list->stages[i].path);
  } else {
    snprintf(stage, PATH_MAX_LEN, "%s", gv->config.startStage);
  }
}

// In normal mode this returns only when the title answers with exit; otherwise it plays a single
// run without title or select screen and returns.
void GameModeLoop(int normalMode) {
  GameVars *gv = gGameVars;
  ModeFlow *fl = &gv->flow;
  for (;;) {
    // 1. the intro, once per program run
    if (normalMode && !fl->introPlayed && gv->screens.introStoryboard[0]) {
      PlayStoryboard(gv->screens.introStoryboard);
      fl->introPlayed = 1;
    }
    // 2. the title
    ClearSaved();
    if (normalMode) {
      gv->gameMode = gScreens.title();
      if (gv->gameMode == GAME_MODE_EXIT) {
        BGMStop();
        return;
      }
    } else {
      gv->gameMode = GAME_MODE_VERSUS;
    }
    // 3. the runs of this mode
    int toTitle = 0;
    while (!toTitle) {
      // Leaving the select screen drops out to the title without RunEnd, as no run has begun.
      if (!RunSetup(normalMode)) break;
      int endRun = 0;
      while (!endRun) {
        fl->matchCounter++;
        fl->totalMatches++;
        // Cleared for each match, so music named by one opponent does not carry over to the next.
        fl->musicPath[0] = '\0';
        if (HumanSide()) {
          TakeOpponentStage(1);
          // The leader's own intro belongs to the first match of a run.
          if (fl->matchCounter == 1) {
            FrameRateSet(60);
            FrameTimerReset();
            const SelectCharEntry *leader = HumanLeader();
            if (leader && leader->introStoryboard[0]) {
              char joined[PATH_MAX_LEN];
              PathJoin(leader->introStoryboard, joined, leader->folder);
              PlayStoryboard(PathIsRegularFile(joined) ? joined : leader->introStoryboard);
            }
          }
        }
        int again = 1;
        while (again) {
          again = 0;
          ModePickRandomStage();
          // A versus screen that returns 0 ends the run before the match is loaded. A demo with
          // that screen off goes straight to the match.
          if (normalMode && !(gv->demoMode && !gv->screens.demo.vsScreenEnabled) && !gScreens.vs()) {
            endRun = 1;
            break;
          }
          if (!gScreens.matchRun()) gScreens.fatal();
          if (fl->reselect) {
            // The new characters must not inherit variables saved for the old ones.
            ClearSaved();
            if (!gScreens.select(gv->gameMode, gv->startSide)) {
              endRun = toTitle = 1;
              break;
            }
            // Cleared before the match is repeated, or the next pass would ask for another
            // selection.
            fl->reselect = 0;
            // The run stays at the same place in the order, so the stage is kept unless the
            // opponent names one.
            TakeOpponentStage(0);
            fl->totalMatches++;
            again = 1;
          }
        }
        if (endRun) break;
        int more = 1;
        if (HumanSide()) {
          gv->arcadeMatchNo++;
          // Advances by the same team count MatchRun used for its last-match test, so both agree
          // on the end: with 6 in the order and a step of 1, the sixth match brings the position
          // to 6 and no more follow.
          gv->chars.orderPos += ArcadeTeamCount();
          if (gv->chars.orderPos >= gv->chars.orderLength) more = 0;
        } else {
          more = 0;
        }
        // The position has already moved on when the victory screen runs. A quit or a quick match
        // skips it, and an answer of 0 ends the run.
        if (!gv->quit && gv->QuickVsFlag == 0 && !gScreens.victory()) break;
        if (!more || gv->quit) break;
      }
      // 5. the end of the run
      RunEnd();
      if (!normalMode) return;
      // Modes without a human side, such as versus, start over at the select screen; arcade,
      // survival and demo runs return to the title.
      if (toTitle || HumanSide() || gv->survivalHumanSide || gv->demoMode) break;
    }
  }
}
