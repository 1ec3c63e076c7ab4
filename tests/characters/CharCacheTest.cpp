// The character cache: eviction of the least recently released character,
// the raised limit, hits, releases and their stamps, load failures and the
// learned-AI save on the way out.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "characters/CharCache.h"
#include "core/Containers.h"
#include "core/Log.h"
#include "support/TempWorkDir.h"
#include "support/TestChar.h"

namespace {

// Drives the character cache with three small characters on disk, one more than its limit of two,
// and a fourth entry whose files do not exist. Registering the environment during static
// initialisation gives the tests a temporary working directory before the first one runs. Each
// test gets a fresh cache from the fixture, takes and releases uses, then reads back the loaded
// count, limit, use counts and stamps. Learned-AI saves go to RecordSave, so the tests see the
// requested paths and choose whether a save succeeds.
const ::testing::Environment *const kEnv =
    ::testing::AddGlobalTestEnvironment(new TempWorkDirEnv("tovak_charcache"));

enum { kChars = 3 };

// Every learned-AI save the cache asked for.
std::vector<std::string> gSaved;
// What RecordSave returns next: 1 for a save that worked, 0 for one that failed.
int gSaveResult = 1;

// The hook is given no pointer to the fixture, so the paths are collected in a global that SetUp
// clears.
int RecordSave(const char *path, AiLearnTables *) {
  gSaved.push_back(path);
  return gSaveResult;
}

class CharCacheTest : public ::testing::Test {
 protected:
  // The files are written once for the suite; the tests change loaded definitions only, so later
  // loads find them as they were.
  static void SetUpTestSuite() {
    for (int i = 0; i < kChars; i++) ASSERT_TRUE(TestCharWrite(TestCharDefault(), Folder(i)));
  }
  static std::string Folder(int i) { return "chars/c" + std::to_string(i); }

  void SetUp() override {
    game_.gameCoord = CoordSpace{320.0f, 240.0f, 0.75f, 159.0f, 119.0f};
    // The extra entry, at index kChars, names a missing folder and serves the failed-load test.
    entries_.assign(kChars + 1, SelectCharEntry{});
    for (int i = 0; i < kChars; i++) {
      snprintf(entries_[i].folder, sizeof entries_[i].folder, "%s", Folder(i).c_str());
      snprintf(entries_[i].defFile, sizeof entries_[i].defFile, "%s", kTestCharDef);
    }
    snprintf(entries_[kChars].folder, sizeof entries_[kChars].folder, "chars/missing");
    snprintf(entries_[kChars].defFile, sizeof entries_[kChars].defFile, "missing.def");
    CharCacheInit(&cache_, entries_.data(), (int)entries_.size(), 0);
    cache_.loadSettings = &game_;
    cache_.hooks.aiSave = RecordSave;
    gSaved.clear();
    gSaveResult = 1;
    clip_ = ClipboardCreate(8);
    DebugClipboardSet(clip_);
  }
  // Unloading comes first because it can still save learned AI and write a complaint to the debug
  // clipboard. The clipboard is then detached before it is freed, so the global does not point at
  // freed memory.
  void TearDown() override {
    CharCacheUnloadAll(&cache_);
    DebugClipboardSet(nullptr);
    ClipboardFree(clip_);
  }
  int Loaded(int i) { return CharCacheDef(&cache_, i) != nullptr; }

  CharLoadSettings game_{};
  std::vector<SelectCharEntry> entries_;
  CharCache cache_{};
  Clipboard *clip_ = nullptr;
};

TEST_F(CharCacheTest, AFullCacheEvictsTheUnusedCharacterReleasedFirst) {
  struct Case {
    const char *name;
    int firstRelease, secondRelease;
    bool equalStamps;
    int evicted;
  };
  // In the last case character 1 is released first and would go by its stamp; making the stamps
  // equal lets index 0 go in its place.
  const Case cases[] = {
      {"first released goes", 0, 1, false, 0},
      {"order of release, not of load", 1, 0, false, 1},
      {"equal stamps: the lower index", 1, 0, true, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CharCacheUnloadAll(&cache_);
    ASSERT_TRUE(CharCacheGet(&cache_, 0)) << ErrorTextGet();
    ASSERT_TRUE(CharCacheGet(&cache_, 1)) << ErrorTextGet();
    CharCacheRelease(&cache_, c.firstRelease, 0);
    CharCacheRelease(&cache_, c.secondRelease, 0);
    // Two releases give two different stamps, so a tie has to be forced.
    if (c.equalStamps) CharCacheSetStamp(&cache_, 0, CharCacheStamp(&cache_, 1));

    // Two characters are loaded and the limit is 2, so this load must evict one, and the limit
    // checked below must not rise.
    ASSERT_TRUE(CharCacheGet(&cache_, 2)) << ErrorTextGet();
    EXPECT_FALSE(Loaded(c.evicted));
    EXPECT_TRUE(Loaded(1 - c.evicted));
    EXPECT_EQ(cache_.loadedCount.load(), 2);
    EXPECT_EQ(cache_.limit.load(), 2);
    CharCacheRelease(&cache_, 2, 0);
  }
}

TEST_F(CharCacheTest, NothingToEvictRaisesTheLimitForGood) {
  ASSERT_TRUE(CharCacheGet(&cache_, 0));
  ASSERT_TRUE(CharCacheGet(&cache_, 1));
  EXPECT_EQ(CharCacheCanLoad(&cache_), 0);
  // Both loaded characters are in use and cannot be evicted, so the limit goes from 2 to 3 and the
  // load succeeds.
  ASSERT_TRUE(CharCacheGet(&cache_, 2));
  EXPECT_EQ(cache_.limit.load(), 3);
  EXPECT_EQ(cache_.loadedCount.load(), 3);
  for (int i = 0; i < kChars; i++) CharCacheRelease(&cache_, i, 0);
  // Three are loaded at a limit of 3, yet a load is possible since an unused character can now
  // make room. The raised limit stays.
  EXPECT_EQ(CharCacheCanLoad(&cache_), 1);
  EXPECT_EQ(cache_.limit.load(), 3);
  for (int i = 0; i < kChars; i++) EXPECT_TRUE(Loaded(i));
}

TEST_F(CharCacheTest, AHitSharesTheDefinitionAndOnlyTheLastReleaseStamps) {
  CharDef *def = CharCacheGet(&cache_, 1);
  ASSERT_TRUE(def);
  EXPECT_EQ(def->selectIndex, 1);
  CharCacheRelease(&cache_, 1, 0);
  int stamp = CharCacheStamp(&cache_, 1);

  EXPECT_EQ(CharCacheGet(&cache_, 1), def);
  // Two hits take two uses, so two releases are needed before the character counts as unused.
  EXPECT_EQ(CharCacheGet(&cache_, 1), def);
  EXPECT_EQ(CharCacheUseCount(&cache_, 1), 2);
  EXPECT_EQ(CharCacheStamp(&cache_, 1), stamp);  // a hit does not restamp
  EXPECT_EQ(cache_.loadedCount.load(), 1);

  int counter = CacheStampCounter.load();
  // One use remains after this release, so neither the stamp nor the counter moves.
  CharCacheRelease(&cache_, 1, 4);
  EXPECT_EQ(CharCacheStamp(&cache_, 1), stamp);
  EXPECT_EQ(CacheStampCounter.load(), counter);
  CharCacheRelease(&cache_, 1, 4);
  // The last release stores the counter plus its argument and moves the counter by one: from 10, a
  // release with 4 stamps 14 and leaves 11.
  EXPECT_EQ(CharCacheStamp(&cache_, 1), counter + 4);
  EXPECT_EQ(CacheStampCounter.load(), counter + 1);

  CharCacheRelease(&cache_, 1, 0);  // already unused: nothing changes
  EXPECT_EQ(CharCacheUseCount(&cache_, 1), 0);
  EXPECT_EQ(CharCacheStamp(&cache_, 1), counter + 4);
  EXPECT_EQ(CacheStampCounter.load(), counter + 1);
  EXPECT_TRUE(Loaded(1));
}

TEST_F(CharCacheTest, AFailedLoadNamesTheFileAndLeavesTheEntryUnloaded) {
  // Text left by an earlier load could otherwise satisfy the search below.
  ErrorTextClear();
  EXPECT_EQ(CharCacheGet(&cache_, kChars), nullptr);
  std::string text = ErrorTextGet();
  EXPECT_NE(text.find("\nError loading chars/missing/missing.def"), std::string::npos) << text;
  EXPECT_FALSE(Loaded(kChars));
  EXPECT_EQ(cache_.loadedCount.load(), 0);
  EXPECT_EQ(CharCacheUseCount(&cache_, kChars), 0);

  EXPECT_EQ(CharCacheGet(&cache_, -1), nullptr);
  // The table has kChars + 1 entries, so this is the first index past its end.
  EXPECT_EQ(CharCacheGet(&cache_, kChars + 1), nullptr);
  CharCacheRelease(&cache_, kChars + 1, 0);  // out of range: ignored
}

TEST_F(CharCacheTest, UnloadingSavesLearnedAiOnlyWhenItCan) {
  struct Case {
    const char *name;
    int writable;
    const char *aiFile;
    bool hasData;
    int saveResult;
    bool saved;
    bool complaint;
  };
  // A save needs a writable game folder, a file name and learned data together; the last three
  // cases each take one away. A failed save still unloads the character.
  const Case cases[] = {
      {"saved", 1, "learn.ai", true, 1, true, false},
      {"failed save is noted", 1, "learn.ai", true, 0, true, true},
      {"read-only game folder", 0, "learn.ai", true, 1, false, false},
      {"no file named", 1, "", true, 1, false, false},
      {"no data loaded", 1, "learn.ai", false, 1, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    gSaved.clear();
    gSaveResult = c.saveResult;
    ClipboardPrint(clip_, "%s", "");
    cache_.gameWritable = c.writable;
    CharDef *def = CharCacheGet(&cache_, 2);
    ASSERT_TRUE(def);
    snprintf(def->aiFile, sizeof def->aiFile, "%s", c.aiFile);
    if (c.hasData && !def->ai.ground) def->ai.ground = SlotTableCreate(4, 8);
    CharCacheRelease(&cache_, 2, 0);
    int stamp = CharCacheStamp(&cache_, 2);

    CharCacheUnloadAll(&cache_);
    EXPECT_FALSE(Loaded(2));
    EXPECT_EQ(cache_.loadedCount.load(), 0);
    // Unloading leaves the stamp of the last release untouched.
    EXPECT_EQ(CharCacheStamp(&cache_, 2), stamp);
    EXPECT_EQ(gSaved, c.saved ? std::vector<std::string>{"chars/c2/learn.ai"} : std::vector<std::string>{});
    std::string clip = ClipboardLineCount(clip_) ? ClipboardLine(clip_, 0) : "";
    EXPECT_EQ(clip.find("Cannot save AI info for tamsk.def") != std::string::npos, c.complaint) << clip;
  }
}

TEST_F(CharCacheTest, AnEvictionSavesTheLearnedAiFirst) {
  cache_.gameWritable = 1;
  for (int i = 0; i < 2; i++) {
    CharDef *def = CharCacheGet(&cache_, i);
    ASSERT_TRUE(def);
    snprintf(def->aiFile, sizeof def->aiFile, "ai%d.dat", i);
    if (!def->ai.air) def->ai.air = SlotTableCreate(4, 8);
  }
  // Character 1 is released first and so is the one evicted. Character 0 also has data to save but
  // stays loaded, so a single path is expected.
  CharCacheRelease(&cache_, 1, 0);
  CharCacheRelease(&cache_, 0, 0);
  ASSERT_TRUE(CharCacheGet(&cache_, 2));
  EXPECT_EQ(gSaved, std::vector<std::string>{"chars/c1/ai1.dat"});
}

// The precache thread gives back uses while the main thread does: every use
// is given back once and the last release stamps once.
TEST_F(CharCacheTest, ReleasesFromTwoThreadsCountEveryUseOnce) {
  enum { kUses = 2000 };
  ASSERT_TRUE(CharCacheGet(&cache_, 0));
  // Starts at 1 because the call above took the first use.
  for (int i = 1; i < kUses; i++) ASSERT_TRUE(CharCacheGet(&cache_, 0));
  int counter = CacheStampCounter.load();
  auto releaseHalf = [this] {
    // Each thread releases 1050 times, 2100 in all for 2000 uses. The 100 surplus calls must
    // change nothing, so the count ends at 0 and not below, however the threads interleave.
    for (int i = 0; i < kUses / 2 + 50; i++) CharCacheRelease(&cache_, 0, 0);
  };
  std::thread other(releaseHalf);
  releaseHalf();
  other.join();
  EXPECT_EQ(CharCacheUseCount(&cache_, 0), 0);
  // One step of the counter shows that just one of the two threads saw the last use go.
  EXPECT_EQ(CacheStampCounter.load(), counter + 1);
  EXPECT_EQ(CharCacheStamp(&cache_, 0), counter);
}

}  // namespace
