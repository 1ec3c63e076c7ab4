/*
 * Runs two timed screens on one shared loop: one shows the portraits and names of both teams, the
 * other a winner's portrait, name and quote. VsScreenRun and VictoryScreenRun start the music, set
 * up a ScreenTiming and hand RunTimedScreen a draw callback. Each frame polls input, ticks
 * elements and background, draws under the fade multiplier and then steps the timing, which
 * decides when the screen ends. The versus screen also starts the precache before the loop and
 * waits for it afterwards. Settings and match state come from gGameVars.
 */
#include "frontend/VsScreen.h"

#include <SDL.h>

#include <cstring>

#include "audio/BGMThread.h"
#include "characters/Precache.h"
#include "core/Clock.h"
#include "core/Input.h"
#include "core/KeyCodes.h"
#include "core/Log.h"
#include "core/StrUtil.h"
#include "core/Video.h"
#include "fight/Elem.h"
#include "fight/FightScreen.h"
#include "frontend/GameVars.h"
#include "frontend/Screen.h"
#include "graphics/Palette.h"
#include "graphics/Sprite.h"
#include "graphics/render/Blit.h"
#include "graphics/render/Draw.h"
#include "graphics/render/Font.h"
#include "graphics/render/ScreenBuffer.h"
#include "graphics/scene/BG.h"

// The fade-out start uses -1 for "not begun", because frame 0 is a valid start.
void ScreenTimingInit(ScreenTiming *t, int time, int fadeInTime, int fadeOutTime) {
  t->time = time > 0 ? time : 0;
  t->fadeInTime = fadeInTime > 0 ? fadeInTime : 0;
  t->fadeOutTime = fadeOutTime > 0 ? fadeOutTime : 0;
  t->frame = 0;
  t->fadeOutStart = -1;
}

// A running fade-out wins over the fade-in. With a fade-in of 20, frame 5 gives 64; with a
// fade-out of 20 begun at frame 100, frame 100 gives 256, 110 gives 128 and 119 gives 12. The
// tests also keep a fade time of 0 from being divided by.
int ScreenTimingMul(const ScreenTiming *t) {
  if (t->fadeOutStart >= 0 && t->fadeOutTime > 0) {
    const int left = t->fadeOutStart + t->fadeOutTime - t->frame;
    return left <= 0 ? 0 : left * 256 / t->fadeOutTime;
  }
  if (t->frame < t->fadeInTime) return t->frame * 256 / t->fadeInTime;
  return 256;
}

// The fade-out starts once, by a button or early enough to finish on time. With time 120 and a
// fade-out of 20 it starts at frame 100, and the call that raises the frame to 120 returns 1.
// Without a fade-out, a press ends the screen in the same call.
int ScreenTimingStep(ScreenTiming *t, int pressed) {
  if (t->fadeOutStart < 0) {
    if (pressed && t->frame >= t->fadeInTime)
      t->fadeOutStart = t->frame;
    else if (t->frame >= t->time - t->fadeOutTime)
      t->fadeOutStart = t->frame;
  }
  t->frame++;
  if (t->fadeOutStart >= 0 && t->frame >= t->fadeOutStart + t->fadeOutTime) return 1;
  // Cuts off a fade-out longer than the screen itself: time 10 with a fade-out of 20 ends when the
  // frame reaches 11.
  return t->frame > t->time;
}

// The format is never handed to the printf family as a format, so other percent signs in it are
// harmless text: "Match %i of %i" with 3 gives "Match 3 of %i". Output that does not fit is cut at
// size.
void VsMatchTextFormat(const char *format, int number, char *out, int size) {
  if (size <= 0) return;
  out[0] = '\0';
  if (!format) return;
  const char *at = strstr(format, "%i");
  if (!at) {
    snprintf(out, (size_t)size, "%s", format);
    return;
  }
  char digits[16];
  snprintf(digits, sizeof digits, "%d", number);
  snprintf(out, (size_t)size, "%.*s%s%s", (int)(at - format), format, digits, at + 2);
}

// The kind decides what number and subNumber mean: for a sprite they look up its slot, for a text
// they are the font index and an argument of FontPrint.
void ScreenElemDraw(const ElemDef *def, SpriteSet *sprites, const char *text, float x, float y, float scale) {
  GameVars *gv = gGameVars;
  const float px = x + (float)def->offsetX * scale, py = y + (float)def->offsetY * scale;
  switch (def->kind) {
    case ELEMDEF_NONE:
      break;
    case ELEMDEF_SPRITE: {
      SpriteSet *set = sprites ? sprites : gv->motif.sprites;
      const int slot = set ? SprSetFindSpriteSlot(set, def->number, def->subNumber) : -1;
      if (slot < 0) break;
      const float fx = def->facing < 0 ? -1.0f : 1.0f, fy = def->vFacing < 0 ? -1.0f : 1.0f;
      SprDrawScaled(set, slot, px, py, scale * def->scaleX * fx, scale * def->scaleY * fy);
      break;
    }
    case ELEMDEF_TEXT: {
      if (def->number < 0 || def->number >= MOTIF_FONT_COUNT || !gv->motif.fonts[def->number]) break;
      // Only the upper end is held, so a setting of 256 prints as 255.
      auto tint = [](int c) { return c > 255 ? 255 : c; };
      // a window clips the text and gives its wrapping edge; the clip and wrap mode come back after
      const DrawTarget saved = *DrawTargetGet();
      // One negative edge is enough to turn the window off.
      const int windowed =
          def->windowX1 >= 0 && def->windowX2 >= 0 && def->windowY1 >= 0 && def->windowY2 >= 0;
      const int wrap = TextWrapMode;
      if (windowed) {
        DrawSetClipScaled((float)def->windowX1, (float)def->windowY1, (float)def->windowX2,
                          (float)def->windowY2, scale, scale);
        TextWrapMode = def->textWrap;
      }
      FontPrint(text ? text : def->text, gv->motif.fonts[def->number], px, py, scale * def->scaleX,
                scale * def->scaleY, def->align, def->subNumber, tint(def->red), tint(def->green),
                tint(def->blue));
      if (windowed) {
        DrawSetClip(saved.clipLeft, saved.clipTop, saved.clipBottom, saved.clipRight);
        TextWrapMode = wrap;
      }
      break;
    }
    case ELEMDEF_ANIM: {
      // an action lives in the system element list, so it keeps playing from frame to frame
      ElemList *list = gv->fightScreen ? gv->fightScreen->sysElems : nullptr;
      const int i = ElemDefSpawn(list, def, sprites ? sprites : gv->motif.sprites, gv->motif.anims,
                                 gv->motif.fonts, 0, 0);
      if (i < 0) break;
      // The slot gets its place and scale after the spawn call, so the screen pack's scale is
      // applied on each draw.
      Elem *e = &list->slots[i];
      e->x = px;
      e->y = py;
      e->scaleX = def->scaleX * scale;
      e->scaleY = def->scaleY * scale;
      ElemDrawOnce(list, i);
      break;
    }
    default:
      LogPrintf("Warning: unknown element kind %i\n", def->kind);
      break;
  }
}

namespace {

// What one frame of the versus or victory screen draws between the back and front layers.
typedef void (*ScreenDrawFn)(GameVars *gv, void *ctx, int frame);

// The loop of the versus and victory screens -> 1 when it ran out, 0 on Escape or quit.
int RunTimedScreen(GameVars *gv, BGSet *bg, ScreenTiming *timing, ScreenDrawFn draw, void *ctx,
                   const char *name) {
  // Setup order matters little except that old elements are cleared before the first frame, so
  // nothing from an earlier screen is ticked or drawn in this one.
  ScreenBufferSelect(gv->screen);
  DrawClear(0);
  FrameRateSet(60);
  ScreenResetKeys();
  if (bg) {
    BGReset(bg);
    // the background is laid out in the screen pack's space, like the rest of the screen
    const float scale = MotifDrawScale();
    BGSetScale(bg, scale, scale);
  }
  ElemList *elems = gv->fightScreen ? gv->fightScreen->sysElems : nullptr;
  if (elems) ElemListClear(elems);
  FrameResetPacing();
  int result = 1;
  for (;;) {
    int joyCode = 0;
    int keyCode = ScreenPollKeys(&joyCode);
    // In demo mode any press counts as Escape, so it stops the screen with 0 instead of skipping
    // it with 1.
    if (keyCode == KEY_ESCAPE || InputQuitFlag() || (gv->demoMode && ScreenIsPress(keyCode, joyCode))) {
      result = 0;
      break;
    }
    int player = 0;
    const int pressed = (ScreenPressedButton(keyCode, joyCode, &player) & SCREEN_BITS_CONFIRM) != 0;
    if (keyCode == KEY_F12) ScreenShotSave();
    // The pause flag freezes the elements only; the background and the timing go on.
    if (elems && !InputPauseFlag()) ElemListTick(elems);
    if (bg) {
      BGRunControllers(bg);
      BGTick(bg);
    }
    // A skipped frame drops just the drawing. Ticks and timing still advance, so the screen lasts
    // the same number of frames on a slow machine.
    const int drawn = !FramePacingGet()->skipFlag;
    if (drawn) {
      ScreenFrameBegin(ScreenTimingMul(timing), bg);
      draw(gv, ctx, timing->frame);
      if (bg) BGDraw(bg, 1);
    }
    // Stepped after drawing, so frame 0 is shown with its own multiplier, and the last frame is
    // still finished by ScreenFrameEnd before the loop is left.
    const int ended = ScreenTimingStep(timing, pressed);
    ScreenFrameEnd(gv, drawn);
    if (ended) break;
  }
  LogPrintf("%s screen %s after %i frames\n", name, result ? "ended" : "escaped", timing->frame);
  if (gv->volume.musicRunning) BGMStop();
  ScreenResetKeys();
  FrameResetPacing();
  return result;
}

// The grid cell of a member's character, or NULL.
SelectCell *MemberCell(GameVars *gv, const TeamMember *m) {
  if (m->selectIndex < 0 || m->selectIndex >= gv->chars.count) return nullptr;
  const int cell = gv->chars.entries[m->selectIndex].cell;
  const SelectInfo *info = &gv->selectInfo;
  // The product is taken in 64 bits so that large grid settings cannot overflow the bound.
  if (!info->cells || cell < 0 || (int64_t)cell >= (int64_t)info->rows * info->columns) return nullptr;
  return &info->cells[cell];
}

// The first entry of side s, or NULL when the side has none.
const TeamEntry *FirstEntry(GameVars *gv, int s) {
  const TeamSide *side = &gv->teams[s];
  return side->entryCount > 0 ? &side->entries[0] : nullptr;
}

// An entry with no members or more than two is left out altogether. Only the first member's
// portrait is drawn, while each member gets a name, the second shifted by one spacing step.
void DrawVersus(GameVars *gv, void *, int) {
  const MotifVSScreen *vs = &gv->screens.vs;
  const float scale = MotifDrawScale();
  for (int s = 0; s < TEAM_SIDES; s++) {
    const TeamEntry *e = FirstEntry(gv, s);
    if (!e || e->memberCount < 1 || e->memberCount > 2) continue;
    SelectCell *first = MemberCell(gv, &e->members[0]);
    if (first && first->portraits && SprSetFindSpriteSlot(first->portraits, 9000, 1) >= 0)
      ScreenElemDraw(&vs->p[s], first->portraits, nullptr, 0.0f, 0.0f, scale * first->portraitScale);
    for (int m = 0; m < e->memberCount; m++) {
      SelectCell *cell = MemberCell(gv, &e->members[m]);
      if (!cell) continue;
      MotifFontPrint(&vs->nameFont[s], cell->name, vs->nameOffsetX[s] + m * vs->nameSpacingX[s],
                     vs->nameOffsetY[s] + m * vs->nameSpacingY[s]);
    }
  }
  if (gv->arcadeHumanSide) {
    char text[ELEM_TEXT_SIZE];
    VsMatchTextFormat(vs->match.text, gv->arcadeMatchNo, text, sizeof text);
    ScreenElemDraw(&vs->match, nullptr, text, 0.0f, 0.0f, scale);
  }
}

// Looked up once by VictoryScreenRun before the loop, so the sprite search and its clipboard
// message are not repeated every frame.
struct VictoryDraw {
  SelectCell *cell;
  int slot;  // the portrait's sprite slot; -1 none
};

void DrawVictory(GameVars *gv, void *ctx, int) {
  const MotifVictoryScreen *vic = &gv->screens.victory;
  const VictoryDraw *vd = (const VictoryDraw *)ctx;
  const float scale = MotifDrawScale();
  // A slot of 0 or more is only set when the cell has portraits, so they need no check here.
  if (vd->cell && vd->slot >= 0) {
    const float s = scale * vd->cell->portraitScale;
    const float fx = vic->p1.facing < 0 ? -1.0f : 1.0f;
    SprDrawScaled(vd->cell->portraits, vd->slot, (float)vic->p1.offsetX * scale,
                  (float)vic->p1.offsetY * scale, s * vic->p1.scaleX * fx, s * vic->p1.scaleY);
  }
  if (vd->cell) MotifFontPrint(&vic->nameFont, vd->cell->name, vic->nameOffsetX, vic->nameOffsetY);
  if (gv->winQuote[0]) ScreenElemDraw(&vic->winQuote, nullptr, gv->winQuote, 0.0f, 0.0f, scale);
}

}  // namespace

int VsScreenRun(void) {
  GameVars *gv = gGameVars;
  PrecacheState *ps = gv->precache;
  if (ps && ps->enabled) {
    for (int s = 0; s < TEAM_SIDES; s++)
      if (const TeamEntry *e = FirstEntry(gv, s)) PrecacheQueueTeam(ps, e);
    PrecacheStart(ps);
  }
  ScreenPlayMusic(&gv->motif.vsBgm, "Versus");
  ScreenTiming timing;
  ScreenTimingInit(&timing, gv->screens.vs.time, gv->screens.vs.fadeInTime, gv->screens.vs.fadeOutTime);
  const int result =
      RunTimedScreen(gv, gv->motif.bgs[MOTIF_BG_VERSUS], &timing, DrawVersus, nullptr, "Versus");
  // Cancelling comes before the wait, so that leaving the screen does not have to sit through the
  // whole load. The wait runs in both cases, which keeps the precache from still working after the
  // return.
  if (!result && ps && ps->enabled) PrecacheCancel(ps);
  if (ps && ps->enabled) PrecacheWait(ps);
  // The fade-out leaves the colour multiplier near 0; without the reset, the next screen would
  // start dark.
  PalGlobalEffectReset();
  return result;
}

int VictoryScreenRun(void) {
  GameVars *gv = gGameVars;
  const MotifVictoryScreen *vic = &gv->screens.victory;
  BGSet *bg = gv->motif.bgs[MOTIF_BG_VICTORY];
  // Not showing the screen counts as success, so the caller carries on as if it had run out.
  if (!vic->enabled || (gv->winSide != 1 && gv->winSide != 2) || !bg) return 1;
  const TeamSide *side = &gv->teams[gv->winSide - 1];
  VictoryDraw vd = {nullptr, -1};
  if (gv->winEntry >= 0 && gv->winEntry < side->entryCount && side->entries[gv->winEntry].memberCount > 0)
    vd.cell = MemberCell(gv, &side->entries[gv->winEntry].members[0]);
  if (vd.cell && vd.cell->portraits) {
    // The configured sprite is tried first and 9000,1 second. If both are missing the slot stays
    // -1, and the name and quote are drawn without a portrait.
    vd.slot = vic->p1.kind == ELEMDEF_SPRITE
                  ? SprSetFindSpriteSlot(vd.cell->portraits, vic->p1.number, vic->p1.subNumber)
                  : -1;
    if (vd.slot < 0) {
      vd.slot = SprSetFindSpriteSlot(vd.cell->portraits, 9000, 1);
      if (gv->debugClipboard)
        ClipboardAppend(gv->debugClipboard, "Info: %s has no victory portrait. Using 9000,1.\n",
                        vd.cell->name);
    }
  }
  ScreenPlayMusic(&gv->motif.victoryBgm, "Victory");
  ScreenTiming timing;
  ScreenTimingInit(&timing, vic->time, vic->fadeInTime, vic->fadeOutTime);
  const int result = RunTimedScreen(gv, bg, &timing, DrawVictory, &vd, "Victory");
  PalGlobalEffectReset();
  return result;
}
