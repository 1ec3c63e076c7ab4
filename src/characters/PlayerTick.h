// The per-tick player update: hit pause, per-tick resets, the special
// states and the current state with its reruns, the engine's rules for the
// common states, motion and physics, the knock-out, the timers, and the
// binds; and the clamps that keep a player on the screen and the stage.
#pragma once

struct Player;

enum { PLAYER_TICK_MAX_RERUNS = 2500 };

// Advances p by one game tick (nothing for a frozen player).
void PlayerTick(Player *p);
// Keeps a player bound by BindToParent or BindToRoot on its anchor.
void PlayerBindTick(Player *p);
// Keeps p within the screen edges less its edge widths.
void PlayerClampToScreen(Player *p);
// Keeps p within the stage's player bounds.
void PlayerClampToStage(Player *p);
