// The character cache: hits, loads with eviction, releases with stamps and
// the clearing of the whole cache.
#include "characters/CharCache.h"

#include "core/Containers.h"
#include "core/Log.h"

// Keeps character definitions loaded for as long as the select list's entries need them, within a
// soft limit. CharCacheGet finds the entry by index, counts a use and loads the definition on a
// miss, first unloading an unused entry when the limit is reached. CharCacheRelease undoes one
// use, and the last release writes the stamp by which the next eviction picks its victim. Each
// successful get therefore needs one release, or the entry can never be evicted. CharCacheInit
// must run before all of this, as it sets the limit and clears the slots.
std::atomic<int32_t> CacheStampCounter{0};

namespace {

// The precache thread shares these words with the main thread; relaxed order suffices.
std::atomic_ref<int32_t> UseCount(SelectCharEntry *e) { return std::atomic_ref<int32_t>(e->useCount); }
std::atomic_ref<int32_t> Stamp(SelectCharEntry *e) { return std::atomic_ref<int32_t>(e->stamp); }
std::atomic_ref<CharDef *> Def(SelectCharEntry *e) { return std::atomic_ref<CharDef *>(e->def); }

SelectCharEntry *EntryAt(const CharCache *cache, int index) {
  if (!cache || !cache->entries || index < 0 || index >= cache->entryCount) return nullptr;
  return &cache->entries[index];
}

int HasLearnedAi(const CharDef *def) { return def->ai.ground || def->ai.air; }

// Saves only when the game folder is writable, the character names an AI file, at least one
// learned table exists and a save hook is installed. A failed save is only reported on the debug
// clipboard, so the unload goes on and the learned data is lost.
void SaveLearnedAi(CharCache *cache, SelectCharEntry *e, CharDef *def) {
  if (!cache->gameWritable || !def->aiFile[0] || !HasLearnedAi(def) || !cache->hooks.aiSave) return;
  char path[PATH_MAX_LEN];
  PathJoin(def->aiFile, path, e->folder);
  if (!cache->hooks.aiSave(path, &def->ai)) {
    Clipboard *clip = DebugClipboardGet();
    if (clip) ClipboardAppend(clip, "Cannot save AI info for %s", e->defFile);
  }
}

// Saves the learned AI and frees the definition; use count and stamp stay.
void Unload(CharCache *cache, SelectCharEntry *e) {
  // The exchange empties the slot first, so a second call finds NULL and neither frees twice nor
  // lowers loadedCount twice. Saving has to come before freeing because the tables belong to the
  // definition.
  CharDef *def = Def(e).exchange(nullptr, std::memory_order_relaxed);
  if (!def) return;
  SaveLearnedAi(cache, e, def);
  if (cache->hooks.freeDef)
    cache->hooks.freeDef(def);
  else
    CharFreeDef(def);
  cache->loadedCount.fetch_sub(1, std::memory_order_relaxed);
}

// The unused loaded entry with the smallest stamp, the lowest index on ties; NULL none.
SelectCharEntry *FindVictim(CharCache *cache) {
  SelectCharEntry *victim = nullptr;
  int32_t best = 0;
  for (int i = 0; i < cache->entryCount; i++) {
    SelectCharEntry *e = &cache->entries[i];
    if (UseCount(e).load(std::memory_order_relaxed) != 0 || !Def(e).load(std::memory_order_relaxed)) continue;
    int32_t stamp = Stamp(e).load(std::memory_order_relaxed);
    // The first candidate is taken whatever its stamp, so negative stamps work too. With stamps 5,
    // 3, 3 at indexes 0 to 2, index 1 wins.
    if (!victim || stamp < best) {
      victim = e;
      best = stamp;
    }
  }
  return victim;
}

}  // namespace

// Clears the slots without freeing what they hold, so loaded definitions must be unloaded before
// the same entries are set up again. loadSettings, gameWritable and hooks are left for the caller
// to fill.
void CharCacheInit(CharCache *cache, SelectCharEntry *entries, int count, int playerCache) {
  if (!cache) return;
  cache->entries = entries;
  cache->entryCount = entries && count > 0 ? count : 0;
  cache->loadedCount.store(0, std::memory_order_relaxed);
  cache->limit.store(playerCache + 2, std::memory_order_relaxed);
  for (int i = 0; i < cache->entryCount; i++) {
    entries[i].useCount = 0;
    entries[i].stamp = 0;
    entries[i].def = nullptr;
  }
}

CharDef *CharCacheGet(CharCache *cache, int index) {
  SelectCharEntry *e = EntryAt(cache, index);
  if (!e) {
    ErrorTextSetf("No character at select-list index %i", index);
    return nullptr;
  }
  // A hit leaves the stamp alone; the nonzero use count is what keeps the entry from FindVictim.
  if (CharDef *def = Def(e).load(std::memory_order_relaxed)) {
    UseCount(e).fetch_add(1, std::memory_order_relaxed);
    return def;
  }
  // Room is made before loading, so a load that then fails has still cost the victim its place or
  // left the limit raised.
  if (cache->loadedCount.load(std::memory_order_relaxed) >= cache->limit.load(std::memory_order_relaxed)) {
    if (SelectCharEntry *victim = FindVictim(cache))
      Unload(cache, victim);
    else
      cache->limit.fetch_add(1, std::memory_order_relaxed);
  }
  CharDef *def = cache->hooks.load ? cache->hooks.load(cache->loadSettings, e->folder, e->defFile)
                                   : CharLoad(cache->loadSettings, e->folder, e->defFile);
  if (!def) {
    char path[PATH_MAX_LEN];
    PathJoin(e->defFile, path, e->folder);
    ErrorTextAppendf("\nError loading %s", path);
    return nullptr;
  }
  def->selectIndex = index;
  UseCount(e).store(1, std::memory_order_relaxed);
  Def(e).store(def, std::memory_order_relaxed);
  cache->loadedCount.fetch_add(1, std::memory_order_relaxed);
  return def;
}

void CharCacheRelease(CharCache *cache, int index, int bonus) {
  SelectCharEntry *e = EntryAt(cache, index);
  if (!e) return;
  std::atomic_ref<int32_t> uses = UseCount(e);
  int32_t n = uses.load(std::memory_order_relaxed);
  // A failed exchange reloads n, so the loop ends with the count as it was before this release; a
  // count of 0 is never lowered.
  while (n > 0 && !uses.compare_exchange_weak(n, n - 1, std::memory_order_relaxed)) {
  }
  if (n != 1) return;  // already unused, or others still hold it
  // A bonus makes the entry outlast later releases: with the counter at 7 and a bonus of 3 the
  // stamp is 10, above the next two plain releases (8 and 9).
  Stamp(e).store(CacheStampCounter.fetch_add(1, std::memory_order_relaxed) + bonus,
                 std::memory_order_relaxed);
}

// Unloads entries still in use as well, so no pointer from CharCacheGet may be used afterwards.
void CharCacheUnloadAll(CharCache *cache) {
  if (!cache || !cache->entries) return;
  for (int i = 0; i < cache->entryCount; i++) {
    SelectCharEntry *e = &cache->entries[i];
    if (!Def(e).load(std::memory_order_relaxed)) continue;
    Unload(cache, e);
    UseCount(e).store(0, std::memory_order_relaxed);
  }
}

int CharCacheCanLoad(const CharCache *cache) {
  if (!cache) return 0;
  if (cache->loadedCount.load(std::memory_order_relaxed) < cache->limit.load(std::memory_order_relaxed))
    return 1;
  // The cast only fits FindVictim's signature; the search changes nothing.
  return FindVictim(const_cast<CharCache *>(cache)) ? 1 : 0;
}

int CharCacheUseCount(const CharCache *cache, int index) {
  SelectCharEntry *e = EntryAt(cache, index);
  return e ? UseCount(e).load(std::memory_order_relaxed) : 0;
}

int CharCacheStamp(const CharCache *cache, int index) {
  SelectCharEntry *e = EntryAt(cache, index);
  return e ? Stamp(e).load(std::memory_order_relaxed) : 0;
}

CharDef *CharCacheDef(const CharCache *cache, int index) {
  SelectCharEntry *e = EntryAt(cache, index);
  return e ? Def(e).load(std::memory_order_relaxed) : nullptr;
}

void CharCacheSetStamp(CharCache *cache, int index, int stamp) {
  SelectCharEntry *e = EntryAt(cache, index);
  if (e) Stamp(e).store(stamp, std::memory_order_relaxed);
}
