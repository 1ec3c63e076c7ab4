// The trigger table, the gethitvar, const and stagevar names, and their
// look-ups. Every table stands in code order, checked by its count.
#include <cstring>

#include "characters/CharDef.h"
#include "characters/script/Trig.h"
#include "core/StrUtil.h"

// The position carries the meaning: an entry is the text for the syntax value equal to its index,
// so the entries must move together with the enum.
const char *const TrigSyntaxNames[TRIG_SYNTAX_COUNT] = {
    "none",    "axis",      "func",     "cond",       "optfunc", "named",    "animelem", "timemod", "proj",
    "command", "statetype", "movetype", "hitdefattr", "string",  "teammode", "win",      "lose",
};
static_assert(sizeof TrigSyntaxNames / sizeof TrigSyntaxNames[0] == TRIG_SYNTAX_COUNT, "one name per syntax");

// Indexed by comparison value. The range forms start at index 10; a square bracket includes its
// end and a round one leaves it out, so [a,b) at index 11 holds for a but not for b.
const char *const TrigCompareNames[TRIG_CMP_COUNT] = {
    "=", "!=", ">", ">=", "<", "<=", "", "", "", "", "[a,b]", "[a,b)", "(a,b]", "(a,b)",
};
static_assert(sizeof TrigCompareNames / sizeof TrigCompareNames[0] == TRIG_CMP_COUNT,
              "one name per comparison");

// Rows sharing a code are other spellings or variants: p1name and name both give 90, while
// frontedgedist and frontedgebodydist both give 11 and differ in the extra column, 0 against 1.
// For TRIG_SYNTAX_OPT_FUNC rows extra holds a second code, as 341 for numexplod beside its own
// 150. The last column is the prefix length, 0 for names that must match whole; projhit has 7, its
// full length, so more characters may follow. Row order matters where codes are shared, because
// TrigCodeName returns the first match.
const TrigName TrigNames[TRIG_NAME_COUNT] = {
    {"time", 0, TRIG_SYNTAX_NONE, 0, 0, 0},
    {"statetime", 0, TRIG_SYNTAX_NONE, 0, 0, 0},
    {"animtime", 1, TRIG_SYNTAX_NONE, 0, 0, 0},
    {"animelem", 2, TRIG_SYNTAX_ANIMELEM, 0, 0, 0},
    {"anim", 3, TRIG_SYNTAX_NONE, 0, 0, 0},
    {"pos", 4, TRIG_SYNTAX_AXIS, 1, 0, 0},
    {"screenpos", 5, TRIG_SYNTAX_AXIS, 1, 0, 0},
    {"vel", 6, TRIG_SYNTAX_AXIS, 1, 0, 0},
    {"timemod", 7, TRIG_SYNTAX_TIMEMOD, 0, 0, 0},
    {"p2dist", 8, TRIG_SYNTAX_AXIS, 1, 0, 0},
    {"p2bodydist", 9, TRIG_SYNTAX_AXIS, 1, 0, 0},
    {"p2life", 10, TRIG_SYNTAX_NONE, 0, 0, 0},
    {"frontedgedist", 11, TRIG_SYNTAX_NONE, 0, 0, 0},
    {"frontedgebodydist", 11, TRIG_SYNTAX_NONE, 0, 1, 0},
    {"backedgedist", 12, TRIG_SYNTAX_NONE, 0, 0, 0},
    {"backedgebodydist", 12, TRIG_SYNTAX_NONE, 0, 1, 0},
    {"life", 15, TRIG_SYNTAX_NONE, 0, 0, 0},
    {"lifemax", 16, TRIG_SYNTAX_NONE, 0, 0, 0},
    {"power", 17, TRIG_SYNTAX_NONE, 0, 0, 0},
    {"powermax", 18, TRIG_SYNTAX_NONE, 0, 0, 0},
    {"alive", 19, TRIG_SYNTAX_NONE, 0, 0, 0},
    {"command", 20, TRIG_SYNTAX_COMMAND, 0, 0, 0},
    {"ailevel", 25, TRIG_SYNTAX_NONE, 0, 0, 0},
    {"hitcount", 30, TRIG_SYNTAX_NONE, 0, 0, 0},
    {"uniqhitcount", 31, TRIG_SYNTAX_NONE, 0, 0, 0},
    {"movehit", 32, TRIG_SYNTAX_NONE, 0, 0, 0},
    {"moveguarded", 33, TRIG_SYNTAX_NONE, 0, 0, 0},
    {"movecontact", 34, TRIG_SYNTAX_NONE, 0, 0, 0},
    {"movereversed", 35, TRIG_SYNTAX_NONE, 0, 0, 0},
    {"inguarddist", 36, TRIG_SYNTAX_NONE, 0, 0, 0},
    {"stateno", 40, TRIG_SYNTAX_NONE, 0, 0, 0},
    {"prevstateno", 41, TRIG_SYNTAX_NONE, 0, 0, 0},
    {"p2stateno", 42, TRIG_SYNTAX_NONE, 0, 0, 0},
    {"statetype", 43, TRIG_SYNTAX_STATETYPE, 0, 0, 0},
    {"p2statetype", 44, TRIG_SYNTAX_STATETYPE, 0, 0, 0},
    {"movetype", 45, TRIG_SYNTAX_MOVETYPE, 0, 0, 0},
    {"p2movetype", 46, TRIG_SYNTAX_MOVETYPE, 0, 0, 0},
    {"ctrl", 47, TRIG_SYNTAX_NONE, 0, 0, 0},
    {"hitdefattr", 48, TRIG_SYNTAX_HITDEFATTR, 0, 0, 0},
    {"random", 51, TRIG_SYNTAX_NONE, 0, 0, 0},
    {"numproj", 60, TRIG_SYNTAX_NONE, 0, 0, 0},
    {"projhit", 62, TRIG_SYNTAX_PROJ, 0, 0, 7},
    {"projguarded", 63, TRIG_SYNTAX_PROJ, 0, 0, 11},
    {"projcontact", 64, TRIG_SYNTAX_PROJ, 0, 0, 11},
    {"p1name", 90, TRIG_SYNTAX_STRING, 0, 0, 0},
    {"name", 90, TRIG_SYNTAX_STRING, 0, 0, 0},
    {"p2name", 91, TRIG_SYNTAX_STRING, 0, 0, 0},
    {"p3name", 92, TRIG_SYNTAX_STRING, 0, 0, 0},
    {"p4name", 93, TRIG_SYNTAX_STRING, 0, 0, 0},
    {"authorname", 94, TRIG_SYNTAX_STRING, 0, 0, 0},
    {"numpartner", 95, TRIG_SYNTAX_NONE, 0, 0, 0},
    {"numenemy", 96, TRIG_SYNTAX_NONE, 0, 0, 0},
    {"id", 97, TRIG_SYNTAX_NONE, 0, 0, 0},
    {"facing", 99, TRIG_SYNTAX_NONE, 0, 0, 0},
    {"hitfall", 100, TRIG_SYNTAX_NONE, 0, 0, 0},
    {"hitshakeover", 101, TRIG_SYNTAX_NONE, 0, 0, 0},
    {"hitover", 102, TRIG_SYNTAX_NONE, 0, 0, 0},
    {"hitvel", 103, TRIG_SYNTAX_AXIS, 1, 0, 0},
    {"hitpausetime", 104, TRIG_SYNTAX_NONE, 0, 0, 0},
    {"canrecover", 105, TRIG_SYNTAX_NONE, 0, 0, 0},
    {"palno", 107, TRIG_SYNTAX_NONE, 0, 0, 0},
    {"winperfect", 108, TRIG_SYNTAX_NONE, 0, 0, 0},
    {"win", 109, TRIG_SYNTAX_WIN, 0, 0, 3},
    {"lose", 110, TRIG_SYNTAX_LOSE, 0, 0, 4},
    {"drawgame", 111, TRIG_SYNTAX_NONE, 0, 0, 0},
    {"matchover", 112, TRIG_SYNTAX_NONE, 0, 0, 0},
    {"gametime", 113, TRIG_SYNTAX_NONE, 0, 0, 0},
    {"roundno", 114, TRIG_SYNTAX_NONE, 0, 0, 0},
    {"roundstate", 115, TRIG_SYNTAX_NONE, 0, 0, 0},
    {"matchno", 116, TRIG_SYNTAX_NONE, 0, 0, 0},
    {"roundsexisted", 117, TRIG_SYNTAX_NONE, 0, 0, 0},
    {"teamside", 120, TRIG_SYNTAX_NONE, 0, 0, 0},
    {"teammode", 121, TRIG_SYNTAX_TEAMMODE, 0, 0, 0},
    {"ishometeam", 122, TRIG_SYNTAX_NONE, 0, 0, 0},
    {"numexplod", 150, TRIG_SYNTAX_OPT_FUNC, 0, 341, 0},
    {"numtarget", 160, TRIG_SYNTAX_OPT_FUNC, 0, 342, 0},
    {"gethitvar", 180, TRIG_SYNTAX_NAMED, 0, 0, 0},
    {"const", 181, TRIG_SYNTAX_NAMED, 0, 0, 0},
    {"stagevar", 182, TRIG_SYNTAX_NAMED, 0, 0, 0},
    {"tickspersecond", 190, TRIG_SYNTAX_NONE, 0, 0, 0},
    {"ishelper", 201, TRIG_SYNTAX_OPT_FUNC, 0, 335, 0},
    {"numhelper", 202, TRIG_SYNTAX_OPT_FUNC, 0, 336, 0},
    {"parentdist", 203, TRIG_SYNTAX_AXIS, 1, 0, 0},
    {"rootdist", 204, TRIG_SYNTAX_AXIS, 1, 0, 0},
    {"standby", 205, TRIG_SYNTAX_NONE, 0, 0, 0},
    {"gamewidth", 210, TRIG_SYNTAX_NONE, 1, 0, 0},
    {"gameheight", 211, TRIG_SYNTAX_NONE, 1, 0, 0},
    {"pi", 300, TRIG_SYNTAX_NONE, 1, 0, 0},
    {"e", 301, TRIG_SYNTAX_NONE, 1, 0, 0},
    {"ifelse", 305, TRIG_SYNTAX_FUNC, 0, 0, 0},
    {"log", 310, TRIG_SYNTAX_FUNC, 1, 0, 0},
    {"sin", 320, TRIG_SYNTAX_FUNC, 1, 0, 0},
    {"cos", 321, TRIG_SYNTAX_FUNC, 1, 0, 0},
    {"tan", 322, TRIG_SYNTAX_FUNC, 1, 0, 0},
    {"asin", 323, TRIG_SYNTAX_FUNC, 1, 0, 0},
    {"acos", 324, TRIG_SYNTAX_FUNC, 1, 0, 0},
    {"atan", 325, TRIG_SYNTAX_FUNC, 1, 0, 0},
    {"exp", 326, TRIG_SYNTAX_FUNC, 1, 0, 0},
    {"ln", 327, TRIG_SYNTAX_FUNC, 1, 0, 0},
    {"abs", 328, TRIG_SYNTAX_FUNC, 0, 0, 0},
    {"floor", 329, TRIG_SYNTAX_FUNC, 0, 0, 0},
    {"ceil", 330, TRIG_SYNTAX_FUNC, 0, 0, 0},
    {"animelemtime", 331, TRIG_SYNTAX_FUNC, 0, 0, 0},
    {"animexist", 332, TRIG_SYNTAX_FUNC, 0, 0, 0},
    {"selfanimexist", 333, TRIG_SYNTAX_FUNC, 0, 0, 0},
    {"playeridexist", 334, TRIG_SYNTAX_FUNC, 0, 0, 0},
    {"projhittime", 337, TRIG_SYNTAX_FUNC, 0, 0, 0},
    {"projguardedtime", 338, TRIG_SYNTAX_FUNC, 0, 0, 0},
    {"projcontacttime", 339, TRIG_SYNTAX_FUNC, 0, 0, 0},
    {"numprojid", 340, TRIG_SYNTAX_FUNC, 0, 0, 0},
    {"var", 343, TRIG_SYNTAX_FUNC, 0, 0, 0},
    {"fvar", 344, TRIG_SYNTAX_FUNC, 1, 0, 0},
    {"sysvar", 345, TRIG_SYNTAX_FUNC, 0, 0, 0},
    {"sysfvar", 346, TRIG_SYNTAX_FUNC, 1, 0, 0},
    {"projcanceltime", 347, TRIG_SYNTAX_FUNC, 0, 0, 0},
    {"animelemno", 348, TRIG_SYNTAX_FUNC, 0, 0, 0},
    {"const240p", 349, TRIG_SYNTAX_FUNC, 1, 0, 0},
    {"const480p", 350, TRIG_SYNTAX_FUNC, 1, 0, 0},
    {"const720p", 351, TRIG_SYNTAX_FUNC, 1, 0, 0},
    {"cond", 400, TRIG_SYNTAX_COND, 0, 0, 0},
};
static_assert(sizeof TrigNames / sizeof TrigNames[0] == TRIG_NAME_COUNT, "one row per trigger name");

// The position in this table is the number TrigHitVarFind returns, so a row inserted in the middle
// renumbers those after it: type is 2 and fall.damage is 24. Dotted names are stored whole and are
// not split into groups.
const TrigHitVarName TrigHitVarNames[TRIG_GETHITVAR_COUNT] = {
    {"xveladd", 0},
    {"yveladd", 0},
    {"type", 0},
    {"animtype", 0},
    {"airtype", 0},
    {"groundtype", 0},
    {"damage", 0},
    {"hitcount", 0},
    {"fallcount", 0},
    {"hitshaketime", 0},
    {"hittime", 0},
    {"slidetime", 0},
    {"ctrltime", 0},
    {"recovertime", 0},
    {"xoff", 1},
    {"yoff", 1},
    {"zoff", 1},
    {"xvel", 1},
    {"yvel", 1},
    {"yaccel", 1},
    {"chainid", 0},
    {"guarded", 0},
    {"isbound", 0},
    {"fall", 0},
    {"fall.damage", 0},
    {"fall.xvel", 1},
    {"fall.yvel", 1},
    {"fall.recover", 0},
    {"fall.time", 0},
    {"fall.recovertime", 0},
    {"fall.kill", 0},
    {"fall.envshake.time", 0},
    {"fall.envshake.dir", 0},
    {"fall.envshake.ampl", 0},
    {"fall.envshake.freq", 1},
    {"fall.envshake.phase", 1},
};
static_assert(sizeof TrigHitVarNames / sizeof TrigHitVarNames[0] == TRIG_GETHITVAR_COUNT,
              "36 gethitvar names");

// Sizes, distances and velocities follow the coordinate scale; counts,
// times, multipliers and frictions do not.
const unsigned char TrigConstScaled[CHAR_CONST_COUNT] = {
    0, 0, 0, 1, 1, 0, 1, 1, 0, 0,  // 0..9
    0, 0, 0, 1, 1, 1, 1, 1, 0, 1,  // 10..19
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 20..29
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 30..39
    1, 1, 1, 1, 1, 1, 1, 0, 1, 1,  // 40..49
    1, 1, 1, 1, 1, 1, 0, 0, 0, 0,  // 50..59
    0, 1, 1, 0, 0, 1, 1, 0, 0, 1,  // 60..69
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 70..79
    1, 1, 1, 1, 1, 1, 1, 1,        // 80..87
};
static_assert(sizeof TrigConstScaled == CHAR_CONST_COUNT, "one flag per constant");

// The "info." part belongs to the key, so a search for "author" alone finds nothing.
const TrigStageVarName TrigStageVarNames[TRIG_STAGEVAR_NAMES] = {
    {"info.name", TRIG_STAGEVAR_NAME, 1},
    {"info.displayname", TRIG_STAGEVAR_DISPLAYNAME, 1},
    {"info.author", TRIG_STAGEVAR_AUTHOR, 1},
};
static_assert(sizeof TrigStageVarNames / sizeof TrigStageVarNames[0] == TRIG_STAGEVAR_NAMES,
              "stagevar names");

// Finds the row for a trigger name without regard to case, in two passes over the table. The
// result points into the constant table, so the caller must not free it; null means an unknown
// name or a null argument. For "winko" the first pass finds no whole name, and the second compares
// three characters and returns the win row.
const TrigName *TrigNameFind(const char *name) {
  if (!name) return nullptr;
  // Exact names first, so "projhittime" and "winperfect" win over the prefixes.
  for (const TrigName &t : TrigNames)
    if (!t.prefix && StrEqNoCase(name, t.name)) return &t;
  // Compares the first t.prefix characters and ignores the tail, so "projhit12" gives the projhit
  // row and the caller has to read the 12 from its own text. The bare names win and projhit are
  // also found here, since the first pass skips rows with a prefix. No two prefixes can match the
  // same name, so their order has no effect.
  for (const TrigName &t : TrigNames)
    if (t.prefix && StrNEqNoCase(name, t.name, t.prefix)) return &t;
  return nullptr;
}

// Turns a code back into a name, though not always the one that was written: a shared code yields
// the first row's spelling, so 0 gives time and not statetime, and 90 gives p1name.
const char *TrigCodeName(int code) {
  for (const TrigName &t : TrigNames)
    if (t.code == code) return t.name;
  // The second code of an optional-argument trigger stands in extra, so 341 gives numexplod and
  // 335 gives ishelper. The syntax test is needed because extra means something else in other
  // rows, such as the 1 in frontedgebodydist.
  for (const TrigName &t : TrigNames)
    if (t.syntax == TRIG_SYNTAX_OPT_FUNC && t.extra == code) return t.name;
  // An unknown code still gives a printable text, so callers need no null test.
  return "?";
}

// Returns the table position, or -1 when no row matches. The name must not be null, and unlike
// TrigNameFind the comparison respects case: "damage" gives 6, "Damage" gives -1.
int TrigHitVarFind(const char *name) {
  // Whole names are compared, so "fall" stops at row 23 and is not confused with fall.damage or
  // fall.time.
  for (int i = 0; i < TRIG_GETHITVAR_COUNT; i++)
    if (!strcmp(name, TrigHitVarNames[i].name)) return i;
  return -1;
}

// Like TrigHitVarFind it needs exact case and a non-null name, but it returns the row itself, so
// the caller gets the stagevar code with it; null means no such name.
const TrigStageVarName *TrigStageVarFind(const char *name) {
  for (const TrigStageVarName &v : TrigStageVarNames)
    if (!strcmp(name, v.name)) return &v;
  return nullptr;
}
