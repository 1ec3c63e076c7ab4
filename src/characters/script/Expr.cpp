// Compiled expressions as records: release, constants, copies, the scaling
// the hit-definition compiler applies, and the debug dump.
#include "characters/script/Expr.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "characters/script/Trig.h"
#include "core/Containers.h"
#include "core/Log.h"

namespace {

// Only a positive count means that e owns two arrays. At 0 or -1 the same union bytes are unused
// or hold an inline constant, so freeing them would hand free a value that is no pointer.
// Afterwards e is empty, which makes a second call harmless.
void FreeTokens(Expr *e) {
  if (e->count > 0) {
    for (int i = 0; i < e->count; i++)
      if (e->kinds[i] == EXPR_KIND_TRIG) TrigFree(e->tokens[i].trig);
    free(e->tokens);
    free(e->kinds);
  }
  *e = Expr{};
}

// The old list has to go first: value shares its storage with the tokens pointer, and storing it
// earlier would lose the arrays.
void SetInline(Expr *e, int kind, ExprToken value) {
  FreeTokens(e);
  e->value = value;
  e->kind = (uint8_t)kind;
  e->count = -1;
}

// Appends a number token and an operator to a token list; no memory is fatal.
void AppendNumberAndOp(Expr *e, int kind, ExprToken number, int op) {
  // e must already hold a token list, since an inline constant would pass its value bits to
  // realloc. The pair lands at the end in postfix order, so the list of x scaled by 0.5 becomes x,
  // 0.5, *.
  int n = e->count + 2;
  ExprToken *t = (ExprToken *)realloc(e->tokens, (size_t)n * sizeof(ExprToken));
  // Stored before the second realloc, because a successful realloc has already given up the old
  // block.
  if (t) e->tokens = t;
  uint8_t *k = t ? (uint8_t *)realloc(e->kinds, (size_t)n) : nullptr;
  if (!t || !k) {
    OutOfMemoryFlagSet(1);
    ErrExit("Can't realloc memory.");
  }
  e->kinds = k;
  ExprToken o;
  o.trig = nullptr;
  o.i = op;
  t[n - 2] = number;
  k[n - 2] = (uint8_t)kind;
  t[n - 1] = o;
  k[n - 1] = EXPR_KIND_OPER;
  e->count = n;
}

[[noreturn]] void CopyOutOfMemory(void) {
  LibErrorTextSet("Uh-oh. Alloc error");
  ErrExit();
}

}  // namespace

void ExprFree(Expr *e) {
  if (e) FreeTokens(e);
}

void ExprTableFree(SlotTable *table) {
  if (!table) return;
  // Goes by capacity and skips NULL, so gaps between used slots do no harm.
  for (int i = 0; i < table->capacity; i++) {
    Expr *e = (Expr *)SlotTableAt(table, i);
    if (e) ExprFree(e);
  }
  SlotTableFree(table);
}

void ExprSetInt(Expr *e, int value) {
  ExprToken v;
  v.trig = nullptr;
  v.i = value;
  SetInline(e, EXPR_KIND_INT, v);
}

void ExprSetFloat(Expr *e, float value) {
  ExprToken v;
  v.trig = nullptr;
  v.f = value;
  SetInline(e, EXPR_KIND_FLOAT, v);
}

// Both expressions then point to the same trigger nodes, and ExprFree on either one passes them to
// TrigFree; the caller has to settle which of the two owns them.
int ExprCopyShallow(const Expr *src, Expr *dst) {
  // Without this, freeing dst would destroy the source.
  if (src == dst) return 1;
  FreeTokens(dst);
  if (src->count <= 0) {
    *dst = *src;
    return 1;
  }
  ExprToken *t = (ExprToken *)MemCalloc(src->count, (int)sizeof(ExprToken));
  uint8_t *k = (uint8_t *)MemCalloc(src->count, 1);
  // One of the two may have succeeded; free ignores the NULL one. dst stays empty here, its old
  // content already gone.
  if (!t || !k) {
    free(t);
    free(k);
    OutOfMemoryFlagSet(1);
    return 0;
  }
  memcpy(t, src->tokens, (size_t)src->count * sizeof(ExprToken));
  memcpy(k, src->kinds, (size_t)src->count);
  dst->tokens = t;
  dst->kinds = k;
  dst->count = src->count;
  return 1;
}

void ExprCopy(const Expr *src, Expr *dst) {
  if (src == dst) return;
  if (!ExprCopyShallow(src, dst)) CopyOutOfMemory();
  // Replaces the shared nodes one by one with copies. An inline or empty dst has a count below 1
  // and skips the loop.
  for (int i = 0; i < dst->count; i++) {
    if (dst->kinds[i] != EXPR_KIND_TRIG || !dst->tokens[i].trig) continue;
    TrigNode *copy = (TrigNode *)MemCalloc(1, (int)sizeof(TrigNode));
    if (!copy) CopyOutOfMemory();
    trigcpy(dst->tokens[i].trig, copy);
    dst->tokens[i].trig = copy;
  }
}

void ExprScale(Expr *e, float factor) {
  if (e->count == 0) return;
  if (e->count == -1) {
    if (e->kind == EXPR_KIND_FLOAT) {
      e->value.f *= factor;
    } else if (e->kind == EXPR_KIND_INT) {
      // An int constant changes kind so that the fraction survives: 3 scaled by 0.5 becomes the
      // float 1.5.
      ExprSetFloat(e, (float)e->value.i * factor);
    }
    return;
  }
  ExprToken f;
  f.trig = nullptr;
  f.f = factor;
  AppendNumberAndOp(e, EXPR_KIND_FLOAT, f, EXPR_OP_MUL);
}

void ExprHalve(Expr *e) {
  if (e->count == 0) return;
  if (e->count == -1) {
    if (e->kind == EXPR_KIND_INT) {
      e->value.i /= 2;
    } else if (e->kind == EXPR_KIND_FLOAT) {
      e->value.f *= 0.5f;
    }
    return;
  }
  // The divisor is an int so that the value's own type decides at evaluation: 7 gives 3, 7.0 gives
  // 3.5.
  ExprToken two;
  two.trig = nullptr;
  two.i = 2;
  AppendNumberAndOp(e, EXPR_KIND_INT, two, EXPR_OP_DIV);
}

void ExprDump(const Expr *e, Player *p) {
  (void)p;
  char buf[64];
  if (!e || e->count == 0) {
    LibErrorTextSet("<null>");
    return;
  }
  if (e->count == -1) {
    if (e->kind == EXPR_KIND_FLOAT)
      snprintf(buf, sizeof buf, "%f (float)", e->value.f);
    else
      snprintf(buf, sizeof buf, "%d (int)", e->value.i);
    LibErrorTextSet(buf);
    return;
  }
  // 128 tokens run far past the error text: build the whole dump, then let
  // the setter cut it.
  std::string out = "\nData: ";
  // The tokens 5, 2, + print as "5,2,23," here and as "int,int,oper," in the second loop;
  // operators show their opcode number.
  for (int i = 0; i < e->count; i++) {
    int kind = e->kinds[i];
    if (kind == EXPR_KIND_FLOAT)
      snprintf(buf, sizeof buf, "%f,", e->tokens[i].f);
    else if (kind == EXPR_KIND_TRIG)
      snprintf(buf, sizeof buf, "%d,", e->tokens[i].trig ? e->tokens[i].trig->code : -1);
    else
      snprintf(buf, sizeof buf, "%d,", e->tokens[i].i);
    out += buf;
  }
  out += "\nTypes: ";
  for (int i = 0; i < e->count; i++) {
    int kind = e->kinds[i];
    out += kind < EXPR_KIND_COUNT ? ExprKindNames[kind] : "?";
    out += ",";
  }
  LibErrorTextSetf("%s", out.c_str());
}
