/*
 * Reads the screen pack into the shared game variables and manages how long its parts stay in
 * memory. MotifLoad opens the pack's file, LoadFromFile fills the motif and screens blocks group
 * by group, and the fight screen is loaded after the file is closed again. The backgrounds come
 * last in that pass because they are built from the sprites and animations loaded before them. For
 * a match, MotifUnloadForMatch drops the backgrounds and sprites but keeps the sprite path;
 * MotifReload then takes a null pointer as the sign that a part must be loaded again.
 */
#include "frontend/Motif.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio/SoundFile.h"
#include "core/Log.h"
#include "core/Path.h"
#include "core/StrUtil.h"
#include "core/TxtParse.h"
#include "fight/FightScreen.h"
#include "frontend/GameVars.h"
#include "frontend/SelectInfo.h"
#include "graphics/Anim.h"
#include "graphics/Sff.h"
#include "graphics/Sprite.h"
#include "graphics/render/Font.h"
#include "graphics/scene/BG.h"

// Indexed by MotifBGKind, so the order must follow that enum. The names are passed to BGLoad as
// group prefixes and also appear in the log and in error messages.
const char *const MotifBGKindNames[MOTIF_BG_COUNT] = {"TitleBG", "VersusBG", "VictoryBG", "SelectBG",
                                                      "OptionBG"};
static_assert(sizeof MotifBGKindNames / sizeof MotifBGKindNames[0] == MOTIF_BG_COUNT,
              "one name per background");

namespace {

// The five backgrounds are freed last first.
void FreeBackgrounds(MotifBlock *m) {
  for (int i = MOTIF_BG_COUNT - 1; i >= 0; i--) {
    BGSetFree(m->bgs[i]);
    // The slot must be cleared: MotifReload skips a background whose pointer is still set.
    m->bgs[i] = nullptr;
  }
}

// The caller owns the returned file and must close it with TxtParseClose.
TxtParseFile *OpenMotifFile(const MotifBlock *m) {
  char path[PATH_MAX_LEN];
  PathJoin(m->file, path, m->folder);
  return TxtParseOpen(path);
}

// Loads the background of kind k: 1, or 0 when BGLoad failed.
int LoadBackground(MotifBlock *m, TxtParseFile *file, int k) {
  m->bgs[k] = BGLoad(file, m->folder, MotifBGKindNames[k], m->sprites, m->anims);
  return m->bgs[k] != nullptr;
}

int HasActionGroups(TxtParseFile *file) {
  for (int i = 0; i < file->groupCount; i++) {
    const char *header = file->lines[file->groups[i]];
    if (header[0] == '[') header++;
    // 13 is the length of "begin action " with its trailing space, so a header such as "[Begin
    // Action 100]" matches once the bracket is skipped.
    if (StrNEqNoCase(header, "begin action ", 13)) return 1;
  }
  return 0;
}

// The screen pack's coordinate space and its transform onto the game area.
void ReadInfo(TxtParseFile *file, MotifBlock *m, const CoordSpace *game) {
  // Without [Info] the coordinate space and transform stay as they were, and MotifDrawScale stands
  // in with 1 while the scale is 0.
  if (TxtParseFindGroup(file, "Info") < 0) return;
  int w = 320, h = 240;
  TxtParseGetValues(file, "localcoord", "%i,%i", &w, &h);
  CoordLocalSpace(&m->coord, w, h);
  // The width alone sets the scale for both axes, so the pack keeps its proportions. A pack 320
  // wide on a game area 640 wide gets 2.
  float scale = game->width / m->coord.width;
  m->transform.xScale = scale;
  m->transform.yScale = scale;
  // Chosen so that scale * centre + offset lands on the game area's centre, which keeps the pack
  // centred even when the two shapes differ.
  m->transform.xOffset = game->centreX - scale * m->coord.centreX;
  m->transform.yOffset = game->centreY - scale * m->coord.centreY;
}

// Steps 4 and 5: the screen sprites and sounds named in [Files].
int LoadFilesSpritesSounds(TxtParseFile *file, MotifBlock *m, int soundOpen) {
  LogPrintf("  Load system spr...");
  const char *spr = TxtParseGetValue(file, "spr");
  if (!spr) {
    ErrorTextSet("Missing spr specification in [Files]");
    return 0;
  }
  char name[PATH_MAX_LEN];
  snprintf(name, sizeof name, "%s", spr);
  // The path that was found goes into spritePath, from which MotifReload loads the sprites again
  // after a match.
  if (!FileFind(name, m->spritePath, nullptr, nullptr)) return 0;
  m->sprites = SffLoadFile(m->spritePath);
  if (!m->sprites) {
    ErrorTextSetf("Can't load %s", name);
    return 0;
  }
  LogPrintf("OK\n");
  // With the sound device closed, "snd" is not looked up, sounds and soundPath are left alone and
  // the load still succeeds. A missing "snd" key is no error either.
  if (!soundOpen) return 1;
  LogPrintf("  Load system snd...");
  const char *snd = TxtParseGetValue(file, "snd");
  if (snd) {
    snprintf(name, sizeof name, "%s", snd);
    if (!FileFind(name, m->soundPath, nullptr, nullptr)) return 0;
    m->sounds = SoundLoadFile(m->soundPath);
    if (!m->sounds) {
      ErrorTextSetf("Can't load %s", name);
      return 0;
    }
  }
  LogPrintf("OK\n");
  return 1;
}

// Step 12: the backgrounds.
int LoadBackgrounds(TxtParseFile *file, MotifBlock *m) {
  // Indexed by MotifBGKind. The victory entry can be null because the loop goes on to the next
  // background before it would use that text.
  static const char *const failText[MOTIF_BG_COUNT] = {"Error loading TitleBG", "Error loading VersusBG",
                                                       nullptr, "Error loading SelectBG",
                                                       "Error loading OptionBG"};
  for (int k = 0; k < MOTIF_BG_COUNT; k++) {
    LogPrintf(k == 0 ? "  Load %s..." : "%s...", MotifBGKindNames[k]);
    if (LoadBackground(m, file, k)) continue;
    if (k == MOTIF_BG_VICTORY) {
      // a screen pack without a victory background is fine
      LogPrintf("Error loading VictoryBG\n");
      // Drops the error text of the tolerated failure, so it can't be taken for the reason of a
      // later one.
      LibErrorTextClear();
      continue;
    }
    ErrorTextSet(failText[k]);
    return 0;
  }
  LogPrintf("OK\n");
  return 1;
}

// Step 13: the fight screen named in [Files].
int LoadFight(GameVars *gv, const char *fightName) {
  LogPrintf("  Loading fight data\n");
  char path[PATH_MAX_LEN];
  if (!FileFind(fightName, path, nullptr, nullptr)) return 0;
  FightLoadEnv env = {};
  env.soundOn = gv->volume.soundOpen;
  env.gameWidth = gv->config.gameWidth;
  env.gameHeight = gv->config.gameHeight;
  env.targetWidth = gv->config.gameWidth;
  env.explodMax = gv->config.explodMax;
  env.sysExplodMax = gv->config.sysExplodMax;
  // An existing FightScreen is used again; a new one starts zeroed. It stays in the game variables
  // even when FightLoadData fails.
  if (!gv->fightScreen) gv->fightScreen = (FightScreen *)calloc(1, sizeof(FightScreen));
  if (!gv->fightScreen) {
    ErrorTextSet("Out of memory");
    return 0;
  }
  if (!FightLoadData(gv->fightScreen, path, &env)) {
    // Appended, so the reason left by FightLoadData stays in front of the file name.
    ErrorTextAppendf("\nError loading fight data: %s", fightName);
    return 0;
  }
  LogPrintf("  Fight data loaded OK\n");
  return 1;
}

// Steps 2 to 12 once the file is open; fightName gets the fight screen's name.
int LoadFromFile(TxtParseFile *file, GameVars *gv, char *fightName) {
  MotifBlock *m = &gv->motif;
  MotifScreens *s = &gv->screens;
  ReadInfo(file, m, &gv->config.gameCoord);

  // Selects the group that the following key reads use. The sprite, sound, fight, select and
  // storyboard keys must therefore be read before another group is selected.
  if (TxtParseFindGroup(file, "Files") < 0) {
    ErrorTextSet("Can't access [Files] group");
    return 0;
  }
  if (!LoadFilesSpritesSounds(file, m, gv->volume.soundOpen)) return 0;
  if (!TxtParseGetStringBuf("fight", file, fightName, PATH_MAX_LEN)) return 0;
  if (!TxtParseGetStringBuf("select", file, s->selectFile, sizeof s->selectFile) || !s->selectFile[0])
    return 0;
  // Both storyboards are optional: the paths are emptied first and the results of the reads are
  // ignored.
  s->logoStoryboard[0] = s->introStoryboard[0] = '\0';
  TxtParseGetStringBuf("logo.storyboard", file, s->logoStoryboard, sizeof s->logoStoryboard);
  TxtParseGetStringBuf("intro.storyboard", file, s->introStoryboard, sizeof s->introStoryboard);

  LogPrintf("  Load system fonts...");
  const char *const folders[] = {m->folder, "./", "data/", "font/", nullptr};
  FontLoadList(m->fonts, file, folders);
  LogPrintf("OK\n");

  // A pack without actions keeps anims as it was, so a null from AnimParseActions can be treated
  // as a real failure.
  if (HasActionGroups(file)) {
    LogPrintf("  Load system anim...");
    m->anims = AnimParseActions(file);
    if (!m->anims) {
      ErrorTextSet("Error loading anim");
      return 0;
    }
    LogPrintf("OK\n");
  }

  if (TxtParseFindGroup(file, "Music") >= 0) {
    BGMReadSpecKeys(file, "title.bgm", &m->titleBgm);
    BGMReadSpecKeys(file, "select.bgm", &m->selectBgm);
    BGMReadSpecKeys(file, "vs.bgm", &m->vsBgm);
    BGMReadSpecKeys(file, "victory.bgm", &m->victoryBgm);
  }

  if (!MotifLoadScreens(file, s)) return 0;
  return LoadBackgrounds(file, m);
}

}  // namespace

float MotifScale(void) { return gGameVars ? gGameVars->motif.transform.xScale : 0.0f; }

float MotifDrawScale(void) { return MotifScale() > 0.0f ? MotifScale() : 1.0f; }

int MotifLoad(void) {
  GameVars *gv = gGameVars;
  MotifBlock *m = &gv->motif;
  snprintf(m->file, sizeof m->file, "%s", gv->motifFile);
  const char *dir = FileFindGetMotifDir();
  size_t len = strlen(dir);
  // Adds a slash unless the folder is empty or already ends in either kind: "data/pack" becomes
  // "data/pack/". Testing len first keeps dir[len - 1] from reading before an empty string.
  snprintf(m->folder, sizeof m->folder, "%s%s", dir,
           len && dir[len - 1] != '/' && dir[len - 1] != '\\' ? "/" : "");

  LogPrintf("  Load system file %s...", m->file);
  TxtParseFile *file = OpenMotifFile(m);
  if (!file) {
    ErrorTextSetf("Can't open %s%s", m->folder, m->file);
    return 0;
  }
  LogPrintf("OK\n");
  char fightName[PATH_MAX_LEN] = "";
  int ok = LoadFromFile(file, gv, fightName);
  TxtParseClose(file);
  // The fight screen has a file of its own, so the pack's file is already closed here; a failed
  // pack load skips this step.
  return ok && LoadFight(gv, fightName);
}

void MotifFree(void) {
  GameVars *gv = gGameVars;
  if (!gv) return;
  MotifBlock *m = &gv->motif;
  // The backgrounds go before the animations and sprites they were loaded with.
  FreeBackgrounds(m);
  SelectInfoFreeGrid(&gv->selectInfo);
  for (int i = 0; i < MOTIF_FONT_COUNT; i++) {
    // A slot may hold the shared 4x6 font, which belongs to the game variables; freeing it here
    // would leave font4x6 dangling.
    if (m->fonts[i] && m->fonts[i] != gv->font4x6) FontFree(m->fonts[i]);
    m->fonts[i] = nullptr;
  }
  AnimSetFree(m->anims);
  m->anims = nullptr;
  SoundSetFree(m->sounds);
  m->sounds = nullptr;
  // With the path emptied, MotifReload no longer tries to bring the sounds back; the same goes for
  // the sprite path below.
  m->soundPath[0] = '\0';
  if (m->sprites) SprSetFree(m->sprites);
  m->sprites = nullptr;
  m->spritePath[0] = '\0';
}

void MotifUnloadForMatch(void) {
  MotifBlock *m = &gGameVars->motif;
  LogPrintf("Unloading system background data...");
  FreeBackgrounds(m);
  LogPrintf("sprite data...");
  if (m->sprites) SprSetFree(m->sprites);
  m->sprites = nullptr;
  LogPrintf("OK\n");
}

void MotifReload(void) {
  GameVars *gv = gGameVars;
  MotifBlock *m = &gv->motif;
  // A null pointer with a path means the sprites were loaded once and then freed. They must be
  // back before the backgrounds, since LoadBackground passes them to BGLoad.
  if (!m->sprites && m->spritePath[0]) {
    LogPrintf("Reloading system sprite data...");
    m->sprites = SffLoadFile(m->spritePath);
    if (!m->sprites) ErrExitf("Out of memory loading system file %s", m->spritePath);
  }
  if (!m->sounds && m->soundPath[0]) {
    LogPrintf("Reloading system sound data...");
    m->sounds = SoundLoadFile(m->soundPath);
    if (!m->sounds) ErrExitf("Out of memory loading system file %s", m->soundPath);
  }
  // The victory background is left out of this test because a pack may lack one; otherwise the
  // file would be parsed again on each call for such a pack.
  if (m->bgs[MOTIF_BG_TITLE] && m->bgs[MOTIF_BG_VERSUS] && m->bgs[MOTIF_BG_SELECT] && m->bgs[MOTIF_BG_OPTION])
    return;
  LogPrintf("Reloading system background data...");
  TxtParseFile *file = OpenMotifFile(m);
  if (!file) ErrExitf("Out of memory loading system file %s", m->file);
  for (int k = 0; k < MOTIF_BG_COUNT; k++) {
    // The order of the tests matters: a background still in memory is not loaded over, and a
    // failed victory background is tolerated as in the first load.
    if (m->bgs[k] || LoadBackground(m, file, k) || k == MOTIF_BG_VICTORY) continue;
    TxtParseClose(file);
    ErrExitf("Error reloading %s", MotifBGKindNames[k]);
  }
  LibErrorTextClear();
  TxtParseClose(file);
  LogPrintf("OK\n");
}

int MotifFontRefParse(MotifFontRef *out, TxtParseFile *file, const char *key) {
  *out = MotifFontRef{-1, 0, 0, 0, 256, 256, 256};
  int n = TxtParseGetValues(file, key, "%i,%i,%i,%i,%i,%i", &out->font, &out->bank, &out->align, &out->red,
                            &out->green, &out->blue);
  // An index outside 0..9 becomes -1, which MotifFontPrint ignores. The return value still counts
  // the key as given: "12,0" yields font -1 and 1.
  if (out->font < 0 || out->font >= MOTIF_FONT_COUNT) out->font = -1;
  return n > 0;
}

void MotifFontPrint(const MotifFontRef *ref, const char *text, int x, int y) {
  if (ref->font < 0 || ref->font >= MOTIF_FONT_COUNT) return;
  GameVars *gv = gGameVars;
  Font *font = ref->source != 1  ? gv->motif.fonts[ref->font]
               : gv->fightScreen ? gv->fightScreen->fonts[ref->font]
                                 : nullptr;
  float s = gv->motif.transform.xScale;
  // 256 means untinted here; the text drawer's untinted value is 255
  auto tint = [](int c) { return c > 255 ? 255 : c; };
  // Position and size are both multiplied by the scale, without the transform's offsets: at scale
  // 2, x 159 is drawn at 318.
  FontPrint(text, font, x * s, y * s, s, s, ref->align, ref->bank, tint(ref->red), tint(ref->green),
            tint(ref->blue));
}
