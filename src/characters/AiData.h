// The computer player's learned records and its per-player data. The records
// live below the fight because the state run and the triggers write the
// command lists and the previous-state snapshot; the fight's learner
// (fight/AiLearn.h) fills and reads everything else.
#pragma once

#include <cstdint>

#include "characters/CharDef.h"
#include "core/Input.h"

struct Player;

enum {
  AI_ENTRY_SLOTS = 32,     // states a move was entered from
  AI_CMD_SLOTS = 10,       // a -1-terminated command list: 9 numbers at most
  AI_CONTACT_KINDS = 3,    // 0 no contact, 1 guarded, 2 hit
  AI_GROUND_RECORDS = 80,  // standing and crouching moves
  AI_AIR_RECORDS = 40,
  AI_BASE_BOXES = 4,  // the learned block: states 0, 20, 11, 50
  AI_RECORD_FILE_SIZE = 1204
};

// Running statistic; "set" to v is {v, v, v, 0}.
struct AiStat {
  float mean;
  int32_t min;
  int32_t max;
  float dev;  // mean deviation
};

// When and where: ticks since the move started, forward and vertical distance
// from the start. Empty while the first mean is 0.
struct AiTriple {
  AiStat ticks;
  AiStat forward;
  AiStat up;
};

// Union of collision boxes in the move's forward/vertical frame. Empty while
// left.mean is the most negative float.
struct AiBox {
  AiStat left;
  AiStat top;
  AiStat right;
  AiStat bottom;
};

// A state a move was entered from; also the previous-state snapshot.
struct AiEntry {
  int32_t stateno;
  int32_t stateType;
  int32_t moveType;
  int32_t ctrl;
};

// One learned move, keyed by its state number. Read and written field by
// field (fight/AiLearnFile.cpp); the layout only mirrors the file's order.
struct AiLearnRecord {
  AiEntry entries[AI_ENTRY_SLOTS];
  int32_t entryCount;          // at most AI_ENTRY_SLOTS
  int32_t stateno;             // the key
  int32_t stateType;           // 1 standing, 2 crouching, 3 in the air
  int32_t cmds[AI_CMD_SLOTS];  // ends with -1
  AiTriple firstAttack;
  AiTriple lastAttack[AI_CONTACT_KINDS];
  AiBox attackReach;  // Clsn1
  AiBox hurtExtent;   // Clsn2
  int32_t hitFlags;
  int32_t guardFlags;
  int32_t attr;
  int32_t reversalAttr;  // 0 for a HitDef
  AiStat damage;
  AiTriple ctrlRegained[AI_CONTACT_KINDS];
  AiTriple moveOver[AI_CONTACT_KINDS];
};
static_assert(sizeof(AiLearnRecord) == AI_RECORD_FILE_SIZE, "the record mirrors the file's 1,204 bytes");
static_assert(AI_BASE_BOXES * sizeof(AiBox) == AI_LEARNED_BLOCK_SIZE, "four boxes fill the learned block");

// Observation states; the names come from the same list.
#define AI_OBSERVE_LIST(X)              \
  X(AI_OBSERVE_NONE, "none")            \
  X(AI_OBSERVE_STARTED, "move started") \
  X(AI_OBSERVE_ATTACKED, "attack seen")
enum AiObserveState {
#define AI_OBSERVE_LIST_CODE(name, text) name,
  AI_OBSERVE_LIST(AI_OBSERVE_LIST_CODE)
#undef AI_OBSERVE_LIST_CODE
      AI_OBSERVE_STATE_COUNT
};
extern const char *const AiObserveStateNames[AI_OBSERVE_STATE_COUNT];

// The move being watched, from its command-triggered start to its end.
struct AiObservation {
  int state;  // AiObserveState
  int ticks;  // since the start
  int startStateType;
  int startX, startY;  // truncated
  int startFacing;
  int lastHitId;  // the hit definition serial last counted for damage
  int projId;     // the projectile the move fired, -1 none
  int contact;    // 0, 1 guarded, 2 hit
  AiLearnRecord record;
};

// The training dummy's settings; the training menu writes them, the dummy's
// computer control reads them.
struct AiTrainingSettings {
  int controlMode;   // 0 cooperative dummy, 1 computer player
  int dummyControl;  // 0 dummy behaviour, else normal decisions
  int guardMode;     // 0 none, 1 auto
  int dummyMode;     // 0 stand, 1 crouch, 2 jump, 3 "W Jump"
  int maxDistance, minDistance;
  int buttonJam;  // 0 none, 1..7 A, B, C, X, Y, Z, Start
  int jamCooldown;
};

// ---- decisions ----------------------------------------------------------

enum {
  AI_MESSAGE_SLOTS = 10,  // a player's queue of one tick
  AI_COUNTER_SLOTS = 49,  // counter-move candidates
  AI_LEVEL_TOP = 9        // the strongest choices
};

// Decision states; the names come from the same list.
#define AI_DECISION_LIST(X)           \
  X(AI_STATE_NEUTRAL, "neutral")      \
  X(AI_STATE_MOVE, "move")            \
  X(AI_STATE_PERFORM, "perform move") \
  X(AI_STATE_DEFEND, "defend")        \
  X(AI_STATE_FREE_PLAY, "free play")
enum AiDecisionState {
#define AI_DECISION_LIST_CODE(name, text) name,
  AI_DECISION_LIST(AI_DECISION_LIST_CODE)
#undef AI_DECISION_LIST_CODE
      AI_DECISION_STATE_COUNT
};
static_assert(AI_DECISION_STATE_COUNT == 5, "five decision states");
extern const char *const AiDecisionStateNames[AI_DECISION_STATE_COUNT];

// Message keys; a found message is marked consumed with its own key.
#define AI_MESSAGE_KEY_LIST(X)           \
  X(AI_MSG_MOVE_STARTED, "move started") \
  X(AI_MSG_MOVE_OVER, "move over")       \
  X(AI_MSG_CONSUMED, "consumed")
enum AiMessageKey {
#define AI_MESSAGE_KEY_LIST_CODE(name, text) name,
  AI_MESSAGE_KEY_LIST(AI_MESSAGE_KEY_LIST_CODE)
#undef AI_MESSAGE_KEY_LIST_CODE
      AI_MESSAGE_KEY_COUNT
};
static_assert(AI_MESSAGE_KEY_COUNT == 3, "three message keys");
extern const char *const AiMessageKeyNames[AI_MESSAGE_KEY_COUNT];

// Waypoint kinds of a move plan; 0 marks an unused waypoint.
#define AI_WAYPOINT_LIST(X)   \
  X(AI_WAYPOINT_NONE, "none") \
  X(AI_WAYPOINT_WALK, "walk") \
  X(AI_WAYPOINT_JUMP, "jump")
enum AiWaypointKind {
#define AI_WAYPOINT_LIST_CODE(name, text) name,
  AI_WAYPOINT_LIST(AI_WAYPOINT_LIST_CODE)
#undef AI_WAYPOINT_LIST_CODE
      AI_WAYPOINT_KIND_COUNT
};
static_assert(AI_WAYPOINT_KIND_COUNT == 3, "three waypoint kinds");
extern const char *const AiWaypointKindNames[AI_WAYPOINT_KIND_COUNT];

// A note from one computer player to the others. A move start carries the
// state number and its table (1 ground, 2 air, 0 none); a move end -1 and 0.
struct AiMessage {
  Player *sender;
  int key;  // AiMessageKey
  int value;
  int value2;
};

struct AiWaypoint {
  int kind;  // AiWaypointKind
  int x, y;
};

// What a computer player decides with, all of it cleared at every round start.
struct AiDecision {
  int announced;  // a move-started message went out; a move-over one is due
  int state;      // AiDecisionState
  int prevState;
  float stateTicks;  // counted by whole ticks
  // move plan
  int moveKind;  // the current waypoint's kind, taken on its first step
  int step;
  int moveStartX, moveStartY;
  AiWaypoint waypoints[2];
  int waypoint;
  // perform move
  AiLearnRecord *chosen;  // in the player's own tables
  int requiredType;
  int issued;
  // the watched opponent's move
  Player *watched;
  AiLearnRecord watchedMove;  // a copy of its learned record
  int known;
  int knownTicks;   // since the move started
  int sinceAttack;  // since the watched opponent last attacked
  int cooldown;     // defence cool-down
  int guardLow;
  AiLearnRecord *counters[AI_COUNTER_SLOTS + 1];  // NULL-terminated
  int counterCount;
  AiMessage messages[AI_MESSAGE_SLOTS];
  int messageCount;
  InputBuf pending;        // events moved into the real buffer one a tick
  int attackReaches;       // an enemy attack reaches the player this tick
  int cmds[AI_CMD_SLOTS];  // the commands this tick's decisions perform, -1-terminated
  Player *target;          // the nearest enemy of this tick
};

// What each player keeps for its computer control.
struct AiPlayerData {
  int learning;          // 1 when the player learns
  AiLearnTables tables;  // kept across rounds
  AiObservation obs;
  AiLearnRecord *current;      // the learned record of the current state, read by the opponents
  int moveCmds[AI_CMD_SLOTS];  // the commands that started the move
  int tickCmds[AI_CMD_SLOTS];  // the commands that fired in this tick
  AiEntry prevState;           // taken by every state change
  int moveStartTick;
  int firedProjId;    // -1 none
  AiDecision decide;  // cleared every round
};

// 1 while the settings ask for the dummy's own behaviour (the "Cooperative"
// page) rather than the normal decisions; either control field set means decisions.
int AiDummyBehaviour(const AiTrainingSettings *s);

// Appends value to the -1-terminated list of AI_CMD_SLOTS ints -> 1, or 0 when
// it already holds 9 values.
int IntListAppend(int *list, int value);
// Copies the -1-terminated list src into dst (both AI_CMD_SLOTS ints).
void IntListCopy(const int *src, int *dst);
