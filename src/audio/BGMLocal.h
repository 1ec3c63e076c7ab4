// What the music registry, thread, player and ring share.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "audio/BGMThread.h"

struct AudioConverter;
struct MFstream;

// ---- the music converter factory (registry start-up, player) --------------

// Sets up the resampler for quality and the factory towards the output
// format -> 1 / 0.
int BGMConverterFactoryNew(const AudioFormat *output, int framesPerCall, int quality);
void BGMConverterFactoryFree(void);
// A converter from in to the output format, or NULL.
AudioConverter *BGMConverterCreate(const AudioFormat *in);

// ---- the ring --------------------------------------------------------------

struct BlockRing {
  unsigned char *data;
  int blockSize;               // 4 + payload bytes
  int blockCount;              // 32
  int total;                   // blockSize * blockCount
  int readOffset;              // the hook's
  int writeOffset;             // the thread's
  std::atomic<int> filled;     // payload bytes written since the reset
  std::atomic<int> freeBytes;  // taken before a write, given back after a play
  // Blocks written and taken since the reset: counted apart so the hook never
  // lags one block behind the writer nor takes a block twice.
  std::atomic<int> written;
  std::atomic<int> taken;
  std::atomic<int> hookPaused;  // the hook plays silence and takes nothing
  std::atomic<int> fillIdle;    // the thread writes nothing
  int partOffset;               // the hook's: payload bytes of the current block already played, -1 none
};

BlockRing *BlockRingNew(int blockSize);
void BlockRingFree(BlockRing *ring);
// Offsets 0, counters 0, data cleared, free = total. Under the audio lock.
void BGMRingReset(BlockRing *ring);

// ---- the player ------------------------------------------------------------

struct BGMPlayer {
  BGMSpec req;  // empty path: nothing loaded
  MFstream *file;
  const BGMSubsystem *sub;
  void *inst;
  BGMLoadResult load;
  int pauseReasons;
  double volume;
  int playing;
  int muted;
  AudioConverter *conv;
  unsigned char *scratch;
  int scratchCapacity;
  int scratchFill;
  int inputBytes;  // bytes of the converter's input capacity
  int payloadBytes;
  int formatChange;
  BGMStreamCallbacks stream;
};

struct BGMEndEvent {
  int kind;  // 1 end of music
  int serial;
  BGMPlayer *player;
};

// ---- the thread ------------------------------------------------------------

struct BGMThreadState {
  std::mutex queueMutex;
  BGMCommand queue[BGM_QUEUE_CAPACITY];
  int queueCount;
  std::atomic<int> wake;
  std::condition_variable wakeCond;  // with queueMutex
  int commandsLeft;                  // commands remained after the last pass

  BGMPlayer *player;
  BlockRing *ring;
  int nextSerial;  // serial of the last decoded block
  std::atomic<int> playedSerial;
  BGMEndEvent events[BGM_END_EVENTS_MAX];
  int eventCount;

  std::atomic<int> globalReasons;
  std::atomic<int> muted;
  std::atomic<int> running;
  int hooked;
  int quit;
  AudioFormat output;
  BGMAudioHooks hooks;

  int64_t *timings;  // BGM_TIMING_SLOTS hook durations
  std::atomic<int> calls;
  int lastOddLength;  // the hook's: the last length reported as unexpected

  std::thread thread;
  int manual;

  std::mutex statusMutex;
  BGMThreadStatus status;
  double lastVolume;
};

BGMThreadState *BGMState(void);
// 1 when the caller runs on the music thread.
int BGMOnMusicThread(void);

// The audio lock of the hooks.
void BGMAudioLock(void);
void BGMAudioUnlock(void);

// Player operations (music thread).
BGMPlayer *BGMPlayerCreate(int payloadBytes);
void BGMPlayerFree(BGMPlayer *p);
int BGMPlayerOpenFile(BGMPlayer *p, const BGMSpec *req);
int BGMPlayerStart(BGMPlayer *p, int reasons);
void BGMPlayerHalt(BGMPlayer *p);
void BGMPlayerUnload(BGMPlayer *p);
int BGMPlayerSetupConverter(BGMPlayer *p, const AudioFormat *decoded);
int BGMPlayerLoaded(const BGMPlayer *p);
// 0: nothing to do (same music playing), 1: empty req, 2: load it.
int BGMCompareSpec(const BGMPlayer *p, const BGMSpec *req);
int BGMDecodeInto(BGMPlayer *p, unsigned char *dst, int bytes, int *state);
void BGMFillBlock(unsigned char *block, int bytes);
void BGMPostEndEvent(void);
void FillSilence(unsigned char *buf, int bytes);
void BGMHookMixer(void);
void BGMUnhookMixer(void);
void BGMTimingReport(void);

// Command handlers (music thread).
int BGMDoLoad(const BGMSpec *req);
int BGMDoLoadAndStart(const BGMSpec *req);
int BGMDoUnload(void);
int BGMDoStart(void);
int BGMDoPrebuffer(void);
void BGMDoStop(void);
void BGMDoPause(int bits);
void BGMDoResume(int bits);
void BGMDoSetVolume(double volume);
void BGMApplyMute(BGMPlayer *p, int muted);
