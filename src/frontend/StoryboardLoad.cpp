/*
 * Turns a parsed storyboard definition into one Storyboard record that owns its sprites, sounds,
 * fonts, actions and scenes. StoryboardLoadFile opens the text and passes it through
 * StoryboardLoad to StoryboardParse, which reads the general group first and the scenes after it,
 * since backgrounds are built on the sprites and actions. The parser has one selected group at a
 * time, shared by all the readers, so the group must be selected again after a step that may have
 * moved it. A failing step leaves its reason in the library error text and returns 0 or null, and
 * StoryboardParse then frees whatever was built so far.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio/BGM.h"
#include "audio/BGMThread.h"
#include "audio/SoundFile.h"
#include "core/Containers.h"
#include "core/Log.h"
#include "core/Path.h"
#include "core/StrUtil.h"
#include "core/TxtParse.h"
#include "frontend/Storyboard.h"
#include "graphics/Anim.h"
#include "graphics/Sff.h"
#include "graphics/Sprite.h"
#include "graphics/render/Font.h"
#include "graphics/scene/BG.h"

// Expanded from the same list as the enum, so a kind's value is the index of its name.
const char *const StoryboardLayerKindNames[STORYBOARD_LAYER_COUNT] = {
#define STORYBOARD_LAYER_NAME(name, text) text,
    STORYBOARD_LAYER_LIST(STORYBOARD_LAYER_NAME)
#undef STORYBOARD_LAYER_NAME
};
static_assert(sizeof StoryboardLayerKindNames / sizeof StoryboardLayerKindNames[0] == STORYBOARD_LAYER_COUNT,
              "one name per layer kind");

namespace {

const char kSceneDef[] = "SceneDef";
const char kSceneGroup[] = "scene";

// What a scene takes over from the one before it.
struct SceneCarry {
  // A scene that lacks one of these keys gets the last value given, because ReadScene updates this
  // record first and then copies it into the scene.
  int clearColour[3];
  int hasWindow;
  int window[4];
  int layerAllX, layerAllY;
};

// A file named in the storyboard, looked for from its folder on.
int FindNamedFile(const char *name, const char *folder, char *out) {
  return FileFind(name, out, nullptr, folder);
}

// The sprite file is required. A file that is not found and one that cannot be read both leave
// sprites null, so a single test covers both.
int LoadSprites(Storyboard *sb, TxtParseFile *file) {
  char *spr = TxtParseGetString("spr", file);
  if (!spr || !spr[0]) {
    free(spr);
    LibErrorTextSet("Error: sff file must be specified");
    return 0;
  }
  char path[PATH_MAX_LEN];
  if (FindNamedFile(spr, sb->folder, path)) sb->sprites = SffLoadFile(path);
  if (!sb->sprites) LibErrorTextSetf("Error reading sprite %s", spr);
  free(spr);
  return sb->sprites != nullptr;
}

// Sounds are optional: without a name this succeeds and leaves sounds null, which PlaySounds
// accepts. A file that is named but cannot be loaded fails the whole storyboard.
int LoadSounds(Storyboard *sb, TxtParseFile *file) {
  char *snd = TxtParseGetString("snd", file);
  if (!snd || !snd[0]) {
    free(snd);
    return 1;
  }
  char path[PATH_MAX_LEN];
  if (FindNamedFile(snd, sb->folder, path)) sb->sounds = SoundLoadFile(path);
  if (!sb->sounds) LibErrorTextSetf("Error reading sound %s", snd);
  free(snd);
  return sb->sounds != nullptr;
}

// Nothing fails here when a font is missing. Its slot stays null, is not marked as owned, and
// DrawLayers skips the text layers that use it.
void LoadFonts(Storyboard *sb, TxtParseFile *file) {
  const char *const folders[] = {sb->folder, "font/", nullptr};
  FontLoadList(sb->fonts, file, folders);
  for (int i = 0; i < STORYBOARD_FONTS; i++) sb->fontOwned[i] = sb->fonts[i] != nullptr;
}

int HasActions(TxtParseFile *file) {
  // Each entry of groups is the line index of a group's header. The 14 characters compared include
  // the blank after "action".
  for (int g = 0; g < file->groupCount; g++)
    if (StrNEqNoCase(file->lines[file->groups[g]], "[begin action ", 14)) return 1;
  return 0;
}

// A scene group is named "scene" followed by a blank or the end of the name.
int IsSceneHeader(const char *header) {
  const int n = (int)sizeof kSceneGroup - 1;
  if (header[0] != '[' || !StrNEqNoCase(header + 1, kSceneGroup, n)) return 0;
  // The character after the word decides: "[Scene 0]" has a blank there and is a scene, while
  // "[SceneDef]" has a D and is not.
  const char next = header[1 + n];
  return next == ']' || next == '\0' || CharIsSpace((unsigned char)next);
}

// Selects scene group g, or the language's version of it when the file has one.
void SelectScene(TxtParseFile *file, int g) {
  const char *header = file->lines[file->groups[g]];
  // With the prefix "en", the header "[Scene 1]" becomes the name "en.Scene 1": the opening
  // bracket is skipped and the text is cut at the closing one. The early return relies on the
  // search having selected the group it found.
  if (file->prefix[0]) {
    char name[256];
    snprintf(name, sizeof name, "%s.%s", file->prefix, header + 1);
    char *close = strchr(name, ']');
    if (close) *close = '\0';
    if (TxtParseFindGroupExact(name, file) >= 0) return;
  }
  TxtParseSelectGroup(file, g);
}

// Values for keys that a layer does not give. Zero would be a real action, font and end time, so
// these start at -1 instead.
void LayerDefaults(StoryboardLayer *l) {
  memset(l, 0, sizeof *l);
  l->kind = STORYBOARD_LAYER_EMPTY;
  l->endTime = -1;
  l->actionNo = -1;
  l->font = -1;
  l->r = l->g = l->b = 255;
}

// Reads layer k and returns 0 only when its text cannot be allocated. A layer that names both an
// action and a text becomes a text layer, since the text is looked at second and replaces the
// kind.
int ReadLayer(StoryboardLayer *l, int k, TxtParseFile *file) {
  char key[48];
  LayerDefaults(l);
  snprintf(key, sizeof key, "layer%i.anim", k);
  if (TxtParseGetIntDef(key, file, &l->actionNo, -1)) l->kind = STORYBOARD_LAYER_ANIM;
  snprintf(key, sizeof key, "layer%i.text", k);
  if (TxtParseGetValue(file, key)) {
    l->text = TxtParseGetString(key, file);
    if (!l->text) {
      LibErrorTextSet("Out of memory.");
      return 0;
    }
    l->kind = STORYBOARD_LAYER_TEXT;
  }
  snprintf(key, sizeof key, "layer%i.font", k);
  TxtParseGetValues(file, key, "%i,%i,%i,%i,%i,%i", &l->font, &l->bank, &l->align, &l->r, &l->g, &l->b);
  // Fonts are indexed 0 to 9, so a number such as 10 becomes -1 and the layer draws no text,
  // instead of reaching past the font array.
  if (l->font < 0 || l->font >= STORYBOARD_FONTS) l->font = -1;
  snprintf(key, sizeof key, "layer%i.textdelay", k);
  TxtParseGetIntDef(key, file, &l->textDelay, 0);
  snprintf(key, sizeof key, "layer%i.offset", k);
  TxtParseGetValues(file, key, "%i,%i", &l->offsetX, &l->offsetY);
  snprintf(key, sizeof key, "layer%i.starttime", k);
  TxtParseGetIntDef(key, file, &l->startTime, 0);
  snprintf(key, sizeof key, "layer%i.endtime", k);
  TxtParseGetIntDef(key, file, &l->endTime, -1);
  return 1;
}

// Numbers may have gaps: all 100 are tried, and one without both a group and a number is passed
// over. The table is made at the first sound found, so a scene without sounds keeps a null one.
int ReadSounds(StoryboardScene *scene, TxtParseFile *file) {
  char key[48];
  for (int k = 0; k < STORYBOARD_SOUNDS; k++) {
    StoryboardSound s = {};
    snprintf(key, sizeof key, "sound%i.value", k);
    if (TxtParseGetValues(file, key, "%i,%i", &s.group, &s.number) != 2) continue;
    snprintf(key, sizeof key, "sound%i.volume", k);
    TxtParseGetIntDef(key, file, &s.volume, 0);
    snprintf(key, sizeof key, "sound%i.pan", k);
    TxtParseGetIntDef(key, file, &s.pan, 0);
    snprintf(key, sizeof key, "sound%i.starttime", k);
    TxtParseGetIntDef(key, file, &s.startTime, 0);
    if (!scene->sounds) scene->sounds = SlotTableCreate(STORYBOARD_SOUND_GROW, sizeof(StoryboardSound));
    // A full table grows by ten slots before the insert, so the eleventh sound takes it from 10 to
    // 20. If growing fails, the insert below finds no room and reports it.
    if (scene->sounds && SlotTableFindFree(scene->sounds) < 0)
      SlotTableGrow(scene->sounds->capacity + STORYBOARD_SOUND_GROW, scene->sounds);
    if (!scene->sounds || SlotTableInsert(scene->sounds, &s, 0, k) < 0) {
      LibErrorTextSet("Out of memory.");
      return 0;
    }
  }
  return 1;
}

// Frees what the scene owns but not the record itself, which is either the scratch record of
// ReadScenes or a slot of the scene table.
void FreeScene(StoryboardScene *scene) {
  for (StoryboardLayer &l : scene->layers) {
    free(l.text);
    l.text = nullptr;
  }
  SlotTableFree(scene->sounds);
  scene->sounds = nullptr;
  BGSetFree(scene->bg);
  scene->bg = nullptr;
}

// Reads scene group g into *scene (zeroed by the caller); 1, or 0 with LibErrorText set. What the
// scene owns is freed by the caller either way.
int ReadScene(Storyboard *sb, TxtParseFile *file, int g, int first, SceneCarry *carry,
              StoryboardScene *scene) {
  char header[200];
  // Kept for the end.time message, which names the header as found in the file even when a
  // language version was selected.
  snprintf(header, sizeof header, "%s", file->lines[file->groups[g]]);
  SelectScene(file, g);

  // The first scene in the file always stops the music already playing. A later scene without a
  // bgm key leaves the previous scene's music running.
  scene->musicChange = first || TxtParseGetValue(file, "bgm") != nullptr;
  BGMSpec req;
  if (BGMReadSpecKeys(file, "bgm", &req)) {
    // The join goes through a second buffer because req.path is both its input and its final
    // place.
    char joined[PATH_MAX_LEN];
    PathJoin(req.path, joined, sb->folder);
    snprintf(req.path, sizeof req.path, "%s", joined);
  }
  scene->music = req;
  TxtParseGetIntDef("fadein.time", file, &scene->fadeInTime, 0);
  TxtParseGetIntDef("fadein.col", file, &scene->fadeInColour, 0);
  TxtParseGetIntDef("fadeout.time", file, &scene->fadeOutTime, 0);
  TxtParseGetIntDef("fadeout.col", file, &scene->fadeOutColour, 0);

  if (TxtParseGetValue(file, "clearcolor")) {
    // Counts from black rather than from the carried colour. A red of -1 is carried like any other
    // value and turns clearing off for the scenes that follow.
    int c[3] = {0, 0, 0};
    TxtParseGetValues(file, "clearcolor", "%i,%i,%i", &c[0], &c[1], &c[2]);
    memcpy(carry->clearColour, c, sizeof c);
  }
  memcpy(scene->clearColour, carry->clearColour, sizeof scene->clearColour);
  if (TxtParseGetValue(file, "window")) {
    int w[4] = {0, 0, 0, 0};
    TxtParseGetValues(file, "window", "%i,%i,%i,%i", &w[0], &w[1], &w[2], &w[3]);
    memcpy(carry->window, w, sizeof w);
    // A left edge of -1, or a right edge left of the left one, switches the window off for this
    // and later scenes until another is given. So 0,0,319,239 sets a window and 100,0,50,239
    // removes it.
    carry->hasWindow = !(w[0] == -1 || w[2] < w[0]);
  }
  scene->hasWindow = carry->hasWindow;
  scene->windowX1 = carry->window[0];
  scene->windowY1 = carry->window[1];
  scene->windowX2 = carry->window[2];
  scene->windowY2 = carry->window[3];
  // Read straight into the carried values, so a scene without the key keeps the previous position.
  TxtParseGetValues(file, "layerall.pos", "%i,%i", &carry->layerAllX, &carry->layerAllY);
  scene->layerAllX = carry->layerAllX;
  scene->layerAllY = carry->layerAllY;

  for (int k = 0; k < STORYBOARD_LAYERS; k++)
    if (!ReadLayer(&scene->layers[k], k, file)) return 0;
  if (!ReadSounds(scene, file)) return 0;
  // The one key a scene must have, as StoryboardTick needs it to know when to move on.
  if (!TxtParseGetInt("end.time", file, &scene->endTime)) {
    char msg[LIB_ERROR_TEXT_SIZE];
    snprintf(msg, sizeof msg, "\nIn %s: end.time not specified.", header);
    LibErrorTextAppend(msg);
    return 0;
  }

  // The background's groups are read last: loading them selects other groups.
  char *bgName = TxtParseGetString("bg.name", file);
  if (bgName && bgName[0]) {
    scene->bg = BGLoad(file, sb->folder, bgName, sb->sprites, sb->anims);
    if (!scene->bg) {
      free(bgName);
      return 0;
    }
  }
  free(bgName);
  return 1;
}

// Goes over the groups twice, first to size the table and then to fill it. Language versions such
// as "[en.Scene 0]" do not begin with the scene word, so they are not counted; SelectScene picks
// them up instead.
int ReadScenes(Storyboard *sb, TxtParseFile *file) {
  int count = 0;
  for (int g = 0; g < file->groupCount; g++)
    if (IsSceneHeader(file->lines[file->groups[g]])) count++;
  if (count == 0) {
    LibErrorTextSetf("Need at least one [%s] type act", kSceneGroup);
    return 0;
  }
  sb->scenes = SlotTableCreate(count, sizeof(StoryboardScene));
  StoryboardScene *scene = (StoryboardScene *)MemCalloc(1, sizeof(StoryboardScene));
  if (!sb->scenes || !scene) {
    free(scene);
    LibErrorTextSet("Out of memory.");
    return 0;
  }
  // Before the first scene there is no clear colour (red -1), no window and no shift of the
  // layers.
  SceneCarry carry = {{-1, 0, 0}, 0, {0, 0, 0, 0}, 0, 0};
  for (int g = 0; g < file->groupCount; g++) {
    if (!IsSceneHeader(file->lines[file->groups[g]])) continue;
    memset(scene, 0, sizeof *scene);
    // Scenes are keyed by their order in the file, not by the number in the header: if "[Scene 5]"
    // comes first it is scene 0, and startscene counts the same way.
    if (!ReadScene(sb, file, g, sb->sceneCount == 0, &carry, scene) ||
        SlotTableInsert(sb->scenes, scene, 0, sb->sceneCount) < 0) {
      // This scene never reached the table, so its parts are freed here. Those stored earlier are
      // freed by StoryboardFreeData.
      FreeScene(scene);
      free(scene);
      return 0;
    }
    sb->sceneCount++;
  }
  // Only the scratch record goes. The table holds copies of the scenes, and these now own the
  // texts, sounds and backgrounds.
  free(scene);
  return 1;
}

}  // namespace

Storyboard *StoryboardParse(TxtParseFile *file, const char *folder) {
  if (!file) return nullptr;
  // Zeroed memory lets StoryboardFreeData work on a storyboard that is only partly built.
  Storyboard *sb = (Storyboard *)MemCalloc(1, sizeof(Storyboard));
  if (!sb) {
    LibErrorTextSet("Out of memory.");
    return nullptr;
  }
  snprintf(sb->folder, sizeof sb->folder, "%s", folder ? folder : "");
  sb->scaleX = sb->scaleY = 1.0f;

  int ok = TxtParseFindGroup(file, kSceneDef) >= 0;
  if (!ok) LibErrorTextSetf("Can't access group %s", kSceneDef);
  if (ok) ok = LoadSprites(sb, file);
  if (ok) {
    // Selected again before each read, so it does not matter which group the loader before it left
    // selected.
    TxtParseFindGroup(file, kSceneDef);
    ok = LoadSounds(sb, file);
  }
  if (ok) {
    TxtParseFindGroup(file, kSceneDef);
    LoadFonts(sb, file);
    TxtParseFindGroup(file, kSceneDef);
    TxtParseGetIntDef("startscene", file, &sb->startScene, 0);
    if (HasActions(file)) {
      // Must come before ReadScenes, which hands the actions to the backgrounds.
      sb->anims = AnimParseActions(file);
      if (!sb->anims) {
        LibErrorTextAppend("\nError loading anim.");
        ok = 0;
      }
    }
  }
  if (ok) ok = ReadScenes(sb, file);
  // A start scene outside the scenes would index past the table.
  if (ok && (sb->startScene < 0 || sb->startScene >= sb->sceneCount)) {
    LibErrorTextSetf("startscene %i is not a scene of this storyboard (0 to %i)", sb->startScene,
                     sb->sceneCount - 1);
    ok = 0;
  }
  if (!ok) {
    // Not StoryboardFree, which would also stop the music: a failed load leaves it playing.
    StoryboardFreeData(sb);
    return nullptr;
  }
  for (AnimPlayer &player : sb->playback.players) AnimPlayerInit(&player, sb->anims, sb->sprites);
  // Done last because it posts a music stop, which should happen only once the load has succeeded.
  StoryboardReset(sb);
  return sb;
}

Storyboard *StoryboardLoad(TxtParseFile *file, const char *folder) {
  if (!file) return nullptr;
  if (TxtParseFindGroup(file, kSceneDef) < 0) {
    LibErrorTextSetf("Can't access group %s", kSceneDef);
    return nullptr;
  }
  return StoryboardParse(file, folder);
}

Storyboard *StoryboardLoadFile(const char *path) {
  char msg[LIB_ERROR_TEXT_SIZE];
  // Cleared so that the text holds only this load's reasons. The innermost comes first and the
  // lines appended here follow it.
  LibErrorTextClear();
  TxtParseFile *file = path ? TxtParseOpen(path) : nullptr;
  if (!file) {
    snprintf(msg, sizeof msg, "\nTXTPARSE error opening %s", path ? path : "");
    LibErrorTextAppend(msg);
    return nullptr;
  }
  char folder[PATH_MAX_LEN];
  PathSplit(path, nullptr, folder);
  Storyboard *sb = StoryboardLoad(file, folder);
  // Closed whether or not the load worked, so the storyboard must keep no pointer into the parsed
  // file.
  TxtParseClose(file);
  if (!sb) {
    snprintf(msg, sizeof msg, "\nCutscene error reading %s", path);
    LibErrorTextAppend(msg);
  }
  return sb;
}

void StoryboardFreeData(Storyboard *sb) {
  if (!sb) return;
  if (sb->scenes) {
    // Scenes go before the sprites and actions, because their backgrounds were loaded with both.
    for (void *s = SlotTableFirst(sb->scenes); s; s = SlotTableNext(sb->scenes))
      FreeScene((StoryboardScene *)s);
    SlotTableFree(sb->scenes);
  }
  for (int i = 0; i < STORYBOARD_FONTS; i++)
    if (sb->fontOwned[i]) FontFree(sb->fonts[i]);
  AnimSetFree(sb->anims);
  SoundSetFree(sb->sounds);
  SprSetFree(sb->sprites);
  free(sb);
}

void StoryboardFree(Storyboard *sb) {
  if (!sb) return;
  BGMStop();
  StoryboardFreeData(sb);
}
