// The select screen's frame loop and its drawing: faces, the grid, flashes, cursors, names, the
// stage line, the team menus and the mode's title.
#include <cstdio>
#include <new>

#include "audio/BGMThread.h"
#include "audio/Sound.h"
#include "characters/Precache.h"
#include "core/Clock.h"
#include "core/Input.h"
#include "core/KeyCodes.h"
#include "core/Log.h"
#include "core/Video.h"
#include "fight/Elem.h"
#include "fight/FightScreen.h"
#include "frontend/GameVars.h"
#include "frontend/Screen.h"
#include "frontend/SelectScreen.h"
#include "frontend/VsScreen.h"
#include "graphics/Palette.h"
#include "graphics/Sprite.h"
#include "graphics/render/Draw.h"
#include "graphics/render/ScreenBuffer.h"
#include "graphics/scene/BG.h"
#include "graphics/scene/DrawList.h"

namespace {

// Both are half periods: dividing the frame counter by them and taking the remainder by 2 gives
// the phase. A shared cursor repeats after 8 frames, a highlighted font after 4.
enum { CURSOR_BLINK_FRAMES = 4, ACTIVE_FONT_FRAMES = 2 };

// An element at (x, y) of the screen pack's coordinates, its image also scaled by imageScale.
void DrawElem(const ElemDef *def, SpriteSet *sprites, const char *text, int x, int y,
              float imageScale = 1.0f) {
  if (def->kind == ELEMDEF_NONE) return;
  // The scaling works on a copy. Multiplying the motif's own element in place would shrink or grow
  // it further on each frame.
  ElemDef d = *def;
  d.scaleX *= imageScale;
  d.scaleY *= imageScale;
  const float s = MotifDrawScale();
  ScreenElemDraw(&d, sprites, text, (float)x * s, (float)y * s, s);
}

// Gives nullptr for a position off the grid, so a view holding -1 needs no check before the call.
// Callers that pass such positions must test the result.
const SelectCell *Cell(int column, int row) {
  const SelectInfo *info = &gGameVars->selectInfo;
  if (!info->cells || column < 0 || row < 0 || column >= info->columns || row >= info->rows) return nullptr;
  // Cells lie row by row: with 5 columns, column 3 of row 2 is cell 2 * 5 + 3 = 13.
  return &info->cells[(int64_t)row * info->columns + column];
}

// Only arithmetic, with no bounds check. The result is in screen pack coordinates, before
// MotifDrawScale. With a cell width of 27 and spacing 2, column 3 starts 87 right of posX.
void CellPos(int column, int row, int *x, int *y) {
  const SelectInfo *info = &gGameVars->selectInfo;
  *x = info->posX + column * (info->cellWidth + info->cellSpacing);
  *y = info->posY + row * (info->cellHeight + info->cellSpacing);
}

// The member a side's face shows: the highest-numbered one picking or picked; -1 none.
int FaceMember(const SelectScreen *sc, int side) {
  // Counting down makes the latest member win: while member 1 is being picked, its face replaces
  // that of member 0.
  for (int m = TEAM_MAX_MEMBERS - 1; m >= 0; m--)
    if (sc->views[side][m].state) return m;
  return -1;
}

void DrawFaces(const SelectScreen *sc) {
  const SelectInfo *info = &gGameVars->selectInfo;
  for (int s = 0; s < TEAM_SIDES; s++) {
    const int m = FaceMember(sc, s);
    if (m < 0) continue;
    const SelectMemberView *v = &sc->views[s][m];
    const SelectCell *c = Cell(v->shownColumn, v->shownRow);
    // A cell without a character's portraits, or portraits lacking sprite 9000,1, leaves the face
    // area empty for this frame.
    if (!c || !c->portraits || SprSetFindSpriteSlot(c->portraits, 9000, 1) < 0) continue;
    DrawElem(&info->side[s].face, c->portraits, nullptr, 0, 0, c->portraitScale);
  }
}

void DrawGrid(void) {
  const SelectInfo *info = &gGameVars->selectInfo;
  for (int row = 0; row < info->rows; row++)
    for (int column = 0; column < info->columns; column++) {
      const SelectCell *c = Cell(column, row);
      int x, y;
      CellPos(column, row, &x, &y);
      // Within a cell the background goes first, so that the random icon or the portrait lands on
      // top of it.
      if (c->charIndex != SELECT_CELL_EMPTY || info->showEmptyBoxes)
        DrawElem(&info->cellBg, nullptr, nullptr, x, y);
      // The random icon borrows the portrait's offset, which keeps it in line with the portraits
      // of neighbouring cells.
      if (c->charIndex == SELECT_CELL_RANDOM)
        DrawElem(&info->cellRandom, nullptr, nullptr, x + info->portrait.offsetX, y + info->portrait.offsetY);
      if (c->charIndex >= 0 && c->portraits)
        DrawElem(&info->portrait, c->portraits, nullptr, x, y, c->portraitScale);
    }
}

void DrawFlashes(const SelectScreen *sc) {
  const SelectInfo *info = &gGameVars->selectInfo;
  const float s = MotifDrawScale();
  for (const SelectFlash &f : sc->flashes) {
    if (f.countdown <= 0) continue;
    int x, y;
    CellPos(f.column, f.row, &x, &y);
    // the first frame of a flash is brighter than white: it stays white
    int grey = f.countdown * 255 / SELECT_FLASH_LENGTH;
    if (grey > 255) grey = 255;
    // Packs the grey as 5 bits red, 6 green and 5 blue. A countdown of 3 gives grey 191, so the
    // parts are 23, 47 and 23 and the colour is 0xBDF7. As the rectangle is added to the picture,
    // the flash fades out while the countdown falls.
    const int colour = ((grey >> 3) << 11) | ((grey >> 2) << 5) | (grey >> 3);
    DrawFillRectAdd((int)(x * s), (int)((x + info->cellWidth - 2) * s), (int)(y * s),
                    (int)((y + info->cellHeight - 2) * s), colour);
  }
}

// Finished cursors are drawn in a first pass, so a cursor still moving over a picked cell stays
// visible.
void DrawCursors(const SelectScreen *sc) {
  const SelectInfo *info = &gGameVars->selectInfo;
  for (int s = 0; s < TEAM_SIDES; s++)
    for (int m = 0; m < TEAM_MAX_MEMBERS; m++) {
      const SelectMemberView *v = &sc->views[s][m];
      if (v->state != SELECT_MEMBER_PICKED) continue;
      int x, y;
      CellPos(v->shownColumn, v->shownRow, &x, &y);
      // The cursor's look follows the controls that made the pick, not the team: a player choosing
      // the opponent's character keeps their own cursor. inputSide must therefore be a valid side
      // index in any view with a state.
      DrawElem(&info->side[v->inputSide].cursorDone, nullptr, nullptr, x, y);
    }
  const SelectMemberView *active[TEAM_SIDES] = {nullptr, nullptr};
  for (int s = 0; s < TEAM_SIDES; s++)
    for (int m = 0; m < TEAM_MAX_MEMBERS; m++)
      if (sc->views[s][m].state == SELECT_MEMBER_PICKING) active[s] = &sc->views[s][m];
  // Compares the shown cells, because that is where the cursors are drawn; on a random cell they
  // can differ from the cursor's real position.
  const int shared = active[0] && active[1] && active[0]->shownColumn == active[1]->shownColumn &&
                     active[0]->shownRow == active[1]->shownRow;
  for (int s = 0; s < TEAM_SIDES; s++) {
    if (!active[s]) continue;
    // With blinking on, frames 0 to 3 show side 0 and frames 4 to 7 side 1. With it off both are
    // drawn, side 1 on top.
    if (shared && info->p2CursorBlink && (sc->frame / CURSOR_BLINK_FRAMES) % 2 != s) continue;
    int x, y;
    CellPos(active[s]->shownColumn, active[s]->shownRow, &x, &y);
    DrawElem(&info->side[active[s]->inputSide].cursorActive, nullptr, nullptr, x, y);
  }
}

void DrawNames(const SelectScreen *sc) {
  const SelectInfo *info = &gGameVars->selectInfo;
  for (int s = 0; s < TEAM_SIDES; s++) {
    const SelectSideInfo *si = &info->side[s];
    // Counts names actually drawn rather than members, so a skipped member leaves no gap in the
    // list.
    int line = 0;
    for (int m = 0; m < TEAM_MAX_MEMBERS; m++) {
      const SelectMemberView *v = &sc->views[s][m];
      const SelectCell *c = v->state ? Cell(v->shownColumn, v->shownRow) : nullptr;
      if (!c) continue;
      const char *name = c->charIndex == SELECT_CELL_RANDOM ? "Random" : c->name;
      MotifFontPrint(&si->nameFont, name, si->nameOffsetX + line * si->nameSpacingX,
                     si->nameOffsetY + line * si->nameSpacingY);
      line++;
    }
  }
}

void DrawStage(const SelectScreen *sc) {
  GameVars *gv = gGameVars;
  const SelectInfo *info = &gv->selectInfo;
  if (!sc->stageShown) return;
  char text[SELECT_STAGE_NAME_SIZE + 32];
  // Besides -1, an index past the end of the stage list also reads as random, which keeps the
  // array access below in range. Shown numbers start at 1, so index 0 is "Stage 1".
  if (sc->stageIndex < 0 || sc->stageIndex >= gv->chars.stageCount)
    snprintf(text, sizeof text, "Stage: Random");
  else
    snprintf(text, sizeof text, "Stage %i: %s", sc->stageIndex + 1, gv->chars.stages[sc->stageIndex].name);
  const MotifFontRef *font = sc->stageConfirmed                          ? &info->stageDoneFont
                             : (sc->frame / ACTIVE_FONT_FRAMES) % 2 == 0 ? &info->stageActiveFont
                                                                         : &info->stageActive2Font;
  MotifFontPrint(font, text, info->stagePosX, info->stagePosY);
}

void DrawMenus(const SelectScreen *sc) {
  const SelectInfo *info = &gGameVars->selectInfo;
  for (int s = 0; s < TEAM_SIDES; s++) {
    const SelectTeamMenu *menu = &sc->menus[s];
    if (!menu->shown) continue;
    // Position and fonts come from the side being decided, while s is the side running the menu.
    // The two differ when a player sets the opponent's team mode, and then the enemy title is
    // used.
    const SelectSideInfo *k = &info->side[menu->menuSide];
    DrawElem(&k->teamMenuBg, nullptr, nullptr, k->teamMenuPosX, k->teamMenuPosY);
    DrawElem(menu->menuSide == s ? &k->teamMenuSelfTitle : &k->teamMenuEnemyTitle, nullptr, nullptr,
             k->teamMenuPosX, k->teamMenuPosY);
    for (int i = 0; i < menu->count; i++) {
      const SelectMenuItem *it = &menu->items[i];
      const int x = k->teamMenuPosX + k->teamMenuItemOffsetX + i * k->teamMenuItemSpacingX;
      const int y = k->teamMenuPosY + k->teamMenuItemOffsetY + i * k->teamMenuItemSpacingY;
      if (i == menu->current) {
        DrawElem(&k->teamMenuItemCursor, nullptr, nullptr, x, y);
        const int second = (sc->frame / ACTIVE_FONT_FRAMES) % 2;
        MotifFontPrint(second ? &k->teamMenuItemActive2Font : &k->teamMenuItemActiveFont, it->label, x, y);
      } else {
        MotifFontPrint(&k->teamMenuItemFont, it->label, x, y);
      }
      // An item without a positive maximum has no adjustable value and gets no icons.
      if (it->maximum < it->minimum || it->maximum <= 0) continue;
      // A value of 2 with a maximum of 4 draws two full icons and then two empty ones. The row
      // stops at 16 icons however large the maximum is.
      for (int j = 0; j < it->maximum && j < 16; j++)
        DrawElem(j < it->value ? &k->teamMenuValueIcon : &k->teamMenuValueEmptyIcon, nullptr, nullptr,
                 x + j * k->teamMenuValueSpacingX, y + j * k->teamMenuValueSpacingY);
    }
  }
}

void PlayCancel(void) {
  GameVars *gv = gGameVars;
  const MotifSound &snd = gv->selectInfo.cancelSnd;
  if (snd.group >= 0) SndPlayVolume(-1, gv->motif.sounds, snd.group, snd.number, 100.0);
}

ElemList *SystemElems(void) {
  FightScreen *fs = gGameVars->fightScreen;
  return fs ? fs->sysElems : nullptr;
}

}  // namespace

void SelectDraw(SelectScreen *sc) {
  GameVars *gv = gGameVars;
  const SelectInfo *info = &gv->selectInfo;
  BGSet *bg = gv->motif.bgs[MOTIF_BG_SELECT];
  // A skipped frame leaves out the drawing only; ScreenFrameEnd still runs, so each frame is ended
  // exactly once.
  const int drawn = !FramePacingGet()->skipFlag;
  if (drawn) {
    ScreenFrameBegin(SelectFadeMul(sc), bg);
    DrawFaces(sc);
    DrawGrid();
    DrawFlashes(sc);
    DrawCursors(sc);
    DrawNames(sc);
    // Queued sprites land above the names and below the stage line and menus. Clearing the list
    // afterwards keeps them from being drawn again next frame.
    if (gv->drawList) {
      DrawListExecute(gv->drawList);
      DrawListClear(gv->drawList);
    }
    DrawStage(sc);
    DrawMenus(sc);
    DrawElem(&info->sysExplod0, nullptr, nullptr, 0, 0);
    if (sc->mode >= 0 && sc->mode < SELECT_MODE_COUNT)
      MotifFontPrint(&info->titleFont, SelectModeTitles[sc->mode], info->titleOffsetX, info->titleOffsetY);
    // This background pass comes last and so lies over everything drawn above.
    if (bg) BGDraw(bg, 1);
  }
  ScreenFrameEnd(gv, drawn);
}

int SelectRun(int gameMode, int startSide) {
  GameVars *gv = gGameVars;
  SelectScreen *sc = new (std::nothrow) SelectScreen();
  if (!sc) {
    LogPrintf("Select screen: out of memory\n");
    return 0;
  }
  // Must precede taking the background pointer below, so that the pointer belongs to the motif as
  // reloaded.
  if (gv->motif.file[0]) MotifReload();
  SelectScreenInit(sc, gameMode, startSide);
  SelectPalettesReset();
  FrameRateSet(60);
  ScreenResetKeys();
  BGSet *bg = gv->motif.bgs[MOTIF_BG_SELECT];
  if (bg) BGReset(bg);
  ScreenBufferSelect(gv->screen);
  DrawClear(0);
  if (ElemList *elems = SystemElems()) ElemListClear(elems);
  ScreenPlayMusic(&gv->motif.selectBgm, "Select");
  FrameResetPacing();
  int result = 1;
  for (;;) {
    int joyCode = 0;
    int keyCode = ScreenPollKeys(&joyCode);
    int player = -1;
    const int bits = ScreenPressedButton(keyCode, joyCode, &player);
    // SelectRunPrograms expects player -1 whenever there are no menu bits.
    if (!bits) player = -1;
    const int press = ScreenIsPress(keyCode, joyCode) || bits;
    // Leaves before the programs run, so the key that escapes cannot also make a choice. In demo
    // mode any press ends the screen.
    if (keyCode == KEY_ESCAPE || InputQuitFlag() || (gv->demoMode && press)) {
      result = 0;
      break;
    }
    if (keyCode == KEY_F12) ScreenShotSave();
    SelectRunPrograms(sc, bits, player);
    // Pause holds back only the system elements; the programs, the background and the drawing
    // carry on.
    if (!InputPauseFlag())
      if (ElemList *elems = SystemElems()) ElemListTick(elems);
    if (bg) {
      BGRunControllers(bg);
      BGTick(bg);
    }
    SelectDraw(sc);
    // Tested after drawing, so the last frame is still shown before the loop ends with result 1.
    if (SelectStepEnd(sc)) break;
  }
  LogPrintf("Select screen %s after %i frames\n", result ? "ended" : "escaped", sc->frame);
  PrecacheState *ps = gv->precache;
  // The teams and stage reach the game variables only on success. An escape skips that copy and
  // instead waits for the precache before returning.
  if (result) {
    SelectFinish(sc);
  } else {
    if (!gv->demoMode) PlayCancel();
    if (ps) PrecacheWait(ps);
  }
  // a continue confirms the team menus of this screen only
  gv->continueFlag = 0;
  ScreenResetKeys();
  FrameResetPacing();
  PalGlobalEffectReset();
  // Both ways out of the loop come through here, so the state is freed once. SelectFinish has to
  // run before this, as it reads from sc.
  delete sc;
  return result;
}
