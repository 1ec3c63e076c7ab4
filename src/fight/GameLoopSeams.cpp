// The calls the characters and the controllers make into the game loop:
// camera and screen position, EnvColor, the palette list, afterimages, the
// pause records and the shared palette effects; and the palette effects'
// view of pause and slow motion.
#include <cstring>

#include "characters/Player.h"
#include "characters/PlayerFight.h"
#include "characters/script/SCtrlBlock.h"
#include "characters/script/SCtrlSeams.h"
#include "core/Containers.h"
#include "fight/AfterImage.h"
#include "fight/Camera.h"
#include "fight/FightContext.h"
#include "fight/GameLoop.h"
#include "fight/GameLoopLocal.h"
#include "fight/Round.h"
#include "graphics/PalFX.h"

namespace {

int CameraSeam(Player *, const float *, const void *) {
  CameraUpdate();
  return 1;
}

int ScreenPosSeam(Player *p, const float *, const void *) {
  PlayerScreenPos(p);
  return 1;
}

// Arguments: red, green, blue, time (-1 endless), under.
int EnvColorSeam(Player *, const float *a, const void *) {
  GameLoopState *s = GameLoopGet();
  if (!s) return 0;
  s->envColor.r = (int)a[0];
  s->envColor.g = (int)a[1];
  s->envColor.b = (int)a[2];
  s->envColor.time = (int)a[3];
  s->envColor.under = a[4] != 0;
  return 1;
}

// A helper came or went: the palette list is built again from the fight's sources.
int PalFXListSeam(Player *, const float *, const void *) {
  PalFXListBuild();
  return 1;
}

// AfterImageTime: the trail restarts with a new time.
int AfterImageTimeSeam(Player *, const float *a, const void *data) {
  AfterImageBuffer *b = (AfterImageBuffer *)data;
  if (!b) return 0;
  b->counter = 0;
  b->settings.time = (int)a[0];
  return 1;
}

void PauseSet(int kind, int, int, int pauseBG, int) {
  if (kind < 0 || kind >= GAMELOOP_PAUSE_RECORDS) return;
  PlayerFightState *fs = GameLoopFightState(GameLoopGet());
  fs->pauseBg[kind] = pauseBG != 0;
  if (kind == 0) memset(fs->pauseMasks[0], 0, sizeof fs->pauseMasks[0]);
}

PalFX *PalFXTarget(int kind) {
  GameLoopState *s = GameLoopGet();
  if (!s) return nullptr;
  switch (kind) {
    case PALFX_KIND_BG:
      return s->stagePalFX;
    case PALFX_KIND_ALL:
      return s->screenPalFX;
    default:
      return nullptr;
  }
}

AfterImageBuffer *AfterImageTake(void) {
  GameLoopState *s = GameLoopGet();
  return s && s->afterImages ? AfterImagePoolTake(s->afterImages) : nullptr;
}

void AfterImageSetup(AfterImageBuffer *b, AnimPlayer *anim, const AfterImageSettings *settings) {
  if (!b || !settings) return;
  b->source = anim;
  b->settings = *settings;
  b->oldest = b->next = b->counter = 0;
  b->active = 1;
}

int AfterImageCapacity(AfterImageBuffer *b) { return b ? b->capacity : 0; }

int PausedQuery(void) {
  GameLoopState *s = GameLoopGet();
  return s ? s->paused : 0;
}

int SlowQuery(void) {
  GameLoopState *s = GameLoopGet();
  return s && s->fight && s->fight->round ? s->fight->round->slowCounter : 0;
}

}  // namespace

void GameLoopInstallSeams(PlayerFightState *fight) {
  if (fight) {
    fight->hooks[PLAYER_SEAM_CAMERA_UPDATE] = CameraSeam;
    fight->hooks[PLAYER_SEAM_SCREEN_POS] = ScreenPosSeam;
    fight->hooks[PLAYER_SEAM_ENV_COLOR] = EnvColorSeam;
    fight->hooks[PLAYER_SEAM_PALFX_LIST] = PalFXListSeam;
    fight->hooks[PLAYER_SEAM_AFTERIMAGE_TIME] = AfterImageTimeSeam;
  }
  SCtrlLoopHooks h{};
  h.pauseSet = PauseSet;
  h.palFXTarget = PalFXTarget;
  h.afterImageTake = AfterImageTake;
  h.afterImageSetup = AfterImageSetup;
  h.afterImageCapacity = AfterImageCapacity;
  SCtrlSetLoopHooks(&h);
  PalFXSetGameHooks(PausedQuery, SlowQuery);
}
