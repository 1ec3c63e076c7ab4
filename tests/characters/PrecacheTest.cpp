// The precache thread: its queue, restamping of loaded characters, a run's
// loads and the uses it gives back, cancelling in the middle of a load, load
// failures reported to the main thread, and shut-down with a run under way.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "characters/CharCache.h"
#include "characters/Precache.h"
#include "characters/Team.h"
#include "core/Containers.h"
#include "core/Log.h"
#include "support/TempWorkDir.h"
#include "support/TestChar.h"

namespace {

const ::testing::Environment *const kEnv =
    ::testing::AddGlobalTestEnvironment(new TempWorkDirEnv("tovak_precache"));

// Indexes 0 to 5 load; the entry at index kChars, whose folder ends in 9, is the one that fails.
enum { kChars = 6 };

// What the stand-in loader does; it runs on the precache thread.
PrecacheState *gState = nullptr;
// The counter and flags are atomic because the loader on the precache thread and the test on the
// main thread use them at the same time.
std::atomic<int> gLoads{0};
std::atomic<bool> gWaitForCancel{false};
std::atomic<bool> gInLoad{false};
// These are plain vectors, so they may be changed only while no run is under way; starting the
// thread makes the values visible to it.
std::vector<int> gFeedOn0, gFeedOn3;  // indices "the main thread" queues while 0 or 3 loads

// The index is the last character of the folder, so the name must not be empty and must end in a
// single digit: "chars/c3" gives 3.
int IndexOf(const char *folder) { return folder[strlen(folder) - 1] - '0'; }

// Takes the state's mutex, which is not recursive, so it must not be called with the mutex held.
bool CancelSet() {
  std::lock_guard<std::mutex> lock(gState->mutex);
  return gState->cancel != 0;
}

void Feed(const std::vector<int> &indices) {
  std::lock_guard<std::mutex> lock(gState->mutex);
  for (int i : indices) PrecacheQueueAdd(gState->queue, i);
}

// Runs in place of the real loader. It locks the state's mutex through CancelSet and Feed, so the
// run must not hold that mutex during a load, or it would wait for itself.
CharDef *FakeLoad(const CharLoadSettings *, const char *path, const char *) {
  int index = IndexOf(path);
  // Raised before the wait so that a test can tell that a load has begun. With gWaitForCancel set
  // it stays up until the cancel, so the main thread cannot miss it.
  gInLoad = true;
  if (gWaitForCancel)
    while (!CancelSet()) std::this_thread::yield();
  if (index == 0) Feed(gFeedOn0);
  if (index == 3) Feed(gFeedOn3);
  gInLoad = false;
  if (index == 9) {
    // The failing load writes to both the error text and the clipboard, which lets a test follow
    // each of them from the thread to the main thread.
    ErrorTextSet("Can't open c9.def");
    if (Clipboard *c = DebugClipboardGet()) ClipboardAppendText(c, "note from the load");
    return nullptr;
  }
  // Only loads that succeed are counted.
  gLoads++;
  return new CharDef{};
}

void FakeFree(CharDef *def) { delete def; }

class PrecacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    entries_.assign(kChars + 1, SelectCharEntry{});
    for (int i = 0; i <= kChars; i++) {
      int n = i < kChars ? i : 9;  // the last entry fails to load
      snprintf(entries_[i].folder, sizeof entries_[i].folder, "chars/c%d", n);
      snprintf(entries_[i].defFile, sizeof entries_[i].defFile, "c%d.def", n);
    }
    // The cache reads folders and file names through this pointer when it loads, so the vector
    // must not be resized from here on; changing an entry in place still takes effect.
    CharCacheInit(&cache_, entries_.data(), (int)entries_.size(), kChars);
    cache_.loadSettings = &game_;
    cache_.hooks.load = FakeLoad;
    cache_.hooks.freeDef = FakeFree;
    ASSERT_EQ(PrecacheInit(&ps_, &cache_, 1), 1);
    gState = &ps_;
    gLoads = 0;
    gWaitForCancel = false;
    gFeedOn0.clear();
    gFeedOn3.clear();
    clip_ = ClipboardCreate(8);
    DebugClipboardSet(clip_);
    ErrorTextClear();
  }
  void TearDown() override {
    // The shut-down joins the thread first, because a run still working would use the cache that
    // is unloaded next. Some tests have already shut down, so it has to bear a second call.
    PrecacheShutdown(&ps_);
    CharCacheUnloadAll(&cache_);
    DebugClipboardSet(nullptr);
    ClipboardFree(clip_);
  }
  // Adds without taking the mutex, so call it only while no run is under way. During a run the
  // queue is fed through Feed.
  void Queue(std::vector<int> indices) {
    for (int i : indices) ASSERT_EQ(PrecacheQueueAdd(ps_.queue, i), 1);
  }
  bool Loaded(int i) { return CharCacheDef(&cache_, i) != nullptr; }

  CharLoadSettings game_{};
  std::vector<SelectCharEntry> entries_;
  CharCache cache_{};
  PrecacheState ps_{};
  Clipboard *clip_ = nullptr;
};

TEST(PrecacheQueue, AddReportsAddedAlreadyQueuedOrFull) {
  struct Case {
    std::vector<int> queue;
    int index, result;
    std::vector<int> after;
  };
  const Case cases[] = {
      {{}, 5, 1, {5}},
      {{3, 1}, 0, 1, {3, 1, 0}},
      {{3, 1, 0}, 1, 2, {3, 1, 0}},
      {{3, 1, 0, 4}, 4, 2, {3, 1, 0, 4}},
      {{3, 1, 0, 4}, 7, 0, {3, 1, 0, 4}},
  };
  for (const Case &c : cases) {
    // One entry more than the queue can hold keeps a -1 at the end even when it is full, and the
    // loops that read it stop there.
    int32_t q[PRECACHE_QUEUE_MAX + 1];
    for (int32_t &v : q) v = -1;
    for (size_t i = 0; i < c.queue.size(); i++) q[i] = c.queue[i];
    // The result is 1 for added, 2 for already there and 0 for full. The search for a duplicate
    // comes before the check for room: adding 4 to the full 3, 1, 0, 4 gives 2, not 0.
    EXPECT_EQ(PrecacheQueueAdd(q, c.index), c.result) << "adding " << c.index;
    std::vector<int> after;
    for (int i = 0; q[i] != -1; i++) after.push_back(q[i]);
    EXPECT_EQ(after, c.after);
    EXPECT_EQ(q[PRECACHE_QUEUE_MAX], -1);
  }
}

TEST_F(PrecacheTest, WithPrecachingOffNothingIsQueuedOrStarted) {
  PrecacheShutdown(&ps_);
  // Switching precaching off is not a failure, so this still returns 1. Waiting and cancelling
  // below must come back at once, as there is no thread.
  ASSERT_EQ(PrecacheInit(&ps_, &cache_, 0), 1);
  TeamEntry team{};
  team.memberCount = 1;
  team.members[0].selectIndex = 0;
  EXPECT_EQ(PrecacheQueueSlot(&ps_, 0), 0);
  EXPECT_EQ(PrecacheQueueTeam(&ps_, &team), 0);
  EXPECT_EQ(PrecacheStart(&ps_), 0);
  PrecacheWait(&ps_);
  PrecacheCancel(&ps_);
  EXPECT_EQ(ps_.queue[0], -1);
  EXPECT_EQ(gLoads.load(), 0);
}

TEST_F(PrecacheTest, QueuingALoadedCharacterOnlyRestampsIt) {
  ASSERT_TRUE(CharCacheGet(&cache_, 2));
  // The use is given back straight away, so the character stays loaded with no uses; that is the
  // case in which only its stamp needs to change.
  CharCacheRelease(&cache_, 2, 0);
  int counter = CacheStampCounter.load();
  EXPECT_EQ(PrecacheQueueSlot(&ps_, 2), 1);
  // The stamp moves ahead of the counter by the bonus while the counter itself stays, and no use
  // is taken.
  EXPECT_EQ(CharCacheStamp(&cache_, 2), counter + PRECACHE_STAMP_BONUS);
  EXPECT_EQ(CacheStampCounter.load(), counter);
  EXPECT_EQ(CharCacheUseCount(&cache_, 2), 0);
  EXPECT_EQ(ps_.queue[0], -1);
  EXPECT_EQ(PrecacheStart(&ps_), 0);  // nothing queued
}

TEST_F(PrecacheTest, TeamsAndNextOpponentsQueueTheirMembersInOrder) {
  TeamEntry team{};
  team.memberCount = 3;
  team.members[0].selectIndex = 4;
  // A member with index -1 is skipped, so the team queues 4 and then 1.
  team.members[1].selectIndex = -1;
  team.members[2].selectIndex = 1;
  EXPECT_EQ(PrecacheQueueTeam(&ps_, &team), 1);

  // Side 1 is human; the opponents' first entry has two members, so the
  // third index of the next team is left out.
  static TeamSides sides{};
  sides.sides[1].entries[0].memberCount = 2;
  ps_.teams = &sides;
  ps_.hooks.humanSide = [] { return 1; };
  // Stands in for the choice of the next team. Of its three indexes only the first two are used: 3
  // is added, 4 is already queued and 2 is left out, which gives 4, 1, 3.
  ps_.hooks.nextTeam = [](int skipCurrent, int32_t *out) {
    out[0] = skipCurrent ? 5 : 3;
    out[1] = 4;
    out[2] = 2;
    return 3;
  };
  EXPECT_EQ(PrecacheQueueNextOpponents(&ps_, 0), 1);
  EXPECT_EQ(std::vector<int>(ps_.queue, ps_.queue + 4), (std::vector<int>{4, 1, 3, -1}));
  EXPECT_EQ(PrecacheQueueNextOpponents(&ps_, 1), 1);  // 5 fills the queue, 4 is there
  EXPECT_EQ(PrecacheQueueTeam(&ps_, &team), 1);       // both already queued
  // The queue now holds 4, 1, 3 and 5 and is full. Index 4 is still accepted as a duplicate, but
  // the new index 0 finds no room, so the whole call reports 0.
  team.members[1].selectIndex = 0;
  EXPECT_EQ(PrecacheQueueTeam(&ps_, &team), 0);  // no room for 0

  ps_.hooks.humanSide = [] { return 0; };
  EXPECT_EQ(PrecacheQueueNextOpponents(&ps_, 0), 1);  // no human side: nothing to do
}

TEST_F(PrecacheTest, ARunLoadsItsQueueAndGivesBackEachUseWithABonus) {
  struct Case {
    const char *name;
    bool preloaded;
    int usesBefore;
    int usesAfter;
    bool stamped;  // counter + 4, and the counter moves on
  };
  const Case cases[] = {
      {"not loaded yet", false, 0, 0, true},
      {"loaded and unused", true, 0, 0, true},
      {"loaded and in use", true, 1, 1, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty cache, which is why the last case gives back its own use at
    // the end of the loop.
    CharCacheUnloadAll(&cache_);
    if (c.preloaded) {
      ASSERT_TRUE(CharCacheGet(&cache_, 1));
      if (!c.usesBefore) CharCacheRelease(&cache_, 1, 0);
    }
    // Stamp and counter are read after the preparation, since getting and releasing a character
    // can change them too.
    int stamp = CharCacheStamp(&cache_, 1);
    int counter = CacheStampCounter.load();
    Queue({1, 2});
    ASSERT_EQ(PrecacheStart(&ps_), 1);
    PrecacheWait(&ps_);

    EXPECT_TRUE(Loaded(1));
    EXPECT_TRUE(Loaded(2));
    EXPECT_EQ(CharCacheUseCount(&cache_, 1), c.usesAfter);
    EXPECT_EQ(CharCacheUseCount(&cache_, 2), 0);
    EXPECT_EQ(CharCacheStamp(&cache_, 1), c.stamped ? counter + PRECACHE_STAMP_BONUS : stamp);
    // The counter moves once for each character whose last use is given back. Characters 1 and 2
    // make it 2; when the test still holds 1, only character 2 counts, and the stamp of 1 stays as
    // it was.
    EXPECT_EQ(CacheStampCounter.load(), counter + (c.stamped ? 2 : 1));
    EXPECT_EQ(ps_.queue[0], -1);
    EXPECT_EQ(ps_.running, 0);
    // The wait has joined the thread, so the next case can start a new one.
    EXPECT_FALSE(ps_.thread.joinable());
    if (c.usesBefore) CharCacheRelease(&cache_, 1, 0);
  }
}

// The queue is fed while the run works: more than four characters and one of
// them twice; the run still gives back every use it took.
TEST_F(PrecacheTest, AQueueFedDuringTheRunGivesBackEveryUse) {
  // The queue holds four, yet six different characters go through it, so entries must leave it as
  // the run takes them. The second 0 is already loaded: it adds no load, but its use has to be
  // given back again.
  gFeedOn0 = {1, 2, 3};
  gFeedOn3 = {4, 5, 0};
  Queue({0});
  ASSERT_EQ(PrecacheStart(&ps_), 1);
  PrecacheWait(&ps_);
  EXPECT_EQ(gLoads.load(), kChars);
  for (int i = 0; i < kChars; i++) {
    EXPECT_TRUE(Loaded(i)) << i;
    EXPECT_EQ(CharCacheUseCount(&cache_, i), 0) << i;
  }
}

TEST_F(PrecacheTest, CancellingMidLoadFinishesThatCharacterAndDropsTheRest) {
  // Keeps the first load open until the cancel flag is set, so the cancel falls in the middle of a
  // load on each run of the test.
  gWaitForCancel = true;
  Queue({0, 1, 2});
  int counter = CacheStampCounter.load();
  ASSERT_EQ(PrecacheStart(&ps_), 1);
  EXPECT_EQ(PrecacheStart(&ps_), 1);  // a run is under way: nothing new
  while (!gInLoad) std::this_thread::yield();
  // The loop above has seen the load of 0 begin; an earlier cancel could stop the run before it
  // loaded anything. The call returns after the run has ended, so the results can be read without
  // the mutex.
  PrecacheCancel(&ps_);

  EXPECT_TRUE(Loaded(0));
  EXPECT_FALSE(Loaded(1));
  EXPECT_FALSE(Loaded(2));
  EXPECT_EQ(CharCacheUseCount(&cache_, 0), 0);
  EXPECT_EQ(CharCacheStamp(&cache_, 0), counter + PRECACHE_STAMP_BONUS);
  EXPECT_EQ(ps_.queue[0], -1);
  // The flag is cleared along with the queue; if it stayed set, the next run would stop at once.
  EXPECT_EQ(ps_.cancel, 0);

  gWaitForCancel = false;  // the next run starts afresh
  Queue({1});
  ASSERT_EQ(PrecacheStart(&ps_), 1);
  PrecacheWait(&ps_);
  EXPECT_TRUE(Loaded(1));
}

TEST_F(PrecacheTest, AFailedLoadReachesTheMainThreadsTextsOnlyAtTheWait) {
  Queue({kChars, 1});
  ErrorTextSet("main's own text;");
  ASSERT_EQ(PrecacheStart(&ps_), 1);
  // Polls the done flag instead of calling PrecacheWait, because the wait is what hands the texts
  // over, and they are to be read before that.
  for (;;) {
    std::lock_guard<std::mutex> lock(ps_.mutex);
    if (ps_.done) break;
  }
  EXPECT_STREQ(ErrorTextGet(), "main's own text;");
  EXPECT_EQ(ClipboardLine(clip_, 0), std::string(""));
  PrecacheWait(&ps_);

  // The thread's text is added after the main thread's own: first the loader's message, then the
  // file that failed, then the run.
  EXPECT_STREQ(ErrorTextGet(),
               "main's own text;Can't open c9.def\nError loading chars/c9/c9.def\nError while precaching");
  EXPECT_EQ(ClipboardLine(clip_, 0), std::string("note from the load"));
  EXPECT_FALSE(Loaded(kChars));
  EXPECT_FALSE(Loaded(1));  // the rest of the queue is dropped
  EXPECT_EQ(ps_.queue[0], -1);

  // A failed run leaves nothing that blocks the next one: character 1, dropped before, now loads.
  ErrorTextClear();
  Queue({1});
  ASSERT_EQ(PrecacheStart(&ps_), 1);
  PrecacheWait(&ps_);
  EXPECT_TRUE(Loaded(1));
  EXPECT_STREQ(ErrorTextGet(), "");  // a good run adds nothing
}

TEST_F(PrecacheTest, ShutDownStopsAndJoinsARunSoTheCacheCanBeCleared) {
  gWaitForCancel = true;
  Queue({0, 1});
  ASSERT_EQ(PrecacheStart(&ps_), 1);
  // The loader waits for the cancel flag, so the shut-down has to set it before it joins the
  // thread; joining first would wait without end.
  PrecacheShutdown(&ps_);
  EXPECT_FALSE(ps_.thread.joinable());
  EXPECT_EQ(ps_.texts.clipboard, nullptr);
  CharCacheUnloadAll(&cache_);
  EXPECT_EQ(cache_.loadedCount.load(), 0);
  EXPECT_EQ(PrecacheStart(&ps_), 0);  // switched off
}

// Real characters load on the thread while the main thread keeps writing the
// shared texts and the clipboard, as it does while screens and rounds run.
TEST_F(PrecacheTest, RealCharactersLoadBesideTheMainThread) {
  for (int i = 0; i < 2; i++) {
    std::string folder = "real/c" + std::to_string(i);
    ASSERT_TRUE(TestCharWrite(TestCharDefault(), folder));
    snprintf(entries_[i].folder, sizeof entries_[i].folder, "%s", folder.c_str());
    snprintf(entries_[i].defFile, sizeof entries_[i].defFile, "%s", kTestCharDef);
  }
  game_.gameCoord = CoordSpace{320.0f, 240.0f, 0.75f, 159.0f, 119.0f};
  // Empty hooks bring back the real loading and freeing. This has to happen while nothing is
  // loaded, since a character must be freed by the partner of the function that made it.
  cache_.hooks = CharCacheHooks{};
  Queue({0, 1});
  ASSERT_EQ(PrecacheStart(&ps_), 1);
  // The inner block releases the mutex before the writes and the yield. Held through the whole
  // pass, it would keep the thread from setting done.
  for (int n = 0;; n++) {
    {
      std::lock_guard<std::mutex> lock(ps_.mutex);
      if (ps_.done) break;
    }
    // These writes take no lock. They can run beside the load because the thread collects its own
    // texts until PrecacheWait.
    ErrorTextSetf("frame %d", n);
    LibErrorTextSet("main");
    ClipboardAppendText(clip_, "tick\n");
    std::this_thread::yield();
  }
  PrecacheWait(&ps_);
  // A search from position 0 that returns 0 means that the text begins with "frame ", so the load
  // has not replaced the main thread's last message.
  EXPECT_EQ(std::string(ErrorTextGet()).rfind("frame ", 0), 0u) << ErrorTextGet();
  for (int i = 0; i < 2; i++) {
    ASSERT_TRUE(Loaded(i)) << ErrorTextGet();
    EXPECT_STREQ(CharCacheDef(&cache_, i)->name, kTestCharName);
    EXPECT_EQ(CharCacheUseCount(&cache_, i), 0);
  }
}

}  // namespace
