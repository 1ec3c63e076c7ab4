// The input step: one button event a tick for each player, the intro and
// win-pose skips, the command buffers and matching, and the engine's own
// movement states (walk, crouch, jump, air jump, guard); and the
// position-type rule that anchors explods, helpers and projectiles.
#pragma once

struct Player;
struct PlayerRelatives;

// The input step of p for this fight tick.
void PlayerInputTick(Player *p);
// The anchor of a position type (SCtrlPosType) for p; every output may be NULL.
void PosTypeResolve(Player *p, int type, const PlayerRelatives *rel, float *x, float *y, float **bindX,
                    float **bindY, int *facing, int *screen);
