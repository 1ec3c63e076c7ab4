/*
 * Sets up a match without a game loop: the constructor fills a fight screen, stage and match
 * environment in code and registers them with the round flow. Side must then be called for each
 * team to create its players, after which the tick helpers drive RoundTick. Hooks record the
 * sounds played and count the changes of team member in the world that gWorld points to, so one
 * MatchWorld may live at a time.
 */
#include "support/MatchWorld.h"

#include <gtest/gtest.h>

#include "core/Containers.h"
#include "core/Log.h"
#include "support/TestChar.h"

namespace {

MatchWorld *gWorld;
const int kNoKeys[13] = {640, 640, 640, 640, 640, 640, 640, 640, 640, 640, 640, 640, 640};

void KeepPlayers(TeamSides *, int) {}

void RecordSound(const int sound[2]) {
  if (!gWorld) return;
  const FightRoundDef &d = gWorld->screen->round;
  const char *name = "other";
  // Compares addresses, not contents: the constructor gives all these sounds the same numbers 1,
  // 1, so only their place in the round definition tells them apart.
  if (sound == d.koSnd) name = "ko";
  if (sound == d.dkoSnd) name = "dko";
  if (sound == d.toSnd) name = "to";
  if (sound == d.fightSnd) name = "fight";
  // The range covers the first to the last row of roundSnd, so each round's call is recorded under
  // one name.
  if (sound >= d.roundSnd[0] && sound <= d.roundSnd[FIGHT_ROUNDS - 1]) name = "round";
  gWorld->sounds.push_back(name);
}

// Counts the call and then passes it on, so the match still changes its member.
void NextMember(void) {
  if (gWorld) gWorld->nextMemberCalls++;
  MatchNextTeamMember();
}

}  // namespace

CharDef *MatchWorldChar(void) {
  static CharDef *def = nullptr;
  // A failed load leaves def null, so the next call tries again. A loaded one is kept and shared
  // by later worlds, which is why the destructor does not free it.
  if (def) return def;
  TestCharFiles c = TestCharDefault();
  std::string dir = "chars/matchworld";
  if (!TestCharWrite(c, dir)) return nullptr;
  CharLoadSettings g{};
  g.gameCoord = CoordSpace{640.0f, 480.0f, 0.75f, 319.0f, 239.0f};
  def = CharLoad(&g, dir.c_str(), kTestCharDef);
  return def;
}

MatchWorld::MatchWorld() : screen(new FightScreen()) {
  gWorld = this;
  PlayerSlotsInit(&slots, 2);
  slots.gameWidth = 640;
  slots.lifePercent = 100;
  slots.paletteCapacity = 16;
  clipboard = ClipboardCreate(32);
  DebugClipboardSet(clipboard);
  teams.slots = &slots;
  screen->time.framesPerCount = 60;
  FightRoundDef &d = screen->round;
  d.matchWins = 2;
  d.matchMaxDrawGames = 1;
  // The arrays decay to pointers in this list, so the writes land in the round definition itself.
  for (auto *snd : {d.koSnd, d.dkoSnd, d.toSnd, d.fightSnd}) snd[0] = snd[1] = 1;
  for (auto &snd : d.roundSnd) snd[0] = snd[1] = 1;
  Timings();
  for (int i = 0; i < STAGE_PLAYERS; i++) {
    // Even indexes start at -70 facing 1 and odd ones at 70 facing -1, so the two sides face each
    // other 140 apart.
    stage.settings.playerStartX[i] = i % 2 ? 70 : -70;
    stage.settings.playerFacing[i] = i % 2 ? -1 : 1;
  }
  stage.settings.toGame.xScale = 1.0f;
  fight.stage = &stage;
  fight.round = &round;
  fight.players = &slots;
  fight.screen = screen.get();
  FightContextSet(&fight);

  env.teams = &teams;
  env.round = &round;
  env.fight = &fight;
  env.screen = screen.get();
  env.optLife = 100;
  env.optTime = 99;
  env.optTeam1VS2Life = 100;
  env.seed = 7;
  for (int i = 0; i < 4; i++) env.overrideAi[i] = env.overrideLife[i] = env.overridePower[i] = -1;
  env.hooks.sideReload = KeepPlayers;
  env.hooks.framePacingReset = [] {};
  MatchEnvSet(&env);

  RoundFlowInit(&flow, &round, screen.get(), &slots, &teams);
  flow.hooks.playSound = RecordSound;
  flow.hooks.setBrightness = [](int) {};
  RoundFlowInstallMatch(&flow);
  // Set after RoundFlowInstallMatch so that the counting wrapper is the hook that remains.
  flow.hooks.matchNextTeamMember = NextMember;
  RoundFlowSet(&flow);
}

MatchWorld::~MatchWorld() {
  // The registered pointers are withdrawn before the players and the table behind them are freed.
  RoundFlowSet(nullptr);
  MatchEnvSet(nullptr);
  FightContextSet(nullptr);
  for (int s = 0; s <= slots.slotCount; s++) PlayerFree(slots.players[s]);
  PlayerSlotsFree(&slots);
  DebugClipboardSet(nullptr);
  ClipboardFree(clipboard);
  gWorld = nullptr;
}

void MatchWorld::Timings() {
  FightRoundDef &d = screen->round;
  d.startWaitTime = 2;
  d.introTime = 3;
  d.roundSndTime = 0;
  d.fightSndTime = 1;
  d.ctrlTime = 4;
  d.slowTime = 20;
  d.overWaitTime = 10;
  d.overHitTime = 12;
  d.koSndTime = 12;
  d.overWinTime = 15;
  d.overTime = 30;
}

void MatchWorld::Side(int s, int mode, const std::vector<int> &members, int ai) {
  TeamSide *side = &teams.sides[s];
  side->entryCount = (int)members.size();
  side->currentEntry = 0;
  for (int e = 0; e < side->entryCount; e++) {
    TeamEntry *te = &side->entries[e];
    te->mode = mode;
    te->memberCount = members[e];
    for (int m = 0; m < members[e]; m++) {
      TeamMember *tm = &te->members[m];
      // Side index 0 takes slots 1, 3, 5 and side index 1 takes 2, 4, 6. The entry number plays no
      // part, so successive entries reuse the same slots.
      tm->slot = s + 1 + 2 * m;
      tm->selectIndex = 0;
      tm->inputSide = s;
      tm->ai = ai;
    }
  }
  // Copied only once entry 0 is complete, as the copy does not follow later changes.
  teams.matchEntry[s] = side->entries[0];
  for (int m = 0; m < side->entries[0].memberCount; m++) {
    int slot = side->entries[0].members[m].slot;
    Player *p = PlayerCreate(&slots, MatchWorldChar());
    // On failure the macro returns from Side at once, which works only because Side returns void.
    ASSERT_TRUE(p) << ErrorTextGet();
    p->slot = slot;
    p->side = s + 1;
    p->keys = kNoKeys;
    p->aiControlled = ai;
    slots.players[slot] = p;
    // Written to the player's own constants, not the shared definition, and before the reset so
    // that the reset starts from 1000.
    p->constants.life = 1000;
    PlayerReset(p);
    PlayerSetActive(&slots, slot, 1);
  }
}

Player *MatchWorld::Member(int s, int m) {
  const TeamSide *side = &teams.sides[s];
  // Expects a member that Side has set up; the indexes are not checked.
  return slots.players[side->entries[side->currentEntry].members[m].slot];
}

int MatchWorld::TickUntilEnd(int n) {
  for (int i = 1; i <= n; i++)
    if (RoundTick()) return i;
  return n;
}

int MatchWorld::Ticks(int n) {
  int ends = 0;
  for (int i = 0; i < n; i++) ends += RoundTick();
  return ends;
}

// Gets there by ticking through the start wait and intro, then on until stateTime exceeds
// ctrlTime: with the 4 from Timings, it stops at 5 or later. Call Side for both teams first.
void MatchWorld::ToFight() {
  while (round.state < ROUND_FIGHT || round.stateTime <= screen->round.ctrlTime) RoundTick();
}
