// The precache thread: loads queued characters into the character cache in
// the background while the main thread runs screens and rounds, so that the
// next match starts without load time. One mutex guards the thread state, the
// run flags and the queue; the cache itself is shared through its atomics, and
// the main thread loads or frees characters only after PrecacheWait or
// PrecacheCancel.
#pragma once

#include <cstdint>
#include <mutex>
#include <thread>

#include "core/Log.h"

struct CharCache;
struct Clipboard;
struct TeamEntry;
struct TeamSides;

enum {
  PRECACHE_QUEUE_MAX = 4,      // indices the queue holds; one more word ends it with -1
  PRECACHE_HELD_MAX = 4,       // uses a run keeps until its end; later ones go back at once
  PRECACHE_STAMP_BONUS = 4,    // added to the stamp of a character about to be needed
  PRECACHE_NEXT_TEAM_MAX = 12  // indices the arcade order gives for one team
};

enum PrecacheThreadState {
  PRECACHE_THREAD_IDLE = 0,
  PRECACHE_THREAD_STARTED = 1,       // set by the new thread
  PRECACHE_THREAD_ACKNOWLEDGED = 2,  // set by PrecacheStart
  PRECACHE_THREAD_WORKING = 3,       // set by the thread
  PRECACHE_THREAD_STATE_COUNT
};
extern const char *const PrecacheThreadStateNames[PRECACHE_THREAD_STATE_COUNT];

// What the queueing of the next arcade opponents asks the front end.
// The front end installs both (its human side and ArcadeGetNextTeam) and sets PrecacheState.teams.
struct PrecacheHooks {
  // The game variables' human side, 1 or 2; 0 none. None when NULL.
  int (*humanSide)(void);
  // The next opponent team's select-list indices (at most PRECACHE_NEXT_TEAM_MAX)
  // into indices -> their count. No team when NULL.
  int (*nextTeam)(int skipCurrent, int32_t *indices);
};

struct PrecacheState {
  int32_t enabled;      // [Misc] "precache"; 0: every operation does nothing
  std::mutex mutex;     // guards the five fields below, on both threads
  int32_t running;      // from a successful PrecacheStart until PrecacheWait saw the run end
  int32_t threadState;  // PrecacheThreadState
  int32_t done;         // the run has ended
  int32_t cancel;       // end the run after the character being loaded
  int32_t queue[PRECACHE_QUEUE_MAX + 1];  // select-list indices in request order, then -1

  CharCache *cache;        // where the run loads
  const TeamSides *teams;  // the opponent side's first entry bounds the next arcade team
  PrecacheHooks hooks;
  std::thread thread;      // the run's thread; joined before the next run and at shut-down
  ThreadErrorTexts texts;  // the run's own error texts and clipboard notes
  int32_t failed;          // the run ended on a load failure (texts.errorText says why)
};

// Sets up an idle state over cache with an empty queue -> 1; 0 when the run's
// note clipboard cannot be made. enabled 0 switches every operation off.
int PrecacheInit(PrecacheState *ps, CharCache *cache, int enabled);
// Adds index to a -1-ended queue of at most PRECACHE_QUEUE_MAX -> 1 added,
// 2 already queued, 0 full. The caller holds the mutex.
int PrecacheQueueAdd(int32_t *queue, int index);
// Restamps a loaded character (counter + 4) or queues it -> 1, or 0 when
// precaching is off or the queue is full. Hold the mutex while a run may be under way.
int PrecacheQueueSlot(PrecacheState *ps, int index);
// PrecacheQueueSlot for every member of entry, under the mutex -> 1, or 0
// when precaching is off or the queue filled up.
int PrecacheQueueTeam(PrecacheState *ps, const TeamEntry *entry);
// Queues the next arcade opponent team (after the current one with
// skipCurrent) -> 1 when all are loaded or queued or there is no human side.
// Hold the mutex while a run may be under way.
int PrecacheQueueNextOpponents(PrecacheState *ps, int skipCurrent);
// Starts a run over the queue -> 1 when a run is under way on return, 0 when
// precaching is off, the queue is empty or no thread could be made.
int PrecacheStart(PrecacheState *ps);
// Returns when no run is under way; a failed run's error text is appended
// to ErrorText and its clipboard notes go to the debug clipboard.
void PrecacheWait(PrecacheState *ps);
// Ends a run after the character being loaded, dropping the rest of the
// queue, and waits for it.
void PrecacheCancel(PrecacheState *ps);
// One run's thread body: loads the queue's characters until it is empty,
// cancelled or a load fails, then gives back every use it took.
void PrecacheThread(PrecacheState *ps);
// Cancels any run and joins its thread: call before the cache is cleared.
// The state can be initialised again afterwards.
void PrecacheShutdown(PrecacheState *ps);
