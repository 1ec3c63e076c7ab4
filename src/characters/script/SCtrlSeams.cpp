// Stand-ins for the modules the controller blocks call into; each records
// what it was asked.
#include "characters/script/SCtrlSeams.h"

#include <cstddef>
#include <cstring>

#include "characters/CharDef.h"
#include "characters/Player.h"

namespace {

// The stand-ins' state: read and written on the main thread only, as the
// evaluations that call them are.
SCtrlSeamLog gSeam;
// Starts zeroed, so every call is answered from gSeam until an entry is filled in.
SCtrlSeamHooks gHooks;
// Holds a copy of the last settings, so that gSeam.lastAfterImage stays valid after the caller's
// own settings are gone.
AfterImageSettings gAfterImage;
// The one buffer the stand-in pool lends, with room for the whole record the fight's release clears.
alignas(std::max_align_t) unsigned char gAfterImageBuffer[512];
SCtrlLoopHooks gLoopHooks;
// Tells a table with NULL entries from no table at all, which SCtrlAfterImageTake answers
// differently.
int gLoopHooksSet;

// Clears answers and records together, then sets the answers that must not be zero.
void Defaults(SCtrlSeamLog *s) {
  *s = SCtrlSeamLog{};
  s->attackLifeToPowerMul = 3.0f;
  s->getHitLifeToPowerMul = 2.0f;
  s->gameWidth = 320;
  s->stageBoundLeft = -150.0f;
  s->stageBoundRight = 150.0f;
  s->stageScale = 1.0f;
  s->afterImageCapacity = 60;
}

// Fills the log during static initialization; without it the multipliers, width and bounds would
// read as zero until the first reset.
struct Init {
  Init() { Defaults(&gSeam); }
} gInit;

}  // namespace

SCtrlSeamLog *SCtrlSeamGet(void) { return &gSeam; }

void SCtrlSeamReset(void) {
  Defaults(&gSeam);
  gHooks = SCtrlSeamHooks{};
  SCtrlSetLoopHooks(nullptr);
}

SCtrlSeamHooks *SCtrlSeamHooksGet(void) { return &gHooks; }

float SCtrlRulesLifeToPowerMul(int attack) {
  if (gHooks.lifeToPowerMul) return gHooks.lifeToPowerMul(attack);
  return attack ? gSeam.attackLifeToPowerMul : gSeam.getHitLifeToPowerMul;
}

int SCtrlNextHitSerial(void) {
  if (gHooks.nextHitSerial) return gHooks.nextHitSerial();
  // Returns the value before the increment, so serials run 0, 1, 2 after a reset.
  return gSeam.nextHitSerial++;
}

int SCtrlProjCreate(ProjArray *table, Player *owner, const Projectile *proj, int action) {
  if (owner && owner->slots && owner->slots->hooks.projCreate)
    return owner->slots->hooks.projCreate(table, owner, proj, action);
  // Comes before the recording, so a refused projectile leaves lastProj and projCreated unchanged.
  if (gSeam.projTableFull) return -1;
  gSeam.lastProj = *proj;
  gSeam.projAction = action;
  return gSeam.projCreated++;
}

float SCtrlCameraViewX(void) { return gHooks.cameraViewX ? gHooks.cameraViewX() : gSeam.cameraX; }

int SCtrlGameWidth(void) { return gHooks.gameWidth ? gHooks.gameWidth() : gSeam.gameWidth; }

void SCtrlStageBounds(float *left, float *right, float *scale) {
  if (gHooks.stageBounds) return gHooks.stageBounds(left, right, scale);
  *left = gSeam.stageBoundLeft;
  *right = gSeam.stageBoundRight;
  *scale = gSeam.stageScale;
}

void SCtrlSetLoopHooks(const SCtrlLoopHooks *hooks) {
  // Copies the table, so the caller's need not outlive the call; later changes to it have no
  // effect here.
  gLoopHooks = hooks ? *hooks : SCtrlLoopHooks{};
  gLoopHooksSet = hooks != nullptr;
}

AfterImageBuffer *SCtrlAfterImageTake(void) {
  if (gLoopHooksSet) return gLoopHooks.afterImageTake ? gLoopHooks.afterImageTake() : nullptr;
  // Each take lends the same buffer, so two holders share its memory.
  return gSeam.afterImagePoolEmpty ? nullptr : (AfterImageBuffer *)gAfterImageBuffer;
}

void SCtrlAfterImageSetup(AfterImageBuffer *buffer, AnimPlayer *anim, const AfterImageSettings *settings) {
  if (gLoopHooksSet && gLoopHooks.afterImageSetup) gLoopHooks.afterImageSetup(buffer, anim, settings);
  // Recorded even when the hook has run; settings must not be null.
  gAfterImage = *settings;
  gSeam.lastAfterImage = &gAfterImage;
  gSeam.afterImageSet++;
}

int SCtrlAfterImageCapacity(AfterImageBuffer *buffer) {
  if (gLoopHooksSet && gLoopHooks.afterImageCapacity) return gLoopHooks.afterImageCapacity(buffer);
  return gSeam.afterImageCapacity;
}

void SCtrlSndPlay(Player *p, const SCtrlSndRequest *req) {
  gSeam.sndCommon = req->common;
  gSeam.sndGroup = req->group;
  gSeam.sndNumber = req->number;
  gSeam.sndChannel = req->channel;
  // The log is written before the hook runs and whether or not there is one.
  gSeam.sndPlayed++;
  if (gHooks.sndPlay) gHooks.sndPlay(p, req);
}

void SCtrlPauseSet(int kind, int time, int moveTime, int pauseBG, int endCmdBufTime) {
  // Keeps kind inside the two-entry arrays; other kinds reach neither the log nor the hook.
  if (kind < 0 || kind > 1) return;
  gSeam.pauseTime[kind] = time;
  gSeam.pauseMoveTime[kind] = moveTime;
  gSeam.pauseBG[kind] = pauseBG;
  gSeam.pauseEndCmdBufTime[kind] = endCmdBufTime;
  if (gLoopHooks.pauseSet) gLoopHooks.pauseSet(kind, time, moveTime, pauseBG, endCmdBufTime);
}

PalFX *SCtrlPalFXTarget(int kind) { return gLoopHooks.palFXTarget ? gLoopHooks.palFXTarget(kind) : nullptr; }
