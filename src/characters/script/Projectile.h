// Projectile parameters: the Projectile controller's block (its own keys,
// an embedded hit definition and optional afterimage settings) and its
// evaluation into a new Projectile.
#pragma once

#include "characters/Player.h"
#include "characters/script/HitDef.h"

struct AnimPlayer;
struct AfterImageBuffer;
struct ProjArray;
struct PlayerRelatives;

enum ProjState {
  PROJ_STATE_FLYING = 1,
  PROJ_STATE_REMOVING = 2,
  PROJ_STATE_CANCELLED = 3,
  PROJ_STATE_HIT = 4
};

// One projectile in flight (filled by the Projectile controller, run by the
// projectile module).
struct Projectile {
  int id;
  int state;
  int side;
  int priority;
  int hitAction, removeAction, cancelAction;
  int hitsLeft;
  int age;
  int stateTicks;
  int hitPause;
  int missCountdown;
  int missTime;
  int facing;
  int removeOnHit;
  int removeTime;
  int shadowColour;  // 0 none, -1 the stage's
  float x, y;
  float velX, velY;
  float remVelX, remVelY;
  float velMulX, velMulY;
  float accelX, accelY;
  int edgeBound;
  int boundLeft, boundTop, boundRight, boundBottom;
  LiveHitDef hitDef;
  AnimPlayer *anim;
  float screenScale;
  float scaleX, scaleY;
  float screenX, screenY;
  int frozen;
  int pendingHit, pendingHitPause, pendingMissTime;
  int sprPriority;
  int pauseMoveTime, superMoveTime;
  AfterImageBuffer *afterImage;
};

struct ProjectileParams {
  Expr projId;
  Expr offset[2];
  int posType;
  Expr remove, removeTime, missTime;
  Expr edgeBound, stageBound;
  Expr heightBound[2];
  Expr hits, priority;
  Expr action, hitAction, removeAction, cancelAction;
  Expr shadow[3];
  Expr sprPriority;
  Expr velocity[2], velMul[2], remVelocity[2], accel[2];
  Expr scale[2];
  Expr superMoveTime, pauseMoveTime;
  HitDefParams hit;
  AfterImageParams *afterImage;  // owned; NULL without "afterimage.time"
};

// Fills the zeroed block from the controller's group -> 1/0 (ErrorText).
int SCtrlParseProjectile(ProjectileParams *b, CharDef *def, TxtParseFile *file);
// Evaluates the block for p into a new projectile of owner's table -> its
// slot, or -1. rel gives the nearest enemy for postype p2 (may be NULL).
int SCtrlEvalProjectile(Player *p, const ProjectileParams *b, const PlayerRelatives *rel, Player *owner);
// Frees the block's expressions, its hit definition and afterimage block.
void SCtrlFreeProjectile(ProjectileParams *b);
