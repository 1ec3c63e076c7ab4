// The select file: the character list (one entry per character, also its
// character-cache slot), the select grid's cells and the stage list; the
// arcade order of opponents, the random teams of survival and the hand-out
// of each character's palettes among the players that use it.
#pragma once

#include <cstdint>

#include "characters/CharCache.h"
#include "core/Path.h"

struct SpriteSet;
struct TxtParseFile;
struct TeamSide;

enum {
  SELECT_LIST_START = 32,   // entries at creation
  SELECT_LIST_GROW = 8,     // entries added when full
  SELECT_ORDER_EXTRA = 30,  // order capacity beyond the list's
  SELECT_ORDER_GROUPS = 10,
  SELECT_NAME_SIZE = 48,
  SELECT_STAGE_NAME_SIZE = 80,
  SELECT_PALETTES = 12,
  SELECT_CELL_EMPTY = -1,
  SELECT_CELL_RANDOM = -2
};

// One cell of the select grid (row-major, rows x columns).
struct SelectCell {
  int32_t charIndex;  // list index, SELECT_CELL_EMPTY or SELECT_CELL_RANDOM
  int32_t zipped;
  char name[SELECT_NAME_SIZE];
  char defFile[PATH_MAX_LEN];
  char folder[PATH_MAX_LEN];
  SpriteSet *portraits;  // sprites 9000,0..2 of the character; NULL when none
  float portraitScale;
};

// One stage offered on the select screen.
struct SelectStageEntry {
  char path[PATH_MAX_LEN];
  char name[SELECT_STAGE_NAME_SIZE];
  int32_t include;  // 3 from a character line, 0 from [ExtraStages]
};

// The character list header with the arcade order.
struct SelectCharList {
  SelectCharEntry *entries;
  int32_t count;
  int32_t loadedCount;
  int32_t capacity;
  int32_t *order;         // list indices ended by -1
  int32_t orderCapacity;  // capacity + SELECT_ORDER_EXTRA
  int32_t orderLength;
  int32_t orderPos;  // first entry not yet fought
  int32_t matchNo;
  int32_t arcadeMaxMatches[SELECT_ORDER_GROUPS];
  int32_t teamMaxMatches[SELECT_ORDER_GROUPS];
  TxtParseFile *file;  // the parsed select file between SelectOpenDef and SelectLoadDef
  SelectStageEntry *stages;
  int32_t stageCount;
};

// How a character name of the select file resolves to a file.
struct SelectCharPath {
  int zipped;
  char folder[PATH_MAX_LEN];   // the folder, or the archive's path
  char defFile[PATH_MAX_LEN];  // the file name, or the entry inside the archive
  char path[PATH_MAX_LEN];     // folder joined with the file (plain characters)
};

// Allocates the character list and the arcade order: 1, or 0 with "Out of memory".
int SelectCharListNew(void);
// Appends a zeroed entry (no boss, no cell) -> it, or NULL with "Out of memory".
SelectCharEntry *SelectCharListAdd(void);
// Frees the list, the order, the stage list (and a select file still open) and the character cache over it.
void SelectCharListFree(void);
// Finds the select file (screen pack's folder, "./", "data/") and parses it: 1 / 0.
int SelectOpenDef(const char *name);
// Reads the parsed select file into the list, the grid and the stage list,
// then closes it: 1, or 0 with ErrorText.
int SelectLoadDef(void);
// A character definition's "pal.defaults" and [Palette keymap] into e (the keymap's palettes into its mask).
void SelectReadPalettes(TxtParseFile *def, SelectCharEntry *e);
// With e's mask still empty: the "pal1".."pal12" keys of def's selected [Files] group into it.
void SelectReadPaletteFiles(TxtParseFile *def, SelectCharEntry *e);
// The character name's file by the select file's rules.
void SelectResolveCharPath(const char *name, SelectCharPath *out);

// Builds the arcade order against the opponent of the human side (none: nothing).
void ArcadeOrderBuild(void);
// Fills list's order from its entries for teams of teamSize, counts[g] teams from order group g.
void ArcadeOrderFill(SelectCharList *list, int teamSize, const int32_t counts[SELECT_ORDER_GROUPS]);
// Sets the opponent side's members from the order position -> the last list index set, or -1.
int ArcadeSetupOpponents(void);
// Order entries the opponent team uses from the order position.
int ArcadeTeamCount(void);
// The next opponent team's list indices (at most 12) -> how many; 0 when used up.
int ArcadeGetNextTeam(int *out, int skipCurrent);
// Random computer teams of a side for survival; newRun 0 moves entry 1 to entry 0 first.
void SideSetupRandomTeams(TeamSide *side, int sideIndex, int newRun);
// The palette (0-based) handed out to a player of the list entry who wants palette.
int SelectPalettePick(int index, int palette);
// Every entry's free palettes become its palette mask.
void SelectPalettesReset(void);
