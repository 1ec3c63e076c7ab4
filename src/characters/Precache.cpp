// The precache thread: its queue, the start handshake, one run's loads and
// the waits of the main thread.
#include "characters/Precache.h"

#include <chrono>
#include <system_error>

#include "characters/CharCache.h"
#include "characters/Team.h"
#include "core/Containers.h"

const char *const PrecacheThreadStateNames[PRECACHE_THREAD_STATE_COUNT] = {"idle", "started", "acknowledged",
                                                                           "working"};
static_assert(sizeof PrecacheThreadStateNames / sizeof PrecacheThreadStateNames[0] ==
                  PRECACHE_THREAD_STATE_COUNT,
              "one name per thread state");

namespace {

enum { kNoteLines = 16 };

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Notes the run's first use of index; a use it already holds, or one beyond
// what it keeps, goes back at once, so the run gives back every use it took.
void HoldUse(PrecacheState *ps, int32_t *held, int *count, int index) {
  for (int i = 0; i < *count; i++)
    if (held[i] == index) {
      CharCacheRelease(ps->cache, index, PRECACHE_STAMP_BONUS);
      return;
    }
  if (*count >= PRECACHE_HELD_MAX) {
    CharCacheRelease(ps->cache, index, PRECACHE_STAMP_BONUS);
    return;
  }
  held[(*count)++] = index;
}

// Hands an ended run's messages to the main thread's texts. Main thread, with
// the mutex held, after the run's end was seen.
void CollectRunTexts(PrecacheState *ps) {
  if (ps->failed) ErrorTextAppend(ps->texts.errorText);
  ps->failed = 0;
  ps->texts.errorText[0] = '\0';
  ps->texts.libErrorText[0] = '\0';
  Clipboard *notes = ps->texts.clipboard;
  if (!notes) return;
  int lines = ClipboardLineCount(notes);
  if (lines == 1 && !ClipboardLine(notes, 0)[0]) return;
  if (Clipboard *shared = DebugClipboardGet()) {
    for (int i = 0; i < lines; i++) {
      ClipboardAppendText(shared, ClipboardLine(notes, i));
      if (i + 1 < lines) ClipboardAppendText(shared, "\n");
    }
  }
  ClipboardPrint(notes, "%s", "");
}

// Joins the thread of an ended run. Main thread, without the mutex.
void JoinEnded(PrecacheState *ps) {
  if (ps->thread.joinable()) ps->thread.join();
}

}  // namespace

int PrecacheInit(PrecacheState *ps, CharCache *cache, int enabled) {
  if (!ps) return 0;
  ps->enabled = enabled ? 1 : 0;
  ps->running = 0;
  ps->threadState = PRECACHE_THREAD_IDLE;
  ps->done = 0;
  ps->cancel = 0;
  for (int32_t &q : ps->queue) q = -1;
  ps->cache = cache;
  ps->failed = 0;
  ps->texts.noLog = 1;  // the loaders' progress lines would split the main thread's
  ps->texts.errorText[0] = '\0';
  ps->texts.libErrorText[0] = '\0';
  if (!ps->texts.clipboard) ps->texts.clipboard = ClipboardCreate(kNoteLines);
  if (!ps->texts.clipboard) {
    ErrorTextSet("Can't create the precache thread's note clipboard");
    ps->enabled = 0;
    return 0;
  }
  return 1;
}

int PrecacheQueueAdd(int32_t *queue, int index) {
  int n = 0;
  for (; n < PRECACHE_QUEUE_MAX && queue[n] != -1; n++)
    if (queue[n] == index) return 2;
  if (n >= PRECACHE_QUEUE_MAX) return 0;
  queue[n] = index;
  queue[n + 1] = -1;
  return 1;
}

int PrecacheQueueSlot(PrecacheState *ps, int index) {
  if (!ps || !ps->enabled) return 0;
  if (CharCacheDef(ps->cache, index)) {
    // About to be needed: outlast the next releases when the cache evicts.
    int counter = CacheStampCounter.load(std::memory_order_relaxed);
    CharCacheSetStamp(ps->cache, index, counter + PRECACHE_STAMP_BONUS);
    return 1;
  }
  return PrecacheQueueAdd(ps->queue, index) != 0;
}

int PrecacheQueueTeam(PrecacheState *ps, const TeamEntry *entry) {
  if (!ps || !ps->enabled || !entry) return 0;
  std::lock_guard<std::mutex> lock(ps->mutex);
  int count = entry->memberCount < TEAM_MAX_MEMBERS ? entry->memberCount : TEAM_MAX_MEMBERS;
  for (int i = 0; i < count; i++) {
    int index = entry->members[i].selectIndex;
    if (index == -1) continue;
    if (!PrecacheQueueSlot(ps, index)) return 0;
  }
  return 1;
}

int PrecacheQueueNextOpponents(PrecacheState *ps, int skipCurrent) {
  if (!ps) return 0;
  int human = ps->hooks.humanSide ? ps->hooks.humanSide() : 0;
  if (human == 0) return 1;
  int32_t indices[PRECACHE_NEXT_TEAM_MAX];
  int n = ps->hooks.nextTeam ? ps->hooks.nextTeam(skipCurrent, indices) : 0;
  if (n < 0) n = 0;
  if (n > PRECACHE_NEXT_TEAM_MAX) n = PRECACHE_NEXT_TEAM_MAX;
  if (ps->teams && (human == 1 || human == 2)) {
    int members = ps->teams->sides[2 - human].entries[0].memberCount;
    if (n > members) n = members < 0 ? 0 : members;
  }
  for (int i = 0; i < n; i++)
    if (!PrecacheQueueSlot(ps, indices[i])) return 0;
  return 1;
}

int PrecacheStart(PrecacheState *ps) {
  if (!ps || !ps->enabled) return 0;
  std::unique_lock<std::mutex> lock(ps->mutex);
  if (ps->threadState == PRECACHE_THREAD_ACKNOWLEDGED || ps->threadState == PRECACHE_THREAD_WORKING) return 1;
  if (ps->queue[0] == -1) return 0;
  if (ps->threadState == PRECACHE_THREAD_IDLE) {
    if (ps->thread.joinable()) {
      // A run that ended without a wait: its thread has made its last change.
      lock.unlock();
      JoinEnded(ps);
      lock.lock();
    }
    if (ps->running && ps->done) CollectRunTexts(ps);
    ps->failed = 0;
    try {
      ps->thread = std::thread(PrecacheThread, ps);
    } catch (const std::system_error &) {
      return 0;  // loads happen on the main thread when needed
    }
  }
  ps->running = 1;
  ps->done = 0;
  ps->cancel = 0;
  lock.unlock();

  for (;;) {
    lock.lock();
    int state = ps->threadState;
    if (state == PRECACHE_THREAD_STARTED) break;
    lock.unlock();
    std::this_thread::yield();
  }
  ps->threadState = PRECACHE_THREAD_ACKNOWLEDGED;
  return 1;
}

void PrecacheThread(PrecacheState *ps) {
  ErrorTextBindThread(&ps->texts);
  std::unique_lock<std::mutex> lock(ps->mutex);
  ps->threadState = PRECACHE_THREAD_STARTED;
  lock.unlock();
  for (;;) {
    SleepMs(1);
    lock.lock();
    if (ps->threadState != PRECACHE_THREAD_STARTED) break;
    lock.unlock();
  }
  ps->threadState = PRECACHE_THREAD_WORKING;

  int32_t held[PRECACHE_HELD_MAX];
  int heldCount = 0;
  while (ps->queue[0] != -1) {
    int index = ps->queue[0];
    lock.unlock();
    int failed = 0;
    if (CharCacheCanLoad(ps->cache)) {  // the thread never raises the limit
      if (CharCacheGet(ps->cache, index)) {
        HoldUse(ps, held, &heldCount, index);
      } else {
        ErrorTextAppend("\nError while precaching");
        failed = 1;
      }
    }
    lock.lock();
    if (failed) ps->failed = 1;
    if (failed || ps->cancel) {
      ps->queue[0] = -1;
      break;
    }
    for (int i = 0; i < PRECACHE_QUEUE_MAX; i++) ps->queue[i] = ps->queue[i + 1];
    ps->queue[PRECACHE_QUEUE_MAX] = -1;
  }

  for (int i = 0; i < heldCount; i++) CharCacheRelease(ps->cache, held[i], PRECACHE_STAMP_BONUS);
  ErrorTextBindThread(nullptr);
  ps->done = 1;
  ps->cancel = 0;
  ps->threadState = PRECACHE_THREAD_IDLE;
}

void PrecacheWait(PrecacheState *ps) {
  if (!ps || !ps->enabled) return;
  std::unique_lock<std::mutex> lock(ps->mutex);
  if (ps->running) {
    while (!ps->done) {
      lock.unlock();
      SleepMs(5);
      lock.lock();
    }
    // done is the thread's last change; joining now takes no time.
    lock.unlock();
    JoinEnded(ps);
    lock.lock();
    CollectRunTexts(ps);
  }
  ps->running = 0;
  ps->done = 0;
  ps->cancel = 0;
}

void PrecacheCancel(PrecacheState *ps) {
  if (!ps || !ps->enabled) return;
  {
    std::lock_guard<std::mutex> lock(ps->mutex);
    if (ps->running) ps->cancel = 1;
  }
  PrecacheWait(ps);
}

void PrecacheShutdown(PrecacheState *ps) {
  if (!ps) return;
  PrecacheCancel(ps);
  JoinEnded(ps);
  ps->enabled = 0;
  ClipboardFree(ps->texts.clipboard);
  ps->texts.clipboard = nullptr;
}
