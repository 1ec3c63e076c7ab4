// Computer-player decisions: each tick a computer player pushes presses and
// releases into its button buffer like a human, and names the commands it
// means; players tell each other about their moves through small queues.
// Every random number comes from the match stream (FightRandom) in a fixed
// order, so a seeded match replays.
#pragma once

#include "characters/AiData.h"

struct Player;
struct PlayerSlots;
struct PlayerFightState;

// ---- the fight tick's calls -----------------------------------------------

// One tick of p's computer control (the fight tick calls it for every active
// player, before the state machines): p's move-over notice when still due, the
// decisions, and p's message queue emptied.
void AiTick(Player *p);
// Marks the commands of the root's command list of this tick as performed, when the root is AI-controlled.
void AiApplyCommands(Player *p);
// Sets p's announced flag and broadcasts its move start.
void AiAnnounceMove(Player *p);
// Broadcasts the move-over message for an announced p whose move ended (idle
// with control, in another player's states or being hit) and clears the flag.
void AiNoticeMoveOver(Player *p);
// The fight tick's computer-player phase: the move-over notices, AiTick for
// every active player in slot order, then every message queue emptied.
void AiTickAll(PlayerSlots *slots);
// Empties p's message queue.
void AiClearMessages(Player *p);
// Hooks the AI_MOVE_START, AI_ANNOUNCE and AI_APPLY_CMDS seams of the fight state to the calls above.
void AiInstallSeams(PlayerFightState *fs);
// The [Arcade] "ai.cheat" option: free play may name random commands (off until set).
// The match set-up sets it from the configuration's "ai.cheat".
void AiSetCheat(int on);
int AiCheat(void);

// ---- messages -------------------------------------------------------------

// Appends the message to every other active AI-controlled player with room -> the number of receivers.
int AiBroadcastMessage(Player *sender, int key, int value, int value2);
// The receiver's first message with the key (and from sender unless NULL) -> 1, or 0
// with *out = {NULL, -1, 0, 0}.
int AiPeekMessage(AiMessage *out, Player *sender, Player *receiver, int key);
// As AiPeekMessage, and the found message is marked consumed.
int AiTakeMessage(AiMessage *out, Player *sender, Player *receiver, int key);

// ---- decisions ------------------------------------------------------------

// Up to 100 passes of choosing the state and running its handler, then the counters of the tick.
void AiDecide(Player *p, int level);
// The transitions of the decision machine -> 1 when the state changed.
int AiChooseState(Player *p, int level);
// The state handlers -> 1 when they changed the state.
int AiStateNeutral(Player *p);
int AiStateMove(Player *p);
int AiStatePerformMove(Player *p);
int AiStateDefend(Player *p);
int AiStateFreePlay(Player *p, Player *target, int level);
// Plans the walk, the jump or the walk and jump to (targetX, targetY).
void AiPlanMove(Player *p, float targetY, float targetX);
// 1 when waypoint index of the plan is reached.
int AiReachedWaypoint(int index, Player *p);
// 100 when the attacker's attack (the record's reach, else its current
// record's, else its attack boxes) overlaps the defender's body, else 0.
int AiAttackWouldHit(Player *defender, Player *attacker, const AiLearnRecord *record);
// Gathers p's learned moves that answer the watched opponent's move -> their count.
int AiCollectCounterMoves(Player *p);
// 1 when an active player's attack reaches p.
int AiEnemyAttackReaches(Player *p);
// The training dummy's behaviour for this tick by its settings (Player::training).
void AiTrainingDummy(Player *enemy, Player *dummy);

// ---- button helpers (pushed with InputBufPush, so skipped while the buffer is locked) ----

// Releases whichever of up, forward, down and back are held.
void AiReleaseDirections(Player *p);
// Releases the held buttons 1 to 4 but button.
void AiReleaseDirectionsExcept(Player *p, int button);
// Releases the held buttons 1 to 12 but button.
void AiReleaseButtonsExcept(Player *p, int button);
// Releases every held button 1 to 12.
void AiReleaseAllHeld(Player *p);
