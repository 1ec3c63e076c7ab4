/*
 * Pins down the exact behaviour of the core containers: which slot a SlotTable hands out, how
 * buffers grow, and what the rings drop when they are full. A SlotTable stores records under a
 * pair of integer keys, and its first, last and count fields decide where the next insert goes.
 * The fixed cases spell out those rules one by one, then a random run compares the table with a
 * plain std::map. The out-of-memory flag is shared by the whole program, so tests that touch it
 * set it back to 0.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/Containers.h"

namespace {

struct Rec {
  int value;
  int pad;
};

// A new table fills upwards from 0, so for n up to capacity slot i holds value i * 10 under the
// keys (0, i). The tests rely on this when they name slots and values.
SlotTable *Filled(int capacity, int n) {
  SlotTable *t = SlotTableCreate(capacity, sizeof(Rec));
  for (int i = 0; i < n; i++) {
    Rec r{i * 10, 0};
    SlotTableInsert(t, &r, 0, i);
  }
  return t;
}

TEST(SlotTable, InsertUntilFullThenReuseOrder) {
  SlotTable *t = SlotTableCreate(4, sizeof(Rec));
  ASSERT_NE(t, nullptr);
  Rec r{7, 0};
  for (int want = 0; want < 4; want++) EXPECT_EQ(SlotTableInsert(t, &r, 0, want), want);
  // A full table refuses the insert with -1 and its count stays as it was.
  EXPECT_EQ(SlotTableInsert(t, &r, 0, 9), -1);
  EXPECT_EQ(t->count, 4);

  // Removing the bottom of a dense block: reused from first - 1.
  SlotTableRemove(t, 0);
  EXPECT_EQ(t->first, 1);
  EXPECT_EQ(SlotTableFindFree(t), 0);
  EXPECT_EQ(SlotTableInsert(t, &r, 0, 0), 0);

  // A hole inside: the first hole after first.
  SlotTableRemove(t, 2);
  // Slots 0, 1 and 3 are in use: a span of 4 with 3 records, so the block is not dense and the
  // hole is taken.
  EXPECT_EQ(SlotTableFindFree(t), 2);
  SlotTableRemove(t, 1);
  EXPECT_EQ(SlotTableFindFree(t), 1);

  // Serials keep counting across reuse.
  EXPECT_EQ(SlotTableInsert(t, &r, 5, 5), 1);
  // Five inserts succeeded before this one and took serials 0 to 4; the refused insert on the full
  // table used none up.
  EXPECT_EQ(t->headers[1].serial, 5);
  SlotTableFree(t);
}

TEST(SlotTable, DenseBlockExtendsUpwardsWhenAtBottom) {
  SlotTable *t = Filled(6, 3);  // 0..2
  SlotTableRemove(t, 2);        // still dense: 0..1
  EXPECT_EQ(t->last, 1);
  // The block starts at slot 0, so there is no slot below it to take and the one after last is
  // next.
  EXPECT_EQ(SlotTableFindFree(t), 2);
  SlotTableRemove(t, 0);
  SlotTableRemove(t, 1);  // empty: first and last back to 0
  EXPECT_EQ(t->count, 0);
  EXPECT_EQ(t->first, 0);
  EXPECT_EQ(t->last, 0);
  // The removed record had these very keys, so this shows that an empty table does not match
  // leftovers.
  EXPECT_EQ(SlotTableFind(t, 0, 1), -1);
  EXPECT_EQ(SlotTableFirst(t), nullptr);
  SlotTableFree(t);
}

TEST(SlotTable, FindLowestMatchAndSentinel) {
  SlotTable *t = SlotTableCreate(8, sizeof(Rec));
  Rec a{1, 0}, b{2, 0}, c{3, 0};
  SlotTableInsert(t, &a, 1, 2);
  SlotTableInsert(t, &b, 1, 2);
  SlotTableInsert(t, &c, 3, 4);
  // Two records may share the same keys; the lower slot wins. The order of the keys matters, as
  // the lookup of (4, 3) shows.
  EXPECT_EQ(SlotTableFind(t, 1, 2), 0);
  EXPECT_EQ(((Rec *)SlotTableGet(3, 4, t))->value, 3);
  EXPECT_EQ(SlotTableGet(4, 3, t), nullptr);
  // Not dense: the free slot's stale keys must not match.
  SlotTableRemove(t, 1);
  SlotTableRemove(t, 0);
  Rec d{4, 0};
  SlotTableInsert(t, &d, 9, 9);  // into slot 1 (first - 1 of 2..2 is 1)
  // Slot 1 now has new keys, but slot 0 is free and was last used under (1, 2), so a search that
  // ignored the free state would return 0.
  EXPECT_EQ(SlotTableFind(t, 1, 2), -1);
  EXPECT_EQ(SlotTableFind(t, 9, 9), 1);
  // A table filled to capacity still has its sentinel header.
  SlotTable *full = Filled(3, 3);
  EXPECT_EQ(SlotTableFind(full, 0, 7), -1);
  EXPECT_EQ(SlotTableFind(full, 0, 2), 2);
  SlotTableFree(full);
  SlotTableFree(t);
}

TEST(SlotTable, WalkRemovingEveryVisitedSlot) {
  SlotTable *t = Filled(8, 6);
  SlotTableRemove(t, 3);
  std::vector<int> seen;
  // The cursor is the slot being visited. Removing that slot, even the last record left, must not
  // upset the step to the next one.
  for (Rec *r = (Rec *)SlotTableFirst(t); r; r = (Rec *)SlotTableNext(t)) {
    seen.push_back(r->value);
    SlotTableRemove(t, t->cursor);
  }
  EXPECT_EQ(seen, (std::vector<int>{0, 10, 20, 40, 50}));
  EXPECT_EQ(t->count, 0);

  // An insert above the cursor during a walk is visited, one below is not.
  SlotTable *u = Filled(8, 3);  // 0, 10, 20
  SlotTableRemove(u, 0);        // dense 1..2
  seen.clear();
  bool added = false;
  for (Rec *p = (Rec *)SlotTableFirst(u); p; p = (Rec *)SlotTableNext(u)) {
    seen.push_back(p->value);
    if (!added) {
      added = true;
      Rec below{-1, 0}, above{30, 0};
      // The walk stands on slot 1 with 1..2 in use, so this insert takes slot 0, already behind
      // the cursor. The block is then 0..2, and the next insert goes to slot 3, still ahead. The
      // added flag keeps this to the first visit.
      EXPECT_EQ(SlotTableInsert(u, &below, 0, 0), 0);
      EXPECT_EQ(SlotTableInsert(u, &above, 0, 3), 3);
    }
  }
  EXPECT_EQ(seen, (std::vector<int>{10, 20, 30}));
  SlotTableFree(u);
  SlotTableFree(t);
}

TEST(SlotTable, GrowCloneCopy) {
  SlotTable *t = Filled(4, 4);
  // Asking for the present capacity succeeds without a change, asking for less fails without a
  // change, and asking for more gives exactly that capacity.
  EXPECT_EQ(SlotTableGrow(4, t), 1);
  EXPECT_EQ(t->capacity, 4);
  EXPECT_EQ(SlotTableGrow(3, t), 0);
  EXPECT_EQ(t->capacity, 4);
  ASSERT_EQ(SlotTableGrow(10, t), 1);
  EXPECT_EQ(t->capacity, 10);
  Rec r{99, 0};
  EXPECT_EQ(SlotTableInsert(t, &r, 0, 4), 4);
  EXPECT_EQ(SlotTableFind(t, 0, 4), 4);

  SlotTable *c = SlotTableClone(t);
  ASSERT_NE(c, nullptr);
  // The clone has its own storage, so each table is freed separately.
  EXPECT_NE(c->data, t->data);
  EXPECT_EQ(c->count, 5);
  EXPECT_EQ(((Rec *)SlotTableGet(0, 4, c))->value, 99);

  SlotTable *small = SlotTableCreate(2, sizeof(Rec));
  ASSERT_EQ(SlotTableCopy(small, t), 1);
  // The target grows from 2 to hold the source's slots and takes over its serial counter, so new
  // records in the copy are numbered on from the same point.
  EXPECT_GE(small->capacity, 10);
  EXPECT_EQ(small->nextSerial, t->nextSerial);
  EXPECT_EQ(((Rec *)SlotTableGet(0, 3, small))->value, 30);
  SlotTable *other = SlotTableCreate(2, 3);
  EXPECT_EQ(SlotTableCopy(other, t), 0);  // records of another size
  SlotTableFree(other);
  SlotTableFree(small);
  SlotTableFree(c);
  SlotTableFree(t);
  SlotTableFree(nullptr);
}

TEST(SlotTable, BadArgumentsAreSafe) {
  EXPECT_EQ(SlotTableCreate(-1, 4), nullptr);
  EXPECT_EQ(SlotTableCreate(4, 0), nullptr);
  // Clears the flag after the refused creates above.
  OutOfMemoryFlagSet(0);
  SlotTable *t = Filled(4, 2);
  // 7 and -1 lie outside the table, 3 is inside but free; none of them may change the count.
  SlotTableRemove(t, 7);
  SlotTableRemove(t, -1);
  SlotTableRemove(t, 3);  // free slot: count stays
  EXPECT_EQ(t->count, 2);
  EXPECT_EQ(SlotTableAt(t, 3), nullptr);
  EXPECT_EQ(((Rec *)SlotTableAt(t, 1))->value, 10);
  SlotTableFree(t);
}

// Reference of the reuse rules, from the used set alone.
int ModelFindFree(const std::map<int, int> &used, int capacity) {
  if ((int)used.size() >= capacity) return -1;
  if (used.empty()) return 0;
  int first = used.begin()->first, last = used.rbegin()->first;
  if (last - first + 1 == (int)used.size()) {
    if (first > 0) return first - 1;
    return last + 1 < capacity ? last + 1 : -1;
  }
  // No upper bound is needed: the span is longer than the number of used slots, so a free one
  // turns up before last.
  for (int i = first + 1;; i++)
    if (!used.count(i)) return i;
}

TEST(SlotTable, RandomisedAgainstModel) {
  // The fixed seed makes a failing run repeat exactly.
  std::mt19937 rng(12345);
  for (int round = 0; round < 20; round++) {
    const int capacity = 1 + (int)(rng() % 24);
    SlotTable *t = SlotTableCreate(capacity, sizeof(Rec));
    std::map<int, int> used;  // slot -> key2 (key1 = key2 % 3)
    for (int step = 0; step < 400; step++) {
      int op = (int)(rng() % 10);
      // Of ten values, five insert, three remove, one searches and one walks. A remove drawn while
      // the table is empty falls through to the walk, which must then visit nothing.
      if (op < 5) {
        int key = (int)(rng() % 8);
        int want = ModelFindFree(used, capacity);
        Rec r{key, 0};
        ASSERT_EQ(SlotTableInsert(t, &r, key % 3, key), want);
        if (want >= 0) used[want] = key;
      } else if (op < 8 && !used.empty()) {
        auto it = used.begin();
        std::advance(it, rng() % used.size());
        SlotTableRemove(t, it->first);
        used.erase(it);
      } else if (op == 8) {
        int key = (int)(rng() % 8);
        int want = -1;
        // The map is ordered by slot, so the first hit is the lowest slot, as SlotTableFind
        // promises. key1 follows from key2, so comparing key2 is enough.
        for (auto &kv : used)
          if (kv.second == key) {
            want = kv.first;
            break;
          }
        ASSERT_EQ(SlotTableFind(t, key % 3, key), want);
      } else {
        std::vector<int> walk;
        for (Rec *r = (Rec *)SlotTableFirst(t); r; r = (Rec *)SlotTableNext(t)) walk.push_back(t->cursor);
        std::vector<int> want;
        for (auto &kv : used) want.push_back(kv.first);
        ASSERT_EQ(walk, want);
      }
      ASSERT_EQ(t->count, (int)used.size());
      // The model has no first or last slot when it is empty, so the bounds are compared only
      // otherwise.
      if (!used.empty()) {
        ASSERT_EQ(t->first, used.begin()->first);
        ASSERT_EQ(t->last, used.rbegin()->first);
      }
    }
    SlotTableFree(t);
  }
}

TEST(GrowArray, DoublesAndKeepsOrder) {
  GrowArray *a = GrowArrayCreate(0);
  ASSERT_NE(a, nullptr);
  // A capacity of 0 still gives 8 places; 20 appends then double it twice, 8 to 16 to 32.
  EXPECT_EQ(a->capacity, 8);
  for (intptr_t i = 0; i < 20; i++) {
    void *v = (void *)i;
    ASSERT_NE(GrowArrayAppend(a, &v), nullptr);
  }
  EXPECT_EQ(a->count, 20);
  EXPECT_EQ(a->capacity, 32);
  // The elements are pointers: append takes the address of one, and GrowArrayAt returns the
  // address where it is stored.
  EXPECT_EQ(*(void **)GrowArrayAt(a, 19), (void *)19);
  EXPECT_EQ(GrowArrayAt(a, 20), nullptr);
  GrowArrayFree(a);
}

TEST(IntRing, FullRingDropsOldest) {
  IntRing ring;
  ASSERT_EQ(IntRingInit(&ring, 32), 1);
  for (int i = 0; i < 40; i++) IntRingPush(&ring, i);
  std::vector<int> got;
  int v;
  while (IntRingPop(&ring, &v)) got.push_back(v);
  std::vector<int> want;
  // A ring of size 32 holds 31 values, so of the 40 pushed the first 9 are lost and 9 to 39
  // remain.
  for (int i = 9; i < 40; i++) want.push_back(i);
  EXPECT_EQ(got, want);
  EXPECT_EQ(IntRingPop(&ring, &v), 0);
  IntRingFree(&ring);
  EXPECT_EQ(IntRingInit(&ring, 0), 0);
}

TEST(StrMap, SetGetReplaceClear) {
  StrMap *m = StrMapNew();
  ASSERT_NE(m, nullptr);
  for (int i = 0; i < 20; i++) {
    std::string k = "key" + std::to_string(i);
    ASSERT_EQ(StrMapSet(m, k.c_str(), "v"), 1);
  }
  EXPECT_EQ(StrMapSet(m, "Volume", "50"), 1);
  EXPECT_EQ(StrMapSet(m, "Volume", "75"), 1);
  // The 20 numbered keys and Volume; setting Volume again replaced its value and added no entry.
  // Keys are case-sensitive.
  EXPECT_EQ(StrMapCount(m), 21);
  EXPECT_STREQ(StrMapGet(m, "Volume"), "75");
  EXPECT_EQ(StrMapGet(m, "volume"), nullptr);
  StrMapClear(m);
  EXPECT_EQ(StrMapCount(m), 0);
  EXPECT_EQ(StrMapGet(m, "Volume"), nullptr);
  // Clearing drops the entries but keeps the key array's room for reuse.
  EXPECT_GE(m->keys->capacity, 21);
  StrMapFree(m);
}

TEST(ByteBuf, ReserveRoundsAndZeroes) {
  ByteBuf *b = ByteBufNew(1024);
  ASSERT_NE(b, nullptr);
  // The fill pattern tells old bytes, which must survive, from new ones, which must be zero. The
  // request for 1500 is rounded up to 2048.
  memset(b->data, 0xAB, 1024);
  ASSERT_EQ(ByteBufReserve(1500, b), 1);
  EXPECT_EQ(b->size, 2048);
  for (int i = 1024; i < 2048; i++) ASSERT_EQ(b->data[i], 0) << i;
  EXPECT_EQ(b->data[1023], 0xAB);
  ASSERT_EQ(ByteBufReserve(100, b), 1);  // at or below: exactly that size
  EXPECT_EQ(b->size, 100);
  ByteBufFree(b);

  ByteBuf *e = ByteBufNew(0);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->data, nullptr);
  ByteBufWriter w{e, 0};
  // The writer starts on a buffer without storage, so the first byte already has to allocate it.
  // The 3000 bytes and the spare one need at least 3072 in steps of 1024.
  for (int i = 0; i < 3000; i++) ASSERT_EQ(ByteBufPutByte(&w, (char)i), 1);
  EXPECT_EQ(w.pos, 3000);
  EXPECT_GE(e->size, 3001);  // always a spare byte after the data
  EXPECT_EQ(e->size % 1024, 0);
  EXPECT_EQ(e->data[2999], (unsigned char)(2999 & 0xff));
  ByteBufFree(e);
}

// Lists the lines from the oldest still held to the current one.
std::vector<std::string> Lines(const Clipboard *c) {
  std::vector<std::string> out;
  for (int i = 0; i < ClipboardLineCount(c); i++) out.push_back(ClipboardLine(c, i));
  return out;
}

TEST(Clipboard, WrapsAndDropsOldest) {
  Clipboard *c = ClipboardCreate(8);
  ASSERT_NE(c, nullptr);
  ClipboardAppend(c, "%s", std::string(80, 'a').c_str());
  // A line holds 76 characters, so the remaining 4 of the 80 go to a second line.
  EXPECT_EQ(Lines(c), (std::vector<std::string>{std::string(76, 'a'), "aaaa"}));

  // ClipboardPrint replaces the contents while ClipboardAppend continues them, so this empties the
  // ring before the count.
  ClipboardPrint(c, "%s", "");
  for (int i = 1; i <= 9; i++) ClipboardAppend(c, "line %d\n", i);
  // Nine lines and the empty current one in a ring of 8: lines 1 and 2 are gone.
  EXPECT_EQ(Lines(c), (std::vector<std::string>{"line 3", "line 4", "line 5", "line 6", "line 7", "line 8",
                                                "line 9", ""}));
  ClipboardAppend(c, "next");  // continues the empty current line
  EXPECT_STREQ(ClipboardLine(c, 7), "next");

  // The percent signs are in the argument, not in the format, and must come out unchanged.
  ClipboardPrint(c, "%s", "100% sure %d");
  EXPECT_EQ(Lines(c), (std::vector<std::string>{"100% sure %d"}));

  // A 76-character line followed by a newline starts just one new line.
  ClipboardPrint(c, "%s\nb", std::string(76, 'x').c_str());
  EXPECT_EQ(Lines(c), (std::vector<std::string>{std::string(76, 'x'), "b"}));

  // Messages are cut to 1,023 characters.
  ClipboardPrint(c, "%s", std::string(2000, 'z').c_str());
  size_t total = 0;
  for (auto &l : Lines(c)) total += l.size();
  // 1,023 = 13 x 76 + 35: the ring keeps the last 8 lines of 14.
  EXPECT_EQ(total, 7u * 76u + 35u);
  ClipboardFree(c);
  ClipboardFree(nullptr);
}

TEST(MemCalloc, OverflowAndNegativeFail) {
  OutOfMemoryFlagSet(0);
  void *p = MemCalloc(16, 16);
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 256; i++) ASSERT_EQ(((unsigned char *)p)[i], 0);
  free(p);
  EXPECT_EQ(OutOfMemoryFlagGet(), 0);
  EXPECT_EQ(MemCalloc(-1, 4), nullptr);
  EXPECT_EQ(OutOfMemoryFlagGet(), 1);
  // The failed call above raised the shared flag; it is lowered again so that later tests start
  // clean.
  OutOfMemoryFlagSet(0);
}

}  // namespace
