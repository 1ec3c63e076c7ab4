// Trigger text to a trigger token: an optional redirection, the name, and
// what the name's family takes (an axis, inline arguments, a named value, a
// comparison of its own, a quoted text). All state of one compile lives in
// a TrigCompiler record: characters also compile on the precache thread.
#include <climits>
#include <cstdlib>
#include <cstring>

#include "characters/CharDef.h"
#include "characters/Player.h"
#include "characters/script/Expr.h"
#include "characters/script/HitAttr.h"
#include "characters/script/Trig.h"
#include "core/Containers.h"
#include "core/Log.h"
#include "core/StrUtil.h"

namespace {

enum { NAME_SIZE = 64, CMD_NAME_MAX = 63, VALUE_NAME_SIZE = 64 };

// State of one TrigCompile call. The node owns its redirection argument and data once they are
// stored, so a failure releases them through TrigFree. values and kinds are the caller's arrays,
// and count tells how many of their tokens a failure must release. block holds the cond
// expressions only until the node takes them over.
struct TrigCompiler {
  const char *text;  // the whole trigger text, for messages
  CharDef *def;
  TrigNode *node;
  ExprToken *values;
  uint8_t *kinds;
  int room;
  int count;  // inline argument tokens written
  Expr block[TRIG_COND_EXPRS];
};

int IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

const char *SkipSpaces(const char *s) {
  while (CharIsSpace((unsigned char)*s)) s++;
  return s;
}

// name: the longest run of name characters at s (cut, terminated) -> the
// position after it; *nameEnd gets the position right after the name.
const char *ReadName(const char *s, char *name, const char **nameEnd) {
  // Characters past the 63rd are dropped but still stepped over, so parsing goes on after the
  // whole word.
  int n = 0;
  for (; IsNameChar(*s); s++)
    if (n < NAME_SIZE - 1) name[n++] = *s;
  name[n] = '\0';
  // Kept apart from the returned position, which skips spaces, so that ParseFamily can tell
  // "name(" from "name (".
  if (nameEnd) *nameEnd = s;
  return SkipSpaces(s);
}

// Decimal digits at s (a digit first) -> the position after them, NULL
// without a digit; the value saturates.
const char *ReadUnsigned(const char *s, int *out) {
  if (!CharIsDigit((unsigned char)*s)) return nullptr;
  // Once v passes INT_MAX the remaining digits are consumed without being added, so the 64-bit
  // value cannot overflow. 2147483648 gives 2147483647.
  long long v = 0;
  for (; CharIsDigit((unsigned char)*s); s++)
    if (v <= INT_MAX) v = v * 10 + (*s - '0');
  *out = v > INT_MAX ? INT_MAX : (int)v;
  return s;
}

// An optional "-" and digits.
const char *ReadInt(const char *s, int *out) {
  int neg = *s == '-';
  if (neg) s = SkipSpaces(s + 1);
  s = ReadUnsigned(s, out);
  // The value is at most INT_MAX here, so its negation fits in an int.
  if (s && neg) *out = -*out;
  return s;
}

// "=" or "!=" at s -> the position after it and its spaces; NULL otherwise.
const char *ReadEqOrNe(const char *s, int *compare) {
  if (*s == '=') {
    *compare = TRIG_CMP_EQ;
    return SkipSpaces(s + 1);
  }
  if (s[0] == '!' && s[1] == '=') {
    *compare = TRIG_CMP_NE;
    return SkipSpaces(s + 2);
  }
  return nullptr;
}

// Releases the trigger nodes among the first n tokens; tokens of other kinds are passed over.
void FreeArgTokens(ExprToken *values, const uint8_t *kinds, int n) {
  for (int i = 0; i < n; i++)
    if (kinds[i] == EXPR_KIND_TRIG) TrigFree(values[i].trig);
}

// redirection: parent | root | helper[(e)] | target[(e)] | partner[(e)] |
// enemy[(e)] | enemynear[(e)] | playerid(e), then ","; -> the position of
// the trigger's own name, NULL on failure.
const char *ParseRedirection(TrigCompiler *c, const char *p, int kind) {
  TrigNode *node = c->node;
  node->redirKind = kind;
  // Default for a redirection written without an argument: -1 for target, 0 for the rest. parent
  // and root keep it, since they take no argument.
  ExprSetInt(&node->redirArg, kind == TRIG_REDIR_TARGET ? -1 : 0);
  if (kind != TRIG_REDIR_PARENT && kind != TRIG_REDIR_ROOT) {
    if (*p == '(') {
      const char *e = nullptr;
      if (!ExprCompile(p + 1, &node->redirArg, c->def, &e, EXPR_WANT_INT) || !e || *e != ')') return nullptr;
      p = SkipSpaces(e + 1);
    } else if (kind == TRIG_REDIR_PLAYERID) {
      return nullptr;
    }
  }
  // The comma is required with or without an argument: in "enemy, life" it parts the redirection
  // from the trigger's name.
  if (*p != ',') return nullptr;
  return SkipSpaces(p + 1);
}

// x / y, and z before version 1.0.
const char *ParseAxis(TrigCompiler *c, const char *p) {
  int axis = -1;
  char l = (char)CharToLower((unsigned char)*p);
  if (l == 'x') axis = 0;
  if (l == 'y') axis = 1;
  if (l == 'z' && c->def && c->def->version < CHAR_VERSION_1_0) axis = 2;
  // A name character after the letter means a longer word, so "xy" is refused rather than read as
  // x.
  if (axis < 0 || IsNameChar(p[1])) return nullptr;
  c->node->arg = axis;
  return SkipSpaces(p + 1);
}

// (name) of gethitvar, const and stagevar.
const char *ParseNamed(TrigCompiler *c, const char *p, const char *trigName) {
  TrigNode *node = c->node;
  if (*p != '(') {
    ErrorTextSetf("Need to specify %s(varname): %s", trigName, c->text);
    return nullptr;
  }
  p = SkipSpaces(p + 1);
  char name[VALUE_NAME_SIZE];
  int n = 0;
  // Dots count as part of the name here, and letters are lowered because the gethitvar and
  // stagevar lookups take lower case.
  for (; IsNameChar(*p) || *p == '.'; p++)
    if (n < VALUE_NAME_SIZE - 1) name[n++] = (char)CharToLower((unsigned char)*p);
  name[n] = '\0';
  p = SkipSpaces(p);
  if (*p != ')') {
    ErrorTextSetf("Missing closing parenthesis: %s", c->text);
    return nullptr;
  }
  p = SkipSpaces(p + 1);
  if (node->code == TRIG_CODE_CONST) {
    int i = CharConstFindName(name);
    if (i < 0) {
      ErrorTextSetf("Invalid cnstname %s in: %s", name, c->text);
      return nullptr;
    }
    node->arg = i;
    // The result type depends on the word, so it replaces the one TrigCompile took from the
    // trigger's table row.
    node->floatResult = CharConstType(i) == CHAR_CONST_FLOAT;
    return p;
  }
  if (node->code == TRIG_CODE_GETHITVAR) {
    int i = TrigHitVarFind(name);
    int modern = !c->def || c->def->version >= CHAR_VERSION_1_0;
    if (i < 0 || (i == TRIG_GETHITVAR_ZOFF && modern)) {
      ErrorTextSetf("Invalid varname %s in: %s", name, c->text);
      return nullptr;
    }
    node->arg = i;
    node->floatResult = TrigHitVarNames[i].floatResult;
    return p;
  }
  const TrigStageVarName *v = TrigStageVarFind(name);
  if (!v) {
    ErrorTextSetf("Invalid varname %s in: %s", name, c->text);
    return nullptr;
  }
  // The index goes into extra rather than arg because ParseString runs next on the same node and
  // sets arg to 1.
  node->extra = v->index;
  return p;
}

// = "text" or != "text": the text is kept in the node.
const char *ParseString(TrigCompiler *c, const char *p) {
  TrigNode *node = c->node;
  const char *q = ReadEqOrNe(p, &node->compare);
  // The text runs to the next quote mark, with no escapes; an empty text is accepted and stored as
  // a lone terminator.
  const char *close = q && *q == '"' ? strchr(q + 1, '"') : nullptr;
  if (!close) {
    LibErrorTextSet("String trigger needs to be in the form trig = \"string value\".");
    return nullptr;
  }
  size_t len = (size_t)(close - (q + 1));
  char *s = (char *)malloc(len + 1);
  if (!s) {
    OutOfMemoryFlagSet(1);
    return nullptr;
  }
  memcpy(s, q + 1, len);
  s[len] = '\0';
  node->data = s;
  node->arg = 1;
  return SkipSpaces(close + 1);
}

// = n [, cmp] of animelem, timemod and the projectile-contact family.
const char *ParseNumberAndCompare(TrigCompiler *c, const char *p, int syntax) {
  TrigNode *node = c->node;
  const char *eq = strchr(p, '=');
  if (!eq) return nullptr;
  int n = 0;
  const char *q = ReadUnsigned(SkipSpaces(eq + 1), &n);
  if (!q) return nullptr;
  if (syntax == TRIG_SYNTAX_ANIMELEM) {
    if (n < 1) {
      ErrorTextSet("Anim must be > 0");
      return nullptr;
    }
    // Stored zero-based: "animelem = 2, >= 3" gives extra 1, TRIG_CMP_GE and arg 3.
    node->extra = n - 1;
  } else if (syntax == TRIG_SYNTAX_TIMEMOD) {
    if (n < 1) return nullptr;
    node->extra = n;
  } else {
    node->expected = n;
  }
  q = SkipSpaces(q);
  int comma = *q == ',';
  if (comma) q = SkipSpaces(q + 1);
  // timemod must have a comparison: "timemod = 4, 1" stores extra 4 and then "= 1". The other
  // families may leave it out, and "animelem = 2" then compares with "= 0", as set below.
  if (comma || syntax == TRIG_SYNTAX_TIMEMOD) return TrigParseCompare(q, node, &q) ? q : nullptr;
  node->compare = TRIG_CMP_EQ;
  node->arg = 0;
  return q;
}

// Stores the code at the index where the letter stands in letters, so both arrays must keep the
// same order: with "scal", "= C" finds index 1 and stores STATETYPE_C.
const char *ParseLetter(TrigCompiler *c, const char *p, const char *letters, const int *codes) {
  TrigNode *node = c->node;
  const char *q = ReadEqOrNe(p, &node->compare);
  // The end of the text must be refused before the search: strchr also finds the terminator, and
  // its index would lie past the end of codes.
  if (!q || !*q) return nullptr;
  const char *hit = strchr(letters, (char)CharToLower((unsigned char)*q));
  if (!hit) return nullptr;
  node->arg = codes[hit - letters];
  return SkipSpaces(q + 1);
}

// The word ends at a space, comma or closing parenthesis, so the trigger can stand inside a larger
// expression. The stored codes are 0, 1 and 3, not consecutive.
const char *ParseTeamMode(TrigCompiler *c, const char *p) {
  TrigNode *node = c->node;
  const char *q = ReadEqOrNe(p, &node->compare);
  if (!q) return nullptr;
  char word[NAME_SIZE];
  int n = 0;
  for (; *q && !CharIsSpace((unsigned char)*q) && *q != ',' && *q != ')'; q++)
    if (n < NAME_SIZE - 1) word[n++] = *q;
  word[n] = '\0';
  if (StrEqNoCase(word, "single"))
    node->arg = 0;
  else if (StrEqNoCase(word, "simul"))
    node->arg = 1;
  else if (StrEqNoCase(word, "turns"))
    node->arg = 3;
  else {
    ErrorTextSetf("Invalid TeamMode %s in %s", word, c->text);
    return nullptr;
  }
  return SkipSpaces(q);
}

// The win / lose kind from the characters after the prefix.
int ParseWinKind(TrigCompiler *c, const char *name, const TrigName *row) {
  // For "winko" with a prefix of three characters the suffix is "ko" and the kind 1; an empty
  // suffix gives -1. Two letters are compared, so whatever follows them does not matter.
  const char *suffix = name + row->prefix;
  if (!*suffix)
    c->node->extra = -1;
  else if (StrNEqNoCase(suffix, "ko", 2))
    c->node->extra = 1;
  else if (StrNEqNoCase(suffix, "ti", 2))
    c->node->extra = 3;
  else {
    ErrorTextSetf(row->syntax == TRIG_SYNTAX_WIN ? "Invalid win trigger: %s" : "Invalid lose trigger: %s",
                  name);
    return 0;
  }
  return 1;
}

// hitdefattr = attr.
const char *ParseHitDefAttr(TrigCompiler *c, const char *p) {
  const char *q = ReadEqOrNe(p, &c->node->compare);
  if (!q) return nullptr;
  const char *end = nullptr;
  int bits = HitAttrParse(q, &end);
  if (bits < 0 || !end) return nullptr;
  c->node->arg = bits;
  return SkipSpaces(end);
}

// What follows the name -> the end position, NULL on failure.
const char *ParseFamily(TrigCompiler *c, const TrigName *row, const char *name, const char *nameEnd,
                        const char *p) {
  TrigNode *node = c->node;
  switch (row->syntax) {
    case TRIG_SYNTAX_NONE:
      if (node->code == TRIG_CODE_FRONTEDGEDIST || node->code == TRIG_CODE_BACKEDGEDIST)
        node->extra = row->extra;
      return p;
    case TRIG_SYNTAX_AXIS:
      return ParseAxis(c, p);
    case TRIG_SYNTAX_OPT_FUNC:
      // The one-argument form needs "(" directly after the name. With a space between, the plain
      // code stays and the parenthesis is left unread for the caller.
      if (*nameEnd != '(') return p;
      node->code = row->extra;
      [[fallthrough]];
    case TRIG_SYNTAX_FUNC: {
      static const char *const kDescriptors[] = {"", "n:)", "nn:)", "nnn:)"};
      int want = TrigFuncArity(node->code);
      const char *q = row->syntax == TRIG_SYNTAX_OPT_FUNC ? nameEnd : p;
      if (want < 1 || want > 3) return nullptr;
      // One token of room is held back for the trigger's own token, which TrigCompile writes after
      // the arguments.
      int got =
          TrigParseArgsInline(q, kDescriptors[want], c->def, &q, c->values, c->kinds, &c->count, c->room - 1);
      if (got < want) return nullptr;
      return q;
    }
    case TRIG_SYNTAX_COND: {
      const char *q = p;
      if (TrigParseArgBlock(p, c->def, &q, c->block) < TRIG_COND_EXPRS) return nullptr;
      Expr *exprs = (Expr *)MemCalloc(TRIG_COND_EXPRS, (int)sizeof(Expr));
      if (!exprs) {
        for (Expr &e : c->block) ExprFree(&e);
        return nullptr;
      }
      memcpy(exprs, c->block, sizeof c->block);
      // The byte copy handed the expressions to the new array; clearing block leaves them a single
      // owner.
      memset(c->block, 0, sizeof c->block);
      node->data = exprs;
      node->arg = TRIG_COND_EXPRS;
      return q;
    }
    case TRIG_SYNTAX_NAMED: {
      const char *q = ParseNamed(c, p, row->name);
      // Every stagevar name must be followed by "=" or "!=" and a quoted text.
      if (q && node->code == TRIG_CODE_STAGEVAR) q = ParseString(c, q);
      return q;
    }
    case TRIG_SYNTAX_ANIMELEM:
    case TRIG_SYNTAX_TIMEMOD:
      return ParseNumberAndCompare(c, p, row->syntax);
    case TRIG_SYNTAX_PROJ:
      // The id is the decimal number after the prefix (none: 0).
      if (!ReadUnsigned(name + row->prefix, &node->extra)) node->extra = 0;
      return ParseNumberAndCompare(c, p, row->syntax);
    case TRIG_SYNTAX_COMMAND: {
      const char *q = p;
      return TrigFindCommandLabel(p, node, c->def, &q) ? q : nullptr;
    }
    case TRIG_SYNTAX_STATETYPE: {
      static const int kCodes[] = {STATETYPE_S, STATETYPE_C, STATETYPE_A, STATETYPE_L};
      return ParseLetter(c, p, "scal", kCodes);
    }
    case TRIG_SYNTAX_MOVETYPE: {
      static const int kCodes[] = {MOVETYPE_I, MOVETYPE_A, MOVETYPE_H};
      return ParseLetter(c, p, "iah", kCodes);
    }
    case TRIG_SYNTAX_HITDEFATTR:
      return ParseHitDefAttr(c, p);
    case TRIG_SYNTAX_STRING:
      return ParseString(c, p);
    case TRIG_SYNTAX_TEAMMODE:
      return ParseTeamMode(c, p);
    case TRIG_SYNTAX_WIN:
    case TRIG_SYNTAX_LOSE:
      return ParseWinKind(c, name, row) ? p : nullptr;
    default:
      LogPrintf("Warning: unknown trigger syntax %i\n", row->syntax);
      return nullptr;
  }
}

}  // namespace

// Runs in a fixed order: redirection, name lookup, family, token. A failed step leaves q or row
// null, and all of them meet in one cleanup block. The node belongs to this call until its token
// is written, then to the holder of values.
int TrigCompile(const char *text, CharDef *def, ExprToken *values, uint8_t *kinds, int room,
                const char **end) {
  if (!text || !values || !kinds || room <= 0) return 0;
  TrigCompiler c;
  memset(&c, 0, sizeof c);
  c.text = text;
  c.def = def;
  c.values = values;
  c.kinds = kinds;
  c.room = room;
  c.node = (TrigNode *)MemCalloc(1, (int)sizeof(TrigNode));
  if (!c.node) return 0;
  TrigNode *node = c.node;
  char name[NAME_SIZE];
  const char *nameEnd = nullptr;
  const char *p = ReadName(text, name, &nameEnd);
  const char *q = p;
  // Starts after "none", which is not a redirection to be written. The whole name must match, so
  // "parentdist" goes on as a plain trigger name.
  for (int kind = TRIG_REDIR_PARENT; kind < TRIG_REDIR_COUNT; kind++) {
    if (!StrEqNoCase(name, TrigRedirNames[kind])) continue;
    q = ParseRedirection(&c, p, kind);
    // Overwrites name and nameEnd with the trigger's own, and the loop ends after it, so a trigger
    // takes at most one redirection.
    if (q) q = ReadName(q, name, &nameEnd);
    break;
  }
  const TrigName *row = nullptr;
  if (q) {
    row = TrigNameFind(name);
    if (!row) ErrorTextSetf("Invalid trigger: %s", name);
  }
  if (row && (row->code == TRIG_CODE_AILEVEL || row->code == TRIG_CODE_STAGEVAR) && def &&
      def->version < CHAR_VERSION_1_0) {
    ErrorTextSetf("Trigger not valid for tovakversion of character: %s", name);
    row = nullptr;
  }
  if (row) {
    // Set before the family is parsed, because ParseFamily branches on it and TrigFree needs it to
    // release cond data properly.
    node->code = row->code;
    node->floatResult = row->floatResult;
    q = ParseFamily(&c, row, name, nameEnd, q);
  }
  if (!row || !q || c.count + 1 > room) {
    // Arguments that failed to parse are not freed twice: TrigParseArgsInline releases them itself
    // and leaves the count at 0.
    FreeArgTokens(values, kinds, c.count);
    TrigFree(node);
    return 0;
  }
  node->farg = (float)node->arg;
  node->farg2 = (float)node->arg2;
  // The trigger follows its arguments: two argument tokens put it at index 2, and the call returns
  // 3.
  values[c.count].trig = node;
  kinds[c.count] = EXPR_KIND_TRIG;
  if (end) *end = SkipSpaces(q);
  return c.count + 1;
}

// A bare number means "=", so "5" and "= 5" store the same. The node's fields are written after
// the last check, so a failure leaves it as it was.
int TrigParseCompare(const char *text, TrigNode *node, const char **end) {
  const char *p = SkipSpaces(text);
  int cmp = TRIG_CMP_EQ;
  if (CharIsDigit((unsigned char)*p) || *p == '-') {
    cmp = TRIG_CMP_EQ;
  } else if (p[0] == '!' && p[1] == '=') {
    cmp = TRIG_CMP_NE, p += 2;
  } else if (*p == '<') {
    cmp = p[1] == '=' ? TRIG_CMP_LE : TRIG_CMP_LT, p += p[1] == '=' ? 2 : 1;
  } else if (*p == '>') {
    cmp = p[1] == '=' ? TRIG_CMP_GE : TRIG_CMP_GT, p += p[1] == '=' ? 2 : 1;
  } else if (*p == '=') {
    p = SkipSpaces(p + 1);
    if (*p == '[' || *p == '(') {
      // "= [1, 5)" gives TRIG_CMP_CO with arg 1 and arg2 5, so 1 passes and 5 does not. Bounds
      // with lo above hi are accepted and match nothing.
      int open = *p;
      int lo = 0, hi = 0;
      p = ReadInt(SkipSpaces(p + 1), &lo);
      if (!p) return 0;
      p = SkipSpaces(p);
      if (*p != ',') return 0;
      p = ReadInt(SkipSpaces(p + 1), &hi);
      if (!p) return 0;
      p = SkipSpaces(p);
      if (*p != ']' && *p != ')') return 0;
      if (open == '[')
        node->compare = *p == ']' ? TRIG_CMP_CC : TRIG_CMP_CO;
      else
        node->compare = *p == ']' ? TRIG_CMP_OC : TRIG_CMP_OO;
      node->arg = lo;
      node->arg2 = hi;
      node->farg = (float)lo;
      node->farg2 = (float)hi;
      if (end) *end = SkipSpaces(p + 1);
      return 1;
    }
  } else {
    return 0;
  }
  int v = 0;
  p = ReadInt(SkipSpaces(p), &v);
  if (!p) return 0;
  node->compare = cmp;
  node->arg = v;
  node->farg = (float)v;
  if (end) *end = SkipSpaces(p);
  return 1;
}

int TrigFindCommandLabel(const char *text, TrigNode *node, CharDef *def, const char **end) {
  const char *eq = strchr(text, '=');
  if (!eq) return 0;
  node->compare = eq > text && eq[-1] == '!' ? TRIG_CMP_NE : TRIG_CMP_EQ;
  const char *q = SkipSpaces(eq + 1);
  if (*q != '"') return 0;
  const char *close = strchr(q + 1, '"');
  if (!close) return 0;
  char name[CMD_NAME_MAX + 1];
  int len = (int)(close - (q + 1));
  // A longer name would not fit the buffer, so the search is skipped and the text is reported as
  // undefined, printed in full through len.
  int fits = len <= CMD_NAME_MAX;
  if (fits) {
    memcpy(name, q + 1, (size_t)len);
    name[len] = '\0';
  }
  const CmdSet *set = def ? &def->cmds : nullptr;
  if (fits && set && set->names && set->cmds) {
    for (int i = 0; i < set->count; i++) {
      // The match is case-sensitive, and among entries of the same name the first one gives the
      // label.
      if (!set->names[i] || strcmp(set->names[i], name) != 0) continue;
      node->arg = set->cmds[i].label;
      if (end) *end = SkipSpaces(close + 1);
      return 1;
    }
  }
  ErrorTextSetf("Undefined command label: \"%.*s\".\nIf not misspelling in CNS, check CMD", len, q + 1);
  LibErrorTextSet("Couldn't parse command.");
  return 0;
}

int TrigParseArgsInline(const char *text, const char *descriptor, CharDef *def, const char **end,
                        ExprToken *values, uint8_t *kinds, int *count, int room) {
  *count = 0;
  const char *colon = strchr(descriptor, ':');
  if (!colon || !colon[1]) return 0;
  int want = (int)(colon - descriptor);
  char closer = colon[1];
  const char *p = SkipSpaces(text);
  if (*p != '(') return 0;
  p++;
  int n = 0, got = 0, ok = 0;
  while (!ok) {
    const char *e = nullptr;
    // Each argument's tokens go directly behind the previous ones; when no room is left, k is 0
    // and the loop ends as a failure.
    int k = room - n > 0 ? ExprParse(p, values + n, kinds + n, def, room - n, &e, EXPR_WANT_ANY) : 0;
    if (k <= 0 || !e) break;
    // Counted before the separator is checked, so that a wrong separator still gets this
    // argument's tokens freed below.
    n += k;
    // For "log(2, 8)" two arguments are wanted: the first must stop at the comma, the second at
    // the closer. Too few or too many arguments both fail on this test.
    int last = got + 1 == want;
    if (*e != (last ? closer : ',')) break;
    got++;
    ok = last;
    p = e + 1;
  }
  if (!ok) {
    FreeArgTokens(values, kinds, n);
    return got;
  }
  *count = n;
  if (end) *end = SkipSpaces(p);
  return got;
}

int TrigParseArgBlock(const char *text, CharDef *def, const char **end, Expr *out) {
  const char *p = SkipSpaces(text);
  if (*p != '(') return 0;
  p++;
  int got = 0;
  for (; got < TRIG_COND_EXPRS; got++) {
    const char *e = nullptr;
    if (!ExprCompile(p, &out[got], def, &e, EXPR_WANT_ANY) || !e) break;
    char sep = got + 1 < TRIG_COND_EXPRS ? ',' : ')';
    if (*e != sep) {
      // got does not count this expression yet, so the cleanup loop below would miss it.
      ExprFree(&out[got]);
      break;
    }
    p = e + 1;
  }
  if (got < TRIG_COND_EXPRS) {
    for (int i = 0; i < got; i++) ExprFree(&out[i]);
    return got;
  }
  if (end) *end = SkipSpaces(p);
  return got;
}
