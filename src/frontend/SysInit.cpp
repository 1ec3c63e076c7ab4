/*
 * Brings the game up from the command line to a loaded screen pack, and takes it down again.
 * SysInit allocates the game variables that the rest shares, reads the configuration, lays the
 * command line over it, then starts clock, input, sound, music, graphics, fonts, options and
 * screen pack in that order, because later steps read what earlier ones set. A sound or music
 * failure only changes flags, while failures in the configuration, graphics, font and screen pack
 * steps go to ErrExit. SysDeinit frees the game data before it closes the devices, and removes the
 * exit hooks before shutting down what they would stop.
 */
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "audio/BGM.h"
#include "audio/BGMThread.h"
#include "audio/Sound.h"
#include "audio/SoundFile.h"
#include "characters/CharDef.h"
#include "core/Clock.h"
#include "core/Input.h"
#include "core/Log.h"
#include "core/Path.h"
#include "core/StrUtil.h"
#include "core/Video.h"
#include "fight/AiLearn.h"
#include "fight/FightScreen.h"
#include "frontend/Config.h"
#include "frontend/GameMain.h"
#include "frontend/MatchRun.h"
#include "frontend/Motif.h"
#include "frontend/Select.h"
#include "graphics/Gfx.h"

namespace {

// A named screen pack lives under data/: a bare folder name means its
// system.def, a name ending in ".def" is that file.
void MotifPathFromCommandLine(GameVars *gv, const char *given) {
  // "mypack" becomes "mypack/system.def", while "mypack/alt.DEF" stays as it is because the ending
  // is compared without case. PathSplit puts the file name in motifFile and the folder in dir.
  char path[GV_PATH_SIZE];
  size_t len = strlen(given);
  // The length test comes first, so a name shorter than four characters never moves the pointer
  // before its start.
  int isDef = len >= 4 && StrEqNoCase(given + len - 4, ".def");
  snprintf(path, sizeof path, "%s%s", given, isDef ? "" : "/system.def");
  char dir[GV_PATH_SIZE];
  PathSplit(path, gv->motifFile, dir);
  FileFindSetMotifDir((std::string("data/") + dir).c_str());
}

// Runs after ConfigLoad, so a switch replaces a value already set there. *normalModeOut is written
// only when names[1] is empty, so the caller must give it a value beforehand.
void CopyCommandLine(GameVars *gv, const CmdLineArgs *args, int *normalModeOut) {
  if (args->noMusic) gv->volume.noMusic = 1;
  if (args->logEnabled) {
    gv->logEnabled = 1;
    snprintf(gv->logPath, sizeof gv->logPath, "%s", args->logPath);
    // the match log starts empty; a log that cannot be made is not fatal
    FILE *log = fopen(gv->logPath, "wt");
    if (log) fclose(log);
  }
  CmdLineOverrides *o = &gv->cmd;
  // These copies take the size of the destination, so the arrays in CmdLineArgs must be at least
  // as large as those in CmdLineOverrides.
  memcpy(o->ai, args->ai, sizeof o->ai);
  memcpy(o->color, args->color, sizeof o->color);
  memcpy(o->life, args->life, sizeof o->life);
  memcpy(o->power, args->power, sizeof o->power);
  InputKeysGet()->noJoy = args->noJoy;
  o->speedTest = args->speedTest;
  o->stressTest = args->stressTest;
  o->seed = args->seed;
  if (args->names[1][0] == '\0')
    *normalModeOut = 1;
  else
    gv->QuickVsFlag = 1;
}

// The sound settings of the configuration, handed down to the effects device.
void ConfigureSound(const GameVars *gv) {
  const ConfigValues *c = &gv->config;
  SoundSettings s;
  // soundEnabled must be settled by now: InitSound clears it on failure before calling this, so
  // the effects code is told that sound is off.
  s.soundOn = gv->volume.soundEnabled;
  s.stereoEffects = c->stereoEffects;
  s.panningWidth = c->panningWidth;
  s.reverseStereo = c->stereoDirection < 0;
  s.gameWidth = c->gameWidth;
  // A helperMax of 56 gives 60 slots.
  s.playerSlotCount = 4 + c->helperMax;
  SoundConfigure(&s);
  // The hooks are set even when sound is off, because SysInit reaches this function on both of its
  // paths.
  CharSetSoundHooks(SndFileRead, SoundSetFree);
}

// The fatal exit silences the game before it shows its text.
void StopSoundForExit(void) {
  if (gGameVars && gGameVars->volume.soundEnabled) SoundShutdown();
}

// Opens the mixer from the configured format. On failure both flags are cleared, which also makes
// InitMusic return at once, and start-up goes on without sound.
void InitSound(GameVars *gv) {
  const ConfigValues *c = &gv->config;
  const SoundInitParams params = {c->wavChannels, c->sampleRate, c->sfxResampleMethod, c->sfxResampleQuality};
  if (SoundInit(c->bitDepth, c->channels, c->bufferSize, &params)) {
    gv->volume.soundOpen = 1;
    // Installed only once the mixer is open, so a fatal exit before this point has no sound to
    // stop.
    ErrExitSetSoundStopHook(StopSoundForExit);
    LogPrintf("OK\n");
    printf("ok\n");
  } else {
    gv->volume.soundEnabled = 0;
    gv->volume.soundOpen = 0;
    LogPrintf("Could not initialize sound mixer.\n");
    printf("Could not initialize sound mixer.\n");
  }
  ConfigureSound(gv);
}

// Must run after InitMusic: it reads musicRunning and, for a full-screen start, replaces the
// background mode that InitMusic set. There is no fallback video mode; a failure here ends in
// ErrExit.
void InitGraphics(GameVars *gv) {
  const ConfigValues *c = &gv->config;
  LogPrintf("Initializing graphics...");
  printf("Initializing graphics.\n");
  LogPrintf("gameCoord %ix%i...", (int)c->gameCoord.width, (int)c->gameCoord.height);
  if (!GfxInit()) ErrExit();
  LogPrintf("render mode %i_%i...", c->renderMode, (int)c->videoFlags);
  // Checked before the mode reaches VideoSetRenderMode, so only 0, 1 and 2 are passed on.
  if (c->renderMode < 0 || c->renderMode > 2) ErrExitf("Unknown render mode %i", c->renderMode);
  VideoSetRenderMode(c->renderMode);
  int width, height, depth;
  VideoConfiguredMode(&width, &height, &depth);
  LogPrintf("trying %ix%ix%i mode 0x%X...", width, height, depth, c->videoFlags);
  if (!VideoSetMode(width, height, depth, c->videoFlags)) {
    LogPrintf("failed. ");
    ErrExit();
  }
  LogPrintf("success...");
  // a full-screen game loses the screen when it loses the focus: pause the music then
  if (gv->volume.musicRunning && (c->videoFlags & VIDEO_FLAG_FULLSCREEN))
    BGMSetBackgroundMode(BGM_BACKGROUND_PAUSE);
  LogPrintf("OK\n");
}

// InitMusic and MusicFullscreenChanged pass the configured number to BGMSetBackgroundMode without
// translating it, so both enums must keep equal values.
static_assert((int)BGM_BG_PAUSE == (int)BGM_BACKGROUND_PAUSE &&
                  (int)BGM_BG_MUTE == (int)BGM_BACKGROUND_MUTE &&
                  (int)BGM_BG_PLAY == (int)BGM_BACKGROUND_PLAY,
              "the configured background mode is the music system's");

// Alt+Enter: in full screen the music pauses with the focus, in a window it
// does what the configuration says.
void MusicFullscreenChanged(int fullscreen) {
  GameVars *gv = gGameVars;
  if (!gv || !gv->volume.musicRunning) return;
  BGMSetBackgroundMode(fullscreen ? BGM_BACKGROUND_PAUSE : gv->config.bgmBackgroundMode);
}

// Depends on the outcome of InitSound through soundEnabled. Only a successful start sets
// musicRunning and installs the full-screen and exit hooks.
void InitMusic(GameVars *gv) {
  if (!gv->volume.soundEnabled || gv->volume.noMusic) return;
  const ConfigValues *c = &gv->config;
  LogPrintf("Initializing BGM...");
  printf("Initializing BGM...\n");
  BGMSetTickSource(GameTickNow);
  // Music 75 with master 50 gives 37.5; dividing by 100.0 keeps the fraction.
  if (!BGMInit(c->musicPlugins, c->bgmResampleMethod, c->bgmResampleQuality,
               gv->volume.music * gv->volume.master / 100.0)) {
    LogPrintf("Could not initialize BGM.\n");
    printf("Could not initialize BGM.\n");
    // A failed start is treated like a run with music switched off on the command line.
    gv->volume.noMusic = 1;
    return;
  }
  LogPrintf("OK\n");
  printf("OK\n");
  // This flag guards the later music calls in InitGraphics, MusicFullscreenChanged and
  // FocusHandler.
  gv->volume.musicRunning = BGMIsRunning();
  BGMSetBackgroundMode(c->bgmBackgroundMode);
  ClockSetFullscreenHook(MusicFullscreenChanged);
  ErrExitSetMusicStopHook(BGMStopForExit);
}

}  // namespace

// The game's own frame count, which InitMusic hands to the music system as its tick source.
int GameTickNow(void) { return FramePacingGet()->gameTick; }

void SysMotifPathSet(GameVars *gv, const char *given) { MotifPathFromCommandLine(gv, given); }

// The bounds belong to the larger size: 479 gives 10, 480 gives 20, 719 gives 20 and 720 gives 30.
int SystemOptionsFontHeight(int gameHeight) {
  if (gameHeight < 480) return 10;
  if (gameHeight < 720) return 20;
  return 30;
}

void WindowSetIcon(void) {
  // no icon resource on this platform
}

void SysInit(int *normalModeOut, CmdLineArgs args) {
  // SDL reads this variable while it initialises, so it has to be set before SDL_Init.
  SDL_putenv((char *)"SDL_DISABLE_LOCK_KEYS=1");
  SDL_Init(0xFFFF);
  LibErrorCodeSet(LIBERR_NONE);
  // Later steps append to the error text, so it has to start empty.
  ErrorTextClear();
  LibErrorTextClear();
  SDL_WM_SetCaption("Tovak", "TOVAK");
  WindowSetIcon();

  LogPrintf("Allocating game variables\n");
  if (!GameVarsAlloc()) {
    printf("Can't allocate game variables.\n\n");
    OutOfMemoryFlagSet(1);
    exit(1);
  }
  GameVars *gv = gGameVars;

  LogPrintf("Reading configuration file...");
  if (!ConfigLoad()) {
    ErrorTextAppend("\nError reading data/tovak.cfg");
    ErrExit();
  }
  LogPrintf("OK\n");

  // Comes after the configuration and before the sound steps, which test the noMusic flag it may
  // set.
  CopyCommandLine(gv, &args, normalModeOut);

  LogPrintf("Initializing timer...");
  ClockState *clock = ClockGet();
  if (!clock->installed) ClockInit();
  if (clock->useQpc) LogPrintf("performance timer enabled...");
  LogPrintf("frequency %lli...", (long long)clock->frequency);
  LogPrintf("OK\n");

  LogPrintf("Initializing keyboard...");
  printf("Initializing keyboard.\n");
  KeyboardInit();
  LogPrintf("configuring...");
  KeyboardFlush();
  InputSetKeyRepeatFlag(0);
  SDL_EnableKeyRepeat(0, 0);
  LogPrintf("OK\n");

  LogPrintf("Initializing input engine...");
  InputSetDefaultKeys();
  if (!KeyStateInstall()) ErrExit("Can't init input");
  LogPrintf("OK\n");

  LogPrintf("Initializing sound...");
  printf("Initializing sound...");
  if (args.noSound) {
    gv->volume.soundEnabled = 0;
    gv->volume.soundOpen = 0;
    LogPrintf("sound is disabled\n");
    printf("sound is disabled\n");
  }
  // Both branches end in ConfigureSound, so the effects settings and the character sound hooks are
  // in place with or without a mixer.
  if (gv->volume.soundEnabled)
    InitSound(gv);
  else
    ConfigureSound(gv);
  // a sound failure does not stop start-up
  LibErrorCodeSet(LIBERR_NONE);
  InitMusic(gv);

  InitGraphics(gv);

  gv->focus = 1;
  LogPrintf("Setting callbacks...");
  InputSetFocusCallback(FocusHandler);
  AiLearnInstallCharLoader();
  LogPrintf("OK\n");

  LogPrintf("Initializing font...");
  if (TTF_Init() != 0) {
    LogPrintf("failed. ");
    ErrExit();
  }
  // no fonts folder is asked for on this platform: the font loader searches
  // the standard font folders by name instead (SystemFontsFind)
  LogPrintf("OK\n");

  LogPrintf("Initializing game variables...");
  // Needs the configuration and TTF_Init behind it, as do the system fonts loaded next: the
  // options font is sized from gameHeight.
  if (!GameVarsInit()) ErrExit();
  gv = gGameVars;
  LogPrintf("OK\n");

  LogPrintf("Loading system fonts...");
  if (!SystemFontsLoad()) ErrExit();
  LogPrintf("OK\n");

  LogPrintf("Loading options...\n");
  // Three layers, the later winning: defaults, the saved options, then the command line.
  OptionsSetDefaults();
  OptionsLoad();
  LogPrintf("Options loaded OK\n");
  // Zero or less means no level was asked for and keeps the loaded difficulty.
  if (args.aiLevel > 0) gv->options.difficulty = args.aiLevel;
  // Zero is a real speed, so a speed that was not given has to lie outside -9 to 9.
  if (args.speed >= -9 && args.speed <= 9) gv->options.gameSpeed = args.speed;

  LogPrintf("Loading system...\n");
  // Set before MotifLoad, so the pack named on the command line is the one that gets loaded.
  if (args.motif[0]) {
    MotifPathFromCommandLine(gv, args.motif);
  }
  if (!MotifLoad()) {
    ErrorTextAppendf("\nError loading system data: %s%s", gv->motif.folder, gv->motif.file);
    ErrExit();
  }
  // Effects at 80 under a master of 50 play at 40.
  SndSetVolume(gv->volume.sfx * gv->volume.master / 100);
  LogPrintf("System loaded OK\n");
}

// The contents go first, then the block itself. Clearing the pointer makes a second call return
// early. It must run before GameVarsFree, because it reads both the block and the shared font from
// the game variables.
void FightDataFree(void) {
  GameVars *gv = gGameVars;
  if (!gv || !gv->fightScreen) return;
  // The block holds the fonts (not the shared 4x6), sprites, animations, sound sets, effects and both element
  // lists.
  FightScreenFree(gv->fightScreen, gv->font4x6);
  free(gv->fightScreen);
  gv->fightScreen = nullptr;
}

// Installed as the focus callback by SysInit. sfxMuted records that a loss of focus muted the
// effects, so repeated losses mute once and a gain unmutes only what was muted here.
void FocusHandler(int gained) {
  GameVars *gv = gGameVars;
  if (!gv) return;
  if (!gained) {
    gv->focus = 0;
    if (gv->config.sfxBackgroundMode == SFX_BG_MUTE && !gv->volume.sfxMuted) {
      gv->volume.sfxMuted = 1;
      SndSetMuted(1);
    }
    if (gv->volume.musicRunning) BGMPostFocus(0);
    return;
  }
  gv->focus = 1;
  // Keys released while another window had the focus were not reported here, so the key state is
  // rebuilt to keep them from seeming held.
  KeyStateRefresh();
  if (gv->config.sfxBackgroundMode == SFX_BG_MUTE && gv->volume.sfxMuted) {
    gv->volume.sfxMuted = 0;
    SndSetMuted(0);  // re-applies every channel's volume when the device is open
  }
  if (gv->volume.musicRunning) BGMPostFocus(1);
}

// Start 1000 and end 61000 at 1000 units per second print as 60.000 seconds. A rate of zero or
// less prints nothing, which also avoids dividing by zero.
void SysLogRunStats(unsigned frames, int start, int end, int unitsPerSecond) {
  if (unitsPerSecond <= 0) return;
  LogPrintf("Frames      : %u\nTime elapsed: %.3f sec\n", frames, (double)(end - start) / unitsPerSecond);
  LogPrintf("ticks: %i, tps: %i, start %i, end %i\n", end - start, unitsPerSecond, start, end);
  LogPrintf("\n");
}

// Needs the game variables still allocated. Whatever reads them must come before GameVarsFree; the
// steps after it use no gv.
void SysDeinit(int normalMode) {
  GameVars *gv = gGameVars;
  // Taken before any freeing, so the logged time leaves the shutdown out.
  gv->runEnd = ClockNow();
  if (!gv->cmd.noRunStats) {
    SysLogRunStats((unsigned)FramePacingGet()->gameTick, gv->runStart, gv->runEnd,
                   ClockGet()->unitsPerSecond);
  }
  LogPrintf("Clearing player cache...");
  // the players go first: they hold cache uses; the precache thread stops before the cache is cleared
  MatchFightFree();
  MatchCacheShutdown();
  LogPrintf("OK\n");
  LogPrintf("Freeing character info...");
  SelectCharListFree();
  LogPrintf("OK\n");
  if (normalMode) {
    LogPrintf("Freeing select screen...");
    SelectInfoFreeGrid(&gv->selectInfo);
    LogPrintf("OK\n");
  }
  LogPrintf("Freeing fight data...");
  FightDataFree();
  LogPrintf("OK\n");
  LogPrintf("Freeing system data...");
  MotifFree();
  LogPrintf("OK\n");
  LogPrintf("Freeing game variables...");
  GameVarsFree();
  LogPrintf("OK\n");

  LogPrintf("Deinitializing input...");
  KeyStateUninstall();
  LogPrintf("pad...");
  JoystickShutdown();
  LogPrintf("keyboard...");
  if (KeyboardActive()) KeyboardShutdown();
  LogPrintf("OK\n");

  TTF_Quit();
  LogPrintf("Removing callbacks...");
  InputSetFocusCallback(nullptr);
  LogPrintf("OK\n");

  LogPrintf("Deintializing timer...");
  if (ClockGet()->installed) ClockShutdown();
  LogPrintf("OK\n");

  LogPrintf("Deinitializing graphics...");
  GfxShutdown();
  LogPrintf("OK\n");
  LogPrintf("Deinitializing BGM...");
  // Both hooks lead into the music system, so they are removed before it shuts down; a late fatal
  // exit or full-screen switch then cannot call into it.
  ErrExitSetMusicStopHook(nullptr);
  ClockSetFullscreenHook(nullptr);
  BGMShutdown();
  LogPrintf("OK\n");
  LogPrintf("Deinitializing sound...");
  // Without this, a fatal exit during the shutdown could run SoundShutdown a second time.
  ErrExitSetSoundStopHook(nullptr);
  SoundShutdown();
  LogPrintf("OK\n");
  // Closes all of SDL, so it follows the shutdowns of input, graphics and sound.
  SDL_Quit();
}
