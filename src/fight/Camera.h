// The camera that follows the fighters inside the stage's bounds, the view
// that places the stage and everything in the world on the screen, and the
// drawing of the players: sprites, shadows, reflections and debug boxes.
// All of it works on the running fight (FightContextGet).
#pragma once

struct Player;
struct StageSettings;

// One camera step: targets from the fighters, the move towards them, the bounds.
void CameraUpdate(void);
// The vertical split of a stage taller (or shorter) than the game area.
void CameraUpdateY(void);
// Steps the stage background and places it for the drawn frame.
void CameraSetView(void);
// Draws the stage's back layer and the black bands that a shake uncovers.
void CameraFillBeyondBounds(void);
// Recomputes p's screen position when its inputs changed.
void PlayerScreenPos(Player *p);
// Draws p at its screen position with the draw scale s.
void PlayerDraw(Player *p, float s);
// Draws p's reflection and shadow with the stage's settings (NULL: the running stage's).
void PlayerDrawShadow(Player *p, const StageSettings *shadow, const StageSettings *reflection);
// Draws p's collision boxes, position marks and debug texts.
void PlayerDrawDebug(Player *p, float s);
