// The script expression language: text compiled once into postfix tokens (or
// one inline constant), evaluated against a player on the shared stack to an
// int, a float or bottom (no value).
#pragma once

#include <cstdint>

struct CharDef;
struct Player;
struct SlotTable;
struct TrigNode;

enum {
  EXPR_MAX_TOKENS = 128,      // tokens of one compiled expression
  EXPR_MAX_PENDING_OPS = 64,  // pending operators per bracket level
  EXPR_MAX_NESTING = 64,      // bracket levels; deeper text is malformed
  EXPR_STACK_SIZE = 128
};

// Token kinds; also the stack tags (int, float, and SC for bottom).
enum ExprKind {
  EXPR_KIND_INT = 0,
  EXPR_KIND_FLOAT = 1,
  EXPR_KIND_OPER = 2,
  EXPR_KIND_TRIG = 3,
  EXPR_KIND_SC = 4,
  EXPR_KIND_COUNT
};
extern const char *const ExprKindNames[EXPR_KIND_COUNT];  // "int", "float", "oper", "trig", "SC"

enum { EXPR_TAG_INT = EXPR_KIND_INT, EXPR_TAG_FLOAT = EXPR_KIND_FLOAT, EXPR_TAG_BOTTOM = EXPR_KIND_SC };

// ExprEval results.
enum { EXPR_EVAL_ERROR = 0, EXPR_EVAL_INT = 1, EXPR_EVAL_FLOAT = 2, EXPR_EVAL_BOTTOM = 3 };

// Operand modes of ExprOpTypeOk.
enum { EXPR_MODE_INT = 1, EXPR_MODE_FLOAT = 2 };

// ExprCompile's wanted type (checked only for a lone constant).
enum { EXPR_WANT_ANY = 0, EXPR_WANT_INT = 1, EXPR_WANT_FLOAT = 2 };

// Opcodes: the number is what the type-mismatch message prints.
enum ExprOpcode {
  EXPR_OP_NONE = 0,
  EXPR_OP_EQ = 1,
  EXPR_OP_NE = 2,
  EXPR_OP_GT = 3,
  EXPR_OP_LT = 4,
  EXPR_OP_GE = 5,
  EXPR_OP_LE = 6,
  EXPR_OP_IV_OO = 7,   // (lo,hi)
  EXPR_OP_IV_OC = 8,   // (lo,hi]
  EXPR_OP_IV_CO = 9,   // [lo,hi)
  EXPR_OP_IV_CC = 10,  // [lo,hi]
  EXPR_OP_AND = 11,
  EXPR_OP_OR = 12,
  EXPR_OP_NOT = 13,
  EXPR_OP_XOR = 14,  // logical
  EXPR_OP_POW = 15,
  EXPR_OP_BAND = 16,
  EXPR_OP_BOR = 17,
  EXPR_OP_BXOR = 18,
  EXPR_OP_NEG = 19,
  EXPR_OP_SET_VAR = 20,
  EXPR_OP_SET_FVAR = 21,
  EXPR_OP_BNOT = 22,
  EXPR_OP_ADD = 23,
  EXPR_OP_SUB = 24,
  EXPR_OP_MUL = 25,
  EXPR_OP_DIV = 26,
  EXPR_OP_MOD = 27,
  EXPR_OP_LPAREN = 28,  // recognised in text, never in a token list
  EXPR_OP_RPAREN = 29,
  EXPR_OP_COUNT
};

// One row per opcode, in opcode order: the operator table the parser and the
// evaluator share.
struct ExprOpInfo {
  const char *text;  // as written ("" for none); intervals show their form
  int precedence;    // larger binds tighter
  int rightAssoc;
  int operands;
  int intOnly;
};
extern const ExprOpInfo ExprOps[EXPR_OP_COUNT];

// A token value: an int, the bits of a float, an opcode or a trigger node.
union ExprToken {
  int32_t i;
  float f;
  TrigNode *trig;
};

// A compiled expression. count 0: empty (the int 0); -1: the inline constant
// in value, its kind in kind; otherwise 1..128 tokens in two owned arrays.
struct Expr {
  union {
    ExprToken *tokens;
    ExprToken value;
  };
  union {
    uint8_t *kinds;
    uint8_t kind;
  };
  int32_t count;
};

// ---- compiling ----

// Compiles NUL-terminated text into out (empty, inline or compiled; a token
// list there is freed on success) -> 1, 0 with any message in LibErrorText.
// NULL text succeeds and leaves out untouched. With end, parsing stops at an
// outer "," or an unmatched ")" or "]" and *end points at it. Counts one more
// compiled expression in def (may be NULL).
int ExprCompile(const char *text, Expr *out, CharDef *def, const char **end, int wantType);
// The parser behind ExprCompile: writes at most capacity tokens -> their
// number, 0 on failure (trigger nodes it made are freed), -1 for NULL text.
int ExprParse(const char *text, ExprToken *values, uint8_t *kinds, CharDef *def, int capacity,
              const char **end, int wantType);
// Opcode of the operator written at pos (longest match), 0 if none.
int ExprOpFromText(const char *pos);
// Precedence of op, 0 for anything else.
int ExprOpPrecedence(int op);
// 1 for the right-associative operators (13, 19, 20, 21, 22).
int ExprOpRightAssoc(int op);
// 0 when an int-only op meets float mode (mode 1 int, 2 float) or op is
// outside 1..29, else 1.
int ExprOpTypeOk(int op, int mode);

// ---- managing ----

// Frees the token arrays and trigger nodes; e becomes empty.
void ExprFree(Expr *e);
// Frees every Expr record of a slot table, then the table; NULL is ignored.
void ExprTableFree(SlotTable *table);
// Frees any token list and makes e an inline int / float constant.
void ExprSetInt(Expr *e, int value);
void ExprSetFloat(Expr *e, float value);
// Frees dst's token list, then copies src's arrays sharing its trigger nodes
// -> 1, 0 on allocation failure (out-of-memory flag set).
int ExprCopyShallow(const Expr *src, Expr *dst);
// As ExprCopyShallow with every trigger node deep-copied; allocation failure
// is fatal ("Uh-oh. Alloc error").
void ExprCopy(const Expr *src, Expr *dst);
// Multiplies e by a float constant (a token list gains two tokens).
void ExprScale(Expr *e, float factor);
// Divides e by 2 (an inline int truncates toward zero).
void ExprHalve(Expr *e);
// Writes a description of e into LibErrorText (bounded).
void ExprDump(const Expr *e, Player *p);

// ---- evaluating (main thread) ----

// Evaluates e for p -> EXPR_EVAL_INT (*iout), EXPR_EVAL_FLOAT (*fout),
// EXPR_EVAL_BOTTOM, or EXPR_EVAL_ERROR for a bad inline kind. Malformed
// token lists are fatal. The stack is left at the depth it was found.
int ExprEval(Player *p, const Expr *e, int *iout, float *fout);
// The value as an int: floats truncate (noted on the debug clipboard when
// warn), bottom is 0, an error is fatal.
int ExprEvalInt(Player *p, const Expr *e, int warn);
// The value as a float: bottom is 0.0, an error is fatal.
float ExprEvalFloat(Player *p, const Expr *e);
// "<tick>: Fatal: Player <name> (<id>) in state <n>: malformed expression" and the fatal exit.
[[noreturn]] void ExprMalformedExit(Player *p);
// base ** exponent (exponent >= 0) into *out -> 0, 1 clamped to INT_MAX, -1
// clamped to INT_MIN.
int ExprIntPow(int base, int exponent, int *out);

// ---- the shared evaluation stack (main thread) ----

union ExprStackValue {
  int32_t i;
  float f;
};

// The one evaluation stack, shared by nested evaluations. Entry k is at
// index k + 1: index 0 is a spare the evaluator may write while it is empty.
struct ExprStack {
  ExprStackValue values[EXPR_STACK_SIZE + 1];
  uint8_t tags[EXPR_STACK_SIZE + 1];
  int top;  // -1 when empty
};
extern ExprStack gExprStack;

// "Expression stack overflow." and the fatal exit.
[[noreturn]] void ExprStackOverflow(void);
// "Fatal: Expression stack underflow." and the fatal exit.
[[noreturn]] void ExprStackUnderflow(void);

// Pushes value (an int, or a float's bits) with its tag; a full stack is
// fatal. Inline: triggers push once per token.
inline void ExprStackPush(int32_t value, int tag) {
  ExprStack *st = &gExprStack;
  if (st->top >= EXPR_STACK_SIZE - 1) ExprStackOverflow();
  st->top++;
  st->values[st->top + 1].i = value;
  st->tags[st->top + 1] = (uint8_t)tag;
}

inline void ExprStackPushInt(int value) { ExprStackPush(value, EXPR_TAG_INT); }

inline void ExprStackPushFloat(float value) {
  ExprStackValue v;
  v.f = value;
  ExprStackPush(v.i, EXPR_TAG_FLOAT);
}

inline void ExprStackPushBottom(void) { ExprStackPush(0, EXPR_TAG_BOTTOM); }

// Pops the top entry -> 1, 0 when empty.
inline int ExprStackPop(int32_t *value, int *tag) {
  ExprStack *st = &gExprStack;
  if (st->top < 0) return 0;
  *value = st->values[st->top + 1].i;
  *tag = st->tags[st->top + 1];
  st->top--;
  return 1;
}

// ExprStackPopInt for anything but an int on top.
int ExprStackPopIntSlow(Player *p, int *out);
// Pops as an int -> 1 int, 2 float (truncated; warned to p when given),
// 3 bottom (*out 0). An empty stack is fatal.
inline int ExprStackPopInt(Player *p, int *out) {
  ExprStack *st = &gExprStack;
  if (st->top >= 0 && st->tags[st->top + 1] == EXPR_TAG_INT) {
    *out = st->values[st->top + 1].i;
    st->top--;
    return 1;
  }
  return ExprStackPopIntSlow(p, out);
}
// Pops as a float -> 2, or 3 for bottom (*out 0.0). An empty stack is fatal.
int ExprStackPopFloat(float *out);
// Index of the top entry, -1 when empty.
inline int ExprStackTop(void) { return gExprStack.top; }
