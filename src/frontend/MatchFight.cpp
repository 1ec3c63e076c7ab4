// The running fight's blocks: set up once from the game variables, refreshed
// before every match, with every hook of the layers below installed.
#include <cstring>
#include <new>

#include "audio/BGMThread.h"
#include "audio/Sound.h"
#include "characters/PlayerFight.h"
#include "characters/Precache.h"
#include "core/Input.h"
#include "core/Log.h"
#include "core/Random.h"
#include "fight/Ai.h"
#include "fight/AiLearn.h"
#include "fight/Elem.h"
#include "fight/FightHooks.h"
#include "fight/FightScreen.h"
#include "fight/Hit.h"
#include "frontend/GameVars.h"
#include "frontend/MatchRun.h"
#include "frontend/ModeLoop.h"
#include "frontend/Motif.h"
#include "frontend/Select.h"
#include "frontend/TrainingMenu.h"

namespace {

// Holds the single MatchFight block and ties its parts to each other and to the game variables.
// MatchFightInit builds the slots and the loop state once, and MatchFightRefresh then copies
// settings and pointers again on each call, ending in MatchFightLoopRefresh. The small functions
// in the namespace are adapters that the lower layers call back through their hook tables. The
// character cache and the precache state belong to the game variables instead: MatchCacheCreate
// makes them, MatchCacheInit fills in the cache, and MatchCacheShutdown frees both. MatchFightFree
// empties the block, so a later MatchFightInit builds it anew.
MatchFight gMatchFight;

void SoundHaltAll(void) {
  if (gGameVars && gGameVars->volume.soundOpen) SndStopId(-1);
}

void ClearMatchSeeded(void) { RandMatchClearSeeded(); }

void SetupRandomTeams(TeamSide *other, int sideIndex, int newRun) {
  SideSetupRandomTeams(other, sideIndex, newRun);
}

void InputPauseToggleClear(void) { InputSetPauseFlag(0); }

PrecacheState *Precache(void) { return gGameVars ? gGameVars->precache : nullptr; }

void PrecacheQueueTeamHook(int sideIndex, int entry) {
  PrecacheState *ps = Precache();
  if (!ps || sideIndex < 0 || sideIndex >= TEAM_SIDES || entry < 0 || entry >= TEAM_MAX_ENTRIES) return;
  const TeamSide *side = &gGameVars->teams[sideIndex];
  // The check above only keeps the index inside the array; this one refuses entries the side
  // doesn't use. With entryCount 1, entry 1 may fit the array but is still skipped.
  if (entry >= side->entryCount) return;
  PrecacheQueueTeam(ps, &side->entries[entry]);
}

// Holds the state's mutex for the whole queueing call. A std::mutex can't be locked twice by one
// thread, so no caller may already hold it.
void PrecacheQueueNextOpponentsHook(void) {
  PrecacheState *ps = Precache();
  if (!ps) return;
  std::lock_guard<std::mutex> lock(ps->mutex);
  PrecacheQueueNextOpponents(ps, 1);
}

void PrecacheStartHook(void) {
  if (PrecacheState *ps = Precache()) PrecacheStart(ps);
}

void PrecacheWaitHook(void) {
  if (PrecacheState *ps = Precache()) PrecacheWait(ps);
}

int RandomMatch(void) { return RandNext(); }

// The round flow ends the loop: the demo's fight ran its time, a result screen faded out.
void EndLoop(void) { gMatchFight.loop.quit = 1; }

// A result screen's text from the screen pack, spawned once into the system elements at its scale.
void SpawnMotifText(const ElemDef *def) {
  GameVars *gv = gGameVars;
  ElemList *list = gv->fightScreen ? gv->fightScreen->sysElems : nullptr;
  // The id lookup makes repeated calls harmless: while an element with the same unique and owner
  // id is in the list, nothing more is spawned.
  if (!list || !def || ElemFindById(list, def->uniqueId, def->ownerId) >= 0) return;
  int i = ElemDefSpawn(list, def, gv->motif.sprites, gv->motif.anims, gv->motif.fonts, 0, 0);
  float scale = MotifScale();
  // The scale is 0 until a screen pack has given one, and scaling by that would shrink the text to
  // nothing, so the element then keeps its own size.
  if (i >= 0 && scale > 0) ElemScale(i, scale, scale);
}

void FatalExit(void) { ModeScreensGet()->fatal(); }

int PrecacheHumanSide(void) { return gGameVars ? gGameVars->arcadeHumanSide : 0; }

// Adapts the precache hook to ArcadeGetNextTeam, which takes the same two arguments in the
// opposite order.
int PrecacheNextTeam(int skipCurrent, int32_t *indices) {
  static_assert(sizeof(int32_t) == sizeof(int), "the arcade order's indices are ints");
  return ArcadeGetNextTeam((int *)indices, skipCurrent);
}

}  // namespace

// Makes each record only when it is missing, so a second call keeps both and just sets the links
// again. If PrecacheInit fails, only the precache state is dropped; the cache stays in the game
// variables for a later call or for MatchCacheShutdown.
int MatchCacheCreate(void) {
  GameVars *gv = gGameVars;
  if (!gv->cache) gv->cache = new (std::nothrow) CharCache();
  if (!gv->precache) {
    gv->precache = new (std::nothrow) PrecacheState();
    if (gv->precache && !PrecacheInit(gv->precache, gv->cache, gv->config.precache)) {
      delete gv->precache;
      gv->precache = nullptr;
      return 0;
    }
  }
  if (!gv->cache || !gv->precache) {
    ErrorTextSet("Out of memory");
    return 0;
  }
  gv->precache->teams = &gv->teamSides;
  gv->precache->hooks.humanSide = PrecacheHumanSide;
  gv->precache->hooks.nextTeam = PrecacheNextTeam;
  return 1;
}

void MatchCacheInit(void) {
  GameVars *gv = gGameVars;
  if (!gv->cache) return;
  CharCacheInit(gv->cache, gv->chars.entries, gv->chars.count, gv->config.playerCache - 2);
  gv->charLoad.gameCoord = gv->config.gameCoord;
  gv->charLoad.soundOn = gv->volume.soundOpen;
  // The cache receives a pointer to charLoad, not a copy, so that block has to live as long as the
  // cache uses it.
  gv->cache->loadSettings = &gv->charLoad;
  gv->cache->gameWritable = gv->folderWritable;
  gv->cache->hooks.aiSave = AiSaveHints;
  gv->teamSides.cache = gv->cache;
}

// The precache thread has to end first, because its state was set up with the cache that is
// emptied next. Every pointer is cleared after its delete, the one in the team sides included, so
// a second call finds nothing to free.
void MatchCacheShutdown(void) {
  GameVars *gv = gGameVars;
  if (gv->precache) PrecacheShutdown(gv->precache);
  if (gv->cache) CharCacheUnloadAll(gv->cache);
  delete gv->precache;
  gv->precache = nullptr;
  delete gv->cache;
  gv->cache = nullptr;
  gv->teamSides.cache = nullptr;
}

MatchFight *MatchFightGet(void) { return &gMatchFight; }

int MatchFightInit(void) {
  GameVars *gv = gGameVars;
  MatchFight *m = &gMatchFight;
  if (!gv) {
    ErrorTextSet("No game variables for the match");
    return 0;
  }
  if (!m->ready) {
    // A failure here or in the next step leaves ready at 0, so a later call starts the set-up
    // over. That is why the slots are given back when the loop state can't be made.
    if (!PlayerSlotsInit(&m->slots, gv->config.helperMax)) return 0;
    if (!GameLoopStateInit(&m->loop)) {
      PlayerSlotsFree(&m->slots);
      ErrorTextSet("Can't create the fight key ring");
      return 0;
    }
    PlayerFightReset(&m->fightState);
    PalFXOff(&m->stagePalFX);
    PalFXOff(&m->screenPalFX);
    // Must be set before the refresh below, which returns at once while ready is 0.
    m->ready = 1;
  }
  MatchFightRefresh();
  return 1;
}

// Does nothing before MatchFightInit has succeeded. Settings are copied by value, so an option
// changed in the game variables reaches these copies only at the next refresh. The blocks point at
// one another inside the static gMatchFight, so those addresses stay valid between matches.
void MatchFightRefresh(void) {
  GameVars *gv = gGameVars;
  MatchFight *m = &gMatchFight;
  if (!gv || !m->ready) return;
  const ConfigValues *c = &gv->config;

  PlayerSlots *ps = &m->slots;
  ps->gameWidth = (int)c->gameCoord.width;
  ps->paletteCapacity = c->playerPalMax;
  ps->projectileCapacity = c->playerProjectileMax;
  ps->lifePercent = gv->options.life;
  ps->drawList = gv->drawList;
  ps->difficulty = gv->options.difficulty;
  ps->matchNumber = gv->flow.matchCounter;
  ps->fight = &m->fightState;
  ps->view = &m->view;
  RoundInstallPlayerHooks(ps);
  HitInstallHooks(ps, &m->fightState);
  AiLearnInstallHooks(&ps->hooks);

  TeamSides *t = &gv->teamSides;
  t->slots = ps;
  t->cache = gv->cache;
  InputKeys *keys = InputKeysGet();
  t->keySets[0] = keys->keys[0];
  t->keySets[1] = keys->keys[1];
  // Both 0 and -1 mean no stress test; a value such as 5 gives 1 and puts both sides under forced
  // AI, as a demo does.
  int stress = gv->cmd.stressTest != 0 && gv->cmd.stressTest != -1;
  t->forceAi = stress || gv->demoMode;

  PlayerFightState *fs = &m->fightState;
  fs->configHeight = c->gameHeight;
  fs->autoTurn = m->stage.settings.autoTurn;

  PlayerGameView *v = &m->view;
  v->gameType = c->gameType;
  v->gameHeight = c->gameCoord.height;
  // Before a stage is loaded its block is zeroed, so a scale of 0 is replaced by 1.
  v->stageScale = m->stage.settings.toGame.xScale > 0 ? m->stage.settings.toGame.xScale : 1.0f;
  v->stageZOffset = m->stage.zOffset;
  v->stageScreenLeft = m->stage.settings.screenLeft;
  v->stageScreenRight = m->stage.settings.screenRight;
  v->stageName = m->stage.settings.name;
  v->stageDisplayName = m->stage.settings.displayName;
  v->stageAuthor = m->stage.settings.author;
  v->ticksPerSecond = 60;
  v->modeClass = gv->modeClass;
  v->humanSide = gv->arcadeHumanSide;

  FightContext *f = &m->fight;
  f->screen = gv->fightScreen;
  f->stage = &m->stage;
  f->round = &m->round;
  f->players = ps;
  f->drawList = gv->drawList;
  f->font4x6 = gv->font4x6;
  f->gameWidth = c->gameCoord.width;
  f->gameHeight = c->gameCoord.height;
  // A width of 640 gives 2.0.
  f->screenScale = c->gameCoord.width / 320.0f;  // the fight screen is laid out in a 320-wide space
  f->shadowsOn = c->drawShadows;
  f->vretrace = c->vretrace;
  f->demo = gv->demoMode;
  f->survivalSide = gv->survivalHumanSide;
  f->random = RandomMatch;
  f->animObjects = gv->animObjects;  // GameMakeAnim's list
  FightContextSet(f);
  FightInstallPalFXSources();

  RoundFlow *r = &m->flow;
  // The hooks are taken out and put back around RoundFlowInit, so entries set on the flow earlier
  // survive it. The assignments further down then replace their own entries.
  RoundHooks keep = r->hooks;
  RoundFlowInit(r, &m->round, gv->fightScreen, ps, t);
  r->hooks = keep;
  FightHookSettings settings = {c->attackLifeToPowerMul, c->getHitLifeToPowerMul};
  FightInstallHooks(ps, fs, t, r, &settings);
  AiInstallSeams(fs);
  AiSetCheat(c->aiCheat);
  GameLoopInstallSeams(fs);
  t->hooks.fatalExit = FatalExit;
  RoundFlowInstallMatch(r);
  r->hooks.precacheQueueTeam = PrecacheQueueTeamHook;
  r->hooks.precacheQueueNextOpponents = PrecacheQueueNextOpponentsHook;
  r->hooks.precacheStart = PrecacheStartHook;
  r->hooks.precacheWait = PrecacheWaitHook;
  r->hooks.matchLogWriteRound = MatchLogWriteRound;
  r->hooks.endLoop = EndLoop;
  r->hooks.spawnMotifText = SpawnMotifText;
  r->demo = gv->demoMode;
  // Mode class 3 is the value TrainingToggle stores when training is switched on.
  r->noKO = gv->modeClass == 3 || gv->demoMode;
  r->teamLoseOnKO = gv->options.teamLoseOnKO;
  r->precacheOn = gv->precache && gv->precache->enabled;
  r->humanSide = gv->arcadeHumanSide;
  r->fightEndTime = gv->screens.demo.fightEndTime;
  r->demoFightLimit = gv->screens.demo.introWaitCycles;
  RoundFlowSet(r);

  MatchEnv *e = &m->env;
  e->teams = t;
  e->round = &m->round;
  e->fight = f;
  // Runs before the assignments below so that they have the last word on the fields they set.
  MatchEnvFromGameVars(e);
  e->demo = gv->demoMode;
  e->humanSide = gv->arcadeHumanSide;
  e->survivalSide = gv->survivalHumanSide;
  e->globalAsserts = fs->globalAsserts;
  e->globalAssertCount = PLAYER_GLOBAL_ASSERTS;
  e->victoryQuote = gv->winQuote;
  e->stagePalFX = &m->stagePalFX;
  e->screenPalFX = &m->screenPalFX;
  e->hooks.soundHaltAll = SoundHaltAll;
  e->hooks.clearMatchSeeded = ClearMatchSeeded;
  e->hooks.setupRandomTeams = SetupRandomTeams;
  e->hooks.inputPauseToggleClear = InputPauseToggleClear;
  e->hooks.pausesClear = GameLoopPausesClear;
  MatchEnvSet(e);
  // Comes last because it reads what was set above, such as the slots' fight pointer when it
  // installs the loop's seams.
  MatchFightLoopRefresh(m);
}

void MatchFightFree(void) {
  MatchFight *m = &gMatchFight;
  if (!m->ready) return;
  // Each global pointer is cleared only if it still refers to this block, so a context installed
  // by someone else stays in place.
  if (FightContextGet() == &m->fight) FightContextSet(nullptr);
  if (RoundFlowGet() == &m->flow) RoundFlowSet(nullptr);
  if (MatchEnvGet() == &m->env) MatchEnvSet(nullptr);
  // The bound is inclusive because main players are numbered from 1: a slotCount of 4 visits
  // indexes 0 to 4. Players go before the table that holds their pointers.
  for (int i = 0; i <= m->slots.slotCount; i++) {
    if (m->slots.players && m->slots.players[i]) {
      PlayerFree(m->slots.players[i]);
      m->slots.players[i] = nullptr;
    }
  }
  PlayerSlotsFree(&m->slots);
  StageFree(&m->stage);
  MatchFightLoopFree(m);
  // Resets ready and drops every stale pointer; it has to follow the frees, which still need them.
  gMatchFight = MatchFight{};
}
