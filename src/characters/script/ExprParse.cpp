// Expression text to postfix tokens: one left-to-right walk with an operator
// stack per bracket level; every bracketed part is a nested parse.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "characters/CharDef.h"
#include "characters/script/Expr.h"
#include "characters/script/Trig.h"
#include "core/Containers.h"
#include "core/Log.h"
#include "core/StrUtil.h"

// Indexed by the EXPR_KIND values, so the names must stay in the order of that enum; the assert
// below checks only their number.
const char *const ExprKindNames[EXPR_KIND_COUNT] = {"int", "float", "oper", "trig", "SC"};
static_assert(sizeof ExprKindNames / sizeof ExprKindNames[0] == EXPR_KIND_COUNT, "one name per kind");

// A row's position is its opcode, and row 0 stands for no operator. The numbers are precedence
// (higher binds tighter), right associativity, operand count and the int-only mark. "-" has a
// tight unary row and a looser binary one. ":=" has an int-only row and one without that mark,
// which ParseOperator picks between.
const ExprOpInfo ExprOps[EXPR_OP_COUNT] = {
    {"", 0, 0, 0, 0},        {"=", 8, 0, 2, 0},       {"!=", 8, 0, 2, 0},      {">", 10, 0, 2, 0},
    {"<", 10, 0, 2, 0},      {">=", 10, 0, 2, 0},     {"<=", 10, 0, 2, 0},     {"(lo,hi)", 9, 0, 3, 0},
    {"(lo,hi]", 9, 0, 3, 0}, {"[lo,hi)", 9, 0, 3, 0}, {"[lo,hi]", 9, 0, 3, 0}, {"&&", 3, 0, 2, 0},
    {"||", 1, 0, 2, 0},      {"!", 14, 1, 1, 0},      {"^^", 2, 0, 2, 0},      {"**", 13, 0, 2, 0},
    {"&", 6, 0, 2, 1},       {"|", 4, 0, 2, 1},       {"^", 5, 0, 2, 1},       {"-", 14, 1, 1, 0},
    {":=", 7, 1, 2, 1},      {":=", 7, 1, 2, 0},      {"~", 14, 1, 1, 1},      {"+", 11, 0, 2, 0},
    {"-", 11, 0, 2, 0},      {"*", 12, 0, 2, 0},      {"/", 12, 0, 2, 0},      {"%", 12, 0, 2, 1},
    {"(", 15, 0, 0, 0},      {")", 15, 0, 0, 0},
};
static_assert(sizeof ExprOps / sizeof ExprOps[0] == EXPR_OP_COUNT, "one row per opcode");

// Two-character operators are tried before their one-character prefix, so "**" is not read as two
// "*". "=" takes a single character: "==" comes out as two operators, and ParseOperator refuses
// the second. "-" comes back as subtraction here; only the parser knows enough to make it a
// negation.
int ExprOpFromText(const char *pos) {
  if (!pos) return 0;
  char c = pos[0], d = c ? pos[1] : '\0';
  switch (c) {
    case '=':
      return EXPR_OP_EQ;
    case '!':
      return d == '=' ? EXPR_OP_NE : EXPR_OP_NOT;
    case '>':
      return d == '=' ? EXPR_OP_GE : EXPR_OP_GT;
    case '<':
      return d == '=' ? EXPR_OP_LE : EXPR_OP_LT;
    case '&':
      return d == '&' ? EXPR_OP_AND : EXPR_OP_BAND;
    case '|':
      return d == '|' ? EXPR_OP_OR : EXPR_OP_BOR;
    case '^':
      return d == '^' ? EXPR_OP_XOR : EXPR_OP_BXOR;
    case '*':
      return d == '*' ? EXPR_OP_POW : EXPR_OP_MUL;
    case ':':
      return d == '=' ? EXPR_OP_SET_VAR : 0;
    case '~':
      return EXPR_OP_BNOT;
    case '+':
      return EXPR_OP_ADD;
    case '-':
      return EXPR_OP_SUB;
    case '/':
      return EXPR_OP_DIV;
    case '%':
      return EXPR_OP_MOD;
    case '(':
      return EXPR_OP_LPAREN;
    case ')':
      return EXPR_OP_RPAREN;
    default:
      return 0;
  }
}

int ExprOpPrecedence(int op) { return op > 0 && op < EXPR_OP_COUNT ? ExprOps[op].precedence : 0; }

int ExprOpRightAssoc(int op) { return op > 0 && op < EXPR_OP_COUNT ? ExprOps[op].rightAssoc : 0; }

// Returns 0 for an opcode out of range, and for an int-only operator such as "%" in float mode.
int ExprOpTypeOk(int op, int mode) {
  if (op < 1 || op >= EXPR_OP_COUNT) return 0;
  return !(ExprOps[op].intOnly && mode == EXPR_MODE_FLOAT);
}

namespace {

// What the parser read last.
enum ParseLast { LAST_START, LAST_NUMBER, LAST_OPER, LAST_INTERVAL, LAST_TRIG, LAST_GROUP };

// One bracket level of the parse.
struct ExprParser {
  const char *text;  // this level's text, for messages
  CharDef *def;
  // Points into the caller's array at this level's first slot, so nested levels write straight
  // behind the tokens already there and nothing has to be moved.
  ExprToken *values;
  uint8_t *kinds;
  // Slots left from this level's first slot on, not the size of the whole array.
  int capacity;
  int count;
  // Operators still waiting for their right operand. A nested level has its own stack, so a
  // bracket never pulls operators out of the level around it.
  int ops[EXPR_MAX_PENDING_OPS];
  int opCount;
  int last;  // ParseLast
  // Set when the caller asked for the end position. Then "," and a closing bracket stop the level;
  // without it they are errors.
  int wantEnd;
};

int IsDigit(char c) { return CharIsDigit((unsigned char)c); }

int IsIdentStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

const char *SkipSpaces(const char *s) {
  while (CharIsSpace((unsigned char)*s)) s++;
  return s;
}

int IsUnary(int op) { return op == EXPR_OP_NOT || op == EXPR_OP_NEG || op == EXPR_OP_BNOT; }

// Relies on the four interval opcodes being consecutive.
int IsInterval(int op) { return op >= EXPR_OP_IV_OO && op <= EXPR_OP_IV_CC; }

// The deepest bracket level of this part of the text (quoted texts skipped),
// read until the part's own closing bracket. Bounding it here bounds the
// recursion of every nested parse below, trigger arguments included.
int NestingDepth(const char *s) {
  int depth = 0, deepest = 0, quoted = 0;
  for (; *s; s++) {
    if (*s == '"') quoted = !quoted;
    if (quoted) continue;
    if (*s == '(' || *s == '[') {
      if (++depth > deepest) deepest = depth;
    } else if (*s == ')' || *s == ']') {
      // The bracket that closes the part itself takes depth below zero, so "a*(b+(c))) + ((((d"
      // counts 2 and ignores what follows.
      if (--depth < 0) break;
    }
  }
  return deepest;
}

int Emit(ExprParser *ps, int kind, ExprToken value) {
  if (ps->count >= ps->capacity) return 0;
  ps->values[ps->count] = value;
  ps->kinds[ps->count] = (uint8_t)kind;
  ps->count++;
  return 1;
}

int EmitOp(ExprParser *ps, int op) {
  ExprToken t;
  t.trig = nullptr;
  t.i = op;
  return Emit(ps, EXPR_KIND_OPER, t);
}

// Moves the operators that bind at least as tightly to the output, then
// pushes op; the 65th pending operator fails the expression.
int PushOp(ExprParser *ps, int op) {
  // With "1-2-3" the second "-" finds an equal precedence (11 and 11) and sends the first one out,
  // which groups to the left. With "1+2*3" the "*" (12) leaves "+" (11) waiting. Prefix operators
  // are right associative at 14, so pushing one never moves out an operator whose right operand is
  // still to come.
  int prec = ExprOpPrecedence(op), right = ExprOpRightAssoc(op);
  while (ps->opCount > 0) {
    int top = ps->ops[ps->opCount - 1];
    int tp = ExprOpPrecedence(top);
    if (!(right ? tp > prec : tp >= prec)) break;
    if (!EmitOp(ps, top)) return 0;
    ps->opCount--;
  }
  if (ps->opCount >= EXPR_MAX_PENDING_OPS) {
    LibErrorTextSet("Parser stack overflow error");
    return 0;
  }
  ps->ops[ps->opCount++] = op;
  return 1;
}

// An operator stays on top until the next push, so straight after "=" or "!=" this tells whether
// an interval may start.
int TopOpIsEquality(const ExprParser *ps) {
  if (ps->opCount == 0) return 0;
  int top = ps->ops[ps->opCount - 1];
  return top == EXPR_OP_EQ || top == EXPR_OP_NE;
}

// number: digits ["." digits [exponent]] | "." digits | "-" number
const char *ParseNumber(ExprParser *ps, const char *p) {
  const char *s = p;
  int neg = 0;
  if (*s == '-') {
    neg = 1;
    s++;
  }
  int64_t v = 0;
  // Stops accumulating once past 2147483648, so v stays far inside 64 bits however many digits
  // follow, while the loop still consumes them all.
  for (; IsDigit(*s); s++)
    if (v <= 2147483648LL) v = v * 10 + (*s - '0');
  ExprToken t;
  t.trig = nullptr;
  // strtof reads again from p, so it takes the sign and any exponent itself. An exponent counts
  // only after a ".": "1e5" yields the int 1 and stops at "e".
  if (*s == '.') {
    char *endp = nullptr;
    t.f = strtof(p, &endp);
    if (!Emit(ps, EXPR_KIND_FLOAT, t)) return nullptr;
    return endp;
  }
  if (neg) v = -v;
  // Clamping after the sign is applied keeps -2147483648 exact, while 2147483648 becomes
  // 2147483647.
  if (v > INT32_MAX) v = INT32_MAX;
  if (v < INT32_MIN) v = INT32_MIN;
  t.i = (int32_t)v;
  if (!Emit(ps, EXPR_KIND_INT, t)) return nullptr;
  return s;
}

// Accepts "5", ".5", "-5" and "-.5". Whether a leading "-" belongs to the number is for ParseLevel
// to decide from what came before.
int StartsNumber(const char *p) {
  if (IsDigit(p[0])) return 1;
  if ((p[0] == '-' || p[0] == '.') && IsDigit(p[1])) return 1;
  return p[0] == '-' && p[1] == '.' && IsDigit(p[2]);
}

// Parses a nested part at p into this level's output -> the position of the
// character it stopped at, or NULL.
const char *ParseNested(ExprParser *ps, const char *p) {
  const char *end = nullptr;
  int n = ExprParse(p, ps->values + ps->count, ps->kinds + ps->count, ps->def, ps->capacity - ps->count, &end,
                    EXPR_WANT_ANY);
  // A failed nested parse has freed its own trigger nodes, and count is left unchanged, so this
  // level's cleanup does not touch them again.
  if (n <= 0) return nullptr;
  ps->count += n;
  return end;
}

// After an interval's closing bracket only the end of the text or ")" may
// follow: the interval ends its expression.
int IntervalEndsHere(const char *after) {
  after = SkipSpaces(after);
  // "x = [1,5] && y" therefore fails, while "(x = [1,5]) && y" is accepted, because the bracket
  // closes the level.
  return *after == '\0' || *after == ')';
}

// interval: lo "," hi (")" | "]"), after the opening bracket -> the position
// after the closing bracket, or NULL. *closing gets the bracket.
const char *ParseIntervalBounds(ExprParser *ps, const char *p, char *closing) {
  const char *e = ParseNested(ps, p);
  if (!e || *e != ',') return nullptr;
  e = ParseNested(ps, e + 1);
  if (!e || (*e != ')' && *e != ']')) return nullptr;
  *closing = *e;
  if (!IntervalEndsHere(e + 1)) return nullptr;
  return e + 1;
}

// operator: looked up at p -> the position after it, or NULL on error.
const char *ParseOperator(ExprParser *ps, const char *p, int op) {
  // Measured before op can change below; the replacements have texts of the same length.
  int len = (int)strlen(ExprOps[op].text);
  // At the start or after another operator, "-" has no left operand and becomes a negation.
  if (op == EXPR_OP_SUB && (ps->last == LAST_START || ps->last == LAST_OPER)) op = EXPR_OP_NEG;
  if (op != EXPR_OP_SUB) {
    if (ps->last == LAST_OPER && op != EXPR_OP_NOT && op != EXPR_OP_NEG && op != EXPR_OP_BNOT) return nullptr;
    if (op == EXPR_OP_SET_VAR) {
      // The variable's index tokens stay as the left operand.
      if (ps->last != LAST_TRIG || ps->count == 0 || ps->kinds[ps->count - 1] != EXPR_KIND_TRIG)
        return nullptr;
      // For "var(3) := 5" the trigger token is dropped and its index stays, so the output reads 3,
      // 5, ":=".
      TrigNode *node = ps->values[ps->count - 1].trig;
      if (!node || node->redirKind != TRIG_REDIR_NONE) return nullptr;
      if (node->code != TRIG_CODE_VAR && node->code != TRIG_CODE_FVAR) return nullptr;
      // A tighter pending operator would claim the variable as its operand: "1 + var(0) := 2"
      // fails (11 over 7), "1 && var(0) := 2" passes (3 under 7).
      if (ps->opCount > 0 && ExprOpPrecedence(ps->ops[ps->opCount - 1]) > ExprOpPrecedence(op))
        return nullptr;
      if (node->code == TRIG_CODE_FVAR) op = EXPR_OP_SET_FVAR;
      // Freeing the node and lowering count belong together: the cleanup in ExprParse frees every
      // trigger still counted, and would free this one twice.
      TrigFree(node);
      ps->count--;
    }
  }
  if (!PushOp(ps, op)) return nullptr;
  ps->last = LAST_OPER;
  return p + len;
}

// The walk of one level -> the position it stopped at, or NULL on error.
const char *ParseLevel(ExprParser *ps, const char *p) {
  for (;;) {
    p = SkipSpaces(p);
    char c = *p;
    if (c == '\0') return p;
    if (c == ',' && ps->wantEnd) return p;
    if (StartsNumber(p)) {
      // In "3-2" the text "-2" looks like a number, but after a value it must fall through to the
      // operator lookup and become a subtraction.
      int numberMayStart = ps->last == LAST_START || ps->last == LAST_OPER || ps->last == LAST_INTERVAL;
      if (numberMayStart) {
        p = ParseNumber(ps, p);
        if (!p) return nullptr;
        ps->last = LAST_NUMBER;
        continue;
      }
      if (IsDigit(c)) return nullptr;
    }
    // Brackets are kept from the lookup because it has opcodes for "(" and ")", which must never
    // reach the operator stack.
    if (c != '(' && c != ')' && c != '[' && c != ']') {
      int op = ExprOpFromText(p);
      if (op) {
        p = ParseOperator(ps, p, op);
        if (!p) return nullptr;
        continue;
      }
    }
    if (c == '[') {
      if (ps->last != LAST_OPER || !TopOpIsEquality(ps)) return nullptr;
      char closing = 0;
      p = ParseIntervalBounds(ps, p + 1, &closing);
      // The interval goes straight to the output while "=" is still pending, so "x = [1,5)"
      // becomes x, 1, 5, "[lo,hi)", "=". DepthOk insists on that adjacency.
      if (!p || !EmitOp(ps, closing == ')' ? EXPR_OP_IV_CO : EXPR_OP_IV_CC)) return nullptr;
      ps->last = LAST_INTERVAL;
      continue;
    }
    if (c == '(') {
      if (ps->last == LAST_NUMBER) return nullptr;
      int before = ps->last;
      // Whether "(" opens a group or an interval is known only from where the nested parse stops:
      // ")" means a group, "," an interval's lower bound.
      const char *e = ParseNested(ps, p + 1);
      if (!e) return nullptr;
      if (*e == ')') {
        ps->last = LAST_GROUP;
        p = e + 1;
        continue;
      }
      if (*e != ',' || before == LAST_GROUP || !TopOpIsEquality(ps)) return nullptr;
      e = ParseNested(ps, e + 1);
      if (!e || (*e != ')' && *e != ']') || !IntervalEndsHere(e + 1)) return nullptr;
      if (!EmitOp(ps, *e == ')' ? EXPR_OP_IV_OO : EXPR_OP_IV_OC)) return nullptr;
      ps->last = LAST_INTERVAL;
      p = e + 1;
      continue;
    }
    if (c == ')' || c == ']') return ps->wantEnd ? p : nullptr;
    if (IsIdentStart(c)) {
      const char *after = nullptr;
      int room = ps->capacity - ps->count;
      int n = TrigCompile(p, ps->def, ps->values + ps->count, ps->kinds + ps->count, room, &after);
      if (n <= 0 || !after) {
        LibErrorTextSetf("Died parsing %s", ps->text);
        return nullptr;
      }
      if (n > room) {
        LibErrorTextSet("Overabundance.");
        return nullptr;
      }
      ps->count += n;
      ps->last = LAST_TRIG;
      p = after;
      continue;
    }
    return nullptr;
  }
}

// Every operator takes its operands from the values before it, and one value
// is left.
int DepthOk(const ExprToken *values, const uint8_t *kinds, int n) {
  // Runs the tokens as a stack machine would, tracking only how many values are present.
  int depth = 0;
  for (int i = 0; i < n; i++) {
    switch (kinds[i]) {
      case EXPR_KIND_INT:
      case EXPR_KIND_FLOAT:
        depth++;
        break;
      case EXPR_KIND_OPER: {
        int op = values[i].i;
        if (IsUnary(op)) {
          if (depth < 1) return 0;
        } else if (IsInterval(op)) {
          if (depth < 3 || i + 1 >= n || kinds[i + 1] != EXPR_KIND_OPER) return 0;
          if (values[i + 1].i != EXPR_OP_EQ && values[i + 1].i != EXPR_OP_NE) return 0;
          // The interval and the "=" or "!=" after it form one step: three values (tested value,
          // lo, hi) become one, so the comparison is skipped by the extra i++.
          depth -= 2;
          i++;
        } else if (op >= EXPR_OP_EQ && op <= EXPR_OP_MOD) {
          if (depth < 2) return 0;
          depth--;
        } else {
          return 0;
        }
        break;
      }
      case EXPR_KIND_TRIG: {
        // A trigger's arguments stand before it in the output. It takes them and leaves one
        // result, so with one argument the depth does not change.
        int arity = values[i].trig ? TrigFuncArity(values[i].trig->code) : 0;
        if (depth < arity) return 0;
        depth += 1 - arity;
        break;
      }
      default:
        return 0;
    }
  }
  return depth == 1;
}

void FreeNodes(ExprToken *values, const uint8_t *kinds, int n) {
  for (int i = 0; i < n; i++)
    if (kinds[i] == EXPR_KIND_TRIG) TrigFree(values[i].trig);
}

}  // namespace

int ExprParse(const char *text, ExprToken *values, uint8_t *kinds, CharDef *def, int capacity,
              const char **end, int wantType) {
  // -1 means no text, 0 a failed parse, and a positive result is the token count.
  if (!text) return -1;
  if (!values || !kinds || capacity <= 0) return 0;
  if (NestingDepth(text) > EXPR_MAX_NESTING) return 0;
  ExprParser ps;
  ps.text = text;
  ps.def = def;
  ps.values = values;
  ps.kinds = kinds;
  ps.capacity = capacity;
  ps.count = 0;
  ps.opCount = 0;
  ps.last = LAST_START;
  ps.wantEnd = end != nullptr;
  const char *stop = ParseLevel(&ps, text);
  // What is still pending goes out from the top of the stack, tightest first: "1+2*3" ends with
  // "*" and then "+".
  int ok = stop != nullptr;
  while (ok && ps.opCount > 0) ok = EmitOp(&ps, ps.ops[--ps.opCount]);
  if (ok && ps.count == 0) ok = 0;
  // Only a lone literal is matched to the wanted type: "5" becomes 5.0 for a float, "2.5" fails
  // for an int. Longer expressions keep their literals as read.
  if (ok && ps.count == 1) {
    if (kinds[0] == EXPR_KIND_INT && wantType == EXPR_WANT_FLOAT) {
      values[0].f = (float)values[0].i;
      kinds[0] = EXPR_KIND_FLOAT;
    } else if (kinds[0] == EXPR_KIND_FLOAT && wantType == EXPR_WANT_INT) {
      LibErrorTextSet("Expected int value and read float.");
      ok = 0;
    }
  }
  if (ok && !DepthOk(values, kinds, ps.count)) {
    LibErrorTextSetf("Malformed expression encountered: %s", text);
    ok = 0;
  }
  if (!ok) {
    FreeNodes(values, kinds, ps.count);
    return 0;
  }
  if (end) *end = stop;
  return ps.count;
}

// A null text succeeds and leaves out as it was. The previous contents of out are released only
// once the new expression is ready, so a failure keeps the old one.
int ExprCompile(const char *text, Expr *out, CharDef *def, const char **end, int wantType) {
  if (!text) return 1;
  if (!out) return 0;
  ExprToken values[EXPR_MAX_TOKENS];
  uint8_t kinds[EXPR_MAX_TOKENS];
  int n = ExprParse(text, values, kinds, def, EXPR_MAX_TOKENS, end, wantType);
  if (n <= 0) return 0;
  // A lone literal is stored in the Expr itself, marked by count -1, and needs no token arrays.
  if (n == 1 && (kinds[0] == EXPR_KIND_INT || kinds[0] == EXPR_KIND_FLOAT)) {
    ExprFree(out);
    out->value = values[0];
    out->kind = kinds[0];
    out->count = -1;
  } else {
    ExprToken *t = (ExprToken *)MemCalloc(n, (int)sizeof(ExprToken));
    uint8_t *k = (uint8_t *)MemCalloc(n, 1);
    if (!t || !k) {
      free(t);
      free(k);
      // Nothing has taken over the trigger nodes yet, so they must be freed here. After the memcpy
      // below they belong to out.
      FreeNodes(values, kinds, n);
      return 0;
    }
    memcpy(t, values, (size_t)n * sizeof(ExprToken));
    memcpy(k, kinds, (size_t)n);
    ExprFree(out);
    out->tokens = t;
    out->kinds = k;
    out->count = n;
  }
  if (def) def->exprCount++;
  return 1;
}
