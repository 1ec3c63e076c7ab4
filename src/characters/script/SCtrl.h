// State controllers: one "[State n, label]" group compiled into an SCtrlElem
// (trigger lines, persistence, type and six parameter slots or a parameter
// block), and the small text parsers the parameter blocks share.
#pragma once

#include "characters/script/Expr.h"

struct CharDef;
struct SlotTable;
struct TxtParseFile;

// Every controller name with its type code, in the order names are matched.
// Several names share a code (hitby/nothitby, null/forcefeedback, the PalFX
// family).
#define SCTRL_LIST(X)                              \
  X(CHANGESTATE, "changestate", 1)                 \
  X(TAGIN, "tagin", 551)                           \
  X(TAGOUT, "tagout", 552)                         \
  X(SELFSTATE, "selfstate", 2)                     \
  X(CTRLSET, "ctrlset", 20)                        \
  X(TURN, "turn", 3)                               \
  X(CHANGEANIM, "changeanim", 32)                  \
  X(CHANGEANIM2, "changeanim2", 33)                \
  X(PLAYSND, "playsnd", 34)                        \
  X(STOPSND, "stopsnd", 35)                        \
  X(SNDPAN, "sndpan", 36)                          \
  X(LIFESET, "lifeset", 10)                        \
  X(LIFEADD, "lifeadd", 11)                        \
  X(POWERSET, "powerset", 12)                      \
  X(POWERADD, "poweradd", 13)                      \
  X(POSSET, "posset", 21)                          \
  X(POSADD, "posadd", 22)                          \
  X(POSFREEZE, "posfreeze", 23)                    \
  X(VELSET, "velset", 24)                          \
  X(VELADD, "veladd", 25)                          \
  X(VELMUL, "velmul", 26)                          \
  X(GRAVITY, "gravity", 27)                        \
  X(HITDEF, "hitdef", 37)                          \
  X(REVERSALDEF, "reversaldef", 38)                \
  X(HITBY, "hitby", 30)                            \
  X(NOTHITBY, "nothitby", 30)                      \
  X(HITVELSET, "hitvelset", 101)                   \
  X(HITFALLSET, "hitfallset", 100)                 \
  X(HITFALLDAMAGE, "hitfalldamage", 102)           \
  X(HITFALLVEL, "hitfallvel", 103)                 \
  X(HITADD, "hitadd", 104)                         \
  X(ATTACKMULSET, "attackmulset", 105)             \
  X(DEFENCEMULSET, "defencemulset", 106)           \
  X(STATETYPESET, "statetypeset", 110)             \
  X(HITOVERRIDE, "hitoverride", 120)               \
  X(MOVEHITRESET, "movehitreset", 130)             \
  X(VICTORYQUOTE, "victoryquote", 140)             \
  X(ASSERTSPECIAL, "assertspecial", 150)           \
  X(PROJECTILE, "projectile", 39)                  \
  X(WIDTH, "width", 40)                            \
  X(SPRPRIORITY, "sprpriority", 51)                \
  X(ANGLEDRAW, "angledraw", 60)                    \
  X(ANGLESET, "angleset", 61)                      \
  X(ANGLEADD, "angleadd", 62)                      \
  X(ANGLEMUL, "anglemul", 63)                      \
  X(TRANS, "trans", 65)                            \
  X(SCREENBOUND, "screenbound", 50)                \
  X(TARGETBIND, "targetbind", 70)                  \
  X(BINDTOTARGET, "bindtotarget", 71)              \
  X(TARGETSTATE, "targetstate", 72)                \
  X(TARGETPOWERADD, "targetpoweradd", 73)          \
  X(TARGETLIFEADD, "targetlifeadd", 74)            \
  X(TARGETVELSET, "targetvelset", 75)              \
  X(TARGETVELADD, "targetveladd", 76)              \
  X(TARGETFACING, "targetfacing", 77)              \
  X(TARGETDROP, "targetdrop", 78)                  \
  X(ATTACKDIST, "attackdist", 90)                  \
  X(PLAYERPUSH, "playerpush", 91)                  \
  X(VARSET, "varset", 4)                           \
  X(VARADD, "varadd", 5)                           \
  X(VARRANGESET, "varrangeset", 7)                 \
  X(VARRANDOM, "varrandom", 6)                     \
  X(OFFSET, "offset", 28)                          \
  X(ENVSHAKE, "envshake", 200)                     \
  X(FALLENVSHAKE, "fallenvshake", 201)             \
  X(ENVCOLOR, "envcolor", 202)                     \
  X(GAMEMAKEANIM, "gamemakeanim", 203)             \
  X(AFTERIMAGE, "afterimage", 210)                 \
  X(AFTERIMAGETIME, "afterimagetime", 211)         \
  X(PAUSE, "pause", 212)                           \
  X(SUPERPAUSE, "superpause", 214)                 \
  X(MAKEDUST, "makedust", 215)                     \
  X(PALFX, "palfx", 216)                           \
  X(BGPALFX, "bgpalfx", 216)                       \
  X(ALLPALFX, "allpalfx", 216)                     \
  X(REMAPPAL, "remappal", 217)                     \
  X(EXPLOD, "explod", 220)                         \
  X(REMOVEEXPLOD, "removeexplod", 221)             \
  X(EXPLODBINDTIME, "explodbindtime", 222)         \
  X(MODIFYEXPLOD, "modifyexplod", 223)             \
  X(FORCEFEEDBACK, "forcefeedback", 0)             \
  X(HELPER, "helper", 300)                         \
  X(DESTROYSELF, "destroyself", 301)               \
  X(PARENTVARSET, "parentvarset", 304)             \
  X(PARENTVARADD, "parentvaradd", 305)             \
  X(BINDTOPARENT, "bindtoparent", 320)             \
  X(BINDTOROOT, "bindtoroot", 321)                 \
  X(DISPLAYTOCLIPBOARD, "displaytoclipboard", 310) \
  X(APPENDTOCLIPBOARD, "appendtoclipboard", 311)   \
  X(CLEARCLIPBOARD, "clearclipboard", 312)         \
  X(NONE, "null", 0)

// Index of a name in the table.
enum SCtrlName {
#define SCTRL_NAME_ENUM(id, text, code) SCTRL_NAME_##id,
  SCTRL_LIST(SCTRL_NAME_ENUM)
#undef SCTRL_NAME_ENUM
      SCTRL_NAME_COUNT
};
static_assert(SCTRL_NAME_COUNT == 91, "91 controller names");

// Type codes as the executor switches on them.
enum SCtrlType {
#define SCTRL_TYPE_ENUM(id, text, code) SCTRL_##id = code,
  SCTRL_LIST(SCTRL_TYPE_ENUM)
#undef SCTRL_TYPE_ENUM
};

struct SCtrlNameInfo {
  const char *name;  // lower case, as matched
  int code;
};
extern const SCtrlNameInfo SCtrlNames[SCTRL_NAME_COUNT];

enum { SCTRL_SLOTS = 6, SCTRL_MAX_CONTROLLERS = 512 };

// One compiled controller. Owns its trigger table, slots and block.
struct SCtrlElem {
  SlotTable *triggers;       // Expr records keyed (group, line): -1 triggerall, 0.. trigger1..
  int groupCount;            // trigger1 .. triggerN
  int persistent;            // default 1
  int ignoreHitPause;        // default 0
  int type;                  // SCtrlType
  Expr params[SCTRL_SLOTS];  // slots 1..6 at indexes 0..5
  void *block;               // the block controllers' parameters, else NULL
};

// AssertSpecial flag groups.
enum { SCTRL_ASSERT_GAME = 0, SCTRL_ASSERT_PLAYER = 1 };

// Position types of explods, helpers and projectiles.
enum SCtrlPosType {
  POSTYPE_P1 = 0,
  POSTYPE_FRONT = 1,
  POSTYPE_BACK = 2,
  POSTYPE_LEFT = 3,
  POSTYPE_RIGHT = 4,
  POSTYPE_P2 = 5,
  POSTYPE_COUNT
};
extern const char *const SCtrlPosTypeNames[POSTYPE_COUNT];

// The float that means "not given": the executor keeps the current value.
extern const float SCTRL_FLOAT_NONE;

// ---- compiling ----

// Compiles the selected controller group into table keyed (type code, index)
// -> 1, 0 with the message in ErrorText (expression messages in LibErrorText).
int SCtrlParseElem(TxtParseFile *file, SlotTable *table, int index, CharDef *def);
// Reads "type" and the parameters into c -> 1/0.
int SCtrlParseElemParams(TxtParseFile *file, SCtrlElem *c, CharDef *def);
// 0 when the type needs a newer character (VictoryQuote below 1.0), else 1.
int SCtrlVersionOK(int type, int version);
// Frees the triggers, slots and block; c is left zeroed. NULL does nothing.
void SCtrlFreeElem(SCtrlElem *c);

// ---- shared parsers ----

// slot = inline int def, then key's value compiled as an int when present -> 1/0.
int SCtrlParseIntParam(const char *key, TxtParseFile *file, Expr *slot, CharDef *def, int defValue);
// As SCtrlParseIntParam with a float default and wanted type.
int SCtrlParseFloatParam(const char *key, TxtParseFile *file, Expr *slot, CharDef *def, float defValue);
// Comma list of expressions by format ("i", "f", "n" per element, then
// optionally ":" and the characters that may end the list) into the Expr*
// slots that follow -> the number compiled. *end (may be NULL) gets the
// position after the list and spaces.
int SCtrlParseParamList(const char *text, const char *format, CharDef *def, const char **end, ...);
// Position type of word (first letter) or -1.
int SCtrlParsePosType(const char *word);
// AssertSpecial flag name -> 1 with its bit and group, 0 unknown.
int SCtrlParseAssertFlag(const char *name, int *bit, int *group);
// Optional "f"/"s" letter, then one int into slot -> 1/0. Empty text: 1.
int SCtrlParseSoundNo(const char *text, int *common, CharDef *def, Expr *slot);
// Optional "f"/"s" letter, then "group, number" -> 1/0. Empty text: 1.
int SCtrlParseSoundRef(const char *text, int *common, Expr *group, Expr *number, CharDef *def);
// Two floats, each an expression or "n" (none) -> 1/0.
int SCtrlParseFloatPairOrNone(Expr *first, const char *text, Expr *second, CharDef *def);
// The key prefix + name looked up in the selected group (80 characters).
const char *SCtrlGetPrefixedKey(const char *name, const char *prefix, TxtParseFile *file);

// ---- display-text format ----

enum { CLIPFMT_MAX_CONVERSIONS = 6 };
enum ClipFmtKind { CLIPFMT_INVALID = 0, CLIPFMT_INT = 1, CLIPFMT_FLOAT = 2, CLIPFMT_PERCENT = 3 };

struct ClipFmt {
  int lengths[CLIPFMT_MAX_CONVERSIONS];
  int positions[CLIPFMT_MAX_CONVERSIONS];  // offsets in text
  int16_t count;
  uint8_t kinds[CLIPFMT_MAX_CONVERSIONS];  // ClipFmtKind
  char text[1];                            // decoded, NUL-terminated; allocated longer
};

// Kind of the conversion at text ("%..."), its length in *length.
int ClipFmtParseSpec(const char *text, int *length);
// Compiles a quoted format text -> an allocated block (free()), or NULL with ErrorText.
ClipFmt *ClipFmtParse(const char *text);
