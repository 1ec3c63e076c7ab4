// Triggers: the named game values an expression reads. A compiled trigger is
// one TrigNode token in an Expr, preceded by its inline argument tokens.
#pragma once

#include <cstdint>

#include "characters/script/Expr.h"

struct CharDef;
struct Player;

// Redirection kinds.
enum TrigRedirKind {
  TRIG_REDIR_NONE = 0,
  TRIG_REDIR_PARENT = 1,
  TRIG_REDIR_ROOT = 2,
  TRIG_REDIR_HELPER = 3,
  TRIG_REDIR_TARGET = 4,
  TRIG_REDIR_PARTNER = 5,
  TRIG_REDIR_ENEMY = 6,
  TRIG_REDIR_ENEMYNEAR = 7,
  TRIG_REDIR_PLAYERID = 8,
  TRIG_REDIR_COUNT
};
extern const char *const TrigRedirNames[TRIG_REDIR_COUNT];

// Trigger codes the expression layer itself relies on.
enum {
  TRIG_CODE_TIME = 0,
  TRIG_CODE_CTRL = 47,
  TRIG_CODE_NAME = 90,        // 90..94: name, p2name, p3name, p4name, authorname
  TRIG_CODE_AUTHORNAME = 94,
  TRIG_CODE_STAGEVAR = 182,
  TRIG_CODE_IFELSE = 305,
  TRIG_CODE_LOG = 310,
  TRIG_CODE_FUNC_FIRST = 320,  // 320..351 take one inline argument
  TRIG_CODE_VAR = 343,
  TRIG_CODE_FVAR = 344,
  TRIG_CODE_FUNC_LAST = 351,
  TRIG_CODE_COND = 400
};

// "cond" keeps its three expressions in the node's data.
enum { TRIG_COND_EXPRS = 3 };

// One compiled trigger, owned by the Expr whose token points to it. Nothing
// in a node changes after compiling.
struct TrigNode {
  Expr redirArg;       // id or index of the redirection; an inline default when none was written
  int code;            // trigger code
  int redirKind;       // TrigRedirKind
  int compare;         // own comparison: 0 =, 1 !=, 2 >, 3 >=, 4 <, 5 <=, 10 [a,b], 11 [a,b), 12 (a,b], 13 (a,b)
  int floatResult;     // 1 when the trigger yields a float
  int arg;             // first comparison operand, or the trigger's selector
  int arg2;            // upper bound of an interval comparison
  int extra;           // element - 1, divisor, win kind, projectile id, body flag, sub-variable
  int expected;        // the value after "=" of the projectile-contact family
  float farg, farg2;   // float forms of the comparison operands
  void *data;          // the compared string, or "cond"'s Expr[3]; owned by the node
};

// Reads the trigger at text (redirection, name, arguments) and writes its
// argument tokens, then its trigger token, within room -> their number, 0 on
// failure. *end gets the position after the trigger and any spaces.
int TrigCompile(const char *text, CharDef *def, ExprToken *values, uint8_t *kinds, int room, const char **end);
// Pops the trigger's inline arguments from the evaluation stack and pushes
// exactly one value for p.
void TrigEval(Player *p, const TrigNode *node);
// Frees the redirection argument, the data and the node; NULL does nothing.
void TrigFree(TrigNode *node);
// Deep copy of src into the zeroed dst; unknown data or no memory is fatal.
void trigcpy(const TrigNode *src, TrigNode *dst);
// Number of inline arguments of a trigger code: 1 for 320..351, 2 for
// "log", 3 for "ifelse", else 0.
int TrigFuncArity(int code);
