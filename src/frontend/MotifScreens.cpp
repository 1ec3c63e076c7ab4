// The per-screen groups of the screen pack (step 11 of its load).
#include <cstdio>
#include <cstring>

#include "core/Log.h"
#include "core/TxtParse.h"
#include "frontend/Motif.h"
#include "frontend/SelectInfo.h"

// Indexed by MotifMenuItem. ReadTitle pairs each suffix with the label at the same index in
// kItemDefaults, so a new item needs an entry in both tables at the same place.
const char *const MotifMenuItemNames[MOTIF_ITEM_COUNT] = {
    "arcade",       "versus",   "teamarcade", "teamversus", "teamcoop", "survival",
    "survivalcoop", "training", "watch",      "options",    "exit"};
static_assert(sizeof MotifMenuItemNames / sizeof MotifMenuItemNames[0] == MOTIF_ITEM_COUNT,
              "one name per item");

namespace {

// The labels shown when the screen pack has no "menu.itemname" key for an item.
const char *const kItemDefaults[MOTIF_ITEM_COUNT] = {
    "Arcade",         "VS Mode",  "Team Arcade", "Team Versus", "Team Co-op", "Survival",
    "Survival Co-op", "Training", "Watch",       "Options",     "Exit"};

// Like Int below, this writes straight into the caller's fields, so a default has to be stored
// there before the call.
void Pair(TxtParseFile *f, const char *key, int *a, int *b) { TxtParseGetValues(f, key, "%i,%i", a, b); }

void Int(TxtParseFile *f, const char *key, int *out) { TxtParseGetValues(f, key, "%i", out); }

void Sound(TxtParseFile *f, const char *key, MotifSound *out) {
  // The number is zeroed first, so a key that gives just a group ends up with number 0.
  out->number = 0;
  TxtGetIntPairDefault(&out->group, &out->number, f, key);
}

// dst must hold PATH_MAX_LEN bytes. It is emptied first, so a missing key gives an empty path.
void Raw(TxtParseFile *f, const char *key, char *dst) {
  dst[0] = '\0';
  TxtParseGetStringBuf(key, f, dst, PATH_MAX_LEN);
}

// Besides logging, this selects the group that the key reads after it work on, so it must come
// right before the matching Read function.
int Begin(TxtParseFile *f, const char *group) {
  LogPrintf("  Load [%s]...", group);
  return TxtParseFindGroup(f, group) >= 0;
}

void ReadTitle(TxtParseFile *f, MotifTitleInfo *t) {
  *t = MotifTitleInfo{};
  // Defaults go in after the block is zeroed and before the keys are read; fields without a line
  // here default to 0.
  t->menuPosX = 159;
  t->menuPosY = 158;
  t->itemSpacingY = 13;
  t->windowMarginTop = 12;
  t->windowMarginBottom = 8;
  t->visibleItems = 5;
  t->boxCursorVisible = 1;
  const int coords[4] = {-32, -10, 32, 2};
  memcpy(t->boxCursorCoords, coords, sizeof coords);
  Int(f, "fadein.time", &t->fadeInTime);
  Int(f, "fadeout.time", &t->fadeOutTime);
  // Fades last at least one tick: a missing key leaves 0 from the reset, and 0 or a negative value
  // is raised to 1.
  if (t->fadeInTime < 1) t->fadeInTime = 1;
  if (t->fadeOutTime < 1) t->fadeOutTime = 1;
  Pair(f, "menu.pos", &t->menuPosX, &t->menuPosY);
  MotifFontRefParse(&t->itemFont, f, "menu.item.font");
  MotifFontRefParse(&t->itemActiveFont, f, "menu.item.active.font");
  Pair(f, "menu.item.spacing", &t->itemSpacingX, &t->itemSpacingY);
  for (int i = 0; i < MOTIF_ITEM_COUNT; i++) {
    // The longest key, "menu.itemname.survivalcoop", has 26 characters and fits easily.
    char key[48];
    snprintf(key, sizeof key, "menu.itemname.%s", MotifMenuItemNames[i]);
    // The default label goes in first and is replaced when the key exists. Testing for the key
    // itself, not for its text, is what tells an absent key from one with an empty value.
    snprintf(t->itemNames[i], MOTIF_NAME_SIZE, "%s", kItemDefaults[i]);
    // an empty value names the item "" (the title screen hides it)
    if (TxtParseGetValue(f, key)) TxtGetParamCopy(f, key, MOTIF_NAME_SIZE - 1, t->itemNames[i]);
  }
  Pair(f, "menu.window.margins.y", &t->windowMarginTop, &t->windowMarginBottom);
  Int(f, "menu.window.visibleitems", &t->visibleItems);
  Int(f, "menu.boxcursor.visible", &t->boxCursorVisible);
  TxtParseGetValues(f, "menu.boxcursor.coords", "%i,%i,%i,%i", &t->boxCursorCoords[0], &t->boxCursorCoords[1],
                    &t->boxCursorCoords[2], &t->boxCursorCoords[3]);
  Sound(f, "cursor.move.snd", &t->cursorMoveSnd);
  Sound(f, "cursor.done.snd", &t->cursorDoneSnd);
  Sound(f, "cancel.snd", &t->cancelSnd);
}

void ReadOption(TxtParseFile *f, MotifOptionInfo *o) {
  *o = MotifOptionInfo{};
  Sound(f, "cursor.move.snd", &o->cursorMoveSnd);
  Sound(f, "cursor.done.snd", &o->cursorDoneSnd);
  Sound(f, "cancel.snd", &o->cancelSnd);
  ElemDefParse("title", &o->title, f);
}

// The versus portraits: an element, or sprite 9000,1 placed by "p%i.pos".
void ReadVSPortrait(TxtParseFile *f, int side, ElemDef *def) {
  char name[8], key[24];
  snprintf(name, sizeof name, "p%i", side + 1);
  ElemDefParse(name, def, f);
  // An element defined by the pack wins; the fallback below applies when ElemDefParse found none.
  if (def->kind != ELEMDEF_NONE) return;
  def->kind = ELEMDEF_SPRITE;
  def->number = 9000;
  def->subNumber = 1;
  // The second side is mirrored, so both portraits use the same sprite yet look in opposite
  // directions.
  def->facing = side == 0 ? 1 : -1;
  // Set to 1 before "p%i.scale" is read; a missing key would otherwise leave the portrait without
  // a usable scale.
  def->scaleX = def->scaleY = 1.0f;
  snprintf(key, sizeof key, "%s.scale", name);
  TxtParseGetValues(f, key, "%f,%f", &def->scaleX, &def->scaleY);
  snprintf(key, sizeof key, "%s.pos", name);
  Pair(f, key, &def->offsetX, &def->offsetY);
}

void ReadVS(TxtParseFile *f, MotifVSScreen *v) {
  *v = MotifVSScreen{};
  v->time = 150;
  Int(f, "time", &v->time);
  Int(f, "fadein.time", &v->fadeInTime);
  Int(f, "fadeout.time", &v->fadeOutTime);
  for (int side = 0; side < 2; side++) {
    char key[32];
    ReadVSPortrait(f, side, &v->p[side]);
    snprintf(key, sizeof key, "p%i.name.offset", side + 1);
    Pair(f, key, &v->nameOffsetX[side], &v->nameOffsetY[side]);
    // Written to the same fields as "name.offset" and read after it, so "name.pos" wins when a
    // pack has both: offset 10,20 with pos 30,40 gives 30,40.
    snprintf(key, sizeof key, "p%i.name.pos", side + 1);
    Pair(f, key, &v->nameOffsetX[side], &v->nameOffsetY[side]);
    snprintf(key, sizeof key, "p%i.name.font", side + 1);
    MotifFontRefParse(&v->nameFont[side], f, key);
    snprintf(key, sizeof key, "p%i.name.spacing", side + 1);
    Pair(f, key, &v->nameSpacingX[side], &v->nameSpacingY[side]);
  }
  ElemDefParse("match", &v->match, f);
}

void ReadVictory(TxtParseFile *f, MotifVictoryScreen *v) {
  *v = MotifVictoryScreen{};
  // Reached when the group exists. The screen still stays off without an "enabled" key, because
  // the reset leaves that field 0.
  v->time = 150;
  Int(f, "enabled", &v->enabled);
  Int(f, "time", &v->time);
  Int(f, "fadein.time", &v->fadeInTime);
  Int(f, "fadeout.time", &v->fadeOutTime);
  ElemDefParse("p1", &v->p1, f);
  Pair(f, "p1.name.offset", &v->nameOffsetX, &v->nameOffsetY);
  MotifFontRefParse(&v->nameFont, f, "p1.name.font");
  Pair(f, "p1.name.spacing", &v->nameSpacingX, &v->nameSpacingY);
  ElemDefParse("winquote", &v->winQuote, f);
}

// The block is not reset here, since that would wipe the -1 that MotifLoadScreens stores in
// titleWaitTime; a missing key leaves its field as it was.
void ReadDemo(TxtParseFile *f, MotifDemoMode *d) {
  Int(f, "enabled", &d->enabled);
  // Needs "enabled" read first. While the demo is off, the wait time keeps its -1, meaning no
  // demo, whatever the pack says.
  if (d->enabled) Int(f, "title.waittime", &d->titleWaitTime);
  Int(f, "select.enabled", &d->selectEnabled);
  Int(f, "vsscreen.enabled", &d->vsScreenEnabled);
  Int(f, "fight.endtime", &d->fightEndTime);
  Int(f, "fight.playbgm", &d->fightPlayBgm);
  Int(f, "fight.stopbgm", &d->fightStopBgm);
  Int(f, "fight.bars.display", &d->fightBarsDisplay);
  Int(f, "intro.waitcycles", &d->introWaitCycles);
  Int(f, "debuginfo", &d->debugInfo);
}

void ReadContinue(TxtParseFile *f, MotifContinueScreen *c) {
  *c = MotifContinueScreen{};
  // The default position, set after the reset and replaced by the "pos" key.
  c->posX = 159;
  c->posY = 40;
  Int(f, "enabled", &c->enabled);
  Raw(f, "storyboard", c->storyboard);
  Pair(f, "pos", &c->posX, &c->posY);
  ElemDefParse("continue", &c->continueText, f);
  ElemDefParse("yes", &c->yes, f);
  ElemDefParse("no", &c->no, f);
  ElemDefParse("yes.active", &c->yesActive, f);
  ElemDefParse("no.active", &c->noActive, f);
}

// Shared by the game over, default ending and end credits groups, which have the same two keys. A
// missing "enabled" leaves the field unchanged, while a missing storyboard empties the path.
void ReadStory(TxtParseFile *f, MotifStoryScreen *s) {
  Int(f, "enabled", &s->enabled);
  Raw(f, "storyboard", s->storyboard);
}

// Does not reset its block, unlike ReadContinue: a number whose key is missing keeps the value it
// had.
void ReadWin(TxtParseFile *f, MotifWinScreen *w) {
  Int(f, "enabled", &w->enabled);
  ElemDefParse("wintext", &w->winText, f);
  Int(f, "fadein.time", &w->fadeInTime);
  Int(f, "pose.time", &w->poseTime);
  Int(f, "fadeout.time", &w->fadeOutTime);
}

void ReadSurvival(TxtParseFile *f, MotifSurvivalResults *s) {
  Int(f, "enabled", &s->enabled);
  ElemDefParse("winstext", &s->winsText, f);
  Int(f, "fadein.time", &s->fadeInTime);
  Int(f, "show.time", &s->showTime);
  Int(f, "fadeout.time", &s->fadeOutTime);
  Int(f, "roundstowin", &s->roundsToWin);
}

}  // namespace

// The title, option, select and versus groups are required, and the first one missing ends the
// load with 0. The groups after them may be absent.
int MotifLoadScreens(TxtParseFile *f, MotifScreens *s) {
  if (!Begin(f, "Title Info")) {
    ErrorTextSet("Can't access [Title Info] group");
    return 0;
  }
  ReadTitle(f, &s->title);
  LogPrintf("OK\n");
  if (!Begin(f, "Option Info")) {
    ErrorTextSet("Can't access [Option Info] group");
    return 0;
  }
  ReadOption(f, &s->option);
  LogPrintf("OK\n");
  if (!Begin(f, "Select Info")) {
    ErrorTextSet("Can't access [Select Info] group");
    return 0;
  }
  // Takes no part of s: SelectLoadInfo gets just the file and reads from the group Begin has
  // selected, so nothing may select another group in between.
  if (!SelectLoadInfo(f)) return 0;
  LogPrintf("OK\n");
  if (!Begin(f, "VS Screen")) {
    ErrorTextSet("Can't access [VS Screen] group\n");
    return 0;
  }
  ReadVS(f, &s->vs);
  LogPrintf("OK\n");
  if (Begin(f, "Victory Screen")) {
    ReadVictory(f, &s->victory);
    LogPrintf("OK\n");
  } else {
    // A missing victory group is logged but is no failure, and its block is left untouched.
    LogPrintf("Couldn't load\n");
  }
  // Stored before the group is looked for, so a pack without [Demo Mode] also ends up with no
  // demo.
  s->demo.titleWaitTime = -1;
  if (TxtParseFindGroup(f, "Demo Mode") >= 0) {
    Begin(f, "Demo Mode");
    ReadDemo(f, &s->demo);
    LogPrintf("OK\n");
  }
  // Lets one loop handle blocks of different types: each entry carries its block as void * and a
  // function that casts it back. The compiler can't check that pair, so the cast in an entry must
  // name the type of the block beside it.
  struct Optional {
    const char *group;
    void (*read)(TxtParseFile *, void *);
    void *block;
  };
  const Optional optional[] = {
      {"Continue Screen", [](TxtParseFile *f, void *b) { ReadContinue(f, (MotifContinueScreen *)b); },
       &s->continueScreen},
      {"Game Over Screen", [](TxtParseFile *f, void *b) { ReadStory(f, (MotifStoryScreen *)b); },
       &s->gameOver},
      {"Win Screen", [](TxtParseFile *f, void *b) { ReadWin(f, (MotifWinScreen *)b); }, &s->win},
      {"Survival Results Screen",
       [](TxtParseFile *f, void *b) { ReadSurvival(f, (MotifSurvivalResults *)b); }, &s->survival},
      {"Default Ending", [](TxtParseFile *f, void *b) { ReadStory(f, (MotifStoryScreen *)b); },
       &s->defaultEnding},
      {"End Credits", [](TxtParseFile *f, void *b) { ReadStory(f, (MotifStoryScreen *)b); }, &s->endCredits},
  };
  for (const Optional &o : optional) {
    // Looked up before Begin, so an absent group leaves no "Load" line in the log. Begin then
    // finds it again and logs it.
    if (TxtParseFindGroup(f, o.group) < 0) continue;
    Begin(f, o.group);
    o.read(f, o.block);
    LogPrintf("OK\n");
  }
  return 1;
}
