/*
 * Extends ExecWorld with what hits need: states for the hit code to enter, animations with
 * collision boxes, and the installed hit hooks. HitWorld compiles the state text, lends the parsed
 * animation set to the definition, and Add then puts players into a standing or attacking pose.
 * HitWorldDef supplies a filled-in hit for tests to adjust.
 */
#include "support/HitWorld.h"

#include "characters/script/HitAttr.h"
#include "characters/script/HitDef.h"
#include "core/TxtParse.h"
#include "fight/Hit.h"
#include "graphics/Anim.h"
#include "support/AnimBGFixtures.h"

namespace {

// Every state the hit code enters, each with one idle controller.
std::string States() {
  struct S {
    int no;
    const char *type, *moveType;
  } states[] = {{0, "S", "I"},    {150, "S", "H"},  {152, "C", "H"},  {154, "A", "H"},  {5000, "S", "H"},
                {5010, "C", "H"}, {5020, "A", "H"}, {5050, "A", "H"}, {5070, "A", "H"}, {5080, "L", "H"}};
  std::string text;
  for (const S &st : states)
    text += "[Statedef " + std::to_string(st.no) + "]\ntype = " + st.type + "\nmovetype = " + st.moveType +
            "\n\n[State " + std::to_string(st.no) + ", idle]\ntype = Null\ntrigger1 = 1\n\n";
  return text;
}

// Action 200's attack box reaches x = 40 and lies within the body's height, and a body is 10 wide
// to each side. Two players facing each other therefore overlap when less than 50 apart.
const char *kAnims =
    "[Begin Action 0]\nClsn2: 1\n Clsn2[0] = -10, -60, 10, 0\n0,0, 0,0, -1\n\n"
    "[Begin Action 200]\nClsn2: 1\n Clsn2[0] = -10, -60, 10, 0\nClsn1: 1\n Clsn1[0] = 0, -50, 40, -40\n"
    "0,0, 0,0, -1\n\n"
    "[Begin Action 300]\nClsn2: 1\n Clsn2[0] = -5, -5, 5, 5\nClsn1: 1\n Clsn1[0] = -5, -5, 5, 5\n"
    "0,0, 0,0, 3\n0,1, 0,0, 3\n\n"
    "[Begin Action 301]\n0,2, 0,0, -1\n\n"
    "[Begin Action 302]\n0,3, 0,0, 4\n";

}  // namespace

HitAnims::HitAnims() {
  TxtParseFile *f = FixtureParseText(kAnims);
  if (f) set = AnimParseActions(f);
  TxtParseClose(f);
}

HitAnims::~HitAnims() { AnimSetFree(set); }

HitWorld::HitWorld() : world(States()) {
  // The definition only borrows the set. Since anims is declared before world, it is destroyed
  // after it.
  world.def.anims = anims.set;
  world.slots.projectileCapacity = 8;
  HitInstallHooks(&world.slots, &world.fight);
}

Player *HitWorld::Add(int slot, float x, int facing, bool attacking) {
  Player *p = world.Add(slot, x, facing, 0);
  if (!p) return nullptr;
  // ExecWorld::Add assigns the state number without entering the state, so its type and move type
  // are set by hand.
  p->stateType = STATETYPE_S;
  p->moveType = attacking ? MOVETYPE_A : MOVETYPE_I;
  p->playerPush = 1;
  PlayerChangeAnim(p, attacking ? HW_ACTION_ATTACK : HW_ACTION_STAND);
  return p;
}

LiveHitDef HitWorldDef(int serial) {
  // The lowest finite float marks a value as not given, which leaves 0 usable as a real one.
  const float notGiven = -3.4028235e38f;
  LiveHitDef h{};
  h.active = 1;
  h.affectTeam = HIT_TEAM_ENEMIES;
  h.attr = HITATTR_S | HITATTR_NA;
  h.serial = serial;
  // Fields not named in this function stay zero from h{}; ids, where 0 could be a real one, get -1
  // instead.
  h.chainId = h.noChainId[0] = h.noChainId[1] = -1;
  h.damageHit = 50;
  h.damageGuard = 5;
  h.p1PauseTime = h.p2PauseTime = 10;
  h.guardP1PauseTime = h.guardP2PauseTime = 10;
  h.hits = 1;
  h.hitSoundGroup = h.guardSoundGroup = -1;
  h.hitFlags = HIT_DEFAULT_HITFLAGS;
  h.guardFlags = HITFLAG_M;
  h.priority = 4;
  h.priorityType = HIT_PRIORITY_HIT;
  h.p1State = h.p2State = -1;
  h.owner.ownerSlot = -1;
  h.spark = h.guardSpark = -1;
  h.minDistX = h.minDistY = h.maxDistX = h.maxDistY = HIT_DIST_NOT_GIVEN;
  h.groundType = h.airType = HIT_TYPE_HIGH;
  h.groundVelX = -4.0f;
  h.groundVelY = 0.0f;
  h.airVelX = -3.0f;
  h.airVelY = -4.0f;
  h.fallXVel = notGiven;
  h.yaccel = notGiven;
  return h;
}
