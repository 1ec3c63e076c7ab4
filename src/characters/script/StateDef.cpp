// Loading state definitions: the statedef groups of state files, their
// entry settings and their controller groups.
#include "characters/script/StateDef.h"

#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "characters/CharDef.h"
#include "characters/script/SCtrl.h"
#include "core/Containers.h"
#include "core/Log.h"
#include "core/StrUtil.h"
#include "core/TxtParse.h"

namespace {

// The trailing blanks matter: they keep "[Statedef 5]" from matching the controller prefix "state
// ".
const char kStatedefPrefix[] = "statedef ";
const char kStatePrefix[] = "state ";

int HeaderHas(const char *header, const char *prefix) {
  // The length test rules out a header that is shorter than the prefix.
  return header && header[0] == '[' && StrPrefixNoCase(header + 1, prefix) &&
         strlen(header + 1) >= strlen(prefix);
}

// Selects the group a header names (without its brackets), prefixed first.
int SelectHeader(TxtParseFile *file, const char *header) {
  char name[256];
  size_t n = strlen(header);
  if (n < 2) return 0;
  // Drops the two brackets: "[State 5, 1]" has 12 characters and leaves the 10 of "State 5, 1".
  n -= 2;
  if (n >= sizeof name) n = sizeof name - 1;
  memcpy(name, header + 1, n);
  name[n] = 0;
  if (file->prefix[0]) {
    char prefixed[300];
    snprintf(prefixed, sizeof prefixed, "%s.%s", file->prefix, name);
    // Falls through to the plain name when the file has no group under its prefix.
    if (TxtParseFindGroupExact(prefixed, file) >= 0) return 1;
  }
  return TxtParseFindGroupExact(name, file) >= 0;
}

// Back to the group selected before (groupNo counts from 1; 0 none).
void RestoreGroup(TxtParseFile *file, int groupNo) {
  // TxtParseSelectGroup counts from 0, hence the minus one.
  if (groupNo > 0)
    TxtParseSelectGroup(file, groupNo - 1);
  else
    file->groupNo = 0;
}

// A letter of a statedef key: 1 with *out set (kept when absent), 0 bad.
int ReadLetter(TxtParseFile *file, const char *key, const char *letters, const int *codes, int *out,
               const char *msg) {
  const char *v = TxtParseGetValue(file, key);
  if (!v) return 1;
  const char *s = v;
  while (*s && CharIsSpace((unsigned char)*s)) s++;
  int ch = CharToLower((unsigned char)*s);
  // A blank value must not reach strchr, which would find the terminating zero of letters and give
  // an index past the last code.
  const char *hit = ch ? strchr(letters, ch) : nullptr;
  if (!hit) {
    // msg is used as a format and must hold exactly one %s for the value.
    ErrorTextSetf(msg, v);
    return 0;
  }
  *out = codes[hit - letters];
  return 1;
}

int ReadInt(TxtParseFile *file, const char *key, Expr *e, CharDef *def) {
  const char *v = TxtParseGetValue(file, key);
  // An absent key leaves the expression alone, so callers set the default first.
  return !v || ExprCompile(v, e, def, nullptr, EXPR_WANT_INT);
}

// Also called by LoadInto on states whose parsing stopped halfway, so it must cope with a missing
// controller table and expressions that are still zeroed.
void FreeState(StateDef *s) {
  if (s->controllers) {
    // What the elements hold is freed first, while the table can still be walked.
    for (void *r = SlotTableFirst(s->controllers); r; r = SlotTableNext(s->controllers))
      SCtrlFreeElem((SCtrlElem *)r);
    SlotTableFree(s->controllers);
  }
  // An Expr added to StateDef must be listed here too, or its contents leak.
  Expr *exprs[] = {&s->juggle,         &s->facep2,      &s->hitdefpersist, &s->hitcountpersist,
                   &s->movehitpersist, &s->sprPriority, &s->velsetX,       &s->velsetY,
                   &s->ctrl,           &s->anim,        &s->poweradd};
  for (Expr *e : exprs) ExprFree(e);
  *s = StateDef{};
}

int ReadEntry(TxtParseFile *file, StateDef *s, CharDef *def) {
  // Each code stands at the position of its letter in the string passed to ReadLetter: "c" is
  // second in "acslu", so type becomes 2. Strings and arrays must change together.
  static const int kType[] = {3, 2, 1, 4, -1}, kMove[] = {1, 2, 0, -1}, kPhys[] = {3, 2, 0, 1, -1};
  s->type = 1;
  s->movetype = 0;
  s->physics = 0;
  if (!ReadLetter(file, "type", "acslu", kType, &s->type, "State type \"%s\" not valid") ||
      !ReadLetter(file, "movetype", "ahiu", kMove, &s->movetype, "State movetype \"%s\" not valid"))
    return 0;
  ExprSetInt(&s->juggle, -1);
  if (!ReadInt(file, "juggle", &s->juggle, def)) return 0;
  ExprSetInt(&s->facep2, 0);
  if (!ReadInt(file, "facep2", &s->facep2, def) ||
      !SCtrlParseIntParam("hitdefpersist", file, &s->hitdefpersist, def, 0) ||
      !SCtrlParseIntParam("hitcountpersist", file, &s->hitcountpersist, def, 0) ||
      !SCtrlParseIntParam("movehitpersist", file, &s->movehitpersist, def, 0))
    return 0;
  const char *v = TxtParseGetValue(file, "sprpriority");
  if (v) {
    if (!ExprCompile(v, &s->sprPriority, def, nullptr, EXPR_WANT_INT)) return 0;
    // Set only when the key is present, because sprPriority gets no default of its own.
    s->sprPriorityGiven = 1;
  }
  if (!ReadLetter(file, "physics", "acnsu", kPhys, &s->physics, "State physics \"%s\" not valid")) return 0;
  // The same value as SCTRL_FLOAT_NONE marks an axis without a velocity: "velset = 2" sets X and
  // leaves Y at -FLT_MAX.
  ExprSetFloat(&s->velsetX, -FLT_MAX);
  ExprSetFloat(&s->velsetY, -FLT_MAX);
  ExprSetInt(&s->ctrl, -1);
  ExprSetInt(&s->anim, -1);
  ExprSetInt(&s->poweradd, 0);
  v = TxtParseGetValue(file, "velset");
  if (v) {
    const char *end = nullptr;
    if (SCtrlParseParamList(v, "ff", def, &end, &s->velsetX, &s->velsetY) < 1) return 0;
    // Older characters may leave text after the list.
    if (*end && def && def->version >= CHAR_VERSION_1_0) return 0;
  }
  return ReadInt(file, "ctrl", &s->ctrl, def) && ReadInt(file, "anim", &s->anim, def) &&
         ReadInt(file, "poweradd", &s->poweradd, def);
}

// The controller index: the number after the first "," from the eighth
// character on, -1 without one.
int ControllerIndex(const char *header) {
  // Seven is the length of "[State ", and the length test keeps the search inside the string.
  // "[State 200, 3]" gives 3, "[State 200]" gives -1.
  const char *comma = strlen(header) > 7 ? strchr(header + 7, ',') : nullptr;
  return comma ? atoi(comma + 1) : -1;
}

// Compiles the statedefs of file into table (grown beforehand) -> 1/0.
int LoadInto(TxtParseFile *file, StateDefTable *table, int count, CharDef *def) {
  TxtParseSelectGroup(file, 0);
  // The first group is checked as found; later ones are reached by walking.
  const char *header = file->groupCount > 0 ? file->lines[file->groups[0]] : nullptr;
  for (int done = 0; done < count;) {
    while (header && !HeaderHas(header, kStatedefPrefix)) header = TxtParseNextGroup(file);
    if (!header) break;
    // Ten skips the bracket and the nine characters of "statedef ", so the number is read from
    // there.
    int number = atoi(header + 10);
    StateDef s{};
    // After a successful insert s is not freed, because the record in the table now owns its
    // controllers and expressions. On failure only this state is freed; those inserted before stay
    // in the table for the caller.
    if (!StateDefParse(file, &s, header, def) || SlotTableInsert(table->states, &s, number, 0) < 0) {
      FreeState(&s);
      ErrorTextAppendf("\nError in %s", header);
      return 0;
    }
    done++;
    // StateDefParse has put the file back on the group it found, so the walk goes on from there
    // and the prefix test skips the controller groups.
    header = TxtParseNextGroup(file);
  }
  return 1;
}

}  // namespace

int StateDefParse(TxtParseFile *file, StateDef *out, const char *header, CharDef *def) {
  int remembered = file->groupNo;
  if (!SelectHeader(file, header)) {
    ErrorTextSetf("Can't access %s", header);
    return 0;
  }
  int statedefGroup = file->groupNo - 1;  // groupNo counts from 1
  int count = 0;
  // Counts the controller groups that follow directly; the first group of another kind ends the
  // state. With two "[State 5, n]" groups before "[Statedef 6]" the count is 2.
  for (int g = statedefGroup + 1; g < file->groupCount; g++) {
    if (!HeaderHas(file->lines[file->groups[g]], kStatePrefix)) break;
    count++;
  }
  // ReadEntry reads from the selected group and the controller loop walks on from it, so the
  // statedef itself must be selected here.
  TxtParseSelectGroup(file, statedefGroup);
  if (!count) {
    ErrorTextSet("Need at least one state controller");
    return 0;
  }
  *out = StateDef{};
  out->controllers = SlotTableCreate(count, (int)sizeof(SCtrlElem));
  if (!out->controllers) return 0;
  int number = atoi(header + 10);
  // States with a negative number skip the entry settings, so those fields stay zero instead of
  // getting ReadEntry's defaults. On failure, out keeps what was built so far and the caller must
  // free it.
  if (number >= 0 && !ReadEntry(file, out, def)) return 0;
  for (int i = 1; i <= count; i++) {
    // Starts from the statedef group, so the first step reaches its first controller.
    const char *h = TxtParseNextGroup(file);
    if (!h || !HeaderHas(h, kStatePrefix)) {
      ErrorTextSetf("Can't access [%s] controller %i", kStatePrefix, i);
      return 0;
    }
    if (!SCtrlParseElem(file, out->controllers, ControllerIndex(h), def)) {
      ErrorTextAppendf("\nError parsing %s", h);
      return 0;
    }
  }
  RestoreGroup(file, remembered);
  return 1;
}

StateDefTable *StateDefLoadFile(TxtParseFile *file, CharDef *def) {
  int count = TxtParseCountGroups(file, kStatedefPrefix);
  if (count <= 0) {
    ErrorTextSet("Need at least one statedef");
    return nullptr;
  }
  // Zeroed memory lets StateDefFreeTable handle a table whose states were never created.
  StateDefTable *table = (StateDefTable *)MemCalloc(1, (int)sizeof(StateDefTable));
  if (!table) return nullptr;
  // One slot per statedef counted in the file, so LoadInto has room for all of them.
  table->states = SlotTableCreate(count, (int)sizeof(StateDef));
  if (!table->states || !LoadInto(file, table, count, def)) {
    StateDefFreeTable(table);
    return nullptr;
  }
  return table;
}

int StateDefAppendFile(TxtParseFile *file, StateDefTable *table, CharDef *def) {
  if (!table || !table->states) return 0;
  int count = TxtParseCountGroups(file, kStatedefPrefix);
  // A file without statedefs returns 0 and leaves the table as it was.
  if (count <= 0) return 0;
  int want = table->states->count + count;
  // Never asks for less than the present capacity: 10 states in 16 slots plus 4 new ones would
  // give 14, which is raised to 16.
  if (want < table->states->capacity) want = table->states->capacity;
  if (!SlotTableGrow(want, table->states)) return 0;
  return LoadInto(file, table, count, def);
}

void StateDefFreeTable(StateDefTable *table) {
  if (!table) return;
  if (table->states) {
    // Each state's own memory is released before the slots that hold the records.
    for (void *r = SlotTableFirst(table->states); r; r = SlotTableNext(table->states))
      FreeState((StateDef *)r);
    SlotTableFree(table->states);
  }
  free(table);
}
