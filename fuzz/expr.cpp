// Expression texts come from state files: compile any text, then copy,
// scale, dump and evaluate what compiled against a helper and its parent.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "characters/Player.h"
#include "characters/script/Expr.h"
#include "characters/script/Trig.h"
#include "core/Log.h"

namespace {

int IntOnly(int op) { return op > 0 && op < EXPR_OP_COUNT && ExprOps[op].intOnly; }

// An int-only operator meeting a float ends the program by design; run only
// expressions that cannot get there: no int-only operator, or no source of
// a float (a float token, a float trigger, one that passes a float through,
// an fvar assignment or a power). Redirection arguments and "cond"'s
// expressions are checked on their own.
int SafeToRun(const Expr *e) {
  if (e->count <= 0) return 1;
  int intOnly = 0, floats = 0;
  for (int i = 0; i < e->count; i++) {
    int k = e->kinds[i];
    if (k == EXPR_KIND_FLOAT) floats = 1;
    if (k == EXPR_KIND_TRIG) {
      const TrigNode *n = e->tokens[i].trig;
      int passesThrough =
          n->code == TRIG_CODE_IFELSE || n->code == TRIG_CODE_COND || n->code == TRIG_CODE_ABS;
      if (n->floatResult || passesThrough) floats = 1;
      if (!SafeToRun(&n->redirArg)) return 0;
      if (n->code == TRIG_CODE_COND && n->data)
        for (int j = 0; j < TRIG_COND_EXPRS; j++)
          if (!SafeToRun(&((const Expr *)n->data)[j])) return 0;
    }
    if (k == EXPR_KIND_OPER) {
      int op = e->tokens[i].i;
      if (op == EXPR_OP_SET_FVAR || op == EXPR_OP_POW) floats = 1;
      if (IntOnly(op)) intOnly = 1;
    }
  }
  return !intOnly || !floats;
}

Player *Players(void) {
  static Player parent{}, helper{};
  parent.id = 1;
  parent.stateTime = 30;
  helper.id = 2;
  helper.helper = 1;
  helper.parent = &parent;
  helper.parentId = 1;
  helper.stateTime = 7;
  helper.ctrl = 1;
  return &helper;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 4096) return 0;
  std::string text((const char *)data, size);
  static Player *p = Players();
  Expr e = {};
  const char *end = nullptr;
  int wantEnd = size && (data[0] & 1);
  int want = size ? data[size - 1] % 3 : 0;
  if (!ExprCompile(text.c_str(), &e, nullptr, wantEnd ? &end : nullptr, want)) return 0;
  Expr copy = {};
  ExprCopy(&e, &copy);
  ExprDump(&copy, p);
  if (size > 1 && (data[1] & 1))
    ExprHalve(&copy);
  else
    ExprScale(&copy, 0.5f);
  if (SafeToRun(&e)) {
    int i = 0;
    float f = 0.0f;
    ExprEval(p, &e, &i, &f);
    ExprEvalInt(p, &copy, 1);
    memset(p->var, 0, sizeof p->var);
    memset(p->fvar, 0, sizeof p->fvar);
  }
  ExprFree(&copy);
  ExprFree(&e);
  return 0;
}
