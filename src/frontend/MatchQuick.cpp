// The quick match from the command line and the attract demo's match.
#include <cstdio>
#include <cstring>

#include "core/Log.h"
#include "core/Path.h"
#include "core/Random.h"
#include "core/StrUtil.h"
#include "core/TxtParse.h"
#include "frontend/CmdLine.h"
#include "frontend/GameVars.h"
#include "frontend/ModeLoop.h"
#include "frontend/Select.h"

namespace {

// Leaves one entry with no members, so callers fill entries[0] and raise the member counts
// themselves. The index -1 stands for "no character"; a member that keeps it has no list entry.
void EmptySide(TeamSide *side) {
  side->currentEntry = 0;
  side->entryCount = 1;
  side->totalMembers = 0;
  for (TeamEntry &e : side->entries) {
    e = TeamEntry{};
    for (TeamMember &m : e.members) {
      m.selectIndex = -1;
      m.palette = -1;
    }
  }
}

// The quick match's folder rules: "name" is chars/name/name.def; a folder part gets "chars/" in front
// unless it has it.
void QuickCharPath(const char *name, char folder[PATH_MAX_LEN], char file[PATH_MAX_LEN]) {
  char dir[PATH_MAX_LEN];
  PathSplit(name, file, dir);
  if (!dir[0]) {
    // The precision leaves 8 bytes for "chars/", the closing slash and the terminator, so a long
    // name is cut before the slash and the folder still ends in one. The name abc gives chars/abc/
    // and abc.def.
    snprintf(folder, PATH_MAX_LEN, "chars/%.*s/", PATH_MAX_LEN - 8, name);
    snprintf(file, PATH_MAX_LEN, "%.*s.def", PATH_MAX_LEN - 5, name);
  } else if (StrNEqNoCase(dir, "chars/", 6)) {
    snprintf(folder, PATH_MAX_LEN, "%s", dir);
  } else {
    snprintf(folder, PATH_MAX_LEN, "chars/%.*s", PATH_MAX_LEN - 7, dir);
  }
}

// A new list entry for the character name -> its index, or -1 with ErrorText.
int AddQuickChar(GameVars *gv, const char *name) {
  char folder[PATH_MAX_LEN], file[PATH_MAX_LEN], path[PATH_MAX_LEN];
  QuickCharPath(name, folder, file);
  PathJoin(file, path, folder);
  TxtParseFile *def = TxtParseOpen(path);
  if (!def) {
    ErrorTextSetf("Cannot find character: %s", path);
    return -1;
  }
  SelectCharEntry *e = SelectCharListAdd();
  if (!e) {
    TxtParseClose(def);
    return -1;
  }
  // The new entry is taken as the last one counted, so the index is read straight after the add.
  int index = gv->chars.count - 1;
  snprintf(e->defFile, sizeof e->defFile, "%s", file);
  snprintf(e->folder, sizeof e->folder, "%s", folder);
  TxtParseFindGroup(def, "Info");
  SelectReadPalettes(def, e);
  if (TxtParseFindGroup(def, "Files") >= 0) SelectReadPaletteFiles(def, e);
  // Copied after the palette reads because it starts out as the full mask: every palette the
  // character has is free.
  e->freePalettes = e->paletteMask;
  // A select cell gives the character its display name in the match log, as the select file does.
  SelectInfo *info = &gv->selectInfo;
  // The cell number equals the character's index, so a character beyond the grid gets no cell.
  // With 2 rows of 5 columns, index 9 has one and index 10 has none.
  if (info->cells && index < info->rows * info->columns) {
    SelectCell *cell = &info->cells[index];
    cell->charIndex = index;
    cell->name[0] = '\0';
    // The search for "Files" came in between, so "Info" has to be found again before its keys are
    // read.
    if (TxtParseFindGroup(def, "Info") >= 0) {
      const char *key = TxtParseGetValue(def, "displayname") ? "displayname" : "name";
      if (TxtParseGetValue(def, key)) TxtGetParamCopy(def, key, SELECT_NAME_SIZE - 1, cell->name);
    }
    snprintf(cell->defFile, sizeof cell->defFile, "%s", file);
    snprintf(cell->folder, sizeof cell->folder, "%s", folder);
    e->cell = index;
  }
  TxtParseClose(def);
  return index;
}

// Player n's palette: the command-line colour when the character has it, else its default for n.
int QuickPalette(const SelectCharEntry *e, int n, int color) {
  // The range test comes first, since a shift by -1 would be undefined. Colour 3 is accepted when
  // the mask has bit 3 (value 8) set.
  if (color >= 0 && color < SELECT_PALETTES && (e->paletteMask & (1u << color))) return color;
  // The defaults count from 1 and palettes from 0, so a default of 1 gives palette 0.
  return e->palDefaults[n - 1] - 1;
}

}  // namespace

// Players 1 and 3 join the first side, 2 and 4 the second: (3 - 1) % 2 is 0. An empty name skips
// that player, and the first character that cannot be added ends the build with 0, leaving the
// teams partly filled.
int MatchQuickVsBuild(const CmdLineArgs *args) {
  GameVars *gv = gGameVars;
  EmptySide(&gv->teams[0]);
  EmptySide(&gv->teams[1]);
  int index[4] = {-1, -1, -1, -1};
  for (int n = 1; n <= 4; n++) {
    const char *name = args->names[n - 1];
    if (!name[0]) continue;
    TeamSide *side = &gv->teams[(n - 1) % 2];
    TeamEntry *entry = &side->entries[0];
    // A name already added for an earlier player shares that list entry. The comparison is
    // case-sensitive, so names that differ in case are added separately.
    for (int k = 1; k < n && index[n - 1] < 0; k++)
      if (index[k - 1] >= 0 && strcmp(args->names[k - 1], name) == 0) index[n - 1] = index[k - 1];
    if (index[n - 1] < 0) index[n - 1] = AddQuickChar(gv, name);
    if (index[n - 1] < 0) return 0;
    TeamMember *m = &entry->members[entry->memberCount++];
    m->slot = n;
    m->inputSide = (n - 1) % 2;
    m->selectIndex = index[n - 1];
    m->palette = QuickPalette(&gv->chars.entries[index[n - 1]], n, args->color[n - 1]);
    m->ai = 0;
    side->totalMembers++;
    if (entry->memberCount > 1) {
      entry->mode = TEAM_MODE_SIMUL;
      gv->modeClass = 0;
    }
  }
  // The match entries are copies, so they are taken once all members are in place.
  for (int s = 0; s < TEAM_SIDES; s++) gv->teamSides.matchEntry[s] = gv->teams[s].entries[0];
  gv->flow.roundsToWin = args->rounds;
  // RunSetup and ModePickRandomStage in ModeLoop.cpp take an empty path as "not chosen" and fill
  // it in.
  if (args->stage[0])
    snprintf(gv->flow.stagePath, sizeof gv->flow.stagePath, "stages/%s.def", args->stage);
  else
    gv->flow.stagePath[0] = '\0';
  return 1;
}

void MatchSetupQuickVs(const CmdLineArgs *args) {
  if (!MatchQuickVsBuild(args)) ModeScreensGet()->fatal();
}

void MatchSetupDemo(void) {
  GameVars *gv = gGameVars;
  gv->modeClass = 0;
  // With no human side the mode loop plays one match and then ends the run.
  gv->arcadeHumanSide = 0;
  for (int s = 0; s < TEAM_SIDES; s++) {
    TeamSide *side = &gv->teams[s];
    EmptySide(side);
    TeamEntry *e = &side->entries[0];
    e->memberCount = 1;
    side->totalMembers = 1;
    TeamMember *m = &e->members[0];
    m->slot = s + 1;
    m->inputSide = s;
    m->ai = 1;
    // An empty character list would make the remainder a division by zero; the members then keep
    // index -1.
    if (gv->chars.count > 0) {
      m->selectIndex = RandNextProgram() % gv->chars.count;
      m->palette = SelectPalettePick(m->selectIndex, RandNextProgram() % SELECT_PALETTES);
    }
    gv->sideValues[s][0] = gv->sideValues[s][1] = 1;
    gv->teamSides.matchEntry[s] = *e;
  }
  gv->flow.stagePath[0] = '\0';
}
