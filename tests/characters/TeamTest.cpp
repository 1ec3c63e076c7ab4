// Team sides: the order of a side's remaining entries, loading and unloading
// a side's players through the cache, the saved persistent variables, the
// power kept over a reload and the links cut by PlayerDetach.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "characters/CharCache.h"
#include "characters/Team.h"
#include "core/Containers.h"
#include "core/Input.h"
#include "core/Log.h"
#include "support/TempWorkDir.h"
#include "support/TestChar.h"

namespace {

// The tests build a TeamSides by hand, run one of the side functions on it and check what is left
// in the sides, the player slots and the character cache. The rotation tests need only a bare
// TeamSides, filled by FillLetters and read back by Letters. The others share the TeamTest
// fixture, which writes small characters to disk, joins slots, cache and hooks, and brings a side
// in through Load or SideReload. What the code under test reports upwards reaches the recording
// hooks, which keep it in gLog for the test to compare.
const ::testing::Environment *const kEnv =
    ::testing::AddGlobalTestEnvironment(new TempWorkDirEnv("tovak_team"));

// What the sides called in the layers above them.
struct HookLog {
  // Kept in call order: the detach test compares the whole list, the player's id first and its
  // helper's second.
  std::vector<int> explodIds;
  // These pointers can outlive their players, so tests may compare them but must not follow them.
  std::vector<Player *> dropped;
  std::vector<Player *> helpersRemoved;
  int fatalExits = 0;
};
// The hooks are plain functions without a context argument, so what they record has to live in a
// global.
HookLog gLog;

// Also checks the argument: a call with a number other than -1 fails whichever test is running.
void RecordExplods(int id, int number) {
  EXPECT_EQ(number, -1);
  gLog.explodIds.push_back(id);
}
void RecordDrop(Player *p) { gLog.dropped.push_back(p); }
// Really removes the helper, because the detach test looks at its slot afterwards. The slot is
// switched off and emptied before the free, since both steps read h.
void RecordHelperRemove(Player *h) {
  gLog.helpersRemoved.push_back(h);
  PlayerSetActive(h->slots, h->slot, 0);
  h->slots->players[h->slot] = nullptr;
  PlayerFree(h);
}
// Returns to its caller, so a test can count the failed reload and carry on.
void RecordFatal(void) { gLog.fatalExits++; }
void NoPalFX(void) {}

// ---- the order of the remaining entries -----------------------------------

// A side whose entries are letters: entry i's one member has select index
// letter - 'A', and its saved record and turns face carry the letter too.
void FillLetters(TeamSides *t, int s, const char *order, int current, bool aiLeader) {
  TeamSide *side = &t->sides[s];
  side->entryCount = (int)strlen(order);
  side->currentEntry = current;
  for (int i = 0; i < side->entryCount; i++) {
    TeamEntry *e = &side->entries[i];
    e->memberCount = 1;
    e->members[0].selectIndex = order[i] - 'A';
    // Every entry gets the flag, so the leader is a computer player whichever entry is current.
    e->members[0].ai = aiLeader;
    side->saved[i][0].var[59] = order[i];
    // The letter itself is stored as the pointer value. It can be moved and compared, but
    // following it would crash.
    t->turnsFaces[s][i] = reinterpret_cast<SpriteSet *>(static_cast<intptr_t>(order[i]));
    t->turnsFaceScale[s][i] = order[i];
  }
}

// Reads the order back from the select indexes and checks that saved record, face and face scale
// travelled with their entry; moving the entries alone would give the right string and still fail.
// Entries before the current one are included, which shows that they stayed in place.
std::string Letters(const TeamSides *t, int s) {
  std::string out;
  const TeamSide *side = &t->sides[s];
  for (int i = 0; i < side->entryCount; i++) {
    char c = (char)('A' + side->entries[i].members[0].selectIndex);
    EXPECT_EQ(side->saved[i][0].var[59], c) << "saved record of entry " << i;
    EXPECT_EQ(reinterpret_cast<intptr_t>(t->turnsFaces[s][i]), c) << "face of entry " << i;
    EXPECT_EQ(t->turnsFaceScale[s][i], (float)c) << "face scale of entry " << i;
    out += c;
  }
  return out;
}

TEST(TeamRotate, HeldDirectionsReorderTheRemainingEntries) {
  struct Case {
    const char *name;
    int side;
    const char *order;
    // Entries before this index take no part: with "ABCD" and 1, A stays and BCD becomes CDB,
    // giving "ACDB".
    int current;
    // Up moves the order by two and needs four remaining entries. It also beats left: "ABCD" with
    // both held gives "CDAB", where left alone would give "DABC".
    int left, right, up;
    bool aiLeader;
    const char *expected;
  };
  const Case cases[] = {
      {"forward", 0, "ABC", 0, 0, 1, 0, false, "BCA"},
      {"back", 0, "ABC", 0, 1, 0, 0, false, "CAB"},
      {"both: right wins", 0, "ABC", 0, 1, 1, 0, false, "BCA"},
      {"nothing held", 0, "ABC", 0, 0, 0, 0, false, "ABC"},
      {"up with four", 0, "ABCD", 0, 1, 0, 1, false, "CDAB"},
      {"up with three does nothing", 0, "ABC", 0, 0, 0, 1, false, "ABC"},
      {"side 2 left is forward", 1, "ABC", 0, 1, 0, 0, false, "BCA"},
      {"side 2 right is back", 1, "ABC", 0, 0, 1, 0, false, "CAB"},
      {"only the remaining entries", 0, "ABCD", 1, 0, 1, 0, false, "ACDB"},
      {"one entry left", 0, "ABC", 2, 0, 1, 0, false, "ABC"},
      {"computer leader", 0, "ABC", 0, 0, 1, 0, true, "ABC"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TeamSides t{};
    FillLetters(&t, c.side, c.order, c.current, c.aiLeader);
    SideRotateOrderBy(&t, c.side, c.left, c.right, c.up);
    EXPECT_EQ(Letters(&t, c.side), c.expected);
  }
}

TEST(TeamRotate, ReadsTheLeadersKeysFromTheKeyStateTable) {
  // Starts from a shut-down keyboard, whatever ran earlier in the same process.
  KeyStateUninstall();
  KeyboardShutdown();
  ASSERT_EQ(KeyboardInit(), 1);
  InputSetDefaultKeys();
  InputKeys *k = InputKeysGet();
  // The key sets and the events below both read k->keys, so it must hold real bindings before the
  // first event.
  memcpy(k->keys, k->defaultKeys, sizeof k->keys);
  ASSERT_EQ(KeyStateInstall(), 1);

  TeamSides t{};
  t.keySets[0] = k->keys[0];
  t.keySets[1] = k->keys[1];
  FillLetters(&t, 1, "ABC", 0, false);
  // FillLetters leaves inputSide at 0, which would make this leader answer to the first key set.
  t.sides[1].entries[0].members[0].inputSide = 1;
  KeyboardOnEvent(KeyCodeFromConfig(k->keys[0][BUTTON_LEFT]), 1);  // the other side's key
  SideRotateOrder(&t, 1);
  EXPECT_EQ(Letters(&t, 1), "ABC");

  // The first key was never released, so both are down now. The order still moves one step only,
  // and backwards, as right does on the second side.
  KeyboardOnEvent(KeyCodeFromConfig(k->keys[1][BUTTON_RIGHT]), 1);
  SideRotateOrder(&t, 1);
  EXPECT_EQ(Letters(&t, 1), "CAB");

  KeyStateUninstall();
  KeyboardShutdown();
}

// ---- loading and unloading ------------------------------------------------

enum { kChars = 2, kMissing = kChars };

// Every test gets its own slots, cache and sides, while the character folders are shared by the
// suite and must be left unchanged.
class TeamTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    for (int i = 0; i < kChars; i++) ASSERT_TRUE(TestCharWrite(TestCharDefault(), Folder(i)));
  }
  static std::string Folder(int i) { return "chars/t" + std::to_string(i); }

  void SetUp() override {
    // Cleared here and not in TearDown, because unloading the sides there can call the hooks
    // again.
    gLog = HookLog{};
    game_.gameCoord = CoordSpace{320.0f, 240.0f, 0.75f, 159.0f, 119.0f};
    // One entry more than there are characters: index kMissing names a folder that is never
    // written.
    entries_.assign(kChars + 1, SelectCharEntry{});
    for (int i = 0; i <= kChars; i++) {
      snprintf(entries_[i].folder, sizeof entries_[i].folder, "%s",
               i < kChars ? Folder(i).c_str() : "chars/gone");
      snprintf(entries_[i].defFile, sizeof entries_[i].defFile, "%s", kTestCharDef);
    }
    // The cache is handed a raw pointer into entries_, so the vector is filled first and must not
    // be resized later.
    CharCacheInit(&cache_, entries_.data(), (int)entries_.size(), 0);
    cache_.loadSettings = &game_;

    ASSERT_TRUE(PlayerSlotsInit(&slots_, 2));
    slots_.gameWidth = 320;
    slots_.lifePercent = 100;
    slots_.paletteCapacity = 16;
    slots_.roundState = ROUND_STATE_FIGHT;
    clip_ = ClipboardCreate(16);
    DebugClipboardSet(clip_);

    teams_ = new TeamSides{};
    teams_->slots = &slots_;
    teams_->cache = &cache_;
    teams_->keySets[0] = keys_[0];
    teams_->keySets[1] = keys_[1];
    teams_->hooks = TeamHooks{RecordExplods, RecordDrop, RecordHelperRemove, NoPalFX, NoPalFX, RecordFatal};
    // Side 1: a simultaneous pair of character 0 (slots 1 and 3); side 2:
    // character 1 alone, then character 0 in turns.
    TeamEntry pair{};
    pair.mode = TEAM_MODE_SIMUL;
    pair.memberCount = 2;
    // The values are slot, select index, palette, input side and computer flag: the second member
    // sits in slot 3 with palette 5, key set 1 and computer control.
    pair.members[0] = TeamMember{1, 0, 2, 0, 0};
    pair.members[1] = TeamMember{3, 0, 5, 1, 1};
    teams_->sides[0].entryCount = 1;
    teams_->sides[0].entries[0] = pair;
    TeamSide *two = &teams_->sides[1];
    // Both entries use slot 2, so the first player has to leave before the next can come in.
    two->entryCount = 2;
    two->entries[0].memberCount = 1;
    two->entries[0].members[0] = TeamMember{2, 1, 0, 1, 0};
    two->entries[1].memberCount = 1;
    two->entries[1].members[0] = TeamMember{2, 0, 1, 1, 0};
  }
  void TearDown() override {
    // Also runs for sides that were never loaded or are already unloaded.
    for (int s = 0; s < TEAM_SIDES; s++) SideUnloadPlayers(teams_, s);
    // Catches players the sides did not remove. Slot numbers run up to and including slotCount,
    // and empty slots pass null.
    for (int s = 0; s <= slots_.slotCount; s++) PlayerFree(slots_.players[s]);
    PlayerSlotsFree(&slots_);
    // Comes after the players are gone, since they point at definitions the cache holds.
    CharCacheUnloadAll(&cache_);
    delete teams_;
    DebugClipboardSet(nullptr);
    ClipboardFree(clip_);
  }
  // Loads side s and makes its current entry the match entry, as a reload does.
  void Load(int s) {
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(SideLoadPlayers(teams_, s), 1) << ErrorTextGet();
    teams_->matchEntry[s] = teams_->sides[s].entries[teams_->sides[s].currentEntry];
  }
  Player *At(int slot) { return slots_.players[slot]; }

  CharLoadSettings game_{};
  std::vector<SelectCharEntry> entries_;
  CharCache cache_{};
  PlayerSlots slots_{};
  Clipboard *clip_ = nullptr;
  TeamSides *teams_ = nullptr;
  // Never filled: the tests compare only the addresses of the two sets.
  int keys_[2][13] = {};
};

TEST_F(TeamTest, LoadingCreatesTheEntrysPlayersInTheirSlots) {
  Load(0);
  Load(1);
  struct Expect {
    int slot, side, member, palette, inputSide, ai;
  };
  const Expect expected[] = {{1, 1, 0, 2, 0, 0}, {3, 1, 1, 5, 1, 1}, {2, 2, 0, 0, 1, 0}};
  for (const Expect &e : expected) {
    SCOPED_TRACE(e.slot);
    Player *p = At(e.slot);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->slot, e.slot);
    EXPECT_EQ(p->side, e.side);
    EXPECT_EQ(p->teamIndex, e.side - 1);
    EXPECT_EQ(p->teamEntry, 0);
    EXPECT_EQ(p->teamMember, e.member);
    EXPECT_EQ(p->palNo, e.palette);
    EXPECT_EQ(p->keys, keys_[e.inputSide]);
    EXPECT_EQ(p->aiControlled, e.ai);
    EXPECT_TRUE(p->active);
    EXPECT_EQ(teams_->slotDefs[e.slot], p->def);
    // One bit per slot, in word 1 alone: slots 1, 2 and 3 give 1, 2 and 4.
    EXPECT_EQ(p->palFXMask[1], 1 << (e.slot - 1));
    EXPECT_EQ(p->palFXMask[0] | p->palFXMask[2] | p->palFXMask[3] | p->palFXMask[4], 0);
  }
  EXPECT_EQ(slots_.activeCount, 3);
  EXPECT_EQ(slots_.lowestActive, 1);
  EXPECT_EQ(slots_.highestActive, 3);
  // The pair shares one definition and holds two uses of it.
  EXPECT_EQ(At(1)->def, At(3)->def);
  EXPECT_EQ(CharCacheUseCount(&cache_, 0), 2);
  EXPECT_EQ(CharCacheUseCount(&cache_, 1), 1);

  SideUnloadPlayers(teams_, 0);
  EXPECT_FALSE(At(1) || At(3));
  EXPECT_FALSE(teams_->slotDefs[1] || teams_->slotDefs[3]);
  EXPECT_EQ(CharCacheUseCount(&cache_, 0), 0);
  EXPECT_TRUE(CharCacheDef(&cache_, 0));  // released, not freed
  EXPECT_EQ(slots_.activeCount, 1);
}

TEST_F(TeamTest, PersistentVariablesAreSavedFromTheirIndexesOn) {
  Load(0);
  CharDef *def = At(1)->def;
  // The indexes 49, 50, 29 and 30 checked below hold only for these two constants.
  ASSERT_EQ(def->constants.intPersistIndex, 50);
  ASSERT_EQ(def->constants.floatPersistIndex, 30);
  // Entry 0, member 1 is the player in slot 3. The record belongs to teams_, so the pointer stays
  // good when that player is freed.
  TeamSavedMember *saved = &teams_->sides[0].saved[0][1];
  saved->quote = 3;
  // Each variable gets its own value, so a copy shifted by one place would show: 100 + 50 = 150.
  for (int i = 0; i < PLAYER_VAR_COUNT; i++) At(3)->var[i] = 100 + i;
  for (int i = 0; i < PLAYER_FVAR_COUNT; i++) At(3)->fvar[i] = 0.5f + i;
  SideUnloadPlayers(teams_, 0);

  EXPECT_EQ(saved->var[49], 0);
  EXPECT_EQ(saved->var[50], 150);
  EXPECT_EQ(saved->var[59], 159);
  EXPECT_EQ(saved->fvar[29], 0.0f);
  EXPECT_EQ(saved->fvar[30], 30.5f);
  EXPECT_EQ(saved->quote, 3);

  saved->var[10] = 77;  // below the index: never copied into a player
  Load(0);
  EXPECT_EQ(At(3)->var[10], 0);
  EXPECT_EQ(At(3)->var[50], 150);
  EXPECT_EQ(At(3)->fvar[39], 39.5f);

  SideClearSavedVars(teams_, 0);
  // The whole array must be zero, including the 77 put below the persistent index. The quote is
  // not a variable and survives.
  for (int i = 0; i < PLAYER_VAR_COUNT; i++) ASSERT_EQ(saved->var[i], 0) << i;
  for (int i = 0; i < PLAYER_FVAR_COUNT; i++) ASSERT_EQ(saved->fvar[i], 0.0f) << i;
  EXPECT_EQ(saved->quote, 3);
}

TEST_F(TeamTest, AReloadBringsTheNextMemberInWithTheSidesPower) {
  teams_->sides[1].currentEntry = 0;
  // Nothing is loaded yet, so this reload also covers a side with no player to remove.
  SideReload(teams_, 1);
  ASSERT_TRUE(At(2));
  EXPECT_EQ(At(2)->def, CharCacheDef(&cache_, 1));
  PlayerSetPower(At(2), 1700);
  Player *before = At(2);

  teams_->sides[1].currentEntry = 1;
  SideReload(teams_, 1);
  EXPECT_EQ(gLog.fatalExits, 0) << ErrorTextGet();
  Player *after = At(2);
  ASSERT_TRUE(after);
  // The new player may be allocated at the old address, so the change is proved by the definition
  // and not by the pointer.
  EXPECT_NE(after->def, CharCacheDef(&cache_, 1));
  EXPECT_EQ(after->teamEntry, 1);
  EXPECT_EQ(*after->power, 1700);
  EXPECT_EQ(after->displayedPower, 1700);
  EXPECT_EQ(after->lastPowerLevel, 1700);
  EXPECT_EQ(teams_->matchEntry[1].members[0].selectIndex, 0);
  EXPECT_EQ(CharCacheUseCount(&cache_, 1), 0);
  EXPECT_TRUE(std::find(gLog.dropped.begin(), gLog.dropped.end(), before) != gLog.dropped.end());

  // The stress test and demos put every loaded player of both sides under computer control.
  SideReload(teams_, 0);
  EXPECT_EQ(At(1)->aiControlled, 0);
  // Only the first side is reloaded after this, yet slot 2 on the other side must change as well.
  teams_->forceAi = 1;
  SideReload(teams_, 0);
  for (int slot : {1, 2, 3}) EXPECT_EQ(At(slot)->aiControlled, 1) << slot;
}

TEST_F(TeamTest, LoadFailuresNameTheSlotAndMembersWithoutACharacterAreSkipped) {
  TeamEntry *e = &teams_->sides[0].entries[0];
  // A negative index means no character: the member is skipped and the load still succeeds.
  e->members[0].selectIndex = -1;
  Load(0);
  EXPECT_FALSE(At(1));
  ASSERT_TRUE(At(3));
  EXPECT_EQ(slots_.activeCount, 1);
  SideUnloadPlayers(teams_, 0);

  ErrorTextClear();
  teams_->sides[1].entries[0].members[0].selectIndex = kMissing;
  EXPECT_EQ(SideLoadPlayers(teams_, 1), 0);
  std::string text = ErrorTextGet();
  // The cause comes first, then the slot it was meant for.
  EXPECT_NE(text.find("\nError loading chars/gone/tamsk.def\nError loading p2"), std::string::npos) << text;
  EXPECT_FALSE(At(2));

  SideReload(teams_, 1);
  EXPECT_EQ(gLog.fatalExits, 1);
}

TEST_F(TeamTest, AfterDetachNobodyRefersToThePlayer) {
  Load(0);
  Load(1);
  Player *p = At(1);
  Player *q = At(2);
  Player *partner = At(3);
  Player *helper = PlayerCreate(&slots_, p->def);
  ASSERT_TRUE(helper);
  // The number and the table entry must agree, because the remove hook finds the slot through
  // helper->slot.
  helper->slot = 5;
  helper->parent = p;
  slots_.players[5] = helper;
  PlayerSetActive(&slots_, 5, 1);
  // Saved now, because the remove hook frees the helper during the detach.
  int helperId = helper->id;

  q->nearestEnemy = p;
  q->spareRef = p;
  // Puts q in p's states with p's commands, so the detach has to give q its own commands back.
  q->owner.ownerSlot = p->slot;
  q->owner.states = p->def->states;
  q->owner.cmds = &p->def->cmds;
  q->cmds = q->owner.cmds;
  q->bind.to = p;
  q->bind.time = 5;
  partner->nearestEnemy = q;  // links to others stay

  EXPECT_EQ(PlayerDetach(teams_, p), 1);
  // Reading p here is allowed: the detach cuts its links but leaves the player itself to be freed
  // later.
  EXPECT_EQ(gLog.explodIds, (std::vector<int>{p->id, helperId}));
  EXPECT_EQ(gLog.dropped, std::vector<Player *>{p});
  EXPECT_EQ(gLog.helpersRemoved.size(), 1u);
  EXPECT_FALSE(slots_.players[5]);
  EXPECT_EQ(q->nearestEnemy, nullptr);
  EXPECT_EQ(q->spareRef, nullptr);
  EXPECT_EQ(q->owner.states, nullptr);
  EXPECT_EQ(q->owner.ownerSlot, -1);
  EXPECT_EQ(q->cmds, &q->def->cmds);
  EXPECT_EQ(q->bind.to, nullptr);
  EXPECT_EQ(q->bind.time, 0);
  EXPECT_EQ(partner->nearestEnemy, q);
}

}  // namespace
