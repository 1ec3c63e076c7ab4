// Stand-ins for the loaders that later modules provide.
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "characters/CharDef.h"
#include "characters/CharLoadLocal.h"
#include "core/Containers.h"
#include "core/StrUtil.h"

StateDefTable *CharStateDefLoadFile(TxtParseFile *, CharDef *) {
  return (StateDefTable *)MemCalloc(1, sizeof(StateDefTable));
}

int CharStateDefAppendFile(TxtParseFile *, StateDefTable *table, CharDef *) { return table != nullptr; }

void CharStateDefFreeTable(StateDefTable *table) {
  if (!table) return;
  SlotTableFree(table->states);
  free(table);
}

SoundSet *CharSndFileRead(MFstream *) { return nullptr; }

void CharSndFree(SoundSet *) {}

namespace {
std::atomic<CharAiLoadFn> gAiLoader{nullptr};
}  // namespace

void CharSetAiLoader(CharAiLoadFn fn) { gAiLoader.store(fn); }

int CharAiLoadHints(const char *path, AiLearnTables *tables) {
  CharAiLoadFn load = gAiLoader.load();
  return load ? load(path, tables) : 1;
}

void CharAiFreeTables(AiLearnTables *tables) {
  if (!tables) return;
  SlotTableFree(tables->ground);
  SlotTableFree(tables->air);
  tables->ground = tables->air = nullptr;
}

