/*
 * Decides which fight state a player works with, its slot table's own or one process-wide default,
 * and routes calls into the fight through that state.
 */
#include "characters/PlayerFight.h"

#include <cstring>

const char *const PlayerSeamNames[PLAYER_SEAM_COUNT] = {
#define PLAYER_SEAM_NAME(id, text) text,
    PLAYER_SEAM_LIST(PLAYER_SEAM_NAME)
#undef PLAYER_SEAM_NAME
};

namespace {

PlayerFightState MakeDefault() {
  PlayerFightState s;
  PlayerFightReset(&s);
  return s;
}

PlayerFightState gDefaultFight = MakeDefault();

}  // namespace

PlayerFightState *PlayerFightDefault(void) { return &gDefaultFight; }

PlayerFightState *PlayerFightOf(const Player *p) {
  if (p && p->slots && p->slots->fight) return p->slots->fight;
  return &gDefaultFight;
}

void PlayerFightReset(PlayerFightState *s) {
  if (!s) return;
  memset(s, 0, sizeof *s);
  s->superDefMul = 1.5f;
  // Left at the zero of the memset, this would make PlayerInputTick return before it ages or
  // matches commands.
  s->fightInput = 1;
}

int PlayerSeamCall(Player *p, int seam, const void *data, float a0, float a1, float a2, float a3, float a4,
                   float a5) {
  if (seam < 0 || seam >= PLAYER_SEAM_COUNT) return 0;
  PlayerFightState *s = PlayerFightOf(p);
  PlayerSeamRecord &r = s->seen[seam];
  // Recorded before the hook runs, so a seam without a hook still shows its call count and latest
  // arguments.
  r.calls++;
  r.player = p;
  r.data = data;
  const float args[PLAYER_SEAM_ARGS] = {a0, a1, a2, a3, a4, a5};
  memcpy(r.args, args, sizeof args);
  return s->hooks[seam] ? s->hooks[seam](p, r.args, data) : 0;
}
