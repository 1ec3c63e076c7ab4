// The [Select Info] group of the screen pack: the select screen's grid,
// cursors, portraits, names, stage line and team menus.
#pragma once

#include "fight/Elem.h"
#include "frontend/Motif.h"

struct TxtParseFile;
struct SelectCell;

// One side's settings ("p1." or "p2.").
struct SelectSideInfo {
  int cursorStartRow, cursorStartColumn;
  ElemDef cursorActive, cursorDone;
  MotifSound cursorMoveSnd, cursorDoneSnd, randomMoveSnd;
  ElemDef face;  // default sprite 9000,1 of the shown character
  int nameOffsetX, nameOffsetY;
  MotifFontRef nameFont;
  int nameSpacingX, nameSpacingY;
  int teamMenuPosX, teamMenuPosY;
  ElemDef teamMenuBg, teamMenuSelfTitle, teamMenuEnemyTitle;
  int teamMenuItemOffsetX, teamMenuItemOffsetY;
  int teamMenuItemSpacingX, teamMenuItemSpacingY;
  MotifFontRef teamMenuItemFont, teamMenuItemActiveFont, teamMenuItemActive2Font;
  ElemDef teamMenuItemCursor;
  ElemDef teamMenuValueIcon, teamMenuValueEmptyIcon;
  int teamMenuValueSpacingX, teamMenuValueSpacingY;
  MotifSound teamMenuMoveSnd, teamMenuValueSnd, teamMenuDoneSnd;
  // remembered between select screens (-1 none)
  int lastColumn[4], lastRow[4];
  int lastMenuItem, lastMenuValue;
};

struct SelectInfo {
  int fadeInTime, fadeOutTime;
  int posX, posY;
  int rows, columns;
  SelectCell *cells;  // rows x columns, row-major
  int cellWidth, cellHeight;
  int cellSpacing;
  int wrapping;
  int showEmptyBoxes;
  int moveOverEmptyBoxes;
  ElemDef portrait;  // default sprite 9000,0
  ElemDef cellBg, cellRandom;
  int cellRandomSwitchTime;
  int p2CursorBlink;
  int randomMoveSndCancel;
  MotifSound cancelSnd;
  int titleOffsetX, titleOffsetY;
  MotifFontRef titleFont;
  int stagePosX, stagePosY;
  MotifFontRef stageActiveFont, stageActive2Font, stageDoneFont;
  MotifSound stageMoveSnd, stageDoneSnd;
  int teamMenuMoveWrapping;
  ElemDef sysExplod0;
  SelectSideInfo side[2];
};

// Reads the selected [Select Info] group into info and allocates the grid
// (empty cells): 1, or 0 with ErrorText (rows or columns below 1, out of memory).
int SelectInfoRead(TxtParseFile *file, SelectInfo *info);
// SelectInfoRead into the game variables' block.
int SelectLoadInfo(TxtParseFile *file);
// Frees each cell's portraits and the grid.
void SelectInfoFreeGrid(SelectInfo *info);
