// What the hit files share: spark positions, sounds and the parts of a hit
// that hits, reversals and projectile hits have in common.
#pragma once

#include "fight/Hit.h"

struct TargetEntry;

// Game tick and round state of p's fight.
int HitGameTick(const Player *p);
int HitRoundState(const Player *p);
// Screen position of the spark where the attacker's definition strikes the defender.
void HitSparkPos(const Player *attacker, const Player *defender, const LiveHitDef *h, int *x, int *y);
// Plays a hit or guard sound of the definition at screen x (-1 group plays nothing).
void HitPlaySound(Player *owner, int group, int number, int common, float x);
// The spark (animation -1 or below spawns nothing).
void HitSpark(Player *owner, int anim, int x, int y, int own, int facing, int guard);
// The attacker's target entry of the defender, inserted when new -> it, or NULL when the list is full.
TargetEntry *HitTargetEntry(Player *attacker, Player *defender);
// A fresh strike of the activation serial on the entry: no bind, the serial kept.
void HitTargetMark(TargetEntry *t, int serial);
// The first of p's active HitOverride slots matching attr, or NULL.
HitOverrideSlot *HitOverrideFind(Player *p, int attr);
// Decides guard or hit, the KO flag and the HitOverride (NULL: none) for a hit of h on d -> 1 guarded,
// 0 hit, -1 when an override takes it and the definition's own states leave nothing further to do.
int HitDecide(Player *attacker, Player *d, const LiveHitDef *h, int *ko, HitOverrideSlot **override);
// The states after a hit: the override's state, or p1stateno, p2getp1state, p2stateno and the bind.
void HitStateChanges(Player *a, Player *d, const LiveHitDef *h, TargetEntry *t,
                     const HitOverrideSlot *override);
// HitApplyGuard with the definition given (a projectile's).
int HitApplyGuardDef(Player *d, Player *a, const LiveHitDef *h, int f);
// 1 when the affectteam bits (swapped for side 2) cover side.
int HitTeamCovers(int affectTeam, int ownSide, int side);
// Palette effect of the definition onto p when its time is above 0 or -1.
void HitPalFX(Player *p, const LiveHitDef *h);
// Power of p's side plus amount, clamped to 0..powermax.
void HitAddPower(Player *p, int amount);
