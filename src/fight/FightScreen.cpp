/*
 * Turns a fight-screen definition file into a filled FightScreen. FightLoadData empties the block
 * and opens the file, ReadFiles loads the sprites, sounds, animations and fonts, and ReadLayout
 * goes through the layout groups, with a FightLoader carrying the open file and its folder between
 * them. The parser works on a selected group, so a reader must select its own before asking for
 * keys. The first failure ends the load, and FightLoadData then frees whatever had already been
 * stored in the block. The two element lists come last, once the file is closed.
 */
#include "fight/FightScreen.h"

#include <cstdio>
#include <cstring>

#include "audio/SoundFile.h"
#include "core/Log.h"
#include "core/Path.h"
#include "core/StrUtil.h"
#include "core/TxtParse.h"
#include "graphics/Anim.h"
#include "graphics/Sff.h"
#include "graphics/Sprite.h"

// ReadWinIcons stores each icon at its index in this table, so the order must stay that of
// FightWinIconKind.
const char *const FightWinIconKindNames[WINICON_KIND_COUNT] = {"n",     "s",       "h",        "c",      "t",
                                                               "throw", "suicide", "teammate", "perfect"};

namespace {

// Loader state, so that nothing of a load lives in statics.
struct FightLoader {
  FightScreen *fs;
  const FightLoadEnv *env;
  TxtParseFile *file;
  char dir[PATH_MAX_LEN];  // the fight-screen file's folder
};

// Reads name's element keys, name built from a literal format of ours.
void ReadElem(FightLoader *ld, ElemDef *def, const char *fmt, int n) {
  // fmt takes exactly one integer: "p%i.mid" with n = 2 reads the keys under "p2.mid".
  char name[128];
  snprintf(name, sizeof name, fmt, n);
  ElemDefParse(name, def, ld->file);
}

// Sets no default of its own; the block was zeroed before the load, so that is what a pair starts
// from.
void ReadPair(FightLoader *ld, const char *fmt, int n, int *a, int *b) {
  char key[128];
  snprintf(key, sizeof key, fmt, n);
  TxtParseGetValues(ld->file, key, "%i,%i", a, b);
}

void ReadSound(TxtParseFile *file, const char *key, int *snd) {
  // Set first because a zeroed pair would name sound 0,0 instead of none.
  snd[0] = snd[1] = -1;
  TxtParseGetValues(file, key, "%i,%i", &snd[0], &snd[1]);
}

// 1 when the key of fmt, n exists.
int HasKey(FightLoader *ld, const char *fmt, int n) {
  char key[128];
  snprintf(key, sizeof key, fmt, n);
  return TxtParseGetValue(ld->file, key) != nullptr;
}

// How one [Files] entry loads: the loaded object, or NULL.
typedef void *(*FilesLoadFn)(const char *path);
// These give the typed loaders the single signature LoadFilesEntry takes; ReadFiles casts each
// result back to its own type.
void *LoadSprites(const char *path) { return SffLoadFile(path); }
void *LoadAnims(const char *path) { return AnimLoadFile(path); }
void *LoadSounds(const char *path) { return SoundLoadFile(path); }

// One required [Files] key: found relative to the file's folder and loaded.
// Sound files are named even with sound off, but then never looked for.
int LoadFilesEntry(FightLoader *ld, const char *key, FilesLoadFn load, void **out) {
  const char *name = TxtParseGetValue(ld->file, key);
  if (!name) {
    ErrorTextSetf("Can't read Files|%s", key);
    return 0;
  }
  // Counts as success with *out untouched, so the sound set stays at the NULL that ReadFiles
  // started it with.
  if (load == LoadSounds && !ld->env->soundOn) return 1;
  char path[PATH_MAX_LEN];
  if (!FileFind(name, path, nullptr, ld->dir)) return 0;
  *out = load(path);
  if (!*out) {
    ErrorTextSetf("Can't load %s", name);
    return 0;
  }
  return 1;
}

int ReadFiles(FightLoader *ld) {
  FightScreen *fs = ld->fs;
  LogPrintf("    Reading [Files]...");
  if (TxtParseFindGroup(ld->file, "Files") < 0) {
    ErrorTextSet("Missing files info");
    return 0;
  }
  // NULL at the start because LoadFilesEntry can return without writing its result.
  void *sprites = nullptr, *sounds = nullptr, *fxSprites = nullptr, *fxAnims = nullptr, *common = nullptr;
  int ok = LoadFilesEntry(ld, "sff", LoadSprites, &sprites);
  // Each result goes into the block before the next entry is tried, even after a failure, so that
  // FightScreenFree can release a half-finished load.
  fs->sprites = (SpriteSet *)sprites;
  // Once one entry has failed, the && skips the later ones, which keeps the first error message
  // and leaves their pointers NULL.
  ok = ok && LoadFilesEntry(ld, "snd", LoadSounds, &sounds);
  fs->sounds = (SoundSet *)sounds;
  ok = ok && LoadFilesEntry(ld, "fightfx.sff", LoadSprites, &fxSprites);
  fs->fxSprites = (SpriteSet *)fxSprites;
  ok = ok && LoadFilesEntry(ld, "fightfx.air", LoadAnims, &fxAnims);
  fs->fxAnims = (AnimSet *)fxAnims;
  ok = ok && LoadFilesEntry(ld, "common.snd", LoadSounds, &common);
  fs->commonSounds = (SoundSet *)common;
  if (!ok) return 0;
  LogPrintf("OK\n");

  LogPrintf("    Loading fonts...");
  // The folders offered for the font names, beginning with the file's own; NULL ends the list.
  const char *folders[] = {ld->dir, FileFindGetMotifDir(), "./", "data/", "font/", nullptr};
  FontLoadList(fs->fonts, ld->file, folders);
  LogPrintf("OK\n");

  LogPrintf("    Load fight anim...");
  // A file without actions of its own is accepted and leaves anims NULL. If it has some, failing
  // to parse them fails the load.
  if (TxtParseCountGroups(ld->file, "begin action ") > 0) {
    fs->anims = AnimParseActions(ld->file);
    if (!fs->anims) {
      ErrorTextSet(LibErrorTextGet());
      ErrorTextAppend("\nError loading anim in Files");
      return 0;
    }
  }
  // The scale needs a value here because the block is zeroed and the "fightfx" group may be
  // absent.
  fs->fxScale = 1.0f;
  if (TxtParseFindGroupExact("fightfx", ld->file) >= 0) TxtParseGetFloat("scale", ld->file, &fs->fxScale);
  LogPrintf("OK\n");
  return 1;
}

// Selects a required group: 1, or 0 with message in ErrorText.
int NeedGroup(FightLoader *ld, const char *group, int localised, const char *message) {
  // The bars and faces ask for the exact group name; names, time, combo, round and win icons go
  // through TxtParseFindGroup.
  int off = localised ? TxtParseFindGroup(ld->file, group) : TxtParseFindGroupExact(group, ld->file);
  if (off < 0) {
    ErrorTextSet(message);
    return 0;
  }
  return 1;
}

// Fills count bars from the keys of p1 upward, so bars must have room for that many. power adds
// the counter element and the level sounds.
int ReadBars(FightLoader *ld, const char *group, const char *message, FightBarDef *bars, int count,
             int power) {
  if (!NeedGroup(ld, group, 0, message)) return 0;
  for (int i = 0; i < count; i++) {
    FightBarDef *b = &bars[i];
    int p = i + 1;
    ReadPair(ld, "p%i.pos", p, &b->posX, &b->posY);
    ReadPair(ld, "p%i.range.x", p, &b->rangeX1, &b->rangeX2);
    for (int k = 0; k < FIGHT_BAR_BGS; k++) {
      char fmt[32];
      // The key is built in two steps: here k = 1 gives "p%i.bg1", the doubled percent surviving
      // as one, and ReadElem then fills in the player to give "p2.bg1".
      snprintf(fmt, sizeof fmt, "p%%i.bg%i", k);
      ReadElem(ld, &b->bg[k], fmt, p);
    }
    ReadElem(ld, &b->mid, "p%i.mid", p);
    ReadElem(ld, &b->front, "p%i.front", p);
    if (power) ReadElem(ld, &b->counter, "p%i.counter", p);
  }
  // The level sounds, "level0.snd" to "level9.snd", belong to the group and not to a player, so
  // they are read once, while that group is still selected.
  if (power) {
    for (int level = 0; level < FIGHT_POWER_LEVELS; level++) {
      char key[32];
      snprintf(key, sizeof key, "level%i.snd", level);
      ReadSound(ld->file, key, ld->fs->powerLevelSnd[level]);
    }
  }
  return 1;
}

// The bg elements of a face: "<base>.bg0" to ".bg2", then "<base>.bg" into
// bg 0's place when it defines a sprite or an action.
void ReadFaceBgs(FightLoader *ld, const char *base, int p, ElemDef *bgs) {
  char fmt[64];
  for (int k = 0; k < FIGHT_BAR_BGS; k++) {
    // base carries its own %i, which passes through %s unexpanded: "p%i.teammate" becomes
    // "p%i.teammate.bg0", and ReadElem turns that into "p1.teammate.bg0".
    snprintf(fmt, sizeof fmt, "%s.bg%i", base, k);
    ReadElem(ld, &bgs[k], fmt, p);
  }
  snprintf(fmt, sizeof fmt, "%s.bg.spr", base);
  int has = HasKey(ld, fmt, p);
  snprintf(fmt, sizeof fmt, "%s.bg.anim", base);
  has = has || HasKey(ld, fmt, p);
  // Read after bg 0 so that its values land on top. Without a sprite or action key, bg 0 stays as
  // the loop left it.
  if (has) {
    snprintf(fmt, sizeof fmt, "%s.bg", base);
    ReadElem(ld, &bgs[0], fmt, p);
  }
}

int ReadFaces(FightLoader *ld, const char *group, const char *message, FightFaceDef *faces, int count,
              int turns) {
  if (!NeedGroup(ld, group, 0, message)) return 0;
  for (int i = 0; i < count; i++) {
    FightFaceDef *f = &faces[i];
    int p = i + 1;
    ReadPair(ld, "p%i.pos", p, &f->posX, &f->posY);
    ReadFaceBgs(ld, "p%i", p, f->bg);
    ReadElem(ld, &f->face, "p%i.face", p);
    char key[32];
    snprintf(key, sizeof key, "p%i.facing", p);
    // Odd players face 1 and even ones -1 by default, so in the simul layout p1 and p3 look one
    // way, p2 and p4 the other.
    TxtParseGetIntDef(key, ld->file, &f->facing, (p & 1) ? 1 : -1);
    // Only the turns layout has teammate keys; the other layouts leave those fields zero.
    if (!turns) continue;
    ReadPair(ld, "p%i.teammate.pos", p, &f->teammatePosX, &f->teammatePosY);
    ReadPair(ld, "p%i.teammate.spacing", p, &f->teammateSpacingX, &f->teammateSpacingY);
    ReadFaceBgs(ld, "p%i.teammate", p, f->teammateBg);
    ReadElem(ld, &f->teammateFace, "p%i.teammate.face", p);
    ReadElem(ld, &f->teammateKo, "p%i.teammate.ko", p);
    // One facing per side: the teammates' replaces the player's.
    snprintf(key, sizeof key, "p%i.teammate.facing", p);
    TxtParseGetInt(key, ld->file, &f->facing);
  }
  return 1;
}

int ReadNames(FightLoader *ld, const char *group, const char *message, FightNameDef *names, int count) {
  if (!NeedGroup(ld, group, 1, message)) return 0;
  for (int i = 0; i < count; i++) {
    ReadPair(ld, "p%i.pos", i + 1, &names[i].posX, &names[i].posY);
    ReadElem(ld, &names[i].bg, "p%i.bg", i + 1);
    ReadElem(ld, &names[i].name, "p%i.name", i + 1);
  }
  return 1;
}

int ReadTime(FightLoader *ld) {
  if (!NeedGroup(ld, "Time", 1, "Missing time info")) return 0;
  FightTimeDef *t = &ld->fs->time;
  // There is one timer for both sides, so its keys carry no player prefix.
  TxtParseGetValues(ld->file, "pos", "%i,%i", &t->posX, &t->posY);
  ElemDefParse("bg", &t->bg, ld->file);
  ElemDefParse("counter", &t->counter, ld->file);
  TxtParseGetIntDef("framespercount", ld->file, &t->framesPerCount, 60);
  // The timer divides by it.
  if (t->framesPerCount < 1) t->framesPerCount = 1;
  return 1;
}

int ReadCombo(FightLoader *ld) {
  if (!NeedGroup(ld, "Combo", 1, "Missing combo info")) return 0;
  FightScreen *fs = ld->fs;
  TxtParseFile *file = ld->file;
  // A plain "pos" key selects the shared form: one description for team 1, mirrored for team 2.
  // Without it each team is read from its own "team1." and "team2." keys, and the defaults below
  // don't apply.
  if (TxtParseGetValue(file, "pos")) {
    FightComboDef *c = &fs->combo[0];
    c->posX = 10;
    c->posY = 80;
    c->startX = -40;
    c->displayTime = 90;
    TxtParseGetValues(file, "pos", "%i,%i", &c->posX, &c->posY);
    TxtParseGetInt("start.x", file, &c->startX);
    ElemDefParse("counter", &c->counter, file);
    TxtParseGetInt("counter.shake", file, &c->counterShake);
    ElemDefParse("text", &c->text, file);
    TxtParseGetInt("displaytime", file, &c->displayTime);
    c->counter.facing = c->text.facing = 1;
    // Copies everything first, then replaces only what differs by side: the facings and the two x
    // values.
    FightComboDef *c2 = &fs->combo[1];
    *c2 = *c;
    c2->counter.facing = c2->text.facing = -1;
    // Mirrors x within 0 to 319: the default 10 becomes 309.
    c2->posX = 319 - c->posX;
    // Mirrors across the drawing target's width instead: -40 with a width of 320 gives 359, as far
    // beyond the right edge as team 1 starts beyond the left.
    c2->startX = ld->env->targetWidth - c->startX - 1;
  } else {
    for (int i = 0; i < 2; i++) {
      FightComboDef *c = &fs->combo[i];
      ReadPair(ld, "team%i.pos", i + 1, &c->posX, &c->posY);
      char key[32];
      snprintf(key, sizeof key, "team%i.start.x", i + 1);
      TxtParseGetInt(key, file, &c->startX);
      ReadElem(ld, &c->counter, "team%i.counter", i + 1);
      snprintf(key, sizeof key, "team%i.counter.shake", i + 1);
      TxtParseGetInt(key, file, &c->counterShake);
      ReadElem(ld, &c->text, "team%i.text", i + 1);
      snprintf(key, sizeof key, "team%i.displaytime", i + 1);
      TxtParseGetInt(key, file, &c->displayTime);
    }
  }
  for (int i = 0; i < 2; i++) {
    FightComboDef *c = &fs->combo[i];
    // The templates keep the wording as loaded, apart from the elements' own text.
    snprintf(c->textTemplate, sizeof c->textTemplate, "%s", c->text.text);
    // Must come before the copy below, so that counterTemplate gets the default too. The doubled
    // percent stores a literal "%i".
    if (!c->counter.text[0]) snprintf(c->counter.text, sizeof c->counter.text, "%%i");
    snprintf(c->counterTemplate, sizeof c->counterTemplate, "%s", c->counter.text);
  }
  return 1;
}

// "%%" becomes "%" in place.
void CollapsePercents(char *text) {
  // Writing in place works because out never gets ahead of in. "100%%" becomes "100%", a lone
  // percent is kept, and three in a row become two.
  char *out = text;
  for (const char *in = text; *in; in++) {
    *out++ = *in;
    if (in[0] == '%' && in[1] == '%') in++;
  }
  *out = '\0';
}

// An announcement with a built-in look: text when nothing defines it, at the
// centre unless an offset is given. One the file defines itself sits at the
// round's position like the round pictures (a centre offset added to that
// position would put it off the screen).
void ReadAnnouncement(FightLoader *ld, const char *name, ElemDef *def, const char *defaultText) {
  ElemDefParse(name, def, ld->file);
  int builtIn = 0;
  // A NULL defaultText, as for "win", leaves an undefined announcement undefined.
  if (def->kind == ELEMDEF_NONE && defaultText) {
    def->kind = ELEMDEF_TEXT;
    def->displayTime = 1;
    snprintf(def->text, sizeof def->text, "%s", defaultText);
    builtIn = 1;
  }
  char key[64];
  snprintf(key, sizeof key, "%s.offset", name);
  // Tests whether the key is there, not its value, so an explicit offset of 0,0 is kept. With a
  // game size of 320 by 240 the default centre is 160,120.
  if (builtIn && !TxtParseGetValue(ld->file, key)) {
    def->offsetX = ld->env->gameWidth / 2;
    def->offsetY = ld->env->gameHeight / 2;
  }
}

int ReadRound(FightLoader *ld) {
  if (!NeedGroup(ld, "Round", 1, "Missing round info")) return 0;
  FightRoundDef *r = &ld->fs->round;
  TxtParseFile *f = ld->file;
  TxtParseGetIntDef("match.wins", f, &r->matchWins, 2);
  // A match must be winnable; the match set-up copies it into both team sides' rounds to win.
  if (r->matchWins < 1) r->matchWins = 1;
  TxtParseGetIntDef("match.maxdrawgames", f, &r->matchMaxDrawGames, 1);
  TxtParseGetIntDef("start.waittime", f, &r->startWaitTime, 30);
  TxtParseGetIntDef("intro.time", f, &r->introTime, 70);
  TxtParseGetValues(f, "pos", "%i,%i", &r->posX, &r->posY);
  ElemDefParse("round.default", &r->roundDefault, f);
  CollapsePercents(r->roundDefault.text);
  TxtParseGetIntDef("round.time", f, &r->roundTime, 0);
  // The sound time falls back to the display time just read, so the two lines must keep this
  // order; the fight and KO times follow the same pattern.
  TxtParseGetIntDef("round.sndtime", f, &r->roundSndTime, r->roundTime);
  for (int i = 0; i < FIGHT_ROUNDS; i++) {
    // Keys count from 1 and the array from 0: "round1" fills round[0].
    ReadElem(ld, &r->round[i], "round%i", i + 1);
    char key[32];
    snprintf(key, sizeof key, "round%i.snd", i + 1);
    ReadSound(f, key, r->roundSnd[i]);
  }
  ReadAnnouncement(ld, "fight", &r->fight, "Fight!");
  TxtParseGetIntDef("fight.time", f, &r->fightTime, 0);
  TxtParseGetIntDef("fight.sndtime", f, &r->fightSndTime, r->fightTime);
  ReadSound(f, "fight.snd", r->fightSnd);
  TxtParseGetInt("ctrl.time", f, &r->ctrlTime);
  ReadAnnouncement(ld, "KO", &r->ko, "K.O");
  ElemDefParse("DKO", &r->dko, f);
  ElemDefParse("TO", &r->to, f);
  TxtParseGetIntDef("KO.time", f, &r->koTime, 0);
  TxtParseGetIntDef("KO.sndtime", f, &r->koSndTime, r->koTime);
  ReadSound(f, "KO.snd", r->koSnd);
  ReadSound(f, "DKO.snd", r->dkoSnd);
  ReadSound(f, "TO.snd", r->toSnd);
  TxtParseGetIntDef("win.time", f, &r->winTime, 60);
  ReadAnnouncement(ld, "win", &r->win, nullptr);
  ElemDefParse("win2", &r->win2, f);
  ElemDefParse("draw", &r->draw, f);
  ReadSound(f, "win.snd", r->winSnd);
  ReadSound(f, "lose.snd", r->loseSnd);
  ReadSound(f, "draw.snd", r->drawSnd);
  TxtParseGetIntDef("slow.time", f, &r->slowTime, 60);
  TxtParseGetIntDef("over.waittime", f, &r->overWaitTime, 0);
  TxtParseGetIntDef("over.hittime", f, &r->overHitTime, 10);
  TxtParseGetIntDef("over.wintime", f, &r->overWinTime, 45);
  TxtParseGetIntDef("over.time", f, &r->overTime, 150);
  // Added only after all the reading, because over.hittime comes later than the KO times and
  // koSndTime may have defaulted to koTime; adding earlier would count it twice. With KO.time 5,
  // no KO.sndtime and the default hit time of 10, both end at 15.
  r->koTime += r->overHitTime;
  r->koSndTime += r->overHitTime;
  return 1;
}

int ReadWinIcons(FightLoader *ld) {
  if (!NeedGroup(ld, "WinIcon", 1, "Missing winicon info")) return 0;
  FightScreen *fs = ld->fs;
  for (int i = 0; i < 2; i++) {
    FightWinIconDef *w = &fs->winIcon[i];
    int p = i + 1;
    ReadPair(ld, "p%i.pos", p, &w->posX, &w->posY);
    ReadPair(ld, "p%i.iconoffset", p, &w->iconOffsetX, &w->iconOffsetY);
    ReadElem(ld, &w->bg0, "p%i.bg0", p);
    ReadElem(ld, &w->counter, "p%i.counter", p);
    for (int k = 0; k < WINICON_KIND_COUNT; k++) {
      char fmt[32];
      // Builds the key in two steps as the bars do: k = 5 gives "p%i.throw", which is read as
      // "p2.throw" for the second side.
      snprintf(fmt, sizeof fmt, "p%%i.%s", FightWinIconKindNames[k]);
      ReadElem(ld, &w->icons[k], fmt, p);
    }
  }
  TxtParseGetInt("useiconupto", ld->file, &fs->useIconUpTo);
  // Only the upper end is limited; the field starts from the block's zero, as there is no default
  // here.
  if (fs->useIconUpTo > FIGHT_ICON_LIMIT) fs->useIconUpTo = FIGHT_ICON_LIMIT;
  return 1;
}

// Every group is required, including those of layouts a given fight won't use. Each name is logged
// before its group is read, so after a failure the last name in the log is the group that stopped
// the load.
int ReadLayout(FightLoader *ld) {
  FightScreen *fs = ld->fs;
  LogPrintf("    Reading [Lifebar]...");
  if (!ReadBars(ld, "Lifebar", "Missing lifebar info", fs->lifebar, 2, 0)) return 0;
  LogPrintf("[Turns Lifebar]...");
  if (!ReadBars(ld, "Turns Lifebar", "Missing turns lifebar info", fs->turnsLifebar, 2, 0)) return 0;
  LogPrintf("[Simul Lifebar]...");
  if (!ReadBars(ld, "Simul Lifebar", "Missing simul lifebar info", fs->simulLifebar, 4, 0)) return 0;
  LogPrintf("[Powerbar]...");
  if (!ReadBars(ld, "Powerbar", "Missing Powerbar info", fs->powerbar, 2, 1)) return 0;
  LogPrintf("\n    [Face]...");
  if (!ReadFaces(ld, "Face", "Missing face info", fs->face, 2, 0)) return 0;
  LogPrintf("[Simul Face]...");
  if (!ReadFaces(ld, "Simul Face", "Missing simul face info", fs->simulFace, 4, 0)) return 0;
  LogPrintf("[Turns Face]...");
  if (!ReadFaces(ld, "Turns Face", "Missing turns face info", fs->turnsFace, 2, 1)) return 0;
  LogPrintf("\n    [Name]...");
  if (!ReadNames(ld, "Name", "Missing name info", fs->name, 2)) return 0;
  LogPrintf("[Simul Name]...");
  if (!ReadNames(ld, "Simul Name", "Missing simul name info", fs->simulName, 4)) return 0;
  LogPrintf("[Turns Name]...");
  if (!ReadNames(ld, "Turns Name", "Missing turns name info", fs->turnsName, 4)) return 0;
  LogPrintf("\n    [Time]...");
  if (!ReadTime(ld)) return 0;
  LogPrintf("[Combo]...");
  if (!ReadCombo(ld)) return 0;
  LogPrintf("[Round]...");
  if (!ReadRound(ld)) return 0;
  LogPrintf("[WinIcon]...");
  if (!ReadWinIcons(ld)) return 0;
  LogPrintf("OK\n");
  return 1;
}

}  // namespace

int FightLoadData(FightScreen *fs, const char *path, const FightLoadEnv *env) {
  if (!fs || !path || !env) return 0;
  // Frees through the block's pointers, so fs must be zeroed or hold an earlier load, never
  // uninitialised memory.
  FightScreenFree(fs);
  LogPrintf("    Opening fight data file %s...", path);
  FightLoader ld = {fs, env, TxtParseOpen(path), ""};
  if (!ld.file) {
    ErrorTextSetf("Can't open %s", path);
    return 0;
  }
  LogPrintf("OK\n");
  // Has to precede ReadFiles, which looks for the [Files] entries and the fonts in this folder.
  PathSplit(path, nullptr, ld.dir);
  int ok = ReadFiles(&ld) && ReadLayout(&ld);
  // Closed here for success and failure alike, before the result is tested; nothing below reads
  // the file.
  TxtParseClose(ld.file);
  if (!ok) {
    FightScreenFree(fs);
    return 0;
  }
  LogPrintf("    Allocating explods...");
  fs->explods = ElemListNew(env->explodMax, env->drawList);
  if (!fs->explods) {
    // The block is freed before the message is set, so nothing done while freeing can replace the
    // message.
    FightScreenFree(fs);
    ErrorTextSet("Can't allocate explods");
    return 0;
  }
  // These get no draw list, unlike the explods above, which draw through the fight's.
  fs->sysElems = ElemListNew(env->sysExplodMax, nullptr);
  if (!fs->sysElems) {
    FightScreenFree(fs);
    ErrorTextSet("Can't allocate sysexplods");
    return 0;
  }
  LogPrintf("OK\n");
  return 1;
}

void FightScreenFree(FightScreen *fs, const Font *keep) {
  if (!fs) return;
  SprSetFree(fs->sprites);
  SprSetFree(fs->fxSprites);
  AnimSetFree(fs->anims);
  AnimSetFree(fs->fxAnims);
  // keep is spared because its owner is elsewhere, but the block still forgets it in the memset
  // below.
  for (Font *font : fs->fonts)
    if (font != keep) FontFree(font);
  SoundSetFree(fs->sounds);
  SoundSetFree(fs->commonSounds);
  ElemListFree(fs->explods);
  ElemListFree(fs->sysElems);
  // Clears the freed pointers, so that freeing again or loading into the same block starts from
  // empty.
  memset(fs, 0, sizeof *fs);
}
