// A fight in miniature for the hit and projectile tests: ExecWorld's players
// with an animation set whose actions carry body and attack boxes, the hit
// and projectile hooks installed, and a ready-made hit definition.
#pragma once

#include <string>

#include "characters/Player.h"
#include "support/ExecWorld.h"

struct AnimSet;

// Actions of the fixture: standing (body only), attacking (body and a reach
// of 40 in front), a projectile (both boxes, two elements of 3 ticks), an
// endless end action and one of 4 ticks.
enum {
  HW_ACTION_STAND = 0,
  HW_ACTION_ATTACK = 200,
  HW_ACTION_PROJ = 300,
  HW_ACTION_ENDLESS = 301,
  HW_ACTION_END4 = 302
};

struct HitAnims {
  AnimSet *set = nullptr;
  HitAnims();
  ~HitAnims();
};

struct HitWorld {
  HitAnims anims;  // outlives the world's players
  ExecWorld world;
  HitWorld();
  // A standing player in slot at x; attacking ones take the attack action and move type A.
  Player *Add(int slot, float x, int facing, bool attacking = false);
};

// An active standing hit: damage 50 (guard 5), affectteam E, attr "S, NA", priority 4 Hit,
// pausetime 10, 10, ground type high, serial given.
LiveHitDef HitWorldDef(int serial);
