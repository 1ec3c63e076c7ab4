// The training menu: a box over the paused fight that sets how the training dummy behaves.
#include "frontend/TrainingMenu.h"

#include "characters/Player.h"
#include "core/Input.h"
#include "core/KeyCodes.h"
#include "fight/FightContext.h"
#include "fight/GameLoop.h"
#include "frontend/GameVars.h"
#include "frontend/TitleLocal.h"
#include "graphics/render/Draw.h"
#include "graphics/render/ScreenBuffer.h"

namespace {

// A page number is used in three ways: as the index into kPages, as the value of the page's first
// item, and as the controlMode written to the dummy. The three must stay in step.
enum { PAGE_COOPERATIVE = 0, PAGE_AI = 1, PAGE_MANUAL = 2, MODE_CLASS_TRAINING = 3 };

// names must hold at least count entries, since count is the only bound checked before a name is
// drawn.
struct MenuItem {
  const char *label;
  int count;
  const char *const *names;
};

const char *const kControl[] = {"Cooperative", "AI", "Manual"};
const char *const kGuard[] = {"None", "Auto"};
const char *const kDummy[] = {"Stand", "Crouch", "Jump", "W Jump"};
const char *const kDistance[] = {"Any", "Close", "Medium", "Far"};
const char *const kJam[] = {"None", "A", "B", "C", "X", "Y", "Z", "Start"};
const char *const kLevel[] = {"1", "2", "3", "4", "5", "6", "7", "8"};

// The row order fixes the meaning of the value array: ReadBack and WriteDummy address the same
// items by index. Item 0 is the control choice on each page, which is how changing it switches
// pages.
const MenuItem kPages[TRAINING_PAGES][TRAINING_ITEMS_MAX] = {
    {{"Dummy control", 3, kControl},
     {"Guard mode", 2, kGuard},
     {"Dummy mode", 4, kDummy},
     {"Distance", 4, kDistance},
     {"Button jam", 8, kJam}},
    {{"Dummy control", 3, kControl}, {"AI Level", 8, kLevel}},
    {{"Dummy control", 3, kControl}},
};
// Must equal the number of rows filled in above; the remaining rows have no label or names to
// draw.
const int kItemCount[TRAINING_PAGES] = {5, 2, 1};

// The distance presets as (maximum, minimum).
const int kDistancePairs[4][2] = {{0, 0}, {50, 0}, {150, 100}, {0, 280}};

int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The inverse of kDistancePairs: (150, 100) gives 2. A pair that is not in the table reads as 3,
// so the result can always index the table again.
int DistanceValue(const AiTrainingSettings *t) {
  if (t->maxDistance == 0 && t->minDistance == 0) return 0;
  if (t->maxDistance == 50) return 1;
  if (t->maxDistance == 150) return 2;
  return 3;
}

// NULL when there is no fight or the slot lies past the end. A slot equal to slotCount is
// accepted, so the array is indexed up to and including that number.
Player *SlotPlayer(int slot) {
  FightContext *fc = FightContextGet();
  if (!fc || !fc->players || !fc->players->players || slot > fc->players->slotCount) return nullptr;
  return fc->players->players[slot];
}

// The page's values as the dummy holds them, each held inside its name table.
void ReadBack(int page, int *v, const Player *dummy) {
  v[0] = page;
  if (!dummy) return;
  const AiTrainingSettings *t = &dummy->training;
  if (page == PAGE_COOPERATIVE) {
    v[1] = Clamp(t->guardMode, 0, 1);
    v[2] = Clamp(t->dummyMode, 0, 3);
    v[3] = DistanceValue(t);
    v[4] = Clamp(t->buttonJam, 0, 7);
  } else if (page == PAGE_AI) {
    // a level of 0 reads as -1, which shows the label alone
    v[1] = Clamp(dummy->aiLevel - 1, -1, 7);
  }
}

// The counterpart of ReadBack. Manual only turns the AI off and leaves the other training settings
// as they were. On the AI page the value -1 goes back as level 0, so an unset level survives the
// round trip.
void WriteDummy(int page, const int *v, Player *dummy) {
  if (!dummy) return;
  AiTrainingSettings *t = &dummy->training;
  if (page == PAGE_MANUAL) {
    dummy->aiControlled = 0;
  } else {
    dummy->aiControlled = 1;
    t->controlMode = page;
  }
  if (page == PAGE_COOPERATIVE) {
    t->guardMode = v[1];
    t->dummyMode = v[2];
    t->buttonJam = v[4];
    t->maxDistance = kDistancePairs[v[3]][0];
    t->minDistance = kDistancePairs[v[3]][1];
  } else if (page == PAGE_AI) {
    dummy->aiLevel = v[1] + 1;
  }
}

// Releases every held button so that none stays held under the new setting.
void ReleaseHeld(Player *dummy) {
  if (!dummy) return;
  InputBuf *in = &dummy->input;
  for (int b = BUTTON_UP; b <= BUTTON_START; b++) {
    if (!in->held[b]) continue;
    int button = b;
    // Left and right trade places while facing is set, so a held right is released as left.
    if (in->facing && b == BUTTON_RIGHT)
      button = BUTTON_LEFT;
    else if (in->facing && b == BUTTON_LEFT)
      button = BUTTON_RIGHT;
    InputBufPush(in, button + INPUTBUF_RELEASE);
  }
}

void Shadowed(Font *font, const char *text, int x, int y, int r, int g, int b) {
  MenuPrint(font, text, x + 1, y + 1, 1, 0, 0, 0);
  MenuPrint(font, text, x, y, 1, r, g, b);
}

}  // namespace

// Each call with the menu shown reads the dummy's settings into the page's values, applies at most
// one key and writes them back, so the dummy and not the menu holds the current state.
int TrainingMenuInput(int keyCode) {
  GameVars *gv = gGameVars;
  // the loop's copy of the pause flag taken at the start of the frame
  const GameLoopState *loop = GameLoopGet();
  const FightContext *fc = FightContextGet();
  if (!(loop ? loop->paused : fc && fc->paused)) return 0;
  // Side 1 plays with key set 1 against a dummy in slot 1; otherwise key set 0 is used and the
  // dummy is in slot 2.
  const int human = gv->startSide == 1 ? 1 : 0;
  const int *raw = InputKeysGet()->defaultKeys[human];
  int keys[BUTTON_COUNT];
  for (int b = 0; b < BUTTON_COUNT; b++) keys[b] = KeyCodeFromConfig(raw[b]);
  TrainingMenuState *tm = &gv->trainingMenu;
  const int code = keyCode;
  // Tested before the shown check, as this key also has to open a hidden menu. Returning here
  // keeps the same press from reaching the attack button test below, which would end the pause.
  if (code != 0 && code == keys[BUTTON_Z] && gv->modeClass == MODE_CLASS_TRAINING) {
    tm->shown = !tm->shown;
    return 0;
  }
  if (!tm->shown) return 0;

  Player *dummy = SlotPlayer(human == 1 ? 1 : 2);
  const int page = Clamp(tm->page, 0, TRAINING_PAGES - 1);
  int *v = tm->values[page];
  ReadBack(page, v, dummy);
  const int count = kItemCount[page];
  int item = tm->item >= 0 && tm->item < count ? tm->item : 0;
  // the value edited is the item's own: a match start resets it to 0 while the page carries over
  int value = v[item];
  int result = 0, changed = 0;
  const int values = kPages[page][item].count;
  // The empty branch keeps a call without a key from matching a configured key whose code is 0.
  if (code == 0) {
  } else if (code == keys[BUTTON_LEFT]) {
    // Steps wrap at both ends. An AI level value of -1 goes to 7 on left and to 0 on right.
    value = value - 1 < 0 ? values - 1 : value - 1;
    changed = 1;
  } else if (code == keys[BUTTON_RIGHT]) {
    value = value + 1 >= values ? 0 : value + 1;
    changed = 1;
  } else if (code == keys[BUTTON_UP]) {
    item = item - 1 < 0 ? count - 1 : item - 1;
    value = v[item];
  } else if (code == keys[BUTTON_DOWN]) {
    item = item + 1 >= count ? 0 : item + 1;
    value = v[item];
  } else if (KeyIsAttackOrStartButton(raw, code) || code == KEY_ESCAPE) {
    result = 1;
  }
  v[item] = value;
  tm->item = item;
  tm->value = value;
  WriteDummy(page, v, dummy);
  // A changed control choice only selects the page here; the next call's WriteDummy puts the new
  // mode on the dummy.
  tm->page = Clamp(v[0], 0, TRAINING_PAGES - 1);
  if (changed) ReleaseHeld(dummy);
  return result;
}

void TrainingMenuDraw(void) {
  GameVars *gv = gGameVars;
  const TrainingMenuState *tm = &gv->trainingMenu;
  const int sw = DrawTargetGet()->width, cx = sw / 2;
  // Measured from the right-hand half, so an odd width makes the box one pixel wider: 320 gives
  // 250, 321 gives 251.
  const int right = sw - cx + 90;
  DrawFillRectHalfAdd(cx - 90, right, 30, 150, MenuColour(0, 0, 24));
  DrawRect(cx - 91, right + 1, 29, 151, MenuColour(80, 80, 128));
  DrawRect(cx - 90, right, 30, 150, MenuColour(192, 192, 240));
  Font *font = gv->font6x9;
  MenuPrint(font, "Training Menu", cx, 41, 0, 0, 0, 0);
  MenuPrint(font, "Training Menu", cx - 1, 40, 0, 256, 256, 256);
  const int page = Clamp(tm->page, 0, TRAINING_PAGES - 1);
  for (int i = 0; i < kItemCount[page]; i++) {
    const MenuItem *it = &kPages[page][i];
    const int y = 60 + 20 * i, current = i == tm->item;
    const int value = tm->values[page][i];
    // Reached by an AI value of -1, which has no name to index.
    if (value < 0 || value >= it->count) {
      Shadowed(font, it->label, cx - 70, y, 100, 100, 100);
      continue;
    }
    Shadowed(font, it->label, cx - 70, y, current ? 256 : 128, current ? 256 : 128, current ? 256 : 128);
    Shadowed(font, it->names[value], cx + 20, y, 256, 256, current ? 200 : 0);
  }
}

int TrainingMenuShown(void) { return gGameVars->trainingMenu.shown; }

void TrainingMenuReset(int training) {
  TrainingMenuState *tm = &gGameVars->trainingMenu;
  tm->item = tm->value = 0;
  tm->shown = training ? 1 : 0;
}
