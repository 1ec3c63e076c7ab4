// Hit definitions: the HitDef and ReversalDef parameter block (also the hit
// of a projectile), its evaluation into a LiveHitDef and the activation.
#pragma once

#include "characters/script/SCtrlBlock.h"

struct LiveHitDef;
struct Player;

// Letter sets of the hit definition.
enum HitAnimType {
  HIT_ANIM_LIGHT = 0,
  HIT_ANIM_MEDIUM,
  HIT_ANIM_HARD,
  HIT_ANIM_BACK,
  HIT_ANIM_UP,
  HIT_ANIM_DIAGUP,
  HIT_ANIM_COUNT
};
extern const char *const HitAnimTypeNames[HIT_ANIM_COUNT];

enum HitType { HIT_TYPE_NONE = 0, HIT_TYPE_HIGH, HIT_TYPE_LOW, HIT_TYPE_TRIP, HIT_TYPE_COUNT };
extern const char *const HitTypeNames[HIT_TYPE_COUNT];

enum { HIT_TEAM_FRIENDS = 1, HIT_TEAM_ENEMIES = 2, HIT_TEAM_BOTH = 3 };
enum HitPriorityType { HIT_PRIORITY_HIT = 0, HIT_PRIORITY_MISS, HIT_PRIORITY_DODGE, HIT_PRIORITY_COUNT };
extern const char *const HitPriorityTypeNames[HIT_PRIORITY_COUNT];

enum { HIT_DIST_NOT_GIVEN = -1025, HIT_DEFAULT_HITFLAGS = 62 };

// Pause times are kept as written ("pausetime = p1, p2"); the live record
// orders them p2, p1.
struct HitDefParams {
  int affectTeam;
  int attr;
  Expr id, chainId, noChainId[2];
  Expr kill, guardKill, fallKill, hitOnce;
  Expr juggle;
  Expr damage[2];  // hit, guard
  Expr getPower[2];
  Expr givePower[2];
  Expr pauseTime[2];  // p1, p2
  Expr hits;
  Expr hitSound[2];  // group, number
  int hitSoundCommon;
  Expr guardSound[2];
  int guardSoundCommon;
  int guardFlags;
  int hitFlags;
  Expr priority;
  int priorityType;
  Expr p1State, p2State, p2GetP1State;
  Expr p2BindTime;
  Expr p1SprPriority, p2SprPriority;
  int animType;
  Expr forceStand, forceNoFall;
  int forceStandGiven;
  int reversalAttr;
  Expr fallDamage;
  int fallAnimType;
  Expr fallXVel, fallYVel;
  Expr fallRecover, fallRecoverTime;
  EnvShakeParams fallEnvShake;
  Expr fall;
  Expr spark;
  int sparkOwn;
  Expr guardSpark;
  int guardSparkOwn;
  Expr sparkXY[2];
  Expr p1Facing, p1GetP2Facing;
  Expr minDist[2], maxDist[2];
  Expr p2Facing;
  int groundType;
  Expr groundHitTime, groundSlideTime;
  Expr groundVel[2];
  Expr groundCornerPush;
  int airType, airAnimType;
  Expr airHitTime, airFall;
  Expr airVel[2];
  Expr airCornerPush;
  Expr downBounce, downHitTime;
  Expr downVel[2];
  Expr downCornerPush;
  Expr guardVel, guardHitTime, guardSlideTime, guardCtrlTime, guardDist;
  Expr guardPauseTime[2];  // p1, p2
  Expr guardCornerPush;
  Expr airGuardVel[2];
  Expr airGuardCtrlTime, airGuardCornerPush;
  Expr yaccel;
  PalFXParams palFX;
  EnvShakeParams envShake;
};

// Fills the zeroed block from the controller's group -> 1/0 (ErrorText).
int SCtrlParseHitDef(TxtParseFile *file, HitDefParams *b, CharDef *def);
// Evaluates the block for p into live (active, has-reversed and serial are
// the caller's) -> 1.
int SCtrlEvalHitDef(const HitDefParams *b, LiveHitDef *live, Player *p);
// Frees every expression of the block and its sub-blocks.
void SCtrlFreeHitDef(HitDefParams *b);
// The HitDef (reversal 0) or ReversalDef (1) controller: evaluates into the
// player's live record and activates it with the next game-wide serial.
void SCtrlActivateHitDef(const HitDefParams *b, Player *p, int reversal);
