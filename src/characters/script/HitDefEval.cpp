// Evaluating a hit definition into a LiveHitDef, with the warnings and the
// values used after them, and activating a HitDef or ReversalDef.
#include <cstring>

#include "characters/Player.h"
#include "characters/PlayerLookup.h"
#include "characters/script/HitDef.h"
#include "characters/script/SCtrlSeams.h"
#include "core/Log.h"

namespace {

// ExprEvalInt gets 1 as its last argument here, while the four power values in SCtrlEvalHitDef
// call it directly with 0, so those calls are not interchangeable with this helper.
int I(Player *p, const Expr &e) { return ExprEvalInt(p, &e, 1); }

float F(Player *p, const Expr &e) { return ExprEvalFloat(p, &e); }

// The value, or sub with the warning when it is below min.
int AtLeast(Player *p, int v, int min, int sub, const char *warning) {
  // The substitute is given apart from the minimum because the two can differ: p2BindTime accepts
  // -1 and above, but -5 becomes 1.
  if (v >= min) return v;
  WarnPlayer(p, warning);
  return sub;
}

int Flag(int v) { return v != 0; }

int Sign(int v) { return (v > 0) - (v < 0); }

// A null player or one without a definition counts as not older than 1.0, so its pause times are
// left as evaluated.
int IsPre10(const Player *p) { return p && p->def && p->def->version < CHAR_VERSION_1_0; }

}  // namespace

// Works through the block field by field, straight into h. An out-of-range value is warned about
// and replaced, so it never makes the evaluation fail. Some fields depend on others evaluated
// earlier, so p1GetP2Facing must precede p1Turn, and groundVelY must precede the forceStand
// adjustment.
int SCtrlEvalHitDef(const HitDefParams *b, LiveHitDef *h, Player *p) {
  h->affectTeam = b->affectTeam;
  h->attr = b->attr;
  h->id = AtLeast(p, I(p, b->id), 0, 0, "assigned negative hitID");
  h->chainId = AtLeast(p, I(p, b->chainId), -1, -1, "specified negative chainID");
  h->noChainId[0] = AtLeast(p, I(p, b->noChainId[0]), -1, -1, "specified negative nochainID");
  h->noChainId[1] = AtLeast(p, I(p, b->noChainId[1]), -1, -1, "specified negative nochainID2");
  // A chain ID that is also excluded contradicts itself, so all three are dropped: chainID 5 with
  // nochainID 5 and 7 leaves -1, -1, -1, and the 7 is lost too. The test for -1 keeps an unset
  // chainID from matching an unset nochainID and wiping the other one.
  if (h->chainId != -1 && (h->chainId == h->noChainId[0] || h->chainId == h->noChainId[1]))
    h->chainId = h->noChainId[0] = h->noChainId[1] = -1;
  h->kill = Flag(I(p, b->kill));
  h->guardKill = Flag(I(p, b->guardKill));
  h->fallKill = Flag(I(p, b->fallKill));
  h->hitOnce = Flag(I(p, b->hitOnce));
  h->juggle = AtLeast(p, I(p, b->juggle), -1, -1, "illegal juggle points");
  h->damageHit = I(p, b->damage[0]);
  h->damageGuard = I(p, b->damage[1]);
  h->getPowerHit = ExprEvalInt(p, &b->getPower[0], 0);
  h->getPowerGuard = ExprEvalInt(p, &b->getPower[1], 0);
  h->givePowerHit = ExprEvalInt(p, &b->givePower[0], 0);
  h->givePowerGuard = ExprEvalInt(p, &b->givePower[1], 0);
  h->p2PauseTime = AtLeast(p, I(p, b->pauseTime[1]), 0, 0, "specified negative p2shaketime");
  h->p1PauseTime = AtLeast(p, I(p, b->pauseTime[0]), 0, 0, "specified negative pausetime");
  // Characters below 1.0 pause p1 for one less than written, so 8 becomes 7, while 0 stays 0 and
  // cannot turn negative. A block with a reversal attribute keeps its full time.
  if (IsPre10(p) && h->p1PauseTime > 0 && b->reversalAttr == 0) h->p1PauseTime--;
  h->hits = I(p, b->hits);
  h->hitSoundGroup = AtLeast(p, I(p, b->hitSound[0]), -1, -1, "specified illegal sound group");
  h->hitSoundNumber = AtLeast(p, I(p, b->hitSound[1]), -1, -1, "specified illegal sound no");
  h->hitSoundCommon = b->hitSoundCommon;
  h->guardSoundGroup = AtLeast(p, I(p, b->guardSound[0]), -1, -1, "specified illegal gsound group");
  h->guardSoundNumber = AtLeast(p, I(p, b->guardSound[1]), -1, -1, "specified illegal gsound no");
  h->guardSoundCommon = b->guardSoundCommon;
  h->guardFlags = b->guardFlags;
  // The fall value is not stored on its own; any nonzero result sets bit 0 of the hit flags, so
  // the default 62 becomes 63.
  int fall = I(p, b->fall);
  h->hitFlags = b->hitFlags | (fall ? 1 : 0);
  h->priority = AtLeast(p, I(p, b->priority), 0, 0, "specified negative hit priority");
  h->priorityType = b->priorityType;
  h->p1State = AtLeast(p, I(p, b->p1State), -1, -1, "specified negative p1stateno");
  h->p2State = AtLeast(p, I(p, b->p2State), -1, -1, "specified negative p2stateno");
  h->p2GetP1State = I(p, b->p2GetP1State);
  // Without a player the owner field keeps whatever h already held.
  if (p) PlayerStateGetOwnerRes(p, &h->owner);
  h->p2BindTime = AtLeast(p, I(p, b->p2BindTime), -1, 1, "specified illegal p2bindtime");
  h->p1SprPriority = I(p, b->p1SprPriority);
  h->p2SprPriority = I(p, b->p2SprPriority);
  h->animType = b->animType;
  h->forceNoFall = I(p, b->forceNoFall);
  h->reversalAttr = b->reversalAttr;
  h->fallDamage = I(p, b->fallDamage);
  h->fallAnimType = b->fallAnimType;
  h->fallXVel = F(p, b->fallXVel);
  h->fallYVel = F(p, b->fallYVel);
  h->fallRecover = I(p, b->fallRecover);
  // A negative time is replaced by 4, not by the minimum 0.
  h->fallRecoverTime = AtLeast(p, I(p, b->fallRecoverTime), 0, 4, "specified negative recovertime");
  SCtrlEvalEnvShake(&b->fallEnvShake, &h->fallEnvShake, p);
  // Values down to -2 pass without a warning, so -1 is kept and -3 becomes -2. The guard spark
  // follows the same rule.
  h->spark = AtLeast(p, I(p, b->spark), -2, -2, "illegal spark no");
  h->sparkOwn = b->sparkOwn;
  h->guardSpark = AtLeast(p, I(p, b->guardSpark), -2, -2, "illegal gspark no");
  h->guardSparkOwn = b->guardSparkOwn;
  h->sparkX = I(p, b->sparkXY[0]);
  h->sparkY = I(p, b->sparkXY[1]);
  h->p1GetP2Facing = Sign(I(p, b->p1GetP2Facing));
  // Turning p1 needs a negative p1Facing and a zero p1GetP2Facing; any nonzero p1GetP2Facing takes
  // precedence.
  h->p1Turn = I(p, b->p1Facing) < 0 && !h->p1GetP2Facing;
  h->minDistX = I(p, b->minDist[0]);
  h->minDistY = I(p, b->minDist[1]);
  h->maxDistX = I(p, b->maxDist[0]);
  h->maxDistY = I(p, b->maxDist[1]);
  h->p2Facing = I(p, b->p2Facing);
  // Values outside -1 to 1 are reset, not clamped: 2 becomes 0, not 1.
  if (h->p2Facing < -1 || h->p2Facing > 1) {
    WarnPlayer(p, "Illegal p2facing parameter");
    h->p2Facing = 0;
  }
  h->groundType = b->groundType;
  h->groundHitTime = AtLeast(p, I(p, b->groundHitTime), 0, 0, "negative ground.p2hittime");
  h->groundSlideTime = AtLeast(p, I(p, b->groundSlideTime), 0, 0, "negative ground.p2slidetime");
  h->groundVelX = F(p, b->groundVel[0]);
  h->groundVelY = F(p, b->groundVel[1]);
  h->groundCornerPush = F(p, b->groundCornerPush);
  h->forceStand = I(p, b->forceStand);
  // A ground hit with vertical velocity forces standing by default: a groundVelY of -4 sets
  // forceStand to 1. When forceStandGiven is set, the evaluated value stays, even if it is 0.
  if (h->groundVelY != 0.0f && !b->forceStandGiven) h->forceStand = 1;
  h->airType = b->airType;
  h->airAnimType = b->airAnimType;
  h->airHitTime = AtLeast(p, I(p, b->airHitTime), 0, 0, "negative air.p2hittime");
  // Evaluated as a float and then truncated toward zero, so 0.5 counts as 0.
  h->airFall = (int)F(p, b->airFall);
  h->airVelX = F(p, b->airVel[0]);
  h->airVelY = F(p, b->airVel[1]);
  h->airCornerPush = F(p, b->airCornerPush);
  h->downBounce = I(p, b->downBounce);
  h->downHitTime = AtLeast(p, I(p, b->downHitTime), 0, 0, "negative down.p2hittime");
  h->downVelX = F(p, b->downVel[0]);
  h->downVelY = F(p, b->downVel[1]);
  h->downCornerPush = F(p, b->downCornerPush);
  h->guardVel = F(p, b->guardVel);
  h->guardHitTime = AtLeast(p, I(p, b->guardHitTime), 0, 0, "negative guard.p2hittime");
  h->guardSlideTime = AtLeast(p, I(p, b->guardSlideTime), 0, 0, "negative guard.p2slidetime");
  h->guardCtrlTime = AtLeast(p, I(p, b->guardCtrlTime), 0, 0, "negative guard.p2ctrltime");
  h->guardDist = I(p, b->guardDist);
  h->guardP2PauseTime = AtLeast(p, I(p, b->guardPauseTime[1]), 0, 0, "negative guard.p2shaketime");
  h->guardP1PauseTime = AtLeast(p, I(p, b->guardPauseTime[0]), 0, 0, "negative guard.p1pausetime");
  // The same shortening as for the hit pause, but here a reversal attribute makes no exception.
  if (IsPre10(p) && h->guardP1PauseTime > 0) h->guardP1PauseTime--;
  h->guardCornerPush = F(p, b->guardCornerPush);
  h->airGuardVelX = F(p, b->airGuardVel[0]);
  h->airGuardVelY = F(p, b->airGuardVel[1]);
  h->airGuardCtrlTime = AtLeast(p, I(p, b->airGuardCtrlTime), 0, 0, "negative airguard.p2ctrltime");
  h->airGuardCornerPush = F(p, b->airGuardCornerPush);
  h->yaccel = F(p, b->yaccel);
  SCtrlEvalPalFX(&b->palFX, &h->palFX, p);
  SCtrlEvalEnvShake(&b->envShake, &h->envShake, p);
  return 1;
}

// Evaluates directly over the player's current record, so whatever must outlive the previous
// definition is saved first and put back afterwards.
void SCtrlActivateHitDef(const HitDefParams *b, Player *p, int reversal) {
  LiveHitDef *h = &p->hitDef;
  // Both values have to be read before SCtrlEvalHitDef overwrites them.
  int juggle = h->juggle;
  int guardDist = h->guardDist;
  SCtrlEvalHitDef(b, h, p);
  h->active = 1;
  // A plain HitDef leaves the flag as it was.
  if (reversal) h->hasReversed = 0;
  // The block's own juggle value is evaluated and then discarded; the record keeps the points it
  // had before.
  h->juggle = juggle;
  // Damage is scaled here and not in SCtrlEvalHitDef, so a caller that evaluates a block directly,
  // as the projectile code does, gets the unscaled numbers.
  h->damageHit = DamageScale(p, h->damageHit);
  h->damageGuard = DamageScale(p, h->damageGuard);
  // A guard distance of -1 means not given, and the previous distance stays in force.
  if (h->guardDist == -1) h->guardDist = guardDist;
  h->serial = SCtrlNextHitSerial();
}
