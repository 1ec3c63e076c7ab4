// Player lookups: the nearest enemy, partners and enemies by index, the
// nearer or farther opponent, players by id, helpers and targets; the
// distances that triggers, the computer players and the hit code share; unit
// conversions between a character's own coordinates and game units; camera
// and screen-edge helpers over the game values the fight hands down.
#pragma once

#include "characters/Player.h"

// The fight's values that lookups and triggers read, plain inputs the fight
// fills each tick (PlayerSlots::view; NULL reads PlayerGameViewDefault).
struct PlayerGameView {
  int gameType;            // 1: no p2, partner or other opponent for the triggers
  float gameHeight;        // game coordinate height (the width is PlayerSlots::gameWidth)
  float cameraX, cameraY;  // the camera state's first values
  int viewOffsetX, viewOffsetY;
  float stageScale;
  int stageZOffset;
  int stageScreenLeft, stageScreenRight;  // the stage's [Bound] screen margins
  const char *stageName;                  // NULL reads as ""
  const char *stageDisplayName;
  const char *stageAuthor;
  int gameTick;
  int ticksPerSecond;
  int modeClass;          // 3: training
  int trainingDummyMode;  // the training dummy's control mode; 0 keeps "ailevel" at 0
  int humanSide;          // 0 when no side is set as the human one
  int loopKind;           // the game loop kind; 6..8 are the result screens
  int shakeX, shakeY;     // the env-shake part of the view offsets
};

// Camera at 0, stage scale 1, 60 ticks a second, the rest 0 or empty.
const PlayerGameView *PlayerGameViewDefault(void);
// The view p's slot table carries, or the default one.
const PlayerGameView *PlayerGameViewOf(const Player *p);

// ---- lookups ----

// The nearest enemy: among its targets first while p attacks, else among all
// active players (ties to the lower slot); NULL when there is none.
Player *PlayerNearestEnemy(Player *p);
// The n-th (from 0) active non-helper of p's side that is neither p nor its root.
Player *PlayerPartnerByIndex(Player *p, int n);
int PlayerNumPartners(Player *p);
// The n-th active non-helper of the other non-zero side.
Player *PlayerEnemyByIndex(Player *p, int n);
int PlayerNumEnemies(Player *p);
// which 0: the nearer, 1: the farther of the two opposing main players; NULL otherwise.
Player *PlayerOpponentNearFar(Player *p, int which);
// The active player or helper with the id in p's slot table.
Player *PlayerById(const PlayerSlots *slots, int id);
// Active helpers whose root is p or p's root and whose helper id is id (0:
// any): their count, and the first in slot order.
int TrigNumHelper(Player *p, int id);
Player *TrigHelperById(Player *p, int id);
// Target entries: of one player, the first whose target last received hit id
// (-1: any), and how many match.
TargetEntry *TargetFind(SlotTable *targets, const Player *target);
TargetEntry *TargetFindById(SlotTable *targets, int hitId);
int TargetCountById(SlotTable *targets, int hitId);

// ---- measures ----

// (other x - p x) x p's facing.
float PlayerXDistTo(const Player *p, const Player *other);
// From p's front edge to the other's near edge, along p's facing.
float PlayerFrontDistTo(const Player *p, const Player *other);
// 1 when p's x is less than 5 from a stored screen edge.
int PlayerNearEdge(const Player *p);
// 1 when the attacker's attack (or a projectile) is within guard distance of the defender.
int PlayerAttackReaches(const Player *attacker, const Player *defender);
// 1 when an active player of another non-zero side reaches p.
int PlayerInGuardDist(Player *p);
// 1 when the HitDef's affectteam, bits 0 and 1 exchanged, shares a bit with side.
int HitAffectTeamSide2(const LiveHitDef *hd, int side);
// 1 when p's own character has the action, also while p is animated from a
// custom-state owner's set.
int PlayerSelfAnimExists(int action, Player *p);
// amount x attack multiplier, halves up; a positive amount gives at least 1
// unless the multiplier is 0.
int DamageScale(const Player *p, int amount);

// ---- units, camera and screen ----

// The coordinate scale of p's own character; never 0.
float PlayerOwnScale(const Player *p);
// The coordinate scale of the states p runs (the custom-state owner's while
// it runs borrowed states); never 0.
float PlayerCoordScale(const Player *p);
// value x scale; value / scale.
float PlayerToGameUnits(const Player *p, float value);
float GameToPlayerUnits(const Player *p, float value);
// (integer game width) x value / 320.
float ScreenScaleWidth(const PlayerSlots *slots, float value);
// Camera position plus the view offset times the stage scale.
float CameraViewX(const PlayerGameView *view);
float CameraViewY(const PlayerGameView *view);
// 1 while the game loop shows a result screen (kinds 6, 7, 8).
int GameLoopIsResultScreen(const PlayerGameView *view);
// Stores p's left and right screen edges in world units.
void PlayerScreenEdges(Player *p);
