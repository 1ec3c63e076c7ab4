/*
 * Loads a stage from its definition file: settings, music, background and the helper slots of the
 * fight. StageLoad drives the work and reads the groups in a fixed order, because finding a group
 * selects it for the reads that follow and because later values are derived from earlier ones. The
 * background is read by StageLoadBg, which opens the file a second time and can also be called by
 * itself. A failure returns 0 and can leave the stage partly filled.
 */
#include "fight/Stage.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "characters/Player.h"
#include "core/Clock.h"
#include "core/Log.h"
#include "core/Path.h"
#include "core/StrUtil.h"
#include "core/TxtParse.h"
#include "graphics/Palette.h"
#include "graphics/scene/BG.h"

namespace {

// Unquoted value of key, cut to size - 1 characters: 1, or 0 when absent.
int CopyValue(TxtParseFile *file, const char *key, char *dst, int size) {
  char *v = TxtParseGetString(key, file);
  if (!v) return 0;
  snprintf(dst, (size_t)size, "%s", v);
  free(v);
  return 1;
}

int ClampByte(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Without an Info group the fields stay as StageLoad zeroed them, so the name is then empty and
// not "Undefined". The name is read first because the display name falls back to it.
void ReadInfo(StageSettings *s, TxtParseFile *file) {
  if (TxtParseFindGroup(file, "Info") < 0) return;
  if (!CopyValue(file, "name", s->name, sizeof s->name)) snprintf(s->name, sizeof s->name, "Undefined");
  if (!CopyValue(file, "displayname", s->displayName, sizeof s->displayName))
    snprintf(s->displayName, sizeof s->displayName, "%s", s->name);
  CopyValue(file, "author", s->author, sizeof s->author);
  s->versionDate = VersionParseDate(TxtParseGetValue(file, "versiondate"));
  s->productVersion = VersionParseProduct(TxtParseGetValue(file, "tovakversion"));
}

// Defaults are written first, so a key that is absent keeps its default.
void ReadCamera(StageSettings *s, TxtParseFile *file) {
  s->startX = 0;
  s->startY = 0;
  s->boundLeft = -75;
  s->boundRight = 75;
  s->boundHigh = -25;
  s->boundLow = 0;
  s->cutHigh = 0;
  // Below 0 means not given; ReadStageInfo may then work out a value from the floor position.
  s->cutLow = -1;
  s->overdrawHigh = 0;
  s->overdrawLow = 0;
  s->tension = 50;
  s->floorTension = 0;
  s->verticalFollow = 0.2f;
  TxtParseGetInt("startx", file, &s->startX);
  TxtParseGetInt("starty", file, &s->startY);
  TxtParseGetInt("boundleft", file, &s->boundLeft);
  TxtParseGetInt("boundright", file, &s->boundRight);
  TxtParseGetInt("boundhigh", file, &s->boundHigh);
  TxtParseGetInt("boundlow", file, &s->boundLow);
  TxtParseGetInt("cuthigh", file, &s->cutHigh);
  TxtParseGetInt("cutlow", file, &s->cutLow);
  TxtParseGetInt("overdrawhigh", file, &s->overdrawHigh);
  TxtParseGetInt("overdrawlow", file, &s->overdrawLow);
  TxtParseGetInt("tension", file, &s->tension);
  TxtParseGetInt("floortension", file, &s->floorTension);
  TxtParseGetFloat("verticalfollow", file, &s->verticalFollow);
}

// The eight listed keys are required, and the first one missing fails the load. Starts for players
// 3 and 4 and the z positions are optional.
int ReadPlayerInfo(StageSettings *s, TxtParseFile *file) {
  static const char *const required[] = {"p1startx", "p1starty", "p1facing",  "p2startx",
                                         "p2starty", "p2facing", "leftbound", "rightbound"};
  int *dst[] = {&s->playerStartX[0], &s->playerStartY[0], &s->playerFacing[0], &s->playerStartX[1],
                &s->playerStartY[1], &s->playerFacing[1], &s->leftBound,       &s->rightBound};
  static_assert(sizeof required / sizeof required[0] == sizeof dst / sizeof dst[0], "one target per key");
  for (size_t i = 0; i < sizeof dst / sizeof dst[0]; i++)
    if (!TxtParseGetInt(required[i], file, dst[i])) return 0;
  // Players 3 and 4 default to 25 units further out than their partners: with p1startx -70 and
  // p2startx 70 they stand at -95 and 95. This has to follow the loop that reads those two.
  s->playerStartX[2] = s->playerStartX[0] - 25;
  s->playerStartY[2] = s->playerStartY[0];
  s->playerFacing[2] = s->playerFacing[0];
  s->playerStartX[3] = s->playerStartX[1] + 25;
  s->playerStartY[3] = s->playerStartY[1];
  s->playerFacing[3] = s->playerFacing[1];
  for (int p = 0; p < STAGE_PLAYERS; p++) {
    char key[16];
    // The index is one less than the number in the key, so p 2 reads "p3startx".
    if (p >= 2) {
      snprintf(key, sizeof key, "p%istartx", p + 1);
      TxtParseGetInt(key, file, &s->playerStartX[p]);
      snprintf(key, sizeof key, "p%istarty", p + 1);
      TxtParseGetInt(key, file, &s->playerStartY[p]);
      snprintf(key, sizeof key, "p%ifacing", p + 1);
      TxtParseGetInt(key, file, &s->playerFacing[p]);
    }
    s->playerStartZ[p] = 0;
    snprintf(key, sizeof key, "p%istartz", p + 1);
    TxtParseGetInt(key, file, &s->playerStartZ[p]);
  }
  return 1;
}

// Needs the StageInfo group selected and ReadCamera already run, since cutLow is completed here.
void ReadStageInfo(Stage *stage, TxtParseFile *file, const CoordSpace *game) {
  StageSettings *s = &stage->settings;
  s->hires = 0;
  TxtParseGetInt("hires", file, &s->hires);
  int w = 320, h = 240;
  TxtParseGetValues(file, "localcoord", "%i,%i", &w, &h);
  CoordSpace *lc = &s->localCoord;
  CoordLocalSpace(lc, w, h);
  CoordMapRect(&s->toGame, lc, game);

  int zOffset = 190;
  stage->zOffsetLink = -1;
  TxtParseGetInt("zoffset", file, &zOffset);
  TxtParseGetInt("zoffsetlink", file, &stage->zOffsetLink);
  // For a height of 240 and a zoffset of 190 this gives 240 - 190 - 12 = 38, and a negative result
  // becomes 0. With a zoffsetlink set, cutLow is left as it was read.
  if (s->cutLow < 0 && stage->zOffsetLink == -1) {
    s->cutLow = TruncToIntSat(lc->height - (float)zOffset - lc->height / 20.0f);
    if (s->cutLow < 0) s->cutLow = 0;
  }
  // Converted from the stage's own coordinates to the game's: 190 at a scale of 2 becomes 380.
  stage->zOffset = TruncToIntSat((double)zOffset * s->toGame.xScale);
  stage->zOffsetConfigured = stage->zOffset;
  s->autoTurn = 0;
  s->resetBg = 1;
  TxtParseGetInt("autoturn", file, &s->autoTurn);
  TxtParseGetInt("resetbg", file, &s->resetBg);
  // A hires stage is drawn at half scale unless xscale or yscale says otherwise.
  s->xScale = s->yScale = s->hires ? 0.5f : 1.0f;
  TxtParseGetFloat("xscale", file, &s->xScale);
  TxtParseGetFloat("yscale", file, &s->yScale);
}

void ReadShadow(StageSettings *s, TxtParseFile *file) {
  int rgb[3] = {0, 0, 0};
  s->shadowIntensity = 128;
  s->shadowYScale = 0.4f;
  s->shadowFadeRange[0] = s->shadowFadeRange[1] = 0;
  // Both groups have an "intensity" key, so each must be selected just before its own reads. A
  // missing Shadow group leaves black at intensity 128.
  if (TxtParseFindGroupExact("Shadow", file) >= 0) {
    TxtParseGetValues(file, "color", "%i,%i,%i", &rgb[0], &rgb[1], &rgb[2]);
    TxtParseGetInt("intensity", file, &s->shadowIntensity);
    TxtParseGetFloat("yscale", file, &s->shadowYScale);
    TxtParseGetValues(file, "fade.range", "%i,%i", &s->shadowFadeRange[0], &s->shadowFadeRange[1]);
  }
  // Out-of-range channels would spill into their neighbours in the packed colour.
  s->shadowColour = PalPack565(ClampByte(rgb[0]), ClampByte(rgb[1]), ClampByte(rgb[2]));
  s->reflectionIntensity = 0;
  if (TxtParseFindGroupExact("Reflection", file) >= 0)
    TxtParseGetInt("intensity", file, &s->reflectionIntensity);
}

// Returns 1 when there is nothing to play, so that only a failed start can stop the load. Forced
// music replaces the stage's own, looped at volume 100. The choice is stored in the settings even
// when playing it is forbidden.
int StartMusic(StageSettings *s, TxtParseFile *file, const StageLoadEnv *env) {
  if (!env->musicEnabled) return 1;
  BGMSpec *m = &s->music;
  if (env->forcedMusic && env->forcedMusic[0]) {
    memset(m, 0, sizeof *m);
    snprintf(m->path, sizeof m->path, "%s", env->forcedMusic);
    m->volume = 100.0;
    m->loop = 1;
    m->loopStart = 0;
    m->loopEnd = -1;
  } else {
    TxtParseFile *group = TxtParseFindGroupExact("Music", file) >= 0 ? file : nullptr;
    BGMReadSpec("bgmusic", m, group, "bgmvolume", "bgmloop", "bgmloopstart", "bgmloopend");
  }
  if (env->musicForbidden || !env->musicStart || !m->path[0]) return 1;
  return env->musicStart(m);
}

// Replaces the players in the slots above the main ones; the main slots are not touched. On
// failure the helpers made so far stay in the table.
int AllocHelpers(const StageLoadEnv *env) {
  PlayerSlots *slots = env->slots;
  slots->nextId = 0;
  for (int side = 0; side < 2; side++)
    if (env->teamCurrentEntry[side]) *env->teamCurrentEntry[side] = 0;  // the TeamSide's first entry fights
  LogPrintf("  Allocating helpers...");
  // The table was sized for 4 + "helpermax" slots when the slots were set up.
  for (int n = PLAYER_MAIN_SLOTS + 1; n <= slots->slotCount; n++) {
    if (slots->players[n]) {
      PlayerFree(slots->players[n]);
      // Cleared before the new player is created, so a failed creation leaves null here and not a
      // freed pointer.
      slots->players[n] = nullptr;
    }
    Player *p = PlayerCreate(slots, nullptr);
    if (!p) {
      ErrorTextAppend("\nCan't create helper characters");
      return 0;
    }
    p->slot = n;
    StageHelperPalFXMask(n, p->palFXMask, PalFXMaskWords);
    slots->players[n] = p;
  }
  LogPrintf("OK\n");
  return 1;
}

}  // namespace

// Sets one bit per slot, starting in word 1: slot 5 gives bit 4 of word 1 and slot 33 bit 0 of
// word 2. Word 0 stays 0, and DarkenPalettes passes over entries whose first word is 0. A slot
// beyond the words leaves the mask empty.
void StageHelperPalFXMask(int slot, int *words, int wordCount) {
  for (int i = 0; i < wordCount; i++) words[i] = 0;
  if (slot < 1) return;
  int word = (slot - 1) / 32 + 1;
  // The shift is unsigned because slot 32 reaches bit 31.
  if (word < wordCount) words[word] = (int)(1u << ((slot - 1) % 32));
}

// stage->bg must be null or a valid set on entry, as it is freed before anything is read. A failed
// load therefore does not bring the previous background back.
int StageLoad(Stage *stage, const StageLoadEnv *env) {
  if (!stage || !env || !env->path) return 0;
  const char *path = env->path;
  StageFree(stage);
  memset(&stage->settings, 0, sizeof stage->settings);
  StageSettings *s = &stage->settings;
  TxtParseFile *file = TxtParseOpen(path);
  if (!file) {
    ErrorTextSetf("Can't open stage: %s", path);
    return 0;
  }
  ReadInfo(s, file);
  if (s->productVersion < VERSION_1_0)
    LogPrintf("Info: stage %s loading in pre-1.0 compatible mode\n", s->displayName);

  // Holds the format of the first error found; each one takes the path as its single argument. The
  // order of the tests matters, as every group found is the one the next reads use.
  const char *fail = nullptr;
  if (TxtParseFindGroupExact("Camera", file) < 0) {
    fail = "Missing camera info: %s";
  } else {
    ReadCamera(s, file);
    if (TxtParseFindGroupExact("PlayerInfo", file) < 0)
      fail = "Missing player info: %s";
    else if (!ReadPlayerInfo(s, file))
      fail = "Can't read player info: %s";
    else if (TxtParseFindGroupExact("Bound", file) < 0)
      fail = "Missing bound info: %s";
    else if (!TxtParseGetInt("screenleft", file, &s->screenLeft) ||
             !TxtParseGetInt("screenright", file, &s->screenRight))
      fail = "Can't read bound info: %s";
    else if (TxtParseFindGroupExact("StageInfo", file) < 0)
      fail = "Missing stage info: %s";
  }
  if (fail) {
    ErrorTextSetf(fail, path);
    TxtParseClose(file);
    return 0;
  }
  ReadStageInfo(stage, file, &env->gameCoord);
  ReadShadow(s, file);
  int musicOk = StartMusic(s, file, env);
  // Closed before the music result is looked at, so that both ways out release the file.
  TxtParseClose(file);
  if (!musicOk) return 0;

  LogPrintf("  Loading BG...");
  int start = ClockNow();
  if (!StageLoadBg(stage, path)) return 0;
  stage->bgLoadTime = ClockNow() - start;
  if (s->productVersion < VERSION_1_0) BGMarkLayers(stage->bg);
  // The two scales multiply: a mapping of 2 and a hires default of 0.5 give 1.
  BGSetScale(stage->bg, s->toGame.xScale * s->xScale, s->toGame.yScale * s->yScale);
  LogPrintf("OK\n");

  if (env->slots && !AllocHelpers(env)) return 0;
  if (env->debugPage) *env->debugPage = env->debugOn ? 1 : 0;
  return 1;
}

// The old background is freed only after the new one has loaded, so a failure here leaves the
// stage's current one in place.
int StageLoadBg(Stage *stage, const char *path) {
  if (!stage || !path) return 0;
  TxtParseFile *file = TxtParseOpen(path);
  if (!file) {
    ErrorTextAppendf("\nError opening %s", path);
    return 0;
  }
  char folder[PATH_MAX_LEN] = "";
  if (TxtParseFindGroup(file, "BGdef") >= 0) {
    const char *spr = TxtParseGetValue(file, "spr");
    // A sprite path that already begins with "stages/" is used with an empty folder; other paths
    // are taken relative to the folder of the stage file. The 7 is the length of that prefix.
    if (!spr || !(StrNEqNoCase(spr, "stages/", 7) || StrNEqNoCase(spr, "stages\\", 7)))
      PathSplit(path, nullptr, folder);
  }
  BGSet *bg = BGLoad(file, folder, "BG", nullptr, nullptr);
  TxtParseClose(file);
  if (!bg) {
    ErrorTextSet(LibErrorTextGet());
    ErrorTextAppendf("\nBG error reading %s", path);
    return 0;
  }
  BGSetFree(stage->bg);
  stage->bg = bg;
  return 1;
}

// Frees the background but not the Stage itself. The pointer is cleared so that a later load does
// not free the same set twice.
void StageFree(Stage *stage) {
  if (!stage) return;
  BGSetFree(stage->bg);
  stage->bg = nullptr;
}
