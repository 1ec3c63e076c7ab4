// One match: the stage, the fights until the result is final, the screens
// that follow it, the clean-up and the storyboards; and the reload, the
// teardown and the result screens that run on the fight engine.
#include "frontend/MatchRun.h"

#include <cstdio>
#include <cstring>

#include "audio/BGMThread.h"
#include "audio/Sound.h"
#include "characters/CharCache.h"
#include "characters/Precache.h"
#include "core/Clock.h"
#include "core/Input.h"
#include "core/Log.h"
#include "core/Path.h"
#include "core/Random.h"
#include "core/Stream.h"
#include "core/TxtParse.h"
#include "fight/Elem.h"
#include "fight/FightScreen.h"
#include "fight/GameLoop.h"
#include "frontend/GameVars.h"
#include "frontend/ModeLoop.h"
#include "frontend/Motif.h"
#include "frontend/Select.h"
#include "graphics/PalFX.h"
#include "graphics/Sff.h"
#include "graphics/Sprite.h"
#include "graphics/render/Draw.h"
#include "graphics/render/Font.h"
#include "graphics/render/ScreenBuffer.h"
#include "graphics/scene/BG.h"
#include "platform/PathResolve.h"

namespace {

enum { STORYBOARDS = 3, STATE_WIN_POSE = 180, STATE_LOSE_POSE = 170, QUOTE_SLOTS = 100 };

void HaltSound(void) {
  if (gGameVars->volume.soundOpen) SndStopId(-1);
}

// A character's storyboard: inside its folder when that file exists, else as given.
void CharStoryboard(const SelectCharEntry *e, const char *path, char out[PATH_MAX_LEN]) {
  // An empty result means "no storyboard", which the loop at the end of MatchRun skips.
  out[0] = '\0';
  if (!path[0]) return;
  char joined[PATH_MAX_LEN];
  PathJoin(path, joined, e->folder);
  snprintf(out, PATH_MAX_LEN, "%s", PathIsRegularFile(joined) ? joined : path);
}

const SelectCharEntry *EntryOf(const TeamMember *m) {
  const SelectCharList *list = &gGameVars->chars;
  // Covers the -1 of an unfilled member as well as an index past the list, so callers only test
  // for NULL.
  if (m->selectIndex < 0 || m->selectIndex >= list->count) return nullptr;
  return &list->entries[m->selectIndex];
}

// The human side's first member's list entry, or NULL.
const SelectCharEntry *HumanLeader(void) {
  GameVars *gv = gGameVars;
  int h = gv->arcadeHumanSide;
  if (h != 1 && h != 2) return nullptr;
  const TeamSide *side = &gv->teams[h - 1];
  if (side->entryCount < 1 || side->entries[0].memberCount < 1) return nullptr;
  return EntryOf(&side->entries[0].members[0]);
}

int DemoMusicPlays(void) {
  const GameVars *gv = gGameVars;
  // Outside the demo the answer is 1 whatever the demo settings say.
  return !gv->demoMode || gv->screens.demo.fightPlayBgm == 1;
}

// The music thread answers 0 when it took the request; the stage wants 1. A stage whose music does not
// start is still fought, in silence, as the other screens do.
int StageMusicStart(const BGMSpec *req) {
  if (BGMLoadAndPlay(req) != 0) LogPrintf("Stage music could not be started; going on without it\n");
  return 1;
}

int StageLoadHere(void) {
  GameVars *gv = gGameVars;
  MatchFight *m = MatchFightGet();
  StageLoadEnv env{};
  env.path = gv->flow.stagePath;
  env.gameCoord = gv->config.gameCoord;
  env.musicEnabled = gv->volume.musicRunning;
  env.forcedMusic = gv->flow.musicPath;
  env.slots = &m->slots;
  // The addresses are handed over, not the values, so a later change of the current entry shows
  // through them.
  env.teamCurrentEntry[0] = &gv->teams[0].currentEntry;
  env.teamCurrentEntry[1] = &gv->teams[1].currentEntry;
  env.debugOn = gv->config.debug;
  env.musicStart = StageMusicStart;
  env.musicForbidden = !DemoMusicPlays();
  return StageLoad(&m->stage, &env);
}

// The stage and the turns faces, with the time counted as load time -> 1 / 0.
int LoadStageAndFaces(void) {
  GameVars *gv = gGameVars;
  // Subtracting the start and adding the end accumulates the time over several loads: from 0, a
  // start at 1000 and an end at 1250 give -1000 and then 250.
  gv->flow.loadTime -= ClockNow();
  if (!StageLoadHere() || !MatchLoadTurnsFaces()) return 0;
  gv->flow.loadTime += ClockNow();
  return 1;
}

void FlushInput(void) {
  // Pending events are pumped in before the queues are emptied, so keys pressed during loading do
  // not reach the fight. The key state is read afresh last.
  EventPump();
  KeyboardFlush();
  JoystickFlush();
  KeyEventFlush();
  KeyStateRefresh();
}

void CameraToStageStart(void) {
  MatchFight *m = MatchFightGet();
  CameraBlock *c = &m->fight.camera;
  c->x = c->targetX = (float)m->stage.settings.startX;
  c->y = c->targetY = (float)m->stage.settings.startY;
  c->intX = (int)c->x;
  c->intY = (int)c->y;
  gGameVars->cameraX = c->x;
  gGameVars->cameraY = c->y;
}

void FrameRateForMatch(void) {
  // The option moves the configured speed in steps of 5: option -2 with 60 configured gives 50.
  // Results below 10 are raised to 10.
  int rate = gGameVars->options.gameSpeed * 5 + gGameVars->config.gameSpeed;
  FrameRateSet(rate < 10 ? 10 : rate);
}

// Both sides' current entries start at entry 0 and become the match entries.
void EntriesToMatch(void) {
  GameVars *gv = gGameVars;
  for (int s = 0; s < TEAM_SIDES; s++) {
    gv->teams[s].currentEntry = 0;
    gv->teamSides.matchEntry[s] = gv->teams[s].entries[0];
  }
}

void SetupAndFight(void) {
  GameVars *gv = gGameVars;
  MatchFight *m = MatchFightGet();
  FlushInput();
  // A rematch comes through here too, so each fight begins with both sides back at their first
  // entry, before the environment is refreshed and the match is set up.
  EntriesToMatch();
  MatchFightRefresh();
  // A count of 0 keeps the fight screen's own number of wins.
  if (gv->flow.roundsToWin > 0 && gv->fightScreen) gv->fightScreen->round.matchWins = gv->flow.roundsToWin;
  MatchSetup();
  FrameRateForMatch();
  CameraToStageStart();
  // ResultScreen switches hits off, so each fight switches them on again.
  m->round.hitsEnabled = 1;
  m->fightState.fightInput = 1;
  if (DemoMusicPlays()) BGMPrebuffer();
}

// The winning member's victory quote, kept for the victory screen.
void PickVictoryQuote(void) {
  GameVars *gv = gGameVars;
  MatchFight *m = MatchFightGet();
  // A quote already held is not replaced, and a fight left before its end yields none.
  if (!m->round.matchOver || gv->winQuote[0]) return;
  int w = m->round.matchWinner;
  if (w != 1 && w != 2) return;
  const TeamSide *side = &gv->teams[w - 1];
  int e = side->currentEntry;
  if (e < 0 || e >= TEAM_MAX_ENTRIES || side->entries[e].memberCount < 1) return;
  int slot = side->entries[e].members[0].slot;
  // The definition is reached through the live player, so this has to run before MatchTeardown
  // empties the slots.
  const Player *p = slot >= 1 && slot <= m->slots.slotCount ? m->slots.players[slot] : nullptr;
  const CharDef *def = p ? p->def : nullptr;
  if (!def || def->quoteCount <= 0) return;
  int chosen = side->saved[e][0].quote;
  const char *text = nullptr;
  // The number saved for the winner counts only if it is in range and that slot holds a text;
  // otherwise one is drawn at random.
  if (chosen >= 0 && chosen < QUOTE_SLOTS && chosen < CHAR_QUOTE_COUNT && def->quotes[chosen]) {
    text = def->quotes[chosen];
  } else {
    // The quote slots may have gaps, so n counts filled slots rather than indexes: with texts at
    // 0, 4 and 7, n = 1 picks index 4. The loop bound ends the search if too few are found, and
    // winQuote then stays empty.
    int n = RandNext() % def->quoteCount;
    for (int i = 0, seen = 0; i < QUOTE_SLOTS * 2 && !text; i++) {
      const char *q = def->quotes[i % CHAR_QUOTE_COUNT];
      if (q && seen++ == n) text = q;
    }
  }
  if (text) snprintf(gv->winQuote, sizeof gv->winQuote, "%s", text);
}

// The human side's players in their win (or lose) poses, then the loop of kind.
void ResultScreen(int loopKind, int side) {
  GameVars *gv = gGameVars;
  MatchFight *m = MatchFightGet();
  // The seed set here is cleared again at the end, so the poses run as a small match of their own
  // between the two calls.
  RandSeedMatch(gv->cmd.seed);
  gv->lifebarsShown = 0;
  FrameRateSet(60);
  // The reset leaves round.wins alone, which the survival test below still needs.
  RoundStartReset();
  CameraToStageStart();
  PlayerSlots *ps = &m->slots;
  // Everyone is switched off first, so that only the chosen side's main players come back for the
  // pose.
  for (int i = 1; i <= ps->slotCount; i++)
    if (ps->players[i] && ps->players[i]->active) PlayerSetActive(ps, i, 0);
  int state = STATE_WIN_POSE;
  if (loopKind == LOOP_KIND_SURVIVAL_RESULTS && side >= 1 && side <= 2 &&
      m->round.wins[side - 1] < gv->screens.survival.roundsToWin)
    state = STATE_LOSE_POSE;
  // An eighth of the screen width: 40 for a width of 320, 80 for 640.
  float offset = gv->config.gameCoord.width * 40 / 320;
  // Side 2 owns slots 2 and 4; any other value shows slots 1 and 3.
  int first = side == 2 ? 2 : 1;
  Player *lead = nullptr;
  for (int slot = first; slot <= 4; slot += 2) {
    Player *p = slot <= ps->slotCount ? ps->players[slot] : nullptr;
    if (!p) continue;
    PlayerSetActive(ps, slot, 1);
    PlayerReset(p);
    PlayerChangeState(p, state);  // warns of an invalid state itself
    p->x = m->stage.settings.toGame.xScale * m->fight.camera.x + (p->def ? p->def->constants.drawOffsetX : 0);
    if (!lead) {
      lead = p;
    } else {
      // A pair is spread around the middle and turned inwards: with the first facing 1 and an
      // offset of 40, it moves to -40 and its partner to +40, facing -1. A lone player stays in
      // the centre.
      lead->x -= offset * lead->facing;
      p->x += offset * lead->facing;
      p->facing = -lead->facing;
    }
  }
  m->round.hitsEnabled = 0;
  m->fightState.letterboxOn = m->fightState.letterboxHeight = 0;
  m->fightState.fightInput = 1;
  m->loop.lifebarDisplay = 0;
  // The flow's result block is cleared before it is filled, and it points at the text in the game
  // variables rather than copying it.
  RoundResultScreen *rs = &m->flow.result;
  *rs = RoundResultScreen{};
  if (loopKind == LOOP_KIND_WIN_SCREEN) {
    const MotifWinScreen *w = &gv->screens.win;
    *rs = RoundResultScreen{w->fadeInTime, w->poseTime, w->fadeOutTime, 0, 0, &gv->screens.win.winText, 0};
  } else {
    const MotifSurvivalResults *w = &gv->screens.survival;
    *rs = RoundResultScreen{
        w->fadeInTime, w->showTime, w->fadeOutTime, 0, 0, &gv->screens.survival.winsText, 0};
    m->flow.humanSide = side;
  }
  ModeScreensGet()->gameLoop(loopKind);
  PalFXResetAll();
  HaltSound();
  // no KO is pending across loops here: the hit code keeps its KO flag within one hit
  RandMatchClearSeeded();
}

}  // namespace

void MatchAfterFight(void) {
  GameVars *gv = gGameVars;
  if (gv->fightScreen) {
    ElemListClear(gv->fightScreen->explods);
    ElemListClear(gv->fightScreen->sysElems);
  }
  MatchFightGet()->fight.paused = 0;
  // Needs the players and the match result as the fight left them, so callers run this function
  // before MatchTeardown.
  PickVictoryQuote();
  RandMatchClearSeeded();
}

void MatchTeardown(void) {
  GameVars *gv = gGameVars;
  MatchFight *m = MatchFightGet();
  // A demo that neither plays nor stops music leaves the earlier tune to carry on, matching the
  // choice RunSetup makes when the demo starts.
  if (gv->demoMode && !gv->screens.demo.fightPlayBgm && !gv->screens.demo.fightStopBgm)
    BGMResume();
  else
    BGMStop();
  PlayerSlots *ps = &m->slots;
  TeamSides *t = &gv->teamSides;
  int human = gv->arcadeHumanSide;
  int bonus = t->sides[0].totalMembers + t->sides[1].totalMembers;
  // Every player is detached while all are alive: a player's targets and binds point at the others.
  for (int i = 1; ps->players && i <= ps->slotCount; i++) {
    Player *p = ps->players[i];
    if (!p) continue;
    if (p->active) PlayerSetActive(ps, i, 0);
    // Only main players with a valid place in a team have a record to write to; helpers and strays
    // are skipped.
    if (p->teamIndex >= 0 && p->teamIndex < TEAM_SIDES && p->teamEntry >= 0 &&
        p->teamEntry < TEAM_MAX_ENTRIES && p->teamMember >= 0 && p->teamMember < TEAM_MAX_MEMBERS &&
        !p->helper) {
      TeamSavedMember *saved = &t->sides[p->teamIndex].saved[p->teamEntry][p->teamMember];
      int quote = saved->quote;
      // The record is wiped except for the quote, then filled from the persist indexes up. With an
      // index of 40, variables 0 to 39 are saved as 0 and those from 40 on keep their values. A
      // negative index saves them all.
      memset(saved, 0, sizeof *saved);
      saved->quote = quote;
      int intFrom = p->constants.intPersistIndex, floatFrom = p->constants.floatPersistIndex;
      for (int v = intFrom < 0 ? 0 : intFrom; v < PLAYER_VAR_COUNT; v++) saved->var[v] = p->var[v];
      for (int v = floatFrom < 0 ? 0 : floatFrom; v < PLAYER_FVAR_COUNT; v++) saved->fvar[v] = p->fvar[v];
    }
    PlayerDetach(t, p);
  }
  for (int i = 1; ps->players && i <= ps->slotCount; i++) {
    Player *p = ps->players[i];
    if (!p) continue;
    // The definition and side are read before PlayerFree, after which p must not be used. A helper
    // releases nothing, as only main players give back a cached character.
    CharDef *def = p->helper ? nullptr : p->def;
    int side = p->side;
    PlayerFree(p);
    if (def) CharCacheRelease(gv->cache, def->selectIndex, side == human ? bonus : 0);
    ps->players[i] = nullptr;
    if (i < TEAM_SLOT_COUNT) t->slotDefs[i] = nullptr;
  }
  if (m->stage.bg) {
    BGSetFree(m->stage.bg);
    // Cleared so that another teardown does not free the same background again.
    m->stage.bg = nullptr;
  }
}

// Loads one small portrait for each member of a turns team. A member whose files cannot be found
// or read is passed over, so the result is 1 even when no face was loaded.
int MatchLoadTurnsFaces(void) {
  GameVars *gv = gGameVars;
  const FightScreen *fs = gv->fightScreen;
  for (int s = 0; s < TEAM_SIDES; s++) {
    if (gv->survivalHumanSide == s + 1 || !fs) continue;
    const TeamSide *side = &gv->teams[s];
    int e = side->currentEntry;
    if (e < 0 || e >= TEAM_MAX_ENTRIES) continue;
    const TeamEntry *entry = &side->entries[e];
    if (entry->mode != TEAM_MODE_TURNS || entry->memberCount <= 1) continue;
    const ElemDef *face = &fs->turnsFace[s].teammateFace;
    // The list ends at the -1 pair, so a single sprite is asked for instead of the whole file.
    const SpriteFilter filter[] = {{face->number, face->subNumber}, {-1, -1}};
    for (int j = 0; j < entry->memberCount && j < MODE_TURNS_MEMBERS; j++) {
      const SelectCharEntry *ce = EntryOf(&entry->members[j]);
      if (!ce) continue;
      const SelectInfo *info = &gv->selectInfo;
      // The portraits still belong to the select cell; only the pointer is taken, and
      // MatchFreeTurnsFaces drops it without freeing.
      if (ce->cell >= 0 && ce->cell < info->rows * info->columns)
        gv->flow.turnsPortraits[s][j] = info->cells[ce->cell].portraits;
      char path[PATH_MAX_LEN], sprite[PATH_MAX_LEN];
      PathJoin(ce->defFile, path, ce->folder);
      TxtParseFile *def = TxtParseOpen(path);
      if (!def) continue;
      int found = TxtParseFindGroup(def, "Files") >= 0 && TxtParseGetValue(def, "sprite") &&
                  TxtGetParamCopy(def, "sprite", PATH_MAX_LEN - 1, sprite);
      TxtParseClose(def);
      if (!found) continue;
      PathJoin(sprite, path, ce->folder);
      // Buffered reading is a shared setting, so the former value is kept and put back whether or
      // not the file opened.
      int buffered = SffGetBufferedRead();
      SffSetBufferedRead(0);
      MFstream *st = MFstreamOpen(path, "rb");
      SpriteSet *set = st ? SffLoadSelected(st, filter) : nullptr;
      if (st) MFstreamClose(st);
      SffSetBufferedRead(buffered);
      // The old set goes before its pointer is overwritten, or it would leak. A failed load stores
      // NULL.
      if (gv->teamSides.turnsFaces[s][j]) SprSetFree(gv->teamSides.turnsFaces[s][j]);
      gv->teamSides.turnsFaces[s][j] = set;
    }
  }
  return 1;
}

void MatchFreeTurnsFaces(void) {
  GameVars *gv = gGameVars;
  for (int s = 0; s < TEAM_SIDES; s++) {
    for (int j = 0; j < MODE_TURNS_MEMBERS; j++) {
      if (gv->teamSides.turnsFaces[s][j]) SprSetFree(gv->teamSides.turnsFaces[s][j]);
      gv->teamSides.turnsFaces[s][j] = nullptr;
      gv->flow.turnsPortraits[s][j] = nullptr;
    }
  }
}

int MatchReload(void) {
  GameVars *gv = gGameVars;
  // Comes first because it reads the live players, which the teardown below frees.
  MatchAfterFight();
  // The notice is presented before the slow work starts, since nothing more is drawn until the
  // reload is done.
  DrawClear(0);
  if (gv->font6x9) {
    const DrawTarget *t = DrawTargetGet();
    FontPrintRightAligned("Loading", gv->font6x9, t->width - 1, t->height - 1, 192, 192, 192);
  }
  FrameTimerReset();
  if (gv->screen) ScreenBufferPresent(gv->screen);
  if (gv->fightScreen) {
    ElemListClear(gv->fightScreen->explods);
    ElemListClear(gv->fightScreen->sysElems);
  }
  PalFXListClear();
  MatchFreeTurnsFaces();
  MatchTeardown();
  // Follows the teardown, which itself writes the players' variables into these records; cleared
  // earlier, they would be filled again.
  SideClearSavedVars(&gv->teamSides, 0);
  SideClearSavedVars(&gv->teamSides, 1);
  // The precache is cancelled before the cache is emptied, so that it is not loading characters
  // into it meanwhile.
  if (gv->precache) PrecacheCancel(gv->precache);
  CharCacheUnloadAll(gv->cache);
  if (!LoadStageAndFaces()) return 0;
  BGMPrebuffer();
  MatchFightRefresh();
  MatchSetup();
  FrameTimerReset();
  return 1;
}

void MatchWinScreen(void) { ResultScreen(LOOP_KIND_WIN_SCREEN, gGameVars->arcadeHumanSide); }

void MatchSurvivalResults(void) { ResultScreen(LOOP_KIND_SURVIVAL_RESULTS, gGameVars->survivalHumanSide); }

// Returns 0 when the set-up, the stage or the game loop fails, which the mode loop treats as
// fatal. Otherwise it returns 1 and leaves its outcome in the game variables: quit, winSide,
// winEntry and the reselect flag.
int MatchRun(void) {
  GameVars *gv = gGameVars;
  MatchFight *m = MatchFightGet();
  ModeScreens *sc = ModeScreensGet();
  // Paths are collected during the match and played in order after the teardown, so no storyboard
  // runs while the fight's blocks are still filled.
  char story[STORYBOARDS][PATH_MAX_LEN] = {"", "", ""};
  gv->lifebarsShown = 1;
  if (gv->config.unloadSystem) MotifUnloadForMatch();
  if (!MatchFightInit()) return 0;
  m->loop.lifebarDisplay = 1;
  MatchLogWriteHeader();

  LogPrintf("Initializing stage...\n");
  if (!LoadStageAndFaces()) return 0;
  LogPrintf("Stage initialized OK");
  LogPrintf("\n");

  int human = gv->arcadeHumanSide;
  int quitMidMatch = 0;
  // One pass is one whole fight; only an accepted continue without a new selection asks for
  // another.
  for (int fighting = 1; fighting;) {
    fighting = 0;
    SetupAndFight();
    if (!sc->gameLoop(LOOP_KIND_MATCH)) return 0;
    if (m->loop.quit || InputQuitFlag()) gv->quit = 1;
    PalFXResetAll();
    HaltSound();
    MatchLogWriteRound();
    MatchAfterFight();
    // The loop ended without a result, so the winner, the endings and the survival results are all
    // left out.
    if (!m->round.matchOver) {
      quitMidMatch = 1;
      break;
    }
    gv->winSide = m->round.matchWinner;
    gv->winEntry = gv->winSide == 1 || gv->winSide == 2 ? gv->teams[gv->winSide - 1].currentEntry : 0;
    if (gv->quit || (human != 1 && human != 2)) break;
    if (m->round.matchWinner == human) {
      const SelectCharList *list = &gv->chars;
      // Opponents remain after this match, so no ending is due yet. With 6 in the order and teams
      // of 1, position 4 leaves 2 and stops here; position 5 leaves 1 and goes on to the ending.
      // The position is advanced later, by GameModeLoop.
      if (ArcadeTeamCount() < list->orderLength - list->orderPos) break;
      BGMStop();
      const SelectCharEntry *leader = HumanLeader();
      // A character's own ending takes the place of both the win screen and the default ending;
      // the credits can follow either.
      if (leader && leader->endingStoryboard[0]) {
        CharStoryboard(leader, leader->endingStoryboard, story[0]);
      } else {
        if (gv->screens.win.enabled) MatchWinScreen();
        if (gv->screens.defaultEnding.enabled)
          snprintf(story[0], PATH_MAX_LEN, "%s", gv->screens.defaultEnding.storyboard);
      }
      if (gv->screens.endCredits.enabled) {
        snprintf(story[1], PATH_MAX_LEN, "%s", gv->screens.endCredits.storyboard);
        // Makes the mode loop play the intro again before the next title.
        gv->flow.introPlayed = 0;
      }
      break;
    }
    BGMPause();
    // A loss ends the run unless the player continues, so the flag is set first and taken back
    // below.
    gv->quit = 1;
    if (gv->screens.continueScreen.enabled) {
      RandSeedMatch(gv->cmd.seed);
      int again = sc->continueScreen();
      RandMatchClearSeeded();
      if (again) {
        gv->quit = 0;
        // A new selection is made by GameModeLoop, which then calls MatchRun again; this match is
        // closed down normally first. Without one, the same characters fight again with nothing
        // reloaded.
        if (gv->flow.reselect) break;
        BGMResume();
        fighting = 1;
        continue;
      }
    }
    if (gv->screens.gameOver.enabled) {
      snprintf(story[1], PATH_MAX_LEN, "%s", gv->screens.gameOver.storyboard);
      gv->flow.introPlayed = 0;
    }
  }

  // Shown before the teardown because ResultScreen poses the players still in their slots.
  if (!quitMidMatch && m->round.matchOver && !gv->quit &&
      (gv->survivalHumanSide == 1 || gv->survivalHumanSide == 2)) {
    BGMStop();
    if (gv->screens.survival.enabled) MatchSurvivalResults();
  }

  PalFXResetAll();
  PalFXListClear();
  MatchFreeTurnsFaces();
  MatchTeardown();
  // The fight may have run at another speed, so the storyboards get the usual 60 back.
  FrameRateSet(60);
  FrameTimerReset();
  for (int i = 0; i < STORYBOARDS; i++)
    if (story[i][0]) sc->storyboard(story[i]);
  MotifReload();
  return 1;
}
