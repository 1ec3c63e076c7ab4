// Drawing the players: sprites, reflections and shadows, and debug marks.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "characters/CharDef.h"
#include "characters/Player.h"
#include "core/Containers.h"
#include "fight/AfterImage.h"
#include "fight/Camera.h"
#include "fight/Elem.h"
#include "fight/FightContext.h"
#include "fight/Proj.h"
#include "fight/Stage.h"
#include "graphics/Anim.h"
#include "graphics/Palette.h"
#include "graphics/Sprite.h"
#include "graphics/render/Blit.h"
#include "graphics/render/Draw.h"
#include "graphics/render/Font.h"
#include "graphics/scene/AnimPlayer.h"

namespace {

// The x shake of a player being hit: every other tick one step towards its back.
float HitShakeX(const Player *p, const FightContext *f) {
  // Both conditions are needed: the shake lasts while the hit shake timer runs and ends at once if
  // the player leaves the being-hit move type.
  if (p->moveType != MOVETYPE_H || p->hitVars.hitShakeTime <= 0) return 0;
  // The step is one unit of a 320-wide screen. At a game width of 640 with facing -1, even ticks
  // give 0 and odd ticks give -2.
  return (float)(p->stateTime % 2) * (f->gameWidth / 320.0f) * p->facing;
}

// A by-value copy of the stage's shadow settings, so a caller can replace the reflection strength
// without changing the stage.
struct ShadowSpec {
  int intensity;
  int colour;
  float yScale;
  int fadeA, fadeB;
  int reflection;
};

ShadowSpec StageShadow(const StageSettings *st) {
  ShadowSpec s = {st->shadowIntensity,    st->shadowColour,       st->shadowYScale,
                  st->shadowFadeRange[0], st->shadowFadeRange[1], st->reflectionIntensity};
  return s;
}

// One silhouette or reflection of the sprite at (x, y): the method the players and the elements share.
// The scaled or, at an angle, the rotated form of the blend.
void ShadeAlpha(SpriteSet *set, int slot, float x, float y, float sx, float sy, float angle, int src,
                int dst) {
  if (angle != 0)
    SprDrawAlphaRotated(set, slot, x, y, angle, sx, sy, 1, 1, src, dst);
  else
    SprDrawAlphaScaled(set, slot, x, y, sx, sy, src, dst);
}

// Draws either the reflection or the shadow in one call, so a caller wanting both calls it twice.
// The sign of sx and sy carries the mirroring, and worldY is the height above the floor that the
// fade range is compared with.
void DrawShade(SpriteSet *set, int slot, float x, float y, float sx, float sy, float worldY, int colour,
               const ShadowSpec &s, int alphaDst, int reflection, float angle = 0) {
  if (!set || slot < 0) return;
  if (reflection) {
    // The two weights add up to 256: a reflection of 64 blends 64 parts sprite with 192 parts
    // background. The height is negated here, so callers pass the upright scale.
    if (s.reflection > 0) ShadeAlpha(set, slot, x, y, sx, -sy, angle, s.reflection, 256 - s.reflection);
    return;
  }
  // A translucent sprite casts a weaker shadow: a destination weight of 100 leaves a factor of
  // 156, while 0 keeps the full 256.
  int factor = alphaDst > 0 ? 256 - alphaDst : 256;
  // An empty or reversed range means no height fade, and the test also keeps the division below
  // from dividing by zero. With a range of 10 to 50, a height of 30 halves a factor of 256 to 128,
  // and a height of 10 or less draws nothing.
  if (s.fadeA < s.fadeB) {
    if (worldY <= s.fadeA) return;
    if (worldY < s.fadeB) factor = (int)(factor * (worldY - s.fadeA) / (s.fadeB - s.fadeA));
  }
  int intensity = s.intensity;
  // The colour is packed as 5 bits red, 6 green and 5 blue. Each channel is scaled separately,
  // since scaling the packed value would spill bits from one channel into the next.
  int r = (colour >> 11) & 31, g = (colour >> 5) & 63, b = colour & 31;
  if (factor < 256) {
    r = r * factor / 256;
    g = g * factor / 256;
    b = b * factor / 256;
    intensity = intensity * factor / 256;
  }
  int c = (r << 11) | (g << 5) | b;
  // The colour tested here is the unfaded argument, whereas the intensity has already been faded.
  // Either case replaces the two passes below with a single draw using zero weights.
  if (colour == 0xFFFF || intensity >= 256) {
    ShadeAlpha(set, slot, x, y, sx, sy, angle, 0, 0);
    return;
  }
  // The tint comes first and the darkening second. A colour that is black, or has faded to black,
  // skips the tint; an intensity of 100 then keeps 156/256 of the background.
  if (c && angle != 0)
    SprDrawShadowRotated((uint16_t)c, set, slot, x, y, angle, sx, sy, 1, 1);
  else if (c)
    SprDrawShadowScaled(set, slot, x, y, sx, sy, (uint16_t)c);
  if (intensity >= 1) ShadeAlpha(set, slot, x, y, sx, sy, angle, 0, 256 - intensity);
}

// The player whose animations p shows: the custom-state owner while p runs
// its animations, else p.
const Player *AnimOwner(const Player *p) {
  const PlayerSlots *s = p->slots;
  int n = p->owner.ownerSlot;
  // Slots count from 1, hence the lower bound. Comparing the animation set pointers tells whether
  // p is really showing the owner's animations, because p can have an owner and still play its
  // own. A failed check falls back to p.
  if (!p->anim || !p->owner.anims || p->anim->anims != p->owner.anims || !s || !s->players || n < 1 ||
      n > s->slotCount || !s->players[n])
    return p;
  return s->players[n];
}

}  // namespace

void PlayerDraw(Player *p, float s) {
  FightContext *f = FightContextGet();
  if (!f || !p || !p->anim) return;
  float cs = FightCharScale(p);
  // A size constant of 0 counts as unset and becomes 1, otherwise the sprite would shrink to
  // nothing.
  float xs = p->constants.xscale != 0 ? p->constants.xscale : 1.0f;
  float ys = p->constants.yscale != 0 ? p->constants.yscale : 1.0f;
  float ax = p->angleDraw ? p->angleScaleX : 1.0f, ay = p->angleDraw ? p->angleScaleY : 1.0f;
  float ox = cs * xs * ax * s, oy = cs * ys * ay * s;
  // Showing the custom-state owner's animations, the images keep that character's size constants.
  float ix = ox, iy = oy;
  const Player *o = AnimOwner(p);
  if (o != p) {
    float oxs = o->constants.xscale != 0 ? o->constants.xscale : 1.0f;
    float oys = o->constants.yscale != 0 ? o->constants.yscale : 1.0f;
    ix = cs * oxs * ax * s;
    iy = cs * oys * ay * s;
  }
  float x = p->screenX + HitShakeX(p, f), y = p->screenY;
  AnimPlayer *a = p->anim;
  // The draw settings are lent to the animation player for this one draw and put back at the end.
  // A return added between here and the restore would leave the player's blend and priority in it.
  int trans = a->transOverride, src = a->srcScale, dst = a->dstBase, prio = a->drawPriority;
  a->drawPriority = p->sprPriority;
  // A value of -1 leaves the blend already set in the animation player in force.
  if (p->trans != -1) {
    a->transOverride = p->trans;
    a->srcScale = p->alphaSrc;
    a->dstBase = p->alphaDst;
  }
  int flip = p->facing != 1 ? 1 : 0;
  if (p->angleDraw)
    AnimPlayerDrawRotated(a, (int)x, (int)y, p->angle, ix, iy, ox, oy, flip);
  else
    AnimPlayerDrawScaled(a, (int)x, (int)y, ix, iy, ox, oy, flip);
  a->transOverride = trans;
  a->srcScale = src;
  a->dstBase = dst;
  a->drawPriority = prio;
}

// Null shadow settings fall back to the stage's, and null reflection settings to whatever shadow
// ended up as, so the order of the two fallbacks matters. Without a stage and without settings
// nothing is drawn.
void PlayerDrawShadow(Player *p, const StageSettings *shadow, const StageSettings *reflection) {
  FightContext *f = FightContextGet();
  if (!f || !p || !p->anim || !f->shadowsOn) return;
  if (!shadow && f->stage) shadow = &f->stage->settings;
  if (!reflection) reflection = shadow;
  if (!shadow) return;
  AnimPlayer *a = p->anim;
  const AnimElement *e = a->element;
  if (!e || a->spriteSlot < 0 || !a->sprites) return;
  ShadowSpec s = StageShadow(shadow);
  s.reflection = reflection->reflectionIntensity;
  float cs = FightCharScale(p);
  float ys = p->constants.yscale != 0 ? p->constants.yscale : 1.0f;
  float xs = p->constants.xscale != 0 ? p->constants.xscale : 1.0f;
  // The two flips cancel out: a player facing left on a frame that is itself mirrored is drawn
  // unmirrored.
  int flipH = (p->facing != 1) ^ ((e->flags & ANIM_FLIP_H) ? 1 : 0);
  int flipV = (e->flags & ANIM_FLIP_V) ? 1 : 0;
  // The sign also turns the frame's x offset around when it is multiplied in below, so image and
  // offset mirror together.
  float sx = cs * xs * (flipH ? -1.0f : 1.0f);
  float zoffset = f->stage ? (float)f->stage->zOffset : 0;
  float x = p->screenX + HitShakeX(p, f) + sx * e->x;
  // World y grows downwards, so a player at y -40 has a height of 40.
  float worldY = -(p->y + p->drawOffsetY);
  // The angle's sign follows the facing: 30 degrees becomes -30 when facing 1 and 30 when facing
  // -1.
  float angle = p->angleDraw ? -(float)p->facing * p->angle : 0.0f;
  // The reflection goes first so that the shadow lies over it. Its position mirrors the jump below
  // the floor: with the floor at 200, all scales 1, no camera or shadow offset, and y at -40, it
  // lands at 240. The frame's y offset is subtracted because DrawShade turns the image upside
  // down.
  if (s.reflection > 0) {
    float ry =
        zoffset - (p->y + p->drawOffsetY) / cs * (ys * cs) - CameraViewY() + p->constants.shadowOffset * cs;
    DrawShade(a->sprites, a->spriteSlot, x, ry - ys * cs * e->y, sx, ys * cs * (flipV ? -1 : 1), worldY, 0, s,
              0, 1, angle);
  }
  // The shadow repeats that mirroring with its height squashed by the stage's y scale. With a y
  // scale of 0.5 and the same numbers it lies at 220, drawn at -0.5 height; a vertically flipped
  // frame turns that sign back.
  float Y = ys * cs * (p->angleDraw ? p->angleScaleY : 1.0f);
  float shY = s.yScale;
  float sy = Y * shY * (flipV ? 1.0f : -1.0f);
  float y =
      zoffset + (1 + Y) * p->constants.shadowOffset - (p->y + p->drawOffsetY) / cs * Y * shY - CameraViewY();
  // The destination weight weakens the shadow for this blend mode alone; other modes cast it at
  // full strength.
  int alphaDst = p->trans == BLEND_ADDALPHA ? p->alphaDst : 0;
  DrawShade(a->sprites, a->spriteSlot, x, y + sy * e->y, sx, sy, worldY, s.colour, s, alphaDst, 0, angle);
}

// Draws the shadow of an animated element but no reflection. A shadow value of -1 takes the
// stage's colour, and other values are the colour itself.
void ElemDrawShadow(Elem *e) {
  FightContext *f = FightContextGet();
  if (!f || !f->stage || !e || e->kind != ELEM_ANIM || !e->anim || !e->anim->element) return;
  ShadowSpec s = StageShadow(&f->stage->settings);
  int colour = e->shadow == -1 ? s.colour : e->shadow;
  const AnimElement *ae = e->anim->element;
  float sx = e->scaleX * e->effectScale * ((e->flip & ELEM_FLIP_H) ? -1.0f : 1.0f);
  float sy = e->scaleY * e->effectScale;
  // Elements placed in the world still need the camera removed, while the others already hold
  // screen coordinates.
  float x = e->x - (e->world ? CameraViewX() : 0), y = e->y - (e->world ? CameraViewY() : 0);
  float zoffset = (float)f->stage->zOffset;
  // Height is measured on the screen from the floor: with the floor at 200 and y at 160 it is 40,
  // and a y scale of 0.5 puts the shadow's origin at 220.
  float worldY = zoffset - y;
  float shY = -sy * s.yScale;
  DrawShade(e->anim->sprites, e->anim->spriteSlot, x + sx * ae->x,
            zoffset + (zoffset - y) * s.yScale + shY * ae->y, sx, shY, worldY, colour, s,
            e->blend == BLEND_ADDALPHA ? e->alphaDst : 0, 0);
}

// Reads the cached screen x and scale, so ProjScreenPos has to run first. Unlike PlayerDrawShadow
// it has no fallback: null shadow settings draw nothing, and null reflection settings leave out
// the reflection.
void ProjDrawShadow(const Projectile *q, const StageSettings *shadow, int colour,
                    const StageSettings *reflection) {
  FightContext *f = FightContextGet();
  if (!f || !q || !q->anim || !shadow) return;
  const AnimPlayer *a = q->anim;
  const AnimElement *e = a->element;
  if (!e || a->spriteSlot < 0 || !a->sprites) return;
  ShadowSpec s = StageShadow(shadow);
  s.reflection = reflection ? reflection->reflectionIntensity : 0;
  if (colour == -1) colour = s.colour;
  int flipH = (q->facing != 1) ^ ((e->flags & ANIM_FLIP_H) ? 1 : 0);
  int flipV = (e->flags & ANIM_FLIP_V) ? 1 : 0;
  float sx = q->scaleX * q->screenScale * (flipH ? -1.0f : 1.0f);
  float Y = q->scaleY * q->screenScale;
  float zoffset = f->stage ? (float)f->stage->zOffset : 0;
  float x = q->screenX + sx * e->x;
  float worldY = -q->y;
  if (s.reflection > 0)
    DrawShade(a->sprites, a->spriteSlot, x, zoffset - q->y - CameraViewY() - Y * e->y, sx,
              Y * (flipV ? -1 : 1), worldY, 0, s, 0, 1);
  float sy = Y * s.yScale * (flipV ? 1.0f : -1.0f);
  float y = zoffset - q->y * s.yScale - CameraViewY();
  DrawShade(a->sprites, a->spriteSlot, x, y + sy * e->y, sx, sy, worldY, colour, s, 0, 0);
}

// Walks the full capacity because active elements can sit in any slot. A shadow value of 0 means
// the element casts none.
void ElemListDrawShadows(ElemList *list) {
  if (!list) return;
  for (int i = 0; i < list->capacity; i++)
    if (list->slots[i].active && list->slots[i].shadow) ElemDrawShadow(&list->slots[i]);
}

void PlayerDrawDebug(Player *p, float s) {
  FightContext *f = FightContextGet();
  if (!f || !p || !p->anim) return;
  const AnimElement *e = p->anim->element;
  float cs = FightCharScale(p) * s;
  int x = (int)p->screenX, y = (int)p->screenY;
  int flags = p->facing != 1 ? 1 : 0;
  // A bit survives only if both hittable masks have it, so one mask is enough to block an attack
  // class.
  int mask = p->hittable[0] & p->hittable[1];
  char text[32];
  // Losing all three low bits or all nine upper bits already shows the word instead of the
  // letters.
  if ((mask & 7) == 0 || (mask & 0xFF8) == 0 || p->hitImmunity) {
    snprintf(text, sizeof text, "MUTEKI");
  } else {
    // A letter marks a blocked bit and a blank an open one. If just bit 0 is clear, the text
    // starts with "S" and two blanks before the first bar. Twelve characters, three bars and the
    // terminator fit the buffer.
    static const char letters[] = "SCANSHNSHNSH";
    for (int i = 0, k = 0; i < 12; i++) {
      text[k++] = (mask & (1 << i)) ? ' ' : letters[i];
      if (i % 3 == 2 && i < 11) text[k++] = '|';
      text[k] = 0;
    }
  }
  int body;
  if (mask != PLAYER_HITTABLE_ALL || p->hitImmunity) {
    if (f->font4x6) FontPrint(text, f->font4x6, x - 28, y - 2, 1, 1, 1, 0, 256, 256, 212);
    body = PalPack565(0, 127, 127);
  } else {
    body = p->guarding ? PalPack565(0, 64, 192) : PalPack565(0, 0, 255);
  }
  if (e) {
    DebugDrawClsnBoxes(e->clsn2, (float)x, (float)y, cs, cs, body, flags, 1);
    DebugDrawClsnBoxes(e->clsn1, (float)x, (float)y, cs, cs, PalPack565(255, 0, 0), flags, 1);
  }
  int white = PalPack565(255, 255, 255);
  DrawHLine(x - 2, x + 2, y, white);
  DrawVLine(y - 2, y + 2, x, white);
  // The constants are scaled with the character, but the extra width is added unscaled: a constant
  // of 16 at scale 0.5 plus a width of 4 gives 12.
  int front = (int)(p->constants.groundFront * FightCharScale(p)) + p->widthPlayerFront;
  int back = (int)(p->constants.groundBack * FightCharScale(p)) + p->widthPlayerBack;
  int green = PalPack565(64, 127, 0);
  DrawVLine(y - 20, y, x + front * p->facing, green);
  DrawVLine(y - 20, y, x - back * p->facing, green);
  // The shorter edge bars appear only if an edge width differs from the player width, where they
  // would otherwise coincide with the green bars.
  if (p->widthEdgeFront != front || p->widthEdgeBack != back) {
    int brown = PalPack565(127, 64, 0);
    DrawVLine(y - 10, y, x + p->widthEdgeFront * p->facing, brown);
    DrawVLine(y - 10, y, x - p->widthEdgeBack * p->facing, brown);
  }
  if (!f->font4x6) return;
  char line[256];
  snprintf(line, sizeof line, "%s, %i%s", p->name, p->id, p->hitDef.active ? " H" : "");
  FontPrint(line, f->font4x6, x - 20, y + 6, 1, 1, 1, 0, 256, 256, 256);
  if (!p->targets || p->targets->count == 0) return;
  int n = snprintf(line, sizeof line, "Target ");
  int first = 1;
  // snprintf returns the length it wanted to write, so n can pass the buffer's end. The check
  // stops the loop before the remaining size would go below zero.
  for (void *r = SlotTableFirst(p->targets); r && n < (int)sizeof line; r = SlotTableNext(p->targets)) {
    const TargetEntry *t = (const TargetEntry *)r;
    n += snprintf(line + n, sizeof line - n, "%s%i %i", first ? "" : ", ", t->target ? t->target->id : 0,
                  t->juggle);
    first = 0;
  }
  FontPrint(line, f->font4x6, x - 20, y + 12, 1, 1, 1, 0, 256, 192, 256);
}
