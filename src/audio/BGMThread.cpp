// The music thread: the command queue, its posters and the thread loop.
#include "audio/BGMThread.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "audio/BGM.h"
#include "audio/BGMLocal.h"
#include "core/Log.h"

// Indexed by the BGMCMD_* value, so the order must follow the enum: entry 8 is the global pause
// and entry 10 keeps the place of the unused code.
const char *const BGMCommandNames[BGMCMD_COUNT] = {
    "load",   "load and start", "stop and unload", "start",  "stop",       "pause", "prebuffer",
    "resume", "global pause",   "global resume",   "unused", "set volume", "mute",  "quit"};
static_assert(sizeof(BGMCommandNames) / sizeof(BGMCommandNames[0]) == BGMCMD_COUNT,
              "a name for every music command");

namespace {

// The queue is guarded by queueMutex and the published status by statusMutex. Flags that cross
// threads, such as wake and running, go through load and store instead.
BGMThreadState g_state;

void SdlHookMusic(BGMMixFn fn, void *user) { Mix_HookMusic(fn, user); }
void SdlLock(void) { SDL_LockAudio(); }
void SdlUnlock(void) { SDL_UnlockAudio(); }
const BGMAudioHooks kSdlHooks = {SdlHookMusic, SdlLock, SdlUnlock};

BGMAudioHooks g_hooks = kSdlHooks;

// The payload is a union, so req is a pointer to free only when ownsPayload is set. Clearing both
// fields makes a second call on the same entry harmless.
void FreePayload(BGMCommand *c) {
  if (c->ownsPayload) free(c->payload.req);
  c->ownsPayload = 0;
  c->payload.req = NULL;
}

// Posts under the queue mutex, then wakes the thread.
int PostLocked(int command, BGMPayload payload, int owns) {
  BGMThreadState *s = &g_state;
  int r;
  {
    std::lock_guard<std::mutex> lock(s->queueMutex);
    // The tick is read under the lock, so no other locked post can slip in between the stamp and
    // the queueing.
    r = BGMPostCommand(BGMTickNow(), command, payload, owns);
  }
  // The mutex is already released here, so the woken thread does not run straight into it.
  BGMWake();
  return r;
}

int PostInt(int command, int value) {
  BGMPayload p;
  p.bits = value;
  return PostLocked(command, p, 0);
}

// Queues a private copy, so the caller's spec may go away after the return. With locked set the
// caller holds the queue mutex and time is the stamp; with 0 the time argument is ignored and
// PostLocked stamps the command itself.
int PostSpec(int command, const BGMSpec *req, int time, int locked) {
  BGMSpec *copy = (BGMSpec *)malloc(sizeof *copy);
  if (!copy) {
    OutOfMemoryFlagSet(1);
    return 1;
  }
  if (req) {
    *copy = *req;
    // Ends the path at its last slot, even if the caller's string filled the array.
    copy->path[BGM_PATH_MAX] = 0;
  } else {
    // A NULL request still queues a command, with an all-zero spec.
    memset(copy, 0, sizeof *copy);
  }
  BGMPayload p;
  p.req = copy;
  // The mutex is not recursive: going through PostLocked while the caller holds it would deadlock.
  int r = locked ? BGMPostCommand(time, command, p, 1) : PostLocked(command, p, 1);
  // A refused post leaves the copy here. After a 0 it belongs to the queue entry, and FreePayload
  // releases it.
  if (r) free(copy);
  return r;
}

// Publishes the player's state as a copy, so that BGMThreadGetStatus can answer from other threads
// without touching the player.
void UpdateStatus(void) {
  BGMThreadState *s = &g_state;
  BGMPlayer *p = s->player;
  std::lock_guard<std::mutex> lock(s->statusMutex);
  BGMThreadStatus *st = &s->status;
  st->loaded = p ? BGMPlayerLoaded(p) : 0;
  st->playing = p ? p->playing : 0;
  st->pauseReasons = p ? p->pauseReasons : 0;
  st->muted = s->muted.load();
  st->hooked = s->hooked;
  st->volume = s->lastVolume;
  st->playedSerial = s->playedSerial.load();
  memcpy(st->path, p ? p->req.path : "", p ? sizeof st->path : 1);
}

// Runs without the queue mutex, so a slow load does not block posters. BGMThreadPass frees the
// payload right after this returns, so the spec is only borrowed and its pointer must not be kept.
void HandleCommand(BGMCommand *c) {
  BGMThreadState *s = &g_state;
  switch (c->command) {
    case BGMCMD_LOAD:
      BGMDoLoad(c->payload.req);
      break;
    case BGMCMD_LOAD_AND_START:
      BGMDoLoadAndStart(c->payload.req);
      break;
    case BGMCMD_STOP_UNLOAD:
      // With nothing loaded the command has no effect; otherwise the music stops before its data
      // is unloaded.
      if (s->player && BGMPlayerLoaded(s->player)) {
        BGMDoStop();
        BGMPlayerUnload(s->player);
      }
      break;
    case BGMCMD_START:
      BGMDoStart();
      break;
    case BGMCMD_STOP:
      BGMDoStop();
      break;
    case BGMCMD_PAUSE:
      BGMDoPause(c->payload.bits);
      break;
    case BGMCMD_PREBUFFER:
      BGMDoPrebuffer();
      break;
    case BGMCMD_RESUME:
      BGMDoResume(c->payload.bits);
      break;
    case BGMCMD_GLOBAL_PAUSE:
      // The bits are also kept outside the player, where BGMPostFocus looks them up. Posting 4
      // sets that bit, and a global resume with 4 clears it while leaving the other reasons in
      // place.
      s->globalReasons.fetch_or(c->payload.bits);
      BGMDoPause(c->payload.bits);
      break;
    case BGMCMD_GLOBAL_RESUME:
      s->globalReasons.fetch_and(~c->payload.bits);
      BGMDoResume(c->payload.bits);
      break;
    case BGMCMD_SET_VOLUME:
      BGMDoSetVolume(c->payload.value);
      break;
    case BGMCMD_MUTE:
      if (s->player && s->player->playing) {
        s->muted.store(c->payload.bits);
        BGMApplyMute(s->player, c->payload.bits);
      }
      break;
    case BGMCMD_QUIT:
      // Only raises the flag: the rest of the batch is still handled, and the pass returns 1
      // afterwards.
      s->quit = 1;
      break;
    default:
      LogPrintf("Invalid BGM command: %d\n", c->command);
      break;
  }
}

void ThreadCleanup(void) {
  BGMThreadState *s = &g_state;
  s->running.store(0);
  // The hook runs on the audio thread and reads the ring, so it must be gone before the ring is
  // freed below.
  if (s->hooked) {
    LogPrintf("Cleaning up mixer callback...");
    BGMUnhookMixer();
  }
  {
    std::lock_guard<std::mutex> lock(s->queueMutex);
    for (int i = 0; i < s->queueCount; i++) FreePayload(&s->queue[i]);
    s->queueCount = 0;
  }
  s->eventCount = 0;
  BGMPlayerFree(s->player);
  s->player = NULL;
  // Runs after the player pointer is cleared, so the status reports nothing loaded instead of the
  // last music.
  UpdateStatus();
  BlockRingFree(s->ring);
  s->ring = NULL;
  BGMTimingReport();
  free(s->timings);
  s->timings = NULL;
}

void ThreadMain(std::mutex *hsMutex, std::condition_variable *hsCond, int *started) {
  {
    // Signalled under the lock: the starter destroys the handshake as soon as
    // it wakes.
    std::lock_guard<std::mutex> lock(*hsMutex);
    *started = 1;
    hsCond->notify_one();
  }
  while (!BGMThreadPass(1)) {
  }
  // Cleanup runs on the music thread itself, so once join returns in BGMThreadStop, the player and
  // the ring are already freed.
  ThreadCleanup();
}

// Resets the shared state for a new run. Returns 2 when already running or without a format, 3 for
// an unusable frame size or buffer length, and 1 when memory runs out.
int Setup(const AudioFormat *output, int bufferFrames) {
  BGMThreadState *s = &g_state;
  if (s->running.load() || !output) return 2;
  int frameBytes = AudioFrameBytes(output);
  // The upper limit of 1048576 frames keeps the product below small: with 4-byte frames it is at
  // most 4 MiB, far inside an int.
  if (frameBytes <= 0 || bufferFrames <= 0 || bufferFrames > (1 << 20)) return 3;
  int payload = frameBytes * bufferFrames;
  s->output = *output;
  // The hooks are copied once per start, so a later BGMSetAudioHooks does not reach a running
  // thread.
  s->hooks = g_hooks;
  s->queueCount = 0;
  s->wake.store(0);
  s->commandsLeft = 0;
  s->nextSerial = 0;
  s->playedSerial.store(0);
  s->eventCount = 0;
  s->globalReasons.store(0);
  s->muted.store(0);
  s->hooked = 0;
  s->quit = 0;
  s->calls.store(0);
  s->lastOddLength = 0;
  s->lastVolume = -1;
  s->timings = (int64_t *)calloc(BGM_TIMING_SLOTS, sizeof(int64_t));
  // Each block is 4 bytes larger than its sound: 2048 frames of 4 bytes give 8192 bytes of payload
  // and blocks of 8196.
  s->ring = BlockRingNew(payload + 4);
  s->player = BGMPlayerCreate(payload);
  // One failed allocation undoes all three and leaves the pointers NULL, so a later start begins
  // afresh.
  if (!s->timings || !s->ring || !s->player) {
    free(s->timings);
    s->timings = NULL;
    BlockRingFree(s->ring);
    s->ring = NULL;
    BGMPlayerFree(s->player);
    s->player = NULL;
    OutOfMemoryFlagSet(1);
    return 1;
  }
  UpdateStatus();
  return 0;
}

}  // namespace

BGMThreadState *BGMState(void) { return &g_state; }

// In manual mode no thread object exists, so this is 0 even while BGMThreadPass runs on the
// caller's thread.
int BGMOnMusicThread(void) {
  return g_state.thread.joinable() && g_state.thread.get_id() == std::this_thread::get_id();
}

void BGMSetAudioHooks(const BGMAudioHooks *hooks) { g_hooks = hooks ? *hooks : kSdlHooks; }

void BGMAudioLock(void) {
  if (g_state.hooks.lock) g_state.hooks.lock();
}

void BGMAudioUnlock(void) {
  if (g_state.hooks.unlock) g_state.hooks.unlock();
}

// ---- posting ---------------------------------------------------------------

void BGMQueueLock(void) { g_state.queueMutex.lock(); }
void BGMQueueUnlock(void) { g_state.queueMutex.unlock(); }

// The flag is set before the notify, so a wake that arrives while the thread is busy is not lost:
// the next pass sees it and skips the sleep.
void BGMWake(void) {
  g_state.wake.store(1);
  g_state.wakeCond.notify_one();
}

int BGMPostCommand(int time, int command, BGMPayload payload, int owns) {
  BGMThreadState *s = &g_state;
  if (s->queueCount >= BGM_QUEUE_CAPACITY) {
    LogPrintf("BGM command queue capacity exceeded at time %ld", (long)time);
    return 1;
  }
  BGMCommand *c = &s->queue[s->queueCount++];
  c->command = command;
  c->time = time;
  c->payload = payload;
  c->ownsPayload = owns;
  return 0;
}

int BGMPostLoad(const BGMSpec *req, int time) { return PostSpec(BGMCMD_LOAD, req, time, 1); }
int BGMPostLoadAndPlay(const BGMSpec *req, int time) { return PostSpec(BGMCMD_LOAD_AND_START, req, time, 1); }

int BGMPostStop(int time) {
  BGMPayload p;
  p.req = NULL;
  return BGMPostCommand(time, BGMCMD_STOP_UNLOAD, p, 0);
}

int BGMPostPrebuffer(int time) {
  BGMPayload p;
  p.req = NULL;
  return BGMPostCommand(time, BGMCMD_PREBUFFER, p, 0);
}

int BGMPostMute(int muted, int time) {
  BGMPayload p;
  p.bits = muted;
  return BGMPostCommand(time, BGMCMD_MUTE, p, 0);
}

// Stops at the first later stamp, even if older ones follow: with stamps 5, 7, 3 and time 5 only
// the first entry goes.
void BGMDropCommands(int time) {
  BGMThreadState *s = &g_state;
  int n = 0;
  while (n < s->queueCount && s->queue[n].time <= time) FreePayload(&s->queue[n++]);
  memmove(s->queue, s->queue + n, (size_t)(s->queueCount - n) * sizeof s->queue[0]);
  s->queueCount -= n;
}

void BGMPause(void) {
  if (BGMIsRunning()) PostInt(BGMCMD_PAUSE, BGM_PAUSE_GAME);
}

void BGMResume(void) {
  if (BGMIsRunning()) PostInt(BGMCMD_RESUME, BGM_PAUSE_GAME);
}

void BGMSetVolume(double volume) {
  if (!BGMIsRunning()) return;
  BGMPayload p;
  // Exactly -1 passes through, while other negative values become 0, so -5 is silence. There is no
  // upper limit here.
  p.value = volume == -1 ? -1 : (volume < 0 ? 0 : volume);
  PostLocked(BGMCMD_SET_VOLUME, p, 0);
}

int BGMLoad(const BGMSpec *req) { return BGMIsRunning() ? PostSpec(BGMCMD_LOAD, req, 0, 0) : 1; }

int BGMLoadAndPlay(const BGMSpec *req) {
  return BGMIsRunning() ? PostSpec(BGMCMD_LOAD_AND_START, req, 0, 0) : 1;
}

void BGMPrebuffer(void) {
  if (BGMIsRunning()) PostInt(BGMCMD_PREBUFFER, 0);
}

void BGMStop(void) {
  if (BGMIsRunning()) PostInt(BGMCMD_STOP_UNLOAD, 0);
}

// Posts only when the focus change alters the state last set by the thread: a gain while bit 4 is
// clear queues nothing, and neither does a second loss once the first pause has been handled.
void BGMPostFocus(int gained) {
  if (!BGMIsRunning()) return;
  BGMThreadState *s = &g_state;
  int mode = BGMBackgroundMode();
  int posted = 0;
  {
    std::lock_guard<std::mutex> lock(s->queueMutex);
    int time = BGMTickNow();
    BGMPayload p;
    if (mode == BGM_BACKGROUND_PAUSE) {
      int away = s->globalReasons.load() & BGM_PAUSE_FOCUS;
      if (gained ? away : !away) {
        p.bits = BGM_PAUSE_FOCUS;
        posted = !BGMPostCommand(time, gained ? BGMCMD_GLOBAL_RESUME : BGMCMD_GLOBAL_PAUSE, p, 0);
      }
    } else if (mode == BGM_BACKGROUND_MUTE) {
      int muted = s->muted.load();
      // BGMPostMute expects the mutex to be held, as it is here; the PostLocked helpers would take
      // it again.
      if (gained ? muted : !muted) posted = !BGMPostMute(gained ? 0 : 1, time);
    }
  }
  if (posted) BGMWake();
}

int BGMGlobalPauseReasons(void) { return g_state.globalReasons.load(); }
int BGMMuteState(void) { return g_state.muted.load(); }

// ---- start and stop ----------------------------------------------------------

int BGMThreadInit(const AudioFormat *output, int bufferFrames) {
  int r = Setup(output, bufferFrames);
  if (r) return r;
  BGMThreadState *s = &g_state;
  s->manual = 0;
  // Set before the thread exists, because a store after the start could overwrite the 0 that
  // ThreadCleanup writes.
  s->running.store(1);
  std::mutex hsMutex;
  std::condition_variable hsCond;
  int started = 0;
  // Held while the thread is created, so ThreadMain cannot signal until the wait below releases
  // it. The started flag guards against spurious wakeups.
  std::unique_lock<std::mutex> lock(hsMutex);
  s->thread = std::thread(ThreadMain, &hsMutex, &hsCond, &started);
  hsCond.wait(lock, [&] { return started != 0; });
  return 0;
}

int BGMThreadInitManual(const AudioFormat *output, int bufferFrames) {
  int r = Setup(output, bufferFrames);
  if (r) return r;
  g_state.manual = 1;
  g_state.running.store(1);
  return 0;
}

int BGMThreadStop(void) {
  BGMThreadState *s = &g_state;
  // The joinable test covers a thread whose loop has ended but which has not been joined yet.
  if (!s->running.load() && !s->thread.joinable()) return 1;
  {
    std::lock_guard<std::mutex> lock(s->queueMutex);
    // Queued commands are dropped, so a pending load cannot delay the quit. It also guarantees
    // room for the quit command.
    for (int i = 0; i < s->queueCount; i++) FreePayload(&s->queue[i]);
    s->queueCount = 0;
    BGMPayload p;
    p.req = NULL;
    BGMPostCommand(-1, BGMCMD_QUIT, p, 0);
  }
  BGMWake();
  if (s->manual) {
    while (!BGMThreadPass(0)) {
    }
    ThreadCleanup();
    s->manual = 0;
    return 0;
  }
  // Joining is also needed for a restart: assigning a new std::thread over a joinable one
  // terminates the program.
  if (s->thread.joinable()) s->thread.join();
  return 0;
}

// Sleeps if idle, then handles due end events, one batch of commands and at most one ring block,
// in that order. Filling a single block per pass keeps new commands from waiting behind a long
// decode.
int BGMThreadPass(int mayWait) {
  BGMThreadState *s = &g_state;
  BlockRing *ring = s->ring;
  // Only the front event is tested, so serials must be stored in rising order. An event with
  // serial 12 stays pending while playedSerial is 11.
  auto readyEvent = [s] { return s->eventCount > 0 && s->events[0].serial <= s->playedSerial.load(); };
  int room = !ring->fillIdle.load() && ring->freeBytes.load() >= ring->blockSize;
  if (mayWait && !s->wake.load() && !s->commandsLeft && !readyEvent() && !room) {
    std::unique_lock<std::mutex> lock(s->queueMutex);
    // The predicate watches only wake. A due event or new ring space is noticed after 16 ms at the
    // latest.
    s->wakeCond.wait_for(lock, std::chrono::milliseconds(16), [s] { return s->wake.load() != 0; });
  }
  // Cleared before the queue is read: a post that comes in later sets it again, and the next pass
  // does not sleep.
  s->wake.store(0);

  while (readyEvent()) {
    int kind = s->events[0].kind;
    s->eventCount--;
    memmove(s->events, s->events + 1, (size_t)s->eventCount * sizeof s->events[0]);
    if (kind == 1) BGMDoStop();
  }

  // Take the batch out of the queue, so posters never wait for a file to load.
  BGMCommand batch[BGM_QUEUE_CAPACITY];
  int n = 0;
  {
    std::lock_guard<std::mutex> lock(s->queueMutex);
    if (s->queueCount > 0) {
      int t = s->queue[0].time;
      // A batch is the leading run with one stamp: with 10, 10, 12 the first two are handled now
      // and the third on the next pass. The entries are copied out with their payload ownership,
      // so the queue must not free them.
      while (n < s->queueCount && s->queue[n].time == t) {
        batch[n] = s->queue[n];
        n++;
      }
      // Only the handled commands leave: an earlier-stamped one behind them
      // (the game tick starts again each match) is still served next pass.
      memmove(s->queue, s->queue + n, (size_t)(s->queueCount - n) * sizeof s->queue[0]);
      s->queueCount -= n;
    }
    // Makes the next pass skip the sleep while entries remain, since wake has already been
    // cleared.
    s->commandsLeft = s->queueCount > 0;
  }
  for (int i = 0; i < n; i++) {
    HandleCommand(&batch[i]);
    FreePayload(&batch[i]);
  }
  if (n) UpdateStatus();
  if (s->quit) return 1;

  ring = s->ring;
  // Tested again, because the commands just handled may have changed whether the ring should be
  // filled.
  if (!ring->fillIdle.load() && ring->freeBytes.load() >= ring->blockSize) {
    unsigned char *block = ring->data + ring->writeOffset;
    int bytes = ring->blockSize - ring->writeOffset % ring->blockSize;
    // The offset wraps at the end of the ring: with 32 blocks of 8196 bytes, the block at 254076
    // is followed by offset 0.
    ring->writeOffset = (ring->writeOffset + bytes) % ring->total;
    ring->freeBytes.fetch_sub(ring->blockSize);
    BGMFillBlock(block, bytes);
  }
  UpdateStatus();
  return 0;
}

void BGMThreadGetStatus(BGMThreadStatus *out) {
  if (!out) return;
  // The caller gets the state as of the last UpdateStatus, copied whole under the lock so its
  // fields belong together.
  std::lock_guard<std::mutex> lock(g_state.statusMutex);
  *out = g_state.status;
}
