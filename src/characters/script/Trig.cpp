// Trigger nodes: arity, release and deep copy.
#include "characters/script/Trig.h"

#include <cstdlib>
#include <cstring>

#include "core/Containers.h"
#include "core/Log.h"

const char *const TrigRedirNames[TRIG_REDIR_COUNT] = {
    "none", "parent", "root", "helper", "target", "partner", "enemy", "enemynear", "playerid",
};
static_assert(sizeof TrigRedirNames / sizeof TrigRedirNames[0] == TRIG_REDIR_COUNT, "one name per kind");

namespace {

int HasStringData(int code)
{
  return (code >= TRIG_CODE_NAME && code <= TRIG_CODE_AUTHORNAME) || code == TRIG_CODE_STAGEVAR;
}

[[noreturn]] void TrigCopyOutOfMemory(void)
{
  LibErrorTextSet("Out of memory while attempting trigcpy");
  ErrExit();
}

}  // namespace

int TrigFuncArity(int code)
{
  if (code >= TRIG_CODE_FUNC_FIRST && code <= TRIG_CODE_FUNC_LAST) return 1;
  if (code == TRIG_CODE_LOG) return 2;
  if (code == TRIG_CODE_IFELSE) return 3;
  return 0;
}

void TrigFree(TrigNode *node)
{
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

void trigcpy(const TrigNode *src, TrigNode *dst)
{
  *dst = *src;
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
