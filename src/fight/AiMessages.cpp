// The computer players' messages, their button helpers, the commands they
// perform and the seams through which the characters call them.
#include <cstring>

#include "characters/PlayerFight.h"
#include "characters/PlayerLookup.h"
#include "core/StrUtil.h"
#include "fight/AiLearn.h"
#include "fight/AiLocal.h"
#include "fight/FightContext.h"

namespace {

// One switch for all computer players, kept as 0 or 1; FreePlayAttack reads it through AiCheat.
int gCheat = 0;

// Slots count from 1 and slotCount itself is valid, so the array needs slotCount + 1 entries. An
// empty slot also gives null.
Player *SlotAt(const PlayerSlots *s, int slot) {
  if (!s || !s->players || slot < 1 || slot > s->slotCount) return nullptr;
  return s->players[slot];
}

// A null sender matches any sender. Broadcasts append, so the first match is the oldest one.
AiMessage *FindMessage(Player *sender, Player *receiver, int key) {
  if (!receiver || !receiver->ai) return nullptr;
  AiDecision *d = &receiver->ai->decide;
  for (int i = 0; i < d->messageCount && i < AI_MESSAGE_SLOTS; i++) {
    AiMessage *m = &d->messages[i];
    if (m->key == key && (!sender || m->sender == sender)) return m;
  }
  return nullptr;
}

int FindInto(AiMessage *out, Player *sender, Player *receiver, int key, int take) {
  AiMessage *m = FindMessage(sender, receiver, key);
  // The copy is made before the message is marked, so a taken message still shows its real key.
  // With no match, out gets a null sender and key -1.
  if (out) *out = m ? *m : AiMessage{nullptr, -1, 0, 0};
  // The message is marked in place, not removed: the others keep their order, and its slot stays
  // used until AiClearMessages.
  if (m && take) m->key = AI_MSG_CONSUMED;
  return m != nullptr;
}

// The seams fit the AI calls to the hook signature; the two unnamed arguments aren't used.
int SeamMoveStart(Player *p, const float *, const void *) {
  AiObserveMoveStart(p);
  return 0;
}

int SeamAnnounce(Player *p, const float *, const void *) {
  AiAnnounceMove(p);
  return 0;
}

int SeamApplyCommands(Player *p, const float *, const void *) {
  AiApplyCommands(p);
  return 0;
}

}  // namespace

// ---- shared helpers -------------------------------------------------------

int AiRand(int n) {
  if (n <= 0) return 0;
  return FightRandom() % n;
}

int AiDist(const Player *p, const Player *q) {
  // The subtraction is done before truncating: 10.7 and 3.2 are 7.5 apart and give 7.
  int d = TruncToIntSat((double)p->x - (double)q->x);
  return d < 0 ? -d : d;
}

int AiSetState(Player *p, int state) {
  AiDecision *d = &p->ai->decide;
  d->prevState = d->state;
  d->state = state;
  d->stateTicks = 0;
  // The constant 1 lets a handler change state and report it in a single return; handlers return 0
  // when they stay.
  return 1;
}

int AiPauseRunning(const Player *p) { return PlayerFightOf(p)->pauseKind != PAUSE_NONE; }

void AiPress(Player *p, int b) {
  if (!AiHeld(p, b)) InputBufPush(&p->input, b);
}

void AiRelease(Player *p, int b) {
  if (AiHeld(p, b)) InputBufPush(&p->input, b + (int)INPUTBUF_RELEASE);
}

// ---- button helpers -------------------------------------------------------

void AiReleaseDirections(Player *p) { AiReleaseDirectionsExcept(p, BUTTON_NONE); }

void AiReleaseDirectionsExcept(Player *p, int button) {
  // Relies on the direction buttons being consecutive from BUTTON_UP to BUTTON_LEFT.
  for (int b = BUTTON_UP; b <= BUTTON_LEFT; b++)
    if (b != button) AiRelease(p, b);
}

void AiReleaseButtonsExcept(Player *p, int button) {
  for (int b = BUTTON_UP; b <= BUTTON_SPARE; b++)
    if (b != button) AiRelease(p, b);
}

void AiReleaseAllHeld(Player *p) { AiReleaseButtonsExcept(p, BUTTON_NONE); }

// ---- messages -------------------------------------------------------------

int AiBroadcastMessage(Player *sender, int key, int value, int value2) {
  if (!sender || !sender->slots) return 0;
  const PlayerSlots *s = sender->slots;
  int receivers = 0;
  for (int slot = 1; slot <= s->slotCount; slot++) {
    Player *q = SlotAt(s, slot);
    if (!q || q == sender || !q->active || !q->aiControlled || !q->ai) continue;
    AiDecision *d = &q->ai->decide;
    // A full inbox drops the new message and keeps the older ones; this player isn't counted in
    // the result.
    if (d->messageCount >= AI_MESSAGE_SLOTS) continue;
    d->messages[d->messageCount++] = AiMessage{sender, key, value, value2};
    receivers++;
  }
  return receivers;
}

int AiPeekMessage(AiMessage *out, Player *sender, Player *receiver, int key) {
  return FindInto(out, sender, receiver, key, 0);
}

int AiTakeMessage(AiMessage *out, Player *sender, Player *receiver, int key) {
  return FindInto(out, sender, receiver, key, 1);
}

void AiClearMessages(Player *p) {
  if (p && p->ai) p->ai->decide.messageCount = 0;
}

void AiAnnounceMove(Player *p) {
  if (!p || !p->ai) return;
  // Arms AiNoticeMoveOver, which sends one "over" message for each announcement.
  p->ai->decide.announced = 1;
  int table = 0;
  if (p->stateType == STATETYPE_S || p->stateType == STATETYPE_C)
    table = 1;
  else if (p->stateType == STATETYPE_A)
    table = 2;
  // value2 names the table: state 200 in the air sends 200 and 2, standing or crouching 200 and 1.
  // Any other state type sends 0 and 0.
  AiBroadcastMessage(p, AI_MSG_MOVE_STARTED, table ? p->stateno : 0, table);
}

void AiNoticeMoveOver(Player *p) {
  if (!p || !p->ai || !p->ai->decide.announced) return;
  // A move also counts as over when the player is being hit or has owner.states set, since neither
  // lets it run to its normal end.
  if (!AiIdleWithCtrl(p) && !p->owner.states && p->moveType != MOVETYPE_H) return;
  AiBroadcastMessage(p, AI_MSG_MOVE_OVER, -1, 0);
  p->ai->decide.announced = 0;
}

// The passes must stay separate. All "move over" messages are delivered before the first AiTick,
// and inboxes are emptied after the last, so slot order doesn't decide who sees a message. One
// sent between two calls lasts until the end of the next.
void AiTickAll(PlayerSlots *slots) {
  if (!slots) return;
  for (int slot = 1; slot <= slots->slotCount; slot++) {
    Player *p = SlotAt(slots, slot);
    if (PlayerIsActive(p)) AiNoticeMoveOver(p);
  }
  for (int slot = 1; slot <= slots->slotCount; slot++) {
    Player *p = SlotAt(slots, slot);
    if (PlayerIsActive(p)) AiTick(p);
  }
  for (int slot = 1; slot <= slots->slotCount; slot++) AiClearMessages(SlotAt(slots, slot));
}

// ---- commands and seams ---------------------------------------------------

void AiApplyCommands(Player *p) {
  if (!p) return;
  // Anything with a root performs the commands on its root's list, but they are marked in its own
  // buffer.
  const Player *root = p->root ? p->root : p;
  if (!root->aiControlled || !root->ai) return;
  for (int i = 0; i < AI_CMD_SLOTS && root->ai->decide.cmds[i] != -1; i++) {
    int label = root->ai->decide.cmds[i];
    // Cheated numbers are drawn from the command count: only real labels are marked.
    if (label < 0 || label >= CMD_LABEL_COUNT) continue;
    // Only a 0 is raised. A command that already has 5 left keeps 5 and isn't cut short.
    if (p->cmdBuffer.remaining[label] == 0) p->cmdBuffer.remaining[label] = 1;
  }
}

// Asks about each other active player in the slots, without a test of sides here, and stops at the
// first whose attack reaches.
int AiEnemyAttackReaches(Player *p) {
  if (!p || !p->slots) return 0;
  const PlayerSlots *s = p->slots;
  for (int slot = 1; slot <= s->slotCount; slot++) {
    Player *q = SlotAt(s, slot);
    if (q && q != p && q->active && PlayerAttackReaches(q, p)) return 1;
  }
  return 0;
}

// Until this has run for a fight state, its hooks don't lead to the observing, announcing and
// command code here.
void AiInstallSeams(PlayerFightState *fs) {
  if (!fs) return;
  fs->hooks[PLAYER_SEAM_AI_MOVE_START] = SeamMoveStart;
  fs->hooks[PLAYER_SEAM_AI_ANNOUNCE] = SeamAnnounce;
  fs->hooks[PLAYER_SEAM_AI_APPLY_CMDS] = SeamApplyCommands;
}

void AiSetCheat(int on) { gCheat = on != 0; }

int AiCheat(void) { return gCheat; }
