// The hooks through which the characters, the controller blocks, the team
// sides and the round flow reach the running fight: explods, sparks, dust and
// game animations, sounds, combo counters, victory quotes, palettes, the
// projectile tables and afterimages, and the round, team and explod values
// the triggers read. The hooks find the fight through FightContextGet and
// RoundFlowGet, so they act on whatever fight is set running.
#pragma once

struct PlayerSlots;
struct PlayerFightState;
struct TeamSides;
struct RoundFlow;

// The configuration values the hooks answer with.
struct FightHookSettings {
  float attackLifeToPowerMul;  // [Rules] "default.attack.lifetopowermul"
  float getHitLifeToPowerMul;  // [Rules] "default.gethit.lifetopowermul"
};

// Installs every fight hook into what is given (NULL entries are skipped): the
// slot table's PlayerFightHooks, the fight state's seams (all but the game
// loop's and the computer player's), the team sides' and the round flow's
// hooks, the hit code's, and the controller blocks' (SCtrlSeamHooks, with
// settings; NULL keeps the previous values, 3 and 2 at first). Call it on the
// main thread before the precache thread first starts; later calls change only
// the settings, which that thread may read at any time.
void FightInstallHooks(PlayerSlots *slots, PlayerFightState *fight, TeamSides *teams, RoundFlow *flow,
                       const FightHookSettings *settings);
// The game's hit-activation counter: the next serial (0 first).
int FightNextHitSerial(void);
// Plays a fight-screen sound (group, number) on a free channel at the effects volume -> channel or -1.
int FightScreenSound(const int sound[2]);
