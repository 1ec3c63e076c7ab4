/*
 * Builds the text tables for the computer player's enums from the lists that also define those
 * enums, so a text cannot drift from its value, and handles its short command lists, which end
 * with -1.
 */
#include "characters/AiData.h"

const char *const AiObserveStateNames[AI_OBSERVE_STATE_COUNT] = {
#define AI_OBSERVE_LIST_TEXT(name, text) text,
    AI_OBSERVE_LIST(AI_OBSERVE_LIST_TEXT)
#undef AI_OBSERVE_LIST_TEXT
};

const char *const AiDecisionStateNames[AI_DECISION_STATE_COUNT] = {
#define AI_DECISION_LIST_TEXT(name, text) text,
    AI_DECISION_LIST(AI_DECISION_LIST_TEXT)
#undef AI_DECISION_LIST_TEXT
};

const char *const AiMessageKeyNames[AI_MESSAGE_KEY_COUNT] = {
#define AI_MESSAGE_KEY_LIST_TEXT(name, text) text,
    AI_MESSAGE_KEY_LIST(AI_MESSAGE_KEY_LIST_TEXT)
#undef AI_MESSAGE_KEY_LIST_TEXT
};

const char *const AiWaypointKindNames[AI_WAYPOINT_KIND_COUNT] = {
#define AI_WAYPOINT_LIST_TEXT(name, text) text,
    AI_WAYPOINT_LIST(AI_WAYPOINT_LIST_TEXT)
#undef AI_WAYPOINT_LIST_TEXT
};

int AiDummyBehaviour(const AiTrainingSettings *s) { return s && s->controlMode == 0 && s->dummyControl == 0; }

int IntListAppend(int *list, int value) {
  int n = 0;
  while (n < AI_CMD_SLOTS - 1 && list[n] != -1) n++;
  // With 9 values only the terminator's slot is left, so the list stays unchanged.
  if (n >= AI_CMD_SLOTS - 1) return 0;
  list[n] = value;
  list[n + 1] = -1;
  return 1;
}

void IntListCopy(const int *src, int *dst) {
  int i = 0;
  // Stopping after 9 values keeps room for the terminator.
  for (; i < AI_CMD_SLOTS - 1 && src[i] != -1; i++) dst[i] = src[i];
  dst[i] = -1;
}
