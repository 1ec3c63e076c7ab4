// The state-controller compiler: a controller group's trigger lines,
// persistence and type, then the parameters of its type into the six slots
// or a parameter block.
#include <cfloat>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "characters/CharDef.h"
#include "characters/script/HitAttr.h"
#include "characters/script/HitDef.h"
#include "characters/script/Projectile.h"
#include "characters/script/SCtrl.h"
#include "characters/script/SCtrlBlock.h"
#include "core/Containers.h"
#include "core/Log.h"
#include "core/StrUtil.h"
#include "core/TxtParse.h"
#include "core/Video.h"

// Compiles one controller group of parsed text into an SCtrlElem. SCtrlParseElem counts the
// trigger lines, compiles them into a table and hands over to SCtrlParseElemParams, which finds
// the type's name in this table and uses the row of kParsers at the same index. That row either
// fills the six parameter slots from a list of keys or calls a function that may also attach a
// parameter block. The parsers share their state through Ctx and return 1 or 0, with error text
// set for many failures. On failure the triggers, slots and block are released through
// SCtrlFreeElem.
const SCtrlNameInfo SCtrlNames[SCTRL_NAME_COUNT] = {
#define SCTRL_NAME_ROW(id, text, code) {text, code},
    SCTRL_LIST(SCTRL_NAME_ROW)
#undef SCTRL_NAME_ROW
};

namespace {

// A default for float keys that an ordinary value will not equal. It is exactly representable as a
// float, so the cast in ParseKeys leaves it unchanged.
const double kNone = -FLT_MAX;

// Bits that combine in SlotKey.flags: K_REQ fails the controller when the key is absent, K_EXACT
// demands as many values as the format has letters, K_DEF writes the defaults first, and
// K_MARK_FLOAT makes the mark a float 1 instead of an integer 1.
enum { K_REQ = 1, K_EXACT = 2, K_DEF = 4, K_MARK_FLOAT = 8 };

// One key of a slot controller: its list fills consecutive slots from slot.
struct SlotKey {
  const char *key;
  const char *alt;     // read when key is absent
  // One letter per value, so its length is also the number of slots the key may fill; ListInto
  // handles up to three.
  const char *format;  // "i", "f", "ii", "ff", "iii"
  // Counted from 1. The slot plus the format length minus 1 must not exceed 6, so "ff" may start
  // at slot 5 at the latest.
  int slot;            // 1..6
  double defaults[3];  // with K_DEF
  int flags;
  int mark;             // slot set to 1 when the key is given (0 none)
  const char *missing;  // message for a missing K_REQ key, or NULL
};

// What a parser needs for one controller. The def may be null. The name is the index into
// SCtrlNames and kParsers, not the type code: several names can share one code, so parsers that
// serve more than one name test this field.
struct Ctx {
  TxtParseFile *file;
  SCtrlElem *c;
  CharDef *def;
  int name;
};

// Converts the 1-based slot numbers used in the tables to an array index: slot 1 is params[0]. The
// number is not checked, so callers must stay within 1 to 6.
Expr *Slot(SCtrlElem *c, int n) { return &c->params[n - 1]; }

const char *SkipSpaces(const char *s) {
  while (*s && CharIsSpace((unsigned char)*s)) s++;
  return s;
}

// A list into slots from first -> the number compiled; *end as SCtrlParseParamList.
int ListInto(const char *v, const char *format, SCtrlElem *c, int first, CharDef *def, const char **end) {
  // SCtrlParseParamList takes one Expr pointer for each format letter, so each length needs its
  // own call.
  int n = (int)strlen(format);
  Expr *e = Slot(c, first);
  switch (n) {
    case 1:
      return SCtrlParseParamList(v, format, def, end, e);
    case 2:
      return SCtrlParseParamList(v, format, def, end, e, e + 1);
    default:
      return SCtrlParseParamList(v, format, def, end, e, e + 1, e + 2);
  }
}

// Succeeds when at least one value compiled and no text is left over. Without exact, a short list
// passes: "5" for the format "ff" gives one value and returns 1. With exact, "255,0" for "iii"
// gives two of three and fails.
int ReadList(const char *v, const char *format, SCtrlElem *c, int first, CharDef *def, int exact) {
  const char *end = nullptr;
  int got = ListInto(v, format, c, first, def, &end);
  // The count is tested first, so end is read only after a value has compiled.
  if (got < 1 || *end) return 0;
  return !exact || got == (int)strlen(format);
}

// Writes the defaults of the whole list before reading any key, so a default is already in place
// when a list gives fewer values than its format. For kAngleDraw, slot 6 holds 1.0 before "scale =
// 2" is read into slot 5.
int ParseKeys(Ctx &x, const SlotKey *keys, int count) {
  for (int r = 0; r < count; r++) {
    const SlotKey &k = keys[r];
    if (k.flags & K_DEF)
      for (int i = 0; k.format[i]; i++) {
        // The format letter decides the kind of the slot, because the defaults are stored as
        // doubles for both.
        if (k.format[i] == 'f')
          ExprSetFloat(Slot(x.c, k.slot + i), (float)k.defaults[i]);
        else
          ExprSetInt(Slot(x.c, k.slot + i), (int)k.defaults[i]);
      }
  }
  for (int r = 0; r < count; r++) {
    const SlotKey &k = keys[r];
    const char *v = TxtParseGetValue(x.file, k.key);
    // The alternative name is consulted only when the main key is absent, so "time" wins over
    // "value" where a row has both.
    if (!v && k.alt) v = TxtParseGetValue(x.file, k.alt);
    if (!v) {
      if (k.flags & K_REQ) {
        // Rows without a message fail and leave the error text as it was.
        if (k.missing) ErrorTextSet(k.missing);
        return 0;
      }
      continue;
    }
    if (!ReadList(v, k.format, x.c, k.slot, x.def, k.flags & K_EXACT)) return 0;
    // The mark lets a given 0 be told from an absent key. For kPosSet with only "y = -5", slot 5
    // holds -5 and slot 2 holds 1, while the marks in slots 1 and 3 keep the 0 set by
    // SCtrlParseElemParams.
    if (k.mark) {
      if (k.flags & K_MARK_FLOAT)
        ExprSetFloat(Slot(x.c, k.mark), 1.0f);
      else
        ExprSetInt(Slot(x.c, k.mark), 1);
    }
  }
  return 1;
}

// Takes the rows as variable arguments, because the preprocessor would split the commas inside the
// braces into separate arguments.
#define KEYS(name, ...) const SlotKey name[] = {__VA_ARGS__};

// Rows without K_DEF depend on the slots having been zeroed beforehand. Slot numbers are agreed
// per controller and cannot be assumed from a similar one: most target lists put "id" in slot 3,
// but kTargetLifeAdd puts it in slot 6 because "absolute" occupies slot 3.
KEYS(kChangeState, {"value", nullptr, "i", 1, {0}, K_REQ, 0, nullptr},
     {"ctrl", nullptr, "i", 2, {-1}, K_DEF, 0, nullptr}, {"anim", nullptr, "i", 3, {-1}, K_DEF, 0, nullptr})
KEYS(kTagIn, {"stateno", nullptr, "i", 1, {0}, K_REQ, 0, nullptr},
     {"partnerstateno", nullptr, "i", 2, {-1}, K_DEF, 0, nullptr},
     {"ctrl", nullptr, "i", 3, {-1}, K_DEF, 0, nullptr})
KEYS(kValueReq, {"value", nullptr, "i", 1, {0}, K_REQ, 0, nullptr})
KEYS(kValueReqFloat, {"value", nullptr, "f", 4, {0}, K_REQ, 0, nullptr})
KEYS(kChangeAnim, {"value", nullptr, "i", 1, {0}, K_REQ, 0, nullptr},
     {"elem", nullptr, "i", 2, {0}, K_DEF, 0, nullptr})
KEYS(kStopSnd, {"channel", nullptr, "i", 1, {0}, K_REQ, 0, "Missing channel parameter"})
KEYS(kSndPan, {"channel", nullptr, "i", 1, {0}, K_REQ, 0, "Missing channel parameter"})
KEYS(kLifeAdd, {"value", nullptr, "i", 1, {0}, K_REQ, 0, nullptr},
     {"kill", nullptr, "i", 2, {1}, K_DEF, 0, nullptr}, {"absolute", nullptr, "i", 3, {0}, K_DEF, 0, nullptr})
KEYS(kPosSet, {"x", nullptr, "f", 4, {0}, 0, 1, nullptr}, {"y", nullptr, "f", 5, {0}, 0, 2, nullptr},
     {"z", nullptr, "f", 6, {0}, 0, 3, nullptr})
KEYS(kPosFreeze, {"value", nullptr, "i", 1, {1}, K_DEF, 0, nullptr})
KEYS(kHitVelSet, {"x", nullptr, "i", 1, {0}, K_DEF, 0, nullptr},
     {"y", nullptr, "i", 2, {0}, K_DEF, 0, nullptr})
KEYS(kHitFallSet, {"value", nullptr, "i", 1, {-1}, K_DEF, 0, nullptr},
     {"velocity", nullptr, "ff", 4, {kNone, kNone}, K_DEF, 0, nullptr})
KEYS(kHitOverride, {"slot", nullptr, "i", 1, {0}, K_DEF, 0, nullptr})
KEYS(kVictoryQuote, {"value", nullptr, "i", 1, {-1}, K_DEF, 0, nullptr})
KEYS(kSprPriority, {"value", nullptr, "i", 1, {0}, K_DEF, 0, nullptr})
KEYS(kAngleDraw, {"value", nullptr, "f", 4, {kNone}, K_DEF, 0, nullptr},
     {"scale", nullptr, "ff", 5, {1.0, 1.0}, K_DEF, 0, nullptr})
KEYS(kAngleSet, {"value", nullptr, "f", 4, {0}, K_DEF, 0, nullptr})
KEYS(kScreenBound, {"value", nullptr, "i", 1, {0}, K_DEF, 0, nullptr},
     {"movecamera", nullptr, "ii", 2, {0, 0}, K_DEF, 0, nullptr})
KEYS(kTargetBind, {"time", nullptr, "i", 1, {1}, K_DEF, 0, nullptr},
     {"id", nullptr, "i", 3, {-1}, K_DEF, 0, nullptr},
     {"pos", nullptr, "ff", 4, {0.0, 0.0}, K_DEF, 0, nullptr})
KEYS(kBindToTarget, {"time", nullptr, "i", 1, {1}, K_DEF, 0, nullptr},
     {"id", nullptr, "i", 3, {-1}, K_DEF, 0, nullptr})
KEYS(kTargetState, {"value", nullptr, "i", 1, {0}, K_REQ, 0, nullptr},
     {"id", nullptr, "i", 3, {-1}, K_DEF, 0, nullptr})
KEYS(kTargetLifeAdd, {"value", nullptr, "i", 1, {0}, K_REQ, 0, nullptr},
     {"kill", nullptr, "i", 2, {1}, K_DEF, 0, nullptr}, {"absolute", nullptr, "i", 3, {0}, K_DEF, 0, nullptr},
     {"id", nullptr, "i", 6, {-1}, K_DEF, 0, nullptr})
KEYS(kTargetVelSet, {"x", nullptr, "f", 4, {kNone}, K_DEF, 0, nullptr},
     {"y", nullptr, "f", 5, {kNone}, K_DEF, 0, nullptr}, {"z", nullptr, "f", 6, {kNone}, K_DEF, 0, nullptr},
     {"id", nullptr, "i", 3, {-1}, K_DEF, 0, nullptr})
KEYS(kTargetFacing, {"value", nullptr, "i", 1, {0}, K_DEF, 0, nullptr},
     {"id", nullptr, "i", 3, {-1}, K_DEF, 0, nullptr})
KEYS(kTargetDrop, {"excludeid", nullptr, "i", 1, {-1}, K_DEF, 0, nullptr},
     {"keepone", nullptr, "i", 2, {1}, K_DEF, 0, nullptr})
KEYS(kOffset, {"x", nullptr, "f", 4, {0}, 0, 1, nullptr}, {"y", nullptr, "f", 5, {0}, 0, 2, nullptr})
KEYS(kEnvColor, {"value", nullptr, "iii", 4, {255, 255, 255}, K_DEF | K_EXACT, 0, nullptr},
     {"time", nullptr, "i", 2, {1}, K_DEF, 0, nullptr}, {"under", nullptr, "i", 3, {0}, K_DEF, 0, nullptr})
KEYS(kGameMakeAnim, {"value", nullptr, "i", 1, {0}, K_DEF, 0, nullptr},
     {"under", nullptr, "i", 2, {0}, K_DEF, 0, nullptr},
     {"pos", nullptr, "ff", 4, {0.0, 0.0}, K_DEF, 0, nullptr},
     {"random", nullptr, "i", 3, {0}, K_DEF, 0, nullptr})
KEYS(kAfterImageTime, {"time", "value", "i", 1, {0}, K_DEF, 0, nullptr})
KEYS(kMakeDust, {"pos", nullptr, "ii", 1, {0, 0}, K_DEF, 0, nullptr},
     {"pos2", nullptr, "ff", 4, {0, 0}, K_MARK_FLOAT, 6, nullptr},
     {"spacing", nullptr, "i", 3, {3}, K_DEF, 0, nullptr})
KEYS(kRemapPal, {"source", nullptr, "ii", 1, {0, 0}, K_DEF, 0, nullptr},
     {"dest", nullptr, "ii", 4, {0, 0}, K_REQ, 0, nullptr})
KEYS(kRemoveExplod, {"id", nullptr, "i", 1, {-1}, K_DEF, 0, nullptr})
KEYS(kExplodBindTime, {"id", nullptr, "i", 1, {-1}, K_DEF, 0, nullptr},
     {"time", "value", "i", 2, {1}, K_DEF, 0, nullptr})
KEYS(kBindToParent, {"time", nullptr, "i", 1, {1}, K_DEF, 0, nullptr},
     {"facing", nullptr, "i", 2, {0}, K_DEF, 0, nullptr}, {"pos", nullptr, "ff", 4, {0, 0}, 0, 0, nullptr})
KEYS(kWidthPair, {"edge", nullptr, "ii", 1, {0, 0}, 0, 0, nullptr},
     {"player", nullptr, "ii", 3, {0, 0}, 0, 0, nullptr})

#undef KEYS

#define N(keys) keys, (int)(sizeof keys / sizeof keys[0])

int Keys(Ctx &x, const SlotKey *keys, int count) { return ParseKeys(x, keys, count); }

// ---- special controllers ----

int ParseSndPan(Ctx &x) {
  if (!ParseKeys(x, N(kSndPan))) return 0;
  const char *v = TxtParseGetValue(x.file, "abspan");
  // When both keys are given, "abspan" wins and "pan" is not looked at. Either fills slot 2; slot
  // 3 records which one it was, staying 0 for "pan".
  if (v) {
    if (!ReadList(v, "i", x.c, 2, x.def, 0)) return 0;
    ExprSetInt(Slot(x.c, 3), 1);
    return 1;
  }
  v = TxtParseGetValue(x.file, "pan");
  // An absent key counts as success and leaves the slot as it was, the usual pattern for optional
  // keys here.
  return !v || ReadList(v, "i", x.c, 2, x.def, 0);
}

// Slot 1 receives the attribute mask, slot 2 the time (1 if absent) and slot 3 tells "value" (0)
// from "value2" (1). If both keys are present, "value" is used.
int ParseHitBy(Ctx &x) {
  const char *v = TxtParseGetValue(x.file, "value");
  ExprSetInt(Slot(x.c, 3), 0);
  if (!v) {
    v = TxtParseGetValue(x.file, "value2");
    if (!v) return 0;
    ExprSetInt(Slot(x.c, 3), 1);
  }
  int attr = HitAttrParse(v, nullptr);
  if (attr < 0) return 0;
  // Stores the attributes that were not listed, so of four bits 0011 would become 1100. The
  // failure test has to come before this: the complement of -1 is 0, which would pass as an empty
  // mask.
  if (x.name == SCTRL_NAME_NOTHITBY) attr = ~attr & HITATTR_ALL;
  ExprSetInt(Slot(x.c, 1), attr);
  ExprSetInt(Slot(x.c, 2), 1);
  v = TxtParseGetValue(x.file, "time");
  return !v || ReadList(v, "i", x.c, 2, x.def, 0);
}

// A letter of set into slot (-1 when the key is absent), else msg.
int StateLetter(Ctx &x, const char *key, const char *alt, const char *letters, const int *codes, int slot,
                const char *msg) {
  // Looks at the first letter alone, ignoring case, and uses its position in letters as the index
  // into codes; the two must run in parallel. The message must contain one %s for the rejected
  // text.
  const char *v = TxtParseGetValue(x.file, key);
  if (!v && alt) v = TxtParseGetValue(x.file, alt);
  ExprSetInt(Slot(x.c, slot), -1);
  if (!v) return 1;
  int ch = CharToLower((unsigned char)*SkipSpaces(v));
  // The test for zero is needed because strchr also finds the terminator, which would give an
  // index past the end of codes.
  const char *hit = ch ? strchr(letters, ch) : nullptr;
  if (!hit) {
    ErrorTextSetf(msg, v);
    return 0;
  }
  ExprSetInt(Slot(x.c, slot), codes[hit - letters]);
  return 1;
}

int ParseStateTypeSet(Ctx &x) {
  // State types are numbered from 1, the other two from 0. The letter "a" therefore gives 3 as
  // statetype, 1 as movetype and 3 as physics.
  static const int kType[] = {1, 2, 3, 4}, kMove[] = {0, 1, 2}, kPhys[] = {0, 1, 2, 3};
  return StateLetter(x, "statetype", "value", "scal", kType, 1, "State type \"%s\" not valid") &&
         StateLetter(x, "movetype", nullptr, "iah", kMove, 2, "State movetype \"%s\" not valid") &&
         StateLetter(x, "physics", nullptr, "nsca", kPhys, 3, "State physics \"%s\" not valid");
}

int ParseAssertSpecial(Ctx &x) {
  static const char *const kKeys[3] = {"flag", "flag2", "flag3"};
  static const char *const kBad[3] = {"AssertSpecial flag \"%s\" not valid",
                                      "AssertSpecial flag2 \"%s\" not valid",
                                      "AssertSpecial flag3 \"%s\" not valid"};
  // Marks the second and third flags as not given. Slot 1 needs no such mark because its flag is
  // required.
  ExprSetInt(Slot(x.c, 2), -1);
  ExprSetInt(Slot(x.c, 3), -1);
  for (int i = 0; i < 3; i++) {
    const char *v = TxtParseGetValue(x.file, kKeys[i]);
    if (!v) {
      if (i == 0) {
        ErrorTextSet("AssertSpecial flag parameter missing");
        return 0;
      }
      // A missing "flag2" does not end the loop, so "flag3" is still read.
      continue;
    }
    int bit = 0, group = 0;
    if (!SCtrlParseAssertFlag(v, &bit, &group)) {
      ErrorTextSetf(kBad[i], v);
      return 0;
    }
    // Each flag takes two slots three apart: "flag2" puts its bit in slot 2 and its group in slot
    // 5.
    ExprSetInt(Slot(x.c, 1 + i), bit);
    ExprSetInt(Slot(x.c, 4 + i), group);
  }
  return 1;
}

int ParseWidth(Ctx &x) {
  // Either of these keys selects the pair form, and "value" is then ignored.
  int given = TxtParseGetValue(x.file, "edge") || TxtParseGetValue(x.file, "player");
  if (given) return ParseKeys(x, N(kWidthPair));
  const char *v = TxtParseGetValue(x.file, "value");
  if (!v || !ReadList(v, "ii", x.c, 1, x.def, 0)) return 0;
  // The single form serves both pairs: "value = 10, 20" gives 10, 20 in slots 1 and 2 and again in
  // 3 and 4. ExprCopy takes the source first.
  ExprCopy(Slot(x.c, 1), Slot(x.c, 3));
  ExprCopy(Slot(x.c, 2), Slot(x.c, 4));
  return 1;
}

// Slot 1 holds the blend kind, with -1 for an absent key, and slots 2 and 3 the source and
// destination alpha, starting at 256 and 0.
int ParseTrans(Ctx &x) {
  ExprSetInt(Slot(x.c, 1), -1);
  ExprSetInt(Slot(x.c, 2), 256);
  ExprSetInt(Slot(x.c, 3), 0);
  const char *v = TxtParseGetValue(x.file, "trans");
  if (v) {
    char word[64];
    snprintf(word, sizeof word, "%s", SkipSpaces(v));
    // INT_MIN stands for an alpha that the blend name did not supply, so the defaults above
    // survive unless the lookup changes src.
    int src = INT_MIN, dst = INT_MIN;
    int kind = BlendModeFromName(word, &src, &dst);
    if (kind == -2) {
      ErrorTextSetf("Invalid trans type: %s", v);
      return 0;
    }
    ExprSetInt(Slot(x.c, 1), kind);
    if (src != INT_MIN) {
      ExprSetInt(Slot(x.c, 2), src);
      ExprSetInt(Slot(x.c, 3), dst);
    }
  }
  // Read last so that an explicit "alpha" replaces whatever the blend name supplied.
  v = TxtParseGetValue(x.file, "alpha");
  return !v || ReadList(v, "ii", x.c, 2, x.def, 0);
}

int ParseBindToTarget(Ctx &x) {
  if (!ParseKeys(x, N(kBindToTarget))) return 0;
  // Marks the position as not given, so it can be told from a position of 0, 0. Slot 2 holds the
  // anchor chosen by the word after the position.
  ExprSetFloat(Slot(x.c, 4), SCTRL_FLOAT_NONE);
  ExprSetFloat(Slot(x.c, 5), SCTRL_FLOAT_NONE);
  ExprSetInt(Slot(x.c, 2), 0);
  const char *v = TxtParseGetValue(x.file, "pos");
  if (!v) return 1;
  const char *end = nullptr;
  // Calls ListInto rather than ReadList because text may remain here. In "10, -20, Head" two
  // floats are read, end is left at the second comma, and the word then sets slot 2 to 2.
  int n = ListInto(v, "ff", x.c, 4, x.def, &end);
  if (n < 1) return 0;
  if (!*end) return 1;
  if (*end != ',' || n < 2) return 0;  // a word only after both floats
  const char *w = SkipSpaces(end + 1);
  // The first letter decides; the rest of the word is not checked.
  switch (CharToLower((unsigned char)*w)) {
    case 'f':
      ExprSetInt(Slot(x.c, 2), 0);
      return 1;
    case 'm':
      ExprSetInt(Slot(x.c, 2), 1);
      return 1;
    case 'h':
      ExprSetInt(Slot(x.c, 2), 2);
      return 1;
    default:
      ErrorTextSetf("Invalid bind position: %s", w);
      return 0;
  }
}

// VarSet and friends: the keyed form with "value", else the first line
// naming a variable.
int ParseVarAssign(Ctx &x) {
  // Both forms put the value in slot 1, the variable's index in slot 2 and its kind in slot 3. The
  // kind also decides whether the value is compiled as an integer or a float.
  int parent = x.name == SCTRL_NAME_PARENTVARSET || x.name == SCTRL_NAME_PARENTVARADD;
  const char *value = TxtParseGetValue(x.file, "value");
  if (value) {
    const char *v = TxtParseGetValue(x.file, "v");
    // "v" is tried before "fv", so it wins if both are present. The index is an integer expression
    // in either case.
    if (v) {
      ExprSetInt(Slot(x.c, 3), 0);
      return ReadList(v, "i", x.c, 2, x.def, 0) && ReadList(value, "i", x.c, 1, x.def, 0);
    }
    v = TxtParseGetValue(x.file, "fv");
    if (v) {
      ExprSetInt(Slot(x.c, 3), 1);
      return ReadList(v, "i", x.c, 2, x.def, 0) && ReadList(value, "f", x.c, 1, x.def, 0);
    }
    return 1;
  }
  static const struct {
    const char *name;
    int kind;
  } kVars[] = {{"sysfvar", 4}, {"sysvar", 3}, {"fvar", 1}, {"var", 0}};
  // Names are compared at the start of each line, so a trigger line that merely mentions var( is
  // not taken for the assignment.
  for (const char *line = TxtParseFirstLine(x.file); line; line = TxtParseNextLine(x.file)) {
    const char *s = SkipSpaces(line);
    for (const auto &var : kVars) {
      // The parent forms accept kinds 0 and 1 only; a system variable matches nothing and the
      // search goes on to the next line.
      if (parent && var.kind >= 3) continue;
      int len = (int)strlen(var.name);
      if (!StrNEqNoCase(s, var.name, len)) continue;
      const char *p = SkipSpaces(s + len);
      // A line that starts with a variable name but has no parenthesis after it fails the
      // controller instead of being skipped.
      if (*p != '(') return 0;
      const char *end = nullptr;
      // In "var(3) = 5" the index is compiled from just after the opening parenthesis and must
      // stop exactly at the closing one.
      if (!ExprCompile(p + 1, Slot(x.c, 2), x.def, &end, EXPR_WANT_INT) || !end || *end != ')') return 0;
      // Searching from the closing parenthesis keeps an equals sign inside the index expression
      // from being taken for the assignment.
      const char *eq = strchr(end, '=');
      if (!eq) return 0;
      ExprSetInt(Slot(x.c, 3), var.kind);
      int isFloat = var.kind == 1 || var.kind == 4;
      return ExprCompile(eq + 1, Slot(x.c, 1), x.def, nullptr, isFloat ? EXPR_WANT_FLOAT : EXPR_WANT_INT);
    }
  }
  return 0;
}

// A VarRangeSet without a value fails this controller: loading may run on
// the precache thread, where ending the program is no answer.
int ParseVarRangeSet(Ctx &x) {
  const char *value = TxtParseGetValue(x.file, "value");
  // Looked up only without "value", so the integer form wins when both are given.
  const char *fvalue = value ? nullptr : TxtParseGetValue(x.file, "fvalue");
  if (!value && !fvalue) {
    ErrorTextSet("VarRangeSet value not specified.");
    return 0;
  }
  ExprSetInt(Slot(x.c, 1), 0);
  // The last index defaults to 59 for the integer form and 39 for the float form. Slot 1 holds the
  // first index, slot 3 the value and slot 4 the form.
  ExprSetInt(Slot(x.c, 2), value ? 59 : 39);
  ExprSetInt(Slot(x.c, 4), value ? 0 : 1);
  const char *v = TxtParseGetValue(x.file, "first");
  if (v && !ReadList(v, "i", x.c, 1, x.def, 0)) return 0;
  v = TxtParseGetValue(x.file, "last");
  if (v && !ReadList(v, "i", x.c, 2, x.def, 0)) return 0;
  return value ? ReadList(value, "i", x.c, 3, x.def, 0) : ReadList(fvalue, "f", x.c, 3, x.def, 0);
}

// Slot 2 holds the variable's index, slots 1 and 3 the lower and upper bounds, which start as 0
// and 1000.
int ParseVarRandom(Ctx &x) {
  const char *v = TxtParseGetValue(x.file, "v");
  if (!v || !ReadList(v, "i", x.c, 2, x.def, 0)) return 0;
  ExprSetInt(Slot(x.c, 1), 0);
  ExprSetInt(Slot(x.c, 3), 1000);
  const char *range = TxtParseGetValue(x.file, "range");
  if (!range) return 1;
  // The range goes into temporaries because a single number is the upper bound, not the lower:
  // "range = 100" gives 0 to 100, while "range = 10, 20" gives 10 to 20. Both start zeroed because
  // they are freed below whatever was read.
  Expr lo{}, hi{};
  const char *end = nullptr;
  int n = SCtrlParseParamList(range, "ii", x.def, &end, &lo, &hi);
  int ok = n >= 1 && !*end;
  if (ok && n == 1) {
    ExprCopy(&lo, Slot(x.c, 3));
  } else if (ok) {
    ExprCopy(&lo, Slot(x.c, 1));
    ExprCopy(&hi, Slot(x.c, 3));
  }
  // Reached on failure too, since the first bound may have compiled before the text proved wrong.
  ExprFree(&lo);
  ExprFree(&hi);
  return ok;
}

int ParseClipboard(Ctx &x) {
  const char *text = TxtParseGetValue(x.file, "text");
  if (!text) {
    ErrorTextSetf("Text not specified for %s.", SCtrlNames[x.name].name);
    return 0;
  }
  ClipFmt *f = ClipFmtParse(text);
  if (!f) return 0;
  // Attached at once so that the failures below leave it to FreeBlock.
  x.c->block = f;
  int n = 0;
  const char *params = TxtParseGetValue(x.file, "params");
  if (params) {
    const char *end = nullptr;
    Expr *e = x.c->params;
    // The values go straight into the six slots, so a text can take at most six.
    n = SCtrlParseParamList(params, "nnnnnn", x.def, &end, e, e + 1, e + 2, e + 3, e + 4, e + 5);
    if (*end) return 0;
  }
  // The number of values must match what the text asks for. Without "params" the count is 0, which
  // is right only for a text that needs none.
  return n == f->count;
}

// ---- block controllers ----

template <typename T>
T *NewBlock(Ctx &x) {
  // The memory is zeroed and no constructor runs, so T must be plain data. The block is attached
  // before it is filled, and a parser that fails halfway can simply return 0. T must also be the
  // type to which FreeBlock casts for this controller's code. Returns null when the allocation
  // fails.
  T *b = (T *)MemCalloc(1, (int)sizeof(T));
  x.c->block = b;
  return b;
}

int ParseBlockPlaySnd(Ctx &x) {
  PlaySndParams *b = NewBlock<PlaySndParams>(x);
  // A failed allocation ends here as an ordinary parse failure, as in the other block parsers.
  return b && SCtrlParsePlaySnd(b, x.file, x.def);
}

int ParseBlockHitDef(Ctx &x) {
  HitDefParams *b = NewBlock<HitDefParams>(x);
  return b && SCtrlParseHitDef(x.file, b, x.def);
}

int ParseBlockReversalDef(Ctx &x) {
  const char *v = TxtParseGetValue(x.file, "reversal.attr");
  if (!v) {
    ErrorTextSet("Missing reversal.attr parameter");
    return 0;
  }
  // The attribute is checked before the allocation, so a bad one leaves no block behind.
  int attr = HitAttrParse(v, nullptr);
  if (attr < 0) {
    ErrorTextSetf("Invalid reversal.attr: %s", v);
    return 0;
  }
  HitDefParams *b = NewBlock<HitDefParams>(x);
  if (!b) return 0;
  // The block has the same type as a HitDef block and goes through the same parser; this field is
  // what the reversal adds before that parser runs.
  b->reversalAttr = attr;
  return SCtrlParseHitDef(x.file, b, x.def);
}

int ParseBlockProjectile(Ctx &x) {
  ProjectileParams *b = NewBlock<ProjectileParams>(x);
  return b && SCtrlParseProjectile(b, x.def, x.file);
}

int ParseBlockHitOverride(Ctx &x) {
  HitOverrideParams *b = NewBlock<HitOverrideParams>(x);
  if (!b || !SCtrlParseHitOverride(b, x.file, x.def)) return 0;
  // The slot number is kept in parameter slot 1, outside the block, so this controller uses both
  // storage forms.
  return ParseKeys(x, N(kHitOverride));
}

int ParseBlockEnvShake(Ctx &x) {
  EnvShakeParams *b = NewBlock<EnvShakeParams>(x);
  return b && SCtrlParseEnvShake(nullptr, b, x.file, x.def);
}

int ParseBlockAfterImage(Ctx &x) {
  AfterImageParams *b = NewBlock<AfterImageParams>(x);
  return b && SCtrlParseAfterImage(b, x.file, x.def, nullptr);
}

int ParseBlockPause(Ctx &x) {
  PauseParams *b = NewBlock<PauseParams>(x);
  return b && SCtrlParsePause(b, x.file, x.def);
}

int ParseBlockSuperPause(Ctx &x) {
  SuperPauseParams *b = NewBlock<SuperPauseParams>(x);
  return b && SCtrlParseSuperPause(b, x.file, x.def);
}

int ParseBlockPalFX(Ctx &x) {
  PalFXParams *b = NewBlock<PalFXParams>(x);
  if (!b) return 0;
  // Three names share this block type and parser. The kind is recorded here because the name index
  // is not kept in the element.
  b->kind = x.name == SCTRL_NAME_BGPALFX    ? PALFX_KIND_BG
            : x.name == SCTRL_NAME_ALLPALFX ? PALFX_KIND_ALL
                                            : PALFX_KIND_PLAYER;
  return SCtrlParsePalFX(b, x.file, x.def, 0);
}

int ParseBlockExplod(Ctx &x) {
  ExplodParams *b = NewBlock<ExplodParams>(x);
  // Both names use one parser, which is told by the flag whether an existing explod is being
  // modified.
  return b && SCtrlParseExplod(b, x.def, x.name == SCTRL_NAME_MODIFYEXPLOD, x.file);
}

int ParseBlockHelper(Ctx &x) {
  HelperParams *b = NewBlock<HelperParams>(x);
  return b && SCtrlParseHelper(b, x.file, x.def);
}

// For types without parameters. The row still needs a function, because SCtrlParseElemParams calls
// parse whenever keys is null.
int ParseNothing(Ctx &) { return 1; }

// How each name reads its parameters: keys, a special parser, or both.
struct NameParser {
  // Not called when keys is set. A controller that needs keys and extra steps therefore supplies a
  // function here that calls ParseKeys itself, as ParseSndPan does.
  int (*parse)(Ctx &x);
  const SlotKey *keys;
  int keyCount;
  const char *failure;  // appended when the parse fails, or NULL
};

#define KEYED(keys) \
  { nullptr, N(keys), nullptr }
#define SPECIAL(fn) \
  { fn, nullptr, 0, nullptr }
#define BLOCK(fn, msg) \
  { fn, nullptr, 0, msg }

// Matched to SCtrlNames by position alone, so the rows must follow the order of SCTRL_LIST. Two
// swapped rows would still compile, but each controller would read the other's parameters.
const NameParser kParsers[SCTRL_NAME_COUNT] = {
    KEYED(kChangeState),    // changestate
    KEYED(kTagIn),          // tagin
    SPECIAL(ParseNothing),  // tagout
    KEYED(kChangeState),    // selfstate
    KEYED(kValueReq),       // ctrlset
    SPECIAL(ParseNothing),  // turn
    KEYED(kChangeAnim),     // changeanim
    KEYED(kChangeAnim),     // changeanim2
    BLOCK(ParseBlockPlaySnd, "\nError parsing PlaySnd"),
    KEYED(kStopSnd),        // stopsnd
    SPECIAL(ParseSndPan),   // sndpan
    KEYED(kValueReq),       // lifeset
    KEYED(kLifeAdd),        // lifeadd
    KEYED(kValueReq),       // powerset
    KEYED(kValueReq),       // poweradd
    KEYED(kPosSet),         // posset
    KEYED(kPosSet),         // posadd
    KEYED(kPosFreeze),      // posfreeze
    KEYED(kPosSet),         // velset
    KEYED(kPosSet),         // veladd
    KEYED(kPosSet),         // velmul
    SPECIAL(ParseNothing),  // gravity
    BLOCK(ParseBlockHitDef, "\nError parsing Hitdef"),
    BLOCK(ParseBlockReversalDef, "\nError parsing Reversaldef"),
    SPECIAL(ParseHitBy),         // hitby
    SPECIAL(ParseHitBy),         // nothitby
    KEYED(kHitVelSet),           // hitvelset
    KEYED(kHitFallSet),          // hitfallset
    SPECIAL(ParseNothing),       // hitfalldamage
    SPECIAL(ParseNothing),       // hitfallvel
    KEYED(kValueReq),            // hitadd
    KEYED(kValueReqFloat),       // attackmulset
    KEYED(kValueReqFloat),       // defencemulset
    SPECIAL(ParseStateTypeSet),  // statetypeset
    BLOCK(ParseBlockHitOverride, "\nError parsing HitOverride"),
    SPECIAL(ParseNothing),        // movehitreset
    KEYED(kVictoryQuote),         // victoryquote
    SPECIAL(ParseAssertSpecial),  // assertspecial
    BLOCK(ParseBlockProjectile, "\nError parsing Projectile"),
    SPECIAL(ParseWidth),         // width
    KEYED(kSprPriority),         // sprpriority
    KEYED(kAngleDraw),           // angledraw
    KEYED(kAngleSet),            // angleset
    KEYED(kAngleSet),            // angleadd
    KEYED(kAngleSet),            // anglemul
    SPECIAL(ParseTrans),         // trans
    KEYED(kScreenBound),         // screenbound
    KEYED(kTargetBind),          // targetbind
    SPECIAL(ParseBindToTarget),  // bindtotarget
    KEYED(kTargetState),         // targetstate
    KEYED(kTargetState),         // targetpoweradd
    KEYED(kTargetLifeAdd),       // targetlifeadd
    KEYED(kTargetVelSet),        // targetvelset
    KEYED(kTargetVelSet),        // targetveladd
    KEYED(kTargetFacing),        // targetfacing
    KEYED(kTargetDrop),          // targetdrop
    KEYED(kValueReq),            // attackdist
    KEYED(kValueReq),            // playerpush
    SPECIAL(ParseVarAssign),     // varset
    SPECIAL(ParseVarAssign),     // varadd
    SPECIAL(ParseVarRangeSet),   // varrangeset
    SPECIAL(ParseVarRandom),     // varrandom
    KEYED(kOffset),              // offset
    BLOCK(ParseBlockEnvShake, "\nError parsing EnvShake"),
    SPECIAL(ParseNothing),  // fallenvshake
    KEYED(kEnvColor),       // envcolor
    KEYED(kGameMakeAnim),   // gamemakeanim
    BLOCK(ParseBlockAfterImage, "\nError parsing AfterImage"),
    KEYED(kAfterImageTime),  // afterimagetime
    BLOCK(ParseBlockPause, "\nError parsing Pause"),
    BLOCK(ParseBlockSuperPause, "\nError parsing SuperPause"),
    KEYED(kMakeDust),                  // makedust
    BLOCK(ParseBlockPalFX, nullptr),   // palfx
    BLOCK(ParseBlockPalFX, nullptr),   // bgpalfx
    BLOCK(ParseBlockPalFX, nullptr),   // allpalfx
    KEYED(kRemapPal),                  // remappal
    BLOCK(ParseBlockExplod, nullptr),  // explod
    KEYED(kRemoveExplod),              // removeexplod
    KEYED(kExplodBindTime),            // explodbindtime
    BLOCK(ParseBlockExplod, nullptr),  // modifyexplod
    SPECIAL(ParseNothing),             // forcefeedback
    BLOCK(ParseBlockHelper, "\nError parsing Helper"),
    SPECIAL(ParseNothing),    // destroyself
    SPECIAL(ParseVarAssign),  // parentvarset
    SPECIAL(ParseVarAssign),  // parentvaradd
    KEYED(kBindToParent),     // bindtoparent
    KEYED(kBindToParent),     // bindtoroot
    SPECIAL(ParseClipboard),  // displaytoclipboard
    SPECIAL(ParseClipboard),  // appendtoclipboard
    SPECIAL(ParseNothing),    // clearclipboard
    SPECIAL(ParseNothing),    // null
};
static_assert(sizeof kParsers / sizeof kParsers[0] == SCTRL_NAME_COUNT, "one parser per name");

#undef KEYED
#undef SPECIAL
#undef BLOCK
#undef N

// Frees a controller's block by its type (one block kind per code).
void FreeBlock(SCtrlElem *c) {
  // Frees what the block owns through the matching function, then the block itself at the end. The
  // casts rely on c->type, which must therefore be set before a block is attached.
  if (!c->block) return;
  switch (c->type) {
    case SCTRL_PLAYSND:
      SCtrlFreePlaySnd((PlaySndParams *)c->block);
      break;
    case SCTRL_HITDEF:
    case SCTRL_REVERSALDEF:
      SCtrlFreeHitDef((HitDefParams *)c->block);
      break;
    case SCTRL_PROJECTILE:
      SCtrlFreeProjectile((ProjectileParams *)c->block);
      break;
    case SCTRL_HITOVERRIDE:
      SCtrlFreeHitOverride((HitOverrideParams *)c->block);
      break;
    case SCTRL_ENVSHAKE:
      SCtrlFreeEnvShake((EnvShakeParams *)c->block);
      break;
    case SCTRL_AFTERIMAGE:
      SCtrlFreeAfterImage((AfterImageParams *)c->block);
      break;
    case SCTRL_PAUSE:
      SCtrlFreePause((PauseParams *)c->block);
      break;
    case SCTRL_SUPERPAUSE:
      SCtrlFreeSuperPause((SuperPauseParams *)c->block);
      break;
    case SCTRL_PALFX:
      SCtrlFreePalFX((PalFXParams *)c->block);
      break;  // with BGPalFX and AllPalFX
    case SCTRL_EXPLOD:
    case SCTRL_MODIFYEXPLOD:
      SCtrlFreeExplod((ExplodParams *)c->block);
      break;
    case SCTRL_HELPER:
      SCtrlFreeHelper((HelperParams *)c->block);
      break;
    case SCTRL_DISPLAYTOCLIPBOARD:
    case SCTRL_APPENDTOCLIPBOARD:
      break;  // plain memory
    default:
      LogPrintf("Warning: controller type %i has an unknown block\n", c->type);
      break;
  }
  free(c->block);
  // Cleared because a failed parse comes through here twice, first from SCtrlParseElemParams and
  // then from SCtrlFreeElem.
  c->block = nullptr;
}

// Compiles every line of key into the table as group g -> lines compiled, -1 on failure.
int CompileLines(TxtParseFile *file, const char *key, SlotTable *table, int group, CharDef *def) {
  // The search continues from the current position, so each key has to start again at the top of
  // the group.
  TxtParseRewindGroup(file);
  int line = 0;
  for (const char *v = TxtParseFindNextValue(file, key); v; v = TxtParseFindNextValue(file, key)) {
    Expr e{};
    // The failing line is packed into the negative result: line index 0 returns -2 and index 2
    // returns -4. SCtrlParseElem undoes this with -r - 1, giving the 1-based numbers 1 and 3.
    if (!ExprCompile(v, &e, def, nullptr, EXPR_WANT_ANY)) return -(line + 1) - 1;
    // Once inserted, the expression belongs to the table; it is freed here only if the insertion
    // fails.
    if (SlotTableInsert(table, &e, group, line) < 0) {
      ExprFree(&e);
      return -(line + 1) - 1;
    }
    if (def) def->exprTriggerCount++;
    line++;
  }
  return line;
}

int CountLines(TxtParseFile *file, const char *key) {
  // The count runs to the end of the group and leaves the position there, so whoever searches next
  // must rewind.
  TxtParseRewindGroup(file);
  int n = 0;
  while (TxtParseFindNextValue(file, key)) n++;
  return n;
}

}  // namespace

// VictoryQuote is the one type that depends on the version; the others pass for any character.
int SCtrlVersionOK(int type, int version) {
  return type != SCTRL_VICTORYQUOTE || version >= CHAR_VERSION_1_0;
}

int SCtrlParseElemParams(TxtParseFile *file, SCtrlElem *c, CharDef *def) {
  const char *v = TxtParseGetValue(file, "type");
  if (!v) return 0;
  char type[256];
  int n = 0;
  // Stops at 255 characters to leave room for the terminator. The name is lower-cased and trimmed
  // at both ends because the lookup below uses an exact strcmp.
  for (const char *s = SkipSpaces(v); *s && n < 255; s++) type[n++] = (char)CharToLower((unsigned char)*s);
  while (n > 0 && CharIsSpace((unsigned char)type[n - 1])) n--;
  type[n] = 0;
  // Clears the slots before any parser runs, since keys without defaults and their marks count on
  // finding 0.
  for (Expr &e : c->params) ExprSetInt(&e, 0);
  int name = -1;
  for (int i = 0; i < SCTRL_NAME_COUNT; i++)
    if (strcmp(SCtrlNames[i].name, type) == 0) {
      name = i;
      break;
    }
  if (name < 0) {
    ErrorTextSetf("Not a valid elem type: %s", type);
    return 0;
  }
  // Set before parsing because FreeBlock needs the code to release a partly filled block.
  c->type = SCtrlNames[name].code;
  Ctx x{file, c, def, name};
  const NameParser &p = kParsers[name];
  int ok = p.keys ? Keys(x, p.keys, p.keyCount) : p.parse(x);
  if (!ok) {
    // Releases the block only; compiled slots stay in c for the caller to free.
    FreeBlock(c);
    // Appended, so the more specific message from the parser stays in front.
    if (p.failure) ErrorTextAppend(p.failure);
    return 0;
  }
  // Without a character definition the check assumes version 1.0. On this failure the block is
  // still attached, and SCtrlParseElem releases it through SCtrlFreeElem.
  if (!SCtrlVersionOK(c->type, def ? def->version : CHAR_VERSION_1_0)) {
    ErrorTextSetf("Controller not valid for tovakversion of character: %s", type);
    return 0;
  }
  return 1;
}

// Counts first and compiles second, because the trigger table is created with its full number of
// lines.
int SCtrlParseElem(TxtParseFile *file, SlotTable *table, int index, CharDef *def) {
  int all = CountLines(file, "triggerall");
  int groups = 0, lines = all;
  char key[32];
  for (;; groups++) {
    snprintf(key, sizeof key, "trigger%i", groups + 1);
    int n = CountLines(file, key);
    // The first number without lines ends the search: with trigger1, trigger2 and trigger4
    // present, two groups are found and trigger4 is not compiled.
    if (!n) break;
    lines += n;
  }
  if (!groups) {
    ErrorTextSet("Need at least 1 trigger");
    return 0;
  }
  SCtrlElem c{};
  c.triggers = SlotTableCreate(lines, (int)sizeof(Expr));
  if (!c.triggers) return 0;
  c.groupCount = groups;
  // Gives the slots a defined value before the trigger errors below, which already free them.
  for (Expr &e : c.params) ExprSetInt(&e, 0);
  for (int g = 0; g < groups; g++) {
    snprintf(key, sizeof key, "trigger%i", g + 1);
    // Groups are stored from 0, so trigger1 becomes group 0; "triggerall" is stored below as group
    // -1 and is not included in groupCount.
    int r = CompileLines(file, key, c.triggers, g, def);
    if (r < 0) {
      ErrorTextAppendf("\nError parsing trigger%i, %i", g + 1, -r - 1);
      SCtrlFreeElem(&c);
      return 0;
    }
  }
  if (CompileLines(file, "triggerall", c.triggers, -1, def) < 0) {
    ErrorTextAppend("\nError parsing triggerall");
    SCtrlFreeElem(&c);
    return 0;
  }
  TxtParseRewindGroup(file);
  const char *v = TxtParseGetValue(file, "persistent");
  // An absent key means 1, but text that does not start with a number gives 0, as atoi does.
  c.persistent = v ? atoi(v) : 1;
  v = TxtParseGetValue(file, "ignorehitpause");
  c.ignoreHitPause = v ? atoi(v) : 0;
  // The order matters: c.type is filled in by the first call and used as the table key by the
  // second. After a successful insertion the table's entry holds the pointers, so the local c must
  // not be freed.
  if (!SCtrlParseElemParams(file, &c, def) || SlotTableInsert(table, &c, c.type, index) < 0) {
    SCtrlFreeElem(&c);
    return 0;
  }
  return 1;
}

void SCtrlFreeElem(SCtrlElem *c) {
  if (!c) return;
  ExprTableFree(c->triggers);
  for (Expr &e : c->params) ExprFree(&e);
  // Has to come before the final reset, since it reads both the type and the block pointer.
  FreeBlock(c);
  *c = SCtrlElem{};
}
