// The characters' calls into the hit code and the projectile tables.
#include "characters/Player.h"
#include "characters/PlayerFight.h"
#include "fight/Hit.h"
#include "fight/Proj.h"

namespace {

// Adapter to the seam signature. The first three floats of args are truncated to int, so args must
// hold at least three values.
int DamageLifeSeam(Player *p, const float *args, const void *) {
  HitDamageLife(p, (int)args[0], (int)args[1], (int)args[2]);
  return 0;
}

void ProjContact(ProjArray *array, int *id, int *kind, int *time) {
  *id = array->contactId;
  *kind = array->contactKind;
  *time = array->contactTime;
}

// Stores the pointers only; the old ones are overwritten without being released here.
void ProjSetSources(ProjArray *array, AnimSet *anims, SpriteSet *sprites) {
  array->anims = anims;
  array->sprites = sprites;
}

// Passes null as the second argument, where ReversalApply names a player.
int DropTargetsSeam(Player *p, const float *, const void *) {
  PlayerDropTargets(p, nullptr);
  return 0;
}

}  // namespace

// Either argument may be null, and that group of hooks then stays as it was.
void HitInstallHooks(PlayerSlots *slots, PlayerFightState *fight) {
  if (slots) {
    slots->hooks.projArrayCreate = ProjArrayCreate;
    slots->hooks.projArrayFree = ProjArrayFree;
    slots->hooks.projArraySetSources = ProjSetSources;
    slots->hooks.projRemoveAll = ProjRemoveAll;
    slots->hooks.projCreate = ProjCreate;
    slots->hooks.projCount = ProjCountID;
    slots->hooks.projAt = ProjAt;
    slots->hooks.projContact = ProjContact;
  }
  if (fight) {
    fight->hooks[PLAYER_SEAM_HIT_DAMAGE_LIFE] = DamageLifeSeam;
    fight->hooks[PLAYER_SEAM_DROP_TARGETS] = DropTargetsSeam;
  }
}
