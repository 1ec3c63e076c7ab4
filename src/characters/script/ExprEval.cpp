// Evaluation of compiled expressions on the one shared stack. The walk keeps
// the stack top in a local and hands it back only around trigger calls,
// which push onto the same stack.
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "characters/Player.h"
#include "characters/script/Expr.h"
#include "characters/script/Trig.h"
#include "core/Containers.h"
#include "core/Log.h"
#include "core/StrUtil.h"

namespace {

typedef ExprStackValue StackValue;

// ExprDump replaces the library error text, so the opcode goes into the other error text. The
// operator ~ on a float reports 22.
[[noreturn]] void TypeMismatch(int op, const Expr *e, Player *p) {
  ErrorTextSetf("Type mismatch detected: %d", op);
  ExprDump(e, p);
  ErrExit();
}

// Goes through unsigned arithmetic because signed overflow is undefined in C++. INT_MAX + 1 wraps
// to INT_MIN.
int32_t WrapAdd(int32_t a, int32_t b) { return (int32_t)((uint32_t)a + (uint32_t)b); }

int32_t WrapSub(int32_t a, int32_t b) { return (int32_t)((uint32_t)a - (uint32_t)b); }

int32_t WrapMul(int32_t a, int32_t b) { return (int32_t)((uint32_t)a * (uint32_t)b); }

// An index out of range only warns and stores nothing; the assignment still yields its value to
// the rest of the expression, because BinaryInt sets the result itself.
void SetVar(Player *p, int index, int value) {
  if (index < 0 || index >= PLAYER_VAR_COUNT) {
    WarnPlayer(p, "Assignment to illegal variable ignored");
    return;
  }
  if (p) p->var[index] = value;
}

void SetFvar(Player *p, int index, float value) {
  if (index < 0 || index >= PLAYER_FVAR_COUNT) {
    WarnPlayer(p, "Assignment to illegal variable ignored");
    return;
  }
  if (p) p->fvar[index] = value;
}

// "**" on floats (and on ints with a negative exponent) -> the tag pushed.
int FloatPow(Player *p, float a, float b, StackValue *out) {
  // Only NaN turns into bottom, as for -8 ** 0.5. An infinite result, such as 0 ** -1, stays a
  // float.
  float r = powf(a, b);
  if (std::isnan(r)) {
    WarnPlayer(p, "Invalid exponentiation");
    out->i = 0;
    return EXPR_TAG_BOTTOM;
  }
  out->f = r;
  return EXPR_TAG_FLOAT;
}

// The comparisons and logical operators, alike in both modes -> 1 with the
// 0/1 result in *out, 0 for any other operator.
template <typename T>
int Logical(int op, T a, T b, int32_t *out) {
  // *out is written only when the operator belongs here, so callers can try this first and then go
  // on to their own switch.
  switch (op) {
    case EXPR_OP_EQ:
      *out = a == b;
      return 1;
    case EXPR_OP_NE:
      *out = a != b;
      return 1;
    case EXPR_OP_GT:
      *out = a > b;
      return 1;
    case EXPR_OP_LT:
      *out = a < b;
      return 1;
    // For ints this equals a >= b. A NaN on either side makes it 1, where >= would give 0; LE
    // below behaves alike.
    case EXPR_OP_GE:
      *out = !(a < b);
      return 1;
    case EXPR_OP_LE:
      *out = !(a > b);
      return 1;
    case EXPR_OP_AND:
      *out = a != 0 && b != 0;
      return 1;
    case EXPR_OP_OR:
      *out = a != 0 || b != 0;
      return 1;
    // Compares truth values, not bits: 2 and 3 are both true, so the result is 0.
    case EXPR_OP_XOR:
      *out = (a != 0) != (b != 0);
      return 1;
    default:
      return 0;
  }
}

// A binary operator on two ints -> the tag of *out.
int BinaryInt(Player *p, int op, int32_t a, int32_t b, StackValue *out) {
  if (Logical(op, a, b, &out->i)) return EXPR_TAG_INT;
  switch (op) {
    case EXPR_OP_BAND:
      out->i = a & b;
      return EXPR_TAG_INT;
    case EXPR_OP_BOR:
      out->i = a | b;
      return EXPR_TAG_INT;
    case EXPR_OP_BXOR:
      out->i = a ^ b;
      return EXPR_TAG_INT;
    case EXPR_OP_ADD:
      out->i = WrapAdd(a, b);
      return EXPR_TAG_INT;
    case EXPR_OP_SUB:
      out->i = WrapSub(a, b);
      return EXPR_TAG_INT;
    case EXPR_OP_MUL:
      out->i = WrapMul(a, b);
      return EXPR_TAG_INT;
    case EXPR_OP_DIV:
      // Division by zero does not end the evaluation: it warns and yields bottom, which then
      // spreads through the operators that use it.
      if (b == 0) {
        WarnPlayer(p, "Divison by zero");
        out->i = 0;
        return EXPR_TAG_BOTTOM;
      }
      // INT_MIN / -1 traps on x86; its wrapped quotient is INT_MIN.
      out->i = b == -1 ? WrapSub(0, a) : a / b;
      return EXPR_TAG_INT;
    case EXPR_OP_MOD:
      if (b == 0) {
        WarnPlayer(p, "Modulus by zero");
        out->i = 0;
        return EXPR_TAG_BOTTOM;
      }
      // INT_MIN % -1 traps just as the division does, and the remainder by -1 is 0 for every int.
      out->i = b == -1 ? 0 : a % b;
      return EXPR_TAG_INT;
    case EXPR_OP_POW: {
      // A negative exponent leaves the ints: 2 ** -1 gives the float 0.5. A clamped power further
      // down warns but remains an int.
      if (b < 0) return FloatPow(p, (float)a, (float)b, out);
      int status = ExprIntPow(a, b, &out->i);
      if (status == 1) WarnPlayer(p, "int exponentiation clamped to INT_MAX");
      if (status == -1) WarnPlayer(p, "int exponentiation clamped to INT_MIN");
      return EXPR_TAG_INT;
    }
    // a is the variable's index and b the new value. The value is also the result, so an
    // assignment can stand inside a larger expression.
    case EXPR_OP_SET_VAR:
      SetVar(p, a, b);
      out->i = b;
      return EXPR_TAG_INT;
    case EXPR_OP_SET_FVAR:
      out->f = (float)b;
      SetFvar(p, a, out->f);
      return EXPR_TAG_FLOAT;
    default:
      WarnPlayerf(p, "unknown binary operator %d", op);
      ExprMalformedExit(p);
  }
}

// A binary operator in float mode (int-only operators are checked before).
int BinaryFloat(Player *p, int op, float a, float b, StackValue *out) {
  if (Logical(op, a, b, &out->i)) return EXPR_TAG_INT;
  switch (op) {
    case EXPR_OP_ADD:
      out->f = a + b;
      return EXPR_TAG_FLOAT;
    case EXPR_OP_SUB:
      out->f = a - b;
      return EXPR_TAG_FLOAT;
    case EXPR_OP_MUL:
      out->f = a * b;
      return EXPR_TAG_FLOAT;
    case EXPR_OP_DIV:
      if (b == 0.0f) {
        WarnPlayer(p, "Divison by zero");
        out->i = 0;
        return EXPR_TAG_BOTTOM;
      }
      out->f = a / b;
      return EXPR_TAG_FLOAT;
    case EXPR_OP_POW:
      return FloatPow(p, a, b, out);
    case EXPR_OP_SET_FVAR:
      // In float mode the index has been converted along with the value, so it is turned back
      // here: 2.0 selects fvar 2.
      SetFvar(p, TruncToIntSat(a), b);
      out->f = b;
      return EXPR_TAG_FLOAT;
    default:
      WarnPlayerf(p, "unknown binary operator %d", op);
      ExprMalformedExit(p);
  }
}

template <typename T>
int InInterval(int op, T x, T lo, T hi) {
  switch (op) {
    case EXPR_OP_IV_OO:
      return lo < x && x < hi;
    case EXPR_OP_IV_OC:
      return lo < x && x <= hi;
    case EXPR_OP_IV_CO:
      return lo <= x && x < hi;
    // Stands for the closed interval [lo,hi]; the walk lets only the four interval opcodes through
    // to here.
    default:
      return lo <= x && x <= hi;
  }
}

float AsFloat(StackValue v, int tag) { return tag == EXPR_TAG_FLOAT ? v.f : (float)v.i; }

// Interval test of x against lo and hi (bottom bounds read as 0).
int IntervalHolds(int op, StackValue x, int tx, StackValue lo, int tlo, StackValue hi, int thi) {
  // Only the bounds are replaced; the caller has already dealt with a bottom x. With x = 5 and the
  // interval [3, bottom], the upper bound reads as 0 and the test fails.
  if (tlo == EXPR_TAG_BOTTOM) lo.i = 0, tlo = EXPR_TAG_INT;
  if (thi == EXPR_TAG_BOTTOM) hi.i = 0, thi = EXPR_TAG_INT;
  // The int tag is 0, so the OR is 0 only when all three are ints. A single float makes all three
  // compare as floats.
  if ((tx | tlo | thi) == EXPR_TAG_INT) return InInterval(op, x.i, lo.i, hi.i);
  return InInterval(op, AsFloat(x, tx), AsFloat(lo, tlo), AsFloat(hi, thi));
}

// a op b for a binary operator -> the tag of *out; inlined in both places of
// the walk.
inline __attribute__((always_inline)) int Binary(Player *p, const Expr *e, int op, StackValue a, int ta,
                                                 StackValue b, int tb, StackValue *out) {
  // The tags are int 0, float 1 and bottom 4, so one OR sums up both operands: 0 is two ints, 1
  // has a float and no bottom, and bit 4 set means at least one bottom, as in 4 | 1 = 5.
  int mode = ta | tb;
  if (mode == EXPR_TAG_INT) {
    // The common case first: two ints.
    switch (op) {
      case EXPR_OP_EQ:
        out->i = a.i == b.i;
        return EXPR_TAG_INT;
      case EXPR_OP_NE:
        out->i = a.i != b.i;
        return EXPR_TAG_INT;
      case EXPR_OP_GT:
        out->i = a.i > b.i;
        return EXPR_TAG_INT;
      case EXPR_OP_LT:
        out->i = a.i < b.i;
        return EXPR_TAG_INT;
      case EXPR_OP_AND:
        out->i = a.i != 0 && b.i != 0;
        return EXPR_TAG_INT;
      case EXPR_OP_OR:
        out->i = a.i != 0 || b.i != 0;
        return EXPR_TAG_INT;
      case EXPR_OP_ADD:
        out->i = WrapAdd(a.i, b.i);
        return EXPR_TAG_INT;
      case EXPR_OP_SUB:
        out->i = WrapSub(a.i, b.i);
        return EXPR_TAG_INT;
      case EXPR_OP_MUL:
        out->i = WrapMul(a.i, b.i);
        return EXPR_TAG_INT;
      default:
        return BinaryInt(p, op, a.i, b.i, out);
    }
  }
  // Bottom on either side wins for every operator: 0 && bottom is bottom, and an assignment with a
  // bottom index or value stores nothing. The opcode is checked here because the switches that
  // reject unknown ones are not reached.
  if (mode & EXPR_TAG_BOTTOM) {
    if (op < 1 || op >= EXPR_OP_COUNT) ExprMalformedExit(p);
    out->i = 0;
    return EXPR_TAG_BOTTOM;
  }
  if (!ExprOpTypeOk(op, EXPR_MODE_FLOAT)) TypeMismatch(op, e, p);
  return BinaryFloat(p, op, AsFloat(a, ta), AsFloat(b, tb), out);
}

}  // namespace

void ExprMalformedExit(Player *p) {
  WarnPlayerInfo info;
  WarnPlayerGetInfo(p, &info);
  LibErrorTextSetf("%4i: Fatal: Player %s (%i) in state %i: malformed expression", WarnGameTick(), info.name,
                   info.id, info.state);
  ErrExit();
}

int ExprIntPow(int base, int exponent, int *out) {
  if (base == 0 && exponent == 0) {
    *out = 1;
    return 0;
  }
  // The range tests have to come before the cast, since converting a double outside the int range
  // is undefined. 2 ** 31 is one too large and clamps to INT_MAX, while -2 ** 31 with base -2 is
  // exactly INT_MIN and passes unclamped. An infinite power is caught by the same tests.
  double r = pow((double)base, (double)exponent);
  if (r > 2147483647.0) {
    *out = INT_MAX;
    return 1;
  }
  if (r < -2147483648.0) {
    *out = INT_MIN;
    return -1;
  }
  *out = (int)r;
  return 0;
}

// The walk over a token list, apart from ExprEval so that inline constants
// (most controller parameters) return without its set-up.
static __attribute__((noinline)) int EvalTokens(Player *p, const Expr *e, int *iout, float *fout) {
  const int n = e->count;
  // The top entry lives in tv/tt, the ones below it in the stack's arrays;
  // this keeps each operator off the store-to-load path of the one before.
  // Index -1 is a spare slot, so the entry at base (the outer evaluation's
  // top, or the spare) is loaded and written back unchanged.
  ExprStack *st = &gExprStack;
  // Shifted by one so that index -1, the top of an empty stack, is still inside the arrays.
  StackValue *vals = st->values + 1;
  uint8_t *tags = st->tags + 1;
  // Entries up to base belong to an outer evaluation. The depth checks below measure from base, so
  // a malformed list cannot use them as operands.
  const int base = st->top;
  int top = base;
  StackValue tv = vals[top];
  int tt = tags[top];
  const ExprToken *tok = e->tokens;
  const uint8_t *kinds = e->kinds;
  for (int i = 0; i < n; i++) {
    int kind = kinds[i];
    if (kind != EXPR_KIND_OPER) {
      if (kind == EXPR_KIND_TRIG) {
        // The trigger works on the shared stack and may pop arguments as well as push a result, so
        // the cached top and the depth are written out first and read back afterwards. Entries
        // below the top are already in the arrays.
        vals[top] = tv;
        tags[top] = (uint8_t)tt;
        st->top = top;
        TrigEval(p, tok[i].trig);
        top = st->top;
        tv = vals[top];
        tt = tags[top];
        continue;
      }
      // Needs a left operand of this evaluation, hence top > base; a number that comes first takes
      // the ordinary push.
      if (kind <= EXPR_KIND_FLOAT && top > base && i + 1 < n && kinds[i + 1] == EXPR_KIND_OPER) {
        // "x op number" (time % 5, var(3) + 1): the number goes straight
        // into the operator, never through the stack.
        int op = tok[i + 1].i;
        // The range test guards the table lookup, and operators without exactly two operands go
        // the ordinary way.
        if (op > 0 && op < EXPR_OP_COUNT && ExprOps[op].operands == 2) {
          StackValue b;
          // Copies the raw bits through the union, so a float number arrives intact and kind
          // serves as its tag.
          b.i = tok[i].i;
          tt = Binary(p, e, op, tv, tt, b, kind, &tv);
          // Skips the operator just applied. With 17 on top, the tokens 5 and % leave 2 there at
          // the same depth.
          i++;
          continue;
        }
      }
      if (top >= EXPR_STACK_SIZE - 1) ExprStackOverflow();
      // The old top moves into the arrays before the new entry takes its place in tv. For the
      // first push this rewrites the entry at base unchanged.
      vals[top] = tv;
      tags[top] = (uint8_t)tt;
      top++;
      if (kind <= EXPR_KIND_FLOAT) {
        tv.i = tok[i].i;
        tt = kind;
      } else {
        // An SC token, or any kind not handled above, pushes bottom.
        tv.i = 0;
        tt = EXPR_TAG_BOTTOM;
      }
      continue;
    }
    int op = tok[i].i;
    // An operator needs at least one value pushed by this list.
    if (top <= base) ExprMalformedExit(p);
    if (op == EXPR_OP_NOT || op == EXPR_OP_NEG || op == EXPR_OP_BNOT) {
      if (tt == EXPR_TAG_BOTTOM) continue;  // bottom stays bottom
      if (tt == EXPR_TAG_FLOAT) {
        if (op == EXPR_OP_BNOT) TypeMismatch(op, e, p);
        if (op == EXPR_OP_NOT) {
          // The logical not of a float is an int: 0.0 gives 1, anything else 0.
          tv.i = tv.f == 0.0f;
          tt = EXPR_TAG_INT;
        } else {
          tv.f = -tv.f;
        }
      } else {
        tv.i = op == EXPR_OP_NOT ? tv.i == 0 : op == EXPR_OP_NEG ? WrapSub(0, tv.i) : ~tv.i;
      }
      continue;
    }
    if (op >= EXPR_OP_IV_OO && op <= EXPR_OP_IV_CC) {
      // The postfix order is x, lo, hi, interval, then = or !=. The interval opcode alone has no
      // result: the operator after it says whether inside or outside counts as true, so its
      // absence is malformed.
      if (top - base < 3) ExprMalformedExit(p);
      if (i + 1 >= n || kinds[i + 1] != EXPR_KIND_OPER) ExprMalformedExit(p);
      int eq = tok[i + 1].i;
      if (eq != EXPR_OP_EQ && eq != EXPR_OP_NE) ExprMalformedExit(p);
      // x is now at top and lo one above it in the arrays, while hi is still in tv. For x = 7 and
      // [5,10) the test holds, so = gives 1 and != gives 0.
      top -= 2;
      int tx = tags[top];
      // Unlike a bottom bound, a bottom x makes the whole test bottom.
      if (tx != EXPR_TAG_BOTTOM) {
        int holds = IntervalHolds(op, vals[top], tx, vals[top + 1], tags[top + 1], tv, tt);
        tv.i = eq == EXPR_OP_EQ ? holds : !holds;
        tt = EXPR_TAG_INT;
      } else {
        tv.i = 0;
        tt = EXPR_TAG_BOTTOM;
      }
      i++;
      continue;
    }
    if (top - base < 2) ExprMalformedExit(p);
    // The left operand is the entry below, read from the arrays; the right one is in tv. The
    // result stays in tv as the entry at the lowered top.
    top--;
    tt = Binary(p, e, op, vals[top], tags[top], tv, tt, &tv);
  }
  // A well-formed list leaves exactly one value; none or several mean operands and operators did
  // not match.
  if (top != base + 1) ExprMalformedExit(p);
  // Drops the result from the shared stack, since it is handed back through iout or fout and the
  // return code.
  st->top = base;
  switch (tt) {
    case EXPR_TAG_INT:
      *iout = tv.i;
      return EXPR_EVAL_INT;
    case EXPR_TAG_FLOAT:
      *fout = tv.f;
      return EXPR_EVAL_FLOAT;
    default:
      return EXPR_EVAL_BOTTOM;
  }
}

// Only the pointer that matches the returned code is written; for bottom and for an error both
// stay as they were.
int ExprEval(Player *p, const Expr *e, int *iout, float *fout) {
  int n = e->count;
  if (n > 0) return EvalTokens(p, e, iout, fout);
  if (n == -1) {
    if (e->kind == EXPR_KIND_INT) {
      *iout = e->value.i;
      return EXPR_EVAL_INT;
    }
    if (e->kind == EXPR_KIND_FLOAT) {
      *fout = e->value.f;
      return EXPR_EVAL_FLOAT;
    }
    // An inline constant can only be an int or a float.
    return EXPR_EVAL_ERROR;
  }
  *iout = 0;
  return EXPR_EVAL_INT;
}

int ExprEvalInt(Player *p, const Expr *e, int warn) {
  int i = 0;
  float f = 0.0f;
  switch (ExprEval(p, e, &i, &f)) {
    case EXPR_EVAL_INT:
      return i;
    case EXPR_EVAL_FLOAT:
      if (warn) {
        Clipboard *cb = DebugClipboardGet();
        // Without a debug clipboard the truncation goes unreported, but the result is the same.
        if (cb) {
          WarnPlayerInfo info;
          WarnPlayerGetInfo(p, &info);
          ClipboardAppend(cb, "%i Warning: expression truncated to integer:\nplayer %s (%i) in state %i: %f",
                          WarnGameTick(), info.name, info.id, info.state, f);
        }
      }
      return TruncToIntSat(f);
    case EXPR_EVAL_BOTTOM:
      return 0;
    default:
      ExprMalformedExit(p);
  }
}

float ExprEvalFloat(Player *p, const Expr *e) {
  int i = 0;
  float f = 0.0f;
  switch (ExprEval(p, e, &i, &f)) {
    case EXPR_EVAL_INT:
      // Large ints lose precision here: a float holds whole numbers exactly only up to 16777216,
      // so 16777217 comes back as 16777216.0.
      return (float)i;
    case EXPR_EVAL_FLOAT:
      return f;
    case EXPR_EVAL_BOTTOM:
      return 0.0f;
    default:
      ExprMalformedExit(p);
  }
}

// ---- the stack -----------------------------------------------------------

ExprStack gExprStack = {{}, {}, -1};

void ExprStackOverflow(void) {
  LibErrorTextSet("Expression stack overflow.");
  ErrExit();
}

int ExprStackPopIntSlow(Player *p, int *out) {
  int32_t v;
  int tag;
  // ExprStackUnderflow does not return, so v and tag are set from here on.
  if (!ExprStackPop(&v, &tag)) ExprStackUnderflow();
  if (tag == EXPR_TAG_INT) {
    *out = v;
    return 1;
  }
  if (tag == EXPR_TAG_FLOAT) {
    float f;
    // The stack cell holds the float's bits in an int; copying the bytes recovers the value, where
    // a cast would convert the bit pattern as a number.
    memcpy(&f, &v, sizeof f);
    *out = TruncToIntSat(f);
    if (p) WarnPlayer(p, "trigger arg truncated to int");
    return 2;
  }
  *out = 0;
  return 3;
}

int ExprStackPopFloat(float *out) {
  int32_t v;
  int tag;
  if (!ExprStackPop(&v, &tag)) ExprStackUnderflow();
  if (tag == EXPR_TAG_INT) {
    *out = (float)v;
    // An int reports 2 as well: the code tells only a usable float from bottom, not the type that
    // was on the stack.
    return 2;
  }
  if (tag == EXPR_TAG_FLOAT) {
    memcpy(out, &v, sizeof *out);
    return 2;
  }
  *out = 0.0f;
  return 3;
}

void ExprStackUnderflow(void) {
  LibErrorTextSet("Fatal: Expression stack underflow.");
  ErrExit();
}
