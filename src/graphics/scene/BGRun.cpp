// Background runtime: ticks, controllers, layer positions and drawing (tiles and parallax rows).
#include "core/StrUtil.h"
#include "graphics/scene/BG.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/Containers.h"
#include "core/Log.h"
#include "graphics/Anim.h"
#include "graphics/Palette.h"
#include "graphics/Sprite.h"
#include "graphics/render/Blit.h"
#include "graphics/render/Draw.h"
#include "graphics/render/ScreenBuffer.h"
#include "graphics/scene/AnimPlayer.h"

namespace {

// Skipping more rows than this above the clip is done in one step instead of row by row.
constexpr int kRowSkipStep = 65536;

// The callers here loop over the table's whole capacity and test the result for null, so an empty
// slot is simply skipped.
BGLayer *LayerAtSlot(BGSet *set, int slot) { return (BGLayer *)SlotTableAt(set->layers, slot); }

// Rounds halves upward, so 2.5 gives 3 and -2.5 gives -2. The sum is made in double because in
// float a value just under 0.5 plus 0.5 would round up to 1.
int RoundToInt(float v) { return TruncToIntSat(floor((double)v + 0.5)); }

int ByteClamp(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// A first entry of -1 matches whatever id is asked for, while a later -1 ends the list. With ids
// 3, 7, -1 only layers 3 and 7 match. The index limit comes first in the loop test, so a full list
// needs no terminator.
int LayerIdMatches(const BGController *c, int id) {
  if (c->ids[0] == -1) return 1;
  for (int i = 0; i < BG_CTRL_MAX_IDS && c->ids[i] != -1; ++i) {
    if (c->ids[i] == id) return 1;
  }
  return 0;
}

// Applies one controller to one matching layer. BGRunControllers calls this again on each tick of
// the active range, so the add types accumulate: a VELADD of 0.5 held for 10 ticks leaves the
// velocity 5 higher. In the four position and velocity types, BG_UNSET leaves that axis as it was.
void ApplyController(const BGController *c, BGLayer *l) {
  switch (c->type) {
    case BG_CTRL_NULL:
    case BG_CTRL_DUMMY:
      break;
    case BG_CTRL_VISIBLE:
      l->visible = c->value;
      break;
    case BG_CTRL_ENABLE:
      l->enabled = c->value;
      break;
    case BG_CTRL_POSSET:
      if (c->x != BG_UNSET) l->ctrlOffsetX = c->x;
      if (c->y != BG_UNSET) l->ctrlOffsetY = c->y;
      break;
    case BG_CTRL_VELSET:
      if (c->x != BG_UNSET) l->ctrlVelocityX = c->x;
      if (c->y != BG_UNSET) l->ctrlVelocityY = c->y;
      break;
    case BG_CTRL_POSADD:
      if (c->x != BG_UNSET) l->ctrlOffsetX += c->x;
      if (c->y != BG_UNSET) l->ctrlOffsetY += c->y;
      break;
    case BG_CTRL_VELADD:
      if (c->x != BG_UNSET) l->ctrlVelocityX += c->x;
      if (c->y != BG_UNSET) l->ctrlVelocityY += c->y;
      break;
    // Restarts the action each time it is applied, so a controller active for several ticks holds
    // the animation near its start until the range ends.
    case BG_CTRL_ANIM:
      if (l->type == BG_LAYER_ANIM && l->player) {
        AnimPlayerSetAction(c->value, l->player);
        AnimPlayerReset(l->player);
      }
      break;
    // For both sine types x carries the amplitude, y the period and phase the sine clock. The
    // clock is rewritten on each active tick, so the wave starts to run freely when the
    // controller's range is over.
    case BG_CTRL_SINX:
      l->sinAmplitudeX = c->x;
      l->sinPeriodX = c->y;
      l->sinTimeX = c->phase;
      break;
    case BG_CTRL_SINY:
      l->sinAmplitudeY = c->x;
      l->sinPeriodY = c->y;
      l->sinTimeY = c->phase;
      break;
    default:
      LogPrintf("Background controller of unknown type %i ignored\n", c->type);
      break;
  }
}

// The row code writes uint16_t pixels, so a target of another depth must be refused before
// anything is drawn.
int TargetDepthOk(const DrawTarget *t) {
  return t->set && t->pixels && t->rows && (t->depth == 15 || t->depth == 16);
}

// Draws one copy of an untiled or tiled sprite layer with its axis at (x, y).
void DrawSpriteCopy(BGLayer *l, BGSet *set, float x, float y, int direct) {
  SpriteSet *s = set->sprites;
  // The blend modes are decided first and return, so mask matters only for the remaining trans
  // values.
  switch (l->trans) {
    case 1:
      SprDrawAddScaled(s, l->spriteSlot, x, y, l->scaleX, l->scaleY);
      return;
    case 2:
      SprDrawSubScaled(s, l->spriteSlot, x, y, l->scaleX, l->scaleY);
      return;
    case 3:
      SprDrawAlphaScaled(s, l->spriteSlot, x, y, l->scaleX, l->scaleY, l->srcAlpha, l->dstAlpha);
      return;
    default:
      break;
  }
  if (l->mask == 1) {
    SprDrawScaled(s, l->spriteSlot, x, y, l->scaleX, l->scaleY);
  } else if (!direct) {
    SprDrawOpaqueScaled(s, l->spriteSlot, x, y, l->scaleX, l->scaleY);
  } else {
    // The direct path is for sprites of at most 8 bits on a 15 or 16 bit target with positive
    // scales. It passes the layer's own scaled width and height to the blit.
    const Sprite *sp = SprSetSpriteAt(s, l->spriteSlot);
    const DrawTarget *t = DrawTargetGet();
    if (sp && l->scaleX > 0 && l->scaleY > 0 && (t->depth == 15 || t->depth == 16) && sp->depth <= 8)
      Blit16OpaqueScaled(s, l->spriteSlot, x, y, (float)l->width * l->scaleX, (float)l->height * l->scaleY);
  }
}

// Places the copies of a tiled layer along one axis: first position, count (-1 endless) and step.
struct TileAxis {
  double first;  // edge (or position) of the first copy drawn
  long long count;
};

// edge: the first copy's left or top edge; size: its drawn extent; limit: the target's width or height.
// Worked in double so that a far-off layer (huge positions from a file) still lands exactly.
int PlanTiles(int tile, double edge, double step, double size, int limit, TileAxis *out) {
  // Written as a negated comparison so that a NaN step is refused along with zero and negative
  // ones, since step is a divisor below.
  if (!(step > 0.0) || !std::isfinite(edge) || !std::isfinite(step)) return 0;
  // A tile value of 2 or more is the number of copies, 1 repeats without end, and anything lower
  // means a single copy.
  long long count = tile >= 2 ? tile : tile == 1 ? -1 : 1;
  // An endless row can start at any of its copies, so the edge is folded into the range above
  // -step up to 0. With step 100, edges of 250 and -250 both become -50, which covers the target
  // from its first pixel.
  if (tile == 1) {
    edge = fmod(edge, step);
    if (edge > 0.0) edge -= step;
  } else if (count > 1 && edge + size < 0.0) {
    // Copies wholly before the target are skipped at once, so a far-off layer cannot take long.
    double skip = floor((-size - edge) / step);
    // If the skip uses up the whole count, no copy reaches the target. Otherwise, with edge -1000,
    // size 64, step 100 and 20 copies, skip is 9, leaving 11 copies from -100. Rounding down may
    // keep one hidden copy but does not drop a visible one.
    if (!(skip < (double)count)) return 0;
    count -= (long long)skip;
    edge += skip * step;
  }
  if (edge >= (double)limit) return 0;
  out->first = edge;
  out->count = count;
  return 1;
}

// Number of copies from the first one whose leading edge stays before the limit.
long long CopiesBefore(const TileAxis *a, double step, int limit) {
  // With first -50, step 100 and limit 320 the quotient 3.7 rounds up to 4, for copies at -50, 50,
  // 150 and 250. The result is held between 1 and a billion before the cast, then cut to a finite
  // plan's count.
  double d = ceil(((double)limit - a->first) / step);
  long long n = d < 1.0 ? 1 : d > 1e9 ? (long long)1e9 : (long long)d;
  if (a->count >= 0 && n > a->count) n = a->count;
  return n;
}

// Draws n pixels of one row, stepping through the source in 16.16 fixed point. The accumulator
// must already include the step to the next pixel, so callers pass fraction plus step. At double
// size step is 32768 and each source pixel is used twice. The masked form leaves the target
// untouched where the index is 0.
template <bool Masked>
void ParallaxSpan(uint16_t *dst, int n, const uint8_t *src, int acc, int step, const uint16_t *pal) {
  for (int i = 0; i < n; ++i) {
    uint8_t b = *src;
    if (!Masked || b) dst[i] = pal[b];
    src += acc >> 16;
    // Keeping just the fraction after the whole part has moved src stops the accumulator from
    // growing along the row.
    acc = (acc & 0xFFFF) + step;
  }
}

// Where one copy of an anim layer can show pixels, relative to its draw position along one axis:
// each element's offset widened by the sprite's extent. Copies whose windows all miss the target
// are skipped unseen, however far the offsets carry the drawings.
void AnimCopyWindows(const AnimPlayer *p, bool alongX, float scale, std::vector<double> *lo,
                     std::vector<double> *hi) {
  lo->clear();
  hi->clear();
  // The extent adds width and axis distance so that it reaches far enough on either side of the
  // draw position. It is taken from the player's current sprite, while the offsets come from the
  // elements of its action.
  const Sprite *sp = p->sprites ? SprSetSpriteAt(p->sprites, p->spriteSlot) : nullptr;
  double extent = sp ? (alongX ? fabs((double)sp->width) + fabs((double)sp->axisX)
                               : fabs((double)sp->height) + fabs((double)sp->axisY))
                     : 0.0;
  // One extra pixel allows for positions being truncated to integers. A width of 40 with axis 20
  // at scale 2 gives 121, so an element at x 10 gets the window -101 to 141.
  extent = extent * fabs((double)scale) + 1.0;
  const AnimAction *a = AnimPlayerAction(p);
  for (int i = 0; a && i < a->elementCount; ++i) {
    const AnimElement *e = AnimActionElement(a, i);
    if (!e) continue;
    const double offset = (double)(alongX ? e->x : e->y) * (double)scale;
    lo->push_back(offset - extent);
    hi->push_back(offset + extent);
  }
  // Without elements a single window around the draw position is used, so lo and hi are not left
  // empty and VisibleCopies still has something to test.
  if (lo->empty()) {
    lo->push_back(-extent);
    hi->push_back(extent);
  }
}

// Copy indexes [from, to] of one axis, ascending and disjoint.
struct CopySpan {
  long long from, to;
};

// The copies of a tile plan whose windows can reach 0 .. limit, merged into spans; copies keep
// the plan's own end (none at or beyond the limit).
void VisibleCopies(const TileAxis *a, double step, int limit, const std::vector<double> &lo,
                   const std::vector<double> &hi, std::vector<CopySpan> *out) {
  out->clear();
  // Endless copies stop at the same billion as CopiesBefore, so the indexes fit their type;
  // a finite count is an int.
  double planLast = fmax(ceil(((double)limit - a->first) / step), 1.0) - 1.0;
  // The index of the last copy in the plan, which is the smaller of the last one starting before
  // the limit and the end of the count.
  planLast = fmin(planLast, a->count >= 0 ? (double)a->count - 1.0 : 1e9 - 1.0);
  std::vector<CopySpan> spans;
  for (size_t i = 0; i < lo.size(); ++i) {
    // Solves for the copy indexes whose window overlaps the target, rounding outward so that a
    // rounding error cannot lose a copy at the edge. With first -50, step 100, limit 320 and
    // window -30 to 30, this gives 0 to 4, and planLast then cuts it to 3.
    double from = floor((-hi[i] - a->first) / step);
    double to = ceil(((double)limit - lo[i] - a->first) / step);
    from = fmax(from, 0.0);
    to = fmin(to, planLast);
    if (!(from <= to)) continue;
    spans.push_back({(long long)from, (long long)to});
  }
  // Sorting by start lets one pass merge the spans, because a new span can then only touch the
  // last one written.
  std::sort(spans.begin(), spans.end(), [](const CopySpan &x, const CopySpan &y) { return x.from < y.from; });
  for (const CopySpan &c : spans) {
    // Overlapping spans must be joined, or a copy would be drawn twice and a blended one would
    // show it. Adjacent spans join as well: 0 to 2 and 3 to 5 become 0 to 5.
    if (!out->empty() && c.from <= out->back().to + 1)
      out->back().to = std::max(out->back().to, c.to);
    else
      out->push_back(c);
  }
}

// Walks the screen rows downwards while e names the source row and f holds the fraction towards
// the next. Each source row has its own width and pixel buffer, so its left edge is worked out
// separately before ParallaxSpan draws it. Needs the posX, posY and yFactor that BGUpdatePositions
// stores.
void DrawParallaxRows(BGLayer *l, BGSet *set, float scaleX, float scaleY, bool masked) {
  if (!l || !set || !set->sprites) return;
  const DrawTarget *t = DrawTargetGet();
  if (!(scaleX > 0.0f) || !(scaleY > 0.0f) || !TargetDepthOk(t)) return;
  Sprite *sp = SprSetSpriteAt(set->sprites, l->spriteSlot);
  if (!sp || sp->depth != 8) return;
  // A vertical scale of zero or below would walk the rows backwards.
  if (!(l->yScaleStart + l->yScaleDelta * set->cameraY > 0.0f)) return;
  if (!l->rowWidths || !l->rowBuffers || !SprPixels(set->sprites, l->spriteSlot)) return;
  Palette *pal = sp->paletteSlot >= 0 ? SprSetPaletteAt(set->sprites, sp->paletteSlot) : nullptr;
  if (!pal) return;
  PaletteApplyEffect(pal);
  const uint16_t *colours = pal->rgb565;
  auto span = masked ? ParallaxSpan<true> : ParallaxSpan<false>;

  float h = scaleX;
  float v = scaleY * l->yFactor;
  if (!(v > 0.0f) || !std::isfinite(v)) return;
  // The lower of the two heights bounds e, so the walk does not pass the end of either the layer
  // or the sprite.
  int height = l->height < sp->height ? l->height : sp->height;
  int halfW = t->width / 2;
  float y0f = floorf((float)(l->posY * scaleY - (float)TruncToIntSat((double)sp->axisY * v)) + 0.5f);
  if (!std::isfinite(y0f) || y0f > (float)t->clipBottom) return;
  int e = 0;
  float f = 0.0f;
  float inv = 1.0f / v;
  long long y = (long long)fmax((double)y0f, -9e18);
  // Far above the clip, the source position is computed directly. With v 100 and y 70000 rows
  // above the clip, 700 source rows have gone by: a layer of 700 rows or fewer is finished, a
  // taller one resumes at row 700.
  if (y < (long long)t->clipTop - kRowSkipStep) {
    double total = (double)(t->clipTop - y) / v;
    if (total >= height) return;
    e = (int)total;
    f = (float)(total - e);
    y = t->clipTop;
  }
  // Divided in single precision, as the scale is: in double, h = 2/3 gives 98303 where the float
  // quotient truncates to 98304, and whole columns sample the pixel before.
  float stepF = 65536.0f / h;
  // Beyond this the accumulator would overflow; such a scale shows nothing of the row anyway.
  if (!(stepF < (float)(1 << 30))) return;
  // Source pixels per screen pixel in 16.16 form, for example 32768 when h is 2.
  int step = (int)stepF;
  // The first row's width is the reference for the others when widthGiven is set, and it is
  // divided by below, hence the zero test.
  int W0 = l->rowWidths[0];
  if (l->widthGiven && W0 == 0) return;
  // Any nonzero tileX repeats the row across the whole clip; the number itself is not used as a
  // count here.
  int tiled = l->tileX != 0;
  float axisOff = (float)(halfW - TruncToIntSat((double)sp->axisX * h));
  for (; e < height && y <= t->clipBottom; ++y) {
    if (y >= t->clipTop) {
      int rowWidth = l->rowWidths[e];
      // With widthGiven the first row's left edge is scaled by rowWidth / W0, so at posX 0 the
      // rows stay centred: widths 200 and 300 start 100 and 150 pixels left of the middle.
      // Otherwise posX is multiplied by a factor that reaches widthRatio on the last row; a ratio
      // of 2 over 100 rows gives 1.5 at e 49.
      double startD;
      if (l->widthGiven)
        startD = (double)((l->posX * scaleX - h * (float)W0 / 2.0f) * (float)rowWidth / (float)W0) + halfW;
      else
        startD =
            (double)(l->posX * scaleX * (1.0f + (l->widthRatio - 1.0f) * (float)(e + 1) / (float)height) +
                     axisOff);
      int start = TruncToIntSat(startD);
      float rowW = (float)rowWidth * h;
      int rowWi = TruncToIntSat(rowW);
      int skip = 0;
      if (tiled) {
        // A row that truncates to no pixels has nothing to repeat.
        if (rowWi <= 0)
          skip = 1;
        else if (!(start <= t->clipLeft && t->clipLeft <= (long long)(start + rowW - 1))) {
          // Moves the start by whole row widths to the copy that covers the left clip edge. The
          // remainder keeps the sign of its left operand, so a start to the right lands past the
          // edge and needs one more step back: with clipLeft 0 and width 100, 250 gives 50, then
          // -50.
          long long s = t->clipLeft + ((long long)start - t->clipLeft) % rowWi;
          if (s > t->clipLeft) s = (long long)(s - rowW);
          start = (int)s;
        }
      }
      if (!skip) {
        // end is the last column drawn, inclusive, which is why later lengths add 1.
        long long end = (long long)((double)start + rowW - 1);
        float O = 0.0f;
        long long st = start;
        // Columns cut off on the left are turned into source pixels: 20 screen pixels at h 2 skip
        // 10 of the source.
        if (st < t->clipLeft) {
          O = (float)(t->clipLeft - st) / h;
          st = t->clipLeft;
        }
        if (end > t->clipRight) end = t->clipRight;
        if (!(end < t->clipLeft || st > t->clipRight)) {
          uint16_t *row = (uint16_t *)(t->pixels + t->rows[y]);
          const uint8_t *src = l->rowBuffers[e];
          int oi = (int)O;
          // Rounding can put the first source pixel past the row's end, and reading there would
          // leave its buffer.
          if (oi < rowWidth) {
            float frac = O - (float)oi;
            // Starts partway through a source pixel when the clip cut one. With h 2 and 5 columns
            // cut, O is 2.5, so src starts at pixel 2 and acc is 65536, moving on to pixel 3 after
            // one screen pixel.
            int acc = (int)(frac * 65536.0f + (float)step);
            int n = (int)(end - st + 1);
            span(row + st, n, src + oi, acc, step, colours);
            if (tiled) {
              // The remaining copies start on their first source pixel, so they need no fraction.
              // If end was cut to clipRight, the loop does not run.
              for (long long x = end + 1; x <= t->clipRight; x += rowWi) {
                long long segEnd = x + rowWi - 1;
                if (segEnd > t->clipRight) segEnd = t->clipRight;
                span(row + x, (int)(segEnd - x + 1), src, step, step, colours);
              }
            }
          }
        }
      }
    }
    // Also runs for rows above the clip, which keeps source and screen in step. With v 2 inv is
    // 0.5 and each source row is shown twice; with v 0.5 every second one is passed over.
    f = f + inv;
    // Past the last source row: done (and the count would not fit an int).
    if (!(f < (float)(height - e))) break;
    int whole = (int)f;
    e += whole;
    f -= (float)whole;
  }
}

}  // namespace

// The scale is stored on the layers present now, so a layer added later needs another call.
// Positions stay unscaled and are multiplied by it when drawn.
void BGSetScale(BGSet *set, float scaleX, float scaleY) {
  if (!set) return;
  for (int i = 0; i < set->layers->capacity; ++i) {
    BGLayer *l = LayerAtSlot(set, i);
    if (l) {
      l->scaleX = scaleX;
      l->scaleY = scaleY;
    }
  }
}

// Takes effect at the next BGUpdatePositions, which works the shift into the window offsets.
void BGSetWindowShift(BGSet *set, int shiftX) {
  if (set) set->windowShiftX = shiftX;
}

// Computes unscaled layer positions from the camera, bgTime and the controllers' offsets. Slot
// order matters: a layer with positionLink is placed relative to the nearest earlier layer without
// it, or to 0 if there is none. Call it after BGTick and before BGDraw for the drawing to show
// that tick's changes.
void BGUpdatePositions(BGSet *set, float cameraX, float cameraY, float offsetX, float offsetY) {
  if (!set) return;
  set->cameraX = cameraX;
  set->cameraY = cameraY;
  float baseX = 0.0f, baseY = 0.0f;
  const double twoPi = 6.283185307179586;
  for (int i = 0; i < set->layers->capacity; ++i) {
    BGLayer *l = LayerAtSlot(set, i);
    if (!l) continue;
    // A period of 0 switches the sine off and avoids the division. With period 60, time 15 and
    // amplitude 8 the wave is at its peak of 8.
    float sineX =
        l->sinPeriodX != 0.0f ? (float)(sin(twoPi * l->sinTimeX / l->sinPeriodX) * l->sinAmplitudeX) : 0.0f;
    float sineY =
        l->sinPeriodY != 0.0f ? (float)(sin(twoPi * l->sinTimeY / l->sinPeriodY) * l->sinAmplitudeY) : 0.0f;
    if (l->positionLink) {
      l->posX = sineX + l->startX + baseX;
      l->posY = sineY + l->startY + baseY;
    } else {
      l->posX = sineX + l->startX + cameraX * l->deltaX + l->velocityX * (float)set->bgTime;
      l->posY = sineY + l->startY + cameraY * l->deltaY + l->velocityY * (float)set->bgTime;
      // Stored before the controller and caller offsets are added, so linked layers do not get the
      // caller's offset twice and do not follow this layer's controller offset. Its sine does
      // carry over.
      baseX = l->posX;
      baseY = l->posY;
    }
    l->posX += l->ctrlOffsetX + offsetX;
    l->posY += offsetY + l->ctrlOffsetY;
    if (l->hasWindow) {
      // BGDrawLayer subtracts these values from the window edges, so offsetX and windowShiftX
      // enter with a minus sign here to move the window in their own direction.
      l->windowOffsetX = RoundToInt(cameraX * l->windowDeltaX - offsetX - (float)set->windowShiftX);
      l->windowOffsetY = RoundToInt(cameraY * l->windowDeltaY - offsetY);
    }
    if (l->type == BG_LAYER_PARALLAX) {
      float d = l->yScaleStart + l->yScaleDelta * cameraY;
      // The factor is the inverse of the scale, so 0.5 doubles the height. Zero gets a large
      // finite factor instead of a division, and DrawParallaxRows refuses such a layer by its own
      // test.
      l->yFactor = d == 0.0f ? 1000000.0f : 1.0f / d;
    }
  }
}

// Each controller runs on its own timer, with both ends of the range included: start 10 and end 12
// act on three ticks. A start of -1 also acts while bgTime is 0, whatever the end time.
void BGRunControllers(BGSet *set) {
  if (!set) return;
  for (int i = 0; i < set->controllerCount; ++i) {
    BGController *c = &set->controllers[i];
    int active =
        (c->startTime <= c->timer && c->timer <= c->endTime) || (c->startTime == -1 && set->bgTime == 0);
    if (active && c->type < 100) {
      for (int s = 0; s < set->layers->capacity; ++s) {
        BGLayer *l = LayerAtSlot(set, s);
        if (l && LayerIdMatches(c, l->id)) ApplyController(c, l);
      }
    }
    // The timer stops at the largest int instead of overflowing.
    if (c->timer < 2147483647) ++c->timer;
    // The wrap follows the increment, so a loopTime of 60 gives timer values 0 to 59.
    if (c->loopTime != -1 && c->timer == c->loopTime) c->timer = 0;
  }
}

// Advances the set by one tick. Controllers run before the layers move, so a velocity they set
// already counts in this tick, and bgTime rises last because controllers starting at -1 look for
// 0.
void BGTick(BGSet *set) {
  if (!set) return;
  memcpy(set->currentClearColour, set->clearColour, sizeof set->clearColour);
  BGRunControllers(set);
  for (int i = 0; i < set->layers->capacity; ++i) {
    BGLayer *l = LayerAtSlot(set, i);
    if (!l) continue;
    // A disabled layer freezes its animation and sine clock, but its controller velocity still
    // moves the offset.
    if (l->enabled) {
      if (l->type == BG_LAYER_ANIM && l->player) AnimPlayerStep(l->player);
      if (l->sinPeriodX != 0.0f) l->sinTimeX += 1.0f;
      if (l->sinPeriodY != 0.0f) l->sinTimeY += 1.0f;
    }
    l->ctrlOffsetX += l->ctrlVelocityX;
    l->ctrlOffsetY += l->ctrlVelocityY;
  }
  if (set->bgTime < 2147483647) ++set->bgTime;
}

// Returns timers, animations and controller offsets to the start. The action must be set again
// because a controller may have changed it. posX and posY keep their old values until
// BGUpdatePositions runs.
void BGReset(BGSet *set) {
  if (!set) return;
  memcpy(set->currentClearColour, set->clearColour, sizeof set->clearColour);
  for (int i = 0; i < set->controllerCount; ++i) set->controllers[i].timer = 0;
  for (int i = 0; i < set->layers->capacity; ++i) {
    BGLayer *l = LayerAtSlot(set, i);
    if (!l) continue;
    if (l->type == BG_LAYER_ANIM && l->player) {
      AnimPlayerSetAction(l->actionNo, l->player);
      AnimPlayerReset(l->player);
    }
    l->ctrlVelocityX = l->ctrlVelocityY = 0.0f;
    l->ctrlOffsetX = l->ctrlOffsetY = 0.0f;
    l->enabled = 1;
    l->visible = 1;
    l->sinTimeX = l->sinTimeY = 0.0f;
  }
  set->bgTime = 0;
}

// Draws the layers of one layerNo in slot order, later slots over earlier ones. Number 0 has to
// come first in a frame, since it clears the target unless the first colour component is -1.
void BGDraw(BGSet *set, int layerNo) {
  if (!set) return;
  if (layerNo == 0 && set->currentClearColour[0] != -1) {
    const int *c = set->currentClearColour;
    DrawClear(PalPack565(ByteClamp(c[0]), ByteClamp(c[1]), ByteClamp(c[2])));
  }
  for (int i = 0; i < set->layers->capacity; ++i) {
    BGLayer *l = LayerAtSlot(set, i);
    if (l && l->layerNo == layerNo) BGDrawLayer(l, set);
  }
}

void BGDrawLayer(BGLayer *layer, BGSet *set) {
  if (!layer || !set || !layer->enabled || !layer->visible) return;
  const DrawTarget *t = DrawTargetGet();
  int x = RoundToInt(layer->posX * layer->scaleX);
  int y = RoundToInt(layer->posY * layer->scaleY);
  int sx = TruncToIntSat((double)x + t->width / 2);
  // Copied by value because the window changes the target's clip. The order left, top, bottom,
  // right is the one used to restore it below.
  int saved[4] = {t->clipLeft, t->clipTop, t->clipBottom, t->clipRight};
  if (layer->hasWindow) {
    DrawSetClipScaled((float)layer->windowX1 - (float)layer->windowOffsetX,
                      (float)layer->windowY1 - (float)layer->windowOffsetY,
                      (float)layer->windowX2 - (float)layer->windowOffsetX,
                      (float)layer->windowY2 - (float)layer->windowOffsetY, layer->scaleX, layer->scaleY);
  }
  switch (layer->type) {
    case BG_LAYER_NORMAL:
      if (layer->tileX != 0 || layer->tileY != 0)
        BGDrawTiled(set, layer);
      else
        DrawSpriteCopy(layer, set, (float)sx, (float)y, 0);
      break;
    case BG_LAYER_PARALLAX:
      BGDrawParallax(layer, set, layer->scaleX, layer->scaleY);
      break;
    case BG_LAYER_ANIM:
      if (layer->tileX != 0 || layer->tileY != 0)
        BGDrawAnimTiled(layer);
      else
        AnimPlayerDrawScaledAt(layer->player, sx, y, layer->scaleX, layer->scaleY);
      break;
    case BG_LAYER_HIDDEN:
    case BG_LAYER_DUMMY:
      break;
    default:
      LogPrintf("Background layer of unknown type %i not drawn\n", layer->type);
      break;
  }
  if (layer->hasWindow) DrawSetClip(saved[0], saved[1], saved[2], saved[3]);
}

// Plans both axes by the copies' edges, then draws by the sprite's axis, so the axis distance is
// taken off before PlanTiles and added back for each copy.
void BGDrawTiled(BGSet *set, BGLayer *layer) {
  if (!set || !layer) return;
  const Sprite *sp = SprSetSpriteAt(set->sprites, layer->spriteSlot);
  if (!sp) return;
  const DrawTarget *t = DrawTargetGet();
  float stepX = (float)(layer->width + layer->tileSpacingX) * layer->scaleX;
  float stepY = (float)(layer->height + layer->tileSpacingY) * layer->scaleY;
  // A spacing that cancels the width would leave no distance between copies, so the step falls
  // back to one unscaled pixel.
  if (stepX <= 0.0f) stepX = layer->scaleX;
  if (stepY <= 0.0f) stepY = layer->scaleY;
  float axisX = layer->posX * layer->scaleX + (float)(t->width / 2);
  float axisY = layer->posY * layer->scaleY;
  float offX = (float)sp->axisX * layer->scaleX;
  float offY = (float)sp->axisY * layer->scaleY;
  TileAxis ax, ay;
  if (!PlanTiles(layer->tileX, axisX - offX, stepX, (float)layer->width * layer->scaleX, t->width, &ax) ||
      !PlanTiles(layer->tileY, axisY - offY, stepY, (float)layer->height * layer->scaleY, t->height, &ay))
    return;
  long long cols = CopiesBefore(&ax, stepX, t->width);
  long long rows = CopiesBefore(&ay, stepY, t->height);
  for (long long r = 0; r < rows; ++r) {
    // Worked out from the index rather than by repeated adding, so rounding errors do not build up
    // over many copies.
    float cy = (float)(ay.first + (double)r * stepY + offY);
    for (long long c = 0; c < cols; ++c)
      DrawSpriteCopy(layer, set, (float)(ax.first + (double)c * stepX + offX), cy, 1);
  }
}

// Here the spacing alone is the distance between copies, unlike in BGDrawTiled, where the width is
// added to it. Elements can sit far from the draw position, so visibility is decided by their
// windows and not by one size.
void BGDrawAnimTiled(BGLayer *layer) {
  if (!layer || !layer->player) return;
  const DrawTarget *t = DrawTargetGet();
  float stepX = (float)layer->tileSpacingX * layer->scaleX;
  float stepY = (float)layer->tileSpacingY * layer->scaleY;
  if (stepX <= 0.0f) stepX = layer->scaleX;
  if (stepY <= 0.0f) stepY = layer->scaleY;
  float px = layer->posX * layer->scaleX + (float)(t->width / 2);
  float py = layer->posY * layer->scaleY;
  std::vector<double> loX, hiX, loY, hiY;
  AnimCopyWindows(layer->player, true, layer->scaleX, &loX, &hiX);
  AnimCopyWindows(layer->player, false, layer->scaleY, &loY, &hiY);
  TileAxis ax, ay;
  // Planned with no reach of their own: the windows below decide which copies can be seen.
  if (!PlanTiles(layer->tileX, px, stepX, INFINITY, t->width, &ax) ||
      !PlanTiles(layer->tileY, py, stepY, INFINITY, t->height, &ay))
    return;
  std::vector<CopySpan> cols, rows;
  VisibleCopies(&ax, stepX, t->width, loX, hiX, &cols);
  VisibleCopies(&ay, stepY, t->height, loY, hiY, &rows);
  for (const CopySpan &rs : rows) {
    for (long long r = rs.from; r <= rs.to; ++r) {
      int cy = TruncToIntSat(ay.first + (double)r * stepY);
      for (const CopySpan &cs : cols) {
        for (long long c = cs.from; c <= cs.to; ++c) {
          int cx = TruncToIntSat(ax.first + (double)c * stepX);
          AnimPlayerDrawScaled(layer->player, cx, cy, layer->scaleX, layer->scaleY, layer->scaleX,
                               layer->scaleY, 0);
        }
      }
    }
  }
}

void BGDrawParallax(BGLayer *layer, BGSet *set, float scaleX, float scaleY) {
  if (!layer) return;
  if (layer->mask == 1)
    BGDrawParallaxMasked(layer, set, scaleX, scaleY);
  else
    BGDrawParallaxOpaque(layer, set, scaleX, scaleY);
}

// Pixels of index 0 leave what is behind them visible.
void BGDrawParallaxMasked(BGLayer *layer, BGSet *set, float scaleX, float scaleY) {
  DrawParallaxRows(layer, set, scaleX, scaleY, true);
}

// Index 0 is painted with the palette's entry 0 like the other colours.
void BGDrawParallaxOpaque(BGLayer *layer, BGSet *set, float scaleX, float scaleY) {
  DrawParallaxRows(layer, set, scaleX, scaleY, false);
}
