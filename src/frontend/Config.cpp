/*
 * Loads the configuration file into the game variables, the input tables and a few module
 * settings. ConfigLoad opens the file and selects one group after another; the Read functions name
 * no group themselves and work in the one found last, so each lookup has to come directly before
 * its reader. Most readers store defaults first and let the file overwrite them. The order also
 * matters between groups: the video size defaults to the game size, and the key tables depend on
 * the input switches. A failed load leaves the values read so far in place.
 */
#include "frontend/Config.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio/BGM.h"
#include "audio/SoundFile.h"
#include "core/Input.h"
#include "core/KeyCodes.h"
#include "core/Log.h"
#include "core/StrUtil.h"
#include "core/TxtParse.h"
#include "core/Video.h"
#include "frontend/ConfigLocal.h"
#include "frontend/GameVars.h"
#include "graphics/Sff.h"

// Runs parallel to ConfigKeyIndexes: the name at position k belongs to the table index at position
// k, so both arrays have to be changed together.
const char *const ConfigKeyNames[CONFIG_KEY_COUNT] = {"Jump", "Crouch", "Left", "Right", "A",    "B",
                                                      "C",    "X",      "Y",    "Z",     "Start"};
const int ConfigKeyIndexes[CONFIG_KEY_COUNT] = {BUTTON_UP, BUTTON_DOWN, BUTTON_LEFT, BUTTON_RIGHT,
                                                BUTTON_A,  BUTTON_B,    BUTTON_C,    BUTTON_X,
                                                BUTTON_Y,  BUTTON_Z,    BUTTON_START};

// Copies a text value, cut to size - 1 characters, and frees the parser's string. Without the key
// it returns 0 and leaves dst alone, so callers either fill dst beforehand or check the result.
int ConfigGetText(TxtParseFile *file, const char *key, char *dst, int size) {
  char *value = TxtParseGetString(key, file);
  if (!value) return 0;
  snprintf(dst, (size_t)size, "%s", value);
  free(value);
  return 1;
}

// Returns 0 with the table untouched if the group does not exist; a group that exists but lacks
// some keys still counts as read.
int KeyConfigRead(const char *group, TxtParseFile *file, int table[13]) {
  if (TxtParseFindGroup(file, group) < 0) return 0;
  for (int k = 0; k < CONFIG_KEY_COUNT; ++k) {
    TxtParseGetInt(ConfigKeyNames[k], file, &table[ConfigKeyIndexes[k]]);
  }
  return 1;
}

// Writes into the group the caller has selected. Keys without a line in that group are skipped, so
// the set of keys in the file stays as it is.
void KeyConfigWrite(int table[13], TxtParseFile *file) {
  for (int k = 0; k < CONFIG_KEY_COUNT; ++k) {
    if (TxtParseFindKeyLine(file, ConfigKeyNames[k]) < 0) continue;
    TxtParseSetValue(file, ConfigKeyNames[k], "%i", table[ConfigKeyIndexes[k]]);
  }
}

// Replaces 0, the mark for "nothing assigned", with a value of the caller's choice. Index 0 of the
// table is not used, hence the 13 elements for entries 1 to 12.
void ConfigFillUnset(int table[13], int unset) {
  for (int i = 1; i <= 12; ++i) {
    if (table[i] == 0) table[i] = unset;
  }
}

// Rebuilds the joystick tables in use from the configured ones. A player whose joystick type is 0
// gets a table with nothing assigned, while the configured table keeps its buttons for when the
// stick is switched on again. It has to run after each change to either source.
void ConfigUpdateActiveJoy(GameVars *gv) {
  InputKeys *k = InputKeysGet();
  for (int p = 0; p < 2; ++p) {
    k->joyEnabled[p] = gv->options.joystickType[p] != 0;
    if (k->joyEnabled[p]) {
      memcpy(k->activeJoy[p], k->joy[p], sizeof k->activeJoy[p]);
    } else {
      memset(k->activeJoy[p], 0, sizeof k->activeJoy[p]);
    }
    ConfigFillUnset(k->activeJoy[p], KEYCONFIG_UNSET_BUTTON);
  }
}

namespace {

// Returns 0 so that a caller can fail in one statement. It replaces the error text, so a reader
// that has set its own message must not be followed by it.
int Fail(TxtParseFile *file, const char *message) {
  ErrorTextSet(message);
  TxtParseClose(file);
  return 0;
}

int AtLeast(int v, int min) { return v < min ? min : v; }

// Ceilings that no real game reaches but that keep sizes inside what SDL 1.2
// (a 16-bit pitch) and memory can serve; a value beyond one is logged.
enum {
  // At 4 bytes per pixel a row of 8192 pixels takes 32768 bytes, which still fits a 16-bit pitch.
  ScreenSideMax = 8192,
  PoolCountMax = 65536,        // draw-list entries
  ElemCountMax = 16384,        // explods and system elements
  PerPlayerMax = 1024,         // afterimages, projectiles and palettes per player
  DecodeBufferKbMax = 1 << 18  // 256 MiB
};

// Limits v to min..max and logs each change: a width of 10000 becomes 8192 and leaves a line.
// Callers that want a low value raised without a line apply AtLeast first.
int Clamped(const char *key, int v, int min, int max) {
  const int to = v < min ? min : (v > max ? max : v);
  if (to != v) LogPrintLine("Config: %s = %i is out of range; %i is used.", key, v, to);
  return to;
}

void ReadRules(TxtParseFile *f, ConfigValues *c) {
  c->attackLifeToPowerMul = 3.0f;
  c->getHitLifeToPowerMul = 2.0f;
  c->superTargetDefenceMul = 1.0f;
  TxtParseGetFloat("default.attack.lifetopowermul", f, &c->attackLifeToPowerMul);
  TxtParseGetFloat("default.gethit.lifetopowermul", f, &c->getHitLifeToPowerMul);
  TxtParseGetFloat("super.targetdefencemul", f, &c->superTargetDefenceMul);
}

// Only the first letter counts, in either case. A missing key leaves the text empty and fails just
// like an unknown type.
int ReadGameType(TxtParseFile *f, ConfigValues *c) {
  char type[16] = "";
  ConfigGetText(f, "gametype", type, sizeof type);
  switch (CharToLower((unsigned char)type[0])) {
    case 'm':
      c->gameType = 1;
      return 1;
    case 'v':
      c->gameType = 0;
      return 1;
    default:
      return 0;
  }
}

void ReadConfigGroup(TxtParseFile *f, ConfigValues *c) {
  // a missing language leaves "Cannot find parameter: language" behind; it
  // only shows when a later fatal error appends to it
  // files opened from now on look for the language's groups first
  char lang[64] = "";
  if (TxtGetParamCopy(f, "language", (int)sizeof lang - 1, lang)) SetLanguageCode(lang);
  c->gameWidth = 640;
  c->gameHeight = 480;
  c->gameSpeed = 60;
  c->drawShadows = 1;
  TxtParseGetInt("gamewidth", f, &c->gameWidth);
  TxtParseGetInt("gameheight", f, &c->gameHeight);
  TxtParseGetInt("gamespeed", f, &c->gameSpeed);
  TxtParseGetInt("drawshadows", f, &c->drawShadows);
  TxtParseGetInt("afterimagemax", f, &c->afterImageMax);
  TxtParseGetInt("layeredspritemax", f, &c->layeredSpriteMax);
  TxtParseGetInt("spritedecompressionbuffersize", f, &c->spriteDecompressionBufferSize);
  TxtParseGetInt("explodmax", f, &c->explodMax);
  TxtParseGetInt("sysexplodmax", f, &c->sysExplodMax);
  TxtParseGetInt("helpermax", f, &c->helperMax);
  TxtParseGetInt("playerprojectilemax", f, &c->playerProjectileMax);
  TxtParseGetInt("playerpalmax", f, &c->playerPalMax);
  TxtParseGetInt("firstrun", f, &c->firstRun);
  c->gameWidth = Clamped("gamewidth", c->gameWidth, 1, ScreenSideMax);
  c->gameHeight = Clamped("gameheight", c->gameHeight, 1, ScreenSideMax);
  // AtLeast lifts a value that is too small without a word, so only the ceiling can cause a log
  // line here: 0 quietly becomes 1, while 5000 becomes 1024 and is logged. The other limits below
  // work the same way.
  c->afterImageMax = Clamped("afterimagemax", AtLeast(c->afterImageMax, 1), 1, PerPlayerMax);
  c->layeredSpriteMax = Clamped("layeredspritemax", AtLeast(c->layeredSpriteMax, 32), 32, PoolCountMax);
  c->spriteDecompressionBufferSize =
      Clamped("spritedecompressionbuffersize", AtLeast(c->spriteDecompressionBufferSize, 128), 128,
              DecodeBufferKbMax);
  c->explodMax = Clamped("explodmax", AtLeast(c->explodMax, 8), 8, ElemCountMax);
  c->sysExplodMax = Clamped("sysexplodmax", AtLeast(c->sysExplodMax, 8), 8, ElemCountMax);
  // Helpers are held between 4 and 56, with no log line at either end.
  c->helperMax = c->helperMax < 4 ? 4 : (c->helperMax > 56 ? 56 : c->helperMax);
  c->playerProjectileMax =
      Clamped("playerprojectilemax", AtLeast(c->playerProjectileMax, 5), 5, PerPlayerMax);
  c->playerPalMax = Clamped("playerpalmax", AtLeast(c->playerPalMax, 12), 12, PerPlayerMax);

  // The game area is derived from the limited sizes, so this must follow the clamping. 640 x 480
  // gives an aspect of 0.75 and, by integer division, the centre 319, 239.
  CoordSpace *g = &c->gameCoord;
  g->width = (float)c->gameWidth;
  g->height = (float)c->gameHeight;
  g->aspect = c->gameWidth != 0 ? g->height / g->width : 0.0f;
  g->centreX = (float)((c->gameWidth - 1) / 2);
  g->centreY = (float)((c->gameHeight - 1) / 2);
}

void ReadDebug(TxtParseFile *f, ConfigValues *c) {
  // This group is optional; without it the debug values stay as they were.
  if (TxtParseFindGroup(f, "Debug") < 0) return;
  TxtParseGetInt("debug", f, &c->debug);
  TxtParseGetInt("allowdebugmode", f, &c->allowDebugMode);
  TxtParseGetInt("allowdebugkeys", f, &c->allowDebugKeys);
  if (c->debug != 0) {
    // Comes after allowdebugmode has been read, so that switching debug on overrides a 0 there.
    c->allowDebugMode = 1;
    TxtParseGetInt("speedup", f, &c->speedup);
  }
  ConfigGetText(f, "startstage", c->startStage, sizeof c->startStage);
}

// Reads the video group. A failure leaves its own message in the error text, and the caller closes
// the file.
int ReadVideo(TxtParseFile *f, ConfigValues *c) {
  c->videoFlags = 0;
  // Without width and height in this group the video mode takes the size of the game area, which
  // ReadConfigGroup must have limited before.
  int width = c->gameWidth, height = c->gameHeight, depth = 0;
  TxtParseGetInt("width", f, &width);
  TxtParseGetInt("height", f, &height);
  TxtParseGetInt("depth", f, &depth);
  width = Clamped("width", width, 1, ScreenSideMax);
  height = Clamped("height", height, 1, ScreenSideMax);
  VideoSetConfiguredMode(width, height, depth);
  TxtParseGetInt("vretrace", f, &c->vretrace);

  char text[64];
  if (ConfigGetText(f, "fullscreen", text, sizeof text)) {
    if (text[0] == '1') {
      c->videoFlags |= VIDEO_FLAG_FULLSCREEN;
    } else if (text[0] == '0') {
      c->videoFlags &= ~(unsigned)VIDEO_FLAG_FULLSCREEN;
    } else {
      // Unlike an unknown render or blit mode, this does not stop the load; the flag stays clear
      // and only the message is left.
      ErrorTextSetf("Unrecognised fullscreen option: %s.", text);
    }
  }
  c->renderMode = RENDER_MODE_SOFTWARE;
  if (ConfigGetText(f, "rendermode", text, sizeof text)) {
    if (StrEqNoCase(text, "system")) {
      c->renderMode = RENDER_MODE_SOFTWARE;
    } else if (StrEqNoCase(text, "openglscreen")) {
      c->renderMode = RENDER_MODE_OPENGL;
    } else if (StrEqNoCase(text, "directx")) {
      // This mode uses the software renderer too and differs from "system" only by the flag.
      c->renderMode = RENDER_MODE_SOFTWARE;
      c->videoFlags |= VIDEO_FLAG_DIRECTX;
    } else {
      ErrorTextSetf("Unrecognised RenderMode: %s", text);
      return 0;
    }
  }
  if (ConfigGetText(f, "blitmode", text, sizeof text)) {
    int first = CharToLower((unsigned char)text[0]);
    // Only the first letter is looked at: p asks for double buffering, n for none, and other texts
    // fail the load.
    if (first == 'p') {
      c->videoFlags |= VIDEO_FLAG_DOUBLEBUF;
    } else if (first != 'n') {
      ErrorTextSetf("Unrecognised BlitMode: %s", text);
      return 0;
    }
  }
  return 1;
}

// "libresample" 1, "SDL" 0; other texts keep the default.
void ReadResampleMethod(TxtParseFile *f, const char *key, int *method) {
  char text[32];
  if (!ConfigGetText(f, key, text, sizeof text)) return;
  if (StrEqNoCase(text, "libresample"))
    *method = RESAMPLE_LIBRESAMPLE;
  else if (StrEqNoCase(text, "SDL"))
    *method = RESAMPLE_SDL;
}

void ReadSound(TxtParseFile *f, GameVars *gv) {
  ConfigValues *c = &gv->config;
  VolumeValues *v = &gv->volume;
  v->soundEnabled = 1;
  c->stereoEffects = 1;
  c->panningWidth = 160;
  c->stereoDirection = 1;
  c->sfxResampleMethod = RESAMPLE_LIBRESAMPLE;
  c->sfxResampleQuality = 0;
  c->bgmResampleMethod = RESAMPLE_LIBRESAMPLE;
  c->bgmResampleQuality = 0;
  c->sampleRate = 44100;
  c->channels = 2;
  c->bitDepth = 16;
  c->bufferSize = 11;
  c->wavChannels = 8;

  TxtParseGetInt("sound", f, &v->soundEnabled);
  TxtParseGetInt("stereoeffects", f, &c->stereoEffects);
  TxtParseGetInt("panningwidth", f, &c->panningWidth);
  int reverse = 0;
  // The setting becomes a sign: 0 gives 1, other values give -1. Without the key the default
  // direction stays.
  if (TxtParseGetInt("reversestereo", f, &reverse)) c->stereoDirection = reverse == 0 ? 1 : -1;
  ReadResampleMethod(f, "SFXResampleMethod", &c->sfxResampleMethod);
  // The quality is read only for libresample; with the other method it keeps its default of 0.
  if (c->sfxResampleMethod == RESAMPLE_LIBRESAMPLE)
    TxtParseGetInt("SFXResampleQuality", f, &c->sfxResampleQuality);
  ReadResampleMethod(f, "BGMResampleMethod", &c->bgmResampleMethod);
  if (c->bgmResampleMethod == RESAMPLE_LIBRESAMPLE)
    TxtParseGetInt("BGMResampleQuality", f, &c->bgmResampleQuality);
  TxtParseGetDoubleDef(100.0, "mastervolume", f, &v->master);
  TxtParseGetDoubleDef(100.0, "wavvolume", f, &v->sfx);
  TxtParseGetDoubleDef(100.0, "bgmvolume", f, &v->music);
  TxtParseGetInt("samplerate", f, &c->sampleRate);
  TxtParseGetInt("channels", f, &c->channels);
  TxtParseGetInt("bitdepth", f, &c->bitDepth);
  TxtParseGetInt("buffersize", f, &c->bufferSize);
  TxtParseGetInt("wavchannels", f, &c->wavChannels);
}

void ReadMisc(TxtParseFile *f, ConfigValues *c) {
  c->playerCache = 0;
  TxtParseGetInt("playercache", f, &c->playerCache);
  // The file's number is added to a base of 2: playercache = 4 gives 6, and a missing key gives 2.
  c->playerCache += 2;
  TxtParseGetInt("precache", f, &c->precache);
  int bufferedRead = 0;
  // The sprite and sound readers are told only if the key exists; otherwise they keep their own
  // settings.
  if (TxtParseGetInt("bufferedread", f, &bufferedRead)) {
    SffSetBufferedRead(bufferedRead);
    SoundSetBufferedRead(bufferedRead);
  }
  TxtParseGetInt("unloadsystem", f, &c->unloadSystem);

  char text[16];
  c->sfxBackgroundMode = SFX_BG_PLAY;
  if (ConfigGetText(f, "sfxbackgroundmode", text, sizeof text)) {
    if (StrEqNoCase(text, "mute"))
      c->sfxBackgroundMode = SFX_BG_MUTE;
    else if (StrEqNoCase(text, "play"))
      c->sfxBackgroundMode = SFX_BG_PLAY;
  }
  c->bgmBackgroundMode = BGM_BG_PLAY;
  if (ConfigGetText(f, "bgmbackgroundmode", text, sizeof text)) {
    if (StrEqNoCase(text, "pause"))
      c->bgmBackgroundMode = BGM_BG_PAUSE;
    else if (StrEqNoCase(text, "mute"))
      c->bgmBackgroundMode = BGM_BG_MUTE;
    else if (StrEqNoCase(text, "play"))
      c->bgmBackgroundMode = BGM_BG_PLAY;
  }
}

// Each mode has a start pair and an end pair, read from keys built from its name, such as
// "arcade.AIramp.start". The position in kModes is also the first index of aiRamp, so its order
// must not change.
void ReadArcade(TxtParseFile *f, ConfigValues *c) {
  static const char *const kModes[3] = {"arcade", "team", "survival"};
  TxtParseGetInt("ai.randomcolor", f, &c->aiRandomColor);
  TxtParseGetInt("ai.cheat", f, &c->aiCheat);
  for (int m = 0; m < 3; ++m) {
    char key[64];
    int *start = c->aiRamp[m][0];
    int *end = c->aiRamp[m][1];
    // Clearing all four numbers first keeps a missing ramp from inheriting values of an earlier
    // load.
    start[0] = start[1] = end[0] = end[1] = 0;
    snprintf(key, sizeof key, "%s.AIramp.start", kModes[m]);
    TxtParseGetValues(f, key, "%i,%i", &start[0], &start[1]);
    snprintf(key, sizeof key, "%s.AIramp.end", kModes[m]);
    TxtParseGetValues(f, key, "%i,%i", &end[0], &end[1]);
  }
}

void ReadInput(TxtParseFile *f, GameVars *gv) {
  ConfigValues *c = &gv->config;
  TxtParseGetInt("p1.usekeyboard", f, &c->useKeyboard[0]);
  TxtParseGetInt("p2.usekeyboard", f, &c->useKeyboard[1]);
  // the options screen edits and saves them
  TxtParseGetInt("p1.joystick.type", f, &gv->options.joystickType[0]);
  TxtParseGetInt("p2.joystick.type", f, &gv->options.joystickType[1]);
}

// Fills the key and joystick tables of both players. It needs ReadInput to have run, as
// useKeyboard decides which key groups are required and joystickType which sticks become active.
int ReadKeys(TxtParseFile *f, GameVars *gv) {
  static const char *const kKeyGroups[2] = {"P1 Keys", "P2 Keys"};
  static const char *const kJoyGroups[2] = {"P1 Joystick", "P2 Joystick"};
  static const char *const kKeyErrors[2] = {"Can't read p1 key config.", "Can't read p2 key config."};
  InputKeys *k = InputKeysGet();
  for (int p = 0; p < 2; ++p) {
    // A player without the keyboard needs no key group; it is not even looked up, so its absence
    // is no error.
    if (gv->config.useKeyboard[p] && !KeyConfigRead(kKeyGroups[p], f, k->keys[p])) {
      ErrorTextSet(kKeyErrors[p]);
      return 0;
    }
    ConfigFillUnset(k->keys[p], KEYCONFIG_UNSET_KEY);
  }
  for (int p = 0; p < 2; ++p) {
    memset(k->joy[p], 0, sizeof k->joy[p]);
    // The four directions start out as 1 to 4, and the file may replace them. Buttons stay 0 until
    // the file assigns them, and those left over are marked as unset below. A missing joystick
    // group is therefore no error.
    k->joy[p][BUTTON_UP] = 1;
    k->joy[p][BUTTON_DOWN] = 2;
    k->joy[p][BUTTON_LEFT] = 3;
    k->joy[p][BUTTON_RIGHT] = 4;
    if (KeyConfigRead(kJoyGroups[p], f, k->joy[p])) printf("Loading button config for %s.\n", kJoyGroups[p]);
    ConfigFillUnset(k->joy[p], KEYCONFIG_UNSET_BUTTON);
  }
  ConfigUpdateActiveJoy(gv);
  return 1;
}

// Clears "firstrun" in place. The run goes on either way; a failed write keeps
// the old file and leaves a line in the status log.
void ClearFirstRun(void) {
  TxtParseFile *f = TxtParseOpenConfig();
  if (!f) return;
  if (TxtParseFindGroup(f, "Config") >= 0 && TxtParseSetValue(f, "FirstRun", "%i", 0) == 1) {
    if (!TxtParseWriteConfig(f))
      LogPrintLine("Can't write the first-run flag to the configuration: %s", ErrorTextGet());
  }
  TxtParseClose(f);
}

}  // namespace

// Returns 1, or 0 with the error text set. Every exit after the file is opened closes it, either
// directly or through Fail.
int ConfigLoad(void) {
  GameVars *gv = gGameVars;
  ConfigValues *c = &gv->config;
  TxtParseFile *f = TxtParseOpen(CONFIG_PATH);
  if (!f) {
    ErrorTextSetf("Can't open config file %s.", CONFIG_PATH);
    return 0;
  }
  if (TxtParseFindGroup(f, "Rules") < 0) return Fail(f, "Can't load rules.");
  if (!ReadGameType(f, c)) return Fail(f, "Can't get game type.");
  ReadRules(f, c);
  if (TxtParseFindGroup(f, "Config") < 0) return Fail(f, "Can't access config.");
  ReadConfigGroup(f, c);
  ReadDebug(f, c);

  if (TxtParseFindGroup(f, "Video") < 0) {
    ErrorTextSetf("Can't load video config: [%s]", "video");
    TxtParseClose(f);
    return 0;
  }
  if (!ReadVideo(f, c)) {
    // ReadVideo has already set a precise message, so the file is closed here without Fail, which
    // would overwrite it.
    TxtParseClose(f);
    return 0;
  }
  if (TxtParseFindGroup(f, "Sound") < 0) {
    ErrorTextSetf("Can't load sound config: [%s]", "sound");
    TxtParseClose(f);
    return 0;
  }
  ReadSound(f, gv);
  // The list of an earlier load is released before its pointer is replaced. The group is optional,
  // and without it the pointer becomes NULL.
  BGMFreePluginConfig(c->musicPlugins);
  c->musicPlugins = TxtParseFindGroup(f, "Music") >= 0 ? BGMParsePluginConfig(f) : NULL;
  if (TxtParseFindGroup(f, "Misc") < 0) return Fail(f, "Can't load misc config.");
  ReadMisc(f, c);
  if (TxtParseFindGroup(f, "Arcade") < 0) return Fail(f, "Can't load arcade config.");
  ReadArcade(f, c);
  if (TxtParseFindGroup(f, "Input") < 0) return Fail(f, "Can't load input config.");
  ReadInput(f, gv);
  if (!ReadKeys(f, gv)) {
    TxtParseClose(f);
    return 0;
  }
  TxtParseClose(f);

  // The flag is cleared only after the whole load has succeeded and this handle is closed, because
  // ClearFirstRun opens the configuration again to rewrite it. firstRun in memory keeps its value,
  // so the rest of this run can still see it.
  if (c->firstRun != 0) ClearFirstRun();
  return 1;
}
