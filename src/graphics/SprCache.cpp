/*
 * Keeps decoded sprite pixels in one malloc'd arena, cut into blocks that lie end to end and are
 * walked by adding each header's size until a header of size 0. SprCacheGetPixels takes the lock,
 * looks up the owner's block through SprCacheAcquire and, on a miss, decodes into the new one.
 * SprCacheAlloc makes room by evicting the cheapest run of neighbours, fused through
 * SprCacheFreeBlock. Free blocks are merged so that no two lie side by side, which SprCacheCheck
 * tests along with the counters. Acquire, Alloc and FreeBlock take no lock themselves.
 */
#include "graphics/SprCache.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "graphics/SprCodec.h"
#include "graphics/SprSpan.h"

static SprCache *sprCache = nullptr;

static_assert(sizeof(SprCacheBlock) % SprCacheAlign == 0, "block headers must keep blocks aligned");

// std::mutex is not recursive, so SprCacheGetPixels, which already holds the lock, needs this form
// instead of SprCacheForgetIn.
static void SprCacheForgetLocked(SprCache *c, const void *owner);

static inline SprCacheBlock *SprCacheFirst(SprCache *c) { return (SprCacheBlock *)c->arena; }

static inline SprCacheBlock *SprCacheNext(SprCacheBlock *b) {
  // At the terminator, size 0 makes this return b itself, so a walk must test the size before it
  // steps.
  return (SprCacheBlock *)((uint8_t *)b + b->size);
}

// Window sums grow with the inflation they include; saturate instead of wrapping.
static inline int64_t SprCacheSatAdd(int64_t a, int64_t b) {
  return (b > 0 && a > INT64_MAX - b) ? INT64_MAX : a + b;
}

// 64-bit so that a size read from a file cannot wrap the check.
static inline uint64_t SprCacheNeeded(uint32_t n) {
  // With a 24-byte header, n = 10 gives 24 + 10 + 7 = 41, masked down to 40.
  return ((uint64_t)SprCacheHeaderSize + n + (SprCacheAlign - 1)) & ~(uint64_t)(SprCacheAlign - 1);
}

SprCache *SprCacheNew(int bytes) {
  if (bytes <= 0) return nullptr;
  // Rounding in 64 bits cannot overflow: 1025 gives 2048, and INT_MAX gives 2^31, which the next
  // check refuses.
  const int64_t size = ((int64_t)bytes + 1023) / 1024 * 1024;
  if (size > INT32_MAX) return nullptr;
  // The parentheses value-initialise the struct and so zero hits, misses and evictions, which
  // SprCacheClear leaves alone.
  SprCache *c = new (std::nothrow) SprCache();
  if (!c) return nullptr;
  c->arena = (uint8_t *)malloc((size_t)size);
  if (!c->arena) {
    delete c;
    return nullptr;
  }
  c->arenaSize = (int32_t)size;
  SprCacheClear(c);
  return c;
}

void SprCacheFree(SprCache *c) {
  if (!c) return;
  free(c->arena);
  delete c;
}

void SprCacheClear(SprCache *c) {
  if (!c) return;
  SprCacheBlock *first = SprCacheFirst(c);
  first->owner = nullptr;
  first->priority = 0;
  first->size = (uint32_t)(c->arenaSize - SprCacheHeaderSize);
  first->cost = 0;
  // This zeroed header is the terminator. An arena of 1024 bytes with 24-byte headers therefore
  // starts as one free block of 1000.
  memset(c->arena + c->arenaSize - SprCacheHeaderSize, 0, SprCacheHeaderSize);
  c->inflation = 0;
  c->usedBlocks = 0;
  c->bytesUsed = 0;
  c->blocks = 1;
  c->freeBlocks = 1;
}

int SprCacheInit(int bytes) {
  // A second call keeps the existing cache and ignores bytes.
  if (sprCache) return 1;
  sprCache = SprCacheNew(bytes);
  return sprCache != nullptr;
}

void SprCacheShutdown(void) {
  SprCacheFree(sprCache);
  sprCache = nullptr;
}

SprCache *SprCacheGet(void) { return sprCache; }

// prev must be the block directly before b, or null: blocks hold no back link, so the caller's
// walk has to supply it. Go on with the returned block, since b may have been absorbed into prev.
SprCacheBlock *SprCacheFreeBlock(SprCacheBlock *b, SprCache *c, SprCacheBlock *prev) {
  if (!b->owner) return b;
  b->owner = nullptr;
  b->priority = 0;
  b->cost = 0;
  c->freeBlocks++;
  c->usedBlocks--;
  // Has to precede the merges, which change b->size.
  c->bytesUsed -= (int32_t)b->size;
  SprCacheBlock *next = SprCacheNext(b);
  if (next->size != 0 && !next->owner) {
    b->size += next->size;
    next->size = 0;
    c->blocks--;
    c->freeBlocks--;
  }
  if (prev && !prev->owner) {
    prev->size += b->size;
    b->size = 0;
    c->blocks--;
    c->freeBlocks--;
    return prev;
  }
  return b;
}

uint8_t *SprCacheAlloc(const SprCacheRequest *r) {
  SprCache *c = r->cache;
  if (!c || !r->owner) return nullptr;
  const uint64_t needed = SprCacheNeeded(r->size);
  if (needed > (uint64_t)c->arenaSize) return nullptr;

  // The cheapest run of adjacent blocks that is big enough; the first wins a tie.
  SprCacheBlock *best = nullptr;
  int64_t bestSum = 0;
  for (SprCacheBlock *start = SprCacheFirst(c); start->size != 0; start = SprCacheNext(start)) {
    uint64_t total = 0;
    int64_t sum = 0;
    SprCacheBlock *w = start;
    while (w->size != 0 && total < needed) {
      total += w->size;
      if (w->owner) sum = SprCacheSatAdd(sum, w->priority);
      w = SprCacheNext(w);
    }
    // Later starts have even fewer bytes before the terminator, so none of them can fit either.
    if (total < needed) break;
    if (!best || sum < bestSum) {
      best = start;
      bestSum = sum;
      if (sum == 0) break;
    }
  }
  if (!best) return nullptr;

  SprCacheBlock *merged = best;
  if (merged->owner) {
    c->evictions++;
    // Null is enough for prev: had a free block stood before the run, the window starting there
    // would have cost no more and, being earlier, won the tie.
    merged = SprCacheFreeBlock(merged, c, nullptr);
  }
  while (merged->size < needed) {
    SprCacheBlock *next = SprCacheNext(merged);
    if (next->size == 0) return nullptr;  // cannot happen while the chain is sound
    c->evictions++;
    merged = SprCacheFreeBlock(next, c, merged);
  }
  // Replaced rather than added to, because priorities already contain the inflation of their time:
  // a block of cost 50 made at inflation 100 has priority 150, and evicting it alone sets 150.
  c->inflation = bestSum;

  // A block of 1000 with 40 needed leaves a free rest of 960; a smaller excess than the minimum
  // stays inside the block. The rest needs no merging, as a free block after the run was already
  // absorbed.
  if ((uint64_t)merged->size - needed >= (uint64_t)SprCacheMinSplit) {
    SprCacheBlock *rest = (SprCacheBlock *)((uint8_t *)merged + needed);
    rest->owner = nullptr;
    rest->priority = 0;
    rest->size = (uint32_t)(merged->size - needed);
    rest->cost = 0;
    merged->size = (uint32_t)needed;
    c->blocks++;
    c->freeBlocks++;
  }

  merged->owner = r->owner;
  merged->cost = (int32_t)r->size;
  merged->priority = SprCacheSatAdd(c->inflation, merged->cost);
  c->freeBlocks--;
  c->usedBlocks++;
  // Counts the whole block, slack included, because SprCacheFreeBlock subtracts the same size.
  c->bytesUsed += (int32_t)merged->size;
  return (uint8_t *)merged + SprCacheHeaderSize;
}

SprCacheResult SprCacheAcquire(const SprCacheRequest *r) {
  SprCacheResult res = {nullptr, 0};
  SprCache *c = r->cache;
  if (!c || !r->owner) return res;
  const uint64_t needed = SprCacheNeeded(r->size);
  if (needed > (uint64_t)c->arenaSize) return res;
  SprCacheBlock *prev = nullptr;
  for (SprCacheBlock *b = SprCacheFirst(c); b->size != 0; prev = b, b = SprCacheNext(b)) {
    if (b->owner != r->owner) continue;
    if (b->size >= needed) {
      b->cost = (int32_t)r->size;
      b->priority = SprCacheSatAdd(c->inflation, b->cost);
      c->hits++;
      res.data = (uint8_t *)b + SprCacheHeaderSize;
      res.hit = 1;
      return res;
    }
    // The old block is too small, so it goes first and the owner does not end up with two. The
    // walk must stop here, as b may have been merged away.
    SprCacheFreeBlock(b, c, prev);
    break;
  }
  c->misses++;
  res.data = SprCacheAlloc(r);
  return res;
}

// The data pointer doubles as the cache key. *out points into the arena and the lock is released
// on return, so the pixels last only until their block is evicted, forgotten or cleared.
int SprCacheGetPixels(int kind, const uint8_t *data, int dataSize, uint8_t **out) {
  SprCache *c = sprCache;
  if (out) *out = nullptr;
  if (!c || !data || !out || !SprDecodeHas(kind)) return 0;
  const int64_t n = SprDecodedSize(data, dataSize);
  if (n < 0) return 0;
  std::lock_guard<std::mutex> guard(c->lock);
  SprCacheRequest r = {c, (uint32_t)n, data};
  SprCacheResult res = SprCacheAcquire(&r);
  if (!res.data) return 0;
  if (!res.hit && SprDecode(kind, data, dataSize, res.data) != n) {
    // A block whose decode came out short or long must not serve later hits.
    SprCacheForgetLocked(c, data);
    return 0;
  }
  *out = res.data;
  return 1;
}

void SprCacheForgetIn(SprCache *c, const void *owner) {
  if (!c || !owner) return;
  std::lock_guard<std::mutex> guard(c->lock);
  SprCacheForgetLocked(c, owner);
}

static void SprCacheForgetLocked(SprCache *c, const void *owner) {
  SprCacheBlock *prev = nullptr;
  for (SprCacheBlock *b = SprCacheFirst(c); b->size != 0; prev = b, b = SprCacheNext(b)) {
    if (b->owner == owner) {
      SprCacheFreeBlock(b, c, prev);
      return;
    }
  }
}

void SprCacheForget(const void *owner) {
  // The cache lock is released before the span lock is taken, so the two are not held together.
  SprCacheForgetIn(sprCache, owner);
  // The runs outlive evictions of the pixels (the compressed data they come
  // from does not change) but not the sprite; they are kept with or without a cache.
  SprSpansForget(owner);
}

int SprCacheCheck(SprCache *c) {
  if (!c) return 0;
  const uint8_t *end = c->arena + c->arenaSize - SprCacheHeaderSize;
  int blocks = 0, used = 0, freeCount = 0;
  int64_t bytes = 0;
  int prevFree = 0;
  SprCacheBlock *b = SprCacheFirst(c);
  while ((uint8_t *)b < end) {
    // Checked before stepping, so a bad size can neither carry the walk past the terminator nor
    // hold it in place.
    if (b->size < (uint32_t)SprCacheHeaderSize || b->size % SprCacheAlign != 0 ||
        (uint64_t)b->size > (uint64_t)(end - (uint8_t *)b))
      return 0;
    blocks++;
    if (b->owner) {
      used++;
      bytes += b->size;
      prevFree = 0;
    } else {
      if (prevFree || b->priority != 0 || b->cost != 0) return 0;
      freeCount++;
      prevFree = 1;
    }
    b = SprCacheNext(b);
  }
  if ((const uint8_t *)b != end || b->size != 0 || b->owner) return 0;
  return blocks == c->blocks && used == c->usedBlocks && freeCount == c->freeBlocks && bytes == c->bytesUsed;
}
