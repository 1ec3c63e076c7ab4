// The frame loop of the fight engine: requests, pauses, slow motion and
// palette effects, one fight tick, the drawing, the pacing and the end
// statistics.
#include "fight/GameLoop.h"

#include <cstring>

#include "characters/Player.h"
#include "characters/PlayerFight.h"
#include "characters/PlayerLookup.h"
#include "core/Clock.h"
#include "core/Input.h"
#include "core/Log.h"
#include "core/Video.h"
#include "fight/Camera.h"
#include "fight/Elem.h"
#include "fight/FightContext.h"
#include "fight/GameLoopLocal.h"
#include "fight/Round.h"
#include "fight/Stage.h"
#include "graphics/Palette.h"
#include "graphics/render/Draw.h"
#include "graphics/render/ScreenBuffer.h"
#include "graphics/scene/DrawList.h"

namespace {

// Borrowed, not owned: the front end keeps the record alive while it is set here.
GameLoopState *gLoop;

RoundBlock *Round(const GameLoopState *s) { return s->fight ? s->fight->round : nullptr; }

// Called before a reset or a reload so that the precache job is not still working on data these
// are about to change.
void StopPrecache(GameLoopState *s) {
  if (s->hooks.precacheStopWait) s->hooks.precacheStopWait();
}

// The active kind goes to both readers: the characters' fight state and the fight context.
void SetPauseKind(GameLoopState *s, PlayerFightState *fs) {
  // SuperPause wins when both run. With pauseTime {30, 10} the kind is 1 for ten counts, and then
  // the Pause starts with its 30 untouched, since PauseDarken counts down the active kind alone.
  int kind = fs->pauseTime[1] > 0 ? 1 : (fs->pauseTime[0] > 0 ? 0 : -1);
  fs->pauseKind = kind == 1 ? PAUSE_SUPER : (kind == 0 ? PAUSE_PAUSE : PAUSE_NONE);
  if (s->fight) {
    s->fight->pauseKind = kind == 1 ? FIGHT_PAUSE_SUPER : (kind == 0 ? FIGHT_PAUSE_PAUSE : FIGHT_PAUSE_NONE);
    s->fight->pauseStopsBg = kind >= 0 ? fs->pauseBg[kind] : 0;
  }
}

void SlowMotion(GameLoopState *s) {
  RoundBlock *r = Round(s);
  if (!r || r->slowStep <= 0 || s->paused) return;
  // FightTick skips its logic while the counter is above 0, so the tick rate falls to 100 / (100 +
  // slowStep). With a step of 150 the counter runs 150, 50, -50, 100, 0 and repeats; the logic
  // runs at -50 and 0, two frames in five.
  if (r->slowCounter <= 0)
    r->slowCounter += r->slowStep;
  else
    r->slowCounter -= 100;
}

void PauseDarken(GameLoopState *s, PlayerFightState *fs) {
  int kind = GameLoopPauseActiveKind(fs);
  if (kind < 0 || fs->pauseTime[kind] <= 0) return;
  const RoundBlock *r = Round(s);
  // The time runs down just on frames where the slow counter is exactly 0. The kind was fixed
  // earlier in the frame, so the pause still holds for the tick in which its time reaches 0.
  if (!r || r->slowCounter == 0) fs->pauseTime[kind]--;
  int darken = kind == 1 && fs->darken;  // a plain Pause never darkens
  // The frame that uses up the time is drawn undarkened already.
  if (fs->pauseTime[kind] <= 0 || !darken) return;
  const int screen[PalFXMaskWords] = {GAMELOOP_DARKEN_MASK, 0, 0, 0, 0};
  // The fight screen, effects and fonts get the stronger darkening, the palettes in the pause's
  // own masks the weaker one.
  PalFXMul(screen, 80, 80, 128);
  PalFXMul(fs->pauseMasks[kind], 128, 128, 192);
}

void StepPalFX(GameLoopState *s, PlayerFightState *fs) {
  if (s->stagePalFX) PalFXStep(s->stagePalFX, PALFX_MASK_STAGE, 0, 0, 0, 0, 0, 1);
  int kind = GameLoopPauseActiveKind(fs);
  PlayerSlots *ps = s->players;
  for (int i = ps ? ps->slotCount : 0; i >= 1; i--) {
    Player *p = ps->players[i];
    if (!PlayerIsActive(p)) continue;
    const int *m = p->palFXMask;
    // With all five mask words zero there is no palette to apply the effect to.
    if (!(m[0] | m[1] | m[2] | m[3] | m[4])) continue;
    // The last argument is 0 for a player the pause holds. The stage and screen effects pass 1 and
    // so run on during a pause.
    PalFXStep(&p->palFX, m[0], m[1], m[2], m[3], m[4], 0, kind < 0 || GameLoopMayMove(p, kind));
  }
  if (s->screenPalFX) PalFXStep(s->screenPalFX, 0, 0, 0, 0, 0, 1, 1);
}

void Music(GameLoopState *s, const PlayerFightState *fs) {
  if (GameLoopIsResultScreen() || !s->hooks.musicState || !s->hooks.musicCommand) return;
  int state = s->hooks.musicState();
  int noMusic = fs->globalAsserts[GASSERT_NOMUSIC];
  // A command is posted just when the music's state disagrees with the assert, so a track that is
  // already paused or playing gets no repeated commands.
  if (state == GAMELOOP_MUSIC_PLAYING && noMusic) s->hooks.musicCommand(GAMELOOP_MUSIC_PAUSE);
  if (state == GAMELOOP_MUSIC_PAUSED && !noMusic) s->hooks.musicCommand(GAMELOOP_MUSIC_RESUME);
}

// The game tick has three readers: the pacing block (owner), the fight context and the triggers' view,
// which also gets the camera and the stage's values.
void PublishTick(GameLoopState *s) {
  int tick = FramePacingGet()->gameTick;
  if (s->fight) s->fight->gameTick = tick;
  if (s->fight) s->fight->paused = s->paused;
  // The view is optional. Without a fight context it still gets the tick, loop kind and mode
  // class, and without a stage the camera values too.
  if (!s->view) return;
  s->view->gameTick = tick;
  s->view->loopKind = s->loopKind;
  s->view->modeClass = s->modeClass;
  FightContext *f = s->fight;
  if (!f) return;
  PlayerGameView *v = s->view;
  v->cameraX = f->camera.x;
  v->cameraY = f->camera.y;
  v->viewOffsetX = f->camera.viewOffsetX;
  v->viewOffsetY = f->camera.viewOffsetY;
  v->gameHeight = f->gameHeight;
  v->stageScale = FightStageScale();
  const Stage *st = f->stage;
  if (!st) return;
  v->stageZOffset = st->zOffset;
  v->stageScreenLeft = st->settings.screenLeft;
  v->stageScreenRight = st->settings.screenRight;
  v->stageName = st->settings.name;
  v->stageDisplayName = st->settings.displayName;
  v->stageAuthor = st->settings.author;
}

void Present(GameLoopState *s) {
  if (s->hooks.present)
    s->hooks.present();
  else if (s->screen)
    ScreenBufferPresent(s->screen);
}

void SetUp(GameLoopState *s, int loopKind) {
  s->startTick = FramePacingGet()->gameTick;
  s->loopKind = loopKind;
  // Cleared at the start, so a quit left over from the previous loop does not end this one on its
  // first frame.
  s->quit = 0;
  s->whiteColour = 0xFFFF;  // the screen buffer is RGB565
  if (s->fight) {
    s->fight->camera.shakeY = 0;
    CameraUpdateY();
  }
  if (s->screen) ScreenBufferSelect(s->screen);
  // Fetched after the screen buffer has been selected, so the clip below fits the buffer the loop
  // draws into.
  const DrawTarget *t = DrawTargetGet();
  DrawClear(0);
  // The bounds are inclusive, with height before width: a 320 by 240 target gets 239 and 319.
  if (t && t->width > 0 && t->height > 0) DrawSetClip(0, 0, t->height - 1, t->width - 1);
  FramePacing *fp = FramePacingGet();
  FrameResetPacing();
  s->startTime = ClockNow();
  s->framesDrawn = s->framesSkipped = 0;
  LogPrintf("Start of game loop\n");
  if (s->speedup) fp->speedup = 1;
  if (s->speedTest) {
    fp->frameSkip = 2000;
    fp->speedup = 1;
  }
  // Comes after the speed test, so its frame skip wins when both are on.
  if (s->stressTest != 0 && s->stressTest != -1) {
    fp->frameSkip = s->stressTest;
    fp->speedup = 1;
  }
}

void End(GameLoopState *s) {
  // A missing hook counts as a human side being left.
  int noHuman = s->hooks.humanSideLeft && !s->hooks.humanSideLeft();
  if ((s->quit || noHuman) && s->hooks.precacheBusy && s->hooks.precacheBusy()) StopPrecache(s);
  LogPrintf("End of game loop\n");
  if (!s->noRunStats) {
    // The clock counts hundredths of a second: a difference of 1234 is 12.34 seconds.
    double secs = (ClockNow() - s->startTime) / 100.0;
    // Taken from the game tick, so paused frames are not counted although they are drawn.
    unsigned ticks = (unsigned)(FramePacingGet()->gameTick - s->startTick);
    LogPrintf("Total time: %.2fs\n", secs);
    LogPrintf("Total frames: %u \tSkipped frames: %u\n", ticks, (unsigned)s->framesSkipped);
    LogPrintf("Avg game rate: %.2f\n", secs > 0 ? ticks / secs : 0.0);
    LogPrintf("Avg frame rate: %.2f\n\n", secs > 0 ? s->framesDrawn / secs : 0.0);
  }
  s->loopKind = LOOP_KIND_NONE;
  FramePacing *fp = FramePacingGet();
  fp->skipCounter = fp->skipFlag = 0;
  FrameTimerReset();
  PalGlobalEffectReset();
  // Published once more so that the readers see loop kind 0 after the loop.
  PublishTick(s);
}

// One frame -> 1 to go on, 0 when the loop ends normally, -1 when a reload failed.
int Frame(GameLoopState *s) {
  PlayerFightState *fs = GameLoopFightState(s);
  if (s->resetRequest) {
    StopPrecache(s);
    if (s->hooks.roundStartReset) s->hooks.roundStartReset();
    // Cleared after the hook has run, so a request that the reset itself raises again is dropped
    // too.
    s->resetRequest = 0;
  }
  if (s->reloadRequest) {
    StopPrecache(s);
    // On failure the request stays set and GameLoop gives up.
    if (s->hooks.matchReload && !s->hooks.matchReload()) return -1;
    s->reloadRequest = 0;
  }
  if (s->fight && s->fight->drawList) DrawListClear(s->fight->drawList);
  // Must precede PauseDarken, which counts the time down: a pause with one count left still covers
  // this whole frame.
  if (!s->paused) SetPauseKind(s, fs);
  FightHandleKeys();
  SlowMotion(s);
  // Tested anew because the key handling in between can change the paused state.
  if (!s->paused) {
    // The multiplications below work on top of what is there; without the reset they would add up
    // from frame to frame.
    PalFXResetAll();
    PauseDarken(s, fs);
  }
  StepPalFX(s, fs);
  // Goes before the tick so that the triggers read the current tick number and camera.
  PublishTick(s);

  // When the tick ends the frame early, drawing, pacing and the tick count are left out and just
  // the exit tests below follow.
  if (!FightTick()) {
    const RoundBlock *r = Round(s);
    if (!s->paused) {
      if (s->sysElems) ElemListTick(s->sysElems);
      // An endless colour has time -1 and is not counted down.
      if ((!r || r->slowCounter == 0) && s->envColor.time > 0) s->envColor.time--;
    }
    s->lifebarsShown =
        s->lifebarDisplay && !fs->globalAsserts[GASSERT_NOBARDISPLAY] && (!GameLoopDemo(s) || s->demoBars);
    Music(s, fs);
    FramePacing *fp = FramePacingGet();
    // Read once, before FrameEndPacing sets up the next frame, so drawing and statistics agree
    // about this one.
    int skipped = fp->skipFlag;
    if (s->fight) s->fight->frameSkipped = skipped;
    GameLoopDrawFrame(skipped);
    if (!fp->speedup) FrameWait();
    if (skipped) {
      s->framesSkipped++;
    } else {
      Present(s);
      PalGlobalEffectFramePresented();
      s->framesDrawn++;
    }
    FrameEndPacing();
    // Paused frames are paced and drawn but do not advance the game tick.
    if (!s->paused) fp->gameTick++;
  }
  if (s->quit) return 0;
  // A result screen goes on even if the round block still says the match is over; it ends through
  // quit.
  if (!GameLoopIsResultScreen() && Round(s) && Round(s)->matchOver) return 0;
  return 1;
}

}  // namespace

int GameLoopDemo(const GameLoopState *s) { return s && s->fight ? s->fight->demo : 0; }

// Falls back to the default fight state, so callers can use the result without a null test.
PlayerFightState *GameLoopFightState(const GameLoopState *s) {
  return s && s->players && s->players->fight ? s->players->fight : PlayerFightDefault();
}

int GameLoopStateInit(GameLoopState *s) {
  *s = GameLoopState{};
  // These follow the zeroing, which would wipe them.
  s->lifebarDisplay = 1;
  s->optTime = 99;
  s->framesPerCount = 60;
  return IntRingInit(&s->fightKeys, GAMELOOP_KEY_RING);
}

void GameLoopStateFree(GameLoopState *s) {
  if (!s) return;
  // Drops the global pointer as well, so GameLoopGet does not hand out a freed state. The blocks
  // the state points to are left alone.
  if (gLoop == s) gLoop = nullptr;
  IntRingFree(&s->fightKeys);
}

void GameLoopSet(GameLoopState *s) { gLoop = s; }

GameLoopState *GameLoopGet(void) { return gLoop; }

// Works without a loop state too; then the default fight state is the one cleared.
void GameLoopPausesClear(void) {
  GameLoopState *s = gLoop;
  PlayerFightState *fs = GameLoopFightState(s);
  fs->pauseTime[0] = fs->pauseTime[1] = 0;
  fs->pauseKind = PAUSE_NONE;
  fs->shake = ShakeRecord{};
  memset(fs->pauseMasks, 0, sizeof fs->pauseMasks);
  fs->pauseBg[0] = fs->pauseBg[1] = 0;
  if (!s) return;
  if (s->fight) {
    s->fight->pauseKind = FIGHT_PAUSE_NONE;
    s->fight->camera.shakeY = 0;
  }
}

int GameLoopIsResultScreen(void) {
  int kind = gLoop ? gLoop->loopKind : 0;
  return kind == LOOP_KIND_WIN_SCREEN || kind == LOOP_KIND_SURVIVAL_RESULTS || kind == 8;
}

int GameLoop(int loopKind) {
  GameLoopState *s = gLoop;
  if (!s) {
    ErrorTextSet("GameLoop: no loop state");
    return 0;
  }
  SetUp(s, loopKind);
  if (s->speedTest && FramePacingGet()->gameTick >= GAMELOOP_SPEEDTEST_TICKS) {
    End(s);
    return 1;
  }
  for (;;) {
    int go = Frame(s);
    // A failed reload skips End and its statistics; just the loop kind goes back to none.
    if (go < 0) {
      s->loopKind = LOOP_KIND_NONE;
      return 0;
    }
    if (go == 0) break;
  }
  End(s);
  return 1;
}
