// The sprite decode cache: one fixed arena in which compressed sprites are
// decoded on demand and kept until evicted (cost-aware: a block's priority is
// its cost plus a running inflation value; the adjacent run of blocks with the
// smallest priority sum is evicted).
#pragma once

#include <cstdint>
#include <mutex>

// Block header at the start of every block; data follow it. Sized and aligned
// for 64-bit pointers. Priorities are 64-bit and saturate: the inflation is a
// sum of priorities that already include it, so it can grow fast.
struct SprCacheBlock {
  const void *owner;  // compressed data of the sprite, NULL when free
  int64_t priority;
  uint32_t size;  // including this header; 0 ends the chain
  int32_t cost;
};

enum {
  SprCacheHeaderSize = (int)sizeof(SprCacheBlock),
  SprCacheAlign = 8,
  SprCacheMinSplit = SprCacheHeaderSize + SprCacheAlign,  // smallest remainder worth splitting off
};

struct SprCache {
  int32_t arenaSize;  // multiple of 1,024
  uint8_t *arena;
  int64_t inflation;  // priority sum evicted by the last allocation
  int32_t hits, misses;
  int32_t blocks, usedBlocks, freeBlocks;  // terminator not counted
  int32_t evictions;
  int32_t bytesUsed;  // used blocks, headers included
  std::mutex lock;    // held by SprCacheGetPixels and SprCacheForget: the precache
                      // thread forgets sprites beside the main thread's draws
};

struct SprCacheRequest {
  SprCache *cache;
  uint32_t size;      // decoded bytes, also the cost
  const void *owner;  // compressed data pointer
};

struct SprCacheResult {
  uint8_t *data;  // NULL when nothing could be held
  int hit;
};

// New cache of bytes rounded up to 1,024 (cleared), or NULL.
SprCache *SprCacheNew(int bytes);
// Frees a cache; NULL does nothing.
void SprCacheFree(SprCache *cache);
// One free block over the whole arena; counters of blocks and use reset.
void SprCacheClear(SprCache *cache);
// Creates the program's cache of bytes; 1/0.
int SprCacheInit(int bytes);
// Frees the program's cache.
void SprCacheShutdown(void);
// The program's cache, NULL when absent.
SprCache *SprCacheGet(void);

// Decoded pixels of a compressed sprite (kinds 2..4) from the program's cache; 1 with *out set, else 0.
int SprCacheGetPixels(int kind, const uint8_t *data, int dataSize, uint8_t **out);
// Looks the owner's block up, or allocates one (a miss); data NULL when it cannot be held.
SprCacheResult SprCacheAcquire(const SprCacheRequest *request);
// Allocates a block for the request, evicting the cheapest run; data or NULL.
uint8_t *SprCacheAlloc(const SprCacheRequest *request);
// Frees a used block, merging with a free neighbour; returns the merged free block.
SprCacheBlock *SprCacheFreeBlock(SprCacheBlock *block, SprCache *cache, SprCacheBlock *previous);
// Frees the block that owner holds in the program's cache, if any, and the sprite's opaque runs.
void SprCacheForget(const void *owner);
// Same on a given cache.
void SprCacheForgetIn(SprCache *cache, const void *owner);
// 1 when the chain covers the arena and the counters agree with it (for checks).
int SprCacheCheck(SprCache *cache);
