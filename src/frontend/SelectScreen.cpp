// The select screen's logic: the cursor, the team menus, the picks, the computer teams, the stage
// choice and the screen's end, one frame at a time for both programs.
#include "frontend/SelectScreen.h"

#include <mutex>

#include "audio/Sound.h"
#include "characters/CharCache.h"
#include "characters/Precache.h"
#include "core/Input.h"
#include "core/Log.h"
#include "core/Random.h"
#include "frontend/GameVars.h"
#include "frontend/Screen.h"

namespace {

// The six palette buttons occupy consecutive bits from BITS_A to BITS_Z, which lets
// SelectCursorInput shift BITS_A by 0 to 5. BITS_ANY_BUTTON is those six plus Start: 0x3F0 + 0x400
// = 0x7F0.
enum {
  BITS_UP = 1,
  BITS_RIGHT = 2,
  BITS_DOWN = 4,
  BITS_LEFT = 8,
  BITS_A = 0x10,
  BITS_Z = 0x200,
  BITS_START = 0x400,
  BITS_ANY_BUTTON = 0x7F0,
  // Compared with the program's frames, which restart at 0 with each step: the automatic menu
  // jumps about until frame 60 and chooses at frame 300.
  AUTO_MENU_JUMP_FRAMES = 60,
  AUTO_MENU_CHOOSE_FRAMES = 300,
  AUTO_SWITCH_TIME = 6,
  RANDOM_SOUND_OWNER = 90  // + side: each side's own channel for the random-cell sound
};

// Row i belongs to bit i of a step's menuItems, so reordering the rows changes which items a step
// offers. Turns is the row with a real range, 2 to 4 members.
const SelectMenuItem kMenuItems[SELECT_MENU_ITEMS] = {
    {TEAM_MODE_SINGLE, "Single", -1, 0, -1},
    {TEAM_MODE_SIMUL, "Simul", 2, 2, 2},
    {TEAM_MODE_TAG, "Tag", 2, 2, 2},
    {TEAM_MODE_TURNS, "Turns", 2, 2, 4},
};

int Rand(void) { return RandNextProgram(); }

// A negative group means that no sound is set.
void PlaySnd(const MotifSound &snd) {
  GameVars *gv = gGameVars;
  if (snd.group >= 0) SndPlayVolume(-1, gv->motif.sounds, snd.group, snd.number, 100.0);
}

// The one place where a column and row become an index, with every bound checked. The result is
// NULL outside the grid or without one.
SelectCell *CellAt(int column, int row) {
  const SelectInfo *info = &gGameVars->selectInfo;
  if (!info->cells || column < 0 || row < 0 || column >= info->columns || row >= info->rows) return nullptr;
  return &info->cells[(int64_t)row * info->columns + column];
}

// A position outside the grid counts as empty; a random cell does not.
int CellEmpty(int column, int row) {
  const SelectCell *c = CellAt(column, row);
  return !c || c->charIndex == SELECT_CELL_EMPTY;
}

// One cursor step along an axis: wraps or stops at the edge and skips empty cells, for at most
// length tries; a step that finds no cell leaves the cursor where it was.
void StepCursor(int *pos, int delta, int length, int other, int horizontal) {
  const SelectInfo *info = &gGameVars->selectInfo;
  int p = *pos;
  // The bound matters with wrapping on: in a row of empty cells the loop would otherwise never
  // end.
  for (int i = 0; i < length; i++) {
    p += delta;
    if (p < 0 || p >= length) {
      // Returns without writing, so the cursor stays put even if empty cells were passed on the
      // way to the edge.
      if (!info->wrapping) return;
      // Adding length first handles the step below zero: with length 5, -1 becomes 4 and 5 becomes
      // 0.
      p = (p + length) % length;
    }
    const int column = horizontal ? p : other, row = horizontal ? other : p;
    if (info->moveOverEmptyBoxes || !CellEmpty(column, row)) {
      *pos = p;
      return;
    }
  }
}

// Asks for the key's state now instead of using the press bits, since Start is held down while
// another button is pressed. The player's configured key is tried first, then the default one.
int StartHeld(int player) {
  const InputKeys *k = InputKeysGet();
  if (player < 0 || player > 1) return 0;
  const int key = k->keys[player][BUTTON_START];
  if (key > 0 && key <= KEY_SYMBOL_MAX && InputRawKeyDown(key)) return 1;
  return (KeyStateGet(k->defaultKeys[player][BUTTON_START]) & 2) != 0;
}

// The cell's character at the moment: the shown random one on a random cell.
int CellCharacter(const SelectPick *pick) {
  const SelectCell *c = CellAt(pick->shownColumn, pick->shownRow);
  // On a random cell the cell itself holds no character index, so the one on show decides. Without
  // one, an empty or random cell gives -1.
  if (pick->shownChar >= 0) return pick->shownChar;
  return c && c->charIndex >= 0 ? c->charIndex : -1;
}

// Moves the shown cell to the first cell of character index (the cursor's when it has none).
void ShowCharacter(SelectPick *pick, int index) {
  GameVars *gv = gGameVars;
  pick->shownChar = index;
  const int cell = index >= 0 && index < gv->chars.count ? gv->chars.entries[index].cell : -1;
  const SelectInfo *info = &gv->selectInfo;
  if (cell >= 0 && info->columns > 0 && cell < info->rows * info->columns) {
    // Reverses row * columns + column: with 5 columns, cell 7 is column 2 and row 1.
    pick->shownColumn = cell % info->columns;
    pick->shownRow = cell / info->columns;
  } else {
    pick->shownColumn = pick->column;
    pick->shownRow = pick->row;
  }
}

// Uses whichever of the two flashes is closer to its end, so two picks made together both get one.
// SelectStepEnd counts them down and holds back the fade until both are over.
void StartFlash(SelectScreen *sc, int column, int row) {
  SelectFlash *f = sc->flashes[0].countdown <= sc->flashes[1].countdown ? &sc->flashes[0] : &sc->flashes[1];
  f->countdown = SELECT_FLASH_START;
  f->length = SELECT_FLASH_LENGTH;
  f->column = column;
  f->row = row;
}

void QueuePrecache(int index) {
  PrecacheState *ps = gGameVars->precache;
  if (!ps || !ps->enabled) return;
  {
    // The lock covers only the queue and is released at the end of the block, so PrecacheStart is
    // called with the mutex free.
    std::lock_guard<std::mutex> lock(ps->mutex);
    PrecacheQueueSlot(ps, index);
  }
  PrecacheStart(ps);
}

// Copies the pick's state into the view of its member. Views are kept by team side, which need not
// be the side of the program doing the picking.
void UpdateView(SelectScreen *sc, const SelectPick *pick, int state) {
  if (pick->member >= TEAM_MAX_MEMBERS) return;
  SelectMemberView *v = &sc->views[pick->teamSide][pick->member];
  v->column = pick->column;
  v->row = pick->row;
  v->shownColumn = pick->shownColumn;
  v->shownRow = pick->shownRow;
  v->shownChar = CellCharacter(pick);
  v->state = state;
  v->inputSide = pick->members[pick->member].inputSide;
}

// Writes the picked member into the side's entry being filled -> 1 when the step completed.
int PickMember(SelectScreen *sc, int programSide, int paletteIndex) {
  GameVars *gv = gGameVars;
  SelectPick *pick = &sc->picks[programSide];
  const SelectStep *step = &sc->programs[programSide].steps[pick->step];
  // Without a character under the cursor nothing is changed and the step goes on.
  const int ch = CellCharacter(pick);
  if (ch < 0 || ch >= gv->chars.count) return 0;
  SelectSideInfo *si = &gv->selectInfo.side[pick->teamSide];
  // The sound belongs to the side whose program is picking, while the remembered cells further
  // down belong to the team being filled.
  PlaySnd(gv->selectInfo.side[programSide].cursorDoneSnd);
  UpdateView(sc, pick, SELECT_MEMBER_PICKED);
  TeamSide *team = &sc->teams[pick->teamSide];
  // A side with no entry left completes the step instead of waiting for a pick it could not store.
  if (team->entryCount >= TEAM_MAX_ENTRIES) return 1;
  // Read now because entryCount may rise below. Only characters of the side's first entry are
  // queued for loading ahead.
  const int firstTeam = team->entryCount == 0;
  TeamEntry *entry = &team->entries[team->entryCount];
  entry->mode = step->teamMode;
  entry->pairControl = step->pairControl;
  if (entry->memberCount < TEAM_MAX_MEMBERS) {
    const SelectPickMember *pm = &pick->members[pick->member];
    TeamMember *m = &entry->members[entry->memberCount];
    // The keymap counts palettes from 1 and SelectPalettePick is given a number from 0: button
    // index 3 mapped to palette 5 passes 4. An index out of range passes 0.
    const int key = paletteIndex >= 0 && paletteIndex < SELECT_PALETTES
                        ? gv->chars.entries[ch].palKeymap[paletteIndex] - 1
                        : 0;
    m->selectIndex = ch;
    m->palette = SelectPalettePick(ch, key);
    // Odd slots go to the first side and even ones to the second: its second member gets 1 + 1 + 2
    // * 1 = 4. In Turns each member opens a new entry, so the count starts over.
    m->slot = pick->teamSide + 1 + 2 * entry->memberCount;
    // the partner picked with the other player's controls plays with them too
    m->inputSide = pm->inputSide != programSide ? pm->inputSide : pick->teamSide;
    m->ai = pm->ai;
    entry->memberCount++;
    team->totalMembers++;
  }
  if (pick->member < TEAM_MAX_MEMBERS) {
    // The cells are remembered for the next SelectPickInit. With a human side set in arcade, the
    // cell of the character a random pick gave is kept instead of the random cell itself.
    const int keepShown = gv->arcadeHumanSide != 0;
    si->lastColumn[pick->member] = keepShown ? pick->shownColumn : pick->column;
    si->lastRow[pick->member] = keepShown ? pick->shownRow : pick->row;
  }
  StartFlash(sc, pick->shownColumn, pick->shownRow);
  if (firstTeam) QueuePrecache(ch);

  pick->member++;
  // The next member starts without a character on show, so a random cell draws afresh.
  pick->shownChar = -1;
  if (pick->member < pick->memberCount) {
    // A Turns team is stored as separate entries of mode Single: three members become three
    // entries of one. A Simul pair stays together in one entry.
    if (step->teamMode == TEAM_MODE_TURNS && team->entryCount < TEAM_MAX_ENTRIES) {
      entry->mode = TEAM_MODE_SINGLE;
      team->entryCount++;
    }
    const SelectPickMember *next = &pick->members[pick->member];
    // Without a remembered cell for the next member the cursor stays where the last pick was made.
    if (next->startColumn >= 0 && next->startRow >= 0) {
      pick->column = next->startColumn;
      pick->row = next->startRow;
    }
    pick->shownColumn = pick->column;
    pick->shownRow = pick->row;
    UpdateView(sc, pick, SELECT_MEMBER_PICKING);
    return 0;
  }
  if (step->teamMode == TEAM_MODE_TURNS) entry->mode = TEAM_MODE_SINGLE;
  // Closes the entry being filled. Until here entryCount pointed at it, and from now on it counts
  // as finished.
  team->entryCount++;
  sc->teamDone[pick->teamSide] = 1;
  return 1;
}

// Type 2 -> 1 when the step completed.
int RunPick(SelectScreen *sc, int programSide, int bits, int player) {
  GameVars *gv = gGameVars;
  const SelectInfo *info = &gv->selectInfo;
  SelectPick *pick = &sc->picks[programSide];
  if (pick->member >= pick->memberCount) return 1;
  // The member decides whose input is heard, so in a cooperative pair the second pick answers to
  // the other player.
  const int listen = pick->members[pick->member].inputSide;
  const int oldColumn = pick->column, oldRow = pick->row;
  int index = SelectCursorInput(bits, player, &pick->column, &pick->row, listen);
  // The countdown is -1 unless the screen runs by itself, so only then does reaching 0 stand for a
  // button press with a random palette.
  if (index < 0 && pick->randomCountdown == 0) {
    index = Rand() % SELECT_PALETTES;
    pick->randomCountdown = 10 + Rand() % 10;
  } else if (pick->randomCountdown > 0 && sc->frame % sc->switchTime == 0) {
    pick->randomCountdown--;
  }
  if (pick->column != oldColumn || pick->row != oldRow) {
    PlaySnd(gv->selectInfo.side[programSide].cursorMoveSnd);
    // A character drawn for the old cell must not be picked from the new one.
    pick->shownChar = -1;
  }
  const SelectCell *cursorCell = CellAt(pick->column, pick->row);
  const int count = gv->chars.count;
  // a pick takes the character on show when it was pressed
  if (index >= 0 && pick->shownChar >= 0) return PickMember(sc, programSide, index);
  if (count > 0 && (sc->automatic || (cursorCell && cursorCell->charIndex == SELECT_CELL_RANDOM))) {
    if (pick->shownChar < 0) ShowCharacter(pick, Rand() % count);
    // The two sides change half a period apart. With a switch time of 6, side 0 changes at
    // remainder 0 and side 1 at remainder 3.
    if (sc->frame % sc->switchTime == programSide * (sc->switchTime / 2) && count > 1) {
      // Adds 1 to count - 1 before wrapping, so the character always changes: with 5 characters
      // and 3 on show the result is 4, 0, 1 or 2. The test above excludes a count of 1, which
      // would make the inner modulo divide by zero.
      ShowCharacter(pick, (pick->shownChar + Rand() % (count - 1) + 1) % count);
      const MotifSound &snd = info->side[programSide].randomMoveSnd;
      if (snd.group >= 0) {
        // With the cancel option each side plays on its own number, 90 or 91; otherwise -1 is
        // passed as for the other sounds.
        const int owner = info->randomMoveSndCancel ? RANDOM_SOUND_OWNER + programSide : -1;
        SndPlayVolume(owner, gv->motif.sounds, snd.group, snd.number, 100.0);
      }
    }
    // The cursor follows the character on show, so the automatic screen is seen to move over the
    // grid.
    if (sc->automatic) {
      pick->column = pick->shownColumn;
      pick->row = pick->shownRow;
    }
  } else {
    pick->shownChar = -1;
    pick->shownColumn = pick->column;
    pick->shownRow = pick->row;
  }
  UpdateView(sc, pick, SELECT_MEMBER_PICKING);
  // A press gets this far only if no character was on show before: on an ordinary cell, or on a
  // random one that has just drawn its first character above.
  if (index < 0) return 0;
  return PickMember(sc, programSide, index);
}

// Type 1 -> 1 when the step completed.
int RunMenu(SelectScreen *sc, int programSide, int bits, int player) {
  GameVars *gv = gGameVars;
  SelectProgram *prog = &sc->programs[programSide];
  const SelectStep *step = &prog->steps[prog->current];
  SelectTeamMenu *menu = &sc->menus[programSide];
  // The menu's side selects the sounds and the remembered item, and it can differ from the side of
  // the program that shows the menu.
  const SelectSideInfo *si = &gv->selectInfo.side[menu->menuSide];
  int chosen = -1;
  // With the continue flag set, the item SelectTeamMenuInit settled on is taken at once and
  // without a sound.
  const int silent = gv->continueFlag;
  if (silent) {
    chosen = menu->current;
  } else if (sc->automatic) {
    // The menu of side 1 jumps 4 frames after that of side 0, so they do not move together: frames
    // 0, 8, 16 against 4, 12, 20.
    const int phase = menu->menuSide == 1 ? 4 : 0;
    if (prog->frames < AUTO_MENU_JUMP_FRAMES && prog->frames % 8 == phase && menu->count > 1) {
      // Lands on a different item each time, because the amount added is between 1 and count - 1.
      menu->current = (menu->current + Rand() % (menu->count - 1) + 1) % menu->count;
      SelectMenuItem *it = &menu->items[menu->current];
      it->value = it->maximum;
      // Turns, with 2 to 4, gives 2 + 0..2. An item without a range keeps its maximum.
      if (it->maximum > it->minimum) it->value = it->minimum + Rand() % (it->maximum - it->minimum + 1);
      PlaySnd(si->teamMenuMoveSnd);
    }
    if (prog->frames >= AUTO_MENU_CHOOSE_FRAMES) chosen = menu->current;
  } else if (player == programSide && bits) {
    const int item = menu->current;
    const int value = menu->count > 0 ? menu->items[item].value : 0;
    // On the right-hand side the direction is reversed, so Left raises a value there and Right
    // lowers it.
    chosen = SelectMenuInput(menu->menuSide == 1 ? -1 : 1, bits, menu);
    // The sounds follow from comparing the menu before and after the input, so a press that
    // changes nothing is silent.
    if (menu->current != item)
      PlaySnd(si->teamMenuMoveSnd);
    else if (menu->count > 0 && menu->items[item].value != value)
      PlaySnd(si->teamMenuValueSnd);
  }
  if (chosen < 0 || chosen >= menu->count) return 0;
  if (!silent) PlaySnd(si->teamMenuDoneSnd);
  const SelectMenuItem *it = &menu->items[chosen];
  // The choice is written into another step of the same program. Choosing Turns with a value of 3
  // makes that step ask for three members. SelectPickInit reads the step when it is entered, so
  // the change has to be made before then.
  if (step->targetStep >= 0 && step->targetStep < prog->count) {
    SelectStep *target = &prog->steps[step->targetStep];
    switch (it->teamMode) {
      case TEAM_MODE_SINGLE:
        target->teamMode = TEAM_MODE_SINGLE;
        target->memberCount = 1;
        break;
      case TEAM_MODE_SIMUL:
        target->teamMode = TEAM_MODE_SIMUL;
        target->memberCount = 2;
        target->pairControl = SELECT_PAIR_PARTNER_AI;
        break;
      case TEAM_MODE_TURNS:
        target->teamMode = TEAM_MODE_TURNS;
        target->memberCount = it->value;
        break;
      default:
        // no program offers Tag
        LogPrintf("Warning: team menu item of mode %i is not offered\n", it->teamMode);
        break;
    }
  }
  // Remembered for the next menu on this side, where SelectTeamMenuInit checks both numbers before
  // using them.
  SelectSideInfo *remember = &gv->selectInfo.side[menu->menuSide];
  remember->lastMenuItem = chosen;
  remember->lastMenuValue = it->value;
  menu->shown = 0;
  return 1;
}

// Type 3.
void RunComputerTeam(SelectScreen *sc, const SelectStep *step) {
  const int side = step->side == 1 ? 1 : 0;
  TeamSide *team = &sc->teams[side];
  const int members = step->memberCount < 1 ? 1 : step->memberCount;
  // Turns becomes several entries of one member each, 3 members giving 3 Single entries, just as
  // PickMember stores them. Other modes make one entry holding all members.
  if (step->teamMode == TEAM_MODE_TURNS)
    SelectTeamSideInit(members, team, side, TEAM_MODE_SINGLE, 1);
  else
    SelectTeamSideInit(1, team, side, step->teamMode, members);
  if (step->teamMode == TEAM_MODE_SIMUL) team->entries[0].pairControl = step->pairControl;
  sc->teamDone[side] = 1;
}

// Type 4 -> 1 once the stage is chosen (by either side).
int RunStage(SelectScreen *sc, int programSide, int entered, int bits, int player) {
  GameVars *gv = gGameVars;
  const SelectInfo *info = &gv->selectInfo;
  if (entered) {
    sc->stageShown = 1;
    // The automatic screen confirms at once with -1, the random choice, and SelectFinish then
    // draws the stage.
    if (sc->automatic && !sc->stageConfirmed) {
      sc->stageIndex = -1;
      sc->stageConfirmed = 1;
    }
  }
  // Both programs share the choice, so once one side has confirmed, the other side's stage step
  // completes too.
  if (sc->stageConfirmed) return 1;
  if (player != programSide || !bits) return 0;
  // The index runs from -1, which means random, up to last. Left and Right wrap through -1, while
  // Up and Down move by 10 and stop at the ends: with 25 stages, Up from 5 gives -1 and Down from
  // 20 gives 24.
  const int last = gv->chars.stageCount - 1;
  int i = sc->stageIndex;
  if (bits & BITS_LEFT) i = i == -1 ? last : i - 1;
  if (bits & BITS_RIGHT) i = i >= last ? -1 : i + 1;
  if (bits & BITS_UP) i = i - 10 < -1 ? -1 : i - 10;
  if (bits & BITS_DOWN) i = i + 10 > last ? last : i + 10;
  if (i != sc->stageIndex) {
    sc->stageIndex = i;
    PlaySnd(info->stageMoveSnd);
  }
  // Tested after the movement, so a direction and a button in the same frame confirm the new
  // stage.
  if (bits & BITS_ANY_BUTTON) {
    sc->stageConfirmed = 1;
    PlaySnd(info->stageDoneSnd);
    return 1;
  }
  return 0;
}

// Runs the current step of a program -> 1 when it completed.
int RunStep(SelectScreen *sc, int programSide, int bits, int player) {
  SelectProgram *prog = &sc->programs[programSide];
  const SelectStep *step = &prog->steps[prog->current];
  // Taken and cleared together, so a step's setup runs once. SelectRunPrograms sets the flag again
  // when it moves on.
  const int entered = prog->entered;
  prog->entered = 0;
  switch (step->type) {
    // These steps have nothing to wait for, so the program passes through them within the same
    // frame.
    case SELECT_STEP_START:
    case SELECT_STEP_END:
    case SELECT_STEP_START_ALT:
      return 1;
    case SELECT_STEP_TEAM_MENU:
      if (entered) SelectTeamMenuInit(sc, programSide, step);
      return RunMenu(sc, programSide, bits, player);
    case SELECT_STEP_PICK:
      if (entered) SelectPickInit(sc, programSide, step);
      return RunPick(sc, programSide, bits, player);
    case SELECT_STEP_COMPUTER_TEAM:
      RunComputerTeam(sc, step);
      return 1;
    case SELECT_STEP_STAGE:
      return RunStage(sc, programSide, entered, bits, player);
    default:
      LogPrintf("Warning: select step of unknown type %i\n", step->type);
      // Reported as completed so that an unknown step cannot hold up the screen.
      return 1;
  }
}

}  // namespace

// Moves the cursor and returns the palette button pressed, 0 to 11, or -1 for none. Only input
// from the player whose turn it is has any effect.
int SelectCursorInput(int bits, int player, int *column, int *row, int turnPlayer) {
  GameVars *gv = gGameVars;
  const SelectInfo *info = &gv->selectInfo;
  if (player != turnPlayer || gv->chars.count <= 0 || !info->cells) return -1;
  // Columns move before rows, so a diagonal press looks for a filled cell in the column just
  // reached.
  if (bits & BITS_LEFT) StepCursor(column, -1, info->columns, *row, 1);
  if (bits & BITS_RIGHT) StepCursor(column, 1, info->columns, *row, 1);
  if (bits & BITS_UP) StepCursor(row, -1, info->rows, *column, 0);
  if (bits & BITS_DOWN) StepCursor(row, 1, info->rows, *column, 0);
  // The cursor may rest on an empty cell, but a button pressed there is ignored.
  if (CellEmpty(*column, *row)) return -1;
  int index = -1;
  // When several buttons are down the highest bit wins. Start alone leaves index at -1.
  for (int b = 0; b < 6; b++)
    if (bits & (BITS_A << b)) index = b;
  if (index < 0) return -1;
  // Start held selects the second set of six: x is 3, and with Start it is 9.
  return StartHeld(player) ? index + 6 : index;
}

// Moves within the menu, changes the value of the item reached and returns its index when a button
// is pressed, otherwise -1. The direction is 1 or -1 and tells which way Right counts.
int SelectMenuInput(int direction, int bits, SelectTeamMenu *menu) {
  if (menu->count <= 0) return -1;
  const int wrap = gGameVars->selectInfo.teamMenuMoveWrapping;
  if (bits & BITS_UP) {
    if (menu->current > 0)
      menu->current--;
    else if (wrap)
      menu->current = menu->count - 1;
  }
  if (bits & BITS_DOWN) {
    if (menu->current < menu->count - 1)
      menu->current++;
    else if (wrap)
      menu->current = 0;
  }
  // Fetched after the movement, so Left or Right in the same frame acts on the new item.
  SelectMenuItem *it = &menu->items[menu->current];
  int change = 0;
  if (bits & BITS_RIGHT) change += direction;
  if (bits & BITS_LEFT) change -= direction;
  // Keeps items without a value, such as Single, out of the change. Values stop at their limits
  // and do not wrap, even when the menu itself does.
  if (change && it->maximum >= it->minimum && it->maximum > 0) {
    int v = it->value + change;
    if (v < it->minimum) v = it->minimum;
    if (v > it->maximum) v = it->maximum;
    it->value = v;
  }
  return (bits & BITS_ANY_BUTTON) ? menu->current : -1;
}

void SelectTeamMenuInit(SelectScreen *sc, int side, const SelectStep *step) {
  SelectTeamMenu *menu = &sc->menus[side];
  *menu = SelectTeamMenu{};
  menu->shown = 1;
  menu->menuSide = step->menuSide == 1 ? 1 : 0;
  // The chosen rows are packed together: bits 0 and 3 make Single item 0 and Turns item 1.
  // defaultItem and the remembered item count within this packed list.
  for (int i = 0; i < SELECT_MENU_ITEMS; i++)
    if (step->menuItems & (1 << i)) menu->items[menu->count++] = kMenuItems[i];
  menu->current = step->defaultItem >= 0 && step->defaultItem < menu->count ? step->defaultItem : 0;
  const SelectSideInfo *si = &gGameVars->selectInfo.side[menu->menuSide];
  // A remembered item replaces the default if the menu is long enough, and its value is restored
  // only when it fits the item's own range.
  if (si->lastMenuItem >= 0 && si->lastMenuItem < menu->count) {
    menu->current = si->lastMenuItem;
    SelectMenuItem *it = &menu->items[menu->current];
    if (it->maximum >= it->minimum && it->maximum > 0 && si->lastMenuValue >= it->minimum &&
        si->lastMenuValue <= it->maximum)
      it->value = si->lastMenuValue;
  }
}

void SelectPickInit(SelectScreen *sc, int side, const SelectStep *step) {
  GameVars *gv = gGameVars;
  const SelectInfo *info = &gv->selectInfo;
  SelectPick *pick = &sc->picks[side];
  *pick = SelectPick{};
  pick->teamSide = step->side == 1 ? 1 : 0;
  pick->member = 0;
  // Held between 1 and TEAM_MAX_MEMBERS because it bounds the loops over the members array.
  pick->memberCount = step->memberCount < 1                  ? 1
                      : step->memberCount > TEAM_MAX_MEMBERS ? TEAM_MAX_MEMBERS
                                                             : step->memberCount;
  // PickMember looks the step up again through this index to learn the team mode and pair control.
  pick->step = sc->programs[side].current;
  pick->shownChar = -1;
  const SelectSideInfo *si = &info->side[pick->teamSide];
  for (int j = 0; j < pick->memberCount; j++) {
    SelectPickMember *m = &pick->members[j];
    m->teamSide = pick->teamSide;
    m->inputSide = side;
    m->ai = sc->mode == SELECT_MODE_WATCH;
    m->startColumn = si->lastColumn[j];
    m->startRow = si->lastRow[j];
    // A cell remembered from a larger grid is dropped, and the member then counts as having none.
    if (m->startColumn >= info->columns || m->startRow >= info->rows) m->startColumn = m->startRow = -1;
  }
  if (step->teamMode == TEAM_MODE_SIMUL && pick->memberCount == 2) {
    // In a cooperative pair the other player chooses and later plays the second member. In the
    // other pairings the computer plays it, and with SELECT_PAIR_BOTH_AI the first member as well.
    if (step->pairControl == SELECT_PAIR_COOP) {
      pick->members[1].inputSide = 1 - side;
    } else {
      pick->members[1].ai = 1;
      if (step->pairControl == SELECT_PAIR_BOTH_AI) pick->members[0].ai = 1;
    }
  }
  if (pick->members[0].startColumn >= 0 && pick->members[0].startRow >= 0) {
    pick->column = pick->members[0].startColumn;
    pick->row = pick->members[0].startRow;
  } else {
    // a start cell outside the grid would index past it: it is clamped in
    pick->column = si->cursorStartColumn;
    pick->row = si->cursorStartRow;
    if (pick->column < 0) pick->column = 0;
    if (pick->row < 0) pick->row = 0;
    if (pick->column >= info->columns) pick->column = info->columns > 0 ? info->columns - 1 : 0;
    if (pick->row >= info->rows) pick->row = info->rows > 0 ? info->rows - 1 : 0;
  }
  pick->shownColumn = pick->column;
  pick->shownRow = pick->row;
  // A negative countdown keeps RunPick from ever pressing a button by itself.
  pick->randomCountdown = -1;
  if (sc->automatic) {
    // Between 20 and 39 switches pass before the first automatic pick, so the sides seldom pick
    // together.
    pick->randomCountdown = 20 + Rand() % 20;
    sc->switchTime = AUTO_SWITCH_TIME;
  }
  UpdateView(sc, pick, SELECT_MEMBER_PICKING);
}

void SelectScreenInit(SelectScreen *sc, int gameMode, int startSide) {
  GameVars *gv = gGameVars;
  *sc = SelectScreen{};
  sc->mode = gameMode;
  sc->startSide = startSide == 1 ? 1 : 0;
  // Demo mode makes the screen run itself, and so does a stress test value other than 0 and -1.
  sc->automatic = (gv->cmd.stressTest != 0 && gv->cmd.stressTest != -1) || gv->demoMode;
  // Kept at 1 or more because RunPick takes the frame number modulo this value.
  sc->switchTime = gv->selectInfo.cellRandomSwitchTime > 0 ? gv->selectInfo.cellRandomSwitchTime : 1;
  SelectBuildSteps(sc->startSide, gameMode, sc->programs);
  for (int s = 0; s < TEAM_SIDES; s++) {
    // Makes the first step of each program run its setup.
    sc->programs[s].entered = 1;
    sc->randomChannel[s] = -1;
  }
  // Starts on the first stage, or on the random choice when the list is empty.
  sc->stageIndex = gv->chars.stageCount > 0 ? 0 : -1;
  // Frame 0 would be a valid start, so -1 means that the fade-out has not begun.
  sc->fadeOutStart = -1;
}

// Advances both programs by one frame. A program keeps going through steps until one has to wait,
// so steps that complete at once take no frame of their own.
void SelectRunPrograms(SelectScreen *sc, int bits, int player) {
  for (int s = 0; s < TEAM_SIDES; s++) {
    SelectProgram *prog = &sc->programs[s];
    // Each program works on its own copy of the input, so using up a press in one does not take it
    // from the other.
    int b = bits, p = player;
    while (prog->current < prog->count) {
      if (!RunStep(sc, s, b, p)) break;
      prog->current++;
      prog->entered = 1;
      prog->frames = 0;
      // one press completes one step
      b = 0;
      p = -1;
    }
    // Counted after the step has run, so a step sees 0 on its first frame.
    prog->frames++;
  }
}

// Gives the brightness from 0 to 256. With both fades 20 frames long, frame 5 gives 64 on the way
// in, and 10 frames after the fade-out began it gives 256 - 128 = 128.
int SelectFadeMul(const SelectScreen *sc) {
  const SelectInfo *info = &gGameVars->selectInfo;
  const int in = info->fadeInTime > 0 ? info->fadeInTime : 1,
            out = info->fadeOutTime > 0 ? info->fadeOutTime : 1;
  if (sc->fadeOutStart >= 0) {
    const int m = 256 + (sc->fadeOutStart - sc->frame) * 256 / out;
    // A frame past the end of the fade would give a negative factor.
    return m < 0 ? 0 : m;
  }
  return sc->frame < in ? sc->frame * 256 / in : 256;
}

// Closes a frame: it advances the counters, starts the fade-out when the screen is done and
// returns nonzero once that fade is over.
int SelectStepEnd(SelectScreen *sc) {
  const SelectInfo *info = &gGameVars->selectInfo;
  int finished = 1;
  // Both programs must have run out of steps. One that finishes early waits for the other.
  for (const SelectProgram &p : sc->programs) finished = finished && p.current >= p.count;
  if (finished) sc->closing = 1;
  for (SelectFlash &f : sc->flashes)
    if (f.countdown > 0) f.countdown--;
  sc->frame++;
  // The fade-out waits for the flashes of the last picks and for the fade-in, so the two fades
  // never overlap.
  if (sc->closing && sc->fadeOutStart < 0 && sc->flashes[0].countdown <= 0 && sc->flashes[1].countdown <= 0 &&
      sc->frame >= info->fadeInTime)
    sc->fadeOutStart = sc->frame;
  // A fade-out that starts at frame 100 and lasts 20 ends the screen at frame 120.
  if (sc->fadeOutStart >= 0 && sc->frame >= sc->fadeOutStart + info->fadeOutTime) sc->ended = 1;
  return sc->ended;
}

// Hands the result over to the game: the teams, room in the character cache and the stage path.
void SelectFinish(SelectScreen *sc) {
  GameVars *gv = gGameVars;
  for (int s = 0; s < TEAM_SIDES; s++) gv->teams[s] = sc->teams[s];
  int need = 0;
  for (const TeamSide &t : sc->teams) {
    // Adds the largest entry of each side, not all members: a Simul pair against three Turns
    // entries needs 2 + 1 = 3.
    int most = 0;
    for (int e = 0; e < t.entryCount && e < TEAM_MAX_ENTRIES; e++)
      if (t.entries[e].memberCount > most) most = t.entries[e].memberCount;
    need += most;
  }
  CharCache *cache = gv->cache;
  // The limit is only ever raised here, so a larger setting stays.
  if (cache && cache->limit.load() < need) cache->limit.store(need);
  int stageStep = 0;
  // Without a stage step in either program the stage path is left as it was.
  for (const SelectProgram &p : sc->programs)
    for (int i = 0; i < p.count; i++) stageStep = stageStep || p.steps[i].type == SELECT_STEP_STAGE;
  if (stageStep) {
    const SelectCharList *list = &gv->chars;
    int i = sc->stageIndex;
    // A random choice becomes a real stage here. If the list has none, the index stays negative
    // and the configured start stage is used.
    if (i < 0 && list->stageCount > 0) i = Rand() % list->stageCount;
    if (i >= 0 && i < list->stageCount)
      snprintf(gv->flow.stagePath, sizeof gv->flow.stagePath, "%s", list->stages[i].path);
    else
      snprintf(gv->flow.stagePath, sizeof gv->flow.stagePath, "%s", gv->config.startStage);
  }
}
