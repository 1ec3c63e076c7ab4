// Learned records: statistics, blending, the tables and a player's data.
#include "fight/AiLearn.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/Containers.h"
#include "core/StrUtil.h"

namespace {

const double kBlend = 0.05;

// The new sample weighs 5 percent: a mean of 10 and a sample of 30 give 9.5 + 1.5 = 11.
float Blend(float d, float s) { return (float)((double)d * (1.0 - kBlend) + (double)s * kBlend); }

void TripleBlend(AiTriple *d, const AiTriple *s) {
  AiStatBlend(&d->ticks, &s->ticks);
  AiStatBlend(&d->forward, &s->forward);
  AiStatBlend(&d->up, &s->up);
}

// Per-contact triples: an empty source adds nothing, an empty destination takes it whole.
void TripleMerge(AiTriple *d, const AiTriple *s) {
  // Blending an empty source would drag the learned ticks towards 0, for instance 20 down to 19.
  if (AiTripleIsEmpty(s)) return;
  if (AiTripleIsEmpty(d))
    *d = *s;
  else
    TripleBlend(d, s);
}

void BoxMerge(AiBox *d, const AiBox *s) {
  // An empty box carries -FLT_MAX in left, which would swamp the mean if it were blended, so both
  // empty cases are settled first.
  if (AiBoxIsEmpty(s)) return;
  if (AiBoxIsEmpty(d)) {
    *d = *s;
    return;
  }
  AiStatBlend(&d->left, &s->left);
  AiStatBlend(&d->top, &s->top);
  AiStatBlend(&d->right, &s->right);
  AiStatBlend(&d->bottom, &s->bottom);
}

int HasEntry(const AiLearnRecord *r, int stateno) {
  for (int i = 0; i < r->entryCount; i++)
    if (r->entries[i].stateno == stateno) return 1;
  return 0;
}

int MergeTable(SlotTable **dst, SlotTable *src, int capacity) {
  if (!src) return 1;
  if (!*dst) {
    *dst = SlotTableCreate(capacity, sizeof(AiLearnRecord));
    if (!*dst) return 0;
  }
  for (AiLearnRecord *s = (AiLearnRecord *)SlotTableFirst(src); s; s = (AiLearnRecord *)SlotTableNext(src)) {
    // Records are keyed by state number, so a state already known is blended instead of inserted
    // twice.
    AiLearnRecord *d = (AiLearnRecord *)SlotTableGet(s->stateno, 0, *dst);
    if (d)
      AiMergeRecord(d, s, -1);
    else
      SlotTableInsert(*dst, s, s->stateno, 0);  // a full table skips it
  }
  return 1;
}

}  // namespace

// ---- statistics, triples and boxes --------------------------------------

void AiStatSet(AiStat *s, float v) {
  s->mean = v;
  s->min = s->max = TruncToIntSat(v);
  s->dev = 0.0f;
}

void AiStatBlend(AiStat *d, const AiStat *s) {
  // Taken before the mean moves, and cut to a whole number: a sample of 10.8 against a mean of 10
  // counts as 0.
  float diff = (float)std::abs((double)TruncToIntSat((double)s->mean - (double)d->mean));
  d->mean = Blend(d->mean, s->mean);
  if (s->min < d->min) d->min = s->min;
  if (s->max > d->max) d->max = s->max;
  // A running average of these distances, not a standard deviation; the source's own dev is not
  // used.
  d->dev = Blend(d->dev, diff);
}

// Tick 0 doubles as the empty mark, so a triple set with ticks 0 reads as never learned.
int AiTripleIsEmpty(const AiTriple *t) { return t->ticks.mean == 0.0f; }

void AiTripleSet(AiTriple *t, int ticks, int forward, int up) {
  AiStatSet(&t->ticks, (float)ticks);
  AiStatSet(&t->forward, (float)forward);
  AiStatSet(&t->up, (float)up);
}

int AiBoxIsEmpty(const AiBox *b) { return b->left.mean == -FLT_MAX; }

void AiBoxSetEmpty(AiBox *b) {
  memset(b, 0, sizeof *b);
  // Zeroing alone is not enough: an all-zero box reads as a real one at the origin.
  b->left.mean = -FLT_MAX;
}

void AiBoxWiden(AiBox *b, int left, int top, int right, int bottom) {
  // Left and top keep the smaller value, right and bottom the larger: a left of -10 widened by -25
  // becomes -25. An empty box skips this, or its mark would win as the smallest left.
  if (!AiBoxIsEmpty(b)) {
    if (b->left.mean < left) left = TruncToIntSat(b->left.mean);
    if (b->top.mean < top) top = TruncToIntSat(b->top.mean);
    if (b->right.mean > right) right = TruncToIntSat(b->right.mean);
    if (b->bottom.mean > bottom) bottom = TruncToIntSat(b->bottom.mean);
  }
  // Set, not blended, so the means are the outermost edges seen and the spread starts again at 0.
  AiStatSet(&b->left, (float)left);
  AiStatSet(&b->top, (float)top);
  AiStatSet(&b->right, (float)right);
  AiStatSet(&b->bottom, (float)bottom);
}

// ---- tables -------------------------------------------------------------

int AiCreateTables(AiLearnTables *tables) {
  tables->ground = SlotTableCreate(AI_GROUND_RECORDS, sizeof(AiLearnRecord));
  tables->air = SlotTableCreate(AI_AIR_RECORDS, sizeof(AiLearnRecord));
  if (!tables->ground || !tables->air) {
    // One of the two tables may exist; this frees it and clears both pointers.
    AiFreeTables(tables);
    return 0;
  }
  AiBox empty;
  AiBoxSetEmpty(&empty);
  // Each base box needs the empty mark, so that the first widening sets it to the rectangle seen.
  for (int i = 0; i < AI_BASE_BOXES; i++) AiLearnedBoxPut(tables, i, &empty);
  return 1;
}

void AiFreeTables(AiLearnTables *tables) {
  if (!tables) return;
  SlotTableFree(tables->ground);
  SlotTableFree(tables->air);
  // Cleared pointers let the tables be created again and keep a repeated call from freeing them
  // twice.
  tables->ground = tables->air = nullptr;
  memset(tables->learned, 0, sizeof tables->learned);
}

// decide.counters and decide.chosen point at records in these tables and must not be used after
// this; AiResetRoundState zeroes them. The learned block is kept.
void AiClearTables(AiLearnTables *tables) {
  SlotTable *both[2] = {tables->ground, tables->air};
  for (SlotTable *t : both)
    if (t)
      for (int i = 0; i < t->capacity; i++) SlotTableRemove(t, i);
}

SlotTable *AiTableFor(AiLearnTables *tables, int stateType) {
  switch (stateType) {
    case STATETYPE_S:
    case STATETYPE_C:
      return tables->ground;
    case STATETYPE_A:
      return tables->air;
    default:
      return nullptr;  // lying or unknown: nothing is learned
  }
}

int AiMergeTables(AiLearnTables *dst, AiLearnTables *src) {
  if (!dst || !src) return 0;
  // If the ground table cannot be created, the air table is not tried; records merged before a
  // failure stay.
  return MergeTable(&dst->ground, src->ground, AI_GROUND_RECORDS) &&
         MergeTable(&dst->air, src->air, AI_AIR_RECORDS);
}

void AiMergeRecord(AiLearnRecord *dst, const AiLearnRecord *src, int kind) {
  int n = src->entryCount < AI_ENTRY_SLOTS ? src->entryCount : AI_ENTRY_SLOTS;
  // Only states not yet listed are added, and once dst is full its earlier entries stay.
  for (int i = 0; i < n && dst->entryCount < AI_ENTRY_SLOTS; i++)
    if (!HasEntry(dst, src->entries[i].stateno)) dst->entries[dst->entryCount++] = src->entries[i];
  // The newest command replaces the old one, and the list is closed after this single entry.
  dst->cmds[0] = src->cmds[0];
  dst->cmds[1] = -1;
  TripleBlend(&dst->firstAttack, &src->firstAttack);
  for (int k = 0; k < AI_CONTACT_KINDS; k++) {
    if (kind != -1 && kind != k) continue;
    TripleMerge(&dst->lastAttack[k], &src->lastAttack[k]);
    TripleMerge(&dst->ctrlRegained[k], &src->ctrlRegained[k]);
    TripleMerge(&dst->moveOver[k], &src->moveOver[k]);
  }
  BoxMerge(&dst->attackReach, &src->attackReach);
  BoxMerge(&dst->hurtExtent, &src->hurtExtent);
  // -1 means the blended moves disagreed, and it stays: any other source value differs from it
  // again.
  if (dst->hitFlags != src->hitFlags) dst->hitFlags = -1;
  if (dst->guardFlags != src->guardFlags) dst->guardFlags = -1;
  // Here 0 counts as unset, so a 0 on either side leaves dst as it is.
  if (dst->attr && src->attr && dst->attr != src->attr) dst->attr = -1;
  if (dst->reversalAttr && src->reversalAttr && dst->reversalAttr != src->reversalAttr)
    dst->reversalAttr = -1;
  AiStatBlend(&dst->damage, &src->damage);
}

// ---- a player's data ----------------------------------------------------

int AiEnableLearning(Player *p) {
  if (!p) return 0;
  if (!p->ai) {
    // Zeroed memory matters: AiFreeTables below reads the table pointers even on a new block.
    p->ai = (AiPlayerData *)MemCalloc(1, sizeof(AiPlayerData));
    if (!p->ai) return 0;
  }
  AiPlayerData *ai = p->ai;
  ai->learning = 1;
  // Enabling again throws away the records learned so far and starts with empty tables.
  AiFreeTables(&ai->tables);
  if (!AiCreateTables(&ai->tables)) {
    // AiCreateTables has already released its tables, so only the block itself is left to free.
    free(ai);
    p->ai = nullptr;
    return 0;
  }
  ai->firedProjId = -1;
  ai->obs.projId = -1;
  ai->tickCmds[0] = ai->moveCmds[0] = ai->decide.cmds[0] = -1;
  p->aiLevel = 4;
  return 1;
}

void AiFillFromChar(Player *p) {
  if (!p || !p->ai || !p->def) return;
  // Cleared first, so that filling again copies the definition's records instead of blending them
  // into old ones. Only the records are merged; the base boxes stay.
  AiClearTables(&p->ai->tables);
  AiMergeTables(&p->ai->tables, &p->def->ai);
}

void AiMergeIntoChar(Player *p) {
  if (!p || !p->ai || !p->def) return;
  // A state the definition already knows moves by 5 percent per merge: its mean of 20 and the
  // player's 24 give 20.2.
  AiMergeTables(&p->def->ai, &p->ai->tables);
}

void AiFreePlayer(Player *p) {
  if (!p || !p->ai) return;
  // The tables go first, because their pointers are held in the block freed next.
  AiFreeTables(&p->ai->tables);
  free(p->ai);
  p->ai = nullptr;
}

void AiResetRoundState(Player *p) {
  if (!p || !p->ai) return;
  AiPlayerData *ai = p->ai;
  ai->current = nullptr;
  // Zeroed lists would read as nine commands numbered 0: they become empty.
  ai->moveCmds[0] = ai->tickCmds[0] = -1;
  ai->prevState = AiEntry{};
  ai->moveStartTick = 0;
  ai->firedProjId = -1;  // 0 is a projectile id
  // Also drops the target, the watched player and the chosen record, so no pointer outlives the
  // round.
  memset(&ai->decide, 0, sizeof ai->decide);
  // Must follow the memset, which would turn the end mark into command 0.
  ai->decide.cmds[0] = -1;
}

void AiLearnInstallHooks(PlayerFightHooks *hooks) {
  hooks->aiEnableLearning = AiEnableLearning;
  hooks->aiFillFromChar = AiFillFromChar;
  hooks->aiMergeIntoChar = AiMergeIntoChar;
  hooks->aiResetRoundState = AiResetRoundState;
  hooks->aiFree = AiFreePlayer;
}

void AiLearnInstallCharLoader() { CharSetAiLoader(AiLoadHints); }
