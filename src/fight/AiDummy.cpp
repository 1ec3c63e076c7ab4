// The training dummy: guard, keep a distance band, hold a stance and jam a
// button, as the training menu set it (Player::training).
#include "characters/PlayerLookup.h"
#include "core/Log.h"
#include "core/StrUtil.h"
#include "fight/AiLocal.h"

namespace {

enum { DUMMY_STAND = 0, DUMMY_CROUCH = 1, DUMMY_JUMP = 2, DUMMY_WJUMP = 3 };
enum { JAM_COOLDOWN = 5 };

// The sign of v: -1, 0 or 1.
int Sign(float v) { return (v > 0) - (v < 0); }

// -1 when the enemy is to the dummy's left, 1 to its right, 0 level with it.
int EnemySide(const Player *enemy, const Player *dummy) { return Sign(enemy->x - dummy->x); }

// Step 1 and 2: guarding -> 1 when the tick's work ends.
int Guard(Player *enemy, Player *dummy) {
  const AiTrainingSettings &s = dummy->training;
  int reaches = dummy->ai->decide.attackReaches;
  if (reaches && AiIdleWithCtrl(dummy)) {
    if (s.guardMode == 1) {
      if (dummy->guarding) return 1;
      AiRelease(dummy, BUTTON_UP);
      AiRelease(dummy, BUTTON_RIGHT);
      int g = enemy->hitDef.guardFlags;
      if ((g & 8) && !(g & 4)) AiPress(dummy, BUTTON_DOWN);
      if ((g & 4) && !(g & 8)) AiRelease(dummy, BUTTON_DOWN);
      AiPress(dummy, BUTTON_LEFT);
      return 1;
    }
    AiRelease(dummy, BUTTON_LEFT);
  }
  if (dummy->guarding) {
    if (!reaches) AiRelease(dummy, BUTTON_LEFT);
    return 1;
  }
  return 0;
}

// Steps 3 and 4: outside the band walk back into it -> 1 when the tick's work ends.
// tooFar checks the maximum (walk forward), else the minimum (walk back).
int KeepBand(Player *enemy, Player *dummy, int gap, int limit, int tooFar) {
  AiTrainingSettings &s = dummy->training;
  int toward = tooFar ? BUTTON_RIGHT : BUTTON_LEFT, other = tooFar ? BUTTON_LEFT : BUTTON_RIGHT;
  int outside = tooFar ? gap > limit : gap < limit;
  if (outside) {
    if (s.dummyMode == DUMMY_CROUCH &&
        (AiHeld(dummy, BUTTON_UP) || AiHeld(dummy, BUTTON_DOWN) || AiHeld(dummy, other)))
      s.jamCooldown = JAM_COOLDOWN;
    AiRelease(dummy, BUTTON_UP);
    AiRelease(dummy, BUTTON_DOWN);
    AiRelease(dummy, other);
    if (!s.jamCooldown) AiPress(dummy, toward);
    return 1;
  }
  // The enemy's drift over the next 20 ticks would carry the gap out of the band.
  float drift = (float)enemy->facing * (tooFar ? -20.0f : 20.0f) * enemy->velX;
  int room = tooFar ? limit - gap : gap - limit;
  int side = EnemySide(enemy, dummy);
  int vel = Sign(dummy->velX);
  int wrongWay = tooFar ? vel != 0 && vel == -side : vel != 0 && vel == side;
  if (drift > (float)room && !wrongWay) return 1;
  if (AiHeld(dummy, toward)) {
    AiRelease(dummy, toward);
    return 1;
  }
  return 0;
}

void Stance(Player *dummy) {
  switch (dummy->training.dummyMode) {
    case DUMMY_STAND:
      for (int b = BUTTON_UP; b <= BUTTON_LEFT; b++) AiRelease(dummy, b);
      break;
    case DUMMY_CROUCH:
      AiRelease(dummy, BUTTON_UP);
      AiPress(dummy, BUTTON_DOWN);
      AiRelease(dummy, BUTTON_LEFT);
      AiRelease(dummy, BUTTON_RIGHT);
      break;
    case DUMMY_JUMP:
    case DUMMY_WJUMP:
      AiRelease(dummy, BUTTON_DOWN);
      AiRelease(dummy, BUTTON_LEFT);
      AiRelease(dummy, BUTTON_RIGHT);
      if (dummy->training.dummyMode == DUMMY_WJUMP && dummy->y != 0 && dummy->velY <= 0)
        InputBufPush(&dummy->input, (int)BUTTON_UP + INPUTBUF_RELEASE);  // every rising tick
      else if (dummy->training.dummyMode == DUMMY_JUMP && dummy->y != 0)
        AiRelease(dummy, BUTTON_UP);
      else
        AiPress(dummy, BUTTON_UP);
      break;
    default:
      WarnPlayer(dummy, "Unknown training dummy mode");
      break;
  }
}

}  // namespace

void AiTrainingDummy(Player *enemy, Player *dummy) {
  if (!enemy || !dummy || !dummy->ai) return;
  AiTrainingSettings &s = dummy->training;
  if (s.jamCooldown > 0) {
    s.jamCooldown--;
    return;
  }
  if (Guard(enemy, dummy)) return;
  int gap = AiDist(dummy, enemy);
  int width = dummy->slots ? dummy->slots->gameWidth : 320;
  if (s.maxDistance && KeepBand(enemy, dummy, gap, s.maxDistance * width / 320, 1)) return;
  if (s.minDistance && !PlayerNearEdge(dummy) && KeepBand(enemy, dummy, gap, s.minDistance * width / 320, 0))
    return;
  Stance(dummy);
  if (s.buttonJam >= 1 && s.buttonJam <= 7) {
    int b = s.buttonJam == 7 ? BUTTON_START : BUTTON_A + s.buttonJam - 1;
    if (AiHeld(dummy, b))
      AiRelease(dummy, b);
    else
      AiPress(dummy, b);
    s.jamCooldown = JAM_COOLDOWN;
  }
}
