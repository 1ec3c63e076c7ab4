// Stand-ins for the loaders that later modules provide.
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "characters/CharDef.h"
#include "characters/CharLoadLocal.h"
#include "characters/script/StateDef.h"
#include "core/Containers.h"
#include "core/StrUtil.h"

// Forwards state-file work to the script compiler and sends learned-AI loading through one
// replaceable, process-wide reader.
StateDefTable *CharStateDefLoadFile(TxtParseFile *file, CharDef *def) { return StateDefLoadFile(file, def); }

int CharStateDefAppendFile(TxtParseFile *file, StateDefTable *table, CharDef *def) {
  return StateDefAppendFile(file, table, def);
}

void CharStateDefFreeTable(StateDefTable *table) { StateDefFreeTable(table); }

namespace {
std::atomic<CharAiLoadFn> gAiLoader{nullptr};
}  // namespace

void CharSetAiLoader(CharAiLoadFn fn) { gAiLoader.store(fn); }

int CharAiLoadHints(const char *path, AiLearnTables *tables) {
  // Read once, so the null test and the call use the same pointer even if another thread swaps the
  // reader.
  CharAiLoadFn load = gAiLoader.load();
  // With no reader the tables stay untouched and 1 makes LoadAi keep the file name.
  return load ? load(path, tables) : 1;
}

void CharAiFreeTables(AiLearnTables *tables) {
  if (!tables) return;
  SlotTableFree(tables->ground);
  SlotTableFree(tables->air);
  // Leaves no dangling pointers; the learned block is inline and needs no free.
  tables->ground = tables->air = nullptr;
}
