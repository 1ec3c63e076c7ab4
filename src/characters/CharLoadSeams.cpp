// Stand-ins for the loaders that later modules provide, and the version words.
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

namespace {

// "major.decimals": major << 24, the first decimal << 16, the first two
// decimals as a number << 8. Read digit by digit so that 0.29 stays 29.
int NumericVersion(const char *text, int majorLimit) {
  if (!text || !*text) return 0;
  for (const char *p = text; *p; p++)
    if (!CharIsDigit((unsigned char)*p) && *p != '.') return 0;
  long major = 0;
  const char *p = text;
  for (; CharIsDigit((unsigned char)*p); p++) {
    major = major * 10 + (*p - '0');
    if (major >= majorLimit) return 0;
  }
  int d1 = 0, d2 = 0;
  if (*p == '.') {
    p++;
    if (CharIsDigit((unsigned char)*p)) d1 = *p++ - '0';
    if (CharIsDigit((unsigned char)*p)) d2 = *p - '0';
  }
  return (int)(((unsigned)major << 24) | ((unsigned)d1 << 16) | ((unsigned)(d1 * 10 + d2) << 8));
}

int DateVersion(const char *text, int latest) {
  int packed = VersionParseDateTriple(text);
  if (latest && packed > latest) return 0;
  return packed > 0x1000000 ? packed - 0x1000000 : 0;
}

}  // namespace

int CharVersionParseDate(const char *text) {
  if (!text) return 0;
  if (strchr(text, ',')) return DateVersion(text, 0);
  return NumericVersion(text, 128);
}

int CharVersionParseProduct(const char *text) {
  if (!text) return 0;
  if (strchr(text, ',')) return DateVersion(text, 20090900);
  return NumericVersion(text, 100);
}
