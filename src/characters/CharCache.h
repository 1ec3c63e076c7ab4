// The character cache: loaded definitions kept in the select list's entries,
// shared by every player of a character, the least recently released unused
// one evicted when the cache is full. The use counts, stamps, definition
// pointers and the stamp counter are shared with the precache thread: every
// access to them is atomic (read them through the getters below).
#pragma once

#include <atomic>
#include <cstdint>

#include "characters/CharDef.h"
#include "core/Path.h"

// One character of the select list; its first three fields are its cache slot.
struct SelectCharEntry {
  int32_t useCount;            // holders now; 0 unused (atomic access only)
  int32_t stamp;               // CacheStampCounter at the last release (atomic access only)
  CharDef *def;                // owned; NULL while not loaded (atomic access only)
  char defFile[PATH_MAX_LEN];  // ".def" file name, or the entry name inside a zip
  char folder[PATH_MAX_LEN];   // the character's folder, or its archive's path
  char stage[PATH_MAX_LEN];
  char music[PATH_MAX_LEN];
  int32_t boss;            // "boss" - 1; -1 when not given
  int32_t includeStage;    // 3 offered in the stage list, 0 not
  int32_t cell;            // row x columns + column
  uint32_t paletteMask;    // bit p: palette p + 1 exists
  int32_t palDefaults[4];  // 1..12
  int32_t palKeymap[12];   // 1..12 per button a, b, c, x, y, z, a2 .. z2
  int32_t order;           // arcade order group 0..9; -1 never an opponent
  char introStoryboard[PATH_MAX_LEN];
  char endingStoryboard[PATH_MAX_LEN];
  uint32_t freePalettes;  // working copy of the mask: bit set = not handed out
};

// What the cache calls outside itself. NULL entries take the defaults named.
struct CharCacheHooks {
  // CharLoad when NULL.
  CharDef *(*load)(const CharLoadSettings *game, const char *path, const char *defName);
  // CharFreeDef when NULL.
  void (*freeDef)(CharDef *def);
  // Writes learned-AI tables to path -> 1, or 0 on failure (the learned-AI
  // file's AiSaveHints, which the front end installs); no save while NULL.
  int (*aiSave)(const char *path, AiLearnTables *tables);
};

// The cache over the select list. The select file's loader owns the entries;
// the front end fills the rest at start-up and hands the block down.
struct CharCache {
  SelectCharEntry *entries;
  int32_t entryCount;
  std::atomic<int32_t> loadedCount;  // entries whose definition is loaded
  std::atomic<int32_t> limit;        // "playercache" + 2; only ever raised
  const CharLoadSettings *loadSettings;
  int gameWritable;  // the game folder passed the write test
  CharCacheHooks hooks;
};

// Program-wide release counter: each stamping release takes it, then adds 1.
extern std::atomic<int32_t> CacheStampCounter;

// Sets up an empty cache over entries (count of them) with the limit
// playerCache + 2; the entries' cache slots are cleared.
void CharCacheInit(CharCache *cache, SelectCharEntry *entries, int count, int playerCache);
// The entry's definition, one more use of it; loads it on a miss, evicting
// the unused one released longest ago at the limit (raising the limit by 1
// when nothing can go) -> the definition, or NULL with ErrorText set.
CharDef *CharCacheGet(CharCache *cache, int index);
// Gives back one use; the last one stamps the entry with the counter + bonus.
void CharCacheRelease(CharCache *cache, int index, int bonus);
// Frees every loaded definition (saving learned-AI data); stamps stay.
void CharCacheUnloadAll(CharCache *cache);
// 1 when one more definition can be loaded without raising the limit.
int CharCacheCanLoad(const CharCache *cache);

// Atomic reads of an entry's cache slot; 0 or NULL for a bad index.
int CharCacheUseCount(const CharCache *cache, int index);
int CharCacheStamp(const CharCache *cache, int index);
CharDef *CharCacheDef(const CharCache *cache, int index);
// Atomic store of an entry's stamp (the precache queue restamps loaded entries).
void CharCacheSetStamp(CharCache *cache, int index, int stamp);
