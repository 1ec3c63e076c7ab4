// Evaluating the parameter blocks of AfterImage, EnvShake, PalFX, PlaySnd,
// HitOverride and Pause against the player, with their substitutes for bad
// values.
#include <cstring>

#include "characters/Player.h"
#include "characters/PlayerLookup.h"
#include "characters/script/SCtrlBlock.h"
#include "characters/script/SCtrlSeams.h"
#include "core/Log.h"
#include "graphics/PalFX.h"

namespace {

int I(Player *p, const Expr &e) { return ExprEvalInt(p, &e, 1); }

float F(Player *p, const Expr &e) { return ExprEvalFloat(p, &e); }

}  // namespace

// Builds the settings in a local struct, so the buffer is set up once, from corrected values, by
// the closing SCtrlAfterImageSetup call.
void SCtrlEvalAfterImage(const AfterImageParams *b, AfterImageBuffer *buffer, AnimPlayer *anim, Player *p) {
  AfterImageSettings s{};
  s.time = I(p, b->time);
  // A time of -1 passes without a warning, while -2 or lower becomes 1.
  if (s.time < -1) {
    WarnPlayer(p, "illegal time for afterimage");
    s.time = 1;
  }
  s.length = I(p, b->length);
  int capacity = SCtrlAfterImageCapacity(buffer);
  if (s.length < 1) {
    WarnPlayer(p, "illegal length for afterimage");
    s.length = 20;
  }
  // Runs after the lower bound so that the substitute is limited too: with a capacity of 16, a
  // length of 0 first becomes 20 and then 16, with both warnings.
  if (s.length > capacity) {
    WarnPlayerf(p, "length for afterimage exceeds maximum of %i", capacity);
    s.length = capacity;
  }
  s.timeGap = I(p, b->timeGap);
  if (s.timeGap < 1) {
    WarnPlayer(p, "illegal timegap for afterimage");
    s.timeGap = 1;
  }
  s.frameGap = I(p, b->frameGap);
  if (s.frameGap < 1) {
    WarnPlayer(p, "illegal framegap for afterimage");
    s.frameGap = 4;
  }
  s.palColor = I(p, b->palColor);
  s.palInvertAll = I(p, b->palInvertAll);
  for (int i = 0; i < 3; i++) s.palBright[i] = I(p, b->palBright[i]);
  for (int i = 0; i < 3; i++) s.palContrast[i] = I(p, b->palContrast[i]);
  for (int i = 0; i < 3; i++) s.palPostBright[i] = I(p, b->palPostBright[i]);
  for (int i = 0; i < 3; i++) s.palAdd[i] = I(p, b->palAdd[i]);
  for (int i = 0; i < 3; i++) s.palMul[i] = F(p, b->palMul[i]);
  // Copied as it stands, since this field is not an expression to evaluate.
  s.transKind = b->transKind;
  s.alphaSrc = I(p, b->alphaSrc);
  s.alphaDst = I(p, b->alphaDst);
  SCtrlAfterImageSetup(buffer, anim, &s);
}

void SCtrlEvalEnvShake(const EnvShakeParams *b, ShakeRecord *shake, Player *p) {
  *shake = ShakeRecord{};
  shake->time = I(p, b->time);
  float scale = PlayerToGameUnits(p, 1.0f);
  // The amplitude is evaluated as an integer and scaled afterwards, so a fraction can come only
  // from the player's scale.
  shake->ampl = (float)I(p, b->ampl) * scale;
  shake->phase = F(p, b->phase);
  float freq = F(p, b->freq);
  // Zero is replaced by a tiny positive value without a warning; a negative frequency is reported
  // and mirrored, so -30 becomes 30.
  if (freq == 0.0f) {
    freq = 0.001f;
  } else if (freq < 0.0f) {
    WarnPlayer(p, "negative freq for EnvShake");
    freq = -freq;
  }
  shake->freq = freq;
  // Tests the corrected frequency, so -120 counts as 120 here and an absent phase becomes 90. A
  // phase given in the block is kept at any frequency.
  if (b->phaseAbsent && freq >= 90.0f) shake->phase = 90.0f;
}

void SCtrlEvalPalFX(const PalFXParams *b, PalFX *target, Player *p) {
  // The other kinds write to a shared record in place of the caller's. If there is none, the
  // caller's target stays in use.
  if (b->kind != PALFX_KIND_PLAYER) {
    PalFX *shared = SCtrlPalFXTarget(b->kind);
    if (shared) target = shared;
  }
  // Leaves before any expression is evaluated, so nothing is computed or warned about without a
  // target.
  if (!target) return;
  *target = PalFX{};
  target->time = I(p, b->time);
  if (target->time < -1) {
    WarnPlayer(p, "invalid PalFX time");
    target->time = 0;
  }
  target->colour = I(p, b->color);
  // Reported but kept: a value of 300 stays 300 in the target.
  if (target->colour < 0 || target->colour > 256) WarnPlayer(p, "invalid PalFX color value");
  target->addR = I(p, b->add[0]);
  target->addG = I(p, b->add[1]);
  target->addB = I(p, b->add[2]);
  target->mulR = I(p, b->mul[0]);
  target->mulG = I(p, b->mul[1]);
  target->mulB = I(p, b->mul[2]);
  if (target->mulR < 0 || target->mulG < 0 || target->mulB < 0) WarnPlayer(p, "invalid PalFX mul value");
  target->sinAddR = I(p, b->sinAdd[0]);
  target->sinAddG = I(p, b->sinAdd[1]);
  target->sinAddB = I(p, b->sinAdd[2]);
  target->period = I(p, b->period);
  target->invertAll = I(p, b->invertAll);
}

// Evaluates the block's expressions before any check, so they run even when the sound is then
// dropped.
void SCtrlEvalPlaySnd(const PlaySndParams *b, Player *p) {
  int channel = I(p, b->channel);
  int group = I(p, b->group);
  int number = I(p, b->number);
  (void)I(p, b->volume);  // read for its warnings; volumescale sets the level
  SCtrlSndRequest req{};
  req.volumeScale = F(p, b->volumeScale);
  req.lowPriority = I(p, b->lowPriority);
  float freqMul = F(p, b->freqMul);
  req.loop = I(p, b->loop);
  req.pan = I(p, b->pan);
  req.absPan = b->absPan;
  req.common = b->common;
  if (channel < -1 || channel > 31) {
    WarnPlayer(p, "Illegal playsnd channel.");
    channel = -1;
  }
  if (group < -1) {
    WarnPlayer(p, "Illegal playsnd groupno.");
    group = -1;
  }
  if (number < -1) {
    WarnPlayer(p, "Illegal playsnd sndno.");
    number = -1;
  }
  // Reached by a group given as -1 and by one replaced above, so -5 also ends here without a
  // sound. A number of -1 does not stop the request.
  if (group == -1) return;
  if (freqMul <= 0.0f) WarnPlayer(p, "Non-positive freqmul.");
  req.group = group;
  req.number = number;
  req.channel = channel;
  SCtrlSndPlay(p, &req);
}

// Writes directly into the slot, replacing what these fields held before; the slot must not be
// null.
void SCtrlEvalHitOverride(const HitOverrideParams *b, HitOverrideSlot *slot, Player *p) {
  slot->active = 1;
  slot->attr = b->attr;
  slot->stateno = I(p, b->stateno);
  if (slot->stateno < -1) {
    WarnPlayer(p, "Illegal hitoverride stateno.");
    slot->stateno = -1;
  }
  slot->time = I(p, b->time);
  // -1 is accepted as it is, but -3 becomes 1.
  if (slot->time < -1) {
    WarnPlayer(p, "Illegal hitoverride time.");
    slot->time = 1;
  }
  slot->forceAir = I(p, b->forceAir);
}

void SCtrlEvalPause(const PauseParams *b, int kind, PauseSettings *out, Player *p) {
  PauseSettings s{};
  s.time = I(p, b->time);
  if (s.time < 0) {
    WarnPlayer(p, "set illegal pausetime");
    s.time = 0;
  }
  s.moveTime = I(p, b->moveTime);
  // Compares with the corrected time. With time 30 a move time of 40 becomes 0, not 30; with time
  // -5 the limit is 0, so a positive move time is rejected as well.
  if (s.moveTime < 0 || s.moveTime > s.time) {
    WarnPlayer(p, "set illegal pausemovetime");
    s.moveTime = 0;
  }
  s.pauseBG = I(p, b->pauseBG);
  s.endCmdBufTime = I(p, b->endCmdBufTime);
  if (s.endCmdBufTime < 0 || s.endCmdBufTime > s.time) {
    WarnPlayer(p, "set illegal endcmdbuftime");
    s.endCmdBufTime = 0;
  }
  // The caller may pass null when it needs no copy of the settings.
  if (out) *out = s;
  // The kind indexes the player's array here, so it is range-checked first; the SCtrlPauseSet call
  // below is made whatever the kind.
  if (p && kind >= 0 && kind < PLAYER_PAUSE_KINDS) p->pauseMoveTime[kind] = s.moveTime;
  SCtrlPauseSet(kind, s.time, s.moveTime, s.pauseBG, s.endCmdBufTime);
}
