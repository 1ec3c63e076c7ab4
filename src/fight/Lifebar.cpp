/*
 * Draws the bars, faces, names, timer, win icons, combo counters and round messages of a fight,
 * and eases the displayed values towards the real ones. LifebarLifeTick and LifebarPowerTick
 * update the displayed life, red life and power on the player, which the drawing functions only
 * read. For combos, ComboAddHits raises a side's total, ComboCheckAlive reports that it is still
 * running, ComboSlide moves and expires the counter, and ComboDraw shows it. ComboCheckAlive has
 * to run for a side's players before each ComboSlide, which otherwise resets the total. The combo
 * state lives in the shared fight context.
 */
#include "fight/Lifebar.h"

#include <cmath>
#include <cstring>

#include "audio/Sound.h"
#include "characters/Player.h"
#include "characters/Team.h"
#include "core/Containers.h"
#include "core/StrUtil.h"
#include "fight/Elem.h"
#include "fight/FightContext.h"
#include "fight/FightScreen.h"
#include "fight/Round.h"
#include "graphics/render/Draw.h"
#include "graphics/render/Font.h"
#include "graphics/render/ScreenBuffer.h"

namespace {

// Never 0 or negative, which matters because the face drawing divides by it.
float Scale(const FightContext *f) { return f->screenScale > 0 ? f->screenScale : 1.0f; }

// A running slowCounter counts as a pause too, so the displayed life and power stand still during
// it.
int Paused(const FightContext *f) { return f->paused || (f->round && f->round->slowCounter > 0); }

// Spawns a copy of def showing the number.
void SpawnNumber(const ElemDef *def, int layer, int x, int y, int n) {
  // Works on a copy, since the definition belongs to the screen layout and is used again on later
  // draws.
  ElemDef d = *def;
  snprintf(d.text, sizeof d.text, "%i", n);
  ElemDefSpawnOnLayer(layer, &d, x, y);
}

// The order is left, top, bottom, right, the same as the arguments of DrawSetClip; RestoreClip
// relies on it.
void SaveClip(int clip[4]) {
  const DrawTarget *t = DrawTargetGet();
  clip[0] = t->clipLeft;
  clip[1] = t->clipTop;
  clip[2] = t->clipBottom;
  clip[3] = t->clipRight;
}

void RestoreClip(const int clip[4]) { DrawSetClip(clip[0], clip[1], clip[2], clip[3]); }

// Draws def clipped to the columns [x1, x2] (nothing when empty).
void DrawClipped(const ElemDef *def, int layer, int x, int y, int x1, int x2) {
  if (x2 < x1) return;
  const DrawTarget *t = DrawTargetGet();
  int clip[4];
  SaveClip(clip);
  // x1 and x2 are scaled screen columns, while x and y stay in unscaled layout units. The columns
  // replace the current horizontal clip rather than narrowing it.
  DrawSetClip(x1, t->clipTop, t->clipBottom, x2);
  ElemDefSpawnOnLayer(layer, def, x, y);
  RestoreClip(clip);
}

// Players 1 and 3 give side 0, players 2 and 4 side 1.
int SideOf(int playerNo) { return (playerNo - 1) % 2; }

// The running match's team sides, or NULL.
const TeamSides *Teams() {
  RoundFlow *flow = RoundFlowGet();
  return flow ? flow->teams : nullptr;
}

// A side's team entries and the one fighting: from its TeamSide, else the fight context's copies.
int Entries(const FightContext *f, int side) {
  const TeamSides *t = Teams();
  // The clamp keeps loops over a side's entries within TEAM_MAX_ENTRIES.
  int n = t ? t->sides[side].entryCount : f->teamEntries[side];
  return n < 0 ? 0 : n > TEAM_MAX_ENTRIES ? TEAM_MAX_ENTRIES : n;
}

int Current(const FightContext *f, int side) {
  // Not clamped as Entries is, so DrawTeammateKOs bounds its own loop.
  const TeamSides *t = Teams();
  return t ? t->sides[side].currentEntry : f->teamCurrent[side];
}

// The layout of a side: 2 Simul, 1 Turns, 0 single.
int Layout(const FightContext *f, int side) {
  // Player 3 is the partner on side 0 and player 4 on side 1. A partner takes precedence over the
  // entry count.
  if (FightPlayer(side + 3)) return 2;
  return Entries(f, side) >= 2 ? 1 : 0;
}

const char *DisplayName(const Player *p) { return p && p->def ? p->def->displayName : ""; }

// A side in turns whose waiting teammates show: not the one the survival mode hides.
int TeammatesShown(const FightContext *f, int side) {
  if (Entries(f, side) < 2) return 0;
  // A survivalSide of 1 hides side index 1 and a value of 2 hides index 0; any other value hides
  // neither.
  return !(f->survivalSide == 1 || f->survivalSide == 2) || side + 1 != 3 - f->survivalSide;
}

// The waiting teammates of the turns sides: backgrounds, then every face but the
// fighting entry's from the sets the match set-up prepared, at stepped positions.
void DrawTeammates(FightContext *f, int layer) {
  FightScreen *fs = f->screen;
  const TeamSides *teams = Teams();
  for (int side = 0; side < 2; side++) {
    if (!TeammatesShown(f, side)) continue;
    const FightFaceDef *fd = &fs->turnsFace[side];
    int entries = Entries(f, side);
    for (int k = 0; k < entries - 1; k++)
      for (int i = 0; i < FIGHT_BAR_BGS; i++)
        ElemDefSpawnOnLayer(layer, &fd->teammateBg[i], fd->teammatePosX + k * fd->teammateSpacingX,
                            fd->teammatePosY + k * fd->teammateSpacingY);
    // The backgrounds above need only the entry count, but the faces need the prepared sets, so
    // they are skipped when no match is running.
    if (!teams || fd->teammateFace.kind == ELEMDEF_NONE || fd->teammateFace.layer != layer) continue;
    // e walks the entries and k the screen positions. With three entries and entry 1 fighting,
    // entries 0 and 2 take positions 0 and 1.
    for (int e = 0, k = 0; e < entries; e++) {
      if (e == Current(f, side)) continue;
      SpriteSet *set = teams->turnsFaces[side][e];
      float cs = teams->turnsFaceScale[side][e] > 0 ? teams->turnsFaceScale[side][e] : 1.0f;
      int x = fd->teammatePosX + k * fd->teammateSpacingX, y = fd->teammatePosY + k * fd->teammateSpacingY;
      // Advanced before the test for a missing set, so an entry without a face leaves a gap and
      // the later faces keep their places.
      k++;
      if (!set) continue;
      ElemDef face = fd->teammateFace;
      int i = ElemDefSpawn(fs->sysElems, &face, set, nullptr, fs->fonts, x, y);
      if (i < 0) continue;
      // The two factors multiply to cs. At a screen scale of 2 and cs of 1 they are 2 and 0.5.
      ElemScale(i, Scale(f), cs / Scale(f));
      ElemDrawOnce(fs->sysElems, i);
      ElemRemove(fs->sysElems, i);
    }
  }
}

// A KO mark over each teammate already beaten.
void DrawTeammateKOs(FightContext *f, int layer) {
  for (int side = 0; side < 2; side++) {
    if (Entries(f, side) < 2) continue;
    const FightFaceDef *fd = &f->screen->turnsFace[side];
    // Takes the entries to fight in order: with entry 2 fighting, positions 0 and 1 are marked.
    for (int k = 0; k < Current(f, side) && k < TEAM_MAX_ENTRIES; k++)
      ElemDefSpawnOnLayer(layer, &fd->teammateKo, fd->teammatePosX + k * fd->teammateSpacingX,
                          fd->teammatePosY + k * fd->teammateSpacingY);
  }
}

}  // namespace

void LifebarDrawLife(Player *p, const FightBarDef *b, int layer) {
  FightContext *f = FightContextGet();
  if (!f || !p || !b) return;
  float s = Scale(f);
  // A range whose end lies left of its start makes a bar that fills from the right. left and right
  // are then swapped, so the width is never negative.
  int a = RoundHalfUp(s * (b->posX + b->rangeX1)), z = RoundHalfUp(s * (b->posX + b->rangeX2));
  int reversed = z < a;
  int left = reversed ? z : a, right = reversed ? a : z;
  int w = right - left;
  if (p->lifeMax <= 0) return;  // no maximum: nothing to measure against
  // The 64-bit product cannot overflow before the division. With a width of 120, displayed life
  // 500 and red life 700 of 1000, front is 60 and red is 84.
  int front = (int)((int64_t)p->displayedLife * w / p->lifeMax);
  int red = (int)((int64_t)p->redLife * w / p->lifeMax);
  // Starts one column past the front part, so the two never share a column: in the example the red
  // part covers 61 to 84. At zero life there is no front part and it starts at column 0.
  int mid = p->displayedLife == 0 ? 0 : front + 1;
  if (mid > red) mid = red;
  if (p->displayedLife < p->redLife) {
    if (reversed)
      DrawClipped(&b->mid, layer, b->posX, b->posY, right - red, right - mid);
    else
      DrawClipped(&b->mid, layer, b->posX, b->posY, left + mid, left + red);
  }
  if (front > 0) {
    if (reversed)
      DrawClipped(&b->front, layer, b->posX, b->posY, right - front, right);
    else
      DrawClipped(&b->front, layer, b->posX, b->posY, left, left + front);
  }
  // Debug figures, tied to the layer of the front element so that they appear in one layer pass
  // only.
  if (f->debug && b->front.layer == layer && f->font4x6) {
    int clip[4];
    SaveClip(clip);
    DrawSetClip(left, 0, DrawTargetGet()->height - 1, right);
    int y = RoundHalfUp(s * b->posY) + 5;
    char num[16];
    snprintf(num, sizeof num, "%i", p->life);
    if (reversed)
      FontPrint(num, f->font4x6, right - front + 1, y, 1, 1, 1, 0, 128, 128, 0);
    else
      FontPrint(num, f->font4x6, left + front - 1, y, 1, 1, -1, 0, 128, 128, 0);
    // Shows the gap between the real values, not the displayed ones. On a reversed bar the padding
    // to three characters suits the fixed offset to the left.
    if (p->redLife > p->life) {
      snprintf(num, sizeof num, reversed ? "%3i" : "%i", p->redLife - p->life);
      FontPrint(num, f->font4x6, reversed ? right - mid - 11 : left + mid + 1, y, 1, 1, 1, 0, 128, 0, 0);
    }
    RestoreClip(clip);
  }
}

// x1 and x2 are absolute layout columns, so the caller has already added the bar's position. An
// end left of the start fills the bar from the right.
void LifebarDrawBar(int n, Player *p, int x1, int x2, int layer) {
  FightContext *f = FightContextGet();
  if (!f || !f->screen || !p || n < 1 || n > 2) return;
  const FightBarDef *b = &f->screen->powerbar[n - 1];
  float s = Scale(f);
  int a = RoundHalfUp(s * x1), z = RoundHalfUp(s * x2);
  int reversed = z < a;
  int left = reversed ? z : a, right = reversed ? a : z;
  int powerMax = p->powerMax ? *p->powerMax : 0;
  if (powerMax <= 0) return;
  // Counts both end columns. Over columns 0 to 99, power 1500 of 3000 gives a length of 50 and
  // fills 0 to 49.
  int len = (int)((int64_t)(right - left + 1) * p->displayedPower / powerMax);
  if (len <= 0) return;
  if (reversed)
    DrawClipped(&b->front, layer, b->posX, b->posY, right - len + 1, right);
  else
    DrawClipped(&b->front, layer, b->posX, b->posY, left, left + len - 1);
}

void LifebarLifeTick(Player *p) {
  FightContext *f = FightContextGet();
  if (!p || (f && Paused(f))) return;
  int life = p->life, maxLife = p->lifeMax;
  if (p->displayedLife > life) {
    // Each tick takes a tenth of the gap plus 0.9 percent of the maximum, at least 1. With a
    // maximum of 1000, going from 1000 to 800 first takes 20 + 9 and shows 971. The fixed part
    // makes the bar arrive instead of creeping.
    int drop = maxLife * 9 / 1000;
    p->displayedLife = (int)(p->displayedLife - ((p->displayedLife - life) * 0.1 + (drop > 1 ? drop : 1)));
    if (p->displayedLife < life) p->displayedLife = life;
  } else if (p->displayedLife < life) {
    // Gains rise by a fixed 4 percent of the maximum, at least 1, whatever the gap: 40 a tick for
    // a maximum of 1000.
    int rise = maxLife * 40 / 1000;
    p->displayedLife += rise > 1 ? rise : 1;
    if (p->displayedLife > life) p->displayedLife = life;
  }
  int lying = p->stateno == 5150 && p->stateTime > 60;
  // The red part holds still while the player is being hit and until the displayed life has
  // settled. More than 60 ticks in state 5150 lift the first condition.
  if ((p->moveType == MOVETYPE_H && !lying) || p->displayedLife != life) return;
  // Closes a tenth of the gap: 700 over 500 becomes 680. Truncation takes at least 1 while a gap
  // remains, so it does reach the end. The next line lifts red life when displayed life has risen
  // past it.
  p->redLife = (int)(p->redLife - (p->redLife - p->displayedLife) * 0.1);
  if (p->redLife < p->displayedLife) p->redLife = p->displayedLife;
}

void LifebarPowerTick(Player *p) {
  FightContext *f = FightContextGet();
  if (!p || (f && Paused(f))) return;
  int power = p->power ? *p->power : 0;
  if (p->displayedPower < power) {
    // Gains ease in: from 0 towards 1000 the first step is 50 + 15. Losses go to the else branch
    // and show at once.
    p->displayedPower += (power - p->displayedPower) / 20 + 15;
    if (p->displayedPower > power) p->displayedPower = power;
  } else {
    p->displayedPower = power;
  }
  // Taken from the real power, so the sound can come before the bar gets there. A jump over
  // several levels plays only the sound of the highest.
  int level = power / 1000;
  if (level != p->lastPowerLevel) {
    if (f && f->screen && level > p->lastPowerLevel && level >= 0 && level < FIGHT_POWER_LEVELS) {
      const int *snd = f->screen->powerLevelSnd[level];
      SndPlayVolume(SND_OWNER_NONE, f->screen->sounds, snd[0], snd[1], 100.0);
    }
    // Stored on a fall as well, so reaching the level again sounds again.
    p->lastPowerLevel = level;
  }
}

void ComboAddHits(int s, int hits) {
  FightContext *f = FightContextGet();
  if (!f || !f->screen || s < 1 || s > 2) return;
  ComboState *c = &f->combo[s - 1];
  const FightComboDef *d = &f->screen->combo[s - 1];
  c->total += hits;
  // Only a counter that is fully gone starts from startX; one still on screen carries on from
  // where it is. A single hit adds to the total but shows nothing.
  if (c->displayTimer <= 0 && c->shown == 0) {
    if (c->total < 2) return;
    c->x = d->startX;
  }
  if (c->total > 1) {
    c->displayTimer = d->displayTime;
    // The cap applies to the shown number; the total keeps counting.
    c->shown = c->total < 999 ? c->total : 999;
  }
}

void ComboDraw(int s) {
  FightContext *f = FightContextGet();
  if (!f || !f->screen || s < 1 || s > 2) return;
  ComboState *c = &f->combo[s - 1];
  const FightComboDef *d = &f->screen->combo[s - 1];
  if (c->shown <= 1) return;
  ElemDef counter = d->counter, text = d->text;
  ElemFormatText(counter.text, sizeof counter.text, d->counterTemplate, &c->shown, 1, nullptr, 0);
  ElemFormatText(text.text, sizeof text.text, d->textTemplate, &c->shown, 1, nullptr, 0);
  int shake = 0;
  if (d->counterShake) {
    // Ticks since the last counted hit, as ComboAddHits refills the timer and ComboSlide counts it
    // down. At a game width of 640 the offset is 2 on ticks 1, 3, 5 and 7, and 4 on tick 2.
    int t = d->displayTime - c->displayTimer;
    float unit = f->gameWidth / 320.0f;
    if (t == 2)
      shake = (int)(2 * unit);
    else if (t == 1 || t == 3 || t == 5 || t == 7)
      shake = (int)unit;
  }
  // A font number out of range leaves no font, and the width below then counts as 0.
  Font *cf =
      counter.number >= 0 && counter.number < FONT_LIST_SIZE ? f->screen->fonts[counter.number] : nullptr;
  Font *tf = text.number >= 0 && text.number < FONT_LIST_SIZE ? f->screen->fonts[text.number] : nullptr;
  // Side 1 moves the text right by the counter's width; side 2 moves the counter left by the
  // text's width. Only the counter shakes.
  if (s == 1) {
    int w = cf ? (int)(FontTextWidth(counter.text, cf) * counter.scaleX) : 0;
    ElemDefSpawnOnLayer(-1, &text, c->x + w, d->posY);
    ElemDefSpawnOnLayer(-1, &counter, c->x + shake, d->posY);
  } else {
    int w = tf ? (int)(FontTextWidth(text.text, tf) * text.scaleX) : 0;
    ElemDefSpawnOnLayer(-1, &text, c->x, d->posY);
    ElemDefSpawnOnLayer(-1, &counter, c->x - (w + shake), d->posY);
  }
}

void ComboSlide(int s) {
  FightContext *f = FightContextGet();
  if (!f || !f->screen || s < 1 || s > 2) return;
  ComboState *c = &f->combo[s - 1];
  const FightComboDef *d = &f->screen->combo[s - 1];
  // alive lasts for one call: it is used here and cleared, and must be set again before the next
  // one.
  if (!c->alive) c->total = 0;
  c->alive = 0;
  if (c->displayTimer > 0) {
    int target = d->posX, dist = target - c->x;
    // An eighth of the distance plus 1, so 80 away moves 11. The added 1 lets it finish the last
    // few units, and the clamp keeps it from overshooting.
    int step = (dist < 0 ? -dist : dist) / 8 + 1;
    c->x = dist > 0 ? (c->x + step > target ? target : c->x + step)
                    : (c->x - step < target ? target : c->x - step);
    c->displayTimer--;
  } else if (c->total <= 1 && c->shown) {
    // Reached only when the timer has run out and the total is 1 or less, so a combo still running
    // keeps its counter in place. The way out has a constant speed, 6 a tick at a width of 640.
    int target = d->startX, step = (int)f->gameWidth * 3 / 320;
    if (step < 1) step = 1;
    if (c->x < target)
      c->x = c->x + step > target ? target : c->x + step;
    else if (c->x > target)
      c->x = c->x - step < target ? target : c->x - step;
    // Cleared only at startX, which is the state ComboAddHits looks for when it begins a new
    // counter.
    if (c->x == target) c->shown = 0;
  }
}

void ComboCheckAlive(Player *p) {
  FightContext *f = FightContextGet();
  if (!f || !p || p->side < 1 || p->side > 2) return;
  int alive = 0;
  if (p->targets) {
    for (void *r = SlotTableFirst(p->targets); r; r = SlotTableNext(p->targets)) {
      const Player *t = ((TargetEntry *)r)->target;
      // A target in a hit state keeps the combo going, except one that is past its first tick in
      // state 5150.
      if (t && t->moveType == MOVETYPE_H && !(t->stateno == 5150 && t->stateTime > 0)) alive = 1;
    }
  }
  if (p->hitDef.active && p->hitDef.reversalAttr != 0) alive = 1;  // a ReversalDef waiting
  // Sets the flag but never clears it, so one player without targets cannot end the combo of a
  // partner on the same side.
  if (alive)
    f->combo[p->side - 1].alive = 1;
  else
    p->hitCounters[2] = 0;
}

void LifebarDrawLayer(int layer) {
  FightContext *f = FightContextGet();
  if (!f || !f->screen) return;
  FightScreen *fs = f->screen;
  // Slots 0 and 1 hold the two sides and slots 2 and 3 their partners, which stay null unless the
  // side is in the simul layout.
  const FightBarDef *bars[4] = {};
  for (int side = 0; side < 2; side++) {
    int lay = Layout(f, side);
    bars[side] = lay == 2 ? &fs->simulLifebar[side] : lay == 1 ? &fs->turnsLifebar[side] : &fs->lifebar[side];
    if (lay == 2) bars[side + 2] = &fs->simulLifebar[side + 2];
    for (int k = 0; k < 4; k += 2) {
      const FightBarDef *b = bars[side + k];
      if (b)
        for (int i = 0; i < FIGHT_BAR_BGS; i++) ElemDefSpawnOnLayer(layer, &b->bg[i], b->posX, b->posY);
    }
  }
  for (int n = 1; n <= 4; n++)
    if (bars[n - 1] && FightPlayer(n)) LifebarDrawLife(FightPlayer(n), bars[n - 1], layer);
  for (int n = 1; n <= 2; n++) {
    const FightBarDef *b = &fs->powerbar[n - 1];
    for (int i = 0; i < FIGHT_BAR_BGS; i++) ElemDefSpawnOnLayer(layer, &b->bg[i], b->posX, b->posY);
    Player *p = FightPlayer(n);
    if (!p) continue;
    LifebarDrawBar(n, p, b->posX + b->rangeX1, b->posX + b->rangeX2, layer);
    // Uses the displayed power, so the number changes along with the bar.
    SpawnNumber(&b->counter, layer, b->posX, b->posY, p->displayedPower / 1000);
  }
  DrawTeammates(f, layer);
  for (int n = 1; n <= 4; n++) {
    Player *p = FightPlayer(n);
    int side = SideOf(n);
    if (!p || (n > 2 && Layout(f, side) != 2)) continue;
    int lay = Layout(f, side);
    // The simul tables are indexed by player, the other two by side.
    const FightFaceDef *fd = lay == 2   ? &fs->simulFace[n - 1]
                             : lay == 1 ? &fs->turnsFace[side]
                                        : &fs->face[side];
    for (int i = 0; i < FIGHT_BAR_BGS; i++) ElemDefSpawnOnLayer(layer, &fd->bg[i], fd->posX, fd->posY);
    if (fd->face.kind != ELEMDEF_NONE && fd->face.layer == layer && p->def) {
      // The face comes from the fighter's own sprites, drawn at its own scale and removed at once.
      ElemDef face = fd->face;
      int i = ElemDefSpawn(fs->sysElems, &face, p->sprites, p->def->anims, fs->fonts, fd->posX, fd->posY);
      if (i >= 0) {
        float cs = p->def->coordMap.xScale > 0 ? p->def->coordMap.xScale : 1.0f;
        ElemScale(i, Scale(f), cs / Scale(f));
        ElemDrawOnce(fs->sysElems, i);
        ElemRemove(fs->sysElems, i);
      }
    }
  }
  // Comes after the faces so that the marks lie over them.
  DrawTeammateKOs(f, layer);
  for (int n = 1; n <= 4; n++) {
    Player *p = FightPlayer(n);
    int side = SideOf(n);
    if (!p || (n > 2 && Layout(f, side) != 2)) continue;
    int lay = Layout(f, side);
    const FightNameDef *nd = lay == 2   ? &fs->simulName[n - 1]
                             : lay == 1 ? &fs->turnsName[side]
                                        : &fs->name[side];
    ElemDefSpawnOnLayer(layer, &nd->bg, nd->posX, nd->posY);
    ElemDef name = nd->name;
    // The precision limits the name to 63 characters.
    snprintf(name.text, sizeof name.text, "%.63s", DisplayName(p));
    ElemDefSpawnOnLayer(layer, &name, nd->posX, nd->posY);
  }
  const FightTimeDef *td = &fs->time;
  ElemDefSpawnOnLayer(layer, &td->bg, td->posX, td->posY);
  ElemDef timer = td->counter;
  // A timer of 3599 at 60 frames per count shows 59. A framesPerCount of 0 or less avoids the
  // division and leaves the layout's own text. Without a round, or with a negative timer, a single
  // character replaces the number.
  if (f->round && f->round->timer >= 0) {
    if (td->framesPerCount > 0)
      snprintf(timer.text, sizeof timer.text, "%i", f->round->timer / td->framesPerCount);
  } else {
    snprintf(timer.text, sizeof timer.text, "%c", 111);
  }
  ElemDefSpawnOnLayer(layer, &timer, td->posX, td->posY);
  if (!f->round) return;
  for (int side = 0; side < 2; side++) {
    const FightWinIconDef *wd = &fs->winIcon[side];
    int wins = f->round->wins[side];
    // With useIconUpTo at 4, a fifth win replaces the row of icons by one background and a number.
    if (wins > fs->useIconUpTo) {
      ElemDefSpawnOnLayer(layer, &wd->bg0, wd->posX, wd->posY);
      SpawnNumber(&wd->counter, layer, wd->posX, wd->posY, wins);
      continue;
    }
    int toWin = fs->round.matchWins < fs->useIconUpTo ? fs->round.matchWins : fs->useIconUpTo;
    for (int i = 0; i < toWin; i++)
      ElemDefSpawnOnLayer(layer, &wd->bg0, wd->posX + i * wd->iconOffsetX, wd->posY + i * wd->iconOffsetY);
    // Bounded by the size of the stored win records as well. A perfect win draws its icon over the
    // one for the kind of win.
    for (int i = 0; i < wins && i < ROUND_WIN_ICONS; i++) {
      int x = wd->posX + i * wd->iconOffsetX, y = wd->posY + i * wd->iconOffsetY;
      int kind = f->round->winKind[side][i];
      if (kind >= 0 && kind < WINICON_KIND_COUNT) ElemDefSpawnOnLayer(layer, &wd->icons[kind], x, y);
      if (f->round->perfect[side][i] == WINICON_PERFECT)
        ElemDefSpawnOnLayer(layer, &wd->icons[WINICON_PERFECT], x, y);
    }
  }
}

void LifebarRoundTick(void) {
  FightContext *f = FightContextGet();
  if (!f || !f->screen || !f->round) return;
  FightScreen *fs = f->screen;
  const FightRoundDef *rd = &fs->round;
  const RoundBlock *r = f->round;
  int x = rd->posX, y = rd->posY;
  // The messages start on an exact counter value, so this has to run once on every tick; a tick
  // left out can lose one.
  if (r->state == ROUND_INTRO && r->introCounter == rd->roundTime + 2 && !f->demo) {
    // Rounds 1 to 9 have an element of their own, and the default element with the number filled
    // in is spawned as well.
    if (r->roundNo >= 1 && r->roundNo < 10) ElemDefSpawnFight(&rd->round[r->roundNo - 1], x, y);
    ElemDef d = rd->roundDefault;
    ElemFormatText(d.text, sizeof d.text, rd->roundDefault.text, &r->roundNo, 1, nullptr, 0);
    ElemDefSpawnFight(&d, x, y);
  }
  if (r->state == ROUND_FIGHT && r->stateTime == rd->fightTime + 1 && !f->demo)
    ElemDefSpawnFight(&rd->fight, x, y);
  if (r->state == ROUND_WIN_POSES && r->stateTime == rd->winTime + 1) {
    const char *names[2];
    if (r->winner == 1 || r->winner == 2) {
      // The winner's partner is two player numbers up, so 1 pairs with 3. If present, the text for
      // two names is used.
      Player *a = FightPlayer(r->winner), *b = FightPlayer(r->winner + 2);
      names[0] = DisplayName(a);
      names[1] = DisplayName(b);
      const ElemDef *def = b ? &rd->win2 : &rd->win;
      ElemDef d = *def;
      ElemFormatText(d.text, sizeof d.text, def->text, nullptr, 0, names, b ? 2 : 1);
      ElemDefSpawnFight(&d, x, y);
    } else if (r->endKind == ROUND_END_TIMEOVER) {
      // Without a winner only a time over brings up a text here.
      names[0] = DisplayName(FightPlayer(2));
      ElemDef d = rd->draw;
      ElemFormatText(d.text, sizeof d.text, rd->draw.text, nullptr, 0, names, 1);
      ElemDefSpawnFight(&d, x, y);
    }
  }
  // Ticks since the round ended, carried on into the win poses through overTimeCopy. With 30 there
  // and koTime at 34, the message comes at tick 5 of the poses.
  int since = r->state == ROUND_OVER        ? r->stateTime
              : r->state == ROUND_WIN_POSES ? r->overTimeCopy + r->stateTime
                                            : -1;
  if (since >= 0 && since == rd->koTime + 1) {
    const ElemDef *d = r->endKind == ROUND_END_KO         ? &rd->ko
                       : r->endKind == ROUND_END_DKO      ? &rd->dko
                       : r->endKind == ROUND_END_TIMEOVER ? &rd->to
                                                          : nullptr;
    if (d) ElemDefSpawnFight(d, x, y);
  }
  // Only the drawing is left out on a skipped frame; the spawns above still happen, so no message
  // is lost.
  if (!f->frameSkipped) ElemListDrawLayer(fs->sysElems, -1);
}
