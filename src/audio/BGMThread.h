// The music thread: a queue of 16 time-stamped commands posted by the main
// thread, one player driving the current music subsystem, and a ring of 32
// sound blocks that the thread fills with decoded music and SDL_mixer's
// music hook (on SDL's audio thread) plays, one block per call.
#pragma once

#include "audio/BGMPlugin.h"

enum BGMCommandCode {
  BGMCMD_LOAD = 0,            // owned BGMSpec: BGMDoLoad
  BGMCMD_LOAD_AND_START = 1,  // owned BGMSpec: BGMDoLoadAndStart
  BGMCMD_STOP_UNLOAD = 2,     // stop and unload a loaded music
  BGMCMD_START = 3,
  BGMCMD_STOP = 4,   // stop; the music stays loaded
  BGMCMD_PAUSE = 5,  // int reason bits
  BGMCMD_PREBUFFER = 6,
  BGMCMD_RESUME = 7,         // int reason bits
  BGMCMD_GLOBAL_PAUSE = 8,   // int reason bits
  BGMCMD_GLOBAL_RESUME = 9,  // int reason bits
  BGMCMD_UNUSED = 10,
  BGMCMD_SET_VOLUME = 11,  // double percent, -1 = the music's own
  BGMCMD_MUTE = 12,        // int muted
  BGMCMD_QUIT = 13,
  BGMCMD_COUNT
};
extern const char *const BGMCommandNames[BGMCMD_COUNT];

// Pause reasons (bits).
enum { BGM_PAUSE_GAME = 1, BGM_PAUSE_FOCUS = 4 };

enum { BGM_QUEUE_CAPACITY = 16, BGM_RING_BLOCKS = 32, BGM_END_EVENTS_MAX = 16, BGM_TIMING_SLOTS = 131072 };

union BGMPayload {
  BGMSpec *req;  // owned copy
  int bits;
  double value;
};

struct BGMCommand {
  int command;  // BGMCMD_*
  int time;     // game tick when posted
  BGMPayload payload;
  int ownsPayload;  // the BGMSpec is freed when the entry is dropped
};

// ---- posting (main thread; each does nothing unless the music runs) --------

void BGMPause(void);                     // pause, reason 1
void BGMResume(void);                    // resume, reason 1
void BGMSetVolume(double volume);        // max(volume, 0), or -1 unchanged
int BGMLoad(const BGMSpec *req);         // load a copy -> 0, 1 when the queue is full
int BGMLoadAndPlay(const BGMSpec *req);  // load and start a copy -> 0 / 1
void BGMPrebuffer(void);
void BGMStop(void);  // stop and unload

// The queue mutex, for callers that post several commands as one section
// with the BGMPost* helpers below; BGMWake after unlocking.
void BGMQueueLock(void);
void BGMQueueUnlock(void);
void BGMWake(void);
// Queues one command -> 0, or 1 (logged, nothing queued) when 16 are queued.
// Caller holds the queue mutex. An owned payload stays the caller's on 1.
int BGMPostCommand(int time, int command, BGMPayload payload, int owns);
// Post helpers; caller holds the queue mutex. -> 0, or 1 when the queue is full.
int BGMPostLoad(const BGMSpec *req, int time);
int BGMPostLoadAndPlay(const BGMSpec *req, int time);
int BGMPostStop(int time);
int BGMPostPrebuffer(int time);
int BGMPostMute(int muted, int time);
// Removes every leading command whose time is not later than time, freeing
// owned payloads. Caller holds the queue mutex.
void BGMDropCommands(int time);

// The window focus handler's music posts, by the background mode: lost posts
// a global pause (reason 4) or a mute, gained undoes it. Nothing unless the
// music runs.
void BGMPostFocus(int gained);
// The global pause reasons and the mute state as the thread last set them.
int BGMGlobalPauseReasons(void);
int BGMMuteState(void);

// ---- start and stop ------------------------------------------------------

// Sets up the queue, the ring (blocks of 4 + frames of the output format) and
// the player, and starts the thread -> 0, or an error code (1: no memory).
int BGMThreadInit(const AudioFormat *output, int bufferFrames);
// Drops every queued command, posts quit, joins the thread -> 0 or an error.
int BGMThreadStop(void);
// BGMThreadInit without starting a thread: BGMThreadPass then runs the
// thread's passes on the caller's thread (tests of the command batches).
int BGMThreadInitManual(const AudioFormat *output, int bufferFrames);
// One pass of the thread loop -> 0, or 1 after the quit command. mayWait
// allows the 16 ms sleep of an idle pass.
int BGMThreadPass(int mayWait);

// ---- the audio side ------------------------------------------------------

typedef void (*BGMMixFn)(void *user, unsigned char *stream, int len);
// How the thread reaches the audio device: install or remove (fn NULL) the
// music hook, and take and release the audio lock under which the hook runs.
struct BGMAudioHooks {
  void (*hookMusic)(BGMMixFn fn, void *user);
  void (*lock)(void);
  void (*unlock)(void);
};
// NULL restores SDL_mixer's Mix_HookMusic and SDL_LockAudio/SDL_UnlockAudio.
// Set it before BGMThreadInit.
void BGMSetAudioHooks(const BGMAudioHooks *hooks);

// The music hook: copies len bytes of written blocks into stream (across
// blocks when len differs from a block's payload), silence when none.
void BGMMixerCallback(void *user, unsigned char *stream, int len);

// The music thread's view, for the focus handler and tests.
struct BGMThreadStatus {
  int loaded;  // a music is loaded
  int playing;
  int pauseReasons;  // the player's
  int muted;
  int hooked;     // the music hook is installed
  double volume;  // the volume last handed to the subsystem (-1 none yet)
  int playedSerial;
  char path[BGM_PATH_MAX + 1];
};
void BGMThreadGetStatus(BGMThreadStatus *out);
