#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "graphics/SprCache.h"

namespace {

// Owners are only compared as pointers; any distinct addresses serve.
const uint8_t kOwners[64] = {};
const void *Owner(int i) { return &kOwners[i]; }

uint32_t Needed(uint32_t n) {
  return (uint32_t)((SprCacheHeaderSize + n + SprCacheAlign - 1) & ~(SprCacheAlign - 1));
}

struct BlockView {
  const void *owner;
  uint32_t size;
  int64_t priority;
};

std::vector<BlockView> Chain(SprCache *c) {
  std::vector<BlockView> out;
  for (uint8_t *p = c->arena;;) {
    SprCacheBlock *b = (SprCacheBlock *)p;
    if (b->size == 0) break;
    out.push_back({b->owner, b->size, b->priority});
    p += b->size;
  }
  return out;
}

SprCacheResult Get(SprCache *c, int owner, uint32_t n) {
  SprCacheRequest r = {c, n, Owner(owner)};
  return SprCacheAcquire(&r);
}

struct CacheDeleter {
  void operator()(SprCache *c) const { SprCacheFree(c); }
};
using CachePtr = std::unique_ptr<SprCache, CacheDeleter>;

}  // namespace

TEST(SprCache, NewRoundsUpAndClears) {
  CachePtr c(SprCacheNew(1000));
  ASSERT_TRUE(c);
  EXPECT_EQ(c->arenaSize, 1024);
  EXPECT_EQ(c->blocks, 1);
  EXPECT_EQ(c->freeBlocks, 1);
  EXPECT_EQ(c->usedBlocks, 0);
  auto chain = Chain(c.get());
  ASSERT_EQ(chain.size(), 1u);
  EXPECT_EQ(chain[0].size, 1024u - SprCacheHeaderSize);
  EXPECT_TRUE(SprCacheCheck(c.get()));
  EXPECT_EQ(SprCacheNew(0), nullptr);
}

TEST(SprCache, HitMissAndTooBig) {
  CachePtr c(SprCacheNew(1024));
  SprCacheResult a = Get(c.get(), 0, 100);
  ASSERT_NE(a.data, nullptr);
  EXPECT_FALSE(a.hit);
  SprCacheResult again = Get(c.get(), 0, 100);
  EXPECT_TRUE(again.hit);
  EXPECT_EQ(again.data, a.data);
  EXPECT_EQ(c->hits, 1);
  EXPECT_EQ(c->misses, 1);
  EXPECT_EQ(c->usedBlocks, 1);
  EXPECT_EQ(c->bytesUsed, (int)Needed(100));

  // Larger than the arena, including sizes where 16 + n wraps in 32 bits:
  // nothing cached, no counter moves.
  for (uint32_t n : {1024u, 1001u, 0xFFFFFFF0u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(Get(c.get(), 1, n).data, nullptr);
    SprCacheRequest r = {c.get(), n, Owner(1)};
    EXPECT_EQ(SprCacheAlloc(&r), nullptr);
  }
  EXPECT_EQ(c->misses, 1);
  EXPECT_EQ(c->hits, 1);
  EXPECT_TRUE(SprCacheCheck(c.get()));
}

TEST(SprCache, TwoImagesThatDoNotFitTogetherThrash) {
  CachePtr c(SprCacheNew(1024));
  for (int i = 0; i < 10; i++) ASSERT_NE(Get(c.get(), i % 2, 600).data, nullptr);
  EXPECT_EQ(c->misses, 10);
  EXPECT_EQ(c->hits, 0);
  EXPECT_EQ(c->evictions, 9);
  EXPECT_EQ(c->usedBlocks, 1);
  EXPECT_TRUE(SprCacheCheck(c.get()));
}

TEST(SprCache, ForgetAndGrowingOwner) {
  CachePtr c(SprCacheNew(1024));
  Get(c.get(), 0, 100);
  Get(c.get(), 1, 100);
  SprCacheForgetIn(c.get(), Owner(0));
  EXPECT_EQ(c->usedBlocks, 1);
  EXPECT_EQ(c->freeBlocks, 2);  // the freed block sits before owner 1
  EXPECT_FALSE(Get(c.get(), 0, 100).hit);
  EXPECT_EQ(c->misses, 3);

  // Same owner with a bigger decoded size: the old block goes, a new one comes.
  SprCacheResult big = Get(c.get(), 1, 300);
  EXPECT_FALSE(big.hit);
  EXPECT_EQ(c->misses, 4);
  EXPECT_EQ(c->usedBlocks, 2);
  EXPECT_EQ(c->bytesUsed, (int)(Needed(100) + Needed(300)));
  int owner1 = 0;
  for (const BlockView &b : Chain(c.get())) owner1 += b.owner == Owner(1);
  EXPECT_EQ(owner1, 1);
  // A smaller size for the same owner is served by the block it has.
  EXPECT_TRUE(Get(c.get(), 1, 50).hit);
  SprCacheForgetIn(c.get(), Owner(7));  // not held: nothing happens
  EXPECT_TRUE(SprCacheCheck(c.get()));
}

TEST(SprCache, SplitOnlyLeavesUsefulRemainders) {
  const uint32_t whole = 1024 - SprCacheHeaderSize;
  struct Case {
    uint32_t n;
    int blocks;
  } cases[] = {
      {whole - SprCacheHeaderSize, 1},                         // exact fit
      {whole - SprCacheHeaderSize - SprCacheMinSplit + 1, 1},  // remainder too small to split
      {whole - SprCacheHeaderSize - SprCacheMinSplit, 2},      // smallest remainder split off
      {0, 2},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.n);
    CachePtr c(SprCacheNew(1024));
    ASSERT_NE(Get(c.get(), 0, k.n).data, nullptr);
    EXPECT_EQ(c->blocks, k.blocks);
    auto chain = Chain(c.get());
    for (const BlockView &b : chain) {
      if (!b.owner) {
        EXPECT_GE(b.size, (uint32_t)SprCacheMinSplit);
      }
    }
    EXPECT_EQ(c->bytesUsed, (int)chain[0].size);
    EXPECT_TRUE(SprCacheCheck(c.get()));
  }
}

TEST(SprCache, EvictsCheapestAdjacentRunAndInflates) {
  CachePtr c(SprCacheNew(1024));
  Get(c.get(), 0, 200);  // A
  Get(c.get(), 1, 96);   // B
  Get(c.get(), 2, 304);  // C, then a free block of 1000 - 224 - 120 - 328 = 328
  ASSERT_EQ(c->freeBlocks, 1);
  EXPECT_EQ(c->inflation, 0);

  // 400 needs 424: the run starting at C (C + free, sum 304) beats A+B+C (600)
  // and B+C (400); the free block alone is too small.
  ASSERT_NE(Get(c.get(), 3, 400).data, nullptr);
  EXPECT_EQ(c->evictions, 1);
  EXPECT_EQ(c->inflation, 304);
  auto chain = Chain(c.get());
  ASSERT_EQ(chain.size(), 4u);
  EXPECT_EQ(chain[2].owner, Owner(3));
  EXPECT_EQ(chain[2].priority, 400 + 304);
  EXPECT_EQ(chain[3].owner, nullptr);
  EXPECT_EQ(chain[3].size, 328u + 328u - Needed(400));

  // A hit re-prices the block at the current inflation.
  EXPECT_TRUE(Get(c.get(), 0, 200).hit);
  EXPECT_EQ(Chain(c.get())[0].priority, 200 + 304);

  // A request that fits into free space evicts nothing and resets the inflation.
  ASSERT_NE(Get(c.get(), 4, 100).data, nullptr);
  EXPECT_EQ(c->evictions, 1);
  EXPECT_EQ(c->inflation, 0);

  // Equal sums: the first run wins.
  CachePtr e(SprCacheNew(1024));
  Get(e.get(), 0, 300);
  Get(e.get(), 1, 300);
  Get(e.get(), 2, 320);  // 328 + 328 + 344 fill the arena
  ASSERT_EQ(e->freeBlocks, 0);
  ASSERT_NE(Get(e.get(), 3, 10).data, nullptr);
  auto ec = Chain(e.get());
  EXPECT_EQ(ec[0].owner, Owner(3));
  EXPECT_EQ(ec[1].owner, nullptr);
  EXPECT_EQ(ec[2].owner, Owner(1));
  EXPECT_EQ(e->inflation, 300);
  EXPECT_TRUE(SprCacheCheck(e.get()));
}

TEST(SprCache, ChainStaysSoundOverRandomOperations) {
  CachePtr c(SprCacheNew(4096));
  std::mt19937 rng(1234);
  const int owners = 24;
  std::vector<uint32_t> sizeOf(owners, 0);
  std::vector<uint8_t *> held(owners, nullptr);
  for (int op = 0; op < 10000; op++) {
    const int o = (int)(rng() % owners);
    const unsigned what = rng() % 10;
    if (what < 7) {
      const uint32_t n = rng() % 8 == 0 ? 5000 : rng() % 1500;
      SprCacheResult r = Get(c.get(), o, n);
      if (n + SprCacheHeaderSize > 4096u) {
        ASSERT_EQ(r.data, nullptr);
        continue;
      }
      ASSERT_NE(r.data, nullptr);
      if (r.hit) {
        // A hit must still hold what was written when it was a miss.
        for (uint32_t i = 0; i < std::min(n, sizeOf[o]); i++)
          ASSERT_EQ(r.data[i], (uint8_t)(o * 7 + i)) << "op " << op;
      } else {
        for (uint32_t i = 0; i < n; i++) r.data[i] = (uint8_t)(o * 7 + i);
        sizeOf[o] = n;
      }
    } else if (what < 9) {
      SprCacheForgetIn(c.get(), Owner(o));
    } else {
      SprCacheRequest r = {c.get(), (uint32_t)(rng() % 600), Owner(owners + (int)(rng() % 8))};
      SprCacheAlloc(&r);
    }
    ASSERT_TRUE(SprCacheCheck(c.get())) << "op " << op;
    std::vector<int> count(owners, 0);
    for (const BlockView &b : Chain(c.get())) {
      const long k = (const uint8_t *)b.owner - kOwners;
      if (b.owner && k < owners) {
        ASSERT_LE(++count[k], 1) << "owner " << k << " holds two blocks";
      }
    }
  }
  EXPECT_GT(c->hits, 0);
  EXPECT_GT(c->evictions, 0);
}

TEST(SprCache, GetPixelsDecodesOnceAndRefusesBadBlocks) {
  ASSERT_TRUE(SprCacheInit(2048));
  SprCache *c = SprCacheGet();
  // RLE8: 0x43 = run of 3 of the next byte, other bytes are literals.
  const uint8_t good[] = {6, 0, 0, 0, 0x43, 7, 1, 2, 3};
  const uint8_t longer[] = {4, 0, 0, 0, 0x43, 7, 1, 2, 3};   // describes 6 bytes for 4
  const uint8_t shorter[] = {9, 0, 0, 0, 0x43, 7, 1, 2, 3};  // describes 6 bytes for 9
  uint8_t *px = nullptr;
  ASSERT_EQ(SprCacheGetPixels(2, good, sizeof good, &px), 1);
  const uint8_t want[] = {7, 7, 7, 1, 2, 3};
  EXPECT_EQ(memcmp(px, want, 6), 0);
  uint8_t *again = nullptr;
  ASSERT_EQ(SprCacheGetPixels(2, good, sizeof good, &again), 1);
  EXPECT_EQ(again, px);
  EXPECT_EQ(c->hits, 1);

  struct Case {
    int kind;
    const uint8_t *data;
    int size;
  } bad[] = {
      {0, good, (int)sizeof good},
      {1, good, (int)sizeof good},
      {5, good, (int)sizeof good},
      {-1, good, (int)sizeof good},
      {2, good, 3},
      {2, longer, (int)sizeof longer},
      {2, shorter, (int)sizeof shorter},
  };
  for (const Case &k : bad) {
    SCOPED_TRACE(k.kind);
    EXPECT_EQ(SprCacheGetPixels(k.kind, k.data, k.size, &px), 0);
    EXPECT_EQ(px, nullptr);
    EXPECT_EQ(c->usedBlocks, 1);  // a failed decode keeps no block
  }
  // And a failed decode is tried again, not served as a hit.
  const int hits = c->hits;
  EXPECT_EQ(SprCacheGetPixels(2, longer, sizeof longer, &px), 0);
  EXPECT_EQ(c->hits, hits);
  SprCacheForget(good);
  EXPECT_EQ(c->usedBlocks, 0);
  EXPECT_TRUE(SprCacheCheck(c));
  SprCacheShutdown();
  EXPECT_EQ(SprCacheGet(), nullptr);
  EXPECT_EQ(SprCacheGetPixels(2, good, sizeof good, &px), 0);
}

TEST(SprCache, ForgetFromAnotherThreadBesideDraws) {
  ASSERT_TRUE(SprCacheInit(8192));
  std::vector<std::vector<uint8_t>> blocks(32);
  for (size_t i = 0; i < blocks.size(); i++) {
    const uint32_t n = 100 + 37 * (uint32_t)i;
    blocks[i] = {(uint8_t)n, (uint8_t)(n >> 8), 0, 0};
    for (uint32_t left = n; left > 0;) {
      const uint32_t run = left < 63 ? left : 63;
      blocks[i].push_back((uint8_t)(0x40 | run));
      blocks[i].push_back((uint8_t)i);
      left -= run;
    }
  }
  std::atomic<bool> stop{false};
  std::thread releaser([&] {
    while (!stop.load())
      for (size_t i = 16; i < blocks.size(); i++) SprCacheForget(blocks[i].data());
  });
  for (int round = 0; round < 2000; round++) {
    const size_t i = (size_t)round % blocks.size();
    uint8_t *px = nullptr;
    ASSERT_EQ(SprCacheGetPixels(2, blocks[i].data(), (int)blocks[i].size(), &px), 1);
    ASSERT_EQ(px[0], (uint8_t)i);
  }
  stop = true;
  releaser.join();
  EXPECT_TRUE(SprCacheCheck(SprCacheGet()));
  SprCacheShutdown();
}
