// Reading the select file: the character list, the grid's cells and the stage list.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/Log.h"
#include "core/Path.h"
#include "core/StrUtil.h"
#include "core/Stream.h"
#include "core/TxtParse.h"
#include "frontend/GameVars.h"
#include "frontend/MatchRun.h"
#include "frontend/Select.h"
#include "graphics/Sff.h"
#include "graphics/Sprite.h"

namespace {

// Error messages quote at most LINE_QUOTE_MAX characters of a line. KEY_MAX counts the terminator,
// so a parameter name longer than 63 characters is cut before it is compared.
enum { LINE_QUOTE_MAX = 200, KEY_MAX = 64 };

// Stops on the terminator at the latest, so callers can test the returned character without a
// length check.
const char *SkipBlanks(const char *p) {
  while (*p && CharIsSpace((unsigned char)*p)) p++;
  return p;
}

// Copies [from, to) lowered into dst of size bytes, truncating.
void CopyLower(char *dst, int size, const char *from, const char *to) {
  // The bound size - 1 keeps one byte for the terminator, so size has to be at least 1.
  int n = 0;
  for (; from < to && n < size - 1; from++) dst[n++] = (char)CharToLower((unsigned char)*from);
  dst[n] = '\0';
}

// The tests run left to right, so an empty string is not read past its terminator. A drive prefix
// such as "c:" counts as absolute.
int IsAbsolute(const char *p) { return p[0] == '/' || p[0] == '\\' || (p[0] && p[1] == ':'); }

// One [Characters] line after its name: the stage and the parameters.
int ParseCharLine(const char *line, const char *afterName, SelectCharEntry *e) {
  // afterName points at the first comma, or just behind the name when the line has none. In the
  // second case both parts below are skipped and the entry keeps the values ReadCharacters gave
  // it.
  const char *p = afterName;
  // The field after the first comma is the stage by position alone. An empty one holds the place:
  // in "a,,order=3" the stage stays empty and the loop below starts at the second comma.
  if (*p == ',') {
    p = SkipBlanks(p + 1);
    const char *end = p;
    while (*end && *end != ',' && !CharIsSpace((unsigned char)*end)) end++;
    int n = (int)(end - p) < PATH_MAX_LEN - 1 ? (int)(end - p) : PATH_MAX_LEN - 1;
    memcpy(e->stage, p, n);
    e->stage[n] = '\0';
    // Only a real stage name turns inclusion on. For "random" or an empty field the flag stays 0,
    // unless an includestage parameter later on the line sets it.
    if (n > 0 && !StrEqNoCase(e->stage, "random")) e->includeStage = 3;
    p = SkipBlanks(end);
  }
  // Each round ends on the character after a value and its blanks. Another comma means another
  // parameter, and anything else ends the parse with success.
  while (*p == ',') {
    p = SkipBlanks(p + 1);
    const char *keyEnd = p;
    while (*keyEnd && *keyEnd != '=' && !CharIsSpace((unsigned char)*keyEnd)) keyEnd++;
    char key[KEY_MAX];
    CopyLower(key, sizeof key, p, keyEnd);
    p = SkipBlanks(keyEnd);
    // A trailing comma ends up here as well: the key is then empty and the terminator stands where
    // '=' is expected, so the line is refused.
    if (*p != '=') {
      ErrorTextSetf("\n[Characters]: On line: %.*s\n-- Param %s missing '='", LINE_QUOTE_MAX, line, key);
      return 0;
    }
    p = SkipBlanks(p + 1);
    const char *valEnd = p;
    while (*valEnd && *valEnd != ',' && !CharIsSpace((unsigned char)*valEnd)) valEnd++;
    char value[PATH_MAX_LEN];
    CopyLower(value, sizeof value, p, valEnd);
    p = SkipBlanks(valEnd);
    if (strcmp(key, "includestage") == 0) {
      // Yields the same 3 that a named stage sets. With 0 the stage stays in the entry, but
      // ReadStages does not add it to the stage list for this entry.
      e->includeStage = atoi(value) ? 3 : 0;
    } else if (strcmp(key, "music") == 0) {
      snprintf(e->music, sizeof e->music, "%s", value);
    } else if (strcmp(key, "order") == 0 || strcmp(key, "boss") == 0) {
      int isOrder = key[0] == 'o';
      // Only the first character is tested: "-1" is refused, while "3x" passes and atoi reads 3.
      if (!CharIsDigit((unsigned char)value[0])) {
        ErrorTextSetf("%s parameter must be a numeric value:\n%.*s", isOrder ? "Order" : "Boss",
                      LINE_QUOTE_MAX, line);
        return 0;
      }
      // Both numbers are stored one lower than written. order=1 gives 0, order=0 gives -1 and
      // order=25 is held at 9. boss has no upper limit, and boss=0 gives -1, the value of an entry
      // without the parameter.
      int v = atoi(value) - 1;
      if (isOrder)
        e->order = v < -1 ? -1 : v > 9 ? 9 : v;
      else
        e->boss = v;
    } else {
      ErrorTextSetf("\n[Characters]: On line: %.*s\n-- Unknown flag: %s", LINE_QUOTE_MAX, line, key);
      return 0;
    }
  }
  return 1;
}

// Opens the character's definition; a failure logs its line and gives NULL.
TxtParseFile *OpenCharDef(const SelectCharPath *cp) {
  // Both branches hand back a parsed file that the caller owns and must close. For a zipped
  // character the folder field is the archive's path and defFile names the entry inside it.
  if (!cp->zipped) {
    TxtParseFile *f = TxtParseOpen(cp->path);
    if (!f) LogPrintf("\n  Error reading character file: %s\n", cp->path);
    return f;
  }
  MFstream *s = MFstreamOpenZip(cp->folder, cp->defFile);
  if (!s) {
    if (MFstreamErrorGet() == MFSERR_ZIP)
      LogPrintf("\n  Could not open %s in zip file: %s\n", cp->defFile, cp->folder);
    else
      LogPrintf("\n  Error opening zip file: %s\n", cp->folder);
    return nullptr;
  }
  TxtParseFile *f = TxtParseRead(s, 0);
  // Closed before the result is tested, so the stream is released on success and on failure alike.
  MFstreamClose(s);
  if (!f) LogPrintf("\n  Error reading from zip MFstream: %s:%s\n", cp->folder, cp->defFile);
  return f;
}

// Sprites 9000,0..2 of the character's sprite file; NULL when it cannot be read.
SpriteSet *LoadPortraits(const SelectCharPath *cp, const char *sprite) {
  // The pair of -1 ends the list, since the loader is passed no count.
  static const SpriteFilter filter[] = {{9000, 0}, {9000, 1}, {9000, 2}, {-1, -1}};
  MFstream *s;
  if (cp->zipped) {
    s = MFstreamOpenZip(cp->folder, sprite);
  } else {
    char path[PATH_MAX_LEN];
    // The sprite name from the definition is relative to the character's folder. In the zipped
    // branch it is looked up inside the same archive.
    PathJoin(sprite, path, cp->folder);
    s = MFstreamOpen(path, "rb");
  }
  if (!s) return nullptr;
  SpriteSet *set = SffLoadSelected(s, filter);
  MFstreamClose(s);
  return set;
}

// Empties the cell (freeing the portraits of an earlier load) and gives it index.
void ClearCell(SelectCell *cell, int index) {
  // The free has to come before the pointer is cleared below. It relies on portraits being NULL or
  // owned by this cell, which holds from the start because the grid is allocated zeroed.
  if (cell->portraits) SprSetFree(cell->portraits);
  cell->charIndex = index;
  cell->zipped = 0;
  cell->name[0] = cell->defFile[0] = cell->folder[0] = '\0';
  cell->portraits = nullptr;
  cell->portraitScale = 1.0f;
}

// Steps d to k for a named character; -1 fails the load, 0 leaves the cell
// empty, 1 fills the cell with entry e.
int LoadCharacter(GameVars *gv, const char *name, SelectCharEntry *e, int index, SelectCell *cell,
                  int cellNo) {
  // Finding a group also selects it for the value reads that follow, so the order of the group
  // lookups and reads in this function matters.
  SelectCharPath cp;
  SelectResolveCharPath(name, &cp);
  TxtParseFile *def = OpenCharDef(&cp);
  if (!def) return 0;
  // displayname wins over name when both are present. With neither, the cell keeps the empty name
  // ClearCell gave it.
  if (TxtParseFindGroup(def, "Info") >= 0) {
    const char *key = TxtParseGetValue(def, "displayname") ? "displayname" : "name";
    if (TxtParseGetValue(def, key)) TxtGetParamCopy(def, key, SELECT_NAME_SIZE - 1, cell->name);
  }
  // Has to run while [Info] is still selected, because it reads pal.defaults from the current
  // group.
  SelectReadPalettes(def, e);
  // These defaults stand when the definition gives no localcoord.
  int w = 320, h = 240;
  // [Info] is looked up a second time because SelectReadPalettes has moved on to the keymap group.
  if (TxtParseFindGroup(def, "Info") >= 0) TxtParseGetValues(def, "localcoord", "%i,%i", &w, &h);
  // Scales from the character's coordinate width to the motif's: a character 320 wide in a motif
  // 640 wide gets 2.0. A width of 0 or less gives 1.0 instead of a division by zero.
  cell->portraitScale = w > 0 ? gv->motif.coord.width / (float)w : 1.0f;
  if (TxtParseFindGroup(def, "Arcade") >= 0) {
    TxtParseGetStringBuf("intro.storyboard", def, e->introStoryboard, PATH_MAX_LEN);
    TxtParseGetStringBuf("ending.storyboard", def, e->endingStoryboard, PATH_MAX_LEN);
  }
  const char *fileName = cp.zipped ? cp.defFile : cp.path;
  char sprite[PATH_MAX_LEN];
  // A definition that opens but has no [Files] group or no sprite stops the whole load with -1,
  // while one that cannot be opened only costs its cell.
  if (TxtParseFindGroup(def, "Files") < 0) {
    ErrorTextSetf("\nMissing [Files] section in %s", fileName);
    TxtParseClose(def);
    return -1;
  }
  if (!TxtParseGetValue(def, "sprite") || !TxtGetParamCopy(def, "sprite", PATH_MAX_LEN - 1, sprite)) {
    ErrorTextSetf("\nMissing sprite parameter in %s", fileName);
    TxtParseClose(def);
    return -1;
  }
  // [Files] is still the selected group here, which is where the palette file keys are looked up.
  SelectReadPaletteFiles(def, e);
  TxtParseClose(def);
  e->freePalettes = e->paletteMask;
  // Set only after the last check on the definition, so a failed load never leaves the cell
  // pointing at an entry that was not finished.
  cell->charIndex = index;
  snprintf(e->defFile, sizeof e->defFile, "%s", cp.defFile);
  snprintf(e->folder, sizeof e->folder, "%s", cp.folder);
  snprintf(cell->defFile, sizeof cell->defFile, "%s", cp.defFile);
  snprintf(cell->folder, sizeof cell->folder, "%s", cp.folder);
  e->cell = cellNo;
  cell->zipped = cp.zipped;
  // Portraits that cannot be read are no failure: the cell keeps NULL and the character still
  // counts as loaded.
  cell->portraits = LoadPortraits(&cp, sprite);
  return 1;
}

// Adds SELECT_LIST_GROW entries and resizes the order array with it, which is kept
// SELECT_ORDER_EXTRA longer. Growing may move the entries, so a SelectCharEntry pointer taken
// earlier must not be used afterwards.
int GrowList(SelectCharList *list) {
  int cap = list->capacity + SELECT_LIST_GROW;
  SelectCharEntry *entries = (SelectCharEntry *)realloc(list->entries, sizeof(SelectCharEntry) * cap);
  if (!entries) return 0;
  memset(entries + list->capacity, 0, sizeof(SelectCharEntry) * SELECT_LIST_GROW);
  // Stored at once because realloc has already released the old block. If the second realloc
  // fails, capacity still has its old value and the list stays usable at its old size.
  list->entries = entries;
  int32_t *order = (int32_t *)realloc(list->order, sizeof(int32_t) * (cap + SELECT_ORDER_EXTRA));
  if (!order) return 0;
  list->order = order;
  list->capacity = cap;
  list->orderCapacity = cap + SELECT_ORDER_EXTRA;
  return 1;
}

// Reads up to SELECT_ORDER_GROUPS numbers separated by commas. An absent key leaves the counts as
// they were, and a short list leaves the remaining ones: "6,2" changes the first two.
void ReadMaxMatches(TxtParseFile *f, const char *key, int32_t counts[SELECT_ORDER_GROUPS]) {
  const char *p = TxtParseGetValue(f, key);
  if (!p) return;
  for (int g = 0; g < SELECT_ORDER_GROUPS; g++) {
    char *end;
    long v = strtol(p, &end, 10);
    // strtol moves nothing when no number is found, which ends the list.
    if (end == p) break;
    // Held to 0 through 1000, so "-5" gives 0 and "5000" gives 1000.
    counts[g] = v < 0 ? 0 : v > 1000 ? 1000 : (int32_t)v;
    p = end;
    if (*p != ',') break;
    p = SkipBlanks(p + 1);
  }
}

// Fills the grid row by row, one cell for each line, and reads no line beyond the last cell. A
// character that fails to open still uses up its cell, so those after it keep their places.
// SelectLoadDef makes sure that the grid exists and that [Characters] is selected.
int ReadCharacters(GameVars *gv, TxtParseFile *f) {
  SelectCharList *list = &gv->chars;
  SelectInfo *info = &gv->selectInfo;
  int row = 0, column = 0;
  for (const char *line = TxtParseFirstLine(f); line && row < info->rows; line = TxtParseNextLine(f)) {
    // The list must grow before the entry pointer is taken, since growing may move the array.
    if (list->count >= list->capacity && !GrowList(list)) {
      ErrorTextSet("Out of memory");
      return 0;
    }
    // The slot behind the last entry is a work area until count is raised. A random cell or a
    // character that did not open leaves count alone, and the next line uses the same slot.
    SelectCharEntry *e = &list->entries[list->count];
    // Clears what an earlier line may have left in the slot. The palette mask in particular is
    // only ever added to by the readers.
    memset(e, 0, sizeof *e);
    // Zero would mean boss=1, so an entry without the parameter needs -1.
    e->boss = -1;
    const char *comma = strchr(line, ',');
    const char *nameEnd = comma ? comma : line + strlen(line);
    char name[PATH_MAX_LEN];
    while (nameEnd > line && CharIsSpace((unsigned char)nameEnd[-1])) nameEnd--;
    int n = (int)(nameEnd - line) < PATH_MAX_LEN - 1 ? (int)(nameEnd - line) : PATH_MAX_LEN - 1;
    memcpy(name, line, n);
    name[n] = '\0';
    // A malformed parameter fails the whole load, even on a randomselect line.
    if (!ParseCharLine(line, comma ? comma : nameEnd, e)) return 0;
    // With 5 columns, row 1 and column 2 give cell 7. The entry stores this number, and the select
    // screen divides it back into column and row.
    int cellNo = row * info->columns + column;
    SelectCell *cell = &info->cells[cellNo];
    if (StrEqNoCase(name, "randomselect")) {
      ClearCell(cell, SELECT_CELL_RANDOM);
    } else {
      ClearCell(cell, SELECT_CELL_EMPTY);
      // The index passed is the current count, which becomes valid only when count is raised after
      // a result of 1.
      int r = LoadCharacter(gv, name, e, list->count, cell, cellNo);
      if (r < 0) return 0;
      if (r > 0)
        list->count++;
      else
        ClearCell(cell, SELECT_CELL_EMPTY);
    }
    if (++column >= info->columns) {
      column = 0;
      row++;
    }
  }
  return 1;
}

// Reads the stage's display name: 1, or 0 when the file cannot be read.
int StageName(const char *path, char name[SELECT_STAGE_NAME_SIZE]) {
  TxtParseFile *f = TxtParseOpen(path);
  if (!f) return 0;
  // The path serves as the name until a displayname or name replaces it.
  snprintf(name, SELECT_STAGE_NAME_SIZE, "%s", path);
  if (TxtParseFindGroup(f, "Info") >= 0) {
    const char *key = TxtParseGetValue(f, "displayname") ? "displayname" : "name";
    if (TxtParseGetValue(f, key)) TxtGetParamCopy(f, key, SELECT_STAGE_NAME_SIZE - 1, name);
  }
  TxtParseClose(f);
  return 1;
}

// Adds path unless the list has it; 0 when the stage cannot be read.
int AddStage(SelectCharList *list, int capacity, const char *path, int include) {
  // The comparison is exact, so two spellings of one path make two stages. A repeated path counts
  // as success, and the first include value stays.
  for (int i = 0; i < list->stageCount; i++) {
    if (strcmp(list->stages[i].path, path) == 0) return 1;
  }
  if (list->stageCount >= capacity) return 1;
  SelectStageEntry *s = &list->stages[list->stageCount];
  // The name goes straight into the first unused slot. On failure stageCount is unchanged, so the
  // next stage overwrites it.
  if (!StageName(path, s->name)) return 0;
  snprintf(s->path, sizeof s->path, "%s", path);
  s->include = include;
  list->stageCount++;
  return 1;
}

// Builds the stage list in two parts, the characters' stages first and then [ExtraStages]. The
// entries must already be loaded, because their stage fields are the source of the first part.
int ReadStages(SelectCharList *list, TxtParseFile *f) {
  int extra = 0;
  if (TxtParseFindGroup(f, "ExtraStages") >= 0) {
    // A first pass that only counts. 10 characters and 3 extra lines reserve 13 slots, enough even
    // when no stage repeats.
    for (const char *line = TxtParseFirstLine(f); line; line = TxtParseNextLine(f)) extra++;
  }
  free(list->stages);
  list->stageCount = 0;
  int capacity = list->count + extra;
  // At least one slot is requested, because calloc may return NULL for a size of zero and that
  // would be taken for a lack of memory.
  list->stages = (SelectStageEntry *)calloc(capacity > 0 ? capacity : 1, sizeof(SelectStageEntry));
  if (!list->stages) {
    ErrorTextSet("Out of memory");
    return 0;
  }
  for (int i = 0; i < list->count; i++) {
    SelectCharEntry *e = &list->entries[i];
    // "random" and an empty field name no stage file
    if (!e->includeStage || !e->stage[0] || StrEqNoCase(e->stage, "random")) continue;
    // An unreadable stage does not fail the load. Its name is blanked so that the entry no longer
    // refers to it.
    if (!AddStage(list, capacity, e->stage, e->includeStage)) e->stage[0] = '\0';
  }
  // Selects the group again and walks it from its first line. These stages get include 0, but a
  // path a character already brought in keeps its 3. The result of AddStage is ignored, so an
  // unreadable line is skipped.
  if (extra && TxtParseFindGroup(f, "ExtraStages") >= 0) {
    for (const char *line = TxtParseFirstLine(f); line; line = TxtParseNextLine(f)) {
      char path[PATH_MAX_LEN];
      snprintf(path, sizeof path, "%s", line);
      AddStage(list, capacity, path, 0);
    }
  }
  return 1;
}

}  // namespace

// Expects the group holding pal.defaults to be selected on entry and may leave "Palette keymap"
// selected, so a caller that wants more from the first group must find it again.
void SelectReadPalettes(TxtParseFile *def, SelectCharEntry *e) {
  int *d = e->palDefaults;
  d[0] = d[1] = d[2] = d[3] = 0;
  TxtParseGetValues(def, "pal.defaults", "%i,%i,%i,%i", &d[0], &d[1], &d[2], &d[3]);
  // A default outside the palette range is replaced by its own position: 5,0,0,2 becomes 5,2,3,2.
  for (int i = 0; i < 4; i++) {
    if (d[i] < 1 || d[i] > SELECT_PALETTES) d[i] = i + 1;
  }
  // The order matches the index SelectCursorInput returns: x is index 3, and x with Start held is
  // 9, which is "x2".
  static const char *const keys[SELECT_PALETTES] = {"a",  "b",  "c",  "x",  "y",  "z",
                                                    "a2", "b2", "c2", "x2", "y2", "z2"};
  int hasKeymap = TxtParseFindGroup(def, "Palette keymap") >= 0;
  for (int i = 0; i < SELECT_PALETTES; i++) {
    // Without a keymap each button gets the palette of its own number. With one, a button that is
    // not listed falls back to palette 1.
    e->palKeymap[i] = hasKeymap ? 1 : i + 1;
    int v;
    if (!hasKeymap || !TxtParseGetValues(def, keys[i], "%i", &v)) continue;
    // Clamped before use because the shift below needs a bit from 0 up: x=5 stores 5 for button
    // index 3 and sets bit 4 of the mask.
    v = v < 1 ? 1 : v > SELECT_PALETTES ? SELECT_PALETTES : v;
    e->palKeymap[i] = v;
    e->paletteMask |= 1u << (v - 1);
  }
}

// Used when the keymap set no bits: each palN key present marks palette N, so pal1 and pal3 give a
// mask of 5. Needs [Files] to be selected.
void SelectReadPaletteFiles(TxtParseFile *def, SelectCharEntry *e) {
  if (e->paletteMask != 0) return;
  for (int i = 1; i <= SELECT_PALETTES; i++) {
    char key[8];
    snprintf(key, sizeof key, "pal%i", i);
    if (TxtParseGetValue(def, key)) e->paletteMask |= 1u << (i - 1);
  }
}

// Turns a name from the select file into a folder and a definition name, plus a full path when it
// is not zipped. "a" gives chars/a/ and a.def, "a.zip" gives chars/a.zip and a.def, and
// "p.zip:b.def" gives chars/p.zip and b.def.
void SelectResolveCharPath(const char *name, SelectCharPath *out) {
  *out = SelectCharPath{};
  char archive[PATH_MAX_LEN] = "";
  // The last colon separates an archive from its entry. When the part before it is not a zip name,
  // only the part after it goes on as a plain path.
  const char *colon = strrchr(name, ':');
  char plain[PATH_MAX_LEN];
  snprintf(plain, sizeof plain, "%s", name);
  if (colon) {
    char before[PATH_MAX_LEN];
    int n = (int)(colon - name) < PATH_MAX_LEN - 1 ? (int)(colon - name) : PATH_MAX_LEN - 1;
    memcpy(before, name, n);
    before[n] = '\0';
    snprintf(plain, sizeof plain, "%s", colon + 1);
    if (FileTypeFromExt(before) == FILETYPE_ZIP) {
      snprintf(archive, sizeof archive, "%s", before);
      snprintf(out->defFile, sizeof out->defFile, "%s", colon + 1);
    }
  } else if (FileTypeFromExt(name) == FILETYPE_ZIP) {
    snprintf(archive, sizeof archive, "%s", name);
    snprintf(out->defFile, sizeof out->defFile, "%s", name);
    size_t len = strlen(out->defFile);
    // The two extensions have the same length, so only three characters change and the terminator
    // stays in place.
    if (len >= 3) memcpy(out->defFile + len - 3, "def", 3);
  }
  if (archive[0]) {
    out->zipped = 1;
    if (IsAbsolute(archive))
      snprintf(out->folder, sizeof out->folder, "%s", archive);
    else
      snprintf(out->folder, sizeof out->folder, "chars/%.*s", PATH_MAX_LEN - 8, archive);
    // A zipped result leaves path empty; OpenCharDef and LoadPortraits work from the folder and an
    // entry name.
    return;
  }
  char file[PATH_MAX_LEN], dir[PATH_MAX_LEN];
  PathSplit(plain, file, dir);
  // A name without a directory stands for a folder of the same name. Cutting it to PATH_MAX_LEN -
  // 8 leaves exactly the room for "chars/", the closing slash and the terminator.
  if (!dir[0])
    snprintf(out->folder, sizeof out->folder, "chars/%.*s/", PATH_MAX_LEN - 8, file);
  else if (dir[0] == '/' || dir[0] == '\\')
    snprintf(out->folder, sizeof out->folder, "%s", dir);
  else
    snprintf(out->folder, sizeof out->folder, "chars/%.*s", PATH_MAX_LEN - 8, dir);
  size_t len = strlen(file);
  // The length test keeps the pointer inside the string and requires at least one character before
  // ".def".
  int hasDef = len > 4 && StrEqNoCase(file + len - 4, ".def");
  snprintf(out->defFile, sizeof out->defFile, "%.*s%s", PATH_MAX_LEN - 5, file, hasDef ? "" : ".def");
  PathJoin(out->defFile, out->path, out->folder);
}

// Starts an empty list after releasing the previous one. The match cache comes last because its
// slots are the entries allocated here, and its result is the function's result.
int SelectCharListNew(void) {
  SelectCharList *list = &gGameVars->chars;
  SelectCharListFree();
  list->entries = (SelectCharEntry *)calloc(SELECT_LIST_START, sizeof(SelectCharEntry));
  list->order = (int32_t *)calloc(SELECT_LIST_START + SELECT_ORDER_EXTRA, sizeof(int32_t));
  if (!list->entries || !list->order) {
    // Also cleans up when only one of the two allocations worked, since free accepts NULL.
    SelectCharListFree();
    ErrorTextSet("Out of memory");
    return 0;
  }
  list->capacity = SELECT_LIST_START;
  list->orderCapacity = SELECT_LIST_START + SELECT_ORDER_EXTRA;
  list->order[0] = -1;
  return MatchCacheCreate();
}

// Adds a character that has no place on the grid. The returned pointer holds only until the list
// next grows.
SelectCharEntry *SelectCharListAdd(void) {
  SelectCharList *list = &gGameVars->chars;
  if (list->count >= list->capacity && !GrowList(list)) {
    ErrorTextSet("Out of memory");
    return nullptr;
  }
  SelectCharEntry *e = &list->entries[list->count++];
  memset(e, 0, sizeof *e);
  e->boss = -1;
  // Marks the entry as being in no cell, so ShowCharacter falls back to the cursor's cell.
  e->cell = -1;
  return e;
}

void SelectCharListFree(void) {
  SelectCharList *list = &gGameVars->chars;
  // the cache's slots are the list's entries: it goes with them
  MatchCacheShutdown();
  free(list->entries);
  free(list->order);
  free(list->stages);
  TxtParseClose(list->file);
  *list = SelectCharList{};
}

// Opens the select file and keeps it in the list for SelectLoadDef. A file still open from an
// earlier call is closed first.
int SelectOpenDef(const char *name) {
  SelectCharList *list = &gGameVars->chars;
  char path[PATH_MAX_LEN];
  if (!FileFind(name, path, nullptr, nullptr)) {
    ErrorTextSetf("Couldn't find file for selection screen: %s\n", name);
    return 0;
  }
  TxtParseClose(list->file);
  list->file = TxtParseOpen(path);
  return list->file != nullptr;
}

// Needs SelectOpenDef for the file and SelectInfoRead for the grid beforehand.
int SelectLoadDef(void) {
  GameVars *gv = gGameVars;
  SelectCharList *list = &gv->chars;
  SelectInfo *info = &gv->selectInfo;
  TxtParseFile *f = list->file;
  if (!f) {
    ErrorTextSet("No select file is open");
    return 0;
  }
  // Ownership moves to the local pointer, which is closed at the end on every path below. Another
  // load therefore needs another SelectOpenDef.
  list->file = nullptr;
  int ok = 0;
  if (!info->cells) {
    ErrorTextSet("The select grid is not set up");
  } else if (TxtParseFindGroup(f, "Options") < 0) {
    ErrorTextSet("Could not locate Options group.");
  } else {
    // Frees the portraits of an earlier load and empties cells that the new file may not reach.
    for (int i = 0; i < info->rows * info->columns; i++) ClearCell(&info->cells[i], SELECT_CELL_EMPTY);
    ReadMaxMatches(f, "arcade.maxmatches", list->arcadeMaxMatches);
    ReadMaxMatches(f, "team.maxmatches", list->teamMaxMatches);
    if (TxtParseFindGroup(f, "Characters") < 0)
      ErrorTextSet("Could not locate Characters group.");
    else
      ok = ReadCharacters(gv, f) && ReadStages(list, f);
  }
  TxtParseClose(f);
  return ok;
}
