// What the game loop's files share.
#pragma once

struct Player;
struct PlayerFightState;
struct GameLoopState;

// The active pause record: 1 SuperPause, 0 Pause, -1 none.
int GameLoopPauseActiveKind(const PlayerFightState *fs);
// 1 when p may move during the pause of kind (always with no pause).
int GameLoopMayMove(const Player *p, int kind);
// The fight state the loop's players use.
PlayerFightState *GameLoopFightState(const GameLoopState *s);
// 1 during the attract demo (the fight context's flag).
int GameLoopDemo(const GameLoopState *s);
// The frame's modifier keys.
int GameLoopKeyDown(const GameLoopState *s, int symbol);
