// A stand-in trigger compiler and evaluator that knows only "time"
// ("statetime"), "ctrl", "var", "fvar" and the "parent" redirection, so that
// expressions can be compiled and run against players.
// TODO: the full trigger table (every trigger, redirection and comparison) replaces this file.
#include <cstdio>
#include <cstring>

#include "characters/Player.h"
#include "characters/script/Expr.h"
#include "characters/script/Trig.h"
#include "core/Containers.h"
#include "core/Log.h"
#include "core/StrUtil.h"

namespace {

enum { NAME_SIZE = 64 };

// A name ends at the first character outside letters, digits and underscore, so a dot, a bracket
// or the terminating zero stops ReadName.
int IsNameChar(char c)
{
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

const char *SkipSpaces(const char *s)
{
  while (CharIsSpace((unsigned char)*s)) s++;
  return s;
}

// Reads the run of name characters at s into name (cut, terminated) -> the
// position after it and its spaces.
const char *ReadName(const char *s, char *name)
{
  // Counts the characters kept, at most 63, while s walks past the whole run; a longer name is cut
  // but the position still lands after it.
  int n = 0;
  for (; IsNameChar(*s); s++)
    if (n < NAME_SIZE - 1) name[n++] = *s;
  name[n] = '\0';
  return SkipSpaces(s);
}

struct StandInTrig {
  const char *name;
  int code;
  int floatResult;
};

// The two time spellings share one code. TrigCompile takes the code and floatResult from here,
// while the number of arguments comes from TrigFuncArity.
const StandInTrig kTriggers[] = {
    {"time", TRIG_CODE_TIME, 0},
    {"statetime", TRIG_CODE_TIME, 0},
    {"ctrl", TRIG_CODE_CTRL, 0},
    {"var", TRIG_CODE_VAR, 0},
    {"fvar", TRIG_CODE_FVAR, 1},
};

// Pops the operands that a skipped trigger would have used, so the stack keeps its balance when a
// redirection fails.
void DropArgs(const TrigNode *node)
{
  int32_t v;
  int tag;
  for (int i = TrigFuncArity(node->code); i > 0; i--)
    if (!ExprStackPop(&v, &tag)) ExprStackUnderflow();
}

void Warn(Player *who, Player *from, const char *text)
{
  if (who != from)
    WarnPlayerRedirected(who, from, text);
  else
    WarnPlayer(who, text);
}

}  // namespace

// Writes the argument's tokens first and the trigger's own token last, so the index is on the
// stack when TrigEval needs it; for var(3), an argument of one token makes the result 2. A return
// of 0 means failure and leaves *end unset.
int TrigCompile(const char *text, CharDef *def, ExprToken *values, uint8_t *kinds, int room, const char **end)
{
  if (!text || !values || !kinds || room <= 0) return 0;
  char name[NAME_SIZE];
  const char *p = ReadName(text, name);
  int redir = TRIG_REDIR_NONE;
  if (StrEqNoCase(name, "parent")) {
    if (*p != ',') return 0;
    redir = TRIG_REDIR_PARENT;
    p = ReadName(SkipSpaces(p + 1), name);
  }
  const StandInTrig *found = nullptr;
  for (const StandInTrig &t : kTriggers)
    if (StrEqNoCase(name, t.name)) found = &t;
  if (!found) {
    ErrorTextSetf("Invalid trigger: %s", name);
    return 0;
  }
  int n = 0;
  if (TrigFuncArity(found->code) == 1) {
    if (*p != '(') return 0;
    const char *close = nullptr;
    // One place is held back for the trigger token: a room of 8 leaves 7 for the argument.
    n = ExprParse(p + 1, values, kinds, def, room - 1, &close, EXPR_WANT_ANY);
    if (n <= 0) return 0;
    if (*close != ')') {
      // Nodes inside the argument must be freed here, because a return of 0 gives the caller no
      // count to free them by.
      for (int i = 0; i < n; i++)
        if (kinds[i] == EXPR_KIND_TRIG) TrigFree(values[i].trig);
      return 0;
    }
    p = SkipSpaces(close + 1);
  }
  TrigNode *node = (TrigNode *)MemCalloc(1, (int)sizeof(TrigNode));
  if (!node || n >= room) {
    TrigFree(node);
    for (int i = 0; i < n; i++)
      if (kinds[i] == EXPR_KIND_TRIG) TrigFree(values[i].trig);
    return 0;
  }
  node->code = found->code;
  node->redirKind = redir;
  node->floatResult = found->floatResult;
  ExprSetInt(&node->redirArg, 0);
  values[n].trig = node;
  kinds[n] = EXPR_KIND_TRIG;
  *end = p;
  return n + 1;
}

// Each path that returns has pushed one value, with bottom standing for a failure.
void TrigEval(Player *p, const TrigNode *node)
{
  Player *who = p;
  if (node->redirKind == TRIG_REDIR_PARENT) {
    // A parent counts only while its id still equals the remembered parentId.
    who = p && p->helper && p->parent && p->parent->id == p->parentId ? p->parent : nullptr;
    if (!who) WarnPlayer(p, "has no parent");
  }
  if (!who) {
    DropArgs(node);
    ExprStackPushBottom();
    return;
  }
  switch (node->code) {
    case TRIG_CODE_TIME:
      ExprStackPushInt(who->stateTime);
      return;
    case TRIG_CODE_CTRL:
      ExprStackPushInt(who->ctrl);
      return;
    case TRIG_CODE_VAR:
    case TRIG_CODE_FVAR: {
      int index = 0;
      // The index is popped before it is checked, and a result of 3 is passed on as bottom.
      if (ExprStackPopInt(p, &index) == 3) {
        ExprStackPushBottom();
        return;
      }
      int isVar = node->code == TRIG_CODE_VAR;
      if (index < 0 || index >= (isVar ? PLAYER_VAR_COUNT : PLAYER_FVAR_COUNT)) {
        Warn(who, p, isVar ? "var index out of range" : "fvar index out of range");
        ExprStackPushBottom();
        return;
      }
      if (isVar)
        ExprStackPushInt(who->var[index]);
      else
        ExprStackPushFloat(who->fvar[index]);
      return;
    }
    default:
      ErrorTextSetf("Missing trigger code %i", node->code);
      ErrExit();
  }
}
