// The title screen: the scrolling mode menu, the idle demo and the F1 box.
#include "frontend/TitleScreen.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/Clock.h"
#include "core/Input.h"
#include "core/KeyCodes.h"
#include "core/Log.h"
#include "core/Video.h"
#include "frontend/GameVars.h"
#include "frontend/Screen.h"
#include "frontend/TitleLocal.h"
#include "graphics/Palette.h"
#include "graphics/render/Draw.h"
#include "graphics/render/Font.h"
#include "graphics/render/ScreenBuffer.h"
#include "graphics/scene/BG.h"

namespace {

enum { KEY_F1 = 282, INFO_BOX_W = 280, INFO_BOX_H = 200, BAR_HEIGHT = 6, BAR_SLIDE = 10, PULSE_FRAMES = 32 };

// Lives for one TitleRun. SetUp restarts the frame count, fade, choice and idle count after the
// options screen, but leaves the cursor, the scroll and the box as they were.
struct TitleState {
  int cursor;        // highlighted item
  int scroll;        // target scroll offset
  int drawnScroll;   // the offset drawn, approaching scroll
  int frame;         // frames since the last set-up
  int idle;          // frames without a press while the box is closed
  int boxOpen;       // the information box is open or opening
  int boxY;          // the box's top edge in screen pixels
  int fadeOutStart;  // -1 while no fade-out runs
  int choice;        // the item chosen; -1 none
  int demo;          // the demo is being started
};

int Shown(const MotifTitleInfo *t, int item) { return t->itemNames[item][0] != '\0'; }

// The item's place among the shown items.
int ShownIndex(const MotifTitleInfo *t, int item) {
  // With items 0, 2 and 3 shown, item 3 has place 2. Hidden items therefore leave no gap in the
  // menu.
  int n = 0;
  for (int i = 0; i < item; i++) n += Shown(t, i);
  return n;
}

// The next shown item from item in direction dir (+1 / -1), wrapping; item itself when it is the only one.
int NextShown(const MotifTitleInfo *t, int item, int dir) {
  // The last step comes back to item itself. If nothing at all is shown, item is returned still
  // hidden, which is how TitleRun finds an empty menu.
  for (int step = 1; step <= MOTIF_ITEM_COUNT; step++) {
    // The second modulo handles going up from item 0: -1 becomes MOTIF_ITEM_COUNT - 1 rather than
    // a negative index.
    const int i = ((item + dir * step) % MOTIF_ITEM_COUNT + MOTIF_ITEM_COUNT) % MOTIF_ITEM_COUNT;
    if (Shown(t, i)) return i;
  }
  return item;
}

// With a box 200 high this is -201, so its last row lies above the screen.
int BoxHiddenY(void) { return -INFO_BOX_H - 1; }
// A target 480 high puts the top edge at 140.
int BoxOpenY(void) { return (DrawTargetGet()->height - INFO_BOX_H) / 2; }

// How far the box has slid in: 0 hidden .. 1 at the centre.
float BoxFraction(const TitleState *st) {
  const int span = BoxOpenY() - BoxHiddenY();
  return span > 0 ? (float)(st->boxY - BoxHiddenY()) / (float)span : 1.0f;
}

// Moves the box one frame, faster when far away. From -201 to 140 there are 341 pixels left, so
// the step is 10 + 28 - 5 = 33; near the end it falls to 5, and a step that would reach the target
// lands exactly on it.
void StepBox(TitleState *st) {
  const int target = st->boxOpen ? BoxOpenY() : BoxHiddenY();
  const int remaining = abs(target - st->boxY);
  const int step = 10 + remaining / 12 - 5;
  if (step >= remaining)
    st->boxY = target;
  else
    st->boxY += target > st->boxY ? step : -step;
}

// Keeps the highlight inside the window and moves the drawn offset towards the target.
void StepScroll(const MotifTitleInfo *t, TitleState *st) {
  // At least one row counts as visible, so the window arithmetic below never uses a negative row
  // count.
  const int visible = t->visibleItems > 0 ? t->visibleItems : 1;
  // With a spacing of 13 and 5 visible rows, the sixth shown item is at 65 while the window
  // reaches 52, so scroll becomes 13.
  const int at = ShownIndex(t, st->cursor) * t->itemSpacingY;
  if (at < st->scroll) st->scroll = at;
  if (at > st->scroll + (visible - 1) * t->itemSpacingY) st->scroll = at - (visible - 1) * t->itemSpacingY;
  const int diff = st->scroll - st->drawnScroll;
  // The first two frames after a set-up jump straight to the target, so the menu does not appear
  // already scrolling. A difference of 2 or less snaps as well.
  if (st->frame < 2 || abs(diff) <= 2)
    st->drawnScroll = st->scroll;
  else
    st->drawnScroll += diff / 5 + (diff > 0 ? 1 : -1);
}

// Used on entry and again after the options screen. Clearing choice matters there, or the loop
// would open the options again at once.
void SetUp(GameVars *gv, TitleState *st) {
  st->frame = 0;
  st->fadeOutStart = -1;
  st->choice = -1;
  st->idle = 0;
  MenuScreenStart(gv, gv->motif.bgs[MOTIF_BG_TITLE]);
}

// Works in the screen pack's coordinates; the highlight and the clip are multiplied by the draw
// scale. mul is the fade level of this frame.
void DrawMenu(GameVars *gv, const TitleState *st, int mul) {
  const MotifTitleInfo *t = &gv->screens.title;
  const float scale = MotifDrawScale();
  const int visible = t->visibleItems > 0 ? t->visibleItems : 1;
  const float top = (float)(t->menuPosY - t->windowMarginTop);
  const float bottom = (float)(t->menuPosY + (visible - 1) * t->itemSpacingY + t->windowMarginBottom);
  // Rows scrolled beyond the visible window, margins included, are cut off here.
  DrawSetClipScaled(0.0f, top, (float)DrawTargetGet()->width / scale, bottom, scale, scale);

  const float localW = gv->motif.coord.width > 0.0f ? gv->motif.coord.width : 320.0f;
  const float slide = BoxFraction(st);
  for (int i = 0; i < MOTIF_ITEM_COUNT; i++) {
    if (!Shown(t, i)) continue;
    const int n = ShownIndex(t, i);
    const int y = t->menuPosY + t->itemSpacingY * n - st->drawnScroll;
    float x = (float)t->menuPosX;
    if (slide > 0.0f) {
      // Opening the box pushes the rows apart, even places to the left and odd ones to the right.
      // With a width of 320, x at 160 and the box half in, they stand at 34.5 and 284.5.
      const float away = n % 2 ? localW * 409.0f / 320.0f : localW * -91.0f / 320.0f;
      x += (away - x) * slide;
    }
    if (i == st->cursor && t->boxCursorVisible && st->frame >= t->fadeInTime && mul > 0) {
      const int phase = st->frame % PULSE_FRAMES;
      // Rises from 16 to 46 over phases 0 to 15, then falls from 47 to 17 over phases 16 to 31, so
      // the pulse repeats without a jump.
      const int v = phase < PULSE_FRAMES / 2 ? 16 + phase * 2 : 47 - (phase - PULSE_FRAMES / 2) * 2;
      const int *c = t->boxCursorCoords;
      DrawFillRectAdd((int)((x + (float)c[0]) * scale), (int)((x + (float)c[2]) * scale),
                      (int)((float)(y + c[1]) * scale), (int)((float)(y + c[3]) * scale),
                      PalPack565(v / 2, v, v));
    }
    MotifFontPrint(i == st->cursor ? &t->itemActiveFont : &t->itemFont, t->itemNames[i], (int)x, y);
  }
  const DrawTarget *d = DrawTargetGet();
  // Opens the clip to the whole target again; otherwise the front layer, the box and the bottom
  // bar would be cut to the menu window.
  DrawSetClip(0, 0, d->height - 1, d->width - 1);
}

void DrawBottomBar(GameVars *gv, const TitleState *st, int mul) {
  const DrawTarget *d = DrawTargetGet();
  // The bar slides with the fade: mul 256 gives 0, 128 gives 5 and 0 gives 10, which puts the
  // 6-pixel bar wholly below the screen.
  const int slide = BAR_SLIDE - BAR_SLIDE * mul / 256;
  const int y = d->height - 1 + slide;
  DrawFillRectHalfAdd(0, d->width - 1, y - BAR_HEIGHT + 1, y, 0);
  Font *font = gv->font4x6;
  if (!font) return;
  char version[32];
  snprintf(version, sizeof version, "Tovak %i.%i%i%s", 1, 0, 0, " RC8");
  MenuPrint(font, version, 1, y, 1, 192, 192, 192);
  if (st->demo) {
    MenuPrint(font, "Loading demo", d->width - 2, y, -1, 256, 256, 256);
  } else {
    MenuPrint(font, st->boxOpen ? "Press F1 to continue" : "Press F1 for info", d->width / 2, y, 0, 256, 256,
              256);
  }
}

// The order sets what covers what: the menu lies under background layer 1, and the information box
// and bottom bar go over both.
void DrawFrame(GameVars *gv, const TitleState *st) {
  BGSet *bg = gv->motif.bgs[MOTIF_BG_TITLE];
  const int mul =
      ScreenFadeMul(st->frame, gv->screens.title.fadeInTime, st->fadeOutStart, gv->screens.title.fadeOutTime);
  ScreenFrameBegin(mul, bg);
  DrawMenu(gv, st, mul);
  if (bg) BGDraw(bg, 1);
  if (st->boxY > BoxHiddenY()) TitleInfoBoxDraw((DrawTargetGet()->width - INFO_BOX_W) / 2, st->boxY);
  DrawBottomBar(gv, st, mul);
}

// A demo is a versus choice with demoMode set. Starting the fade-out also ends input, since
// TitleRun calls TakeInput only while no fade runs, and the next TitleRun clears demoMode.
void StartDemo(GameVars *gv, TitleState *st) {
  gv->demoMode = 1;
  st->demo = 1;
  st->choice = MOTIF_ITEM_VERSUS;
  gv->startSide = 0;
  st->fadeOutStart = st->frame;
}

// One frame's input while no fade-out runs.
void TakeInput(GameVars *gv, TitleState *st, int keyCode, int joyCode) {
  const MotifTitleInfo *t = &gv->screens.title;
  // Tested first, so leaving works during the fade-in and with the box open.
  if (keyCode == KEY_ESCAPE || InputQuitFlag() || MenuPsxEscape(gv, joyCode)) {
    st->choice = MOTIF_ITEM_EXIT;
    st->fadeOutStart = st->frame;
    return;
  }
  if (keyCode == KEY_F1) {
    st->boxOpen = !st->boxOpen;
    st->idle = 0;
    return;
  }
  // An open box holds the menu still, and the idle count does not grow, so no demo starts while
  // someone reads.
  if (st->boxOpen) return;
  const int pressed = ScreenIsPress(keyCode, joyCode);
  if (pressed) {
    // With a wait time of 600 the demo starts on the 601st frame without a press. A wait time of
    // -1 turns it off, and it needs at least one character.
    st->idle = 0;
  } else if (++st->idle > gv->screens.demo.titleWaitTime && gv->screens.demo.titleWaitTime != -1 &&
             gv->chars.count > 0) {
    StartDemo(gv, st);
    return;
  }
  // A press during the fade-in has reset the idle count by now but does not move the cursor.
  if (st->frame < t->fadeInTime) return;
  int player = 0;
  const int bits = ScreenPressedButton(keyCode, joyCode, &player);
  // Bit 1 goes to the previous shown item and bit 4 to the next.
  if (bits & 1) {
    st->cursor = NextShown(t, st->cursor, -1);
    ScreenPlaySound(&t->cursorMoveSnd);
  } else if (bits & 4) {
    st->cursor = NextShown(t, st->cursor, 1);
    ScreenPlaySound(&t->cursorMoveSnd);
  } else if (bits & SCREEN_BITS_CONFIRM) {
    st->choice = st->cursor;
    // Remembers which player confirmed.
    gv->startSide = player;
    ScreenPlaySound(&t->cursorDoneSnd);
    // The options screen gets no fade-out: TitleRun sees the choice and opens it in the same
    // frame.
    if (st->choice != MOTIF_ITEM_OPTIONS) st->fadeOutStart = st->frame;
  }
}

}  // namespace

void MenuScreenStart(GameVars *gv, BGSet *bg) {
  ScreenBufferSelect(gv->screen);
  DrawClear(0);
  FrameRateSet(60);
  if (bg) {
    // The reset precedes the scaling, so the scale is applied to a freshly reset background.
    BGReset(bg);
    MenuBGScale(bg);
  }
  PalGlobalEffectReset();
  FrameResetPacing();
  // Waiting events are taken in before the key state is rebuilt, so the rebuild reflects the
  // latest keys.
  EventPump();
  KeyStateRefresh();
}

// Runs the title until a choice has faded out, and returns the chosen item, which is also left in
// gameMode.
int TitleRun(void) {
  GameVars *gv = gGameVars;
  const MotifTitleInfo *t = &gv->screens.title;
  for (int s = 0; s < 2; s++) {
    SelectSideInfo *side = &gv->selectInfo.side[s];
    // Each visit to the title forgets the cursor places remembered by the select screen.
    for (int m = 0; m < 4; m++) side->lastColumn[m] = side->lastRow[m] = -1;
    side->lastMenuItem = side->lastMenuValue = -1;
  }
  TitleState st = {};
  st.boxY = BoxHiddenY();
  if (gv->demoMode) {
    // After a demo the cursor starts at the first item; otherwise it returns to the last mode, or
    // to 0 if that is out of range.
    st.cursor = 0;
    gv->demoMode = 0;
  } else {
    st.cursor = gv->gameMode >= 0 && gv->gameMode < MOTIF_ITEM_COUNT ? gv->gameMode : 0;
  }
  if (!Shown(t, st.cursor)) st.cursor = NextShown(t, st.cursor, 1);
  const int firstTitle = gv->titleRuns++ == 0;
  if (!Shown(t, st.cursor)) {
    // nothing to choose: the demo when it can run, else Exit
    if (gv->chars.count > 0 && !InputQuitFlag()) {
      gv->demoMode = 1;
      gv->gameMode = MOTIF_ITEM_VERSUS;
      gv->startSide = 0;
    } else {
      gv->gameMode = MOTIF_ITEM_EXIT;
    }
    return gv->gameMode;
  }
  if (firstTitle && gv->config.firstRun) {
    // On the first title of a first run the box starts at the centre and does not slide in.
    st.boxOpen = 1;
    st.boxY = BoxOpenY();
  }
  SetUp(gv, &st);
  ScreenPlayMusic(&gv->motif.titleBgm, "Title");
  for (;;) {
    int joyCode = 0;
    int keyCode = ScreenPollKeys(&joyCode);
    if (st.fadeOutStart < 0) TakeInput(gv, &st, keyCode, joyCode);
    if (keyCode == KEY_F12) ScreenShotSave();
    if (st.choice == MOTIF_ITEM_OPTIONS) {
      LogPrintf("Options Screen\n");
      OptionsRun();
      LogPrintf("Return from Options Screen\n");
      SetUp(gv, &st);
      continue;
    }
    // Movement runs every frame, even one whose drawing is skipped, so the menu keeps its speed
    // when drawing falls behind.
    StepScroll(t, &st);
    StepBox(&st);
    if (BGSet *bg = gv->motif.bgs[MOTIF_BG_TITLE]) {
      BGRunControllers(bg);
      BGTick(bg);
    }
    const int drawn = !FramePacingGet()->skipFlag;
    if (drawn) DrawFrame(gv, &st);
    ScreenFrameEnd(gv, drawn);
    st.frame++;
    // A fade-out begun at frame 100 with a time of 20 ends once frames 100 to 119 are done.
    if (st.fadeOutStart >= 0 && st.frame >= st.fadeOutStart + t->fadeOutTime) break;
  }
  gv->gameMode = st.choice;
  PalGlobalEffectReset();
  FrameResetPacing();
  return gv->gameMode;
}

// Font and colour carry over from line to line until another tag changes them. Tags count only at
// the start of a line, and several may follow one another.
void TaggedTextPrint(const char *text, int x, int y) {
  GameVars *gv = gGameVars;
  Font *font = gv->font4x6;
  int r = 255, g = 255, b = 255;
  const char *line = text;
  while (line && *line) {
    // the tags at the start of the line
    for (;;) {
      if (strncmp(line, "[big]", 5) == 0) {
        font = gv->font6x9;
        line += 5;
      } else if (strncmp(line, "[small]", 7) == 0) {
        font = gv->font4x6;
        line += 7;
      } else if (strncmp(line, "[col=", 5) == 0) {
        int cr, cg, cb, used = 0;
        // sscanf returns 3 even when the closing bracket is missing, but then used stays 0 and the
        // tag is printed as text. For "[col=255,0,0]Hi" used is 8, so 13 characters are skipped.
        if (sscanf(line + 5, "%i,%i,%i]%n", &cr, &cg, &cb, &used) != 3 || used == 0) break;
        r = cr, g = cg, b = cb;
        line += 5 + used;
      } else {
        break;  // anything else, an unknown '[' too, is text
      }
    }
    const char *end = strchr(line, '\n');
    const size_t length = end ? (size_t)(end - line) : strlen(line);
    char out[510];
    // At most 509 characters of a line are printed; the rest is dropped.
    snprintf(out, sizeof out, "%.*s", (int)(length < sizeof out - 1 ? length : sizeof out - 1), line);
    if (end && font) y += font->sizeH;
    if (font) MenuPrint(font, out, x, y, 1, r, g, b);
    if (end) y += 1;
    line = end ? end + 1 : nullptr;
  }
}
