// The music system: the [Music] plug-in list of the configuration, the
// registry of music subsystems (the built-in "mpg123" and "sdlmix" and plug-in
// libraries exporting getBGMSubsystem), the choice of a subsystem for a file
// by its extension, and the music start-up and shut-down. The music thread
// that drives the subsystems is BGMThread.h.
#pragma once

#include <cstddef>

#include "audio/BGMPlugin.h"

struct StrMap;
struct TxtParseFile;

// One entry of the [Music] group.
struct PluginConfig {
  char *name;        // never empty
  char *file;        // library file name, or NULL
  char *extensions;  // "mp3,mp2", or NULL: the subsystem's own list
  StrMap *options;   // freed (NULL) after the subsystem's init
};

// The parsed [Music] group: entries in file order (grows by doubling from 8).
struct BGMPluginConfig {
  PluginConfig *entries;
  int count;
  int capacity;
};

// Resampling methods of [Sound] "BGMResampleMethod".
enum BGMResampleMethod { BGM_RESAMPLE_NONE = 0, BGM_RESAMPLE_LIBRESAMPLE = 1, BGM_RESAMPLE_COUNT };
extern const char *const BGMResampleMethodNames[BGM_RESAMPLE_COUNT];
// Names of the decode states of BGMPlugin.h.
extern const char *const BGMDecodeStateNames[BGM_DECODE_STATE_COUNT];

// Reads the plug-in list from the selected group: a "plugin = name[, file]"
// line starts an entry, the first "extensions" key of an entry sets its list,
// every other key is an option. NULL on allocation failure (out-of-memory
// flag set, nothing kept).
BGMPluginConfig *BGMParsePluginConfig(TxtParseFile *file);
// Frees the list; NULL does nothing.
void BGMFreePluginConfig(BGMPluginConfig *list);

// Where BGMInit takes the output format and the frames per buffer: the
// effects device (SoundDeviceFormat; NULL restores it). fn -> 1 with both
// filled, or 0 when the device is closed.
typedef int (*BGMDeviceFormatFn)(AudioFormat *out, int *bufferFrames);
void BGMSetDeviceFormatSource(BGMDeviceFormatFn fn);
// The clock that stamps music commands (the game tick); NULL stamps 0.
typedef int (*BGMTickFn)(void);
void BGMSetTickSource(BGMTickFn fn);
int BGMTickNow(void);

// The engine's plug-in folder: libraries named in [Music] load only from
// here, by bare file name. Default "<program folder>/plugins"; NULL or ""
// restores the default.
void BGMSetPluginDir(const char *dir);
// The folder in use (PATH_MAX_LEN bytes at most).
const char *BGMPluginDir(void);

// Registers the listed subsystems in order, initialises them and starts the
// music thread -> 1, or 0 (logged) when a subsystem's init fails or the
// resampler cannot be set up. No list -> 1 with music left uninitialised.
// master is clamped to 0..100.
int BGMInit(BGMPluginConfig *list, int resampleMethod, int resampleQuality, double master);
// Stops and joins the music thread, shuts every subsystem down and clears the
// registry; nothing when not initialised.
void BGMShutdown(void);
// The fatal exit's music stop: BGMShutdown, except on the music thread itself
// (which cannot wait for itself), where only the music hook is removed.
void BGMStopForExit(void);
// 1 after a successful BGMInit until BGMShutdown.
int BGMIsInitialized(void);
// 1 while the music thread runs.
int BGMIsRunning(void);

// Stores a changed master volume (0..100) and has the music thread re-apply
// the current music's volume.
void BGMSetMasterVolume(double volume);
double BGMMasterVolume(void);
// max(percent, 0) * master / 100.
double BGMEffectiveVolume(double percent);

// Background modes of [Misc] "bgmbackgroundmode": what the music does while
// the window is away.
enum BGMBackgroundMode {
  BGM_BACKGROUND_PAUSE = 0,
  BGM_BACKGROUND_MUTE = 1,
  BGM_BACKGROUND_PLAY = 2,
  BGM_BACKGROUND_COUNT
};
extern const char *const BGMBackgroundModeNames[BGM_BACKGROUND_COUNT];
void BGMSetBackgroundMode(int mode);
int BGMBackgroundMode(void);

// Appends table to the registry -> 1, or 0 (logged) for a table already
// registered or a version below 0x01000000.
int BGMRegister(const BGMSubsystem *table);
// The first registered subsystem whose extension list holds the path's
// lower-cased extension (at least 2 characters), or NULL.
const BGMSubsystem *BGMFindSubsystem(const char *path);
// Calls every registered subsystem's shutdown and forgets them all.
void BGMUnregisterAll(void);
// Registers table with its extension list (NULL: the table's own) without
// init; for the music thread's tests -> 1 / 0.
int BGMRegisterWithExtensions(const BGMSubsystem *table, const char *extensions);

// The host callbacks handed to every subsystem's init.
const char *BGMExtensionOf(const char *path);
void BGMLoopInfo(const BGMSpec *req, int out[3]);
// 1 when ext is an item of the comma-separated list: its first occurrence
// starts the list or follows a ',' and ends the list or is followed by one.
int BGMListHasItem(const char *list, const char *ext);
