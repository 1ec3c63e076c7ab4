/*
 * Follows the players with the fight camera and passes its position to the stage background.
 * CameraUpdate finds the outermost and highest followed players, sets a target, moves towards it,
 * clamps to the stage bounds and lets CameraUpdateY divide the spare height between top and
 * bottom. CameraSetView then places the background, and CameraFillBeyondBounds draws it and fills
 * rows outside it. They share the fight context's camera block, so the update must come first for
 * the others to use the new position. Without a context or a stage, the camera functions do
 * nothing.
 */
#include "fight/Camera.h"

#include <cmath>
#include <cstdlib>

#include "characters/Player.h"
#include "characters/PlayerTick.h"
#include "core/StrUtil.h"
#include "fight/FightContext.h"
#include "fight/Round.h"
#include "fight/Stage.h"
#include "graphics/render/Draw.h"
#include "graphics/render/ScreenBuffer.h"
#include "graphics/scene/BG.h"

namespace {

// Edge widths of p: the left one is the back edge when facing right.
void EdgeWidths(const Player *p, int *left, int *right) {
  float s = FightCharScale(p);
  int back = RoundHalfUp(p->widthEdgeBack * s), front = RoundHalfUp(p->widthEdgeFront * s);
  *left = p->facing == 1 ? back : front;
  *right = p->facing == 1 ? front : back;
}

// Slots count from 1 up to and including slotCount; inactive ones are passed over.
template <typename Fn>
void ForActive(FightContext *f, Fn fn) {
  if (!f->players) return;
  for (int i = 1; i <= f->players->slotCount; i++) {
    Player *p = f->players->players[i];
    if (PlayerIsActive(p)) fn(p);
  }
}

}  // namespace

void PlayerScreenPos(Player *p) {
  FightContext *f = FightContextGet();
  if (!f || !p) return;
  // Clamping comes first because the conversion below must use the corrected position.
  if (p->screenBound) PlayerClampToScreen(p);
  float zoffset = f->stage ? (float)f->stage->zOffset : 0.0f;
  const float scale = 1.0f;  // the screen scale
  // The camera's x is the middle of the view: a player standing there, without a draw offset,
  // appears at 160 in a game width of 320.
  p->screenX = (p->x + p->drawOffsetX - CameraViewX()) * scale + f->gameWidth * 0.5f;
  p->screenY = scale * (p->y + p->drawOffsetY) - CameraViewY() + zoffset;
}

void CameraUpdate(void) {
  FightContext *f = FightContextGet();
  if (!f || !f->stage) return;
  CameraBlock *c = &f->camera;
  const StageSettings *st = &f->stage->settings;
  float ss = FightStageScale();
  int W = (int)f->gameWidth;
  // The base speed grows with the width: 1 pixel a tick at 320, 2 at 640.
  float step = W / 320.0f;
  int T = (int)(st->tension * ss), F = (int)(st->floorTension * ss);
  float prevTX = c->targetX, prevTY = c->targetY;
  ForActive(f, [](Player *p) { PlayerScreenPos(p); });

  Player *L = nullptr, *R = nullptr, *H = nullptr;
  int bestL = 0, bestR = 0;
  ForActive(f, [&](Player *p) {
    int lw, rw;
    EdgeWidths(p, &lw, &rw);
    // L and R are chosen by their outer edges, not their centres, so a wide player can win over
    // one standing further out. H is the smallest y, as up is negative.
    if (p->cameraFollowX) {
      int le = (int)p->x - lw, re = (int)p->x + rw;
      if (!L || le < bestL) L = p, bestL = le;
      if (!R || re > bestR) R = p, bestR = re;
    }
    if (p->cameraFollowY && (!H || p->y < H->y)) H = p;
  });
  if (L && R && H) {
    int llw, lrw, rlw, rrw;
    EdgeWidths(L, &llw, &lrw);
    EdgeWidths(R, &rlw, &rrw);
    // The room left before the tension zone; negative means the player is inside it. With W 320, T
    // 60, camera 0, L at -100 and a left width of 15: -100 + 160 - 60 - 15 = -15, so the target
    // becomes -15.
    float dl = (int)L->x - c->x + W / 2 - T - llw;
    float dr = (W - 1 - T) - ((int)R->x - c->x + W / 2) - rrw;
    int le = RoundHalfUp(L->x) - llw, re = RoundHalfUp(R->x) + rrw;
    // When both sides are too tight for one shift to help, the view centres between the outer
    // edges.
    if ((dl < 0 && dr < 0) || ((dl < -1 || dr < -1) && dl + dr < 0))
      c->targetX = (float)((le + re) / 2);
    else if (dl < -1)
      c->targetX = c->x + dl;
    else if (dr < -1)
      c->targetX = c->x - dr;
    // A player faster than the base speed sets the camera's speed, so it isn't outrun; this needs
    // room on the opposite side.
    if (L->velX < -step && dl < 0 && dr > 0)
      step = fabsf(L->velX);
    else if (R->velX > step && dr < 0 && dl > 0)
      step = fabsf(R->velX);
    c->targetY = (int)(F + H->y) * st->verticalFollow;
  }
  // During the fade-in the camera takes its target at once, without smoothing, so the round
  // doesn't open on a moving view.
  int snap = f->round && f->round->state == ROUND_FADE_IN;
  if (!snap) {
    // Averaged with the last target to soften jumps: 0 and 15 give 7. Vertically, 15 percent of
    // the new target is blended in while the difference exceeds one pixel.
    c->targetX = (float)((int)(c->targetX + prevTX) / 2);
    if (fabsf(c->targetY - prevTY) > 1.0f) c->targetY = c->targetY * 0.15f + prevTY * 0.85f;
  }
  if (!f->paused) {
    if (snap) {
      c->x = c->targetX;
      c->y = c->targetY;
    }
    if (c->x < c->targetX) c->x = fminf(c->x + step, c->targetX);
    if (c->x > c->targetX) c->x = fmaxf(c->x - step, c->targetX);
    // At a width of 320 the vertical step is 0.5, with an extra share of the distance while more
    // than 5 remain. The last small step lands on the target exactly, so the view doesn't swing
    // around it.
    float small = W * 0.5f / 320.0f, far = W * 5.0f / 320.0f;
    if (c->y < c->targetY) {
      c->y += small;
      if (c->targetY - c->y > far) c->y += st->verticalFollow * (c->targetY - c->y) / 10;
      if (c->y > c->targetY || c->targetY - c->y <= small) c->y = c->targetY;
    } else if (c->y > c->targetY) {
      c->y -= small;
      if (c->y - c->targetY > far) c->y -= st->verticalFollow * (c->y - c->targetY) / 10;
      if (c->y < c->targetY || c->y - c->targetY <= small) c->y = c->targetY;
    }
  }
  if (abs((int)(c->x - c->targetX)) <= 2 * step) c->x = c->targetX;
  // Clamped after all movement, so no earlier step can leave the camera beyond the stage.
  c->x = fminf(fmaxf(c->x, st->boundLeft * ss), st->boundRight * ss);
  c->y = fminf(fmaxf(c->y, st->boundHigh * ss), st->boundLow * ss);
  c->intX = (int)c->x;
  c->intY = (int)c->y;
  CameraUpdateY();
  // Screen positions were first computed with the old camera and must be renewed now that it has
  // moved.
  ForActive(f, [](Player *p) { PlayerScreenPos(p); });
}

void CameraUpdateY(void) {
  FightContext *f = FightContextGet();
  if (!f || !f->stage) return;
  CameraBlock *c = &f->camera;
  const StageSettings *st = &f->stage->settings;
  int h = (int)floorf((int)f->gameHeight / FightStageScale() + 0.5f);
  int d = (int)st->localCoord.height - h;
  int high, low;
  if (d < 0) {
    // The stage is lower than the view. With d -40 and overdrawLow 10, low starts at -20, is held
    // at -10, and high takes the remaining -30.
    low = d - d / 2;
    if (low < -st->overdrawLow) low = -st->overdrawLow;
    high = d - low;
  } else {
    // Spare height is split in proportion to the cuts: cutHigh 10, cutLow 30 and d 20 give 5 above
    // and 15 below. Without cuts it all goes to the top, and what exceeds cutLow is moved there
    // too.
    int cuts = st->cutHigh + st->cutLow;
    high = cuts <= 0 ? d : st->cutHigh * d / cuts;
    low = d - high;
    if (low > st->cutLow) {
      low = st->cutLow;
      high = d - st->cutLow;
    }
  }
  c->splitHigh = high;
  c->splitLow = low;
  c->viewOffsetY = high + c->shakeY;
}

void CameraSetView(void) {
  FightContext *f = FightContextGet();
  if (!f || !f->stage || !f->stage->bg) return;
  Stage *stage = f->stage;
  const StageSettings *st = &stage->settings;
  int slow = f->round && f->round->slowCounter > 0;
  // The result screens run on the match's stage and keep its background moving.
  if (!(f->pauseKind != FIGHT_PAUSE_NONE && f->pauseStopsBg) && !f->paused && !slow) BGTick(stage->bg);
  float ss = FightStageScale();
  // A scale of 0 counts as 1, which also keeps the divisions below valid.
  float xs = st->xScale != 0 ? st->xScale : 1.0f, ys = st->yScale != 0 ? st->yScale : 1.0f;
  float k = st->hires ? 0.5f : 1.0f;
  BGSetScale(stage->bg, ss * xs, ss * ys);
  BGUpdatePositions(stage->bg, f->camera.x / ss * k / xs, f->camera.y / ss * k / ys,
                    -f->camera.viewOffsetX / xs, -f->camera.viewOffsetY / ys);
  // Restarted from the configured value on each call; otherwise the linked layer's offset would
  // add up from tick to tick.
  stage->zOffset = stage->zOffsetConfigured;
  if (stage->zOffsetLink >= 0) {
    BGLayer *layer = BGFindLayerById(stage->bg, stage->zOffsetLink);
    if (layer)
      stage->zOffset +=
          (int)floorf((layer->posY + f->camera.viewOffsetY) * -layer->deltaY + f->camera.y + 0.5f);
  }
}

void CameraFillBeyondBounds(void) {
  FightContext *f = FightContextGet();
  if (!f || !f->stage) return;
  if (f->stage->bg) BGDraw(f->stage->bg, 0);
  const CameraBlock *c = &f->camera;
  const StageSettings *st = &f->stage->settings;
  const DrawTarget *t = DrawTargetGet();
  float ss = FightStageScale();
  if (c->shakeY > 0 || c->splitLow < 0) {
    // The rows that neither the stage nor its overdraw covers: shakeY 4, scale 1, splitLow -10 and
    // overdrawLow 6 give 4 + 10 - 6 = 8 rows at the bottom.
    int band = (int)(c->shakeY * ss - c->splitLow - st->overdrawLow);
    if (band > 0) DrawFillRect(0, t->width - 1, t->height - band, t->height - 1, 0);
  } else if (c->shakeY < 0 || c->splitHigh < 0) {
    int band = (int)(-c->shakeY * ss - c->splitHigh - st->overdrawHigh);
    if (band > 0) DrawFillRect(0, t->width - 1, 0, band - 1, 0);
  }
}
