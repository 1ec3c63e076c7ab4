// The music plug-in interface: the 30-slot operation table a music subsystem
// fills and the records it exchanges with the host. A plug-in library built
// on its own includes this header and exports getBGMSubsystem; the layouts
// below must not change.
//
// Calling rules: every operation after init runs on the music thread. Status
// results are 0 for success, otherwise a code whose text errorText gives.
// Counts are sample frames unless named bytes.
#pragma once

#include <cstddef>

#include "audio/AudioFormat.h"
#include "audio/BGMSpec.h"

extern "C" {

// What a subsystem's load reports.
struct BGMLoadResult {
  int pcm;             // 1: the host pulls samples with decode; 0: the subsystem plays the file itself
  AudioFormat format;  // of the decoded samples (when pcm is 1)
};

// The music file, opened by the host; whence 0 start, 1 current, 2 end.
struct BGMStreamCallbacks {
  void *stream;
  int (*read)(void *dst, int size, int count, void *stream);  // -> whole items read
  int (*seek)(void *stream, int offset, int whence);          // -> 0 on success
  int (*tell)(void *stream);                                  // -> position
  int (*eof)(void *stream);                                   // -> non-zero at the end
};

struct BGMInitParams {
  AudioFormat output;  // the host's output format
  void *options;       // handle for the option lookup; valid only during init
};

struct BGMHostCallbacks {
  // Text after the last '.', or NULL when there is none, nothing follows it,
  // or it contains '/', '\' or ':'.
  const char *(*extensionOf)(const char *path);
  // out[0..2] = loop, loop start, loop end of req.
  void (*loopInfo)(const BGMSpec *req, int out[3]);
  void *reserved;  // NULL
};

// (options handle, key) -> value text or NULL; keys compare case-sensitively.
typedef const char *(*BGMOptionLookup)(void *options, const char *key);
typedef void (*BGMFinishedFn)(void *user);

// Decode states.
enum BGMDecodeState {
  BGM_DECODE_ERROR = 0,
  BGM_DECODE_DATA = 1,
  BGM_DECODE_END = 2,     // end of music
  BGM_DECODE_FORMAT = 3,  // the output format changed
  BGM_DECODE_STATE_COUNT
};

// clang-format off
struct BGMSubsystem {
  unsigned (*version)(void);         // 0: below 0x01000000 the subsystem is refused
  const char *(*extensions)(void);   // 1: comma-separated, lower-case
  int (*init)(const BGMInitParams *params, const BGMHostCallbacks *host, BGMOptionLookup lookup);  // 2
  void (*shutdown)(void);            // 3
  void *(*create)(void);             // 4: -> instance or NULL
  void (*destroy)(void *inst);       // 5
  int (*isPlaying)(void *inst);      // 6
  int (*play)(void *inst);           // 7
  int (*stop)(void *inst);           // 8
  int (*rewind)(void *inst);         // 9
  int (*seek)(void *inst, int position);  // 10
  int (*load)(void *inst, BGMStreamCallbacks *stream, BGMSpec *req, BGMLoadResult *out);  // 11
  int (*unload)(void *inst);         // 12
  double (*getVolume)(void *inst);   // 13
  int (*setVolume)(void *inst, double percent);  // 14: 0..100
  int (*getLoop)(void *inst);        // 15
  int (*setLoop)(void *inst, int loop);          // 16
  int (*getLoopPoints)(void *inst, int *start, int *end);  // 17
  int (*setLoopPoints)(void *inst, int start, int end);    // 18
  void (*setFinishedCallback)(void *inst, BGMFinishedFn fn, void *user);  // 19
  const char *(*errorText)(void *inst, int status);  // 20: NULL for unknown codes
  // 21: pcm subsystems; *state is one of BGM_DECODE_*.
  int (*decode)(void *inst, void *buffer, int capacity, int *bytesWritten, int *state);
  void (*getOutputFormat)(void *inst, AudioFormat *out);  // 22: after a format change
  int (*startPaused)(void *inst);    // 23: file players; starts at the next resume
  int (*isPaused)(void *inst);       // 24
  void (*pause)(void *inst);         // 25
  int (*resume)(void *inst);         // 26
  int (*setMuted)(void *inst, int muted);  // 27
  int (*getMuted)(void *inst);       // 28
  void *reserved;                    // 29: NULL
};
// clang-format on

// Exported by a plug-in library: its table, or NULL.
typedef const BGMSubsystem *(*BGMGetSubsystemFn)(void);

}  // extern "C"

static_assert(sizeof(AudioFormat) == 16, "AudioFormat crosses the plug-in boundary");
static_assert(sizeof(BGMLoadResult) == 24 && offsetof(BGMLoadResult, format) == 8,
              "BGMLoadResult crosses the plug-in boundary");
static_assert(sizeof(BGMSubsystem) == 30 * sizeof(void *), "BGMSubsystem has 30 slots");

// The name a plug-in library exports its table under.
#define BGM_PLUGIN_EXPORT "getBGMSubsystem"
