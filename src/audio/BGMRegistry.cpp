// The registry of music subsystems and the music start-up and shut-down.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "audio/BGM.h"
#include "audio/BGMLocal.h"
#include "audio/BGMThread.h"
#include "audio/Sound.h"
#include "audio/plugins/Mp3Plugin.h"
#include "audio/plugins/SdlmixPlugin.h"
#include "core/Containers.h"
#include "core/Log.h"
#include "core/Path.h"
#include "core/StrUtil.h"
#include "platform/DynLib.h"

const char *const BGMResampleMethodNames[BGM_RESAMPLE_COUNT] = {"none", "libresample"};
static_assert(sizeof(BGMResampleMethodNames) / sizeof(BGMResampleMethodNames[0]) == BGM_RESAMPLE_COUNT,
              "a name for every resampling method");
// Indexed by BGMDecodeState, so the order must follow the enum: 0 error, 1 data, 2 end, 3 format
// change.
const char *const BGMDecodeStateNames[BGM_DECODE_STATE_COUNT] = {"error", "data", "end", "format change"};
static_assert(sizeof(BGMDecodeStateNames) / sizeof(BGMDecodeStateNames[0]) == BGM_DECODE_STATE_COUNT,
              "a name for every decode state");
const char *const BGMBackgroundModeNames[BGM_BACKGROUND_COUNT] = {"pause", "mute", "play"};
static_assert(sizeof(BGMBackgroundModeNames) / sizeof(BGMBackgroundModeNames[0]) == BGM_BACKGROUND_COUNT,
              "a name for every background mode");

namespace {

// BGMInit fills this state and ClearRegistry empties part of it: the master volume, plug-in
// folder, device format source and loaded libraries outlast a shut-down.
struct BGMRegistry {
  int initialized = 0;
  std::atomic<int> running{0};
  AudioFormat output = {};
  int bufferFrames = 0;
  std::atomic<double> master{100.0};
  std::atomic<int> backgroundMode{BGM_BACKGROUND_PLAY};
  // BGMFindSubsystem uses one index for both vectors, so they must grow and be cleared together.
  std::vector<const BGMSubsystem *> subsystems;  // registration order
  std::vector<std::string> extensions;           // parallel to subsystems
  std::vector<DynLib *> libraries;               // stay loaded for the run
  BGMDeviceFormatFn deviceFormat = SoundDeviceFormat;
  std::atomic<BGMTickFn> tick{NULL};
  char pluginDir[PATH_MAX_LEN] = "";
};

BGMRegistry g_reg;

const char *OptionLookup(void *options, const char *key) { return StrMapGet((const StrMap *)options, key); }

// A plug-in library, from the engine's plug-in folder only: the [Music] group
// comes with the game's data, and native code must not. 1 when the library
// and its export were found (*table may still be NULL), else 0.
int LoadPluginLibrary(const PluginConfig *e, const BGMSubsystem **table) {
  *table = NULL;
  if (!e->file || !e->file[0]) return 0;
  // The name is joined to the plug-in folder below, so one with a path in it, such as "../x",
  // could lead out of that folder.
  if (!DynLibIsBareName(e->file)) {
    LogPrintf("Plugin file %s is not a bare file name; plugins load only from %s\n", e->file, BGMPluginDir());
    return 0;
  }
  char path[PATH_MAX_LEN * 2];
  snprintf(path, sizeof path, "%s/%s", BGMPluginDir(), e->file);
  LogPrintf("Loading plugin %s from %s\n", e->name, path);
  DynLib *lib = DynLibOpen(path);
  if (!lib) {
    LogPrintf("%s\n", DynLibError());
    return 0;
  }
  BGMGetSubsystemFn get = (BGMGetSubsystemFn)DynLibSymbol(lib, BGM_PLUGIN_EXPORT);
  if (!get) {
    LogPrintf("%s\n", DynLibError());
    DynLibClose(lib);
    return 0;
  }
  // The table and its functions can live inside the library, so closing it would leave dangling
  // pointers in subsystems.
  g_reg.libraries.push_back(lib);
  *table = get();
  return 1;
}

// Undoes a failed BGMInit at whatever stage it stopped, and ends BGMShutdown. It calls the
// shutdown of each registered subsystem, and since registering comes before init, that includes
// one whose init has just failed.
void ClearRegistry(void) {
  BGMUnregisterAll();
  g_reg.initialized = 0;
  g_reg.running.store(0);
  g_reg.output = AudioFormat{};
  g_reg.bufferFrames = 0;
  BGMConverterFactoryFree();
}

// Static, so its address stays valid after init returns, unlike the parameters and the options
// handle.
const BGMHostCallbacks kHost = {BGMExtensionOf, BGMLoopInfo, NULL};

}  // namespace

void BGMSetDeviceFormatSource(BGMDeviceFormatFn fn) { g_reg.deviceFormat = fn ? fn : SoundDeviceFormat; }
void BGMSetTickSource(BGMTickFn fn) { g_reg.tick.store(fn); }
int BGMTickNow(void) {
  // Loaded once, so the pointer tested is the pointer called even if another thread stores NULL in
  // between.
  BGMTickFn fn = g_reg.tick.load();
  return fn ? fn() : 0;
}

void BGMSetPluginDir(const char *dir) {
  if (dir && dir[0]) {
    snprintf(g_reg.pluginDir, sizeof g_reg.pluginDir, "%s", dir);
  } else {
    // An empty folder makes BGMPluginDir work out the default again at its next call.
    g_reg.pluginDir[0] = 0;
  }
}

const char *BGMPluginDir(void) {
  if (!g_reg.pluginDir[0]) {
    char exe[PATH_MAX_LEN];
    std::string dir = DynLibProgramDir(exe, sizeof exe) ? std::string(exe) + "/plugins" : "plugins";
    // A path that does not fit is replaced whole, since a cut one would name another folder.
    if (dir.size() >= sizeof g_reg.pluginDir) dir = "plugins";
    memcpy(g_reg.pluginDir, dir.c_str(), dir.size() + 1);
  }
  return g_reg.pluginDir;
}

// Returns 1 without doing anything for a NULL list or a repeated call, so only BGMIsInitialized
// tells whether music is up. A plug-in that cannot be loaded or registered is skipped, but one
// whose init fails ends the whole start-up with 0.
int BGMInit(BGMPluginConfig *list, int resampleMethod, int resampleQuality, double master) {
  if (!list || g_reg.initialized) return 1;
  AudioFormat out = {};
  int frames = 0;
  if (!g_reg.deviceFormat || !g_reg.deviceFormat(&out, &frames) || frames <= 0 || out.rate <= 0 ||
      out.channels <= 0) {
    LogPrintf("No sound device to play music on.\n");
    return 0;
  }
  // Stored before the loop because each plug-in's init receives it.
  g_reg.output = out;
  g_reg.bufferFrames = frames;
  if (master < 0) master = 0;
  if (master > 100) master = 100;
  g_reg.master.store(master);

  for (int i = 0; i < list->count; i++) {
    PluginConfig *e = &list->entries[i];
    const BGMSubsystem *t = NULL;
    if (StrEqNoCase(e->name, "mpg123")) {
      t = Mp3PluginTable();
    } else if (StrEqNoCase(e->name, "sdlmix")) {
      t = SdlmixPluginTable();
    } else {
      if (!LoadPluginLibrary(e, &t)) {
        LogPrintf("Unrecognized plugin: %s", e->name);
        continue;
      }
      if (!t) {
        LogPrintf("Invalid plugin: %s\n", e->name);
        continue;
      }
    }
    const char *ext = e->extensions;
    if (!BGMRegisterWithExtensions(t, ext)) {
      LogPrintf("Internal error while registering plugin: %s\n", e->name);
      continue;
    }
    BGMInitParams params = {g_reg.output, e->options};
    // A table without init counts as failed, with status 1.
    int status = t->init ? t->init(&params, &kHost, OptionLookup) : 1;
    // The options serve init alone; clearing the pointer keeps the entry from naming a freed map.
    StrMapFree(e->options);
    e->options = NULL;
    if (status != 0) {
      // No instance exists yet, so errorText must cope with NULL here.
      const char *text = t->errorText ? t->errorText(NULL, status) : NULL;
      LogPrintf("Error initializing plugin %s: %s\n", e->name, text ? text : "unknown error");
      ClearRegistry();
      return 0;
    }
  }

  // The subsystems are already initialized at this point, so each failing branch must go through
  // ClearRegistry. Only the libresample branch can succeed, and it sets the flags last, once the
  // converter factory and the music thread are up.
  switch (resampleMethod) {
    case BGM_RESAMPLE_NONE:
      LogPrintf("The chosen resampling method is of unacceptable quality. ");
      ClearRegistry();
      return 0;
    case BGM_RESAMPLE_LIBRESAMPLE: {
      if (!BGMConverterFactoryNew(&g_reg.output, g_reg.bufferFrames, resampleQuality)) {
        LogPrintf("Couldn't initialize resampling.");
        ClearRegistry();
        return 0;
      }
      int r = BGMThreadInit(&g_reg.output, g_reg.bufferFrames);
      LogPrintf("BGMThreadInit returned %d\n", r);
      if (r != 0) {
        ClearRegistry();
        return 0;
      }
      g_reg.initialized = 1;
      g_reg.running.store(1);
      g_reg.backgroundMode.store(BGM_BACKGROUND_PLAY);
      return 1;
    }
    default:
      LogPrintf("Unrecognized resampling method: %d", resampleMethod);
      ClearRegistry();
      return 0;
  }
}

void BGMShutdown(void) {
  if (!g_reg.initialized) return;
  // The thread stops before ClearRegistry shuts down the subsystems it calls into. An error is
  // only logged, and the clearing goes on.
  int r = BGMThreadStop();
  if (r != 0) LogPrintf("error code %d in deinitialization!\n", r);
  ClearRegistry();
  g_reg.tick.store(NULL);
}

void BGMStopForExit(void) {
  if (!g_reg.initialized) return;
  // On the music thread a full shut-down would ask the thread to stop itself, so only the mixer
  // hook is removed and the registry stays as it is.
  if (BGMOnMusicThread()) {
    BGMUnhookMixer();
    return;
  }
  BGMShutdown();
}

int BGMIsInitialized(void) { return g_reg.initialized; }
int BGMIsRunning(void) { return g_reg.running.load(); }

void BGMSetMasterVolume(double volume) {
  if (!g_reg.initialized) return;
  if (volume < 0) volume = 0;
  if (volume > 100) volume = 100;
  if (volume == g_reg.master.load()) return;
  g_reg.master.store(volume);
  BGMSetVolume(-1);
}

double BGMMasterVolume(void) { return g_reg.master.load(); }

// Scales a music's own percentage by the master: 80 with a master of 50 gives 40. Only negative
// input is clamped, so 150 gives 75.
double BGMEffectiveVolume(double percent) {
  if (percent < 0) percent = 0;
  return percent * g_reg.master.load() / 100.0;
}

void BGMSetBackgroundMode(int mode) { g_reg.backgroundMode.store(mode); }
int BGMBackgroundMode(void) { return g_reg.backgroundMode.load(); }

int BGMRegister(const BGMSubsystem *table) { return BGMRegisterWithExtensions(table, NULL); }

int BGMRegisterWithExtensions(const BGMSubsystem *table, const char *extensions) {
  if (!table || !table->version) return 0;
  for (const BGMSubsystem *t : g_reg.subsystems)
    if (t == table) return 0;
  unsigned v = table->version();
  if (v < 0x01000000u) {
    LogPrintf("Subsystem version %u.%u.%u.%u is too old for this version of Tovak\n", v >> 24,
              (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    return 0;
  }
  // A configured list wins over the table's own. Only NULL falls back, so an empty list registers
  // a subsystem that no path will find.
  if (!extensions) extensions = table->extensions ? table->extensions() : NULL;
  g_reg.subsystems.push_back(table);
  g_reg.extensions.push_back(extensions ? extensions : "");
  return 1;
}

// The first registered match wins, so the order of the plug-in list decides between two that share
// an extension. Only the path's extension is lowered, "song.MP3" giving "mp3", so the registered
// lists must already be lower-case. One-letter extensions find nothing.
const BGMSubsystem *BGMFindSubsystem(const char *path) {
  const char *ext = BGMExtensionOf(path);
  if (!ext || strlen(ext) < 2) return NULL;
  std::string lower(ext);
  for (char &c : lower) c = (char)CharToLower((unsigned char)c);
  for (size_t i = 0; i < g_reg.subsystems.size(); i++)
    if (BGMListHasItem(g_reg.extensions[i].c_str(), lower.c_str())) return g_reg.subsystems[i];
  return NULL;
}

void BGMUnregisterAll(void) {
  for (const BGMSubsystem *t : g_reg.subsystems)
    if (t->shutdown) t->shutdown();
  g_reg.subsystems.clear();
  g_reg.extensions.clear();
}

const char *BGMExtensionOf(const char *path) {
  if (!path) return NULL;
  const char *dot = strrchr(path, '.');
  if (!dot || !dot[1]) return NULL;
  // The last dot may belong to a folder: "a.b/song" leaves "b/song", which is no extension. The
  // result points into path and lives as long as it does.
  if (strpbrk(dot + 1, "/\\:")) return NULL;
  return dot + 1;
}

void BGMLoopInfo(const BGMSpec *req, int out[3]) {
  if (!req || !out) return;
  out[0] = req->loop;
  out[1] = req->loopStart;
  out[2] = req->loopEnd;
}

int BGMListHasItem(const char *list, const char *ext) {
  if (!list || !ext || !ext[0]) return 0;
  const char *p = strstr(list, ext);
  if (!p) return 0;
  size_t n = strlen(ext);
  return (p == list || p[-1] == ',') && (p[n] == 0 || p[n] == ',');
}
