// The drawing of one fight frame in its fixed order of layers: stage back,
// life-bar layer 0, shadows, players, projectiles, explods, afterimages, the
// draw list, life-bar layer 1, stage front, layer 2, then the debug boxes,
// combo counters, letterbox bars, debug text and the pause box.
#include "characters/Player.h"
#include "characters/PlayerFight.h"
#include "core/StrUtil.h"
#include "fight/AfterImage.h"
#include "fight/Camera.h"
#include "fight/Elem.h"
#include "fight/FightContext.h"
#include "fight/GameLoop.h"
#include "fight/GameLoopLocal.h"
#include "fight/Lifebar.h"
#include "fight/Proj.h"
#include "fight/Round.h"
#include "fight/Stage.h"
#include "graphics/Palette.h"
#include "graphics/render/Draw.h"
#include "graphics/render/Font.h"
#include "graphics/render/ScreenBuffer.h"
#include "graphics/scene/BG.h"
#include "graphics/scene/DrawList.h"

namespace {

// Packs 8-bit channels into RGB565 by dropping the low bits: (80, 80, 128) becomes 10, 20 and 16,
// together 0x5290.
int Rgb(int r, int g, int b) { return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3); }

int Grey(int v) { return Rgb(v, v, v); }

// Tests for non-zero rather than above 0, because -1 stands for an endless colour.
int EnvActive(const GameLoopState *s) { return s->envColor.time != 0; }

int EnvRgb(const GameLoopState *s) {
  // The mask wraps values outside 0 to 255, so 256 becomes 0 instead of spilling into the
  // neighbouring channel.
  return Rgb(s->envColor.r & 255, s->envColor.g & 255, s->envColor.b & 255);
}

// Calls fn for the active players from the highest slot down, which puts slot 1 on top where the
// draws go straight to the screen. A null table gives no calls.
template <typename Fn>
void Backwards(PlayerSlots *ps, Fn fn) {
  for (int i = ps ? ps->slotCount : 0; i >= 1; i--)
    if (PlayerIsActive(ps->players[i])) fn(ps->players[i]);
}

// An animation can exist without a current element, and then there is nothing to draw.
int HasFrame(const Player *p) { return p->anim && p->anim->element; }

void Shadows(GameLoopState *s, const PlayerFightState *fs) {
  if (fs->globalAsserts[GASSERT_GLOBALNOSHADOW]) return;
  Backwards(s->players, [](Player *p) {
    if (HasFrame(p) && !p->asserts[ASSERT_NOSHADOW]) PlayerDrawShadow(p, nullptr, nullptr);
  });
  Backwards(s->players, [](Player *p) { ProjDrawShadows(p->projectiles); });
  if (s->explods) ElemListDrawShadows(s->explods);
}

// The camera is rounded to whole pixels before the sign changes, the same way as in
// AfterImageDrawProjs, so objects and trails shift together.
int CamX() { return -RoundHalfUp(CameraViewX()); }
int CamY() { return -RoundHalfUp(CameraViewY()); }

void Scene(GameLoopState *s, const PlayerFightState *fs) {
  PlayerSlots *ps = s->players;
  // Shadows and the rear animation objects are left out while a colour fills the screen.
  if (!EnvActive(s)) {
    Shadows(s, fs);
    if (s->animObjects) AnimObjectListDraw(s->animObjects, CamX(), CamY(), 2);
  }
  // Fills the screen before the players are drawn, so they stand in front of the colour.
  if (EnvActive(s) && s->envColor.under) DrawClear(EnvRgb(s));
  for (int i = 1; ps && i <= ps->slotCount; i++) {
    Player *p = ps->players[i];
    if (PlayerIsActive(p) && HasFrame(p)) PlayerDraw(p, 1.0f);
  }
  Backwards(ps, [](Player *p) { ProjDraw(p->projectiles); });
  if (s->explods) ElemListDrawLayer(s->explods, 0);
  Backwards(ps, [](Player *p) {
    if (p->afterImage) AfterImageDraw(p->afterImage, CamX(), CamY(), p->sprPriority);
    AfterImageDrawProjs(p->projectiles);
  });
  // The list was emptied at the start of the frame, so whatever belongs in it must be queued above
  // this point. Explod layer 1 follows and lies over it.
  if (s->fight && s->fight->drawList) DrawListExecute(s->fight->drawList);
  if (s->explods) ElemListDrawLayer(s->explods, 1);
}

// Black bars, each edged on its inner side by four 5-pixel bands of fading grey.
void Letterbox(const PlayerFightState *fs, const DrawTarget *t) {
  int h = fs->letterboxHeight, w = t->width;
  if (h > 0) {
    DrawFillRect(0, w - 1, 0, h - 1, 0);
    DrawFillRect(0, w - 1, t->height - h, t->height - 1, 0);
  }
  static const int kBands[4] = {128, 96, 64, 32};
  // The bands are subtracted, strongest next to the bar. With a height of 20 on a 240-line screen
  // the bars cover rows 0 to 19 and 220 to 239; the first bands cover 20 to 24 and 215 to 219, the
  // last 35 to 39 and 200 to 204.
  for (int b = 0; b < 4; b++) {
    int top = h + 5 * b, bottom = t->height - h - 5 * (b + 1);
    DrawFillRectSub(0, w - 1, top, top + 4, Grey(kBands[b]));
    DrawFillRectSub(0, w - 1, bottom, bottom + 4, Grey(kBands[b]));
  }
}

void PauseBox(GameLoopState *s, const DrawTarget *t) {
  int cx = t->width / 2;
  // Two frames and a filled middle, each one pixel smaller all round than the one before. On a
  // 320-wide screen the outer frame spans columns 133 to 187.
  DrawRect(cx - 27, cx + 27, 8, 27, Rgb(80, 80, 128));
  DrawRect(cx - 26, cx + 26, 9, 26, Rgb(192, 192, 240));
  DrawFillRectHalfAdd(cx - 25, cx + 25, 10, 25, Rgb(0, 0, 24));
  if (s->font6x9) FontPrint("PAUSED", s->font6x9, (float)cx, 21.0f, 1.0f, 1.0f, 0, 0, 255, 255, 255);
}

// Moves the bars by the signed speed and switches the letterbox off at either end: below 0 when
// shrinking, beyond half the screen height when growing, so above 120 on 240 lines.
void LetterboxStep(GameLoopState *s, PlayerFightState *fs, const DrawTarget *t) {
  if (!fs->letterboxOn || s->paused) return;
  fs->letterboxHeight += fs->letterboxSpeed;
  if (fs->letterboxSpeed < 0 && fs->letterboxHeight < 0) fs->letterboxOn = 0;
  if (fs->letterboxSpeed > 0 && t && fs->letterboxHeight > t->height / 2) fs->letterboxOn = 0;
}

}  // namespace

void GameLoopDrawFrame(int skipped) {
  GameLoopState *s = GameLoopGet();
  if (!s) return;
  PlayerFightState *fs = GameLoopFightState(s);
  FightContext *f = s->fight;
  Stage *stage = f ? f->stage : nullptr;
  const RoundBlock *r = f ? f->round : nullptr;
  const DrawTarget *t = DrawTargetGet();
  PlayerSlots *ps = s->players;

  // A skipped frame leaves out the scene, yet the life, power and round ticks, the letterbox step
  // and the combo slides below still run, so their speed does not depend on frame skipping.
  if (!skipped) {
    if (s->sysElems) ElemListNewFrame(s->sysElems);
    if (s->explods) ElemListNewFrame(s->explods);
    PalGlobalEffectFrameStart();
    // With a colour active the background is not prepared at all, as the fill replaces it.
    if (!EnvActive(s)) {
      if (fs->globalAsserts[GASSERT_NOBG] || !stage)
        DrawClear(0);
      else
        CameraFillBeyondBounds();
    }
  }
  // 15
  if (s->lifebarsShown) LifebarDrawLayer(0);
  // Slots 1 and 2 keep their life bars running even when the player is inactive; slots 3 and 4
  // count just while active.
  for (int n = 1; ps && n <= 4 && n <= ps->slotCount; n++)
    if (ps->players[n] && (n <= 2 || PlayerIsActive(ps->players[n]))) LifebarLifeTick(ps->players[n]);
  for (int n = 1; ps && n <= 2 && n <= ps->slotCount; n++)
    if (ps->players[n]) LifebarPowerTick(ps->players[n]);
  // 16-17
  if (!skipped) Scene(s, fs);
  if (s->lifebarsShown) LifebarDrawLayer(1);
  if (!skipped && !fs->globalAsserts[GASSERT_NOFG] && stage && stage->bg) BGDraw(stage->bg, 1);
  LifebarRoundTick();
  // 18
  if (!skipped) {
    // A colour over the players covers what has been drawn so far, life-bar layers 0 and 1
    // included. The front objects, explod layer 2 and life-bar layer 2 come after it and stay
    // visible.
    if (EnvActive(s) && !s->envColor.under) DrawClear(EnvRgb(s));
    if (s->animObjects) AnimObjectListDraw(s->animObjects, CamX(), CamY(), 1);
    if (s->explods) ElemListDrawLayer(s->explods, 2);
  }
  if (s->lifebarsShown) LifebarDrawLayer(2);
  // 19
  if (!skipped && t) {
    if (s->collisionDisplay)
      Backwards(ps, [](Player *p) {
        PlayerDrawDebug(p, 1.0f);
        ProjDrawDebug(p->projectiles, 1.0f);
      });
    if (s->lifebarDisplay) {
      ComboDraw(1);
      ComboDraw(2);
    }
    if (fs->letterboxOn) Letterbox(fs, t);
    // In the demo the debug text needs its own setting besides the debug switch.
    if (f && f->debug && (!GameLoopDemo(s) || s->demoDebugInfo)) DebugDrawInfo(s->debugPage);
  }
  // 20
  LetterboxStep(s, fs, t);
  // Combo counters stand still during a pause and on slow-motion frames whose counter is not 0.
  if (!s->paused && (!r || r->slowCounter == 0)) {
    ComboSlide(1);
    ComboSlide(2);
  }
  // 21
  if (s->paused && !s->screenshotPending && t) {
    // The training menu takes the place of the pause box and is drawn on skipped frames too. A
    // pending screenshot suppresses both, which keeps them out of the picture.
    if (s->hooks.trainingMenuShown && s->hooks.trainingMenuShown()) {
      if (s->hooks.trainingMenuDraw) s->hooks.trainingMenuDraw();
    } else if (!skipped) {
      PauseBox(s, t);
    }
  }
}
