/*
 * Records the poses of a moving sprite in a ring and queues them again as tinted copies behind it.
 * A buffer from AfterImagePoolTake counts as taken once its source is set; AfterImageAdd then
 * stores poses, AfterImageDraw turns them into draw commands and AfterImageRelease gives the
 * buffer back. Adding and drawing share the oldest and next indices, where equal values mean an
 * empty ring, and both must derive the same length from the settings. The two debug functions at
 * the end use none of this state.
 */
#include "fight/AfterImage.h"

#include <cstdlib>
#include <cstring>

#include "core/Containers.h"
#include "core/Log.h"
#include "graphics/Anim.h"
#include "graphics/Sprite.h"
#include "graphics/render/Draw.h"
#include "graphics/render/Font.h"
#include "graphics/scene/AnimPlayer.h"
#include "graphics/scene/DrawList.h"

int AfterImageInit(AfterImageBuffer *b) {
  // Overwrites the record without freeing anything, so a buffer that already has a ring must go
  // through AfterImageFree first.
  memset(b, 0, sizeof *b);
  b->frames = (AfterImageFrame *)calloc(AFTERIMAGE_CAPACITY, sizeof(AfterImageFrame));
  if (!b->frames) {
    OutOfMemoryFlagSet(1);
    return 0;
  }
  b->capacity = AFTERIMAGE_CAPACITY;
  for (int i = 0; i < AFTERIMAGE_CAPACITY; i++) {
    Palette *p = &b->frames[i].palette;
    p->count = 256;
    p->effect = p->applied = PalEffectIdentity();
    // Points into the heap block of frames, so it stays valid wherever the buffer record itself is
    // stored.
    p->colours = b->frames[i].colours;
    p->flags = PalFlagIdentity;
    PaletteTo565(p->colours, p->rgb565, 255);
  }
  return 1;
}

void AfterImageFree(AfterImageBuffer *b) {
  if (!b) return;
  if (b->frames) {
    for (int i = 0; i < b->capacity; i++) {
      Palette *p = &b->frames[i].palette;
      // Drawing can leave colours pointing at another frame's buffer; only memory the palette owns
      // may be freed here.
      if (p->ownsColours) free(p->colours);
      p->ownsColours = 0;
      p->colours = nullptr;
    }
    free(b->frames);
  }
  memset(b, 0, sizeof *b);
}

int AfterImageAdd(AfterImageBuffer *b, int flags, float x, float y, float xScale, float yScale, float angle,
                  int advance) {
  if (!b || !b->active || !b->source || !b->frames) return 0;
  const AfterImageSettings *s = &b->settings;
  int timeGap = s->timeGap >= 1 ? s->timeGap : 1;
  // The ring uses the first length frames of the block, clamped to 1 up to the capacity.
  int length = s->length < 1 ? 1 : (s->length > b->capacity ? b->capacity : s->length);
  // The trail outlives its time by length * timeGap ticks so that the old poses can run out. With
  // time 20, length 5 and timeGap 2 it ends when counter + 1 reaches 30; time -1 never ends.
  if (s->time != -1 && b->counter + 1 >= s->time + length * timeGap) {
    b->active = 0;
    return 0;
  }
  if (b->counter % timeGap == 0) {
    AfterImageFrame *fr = &b->frames[b->next];
    const AnimElement *e = b->source->element;
    int h = (flags & 1) ? -1 : 1, v = (flags & 2) ? -1 : 1;
    fr->spriteSlot = b->source->spriteSlot;
    fr->xScale = xScale;
    fr->yScale = yScale;
    // Exclusive or: an element that is already flipped and drawn with the same flip faces the
    // normal way again.
    fr->flip = ((e ? e->flags : 0) & 3) ^ flags;
    fr->x = xScale * (e ? e->x : 0) * h + x;
    fr->y = yScale * (e ? e->y : 0) * v + y;
    fr->priority = b->source->drawPriority;
    fr->angle = angle * h;
    // Once the time is up, blank frames push the remaining poses out of the ring.
    if (s->time != -1 && b->counter + 1 >= s->time) fr->spriteSlot = -1;
    if (++b->next >= length) b->next = 0;
    // The oldest pose is dropped as soon as next catches up with it, so at most length - 1 poses
    // are held. With length 3, the third pose sets next to 0 and oldest to 1, leaving frames 1 and
    // 2.
    if (b->next == b->oldest && ++b->oldest >= length) b->oldest = 0;
  }
  if (advance) b->counter++;
  return 1;
}

void AfterImageDraw(AfterImageBuffer *b, int dx, int dy, int cap) {
  if (!b || !b->active || b->oldest == b->next || !b->source) return;
  const AfterImageSettings *s = &b->settings;
  int length = s->length < 1 ? 1 : (s->length > b->capacity ? b->capacity : s->length);
  int gap = s->frameGap >= 1 ? s->frameGap : 1;
  SpriteSet *set = b->source->sprites;
  if (!set) return;
  int wrapped = b->next < b->oldest;
  float mul[3] = {256, 256, 256};
  uint8_t *shared = nullptr;
  int drawn = 0;
  // Walks from the newest pose back in steps of gap and wraps at most once. With length 10, oldest
  // 4, next 3 and gap 2 it visits 1, 9, 7 and 5, then stops at 3.
  for (int idx = b->next - gap, didWrap = 0;; idx -= gap) {
    if (idx < 0) {
      if (!wrapped || didWrap) break;
      idx += length;
      didWrap = 1;
    }
    // Recorded frames run from oldest to next - 1, wrapping at length.
    if (!wrapped && (idx < b->oldest || idx >= b->next)) break;
    if (wrapped && didWrap && idx < b->oldest) break;
    AfterImageFrame *fr = &b->frames[idx];
    // Skipped frames do not raise drawn, so tint and priority advance only with poses that are
    // queued.
    if (fr->spriteSlot < 0) continue;
    Sprite *spr = SprSetSpriteAt(set, fr->spriteSlot);
    Palette *src = spr ? SprSetPaletteAt(set, spr->paletteSlot) : nullptr;
    if (!spr || spr->colours < 2 || !src || !src->colours) continue;
    Palette *p = &fr->palette;
    int count = spr->colours > 256 ? 256 : spr->colours;
    if (src->count < count) count = src->count;
    p->count = count;
    PaletteResetEffect(p);
    // The newest usable pose gets the full colour treatment in its own buffer. The order matters,
    // as each step works on the result of the one before; colour 0 is copied unchanged.
    if (drawn == 0) {
      memcpy(fr->colours, src->colours, 4);
      PalGrey(src->colours, fr->colours, 1, count - 1, s->palColor);
      if (s->palInvertAll) PalInvert(fr->colours, fr->colours, 1, count - 1);
      PalAdd(fr->colours, fr->colours, 1, count - 1, s->palBright[0], s->palBright[1], s->palBright[2]);
      PalMul(fr->colours, fr->colours, 1, count - 1, s->palContrast[0], s->palContrast[1], s->palContrast[2]);
      PalAdd(fr->colours, fr->colours, 1, count - 1, s->palPostBright[0], s->palPostBright[1],
             s->palPostBright[2]);
      p->colours = fr->colours;
      p->flags |= PalFlagForce;
      shared = fr->colours;
    } else {
      // Older poses share those base colours and differ only by their palette effect. The factor
      // compounds while the addition grows evenly: palMul 0.5 gives 128, then 64, and palAdd 10
      // gives 10, then 20.
      for (int c = 0; c < 3; c++) mul[c] *= s->palMul[c];
      if (p->colours != shared) {
        p->colours = shared;
        p->flags |= PalFlagForce;
      }
      int ar = drawn * s->palAdd[0], ag = drawn * s->palAdd[1], ab = drawn * s->palAdd[2];
      if (ar || ag || ab) PaletteAddEffect(p, ar, ag, ab);
      PaletteMulEffect(p, (int)mul[0], (int)mul[1], (int)mul[2]);
    }
    DrawCommand cmd;
    memset(&cmd, 0, sizeof cmd);
    // Each older pose goes one priority lower. With priority 5 and cap 3 the poses get 2, 1, 0 and
    // so on.
    cmd.priority = (fr->priority < cap ? fr->priority : cap) - (drawn + 1);
    cmd.sprites = set;
    cmd.spriteSlot = fr->spriteSlot;
    cmd.palette = p;
    cmd.x = (int)(fr->x + dx);
    cmd.y = (int)(fr->y + dy);
    cmd.xScale = fr->xScale;
    cmd.yScale = fr->yScale;
    cmd.blend = s->transKind;
    cmd.src = s->alphaSrc;
    cmd.dst = s->alphaDst;
    cmd.flip = fr->flip;
    cmd.angle = fr->angle;
    cmd.kind = fr->angle != 0                               ? DRAW_KIND_ROTATED
               : (fr->xScale == 1.0f && fr->yScale == 1.0f) ? DRAW_KIND_PLAIN
                                                            : DRAW_KIND_SCALED;
    if (b->source->drawList) DrawListAdd(&cmd, b->source->drawList);
    drawn++;
  }
}

SlotTable *AfterImagePoolCreate(int count) {
  if (count < 0) count = 0;
  // A count of 0 still makes a table with room for one entry, but no buffer is put in it.
  SlotTable *pool = SlotTableCreate(count ? count : 1, sizeof(AfterImageBuffer));
  if (!pool) return nullptr;
  for (int i = 0; i < count; i++) {
    AfterImageBuffer b;
    if (!AfterImageInit(&b) || SlotTableInsert(pool, &b, 0, i) < 0) {
      // This buffer is not in the pool yet, so freeing the pool would miss its ring. After a
      // failed AfterImageInit its frames are NULL and the call only clears the record.
      AfterImageFree(&b);
      AfterImagePoolFree(pool);
      OutOfMemoryFlagSet(1);
      return nullptr;
    }
  }
  return pool;
}

void AfterImagePoolFree(SlotTable *pool) {
  if (!pool) return;
  for (void *r = SlotTableFirst(pool); r; r = SlotTableNext(pool)) AfterImageFree((AfterImageBuffer *)r);
  SlotTableFree(pool);
}

AfterImageBuffer *AfterImagePoolTake(SlotTable *pool) {
  if (!pool) return nullptr;
  for (void *r = SlotTableFirst(pool); r; r = SlotTableNext(pool)) {
    AfterImageBuffer *b = (AfterImageBuffer *)r;
    // The buffer is not marked here: until the caller sets source, another call returns the same
    // one.
    if (!b->source) return b;
  }
  return nullptr;
}

void AfterImageRelease(AfterImageBuffer *b) {
  if (!b) return;
  b->active = 0;
  b->counter = 0;
  // Equal indices empty the ring; the frames and their memory stay for the next owner.
  b->oldest = b->next = 0;
  b->source = nullptr;
}

void DebugDrawClsnBoxes(const ClsnList *l, float x, float y, float xScale, float yScale, int colour,
                        int flags, int fill) {
  if (!l || xScale == 0 || yScale == 0) return;
  float s = (flags & 1) ? -1.0f : 1.0f;
  const int edge = PalPack565(32, 32, 32);
  for (int i = 0; i < l->count; i++) {
    const ClsnBox *bx = &l->boxes[i];
    // Mirroring swaps the sides: at x 100 and scale 1, a box from -10 to 20 becomes X1 110 and X2
    // 80.
    int X1 = (int)(x + s * xScale * bx->x1), X2 = (int)(x + s * xScale * bx->x2);
    int Y1 = (int)(y + yScale * bx->y1), Y2 = (int)(y + yScale * bx->y2);
    DrawHLineSub(X1, X2, Y1, edge);
    DrawHLineSub(X1, X2, Y2, edge);
    DrawVLineSub(Y1, Y2, X1, edge);
    DrawVLineSub(Y1, Y2, X2, edge);
    if (fill)
      DrawFillRectAdd(X1, X2, Y1, Y2, colour);
    else
      DrawRectAdd(X1, X2, Y1, Y2, colour);
  }
}

void DebugDrawTextRing(Font *font, const Clipboard *c, int y) {
  if (!font || !c || c->lineCount <= 0) return;
  int step = font->sizeH + font->spacingY;
  // Prints from oldest up to, but not including, current. With 5 lines, oldest 3 and current 1,
  // that is 3, 4, 0. Both indices must lie below lineCount, or the loop may never meet current.
  for (int i = c->oldest; i != c->current; i = (i + 1) % c->lineCount) {
    FontPrint(c->lines[i], font, 10, (float)y, 1, 1, 1, 0, 256, 256, 256);
    y += step;
  }
  // The current line comes last, and only when it has text.
  if (c->lines[c->current][0]) FontPrint(c->lines[c->current], font, 10, (float)y, 1, 1, 1, 0, 256, 256, 256);
}
