// The game loop's state for the match runner's fight: its blocks and settings
// from the game variables, and the hooks through which the loop reaches the
// front end (round reset, reload, precache, training menu, music, sound).
#include "audio/BGMThread.h"
#include "audio/Sound.h"
#include "characters/PlayerFight.h"
#include "characters/Precache.h"
#include "fight/FightScreen.h"
#include "fight/GameLoop.h"
#include "frontend/GameVars.h"
#include "frontend/MatchRun.h"
#include "frontend/ModeLoop.h"
#include "frontend/TrainingMenu.h"

namespace {

// Connects the game loop's state to the blocks of a MatchFight and gives it the hooks through
// which it asks about precaching, human players and music, or switches training and sound.
// MatchFightLoopRefresh fills the state anew each time and finally makes it the running loop. The
// hooks look up the game variables or the fight block when called, and those that need the game
// variables do nothing or answer 0 or "none" without them. MatchFightLoopFree releases what the
// loop state owns.
PrecacheState *Precache(void) { return gGameVars ? gGameVars->precache : nullptr; }

void PrecacheStopWait(void) {
  if (PrecacheState *ps = Precache()) PrecacheCancel(ps);
}

int PrecacheBusy(void) {
  PrecacheState *ps = Precache();
  if (!ps) return 0;
  // The flag is shared with the precache thread, so it is read under the mutex; the answer can be
  // out of date once the lock is released.
  std::lock_guard<std::mutex> lock(ps->mutex);
  return ps->running;
}

// Stops at the first main player not run by the AI; empty slots don't count, so two AI players
// give 0.
int HumanSideLeft(void) {
  const PlayerSlots *s = &MatchFightGet()->slots;
  for (int i = 1; i <= PLAYER_MAIN_SLOTS && i <= s->slotCount; i++)
    if (s->players[i] && !s->players[i]->aiControlled) return 1;
  return 0;
}

void TrainingToggle(int on) {
  if (!gGameVars) return;
  // Changes only the game variables; the copies in the loop state and the round flow's noKO are
  // taken from here at a refresh.
  gGameVars->modeClass = on ? 3 : 0;
  TrainingMenuReset(on);
}

int MusicState(void) {
  if (!gGameVars || !gGameVars->volume.musicRunning) return GAMELOOP_MUSIC_NONE;
  BGMThreadStatus st;
  BGMThreadGetStatus(&st);
  if (!st.loaded) return GAMELOOP_MUSIC_NONE;
  // Tested before playing, so music held by the game's pause is reported as paused whatever its
  // playing flag says. A pause for another reason alone falls through to that flag.
  if (st.pauseReasons & BGM_PAUSE_GAME) return GAMELOOP_MUSIC_PAUSED;
  return st.playing ? GAMELOOP_MUSIC_PLAYING : GAMELOOP_MUSIC_NONE;
}

void MusicCommand(int command) {
  if (command == GAMELOOP_MUSIC_PAUSE) BGMPause();
  if (command == GAMELOOP_MUSIC_RESUME) BGMResume();
}

void SoundEnable(int on) {
  // The sense is inverted: on = 1 passes 0 to the mute switch.
  if (gGameVars && gGameVars->volume.soundOpen) SndSetMuted(!on);
}

}  // namespace

// Uses the game variables without a null check, so they must exist; MatchFightRefresh tests them
// before calling.
void MatchFightLoopRefresh(MatchFight *m) {
  GameVars *gv = gGameVars;
  GameLoopState *s = &m->loop;
  // MatchFightInit made the key ring and set the palette effects off; the first refresh takes the
  // start-up life-bar switch (the view's settings are MatchFightRefresh's).
  if (!m->loopReady) {
    m->loopReady = 1;
    // Later refreshes skip this, so a value changed since then is kept.
    s->lifebarDisplay = gv->lifebarsShown;
  }
  m->view.humanSide = gv->arcadeHumanSide;
  m->slots.view = &m->view;
  s->fight = &m->fight;
  s->flow = &m->flow;
  s->players = &m->slots;
  s->view = &m->view;
  s->sysElems = gv->fightScreen ? gv->fightScreen->sysElems : nullptr;
  s->explods = gv->fightScreen ? gv->fightScreen->explods : nullptr;
  s->animObjects = gv->animObjects;
  s->afterImages = gv->afterImages;
  s->screen = gv->screen;
  s->font6x9 = gv->font6x9;
  s->debugClipboard = gv->debugClipboard;
  s->stagePalFX = &m->stagePalFX;
  s->screenPalFX = &m->screenPalFX;

  const ConfigValues *c = &gv->config;
  s->modeClass = gv->modeClass;
  s->demoBars = gv->screens.demo.fightBarsDisplay;
  s->demoDebugInfo = gv->screens.demo.debugInfo;
  s->quickMatch = gv->QuickVsFlag;
  s->allowDebugKeys = c->allowDebugKeys;
  s->allowDebugMode = c->allowDebugMode;
  s->speedTest = gv->cmd.speedTest;
  s->stressTest = gv->cmd.stressTest;
  s->noRunStats = gv->cmd.noRunStats;
  s->speedup = c->speedup;
  s->optTime = gv->options.time;
  s->framesPerCount = gv->fightScreen ? gv->fightScreen->time.framesPerCount : 60;
  m->fight.debug = c->debug;

  GameLoopHooks *h = &s->hooks;
  h->roundStartReset = RoundStartReset;
  h->matchReload = MatchReload;
  h->precacheStopWait = PrecacheStopWait;
  h->precacheBusy = PrecacheBusy;
  h->humanSideLeft = HumanSideLeft;
  h->trainingMenuInput = TrainingMenuInput;
  h->trainingMenuShown = TrainingMenuShown;
  h->trainingMenuDraw = TrainingMenuDraw;
  h->trainingToggle = TrainingToggle;
  h->musicState = MusicState;
  h->musicCommand = MusicCommand;
  h->soundEnable = SoundEnable;

  m->env.stagePalFX = &m->stagePalFX;
  m->env.screenPalFX = &m->screenPalFX;
  m->env.hooks.pausesClear = GameLoopPausesClear;
  // The slots' own fight state is used once MatchFightRefresh has set it; the default one serves a
  // call made without that.
  GameLoopInstallSeams(m->slots.fight ? m->slots.fight : PlayerFightDefault());
  GameLoopSet(s);
}

void MatchFightLoopFree(MatchFight *m) {
  // MatchFightInit made the key ring: it goes even when no refresh ran.
  GameLoopStateFree(&m->loop);
  // Lets the next refresh take the start-up life-bar switch again.
  m->loopReady = 0;
}
