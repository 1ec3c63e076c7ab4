/*
 * Builds a small fight around one character definition, compiled from state text or handed in
 * already loaded, and steps it tick by tick. Both constructors end in Setup, which ties the slot
 * table to the world's own view and fight state and sets ok last, so a failure on the way leaves
 * ok false. Add then puts players into the table and Tick advances them.
 */
#include "support/ExecWorld.h"

#include "characters/CharLoadLocal.h"
#include "characters/Cmd.h"
#include "characters/PlayerInput.h"
#include "characters/PlayerTick.h"
#include "characters/script/StateDef.h"
#include "core/Containers.h"
#include "core/Log.h"
#include "core/TxtParse.h"
#include "graphics/scene/AnimPlayer.h"
#include "support/TrigWorld.h"

ExecWorld::ExecWorld(const std::string &states, int helpers, int gameWidth) {
  StateTextDefInit(&def);
  snprintf(def.name, sizeof def.name, "%s", "Orvel");
  CharConstants &c = def.constants;
  c.life = 1000;
  c.power = 3000;
  c.attack = 100;
  c.defence = 100;
  c.fallDefenceMul = 1.0f;
  c.liedownTime = 60;
  c.xscale = c.yscale = 1;
  c.yaccel = 0.5f;
  c.standFriction = 0.5f;
  c.crouchFriction = 0.5f;
  c.airJumpNum = 1;
  c.airJumpHeight = 20;
  c.attackDist = 160;
  TxtParseFile *f = StateTextParse(states);
  if (!f) {
    error = "state text does not parse";
    return;
  }
  // Emptied first so that the text read after a failed load belongs to this load.
  ErrorTextClear();
  def.states = StateDefLoadFile(f, &def);
  TxtParseClose(f);
  if (!def.states) {
    error = ErrorTextGet();
    return;
  }
  Setup(helpers, gameWidth);
}

ExecWorld::ExecWorld(CharDef *loaded, int helpers) : chr(loaded) {
  if (!loaded) {
    error = ErrorTextGet();
    return;
  }
  Setup(helpers, 320);
}

void ExecWorld::Setup(int helpers, int gameWidth) {
  PlayerSlotsInit(&slots, helpers);
  slots.gameWidth = gameWidth;
  slots.lifePercent = 100;
  slots.paletteCapacity = 4;
  slots.roundState = ROUND_STATE_FIGHT;
  view.stageScale = 1.0f;
  view.ticksPerSecond = 60;
  slots.view = &view;
  PlayerFightReset(&fight);
  slots.fight = &fight;
  // The slots above the main ones get records without a definition; if one cannot be created, ok
  // stays false.
  for (int i = PLAYER_MAIN_SLOTS + 1; i <= slots.slotCount; i++) {
    Player *h = PlayerCreate(&slots, nullptr);
    if (!h) return;
    h->slot = i;
    slots.players[i] = h;
  }
  ok = true;
}

ExecWorld::~ExecWorld() {
  // The table is null when a constructor returned before Setup.
  if (slots.players)
    for (int s = 0; s <= slots.slotCount; s++) PlayerFree(slots.players[s]);
  PlayerSlotsFree(&slots);
  // A loaded character is reached through chr, so these frees touch only the world's own def.
  StateDefFreeTable(def.states);
  CmdFreeSet(&def.cmds);
  CharAiFreeTables(&def.ai);  // what freed players merged back into the world's own definition
}

Player *ExecWorld::Add(int slot, float x, int facing, int state) {
  Player *p = PlayerCreate(&slots, chr);
  if (!p) return nullptr;
  p->slot = slot;
  // Odd slots give side 1, even ones side 2: slot 3 is 2 - 1 = 1, slot 4 is 2 - 0 = 2.
  p->side = 2 - slot % 2;
  slots.players[slot] = p;
  // Comes before position, facing and state are set, so the reset cannot undo them.
  PlayerReset(p);
  p->x = x;
  if (facing < 0) PlayerTurn(p);
  p->stateno = state;
  p->alive = 1;
  PlayerSetActive(&slots, slot, 1);
  warnings.Clear();  // the reset's warnings of a character without animations
  return p;
}

void ExecWorld::Target(Player *p, Player *target, int hitId) { TargetAdd(p, target, hitId); }

void ExecWorld::Tick() {
  // All inputs are stepped before the first update, so no player acts on another's input from the
  // tick before.
  for (int s = 1; s <= slots.slotCount; s++)
    if (PlayerIsActive(slots.players[s])) PlayerInputTick(slots.players[s]);
  for (int s = 1; s <= slots.slotCount; s++)
    if (PlayerIsActive(slots.players[s])) PlayerTick(slots.players[s]);
  for (int s = 1; s <= slots.slotCount; s++) {
    Player *p = slots.players[s];
    // Checked after the updates, so a hit pause begun in this tick already holds the animation.
    if (PlayerIsActive(p) && p->hitPauseTime <= 0 && p->anim) AnimPlayerStep(p->anim);
  }
  view.gameTick++;
}
