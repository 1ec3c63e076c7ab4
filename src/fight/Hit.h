// Collisions and hits: the per-tick collision pass (push-apart, reversals,
// hit decisions on one picture of the tick, then their application), hits
// and guards with their damage, power, get-hit states, targets and juggle
// points, and the projectiles' hits on players and on each other.
#pragma once

struct Player;
struct PlayerSlots;
struct LiveHitDef;
struct HitOverrideSlot;

enum { FIGHT_COLLIDE_MAX = 64 };

// Win kinds the hit code records; the round flow owns the rest.
enum { HIT_WIN_CHIP = 3, HIT_CHIP_WIN_LIMIT = 10 };

// What the hit code asks of the round flow and the fight screen above it;
// NULL entries read as 0.
struct HitHooks {
  int (*sideRoundWins)(int side);                       // round wins of the side so far
  int (*fightFxSound)(int group, int number, float x);  // a fight-screen sound -> 1 when it played
};
// The hooks (the fight fills them once).
HitHooks *HitHooksGet(void);

// The per-tick pass over every active player with a current animation element.
void FightCollide(PlayerSlots *slots);
// 1 when the attacker's active hit definition touches and may hit the defender this tick.
int HitTest(Player *defender, Player *attacker);
// Applies one decided hit, guarded or not.
void HitApply(Player *attacker, Player *defender);
// The defender's get-hit state from the definition -> 1 when it registered, 0 when the state type has no
// get-hit for it. override may be NULL.
int HitApplyGetHit(HitOverrideSlot *override, Player *defender, Player *attacker, const LiveHitDef *hit,
                   float attackerX, float attackerY, int attackerFacing, int ko);
// The defender's guard state from the attacker's definition -> 1.
int HitApplyGuard(Player *defender, Player *attacker, int attackerFacing);
// The life this hit takes after the defence factor (never the last point without kill).
int HitDamageAmount(Player *p, int damage, int kill);
// Immediate life change by damage (the LifeAdd-style controllers).
void HitDamageLife(Player *p, int damage, int kill, int absolute);
// 1 when the reverser's ReversalDef catches the attacker's attack this tick.
int ReversalTest(Player *reverser, Player *attacker);
void ReversalApply(Player *reverser, Player *attacker);
// The reverser's ReversalDef against the owner's flying projectiles.
void ReversalProjectiles(Player *reverser, Player *owner);
// The owner's projectiles against the target.
void ProjHitPlayer(Player *owner, Player *target);
// Applies the hits the owner's projectiles marked this tick.
void ProjHitResolve(Player *owner);
// The projectiles of two owners against each other.
void ProjVsProj(Player *owner1, Player *owner2);
// 1 when the hit flags allow hitting the player in its present state.
int HitFlagTest(const Player *p, int flags);
// 1 when attr matches both the player's hitby and nothitby masks.
int HitAttrTest(const Player *p, int attr);
// The state bits of the player's hit attribute from its present state type.
void HitSetAttrState(Player *p);
// Empties the player's target list except keep (may be NULL).
void PlayerDropTargets(Player *p, Player *keep);
// Pushes two overlapping bodies apart and keeps them in bounds.
void PlayerPushPair(Player *p, Player *q);
void PlayerPushApart(Player *p, Player *q);
// -1, 0 or 1.
int FloatSign(float x);
// 1 when mask a matches mask b: a shared state bit and a shared class bit.
int HitAttrMatch(int a, int b);

struct PlayerFightState;
// Points the players' projectile-table hooks at the projectile module and the
// characters' damage and drop-targets seams at this module.
void HitInstallHooks(PlayerSlots *slots, PlayerFightState *fight);
