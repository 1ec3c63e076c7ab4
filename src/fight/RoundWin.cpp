// Win kinds for the win icons, the life a winning team gets back between
// rounds, and the small ticks of the result screens and the demo's fight.
#include <cstdio>
#include <cstring>

#include "characters/Player.h"
#include "characters/Team.h"
#include "core/Log.h"
#include "fight/Elem.h"
#include "fight/FightScreen.h"
#include "fight/Round.h"
#include "fight/RoundLocal.h"
#include "graphics/PalFX.h"
#include "graphics/Palette.h"

namespace {

// The current win count is the index of the icon for the win about to be added, so this must run
// before CountWin: with 1 win, entry 1 is written. Refusing the round-over state keeps later hits
// from replacing the icon.
void StoreKind(RoundBlock *r, int side, int kind) {
  if (side < 1 || side > 2) return;
  int i = r->wins[side - 1];
  if (i < 0 || i >= ROUND_WIN_ICONS || r->state == ROUND_OVER) return;
  r->winKind[side - 1][i] = kind;
  r->perfect[side - 1][i] = TeamIsPerfect(side) ? WINICON_PERFECT : -1;
}

// The masks overlap, so the order of the tests decides: 0x80 is in the first two and gives a
// throw, and 0x100 is in the first and third and gives a throw too.
int KindOfAttr(int attr) {
  if (attr & 0x1c0) return WINICON_THROW;
  if (attr & 0x490) return WINICON_SPECIAL;
  if (attr & 0x920) return WINICON_HYPER;
  return WINICON_NORMAL;
}

// Phases 0..2 of a result screen; 1 once the fade-out ended.
int ResultPhaseStep(RoundFlow *f) {
  RoundResultScreen *s = &f->result;
  int times[3] = {s->fadeInTime, s->displayTime, s->fadeOutTime};
  if (s->phase >= 3) return 1;
  int t = times[s->phase];
  // A call moves on by one phase at most. The end loop hook runs once, on the step into phase 3;
  // later calls return at the top.
  if (s->count >= t) {
    s->phase++;
    s->count = 0;
    if (s->phase >= 3) {
      RoundBrightness(f, 0);
      s->done = 1;
      if (f->hooks.endLoop) f->hooks.endLoop();
      return 1;
    }
    t = times[s->phase];
  }
  // A fade of no time is already complete.
  if (s->phase == 0) RoundBrightness(f, t > 0 ? s->count * 256 / t : 256);
  if (s->phase == 2) RoundBrightness(f, t > 0 ? 256 - s->count * 256 / t : 0);
  return 0;
}

// The fight's own palettes (a first mask word set) at half their colour behind the result text.
void DarkenPalettes(void) {
  PalFXList *list = PalFXListGet();
  for (int i = 0; list && i < list->count; i++)
    if (list->entries[i].mask[0] != 0) PaletteMulEffect(list->entries[i].palette, 128, 128, 128);
}

void ResultTick(RoundFlow *f, const char *text) {
  ResultPhaseStep(f);
  if (f->hooks.darkenPalettes)
    f->hooks.darkenPalettes();
  else
    DarkenPalettes();
  ElemDef *def = f->result.text;
  if (def && f->hooks.spawnMotifText) {
    if (text) {
      // The text is swapped in for the one call and then put back, because SurvivalResultsTick
      // reads the same field as its format on the next tick.
      char saved[sizeof def->text];
      memcpy(saved, def->text, sizeof saved);
      snprintf(def->text, sizeof def->text, "%s", text);
      f->hooks.spawnMotifText(def);
      memcpy(def->text, saved, sizeof saved);
    } else {
      f->hooks.spawnMotifText(def);
    }
  }
  f->result.count++;
}

// The players name the winner first.
void RecordFromPlayers(int winnerSide, int loserSide, int attr) {
  WinIconRecord(loserSide, winnerSide, attr);
}

}  // namespace

void RoundInstallPlayerHooks(PlayerSlots *slots) {
  if (!slots) return;
  slots->hooks.winIconRecord = RecordFromPlayers;
  slots->hooks.winIconSet = WinIconSet;
}

// Kind -1 means that the kind is worked out from attr.
void WinIconSet(int kind, int side, int attr) {
  RoundFlow *f = RoundFlowGet();
  if (!f || !f->round) return;
  StoreKind(f->round, side, kind == -1 ? KindOfAttr(attr) : kind);
}

void WinIconRecord(int koSide, int attackerSide, int attr) {
  RoundFlow *f = RoundFlowGet();
  if (!f || !f->round) return;
  // A KO by the player's own side gives the icon to the other side, as a teammate kill.
  if (koSide == attackerSide)
    StoreKind(f->round, koSide == 1 ? 2 : 1, WINICON_TEAMMATE);
  else
    WinIconSet(-1, attackerSide, attr);
}

// Helpers are ignored, and a side with no active main player also counts as perfect.
int TeamIsPerfect(int side) {
  RoundFlow *f = RoundFlowGet();
  if (!f || !f->players) return 0;
  PlayerSlots *s = f->players;
  for (int i = 1; i <= s->slotCount; i++) {
    const Player *p = s->players[i];
    if (PlayerIsActive(p) && !p->helper && p->side == side && p->life < p->lifeMax) return 0;
  }
  return 1;
}

// The result is in thousandths of full life. With 3000 fighting ticks at 60 per count, t is 0.5;
// an opposing life ratio of 0.5 at weight 0.5 gives 0.75; a bonus of 400 and a base of 50 then
// make 0.75 * 200 + 50 = 200. From 100 counts on only the base is left.
int SurvivalLifeFraction(int i) {
  RoundFlow *f = RoundFlowGet();
  if (!f || !f->round || !f->teams || i < 0 || i > 1) return 0;
  int perCount = f->framesPerCount > 0 ? f->framesPerCount : 1;
  float t = (100 - f->round->fightingTime / perCount) / 100.0f;
  if (t < 0) t = 0;
  const TeamSide *side = &f->teams->sides[i];
  float x = f->teams->sides[1 - i].avgLifeRatio;
  float a = side->lifeRefillWeight, b = side->lifeRefillBonus;
  return (int)((x * a + (1 - a)) * (b * t) + side->lifeRefillBase);
}

int WinScreenTick(void) {
  RoundFlow *f = RoundFlowGet();
  if (!f) return 0;
  ResultTick(f, nullptr);
  return 0;
}

int SurvivalResultsTick(void) {
  RoundFlow *f = RoundFlowGet();
  if (!f || !f->round) return 0;
  char text[65] = "";
  if (f->result.text) {
    // A human side outside 1..2 falls back to side 1, which keeps the index into wins valid.
    int h = f->humanSide >= 1 && f->humanSide <= 2 ? f->humanSide : 1;
    int wins = f->round->wins[h - 1];
    ElemFormatText(text, sizeof text, f->result.text->text, &wins, 1, nullptr, 0);
  }
  ResultTick(f, text);
  return 0;
}

int DemoFightEndTick(void) {
  RoundFlow *f = RoundFlowGet();
  if (!f || !f->round || !f->demo || f->round->state != ROUND_FIGHT) return 0;
  int t = f->demoTick, end = f->fightEndTime;
  // Fades over the last 120 ticks: with the end at 600, tick 540 gives 128.
  if (t >= end - 120) RoundBrightness(f, (end - t) * 256 / 120);
  if (t >= end) {
    if (f->hooks.endLoop) f->hooks.endLoop();
    if (++f->demoFightCount >= f->demoFightLimit) {
      f->demoFightCount = 0;
      f->demoTitleFlag = 0;
    }
    f->demoTick++;
    return 1;
  }
  f->demoTick++;
  return 0;
}
