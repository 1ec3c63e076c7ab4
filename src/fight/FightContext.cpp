/*
 * Keeps the pointer to the running fight and answers questions about it for code that has no fight
 * block at hand. FightContextSet stores the bare pointer, so the block must stay alive while it is
 * set. The functions that use it read it on each call and fall back to a neutral result without a
 * fight: 0, a scale of 1, or no player. The palette function works the other way round: it is
 * registered as a callback and hands the fight's sprite sets to the palette list.
 */
#include "fight/FightContext.h"

#include "characters/Player.h"
#include "characters/Team.h"
#include "fight/FightScreen.h"
#include "fight/Round.h"
#include "fight/Stage.h"
#include "graphics/PalFX.h"
#include "graphics/render/Font.h"
#include "graphics/scene/BG.h"

const char *const FightPauseKindNames[FIGHT_PAUSE_KIND_COUNT] = {"none", "pause", "superpause"};
const char *const RoundStateKindNames[ROUND_STATE_KIND_COUNT] = {"fade-in", "intro", "fight", "round over",
                                                                 "win poses"};
const char *const RoundEndKindNames[ROUND_END_KIND_COUNT] = {"none", "KO", "double KO", "time over"};

namespace {
FightContext *gFight;
}

void FightContextSet(FightContext *ctx) { gFight = ctx; }

FightContext *FightContextGet(void) { return gFight; }

int FightRandom(void) {
  FightContext *f = gFight;
  if (!f) return 0;
  if (f->random) return f->random();
  // A small LCG stands in until the match stream is handed over.
  f->randomState = f->randomState * 1103515245u + 12345u;
  // Takes bits 16 to 30, so the result is 0 to 32767 and never negative. The low bits of such a
  // generator repeat after short cycles.
  return (int)((f->randomState >> 16) & 0x7fff);
}

float FightStageScale(void) {
  FightContext *f = gFight;
  if (!f || !f->stage) return 1.0f;
  float s = f->stage->settings.toGame.xScale;
  // Callers multiply by this, so a zero or negative scale is replaced by 1.
  return s > 0 ? s : 1.0f;
}

float CameraViewX(void) {
  FightContext *f = gFight;
  return f ? f->camera.x + f->camera.viewOffsetX * FightStageScale() : 0.0f;
}

float CameraViewY(void) {
  FightContext *f = gFight;
  return f ? f->camera.y + f->camera.viewOffsetY * FightStageScale() : 0.0f;
}

float FightCharScale(const Player *p) {
  return p && p->def && p->def->coordMap.xScale > 0 ? p->def->coordMap.xScale : 1.0f;
}

Player *FightPlayer(int n) {
  FightContext *f = gFight;
  // Slots count from 1 and slotCount is itself a valid slot, hence the upper test with > and the
  // loops with <=.
  if (!f || !f->players || n < 1 || n > f->players->slotCount) return nullptr;
  Player *p = f->players->players[n];
  return PlayerIsActive(p) ? p : nullptr;
}

Player *FightPlayerById(int id) {
  FightContext *f = gFight;
  if (!f || !f->players) return nullptr;
  for (int i = 1; i <= f->players->slotCount; i++) {
    Player *p = f->players->players[i];
    if (PlayerIsActive(p) && p->id == id) return p;
  }
  return nullptr;
}

void FightPalFXSources(void) {
  FightContext *f = gFight;
  if (!f) return;
  if (f->players) {
    for (int i = 1; i <= f->players->slotCount; i++) {
      Player *p = f->players->players[i];
      if (!p) continue;
      const int *m = p->palFXMask;
      // The five mask words tell which owners' effects reach this palette. A player with all five
      // at 0 is left out.
      if (m[0] || m[1] || m[2] || m[3] || m[4]) PalFXListAddSet(p->ownSprites, m[0], m[1], m[2], m[3], m[4]);
    }
  }
  if (f->stage && f->stage->bg) PalFXListAddSet(f->stage->bg->sprites, PALFX_MASK_STAGE, 0, 0, 0, 0);
  FightScreen *fs = f->screen;
  if (!fs) return;
  PalFXListAddSet(fs->sprites, PALFX_MASK_SCREEN, 0, 0, 0, 0);
  RoundFlow *flow = RoundFlowGet();
  if (flow && flow->teams)
    for (auto &sideFaces : flow->teams->turnsFaces)
      for (SpriteSet *face : sideFaces)
        if (face) PalFXListAddSet(face, PALFX_MASK_SCREEN, 0, 0, 0, 0);
  PalFXListAddSet(fs->fxSprites, PALFX_MASK_EFFECTS, 0, 0, 0, 0);
  for (Font *font : fs->fonts)
    if (font && font->glyphs) PalFXListAddSet(font->glyphs, PALFX_MASK_FONTS, 0, 0, 0, 0);
}

void FightInstallPalFXSources(void) { PalFXListSetSources(FightPalFXSources); }
