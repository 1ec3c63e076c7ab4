// Loading a character: the definition file's [Info] and [Files] groups and
// every file they name, from a folder or from a zip archive, and the release
// of a definition.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "characters/CharDef.h"
#include "characters/CharLoadLocal.h"
#include "characters/Cmd.h"
#include "core/Containers.h"
#include "core/Log.h"
#include "core/Path.h"
#include "core/StrUtil.h"
#include "core/Stream.h"
#include "core/TxtParse.h"
#include "core/Version.h"
#include "graphics/Anim.h"
#include "graphics/Palette.h"
#include "graphics/Sff.h"
#include "graphics/Sprite.h"
#include "platform/PathResolve.h"

namespace {

// One load: where the files come from and what has been built.
struct CharLoadState {
  const CharLoadSettings *game;
  const char *path;  // the character folder or the archive
  MFstream *zip;     // the archive's stream for a zipped character, else NULL
  TxtParseFile *defFile;
  TxtParseFile *cns;  // the constants file, kept for "st"
  CharDef *def;
  char name[PATH_MAX_LEN];  // the [Files] value being loaded
};

// Opens a named file: an entry of the same archive, or the name joined to
// the character folder. NULL when it does not open.
MFstream *OpenNamed(CharLoadState *ls, const char *name, const char *mode) {
  if (ls->zip) return MFstreamZipLoad(name, ls->zip) ? ls->zip : nullptr;
  char joined[PATH_MAX_LEN];
  PathJoin(name, joined, ls->path);
  return MFstreamOpen(joined, mode);
}

void CloseNamed(CharLoadState *ls, MFstream *s) {
  if (s && s != ls->zip) MFstreamClose(s);
}

enum { OPEN_FAILED = 1, PARSE_FAILED = 2 };

// Opens and parses a named text file; *why tells the two failures apart.
TxtParseFile *ParseNamed(CharLoadState *ls, const char *name, int *why) {
  MFstream *s = OpenNamed(ls, name, "rt");
  if (!s) {
    *why = OPEN_FAILED;
    return nullptr;
  }
  TxtParseFile *f = TxtParseRead(s, 0);
  CloseNamed(ls, s);
  if (!f) *why = PARSE_FAILED;
  return f;
}

// The state and animation files' texts for the two failures: "Can't read
// file" for "st", "Error reading in file" for the others.
enum { PARSE_TEXT_CANT_READ, PARSE_TEXT_ERROR_READING };

TxtParseFile *ParseNamedOrFail(CharLoadState *ls, const char *name, int parseText) {
  int why = 0;
  TxtParseFile *f = ParseNamed(ls, name, &why);
  if (f) return f;
  if (why == OPEN_FAILED)
    ErrorTextSetf("\nCould not open file: %s", name);
  else if (parseText == PARSE_TEXT_CANT_READ)
    ErrorTextSetf("Can't read file %s", name);
  else
    ErrorTextSetf("\nError reading in file: %s", name);
  return nullptr;
}

// A [Files] value (at most 511 characters, as written) -> 1 when present and
// not empty.
int GetFileKey(CharLoadState *ls, const char *key) {
  ls->name[0] = 0;
  if (!TxtParseGetStringBuf(key, ls->defFile, ls->name, sizeof ls->name)) return 0;
  return ls->name[0] != 0;
}

// The required key is absent: the load fails with the caller's context only.
int FailSilently(void) {
  ErrorTextClear();
  return 0;
}

void AppendVersionText(const CharDef *def) {
  if (def->version < CHAR_VERSION_1_0)
    ErrorTextAppend("\nCharacter tovakversion is older than this version of Tovak.");
  else if (def->version > CHAR_VERSION_1_0)
    ErrorTextAppend("\nCharacter tovakversion is newer than this version of Tovak.");
}

void ClipboardNote(const char *fmt, const char *arg) {
  if (Clipboard *c = DebugClipboardGet()) ClipboardAppend(c, fmt, arg);
}

// Copies an [Info] text of at most 47 characters (unquoted) -> 1/0.
int InfoText(TxtParseFile *f, const char *key, char *dst) {
  return TxtGetParamCopy(f, key, CHAR_NAME_SIZE - 1, dst);
}

int LoadInfo(CharLoadState *ls) {
  CharDef *def = ls->def;
  TxtParseFile *f = ls->defFile;
  LogPrintf("  Loading info...");
  if (TxtParseFindGroup(f, "Info") < 0) {
    ErrorTextSet("Can't access Info");
    return 0;
  }
  if (!InfoText(f, "name", def->name)) return 0;
  if (TxtParseGetValue(f, "displayname")) {
    if (!InfoText(f, "displayname", def->displayName)) return 0;
  } else {
    memcpy(def->displayName, def->name, sizeof def->name);
  }
  if (TxtParseGetValue(f, "author") && !InfoText(f, "author", def->author)) return 0;
  def->versionDate = VersionParseDate(TxtParseGetValue(f, "versiondate"));
  def->version = VersionParseProduct(TxtParseGetValue(f, "tovakversion"));
  if (def->version < CHAR_VERSION_1_0)
    ClipboardNote("Info: %s loading in pre-1.0 compatible mode\n", def->displayName);
  int w = 320, h = 240;
  TxtParseGetValues(f, "localcoord", "%i,%i", &w, &h);
  if (w < 1) w = 1;
  if (h < 1) h = 1;
  CoordSpace *lc = &def->localCoord;
  lc->width = (float)w;
  lc->height = (float)h;
  lc->aspect = lc->height / lc->width;
  lc->centreX = (float)((w - 1) / 2);
  lc->centreY = (float)((h - 1) / 2);
  CoordMapRect(&def->coordMap, lc, &ls->game->gameCoord);
  LogPrintf("OK\n");
  return 1;
}

int LoadCmd(CharLoadState *ls) {
  if (!GetFileKey(ls, "cmd")) return FailSilently();
  LogPrintf("  Loading cmd command set %s...", ls->name);
  int why = 0;
  TxtParseFile *f = ParseNamed(ls, ls->name, &why);
  if (!f) {
    ErrorTextSetf("Can't read file %s", ls->name);
    return 0;
  }
  int ok = CmdLoadSet(f, &ls->def->cmds);
  TxtParseClose(f);
  if (!ok) {
    ErrorTextSet(LibErrorTextGet());
    ErrorTextAppendf("\nError in %s", ls->name);
    return 0;
  }
  LogPrintf("OK\n");
  return 1;
}

int LoadCns(CharLoadState *ls) {
  if (!GetFileKey(ls, "cns")) return FailSilently();
  LogPrintf("  Loading cns %s...", ls->name);
  int why = 0;
  ls->cns = ParseNamed(ls, ls->name, &why);
  if (!ls->cns) {
    ErrorTextSetf("Can't read file: %s", ls->name);
    return 0;
  }
  if (!CharLoadConstants(ls->game, ls->def, ls->cns)) {
    ErrorTextAppendf("\nError in %s", ls->name);
    return 0;
  }
  LogPrintf("OK\n");
  return 1;
}

int LoadStates(CharLoadState *ls) {
  CharDef *def = ls->def;
  char cnsName[PATH_MAX_LEN];
  memcpy(cnsName, ls->name, sizeof cnsName);
  if (!GetFileKey(ls, "st")) return FailSilently();
  TxtParseFile *st = ls->cns;
  // The same text (exactly) reuses the parsed constants file.
  if (strcmp(ls->name, cnsName) != 0) {
    TxtParseClose(ls->cns);
    ls->cns = nullptr;
    st = ParseNamedOrFail(ls, ls->name, PARSE_TEXT_CANT_READ);
    if (!st) return 0;
    ls->cns = st;
  }
  def->states = CharStateDefLoadFile(st, def);
  TxtParseClose(ls->cns);
  ls->cns = nullptr;
  if (!def->states) {
    ErrorTextAppendf("\nError in %s", ls->name);
    AppendVersionText(def);
    return 0;
  }
  return 1;
}

// Opens, parses and appends one further state file; 0 with the Part's texts.
int AppendStateFile(CharLoadState *ls, const char *name, int versionText) {
  TxtParseFile *f = ParseNamedOrFail(ls, name, PARSE_TEXT_ERROR_READING);
  if (!f) return 0;
  int ok = CharStateDefAppendFile(f, ls->def->states, ls->def);
  TxtParseClose(f);
  if (!ok) {
    ErrorTextAppendf("\nError in %s", name);
    if (versionText) AppendVersionText(ls->def);
    return 0;
  }
  return 1;
}

int LoadMoreStates(CharLoadState *ls) {
  for (int i = 0; i < 10; i++) {
    char key[8];
    snprintf(key, sizeof key, "st%i", i);
    if (!GetFileKey(ls, key)) continue;
    LogPrintf("  Loading cns %s...", ls->name);
    if (!AppendStateFile(ls, ls->name, 1)) return 0;
    LogPrintf("OK\n");
  }
  if (GetFileKey(ls, "cmd")) {
    LogPrintf("  Loading cmd state entry %s...", ls->name);
    if (!AppendStateFile(ls, ls->name, 0)) return 0;
    LogPrintf("OK\n");
  }
  return 1;
}

int LoadCommonStates(CharLoadState *ls) {
  if (!GetFileKey(ls, "stcommon")) return 1;
  LogPrintf("  Loading common states %s...", ls->name);
  MFstream *s = OpenNamed(ls, ls->name, "rt");
  if (s) {
    TxtParseFile *f = TxtParseRead(s, 0);
    CloseNamed(ls, s);
    if (!f) {
      ErrorTextSetf("\nError reading in file: %s", ls->name);
      return 0;
    }
    int ok = CharStateDefAppendFile(f, ls->def->states, ls->def);
    TxtParseClose(f);
    if (!ok) {
      ErrorTextAppendf("\nError in %s", ls->name);
      return 0;
    }
  } else {
    char found[PATH_MAX_LEN];
    if (!FileFind(ls->name, found, nullptr, nullptr)) return 0;
    if (!CharLoadCommonStates(found, ls->def)) {
      ErrorTextAppendf("\nError in %s", found);
      return 0;
    }
  }
  LogPrintf("OK\n");
  return 1;
}

int LoadSprites(CharLoadState *ls) {
  if (!GetFileKey(ls, "sprite")) return FailSilently();
  LogPrintf("  Loading sff %s...", ls->name);
  if (ls->zip) {
    if (!MFstreamZipLoad(ls->name, ls->zip)) {
      ErrorTextSetf("\nCould not open file: %s", ls->name);
      return 0;
    }
    ls->def->sprites = SffLoad(ls->zip);
  } else {
    char joined[PATH_MAX_LEN];
    PathJoin(ls->name, joined, ls->path);
    ls->def->sprites = SffLoadFile(joined);
  }
  if (!ls->def->sprites) {
    ErrorTextSetf("Can't load %s", ls->name);
    return 0;
  }
  LogPrintf("OK\n");
  return 1;
}

int LoadAnims(CharLoadState *ls) {
  CharDef *def = ls->def;
  if (!GetFileKey(ls, "anim")) return FailSilently();
  LogPrintf("  Loading anim %s...", ls->name);
  TxtParseFile *f = ParseNamedOrFail(ls, ls->name, PARSE_TEXT_ERROR_READING);
  if (!f) return 0;
  def->anims = AnimParseActionsScaled(f, def->constants.xscale * def->coordMap.xScale,
                                      def->constants.yscale * def->coordMap.yScale);
  TxtParseClose(f);
  if (!def->anims) {
    ErrorTextSetf("Can't load %s", ls->name);
    return 0;
  }
  LogPrintf("OK\n");
  return 1;
}

std::atomic<CharSoundReadFn> g_soundRead{nullptr};
std::atomic<CharSoundFreeFn> g_soundFree{nullptr};

int LoadSounds(CharLoadState *ls) {
  const CharSoundReadFn read = g_soundRead.load();
  if (!ls->game->soundOn || !read || !GetFileKey(ls, "sound")) return 1;
  LogPrintf("  Loading snd %s...", ls->name);
  MFstream *s = OpenNamed(ls, ls->name, "rb");
  if (!s) {
    ErrorTextSetf("\nCould not open file: %s", ls->name);
    return 0;
  }
  ls->def->sounds = read(s);
  CloseNamed(ls, s);
  if (!ls->def->sounds) {
    ErrorTextSetf("Can't load %s", ls->name);
    return 0;
  }
  LogPrintf("OK\n");
  return 1;
}

// A palette file of 768 bytes becomes palette (1, n) -> 1/0.
int LoadPaletteFile(CharLoadState *ls, int n) {
  MFstream *s = OpenNamed(ls, ls->name, "rb");
  if (!s) {
    ErrorTextSetf("Can't open %s", ls->name);
    return 0;
  }
  uint8_t colours[PalMaxColours * 4];
  int ok = PaletteReadReversed(colours, s);
  CloseNamed(ls, s);
  Palette pal;
  if (!ok || !PaletteInit(&pal, PalMaxColours, colours, 1)) {
    ErrorTextSetf("Can't load %s", ls->name);
    return 0;
  }
  if (!SprSetAddPalette(ls->def->sprites, &pal, 1, n)) {
    PaletteFree(&pal);
    ErrorTextSetf("Can't load %s", ls->name);
    return 0;
  }
  LogPrintf("(1,%i)", n);
  return 1;
}

int LoadPalettes(CharLoadState *ls) {
  LogPrintf("  Loading pals...");
  for (int n = 1; n <= CHAR_PAL_COUNT; n++) {
    // A palette already in the sprite file wins over the palette file.
    if (SprSetFindCharPalette(ls->def->sprites, n)) continue;
    char key[8];
    snprintf(key, sizeof key, "pal%i", n);
    if (!GetFileKey(ls, key)) continue;
    if (!LoadPaletteFile(ls, n)) return 0;
  }
  LogPrintf("OK\n");
  return 1;
}

// Version-1.01 sprite files share the portrait's and the first sprite's
// palette: those sprites take the character palette (1, 1) instead.
void PaletteHack(SpriteSet *set) {
  if (!set || set->version != SFF_VERSION_1 || !set->palettes || !set->sprites) return;
  int pal11 = SlotTableFind(set->palettes, 1, 1);
  Sprite *first = SprSetFindSprite(set, 0, 0);
  if (pal11 < 0 || !first) return;
  LogPrintf("  SFF v1.01 palette hack engaged.\n");
  Sprite *portrait = SprSetFindSprite(set, 0, 9000);
  int a = first->paletteSlot;
  int b = portrait ? portrait->paletteSlot : -1;
  for (int i = 0; i < set->sprites->capacity; i++) {
    Sprite *s = SprSetSpriteAt(set, i);
    if (!s || s->paletteSlot == -1) continue;
    if (s->paletteSlot == a || s->paletteSlot == b) s->paletteSlot = pal11;
  }
}

// The learned-AI file is written back later: only a relative name without
// ".." is accepted, so content cannot aim the write outside the game.
int AiNameAcceptable(const char *name) {
  if (name[0] == '/' || name[0] == '\\' || (name[0] && name[1] == ':')) return 0;
  for (const char *p = name; *p; p++) {
    const char *q = p;
    while (*q && *q != '/' && *q != '\\') q++;
    if (q - p == 2 && p[0] == '.' && p[1] == '.') return 0;
    if (!*q) break;
    p = q;
  }
  return 1;
}

void LoadAi(CharLoadState *ls) {
  CharDef *def = ls->def;
  if (!GetFileKey(ls, "ai")) return;
  LogPrintf("  Loading learned AI %s...", ls->name);
  if (!AiNameAcceptable(ls->name)) {
    LogPrintf("ignored: learned-AI files are named relative to the character, without \"..\"\n");
    return;
  }
  // A zipped character's file lives beside the archive: a path inside the
  // archive could not be written.
  char folder[PATH_MAX_LEN], joined[PATH_MAX_LEN];
  if (ls->zip)
    PathSplit(ls->path, nullptr, folder);
  else
    snprintf(folder, sizeof folder, "%s", ls->path);
  PathJoin(ls->name, joined, folder);
  if (!CharAiLoadHints(joined, &def->ai)) {
    // A file that is there but did not load as learned data is never written
    // over: the name is dropped, so the cache does not save to it.
    char real[PATH_MAX_LEN];
    if (PathResolve(joined, real, sizeof real)) {
      ClipboardNote("Ignoring invalid AI file: %s\n", joined);
      LogPrintf("ignored: %s\n", ErrorTextGet());
      return;
    }
  }
  // Kept as written: the cache joins it to the character's folder to save it.
  memcpy(def->aiFile, ls->name, sizeof def->aiFile);
  LogPrintf("OK\n");
}

}  // namespace

CharDef *CharLoadDef(const CharLoadSettings *game, const char *path, MFstream *stream) {
  if (!game || !path || !stream) return nullptr;
  int pos = MFstreamTell(stream);
  CharLoadState ls{};
  ls.game = game;
  ls.path = path;
  ls.zip = stream->kind == MFSTREAM_ZIP ? stream : nullptr;
  ls.defFile = TxtParseRead(stream, 0);
  if (!ls.defFile) return nullptr;
  ls.def = (CharDef *)MemCalloc(1, sizeof(CharDef));
  if (!ls.def) {
    TxtParseClose(ls.defFile);
    return nullptr;
  }
  ls.def->selectIndex = -1;
  int ok = LoadInfo(&ls);
  if (ok && TxtParseFindGroup(ls.defFile, "Files") < 0) {
    ErrorTextSet("Can't access Files");
    ok = 0;
  }
  ok = ok && LoadCmd(&ls) && LoadCns(&ls) && LoadStates(&ls) && LoadMoreStates(&ls) && LoadCommonStates(&ls);
  if (ok) {
    LogPrintf("  Unloading command names...");
    CmdFreeNames(&ls.def->cmds);
    LogPrintf("OK\n");
  }
  ok = ok && LoadSprites(&ls) && LoadAnims(&ls) && LoadSounds(&ls) && LoadPalettes(&ls);
  if (ok) {
    PaletteHack(ls.def->sprites);
    LoadAi(&ls);
  }
  TxtParseClose(ls.cns);
  TxtParseClose(ls.defFile);
  if (!ls.zip && pos >= 0) MFstreamSeek(stream, pos, 0);
  if (!ok) {
    CharFreeDef(ls.def);
    return nullptr;
  }
  return ls.def;
}

CharDef *CharLoad(const CharLoadSettings *game, const char *path, const char *defName) {
  if (!path || !defName) return nullptr;
  char joined[PATH_MAX_LEN];
  PathJoin(defName, joined, path);
  MFstream *s;
  if (FileTypeFromExt(path) == FILETYPE_ZIP) {
    s = MFstreamOpenZip(path, defName);
    if (!s) return nullptr;
    LogPrintf("Loading zipped character %s:%s...\n", path, defName);
  } else {
    s = MFstreamOpen(joined, "rt");
    if (!s) {
      ErrorTextSetf("Can't open %s", defName);
      return nullptr;
    }
    LogPrintf("Loading character %s...\n", joined);
  }
  CharDef *def = CharLoadDef(game, path, s);
  MFstreamClose(s);
  if (def) LogPrintf("  %i expressions (%i on trigger lines)\n", def->exprCount, def->exprTriggerCount);
  LogPrintf("Character %s %s", defName, def ? "loaded OK" : "failed to load");
  LogPrintf("\n");
  return def;
}

int CharLoadCommonStates(const char *path, CharDef *def) {
  if (!path || !def) return 0;
  TxtParseFile *f = TxtParseOpen(path);
  if (!f) {
    ErrorTextSetf("\nError reading in file: %s", path);
    return 0;
  }
  int ok = CharStateDefAppendFile(f, def->states, def);
  TxtParseClose(f);
  return ok;
}

void CharSetSoundHooks(CharSoundReadFn read, CharSoundFreeFn free) {
  g_soundRead.store(read);
  g_soundFree.store(free);
}

void CharFreeDef(CharDef *def) {
  if (!def) return;
  CharAiFreeTables(&def->ai);
  CmdFreeSet(&def->cmds);
  CharStateDefFreeTable(def->states);
  SprSetFree(def->sprites);
  AnimSetFree(def->anims);
  const CharSoundFreeFn freeSounds = g_soundFree.load();
  if (def->sounds && freeSounds) freeSounds(def->sounds);
  for (int i = 0; i < CHAR_QUOTE_COUNT; i++) free(def->quotes[i]);
  free(def);
}
