// Projectiles: each player's table of flying objects with their own hit
// definitions (the record is the Projectile controller's, filled there), the
// per-tick flight and end actions, screen positions, counts and drawing.
#pragma once

#include "characters/script/Projectile.h"

struct SlotTable;
struct AnimSet;
struct SpriteSet;
struct Player;

struct ProjArray {
  SlotTable *table;    // Projectile keyed (id, 0)
  AnimSet *anims;      // the owner's character animations
  SpriteSet *sprites;  // the owner's sprite set
  Player *owner;       // set by ProjCreate; its slot table gives the camera and pauses
  // the owner's last projectile contact: id, kind (1 guarded, 2 hit, 3 cancelled) and ticks since
  int contactId;
  int contactKind;
  int contactTime;
};

enum { PROJ_CONTACT_GUARDED = 1, PROJ_CONTACT_HIT = 2, PROJ_CONTACT_CANCELLED = 3 };

// New empty table of capacity projectiles -> it, or NULL (out-of-memory flag set).
ProjArray *ProjArrayCreate(int capacity, AnimSet *anims, SpriteSet *sprites);
// Removes every projectile and frees the table; NULL does nothing.
void ProjArrayFree(ProjArray *array);
// Removes every projectile (the round flow's clear).
void ProjRemoveAll(ProjArray *array);
// Inserts a copy of record with its own animation player on action -> slot, or -1 when full.
int ProjCreate(ProjArray *array, Player *player, const Projectile *record, int action);
// Frees the projectile's animation player, lets its afterimage go and empties the slot.
void ProjRemove(int index, ProjArray *array);
// The slot the next ProjCreate will use, or -1 when the table is full.
int ProjFindFree(const ProjArray *array);
// One tick of flight, end actions and animation for every projectile.
void ProjTick(ProjArray *array);
// Caches the screen position of every projectile in states 1 to 4.
void ProjScreenPos(ProjArray *array);
// The projectile's screen x and y from its position, its screen scale and the
// camera of the array's owner.
int ProjScreenX(const ProjArray *array, const Projectile *proj);
int ProjScreenY(const ProjArray *array, const Projectile *proj);
// Projectiles in flight; those in flight with the id.
int ProjCount(ProjArray *array);
int ProjCountID(ProjArray *array, int id);
// The projectile at slot index, or NULL.
Projectile *ProjAt(ProjArray *array, int index);
// Draws every projectile in states 1 to 4 at its screen position.
void ProjDraw(ProjArray *array);
// Shadows and reflections of the projectiles with a shadow colour.
void ProjDrawShadows(ProjArray *array);
struct StageSettings;
// One projectile's reflection and shadow with the stage's settings (colour -1: the stage's colour).
void ProjDrawShadow(const Projectile *q, const StageSettings *shadow, int colour,
                    const StageSettings *reflection);
// Body boxes in blue, then attack boxes in red, at the projectile's screen position.
void ProjDrawDebugBoxes(const Projectile *q, float scale);
// Collision boxes of every projectile (the debug display).
void ProjDrawDebug(ProjArray *array, float scale);
