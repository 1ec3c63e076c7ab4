/*
 * Reads the select screen's settings from an already selected group into a SelectInfo and owns the
 * memory of its grid of cells. SelectInfoRead frees the old grid, resets the block, checks the
 * size, allocates empty cells and then reads the shared keys, followed by the keys of each side.
 * Defaults are written before a key is read, so an absent key leaves them standing. The cells
 * start without characters, and loading the select file fills them afterwards, which is why this
 * has to run first.
 */
#include "frontend/SelectInfo.h"

#include <cstdio>
#include <cstdlib>

#include "core/Log.h"
#include "core/TxtParse.h"
#include "frontend/GameVars.h"
#include "frontend/Select.h"
#include "graphics/Sprite.h"

namespace {

// Reads the keys of one side (prefix "p1." or "p2.").
struct SideReader {
  TxtParseFile *f;
  int side;
  char key[96];

  // Side 0 and "face" give "p1.face". The text lives in the reader's one buffer, so the next call
  // overwrites it and a key has to be used up before another is built.
  const char *K(const char *rest) {
    snprintf(key, sizeof key, "p%i.%s", side + 1, rest);
    return key;
  }
  void Pair(const char *rest, int *a, int *b) { TxtParseGetValues(f, K(rest), "%i,%i", a, b); }
  void Elem(const char *rest, ElemDef *def) { ElemDefParse(K(rest), def, f); }
  void Font(const char *rest, MotifFontRef *ref) { MotifFontRefParse(ref, f, K(rest)); }
  void Sound(const char *rest, MotifSound *snd) {
    snd->number = 0;
    TxtGetIntPairDefault(&snd->group, &snd->number, f, K(rest));
  }
};

void ReadSide(TxtParseFile *f, int side, SelectSideInfo *s) {
  SideReader r{f, side, {}};
  // The file gives the row first and the column second, unlike the offsets, which are x and then
  // y.
  r.Pair("cursor.startcell", &s->cursorStartRow, &s->cursorStartColumn);
  r.Elem("cursor.active", &s->cursorActive);
  r.Elem("cursor.done", &s->cursorDone);
  r.Sound("cursor.move.snd", &s->cursorMoveSnd);
  r.Sound("cursor.done.snd", &s->cursorDoneSnd);
  r.Sound("random.move.snd", &s->randomMoveSnd);
  r.Elem("face", &s->face);
  // Without a face element of its own the side shows sprite 9000,1 of the character. The values
  // are set first and the three keys read over them, so each key can be left out.
  if (s->face.kind == ELEMDEF_NONE) {
    s->face.kind = ELEMDEF_SPRITE;
    s->face.number = 9000;
    s->face.subNumber = 1;
    s->face.scaleX = s->face.scaleY = 1.0f;
    // The second side faces the other way by default, so the two faces look at each other.
    s->face.facing = side == 0 ? 1 : -1;
    r.Pair("face.offset", &s->face.offsetX, &s->face.offsetY);
    TxtParseGetValues(f, r.K("face.scale"), "%f,%f", &s->face.scaleX, &s->face.scaleY);
    TxtParseGetValues(f, r.K("face.facing"), "%i", &s->face.facing);
  }
  r.Pair("name.offset", &s->nameOffsetX, &s->nameOffsetY);
  r.Font("name.font", &s->nameFont);
  // Lines of names are 14 apart unless name.spacing says otherwise.
  s->nameSpacingY = 14;
  r.Pair("name.spacing", &s->nameSpacingX, &s->nameSpacingY);
  r.Pair("teammenu.pos", &s->teamMenuPosX, &s->teamMenuPosY);
  r.Elem("teammenu.bg", &s->teamMenuBg);
  r.Elem("teammenu.selftitle", &s->teamMenuSelfTitle);
  r.Elem("teammenu.enemytitle", &s->teamMenuEnemyTitle);
  r.Pair("teammenu.item.offset", &s->teamMenuItemOffsetX, &s->teamMenuItemOffsetY);
  r.Pair("teammenu.item.spacing", &s->teamMenuItemSpacingX, &s->teamMenuItemSpacingY);
  r.Font("teammenu.item.font", &s->teamMenuItemFont);
  r.Font("teammenu.item.active.font", &s->teamMenuItemActiveFont);
  r.Font("teammenu.item.active2.font", &s->teamMenuItemActive2Font);
  r.Elem("teammenu.item.cursor", &s->teamMenuItemCursor);
  r.Elem("teammenu.value.icon", &s->teamMenuValueIcon);
  r.Elem("teammenu.value.empty.icon", &s->teamMenuValueEmptyIcon);
  r.Pair("teammenu.value.spacing", &s->teamMenuValueSpacingX, &s->teamMenuValueSpacingY);
  r.Sound("teammenu.move.snd", &s->teamMenuMoveSnd);
  r.Sound("teammenu.value.snd", &s->teamMenuValueSnd);
  r.Sound("teammenu.done.snd", &s->teamMenuDoneSnd);
  // Zero would be a valid cell or item, so -1 stands for nothing remembered. The select screen
  // then uses the start cell and the step's default menu item.
  for (int i = 0; i < 4; i++) s->lastColumn[i] = s->lastRow[i] = -1;
  s->lastMenuItem = s->lastMenuValue = -1;
}

void Sound(TxtParseFile *f, const char *key, MotifSound *snd) {
  snd->number = 0;
  TxtGetIntPairDefault(&snd->group, &snd->number, f, key);
}

}  // namespace

// The grid goes first because resetting the block would lose the pointer to it. This reads
// info->cells, so a block must be zeroed before its first use here.
int SelectInfoRead(TxtParseFile *f, SelectInfo *info) {
  SelectInfoFreeGrid(info);
  *info = SelectInfo{};
  TxtParseGetValues(f, "fadein.time", "%i", &info->fadeInTime);
  TxtParseGetValues(f, "fadeout.time", "%i", &info->fadeOutTime);
  // A fade lasts at least one frame, which also keeps these values usable as divisors.
  if (info->fadeInTime < 1) info->fadeInTime = 1;
  if (info->fadeOutTime < 1) info->fadeOutTime = 1;
  TxtParseGetValues(f, "pos", "%i,%i", &info->posX, &info->posY);
  TxtParseGetValues(f, "rows", "%i", &info->rows);
  TxtParseGetValues(f, "columns", "%i", &info->columns);
  // the grid is indexed by these: a grid without cells is refused here
  if (info->rows < 1 || info->columns < 1) {
    ErrorTextSetf("[Select Info]: rows and columns must be at least 1 (rows %i, columns %i)", info->rows,
                  info->columns);
    // With no cells allocated the size is set to 0 too, so the block does not describe a grid that
    // is not there.
    info->rows = info->columns = 0;
    return 0;
  }
  // Multiplied in 64 bits: 70000 rows by 70000 columns would overflow an int.
  int64_t cells = (int64_t)info->rows * info->columns;
  info->cells = (SelectCell *)calloc((size_t)cells, sizeof(SelectCell));
  if (!info->cells) {
    ErrorTextSet("Out of memory");
    info->rows = info->columns = 0;
    return 0;
  }
  // The zero from calloc would name the first character in the list, so each cell is marked empty
  // explicitly.
  for (int64_t i = 0; i < cells; i++) info->cells[i].charIndex = SELECT_CELL_EMPTY;
  TxtParseGetValues(f, "cell.size", "%i,%i", &info->cellWidth, &info->cellHeight);
  TxtParseGetValues(f, "cell.spacing", "%i", &info->cellSpacing);
  TxtParseGetValues(f, "wrapping", "%i", &info->wrapping);
  TxtParseGetValues(f, "showemptyboxes", "%i", &info->showEmptyBoxes);
  TxtParseGetValues(f, "moveoveremptyboxes", "%i", &info->moveOverEmptyBoxes);
  ElemDefParse("portrait", &info->portrait, f);
  // The same fallback as for the faces, here with sprite 9000,0 and only scale and offset read
  // from the file.
  if (info->portrait.kind == ELEMDEF_NONE) {
    info->portrait.kind = ELEMDEF_SPRITE;
    info->portrait.number = 9000;
    info->portrait.subNumber = 0;
    info->portrait.facing = 1;
    info->portrait.scaleX = info->portrait.scaleY = 1.0f;
    TxtParseGetValues(f, "portrait.scale", "%f,%f", &info->portrait.scaleX, &info->portrait.scaleY);
    TxtParseGetValues(f, "portrait.offset", "%i,%i", &info->portrait.offsetX, &info->portrait.offsetY);
  }
  ElemDefParse("cell.bg", &info->cellBg, f);
  ElemDefParse("cell.random", &info->cellRandom, f);
  info->cellRandomSwitchTime = 4;
  TxtParseGetValues(f, "cell.random.switchtime", "%i", &info->cellRandomSwitchTime);
  // The select screen takes the frame number modulo this time, so it must not be 0.
  if (info->cellRandomSwitchTime < 1) info->cellRandomSwitchTime = 1;
  TxtParseGetValues(f, "p2.cursor.blink", "%i", &info->p2CursorBlink);
  TxtParseGetValues(f, "random.move.snd.cancel", "%i", &info->randomMoveSndCancel);
  Sound(f, "cancel.snd", &info->cancelSnd);
  TxtParseGetValues(f, "title.offset", "%i,%i", &info->titleOffsetX, &info->titleOffsetY);
  MotifFontRefParse(&info->titleFont, f, "title.font");
  TxtParseGetValues(f, "stage.pos", "%i,%i", &info->stagePosX, &info->stagePosY);
  MotifFontRefParse(&info->stageActiveFont, f, "stage.active.font");
  MotifFontRefParse(&info->stageActive2Font, f, "stage.active2.font");
  MotifFontRefParse(&info->stageDoneFont, f, "stage.done.font");
  Sound(f, "stage.move.snd", &info->stageMoveSnd);
  Sound(f, "stage.done.snd", &info->stageDoneSnd);
  TxtParseGetValues(f, "teammenu.move.wrapping", "%i", &info->teamMenuMoveWrapping);
  ElemDefParse("sysexplod0", &info->sysExplod0, f);
  // Comes after the reset above, so side keys the file leaves out stay zero unless ReadSide gives
  // them a default.
  for (int side = 0; side < 2; side++) ReadSide(f, side, &info->side[side]);
  return 1;
}

int SelectLoadInfo(TxtParseFile *file) { return SelectInfoRead(file, &gGameVars->selectInfo); }

// The cell count is worked out from rows and columns, so these must not change between allocation
// and this call. A block without a grid is left alone, so calling twice does no harm.
void SelectInfoFreeGrid(SelectInfo *info) {
  if (!info->cells) return;
  int64_t cells = (int64_t)info->rows * info->columns;
  for (int64_t i = 0; i < cells; i++) {
    if (info->cells[i].portraits) SprSetFree(info->cells[i].portraits);
  }
  free(info->cells);
  info->cells = nullptr;
}
