// The small text parsers the controller compiler and the parameter blocks
// share: typed parameters, comma lists, position types, AssertSpecial flags,
// sound references, float pairs with "none" and the display-text format.
#include <cfloat>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "characters/script/SCtrl.h"
#include "core/Containers.h"
#include "core/Log.h"
#include "core/StrUtil.h"
#include "core/TxtParse.h"

// Turns the text values of controller and parameter groups into compiled expressions, small codes
// and message formats. The sound parsers build on SCtrlParseParamList, which compiles
// comma-separated elements into the caller's slots and reports where it stopped, leaving the
// caller to decide whether leftover text is an error. For single values, sounds and float pairs,
// an absent value counts as success. The sound and pair parsers then leave their slots alone, so
// the caller sets defaults first. ClipFmtParse stands apart: it checks a whole quoted message,
// then decodes it into one allocated record.
const float SCTRL_FLOAT_NONE = -FLT_MAX;

// Sized by POSTYPE_COUNT, so a position type added without a name here leaves a null entry at the
// end.
const char *const SCtrlPosTypeNames[POSTYPE_COUNT] = {"p1", "front", "back", "left", "right", "p2"};

namespace {

const char *SkipSpaces(const char *s) {
  while (*s && CharIsSpace((unsigned char)*s)) s++;
  return s;
}

int WantOf(char letter) {
  switch (letter) {
    case 'i':
      return EXPR_WANT_INT;
    case 'f':
      return EXPR_WANT_FLOAT;
    default:
      return EXPR_WANT_ANY;
  }
}

struct AssertFlag {
  const char *name;
  int group;
  int bit;
};

// Names must be lower case, since SCtrlParseAssertFlag lowers its input before an exact compare.
// Bit numbers start again at 0 in the player group, so only group and bit together identify a
// flag.
const AssertFlag kAssertFlags[] = {
    {"intro", SCTRL_ASSERT_GAME, 0},
    {"roundnotover", SCTRL_ASSERT_GAME, 1},
    {"noko", SCTRL_ASSERT_GAME, 2},
    {"nokosnd", SCTRL_ASSERT_GAME, 3},
    {"nokoslow", SCTRL_ASSERT_GAME, 4},
    {"nomusic", SCTRL_ASSERT_GAME, 5},
    {"globalnoshadow", SCTRL_ASSERT_GAME, 6},
    {"timerfreeze", SCTRL_ASSERT_GAME, 7},
    {"nobardisplay", SCTRL_ASSERT_GAME, 8},
    {"nobg", SCTRL_ASSERT_GAME, 9},
    {"nofg", SCTRL_ASSERT_GAME, 10},
    {"nostandguard", SCTRL_ASSERT_PLAYER, 0},
    {"nocrouchguard", SCTRL_ASSERT_PLAYER, 1},
    {"noairguard", SCTRL_ASSERT_PLAYER, 2},
    {"noautoturn", SCTRL_ASSERT_PLAYER, 3},
    {"noshadow", SCTRL_ASSERT_PLAYER, 4},
    {"nojugglecheck", SCTRL_ASSERT_PLAYER, 5},
    {"nowalk", SCTRL_ASSERT_PLAYER, 6},
    {"unguardable", SCTRL_ASSERT_PLAYER, 7},
    {"invisible", SCTRL_ASSERT_PLAYER, 8},
};

// The optional "f"/"s" letter of a sound or animation reference.
const char *SoundPrefix(const char *text, int *common) {
  const char *s = SkipSpaces(text);
  int ch = CharToLower((unsigned char)*s);
  if (ch == 'f' || ch == 's') {
    // Written only when a letter is present: "f" gives 1 and "s" gives 0. Without a letter the
    // caller's value stays.
    if (common) *common = ch == 'f';
    s++;
  }
  return s;
}

}  // namespace

int SCtrlParseIntParam(const char *key, TxtParseFile *file, Expr *slot, CharDef *def, int defValue) {
  // The default goes in before the lookup, so an absent key returns 1 with the slot already
  // filled.
  ExprSetInt(slot, defValue);
  const char *v = TxtParseGetValue(file, key);
  if (!v) return 1;
  return ExprCompile(v, slot, def, nullptr, EXPR_WANT_INT);
}

int SCtrlParseFloatParam(const char *key, TxtParseFile *file, Expr *slot, CharDef *def, float defValue) {
  ExprSetFloat(slot, defValue);
  const char *v = TxtParseGetValue(file, key);
  if (!v) return 1;
  return ExprCompile(v, slot, def, nullptr, EXPR_WANT_FLOAT);
}

int SCtrlParseParamList(const char *text, const char *format, CharDef *def, const char **end, ...) {
  const char *colon = strchr(format, ':');
  // Only the letters before a ":" stand for slots; the caller must pass at least that many Expr
  // pointers after end.
  int letters = colon ? (int)(colon - format) : (int)strlen(format);
  va_list ap;
  va_start(ap, end);
  const char *s = text ? text : "";
  int count = 0;
  for (; count < letters; count++) {
    Expr *slot = va_arg(ap, Expr *);
    const char *start = SkipSpaces(s);
    // An empty element ends the list without writing its slot: "3," with format "ii" returns 1 and
    // the second slot keeps what the caller put there.
    if (!*start || *start == ',') {
      s = start;
      break;
    }
    const char *stop = nullptr;
    if (!ExprCompile(start, slot, def, &stop, WantOf(format[count])) || !stop) {
      // Leaves end at the start of the element that did not compile. The count alone looks like a
      // shorter list, so callers must also test end for leftover text.
      s = start;
      break;
    }
    s = stop;
    // Only "," goes on to the next element; any other stop (the end, one of
    // the allowed characters, or trailing text the caller rejects) ends it.
    if (*s == ',' && count + 1 < letters) {
      s++;
      continue;
    }
    // The break skips the loop's own increment, so the element just compiled is counted here.
    // "1,2,3" with format "ii" returns 2 and leaves end at ",3".
    count++;
    break;
  }
  va_end(ap);
  if (end) *end = SkipSpaces(s);
  return count;
}

// Decides by the first letter alone, in either case; only "p" looks one character further, where
// anything but "2" means P1. Null, empty or other text gives -1.
int SCtrlParsePosType(const char *word) {
  const char *s = SkipSpaces(word ? word : "");
  switch (CharToLower((unsigned char)*s)) {
    case 'b':
      return POSTYPE_BACK;
    case 'f':
      return POSTYPE_FRONT;
    case 'l':
      return POSTYPE_LEFT;
    case 'r':
      return POSTYPE_RIGHT;
    case 'p':
      return s[1] == '2' ? POSTYPE_P2 : POSTYPE_P1;
    default:
      return -1;
  }
}

int SCtrlParseAssertFlag(const char *name, int *bit, int *group) {
  char lower[64];
  int n = 0;
  const char *s = SkipSpaces(name ? name : "");
  // Stopping at 63 characters keeps room in lower for the terminating zero, even after a name that
  // fills the buffer.
  for (; s[n] && n < 63; n++) lower[n] = (char)CharToLower((unsigned char)s[n]);
  while (n > 0 && CharIsSpace((unsigned char)lower[n - 1])) n--;
  lower[n] = 0;
  for (const AssertFlag &f : kAssertFlags) {
    // The whole name must match, so "noko" is not mistaken for "nokosnd". Without a match, bit and
    // group stay unwritten.
    if (strcmp(f.name, lower) == 0) {
      *bit = f.bit;
      *group = f.group;
      return 1;
    }
  }
  return 0;
}

int SCtrlParseSoundNo(const char *text, int *common, CharDef *def, Expr *slot) {
  if (!text) return 1;
  const char *s = SoundPrefix(text, common);
  const char *end = nullptr;
  // Needs exactly one element with nothing behind it: "5,2" fails because end stops at the comma.
  return SCtrlParseParamList(s, "i", def, &end, slot) == 1 && !*end;
}

int SCtrlParseSoundRef(const char *text, int *common, Expr *group, Expr *number, CharDef *def) {
  if (!text) return 1;
  const char *s = SoundPrefix(text, common);
  const char *end = nullptr;
  // The number is optional: "F5,2" sets common to 1, group to 5 and number to 2, while "s5" sets
  // common to 0 and leaves the number slot as it was.
  return SCtrlParseParamList(s, "ii", def, &end, group, number) >= 1 && !*end;
}

namespace {

// One float of a pair or the letter "n"; *s moves behind it.
int FloatOrNone(const char **s, Expr *slot, CharDef *def, int second) {
  const char *p = SkipSpaces(*s);
  // The letter counts as "none" only when it stands alone, so a longer word starting with "n" is
  // still compiled as an expression. A comma may follow it only in the first element, as nothing
  // may come after the second.
  if (CharToLower((unsigned char)*p) == 'n' &&
      (p[1] == 0 || p[1] == ' ' || p[1] == '\t' || (!second && p[1] == ','))) {
    ExprSetFloat(slot, SCTRL_FLOAT_NONE);
    *s = SkipSpaces(p + 1);
    return 1;
  }
  const char *stop = nullptr;
  if (!ExprCompile(p, slot, def, &stop, EXPR_WANT_FLOAT) || !stop) return 0;
  *s = SkipSpaces(stop);
  return 1;
}

}  // namespace

int SCtrlParseFloatPairOrNone(Expr *first, const char *text, Expr *second, CharDef *def) {
  if (!text) return 1;
  const char *s = text;
  if (!FloatOrNone(&s, first, def, 0)) return 0;
  // For "n,4" the first call stops at the comma, first holds SCTRL_FLOAT_NONE and second gets 4.
  // Without a comma, second is not touched.
  if (*s == ',') {
    s++;
    if (!FloatOrNone(&s, second, def, 1)) return 0;
  }
  return *s == 0;
}

const char *SCtrlGetPrefixedKey(const char *name, const char *prefix, TxtParseFile *file) {
  char key[80];
  // The joined key is cut to 79 characters if it is longer, and a null prefix counts as none.
  snprintf(key, sizeof key, "%s%s", prefix ? prefix : "", name);
  return TxtParseGetValue(file, key);
}

// ---- display-text format ----

int ClipFmtParseSpec(const char *text, int *length) {
  // Expects text to point at the "%". For "%-5.2f" it passes the flag, width and precision and
  // reports length 6; "%ld" is invalid because length modifiers are not accepted.
  const char *s = text + 1;
  int plain = 1;
  while (*s == '#' || *s == '+' || *s == '-') {
    s++;
    plain = 0;
  }
  while (CharIsDigit((unsigned char)*s)) {
    s++;
    plain = 0;
  }
  if (*s == '.') {
    s++;
    plain = 0;
    while (CharIsDigit((unsigned char)*s)) s++;
  }
  int kind = CLIPFMT_INVALID;
  switch (*s) {
    case 'd':
    case 'i':
      kind = CLIPFMT_INT;
      break;
    case 'e':
    case 'f':
    case 'g':
    case 'E':
    case 'F':
    case 'G':
      kind = CLIPFMT_FLOAT;
      break;
    case '%':
      // "%%" must have nothing between its two signs, so "%5%" is invalid.
      kind = plain ? CLIPFMT_PERCENT : CLIPFMT_INVALID;
      break;
    default:
      break;
  }
  if (length) *length = (int)(s + 1 - text);
  return kind;
}

// Works in two passes: the first finds the closing quote and rejects bad conversions before
// anything is allocated, the second fills the record. The caller owns the result, which is a
// single block with the text at its end.
ClipFmt *ClipFmtParse(const char *text) {
  const char *s = SkipSpaces(text ? text : "");
  if (*s != '"') {
    ErrorTextSet("Message text not quote-delimited.");
    return nullptr;
  }
  const char *body = s + 1;
  const char *close = body;
  int conversions = 0;
  for (; *close && *close != '"'; close++) {
    if (*close == '\\') {
      // Steps over the escaped character so that \" does not end the message.
      if (close[1]) close++;
      continue;
    }
    if (*close == '%') {
      int len = 0;
      int kind = ClipFmtParseSpec(close, &len);
      if (kind == CLIPFMT_INVALID) {
        ErrorTextSetf("Invalid format specifier in %s", text);
        return nullptr;
      }
      // The "%%" test comes first, so literal percent signs do not use up the conversion limit.
      if (kind != CLIPFMT_PERCENT && ++conversions > CLIPFMT_MAX_CONVERSIONS) {
        ErrorTextSetf("More than 6 parameters in %s", text);
        return nullptr;
      }
      // Moves to the conversion's last character; the loop's own increment then passes it.
      close += len - 1;
    }
  }
  if (*close != '"') {
    ErrorTextSetf("Message text not quote-delimited: %s", text);
    return nullptr;
  }
  if (*SkipSpaces(close + 1)) {
    ErrorTextSetf("Trailing non-delimited text detected: %s", text);
    return nullptr;
  }
  size_t bodyLen = (size_t)(close - body);
  // The source length is enough for the decoded text: each escape shrinks from two characters to
  // one and conversions are copied unchanged. The extra byte holds the terminating zero.
  ClipFmt *f = (ClipFmt *)calloc(1, sizeof(ClipFmt) + bodyLen + 1);
  if (!f) {
    ErrorTextSet("Out of memory error parsing format string.");
    OutOfMemoryFlagSet(1);
    return nullptr;
  }
  // Decode escapes; conversions keep their positions in the decoded text.
  char *out = f->text;
  for (const char *p = body; p < close; p++) {
    if (*p == '\\' && p + 1 < close) {
      p++;
      switch (*p) {
        case '"':
          *out++ = '"';
          break;
        case '\\':
          *out++ = '\\';
          break;
        case 'n':
          *out++ = '\n';
          break;
        case 't':
          *out++ = '\t';
          break;
        default:
          *out++ = 0;
          break;
      }
      continue;
    }
    if (*p == '%') {
      int len = 0;
      int kind = ClipFmtParseSpec(p, &len);
      // "%%" is copied with both signs but not recorded, so count covers only conversions that
      // take an argument.
      if (kind != CLIPFMT_PERCENT) {
        f->lengths[f->count] = len;
        // Offsets refer to the decoded text, not the source: in "\tHP %d" the conversion is at
        // position 4, since the escape became one character.
        f->positions[f->count] = (int)(out - f->text);
        f->kinds[f->count] = (uint8_t)kind;
        f->count++;
      }
      memcpy(out, p, (size_t)len);
      out += len;
      p += len - 1;
      continue;
    }
    *out++ = *p;
  }
  *out = 0;
  return f;
}
