// Projectiles: the table, flight with its world and screen bounds, the end
// actions of removal, cancellation and the last hit, and drawing.
#include "fight/Proj.h"

#include <cmath>
#include <cstring>

#include "characters/Player.h"
#include "characters/PlayerFight.h"
#include "characters/PlayerLookup.h"
#include "core/Containers.h"
#include "core/Log.h"
#include "fight/AfterImage.h"
#include "fight/FightContext.h"
#include "fight/Stage.h"
#include "graphics/Anim.h"
#include "graphics/Palette.h"
#include "graphics/scene/AnimPlayer.h"

namespace {

// An array has no owner until its first successful ProjCreate, so the default view stands in until
// then.
const PlayerGameView *ViewOf(const ProjArray *array) {
  return array && array->owner ? PlayerGameViewOf(array->owner) : PlayerGameViewDefault();
}

float GameWidth(const ProjArray *array) {
  const PlayerSlots *s = array && array->owner ? array->owner->slots : nullptr;
  return s ? (float)s->gameWidth : 320.0f;
}

// The result -1 means there is no end action, and EndTick then lets the projectile go at once.
int EndAction(const Projectile *q) {
  switch (q->state) {
    case PROJ_STATE_REMOVING:
      return q->removeAction;
    case PROJ_STATE_CANCELLED:
      return q->cancelAction;
    case PROJ_STATE_HIT:
      return q->hitAction;
    default:
      return -1;
  }
}

// Flight of one tick -> 1 while the projectile stays in flight.
int Fly(const ProjArray *array, Projectile *q) {
  // The position moves with the old velocity before that is updated. With speed 4, multiplier 0.5
  // and acceleration 1, this tick moves 4 and the next one 3.
  q->x += q->velX;
  q->y += q->velY;
  q->velX = q->velX * q->velMulX + q->accelX;
  q->velY = q->velY * q->velMulY + q->accelY;
  // A horizontal speed of exactly 0 keeps the last facing.
  if (q->velX > 0)
    q->facing = 1;
  else if (q->velX < 0)
    q->facing = -1;
  // Being past a bound ends the flight only while moving further out, so a projectile that starts
  // outside can still fly in.
  int outward = (q->x < (float)q->boundLeft && q->velX < 0) || (q->y < (float)q->boundTop && q->velY < 0) ||
                (q->x > (float)q->boundRight && q->velX > 0) || (q->y > (float)q->boundBottom && q->velY > 0);
  // The horizontal limit follows the camera: at width 320 and an edge bound of 40, the projectile
  // may be up to 200 from the camera's x on either side.
  float camX = CameraViewX(ViewOf(array));
  float reach = (float)q->edgeBound + (float)(int)GameWidth(array) * 0.5f;
  int onScreen = q->x >= camX - reach && q->x <= camX + reach;
  // A remove time of -1 sets no limit. With 10, the flight passes this test for state ticks 0 to
  // 9.
  int inTime = q->removeTime == -1 || q->stateTicks < q->removeTime;
  return !outward && onScreen && inTime;
}

// The end state's tick -> 0 when the projectile is to go.
int EndTick(Projectile *q) {
  // The move comes before the velocity change below, so the removal velocity first shows on the
  // following tick.
  q->x += q->velX;
  q->y += q->velY;
  int action = EndAction(q);
  if (action == -1) return 0;
  // A tick count of 0 marks the first tick of the end state. Code that changes the state must
  // therefore zero stateTicks too, or the end action is not started.
  if (q->stateTicks == 0) {
    q->velX = q->remVelX;
    q->velY = q->remVelY;
    // An end action the character lacks has nothing to play: the projectile goes.
    if (!q->anim || AnimSetFindAction(q->anim->anims, action) == nullptr) return 0;
    AnimPlayerSetAction(action, q->anim);
    AnimPlayerReset(q->anim);
  }
  const AnimAction *a = q->anim ? AnimPlayerAction(q->anim) : nullptr;
  // An action with no positive total time has no end to wait for, so the projectile would
  // otherwise stay in its slot.
  if (!a || a->totalTime <= 0) return 0;
  return q->anim->actionTime < a->totalTime;
}

// The move time is compared with the projectile's whole age, not with the length of the pause:
// with a move time of 5 it still moves at age 5 and freezes at 6. A move time of -1 exempts it
// from the freeze.
int Frozen(const ProjArray *array, const Projectile *q) {
  const PlayerFightState *fs = array->owner ? PlayerFightOf(array->owner) : PlayerFightDefault();
  int moveTime;
  switch (fs->pauseKind) {
    case PAUSE_PAUSE:
      moveTime = q->pauseMoveTime;
      break;
    case PAUSE_SUPER:
      moveTime = q->superMoveTime;
      break;
    default:
      return 0;
  }
  return moveTime != -1 && moveTime < q->age;
}

}  // namespace

// A capacity below 1 is raised to 1. The animation and sprite sets are borrowed, and ProjArrayFree
// leaves them alone.
ProjArray *ProjArrayCreate(int capacity, AnimSet *anims, SpriteSet *sprites) {
  ProjArray *a = (ProjArray *)MemCalloc(1, (int)sizeof(ProjArray));
  if (!a) return nullptr;
  a->table = SlotTableCreate(capacity > 0 ? capacity : 1, (int)sizeof(Projectile));
  if (!a->table) {
    free(a);
    return nullptr;
  }
  a->anims = anims;
  a->sprites = sprites;
  return a;
}

void ProjArrayFree(ProjArray *array) {
  if (!array) return;
  // The projectiles go first because each one owns an animation player that freeing the table
  // alone would not release.
  ProjRemoveAll(array);
  SlotTableFree(array->table);
  free(array);
}

void ProjRemoveAll(ProjArray *array) {
  if (!array || !array->table) return;
  for (int i = 0; i < array->table->capacity; i++)
    if (SlotTableAt(array->table, i)) ProjRemove(i, array);
}

int ProjFindFree(const ProjArray *array) {
  return array && array->table ? SlotTableFindFree(array->table) : -1;
}

int ProjCreate(ProjArray *array, Player *player, const Projectile *record, int action) {
  if (!array || !array->table || !record) return -1;
  // Checking for room before allocating means a full table costs nothing and changes nothing.
  if (SlotTableFindFree(array->table) < 0) return -1;
  AnimPlayer *anim = (AnimPlayer *)MemCalloc(1, (int)sizeof(AnimPlayer));
  if (!anim) return -1;
  // Copying the player's animation player carries over its settings. The sets are then replaced by
  // the array's own, and the copied element is cleared because it belongs to the player's current
  // action.
  if (player && player->anim)
    *anim = *player->anim;
  else
    AnimPlayerInit(anim, array->anims, array->sprites);
  anim->anims = array->anims;
  anim->sprites = array->sprites;
  anim->element = nullptr;
  if (!AnimPlayerSetAction(action, anim)) {
    // An action the set lacks falls back to the set's first slot.
    AnimAction *first = AnimSetActionAt(array->anims, 0);
    anim->actionSlot = 0;
    anim->element = first ? AnimActionElement(first, 0) : nullptr;
  }
  // The counters may hold the copied player's progress, so they are reset to start the action at
  // its first element.
  anim->elementIndex = 0;
  anim->ticksInAction = 0;
  anim->actionTime = 0;
  // The caller's record stays untouched and can be reused; its anim pointer is replaced in the
  // copy so that two projectiles do not free the same one.
  Projectile q = *record;
  q.anim = anim;
  int slot = SlotTableInsert(array->table, &q, q.id, 0);
  // No slot has taken over the animation player at this point, so it has to be freed here.
  if (slot < 0) {
    free(anim);
    return -1;
  }
  if (player) array->owner = player;
  return slot;
}

void ProjRemove(int index, ProjArray *array) {
  if (!array) return;
  Projectile *q = (Projectile *)SlotTableAt(array->table, index);
  if (!q) return;
  // The owned resources are let go and their pointers cleared while the slot is still valid; after
  // the slot is emptied q must not be used.
  free(q->anim);
  q->anim = nullptr;
  AfterImageRelease(q->afterImage);
  q->afterImage = nullptr;
  SlotTableRemove(array->table, index);
}

Projectile *ProjAt(ProjArray *array, int index) {
  return array ? (Projectile *)SlotTableAt(array->table, index) : nullptr;
}

// A frozen projectile skips the whole tick. One in hit pause still steps its animation but does
// not move or age. Otherwise it flies or plays its end action.
void ProjTick(ProjArray *array) {
  if (!array || !array->table) return;
  // The counter stops at the largest int instead of overflowing to a negative time.
  if (array->contactTime < 2147483647) array->contactTime++;
  for (int i = 0; i < array->table->capacity; i++) {
    Projectile *q = (Projectile *)SlotTableAt(array->table, i);
    if (!q) continue;
    q->frozen = Frozen(array, q);
    if (q->frozen) continue;
    if (q->hitPause <= 0) {
      if (q->state == PROJ_STATE_FLYING) {
        if (Fly(array, q)) {
          if (q->missCountdown > 0) q->missCountdown--;
        } else {
          // Control falls through to the end-state branch in the same tick, and the zeroed count
          // makes EndTick start the remove action right away.
          q->state = PROJ_STATE_REMOVING;
          q->stateTicks = 0;
        }
      }
      if (q->state >= PROJ_STATE_REMOVING && q->state <= PROJ_STATE_HIT) {
        if (!EndTick(q)) {
          ProjRemove(i, array);
          // The slot has been emptied, so the animation and counter steps below must be skipped.
          continue;
        }
      } else if (q->state != PROJ_STATE_FLYING) {
        ProjRemove(i, array);
        continue;
      }
    }
    if (q->anim) AnimPlayerStep(q->anim);
    // A hit pause of 3 holds the projectile for three ticks. Age and state ticks stand still
    // meanwhile, so the pause uses up neither remove time nor pause move time.
    if (q->hitPause > 0) {
      q->hitPause--;
    } else {
      q->age++;
      q->stateTicks++;
    }
  }
}

int ProjScreenX(const ProjArray *array, const Projectile *proj) {
  float camX = CameraViewX(ViewOf(array));
  // Adding 0.5 before the floor rounds to the nearest pixel, also left of zero where a plain cast
  // would round towards it. Half the game width puts the camera's x at the screen centre.
  return (int)floorf((proj->x - camX) * proj->screenScale + GameWidth(array) * 0.5f + 0.5f);
}

int ProjScreenY(const ProjArray *array, const Projectile *proj) {
  const PlayerGameView *v = ViewOf(array);
  return (int)floorf(proj->screenScale * proj->y - CameraViewY(v) + (float)v->stageZOffset + 0.5f);
}

// Drawing, shadows and debug boxes read these cached values, so this must run after the movement
// and before them. The screen scale is set to 1 here, and the formulas leave it out.
void ProjScreenPos(ProjArray *array) {
  if (!array || !array->table) return;
  const PlayerGameView *v = ViewOf(array);
  float camX = CameraViewX(v), camY = CameraViewY(v);
  for (int i = 0; i < array->table->capacity; i++) {
    Projectile *q = (Projectile *)SlotTableAt(array->table, i);
    if (!q || q->state < PROJ_STATE_FLYING || q->state > PROJ_STATE_HIT) continue;
    q->screenScale = 1.0f;
    q->screenX = floorf(q->x - camX + 0.5f * GameWidth(array) + 0.5f);
    q->screenY = floorf(q->y - camY + (float)v->stageZOffset + 0.5f);
  }
}

int ProjCount(ProjArray *array) { return ProjCountID(array, -1); }

// An id of -1 matches every id, which is how ProjCount uses it. Projectiles already playing an end
// action are not counted.
int ProjCountID(ProjArray *array, int id) {
  if (!array || !array->table) return 0;
  int n = 0;
  for (int i = 0; i < array->table->capacity; i++) {
    const Projectile *q = (const Projectile *)SlotTableAt(array->table, i);
    if (q && q->state == PROJ_STATE_FLYING && (id == -1 || q->id == id)) n++;
  }
  return n;
}

void ProjDraw(ProjArray *array) {
  if (!array || !array->table) return;
  for (int i = 0; i < array->table->capacity; i++) {
    Projectile *q = (Projectile *)SlotTableAt(array->table, i);
    if (!q || !q->anim || q->state < PROJ_STATE_FLYING || q->state > PROJ_STATE_HIT) continue;
    // The draw list is taken from the owner's slots at each draw; without an owner the animation
    // player keeps the one it has.
    if (array->owner && array->owner->slots) q->anim->drawList = array->owner->slots->drawList;
    q->anim->drawPriority = q->sprPriority;
    float sx = q->scaleX * q->screenScale, sy = q->scaleY * q->screenScale;
    AnimPlayerDrawScaled(q->anim, (int)q->screenX, (int)q->screenY, sx, sy, sx, sy, q->facing != 1 ? 1 : 0);
  }
}

// The projectiles that are drawn: states 1 to 4 with an animation.
static int Shown(const Projectile *q) {
  return q && q->anim && q->state >= PROJ_STATE_FLYING && q->state <= PROJ_STATE_HIT;
}

void ProjDrawShadows(ProjArray *array) {
  FightContext *f = FightContextGet();
  if (!array || !array->table || !f || !f->stage || !f->shadowsOn) return;
  for (int i = 0; i < array->table->capacity; i++) {
    const Projectile *q = (const Projectile *)SlotTableAt(array->table, i);
    // A shadow colour of 0 means no shadow and also skips the reflection, while -1 passes and is
    // turned into the stage's colour later.
    if (Shown(q) && q->shadowColour)
      ProjDrawShadow(q, &f->stage->settings, q->shadowColour, &f->stage->settings);
  }
}

// Uses the cached screen position and scale, so the boxes line up with the drawn sprite only after
// ProjScreenPos.
void ProjDrawDebugBoxes(const Projectile *q, float scale) {
  if (!Shown(q) || !q->anim->element) return;
  const AnimElement *e = q->anim->element;
  float sx = q->scaleX * q->screenScale * scale, sy = q->scaleY * q->screenScale * scale;
  int flags = q->facing != 1 ? 1 : 0;
  DebugDrawClsnBoxes(e->clsn2, q->screenX, q->screenY, sx, sy, PalPack565(0, 0, 255), flags, 1);
  DebugDrawClsnBoxes(e->clsn1, q->screenX, q->screenY, sx, sy, PalPack565(255, 0, 0), flags, 1);
}

void ProjDrawDebug(ProjArray *array, float scale) {
  if (!array || !array->table) return;
  // Empty slots can be passed on as they are, because Shown rejects a null projectile.
  for (int i = 0; i < array->table->capacity; i++)
    ProjDrawDebugBoxes((const Projectile *)SlotTableAt(array->table, i), scale);
}
