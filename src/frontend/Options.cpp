/*
 * Loads, saves and resets the game options that the menus edit in gv->options. Loading copies the
 * configuration file into the option values and the key and joystick tables, then reinitialises
 * the pads and remaps the input. Saving goes the other way and also turns the edited volume
 * options into the live volumes in gv->volume, which sound and music then follow. Resetting
 * touches memory alone, so the file keeps its old values until a save.
 */
#include <cmath>
#include <cstdio>
#include <cstring>

#include "audio/BGM.h"
#include "audio/Sound.h"
#include "core/Input.h"
#include "core/KeyCodes.h"
#include "core/Log.h"
#include "core/Path.h"
#include "core/StrUtil.h"
#include "core/TxtParse.h"
#include "frontend/Config.h"
#include "frontend/ConfigLocal.h"
#include "frontend/GameVars.h"

namespace {

const char *const kKeyGroups[2] = {"p1 keys", "p2 keys"};
const char *const kJoyGroups[2] = {"P1 joystick", "P2 joystick"};
const char *const kVolumeKeys[3] = {"MasterVolume", "WavVolume", "BGMVolume"};

double *VolumeSlot(GameVars *gv, int i) {
  switch (i) {
    case 0:
      return &gv->volume.master;
    case 1:
      return &gv->volume.sfx;
    default:
      return &gv->volume.music;
  }
}

int RoundVolume(double v) { return (int)floor(v + 0.5); }

// 100 and 0 are kept apart from the rounded neighbours so a save writes them back exactly.
int OptionVolumeFrom(double v) {
  if (v == 100.0) return 101;
  if (v == 0.0) return -1;
  return RoundVolume(v);
}

// The new volume keeps the old one's fraction, so saving an unchanged option is lossless.
double VolumeFromOption(int option, double old) {
  if (option == -1) return 0.0;
  if (option == 101) return 100.0;
  // Subtracting the rounded old value leaves its fraction, between -0.5 and 0.5: old 70.3 with
  // option 75 gives 70.3 - 70 + 75 = 75.3, and old 70.7, shown as 71, comes back as 70.7 when the
  // option is still 71.
  return old - floor(old + 0.5) + option;
}

void SplitMotif(GameVars *gv) {
  OptionValues *o = &gv->options;
  if (o->motif[0] == '\0') snprintf(o->motif, sizeof o->motif, "%s", "data/system.def");
  char dir[PATH_MAX_LEN];
  PathSplit(o->motif, gv->motifFile, dir);
  FileFindSetMotifDir(dir);
}

}  // namespace

void OptionsSetDefaults(void) {
  GameVars *gv = gGameVars;
  OptionValues *o = &gv->options;
  o->difficulty = 4;
  o->life = 100;
  o->time = 99;
  o->gameSpeed = 0;
  // The volumes have no fixed defaults here: the options return to the live volumes, dropping
  // edits not yet saved.
  for (int i = 0; i < 3; ++i) o->volume[i] = RoundVolume(*VolumeSlot(gv, i));
}

void OptionsLoad(void) {
  GameVars *gv = gGameVars;
  OptionValues *o = &gv->options;
  TxtParseFile *f = TxtParseOpen(CONFIG_PATH);
  if (!f) ErrExitf("Error loading options");

  // Emptied first, so a file without a motif entry falls back to the default path in SplitMotif
  // instead of keeping the previous one.
  o->motif[0] = '\0';
  if (TxtParseFindGroup(f, "Options") >= 0) {
    TxtParseGetInt("Difficulty", f, &o->difficulty);
    TxtParseGetInt("Life", f, &o->life);
    TxtParseGetInt("Time", f, &o->time);
    TxtParseGetInt("GameSpeed", f, &o->gameSpeed);
    TxtGetParamCopy(f, "motif", GV_PATH_SIZE - 1, o->motif);
    TxtParseGetInt("Team.1VS2Life", f, &o->team1VS2Life);
    TxtParseGetInt("Team.LoseOnKO", f, &o->teamLoseOnKO);
  }
  SplitMotif(gv);

  if (TxtParseFindGroup(f, "Sound") >= 0) {
    for (int i = 0; i < 3; ++i) o->volume[i] = OptionVolumeFrom(*VolumeSlot(gv, i));
  }
  gv->hitOptions = 1;

  InputKeys *k = InputKeysGet();
  for (int p = 0; p < 2; ++p) {
    KeyConfigRead(kKeyGroups[p], f, k->keys[p]);
    ConfigFillUnset(k->keys[p], KEYCONFIG_UNSET_KEY);
  }
  if (TxtParseFindGroup(f, "Input") >= 0) {
    TxtParseGetInt("p1.joystick.type", f, &o->joystickType[0]);
    TxtParseGetInt("p2.joystick.type", f, &o->joystickType[1]);
  }
  for (int p = 0; p < 2; ++p) {
    KeyConfigRead(kJoyGroups[p], f, k->joy[p]);
    ConfigFillUnset(k->joy[p], KEYCONFIG_UNSET_BUTTON);
  }
  // Needs the joystick types and both joystick tables, so it comes after they are read.
  ConfigUpdateActiveJoy(gv);
  TxtParseClose(f);
  InputReinitPads();
  if (!InputRemapKeys()) ErrExitf("Cannot init input");
}

void OptionsSave(void) {
  GameVars *gv = gGameVars;
  OptionValues *o = &gv->options;
  TxtParseFile *f = TxtParseOpenConfig();
  if (!f) ErrExitf("Error saving options");

  if (TxtParseFindGroup(f, "Options") >= 0) {
    TxtParseSetValue(f, "Difficulty", "%i", o->difficulty);
    TxtParseSetValue(f, "Life", "%i", o->life);
    TxtParseSetValue(f, "Time", "%i", o->time);
    TxtParseSetValue(f, "GameSpeed", "%i", o->gameSpeed);
    TxtParseSetValue(f, "Team.1VS2Life", "%i", o->team1VS2Life);
    TxtParseSetValue(f, "Team.LoseOnKO", "%i", o->teamLoseOnKO);
  }
  // Taken before the loop overwrites the volumes, so the music is touched only if its effective
  // level changes; music 80 under master 50 plays at 80 * 50 / 100 = 40.
  double oldMusic = gv->volume.music * gv->volume.master / 100.0;
  int haveSound = TxtParseFindGroup(f, "Sound") >= 0;
  for (int i = 0; i < 3; ++i) {
    double *slot = VolumeSlot(gv, i);
    *slot = VolumeFromOption(o->volume[i], *slot);
    if (haveSound) TxtParseSetValue(f, kVolumeKeys[i], "%g", *slot);
  }
  SndSetVolume(gv->volume.sfx * gv->volume.master / 100.0);
  double newMusic = gv->volume.music * gv->volume.master / 100.0;
  if (newMusic != oldMusic) BGMSetMasterVolume(newMusic);
  if (TxtParseFindGroup(f, "Input") >= 0) {
    TxtParseSetValue(f, "p1.joystick.type", "%i", o->joystickType[0]);
    TxtParseSetValue(f, "p2.joystick.type", "%i", o->joystickType[1]);
  }
  InputKeys *k = InputKeysGet();
  for (int p = 0; p < 2; ++p) {
    // A scratch copy takes the 0 that stands for an unset entry in the file, leaving the live
    // tables with their markers.
    int table[BUTTON_COUNT];
    if (TxtParseFindGroup(f, kKeyGroups[p]) >= 0) {
      for (int i = 0; i < BUTTON_COUNT; ++i)
        table[i] = k->keys[p][i] == KEYCONFIG_UNSET_KEY ? 0 : k->keys[p][i];
      KeyConfigWrite(table, f);
    }
    if (TxtParseFindGroup(f, kJoyGroups[p]) >= 0) {
      for (int i = 0; i < BUTTON_COUNT; ++i)
        table[i] = k->joy[p][i] == KEYCONFIG_UNSET_BUTTON ? 0 : k->joy[p][i];
      KeyConfigWrite(table, f);
    }
  }
  // The result is kept so that the file is closed before a failed write is reported.
  int written = TxtParseWriteConfig(f);
  TxtParseClose(f);
  if (!written) ErrExitf("Error saving options");
}
