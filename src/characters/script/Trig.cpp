// Trigger nodes: arity, release and deep copy.
#include "characters/script/Trig.h"

#include <cstdlib>
#include <cstring>

#include "core/Containers.h"
#include "core/Log.h"

// Indexed by TrigRedirKind, so the order must follow that enum; the assertion below checks the
// number of names, not their order.
const char *const TrigRedirNames[TRIG_REDIR_COUNT] = {
    "none", "parent", "root", "helper", "target", "partner", "enemy", "enemynear", "playerid",
};
static_assert(sizeof TrigRedirNames / sizeof TrigRedirNames[0] == TRIG_REDIR_COUNT, "one name per kind");

namespace {

int HasStringData(int code) {
  return (code >= TRIG_CODE_NAME && code <= TRIG_CODE_AUTHORNAME) || code == TRIG_CODE_STAGEVAR;
}

// The lines of one group in index order, each true -> 1; stops at the first false one.
int GroupHolds(Player *p, SlotTable *lines, int group, int first) {
  // Lines must be numbered without gaps, because the first missing index ends the group. A group
  // with no line at first therefore holds, which is how a controller without "triggerall" lines
  // passes.
  for (int i = first;; i++) {
    const Expr *e = (const Expr *)SlotTableGet(group, i, lines);
    if (!e) return 1;
    if (!TrigEvalLine(p, e)) return 0;
  }
}

[[noreturn]] void TrigCopyOutOfMemory(void) {
  LibErrorTextSet("Out of memory while attempting trigcpy");
  ErrExit();
}

}  // namespace

int TrigFuncArity(int code) {
  if (code >= TRIG_CODE_FUNC_FIRST && code <= TRIG_CODE_FUNC_LAST) return 1;
  if (code == TRIG_CODE_LOG) return 2;
  if (code == TRIG_CODE_IFELSE) return 3;
  return 0;
}

// The code decides how data is released: a cond node holds expressions that must be freed one by
// one before their block, other data is a single allocation.
void TrigFree(TrigNode *node) {
  if (!node) return;
  ExprFree(&node->redirArg);
  if (node->data) {
    if (node->code == TRIG_CODE_COND) {
      Expr *exprs = (Expr *)node->data;
      for (int i = 0; i < TRIG_COND_EXPRS; i++) ExprFree(&exprs[i]);
    }
    free(node->data);
  }
  free(node);
}

void trigcpy(const TrigNode *src, TrigNode *dst) {
  *dst = *src;
  // The plain copy above duplicated pointers that src owns. They are dropped before the deep
  // copies are made, so the two nodes never share an allocation.
  dst->redirArg = Expr{};
  dst->data = nullptr;
  ExprCopy(&src->redirArg, &dst->redirArg);
  if (!src->data) return;
  if (src->code == TRIG_CODE_COND) {
    Expr *to = (Expr *)MemCalloc(TRIG_COND_EXPRS, (int)sizeof(Expr));
    if (!to) TrigCopyOutOfMemory();
    const Expr *from = (const Expr *)src->data;
    for (int i = 0; i < TRIG_COND_EXPRS; i++) ExprCopy(&from[i], &to[i]);
    dst->data = to;
  } else if (HasStringData(src->code)) {
    dst->data = strdup((const char *)src->data);
    if (!dst->data) {
      OutOfMemoryFlagSet(1);
      TrigCopyOutOfMemory();
    }
  } else {
    LibErrorTextSet("Unrecognized trigger data block -- engine's fault");
    ErrExit();
  }
}

// Works on the integer operands alone. With arg 1 and arg2 5, TRIG_CMP_CO accepts 1 to 4 and
// TRIG_CMP_OC accepts 2 to 5.
int TrigCompare(const TrigNode *node, int v) {
  const int a = node->arg, b = node->arg2;
  switch (node->compare) {
    case TRIG_CMP_EQ:
      return v == a;
    case TRIG_CMP_NE:
      return v != a;
    case TRIG_CMP_GT:
      return v > a;
    case TRIG_CMP_GE:
      return v >= a;
    case TRIG_CMP_LT:
      return v < a;
    case TRIG_CMP_LE:
      return v <= a;
    case TRIG_CMP_CC:
      return a <= v && v <= b;
    case TRIG_CMP_CO:
      return a <= v && v < b;
    case TRIG_CMP_OC:
      return a < v && v <= b;
    case TRIG_CMP_OO:
      return a < v && v < b;
    default:
      LogPrintf("Warning: unknown trigger comparison %i\n", node->compare);
      return 0;
  }
}

int TrigIsStringStageVar(const TrigNode *node) {
  if (!node || node->code != TRIG_CODE_STAGEVAR) return 0;
  // Searched by index because the sub-variable numbers 0, 1 and 4 are not row positions.
  for (const TrigStageVarName &v : TrigStageVarNames)
    if (v.index == node->extra) return v.isString;
  return 0;
}

int TrigEvalLine(Player *p, const Expr *e) {
  int i = 0;
  float f = 0.0f;
  switch (ExprEval(p, e, &i, &f)) {
    case EXPR_EVAL_INT:
      return i != 0;
    case EXPR_EVAL_FLOAT:
      return f != 0.0f;
    case EXPR_EVAL_BOTTOM:
      return 0;
    default:
      ExprMalformedExit(p);
  }
}

// With no groups the result is 0 even when the "triggerall" lines hold. Groups are tried in order
// and evaluation stops at the first that holds, so expressions in later groups are not run.
int TrigArrayTest(Player *p, int groups, SlotTable *lines) {
  if (!lines) return 0;
  if (!GroupHolds(p, lines, -1, 0)) return 0;
  for (int g = 0; g < groups; g++) {
    const Expr *first = (const Expr *)SlotTableGet(g, 0, lines);
    // An empty group has to be caught here, since GroupHolds would take it as true.
    if (!first) {
      ErrorTextSet("TrigArrayTest bug");
      ErrExit();
    }
    if (TrigEvalLine(p, first) && GroupHolds(p, lines, g, 1)) return 1;
  }
  return 0;
}
