/*
 * Remembers, for each owner pointer, where the non-zero pixels of an 8-bit image lie, as runs per
 * row, and those pixels translated through 16-bit colour tables. GetLocked finds or builds an
 * entry, and ColoursLocked adds colours once a table has been asked for repeatedly. All of it sits
 * in one Store behind one mutex, with a byte budget that MakeRoom enforces by dropping the least
 * recently used entries. Returned pointers lead into entries, so they die when the entry is
 * dropped by forgetting, clearing, eviction or a change of shape.
 */
#include "graphics/SprSpan.h"

#include <cstring>
#include <list>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

namespace {

// kColourPad: words kept after the last run's colours, so a wide copy may read past a run's end.
enum { kColourSlots = 2, kTableBytes = 256 * sizeof(uint16_t), kColourPad = 32 };

// One finished translation. The whole table is kept as the key and compared by content, so a table
// edited in place does not match its old colours.
struct ColourSlot {
  uint16_t key[256];  // the table the colours were made from
  std::vector<uint16_t> colours;
  uint64_t used;
  bool valid;
};

// Derived from the public record so SprSpansColours finds its entry from it.
struct Entry : SprSpans {
  const void *owner;
  std::vector<uint32_t> rowStarts;
  std::vector<SprSpan> runs;
  uint16_t asked[kColourSlots][256];  // the last tables asked for, newest first
  int askedCount;
  ColourSlot slots[kColourSlots];
  int64_t bytes;
  // The entry's own place in the list, which lets it be moved or erased without a search; splicing
  // keeps the iterator valid.
  std::list<Entry *>::iterator lru;
};

// Entries are made and given colours by the drawing thread; the lock keeps the
// table and the byte count sound against another thread forgetting its sprites.
struct Store {
  std::mutex lock;
  std::unordered_map<const void *, std::unique_ptr<Entry>> entries;
  std::list<Entry *> lru;  // most recently used first
  Entry *last = nullptr;   // the entry found last: a sprite drawn again skips the table
  int64_t bytes = 0;
  int64_t budget = (int64_t)64 << 20;
  uint64_t tick = 0;
};

Store &TheStore() {
  static Store store;
  return store;
}

const uint8_t *RowOf(const SprPixelRows *px, int r) {
  // Without a table of row offsets, rows lie pitch bytes apart; the product is taken in 64 bits.
  return px->pixels + (px->rows ? px->rows[r] : (int64_t)r * px->pitch);
}

void Drop(Store &s, Entry *e) {
  if (s.last == e) s.last = nullptr;
  s.bytes -= e->bytes;
  s.lru.erase(e->lru);
  // Last, because this destroys e.
  s.entries.erase(e->owner);
}

// Least recently used first, never keep.
void MakeRoom(Store &s, const Entry *keep) {
  while (s.bytes > s.budget && !s.lru.empty()) {
    Entry *last = s.lru.back();
    if (last == keep) {
      // A lone entry may exceed the budget, as the caller is about to use it.
      if (s.lru.size() == 1) return;
      // keep can be at the back, since SprSpansColours does not renew its entry's place. Moving it
      // to the front exposes the next candidate.
      s.lru.splice(s.lru.begin(), s.lru, std::prev(s.lru.end()));
      continue;
    }
    Drop(s, last);
  }
}

// Row 0 0 5 7 0 9 gives the runs (start 2, length 2, offset 0) and (start 5, length 1, offset 2),
// and the next row's offsets go on from 3. The offset is the run's place in the packed colours.
bool FindRuns(Entry *e, const SprPixelRows *px) {
  e->rowStarts.reserve((size_t)px->height + 1);
  uint32_t offset = 0;
  for (int r = 0; r < px->height; r++) {
    e->rowStarts.push_back((uint32_t)e->runs.size());
    const uint8_t *row = RowOf(px, r);
    int i = 0;
    while (i < px->width) {
      while (i < px->width && !row[i]) i++;
      const int start = i;
      while (i < px->width && row[i]) i++;
      if (i > start) {
        e->runs.push_back(SprSpan{(uint16_t)start, (uint16_t)(i - start), offset});
        offset += (uint32_t)(i - start);
      }
    }
  }
  // The extra closing element lets row r always end at rowFirst[r + 1], the last row and empty
  // rows included.
  e->rowStarts.push_back((uint32_t)e->runs.size());
  e->width = px->width;
  e->height = px->height;
  e->count = (int32_t)e->runs.size();
  e->pixels = offset;
  // Taken after the last push_back, which could have moved the storage.
  e->rowFirst = e->rowStarts.data();
  e->spans = e->runs.data();
  return true;
}

// px must show the same image the runs were found in: positions come from the entry, pixel values
// from px.
void MakeColours(const Entry *e, const SprPixelRows *px, const uint16_t *pal, uint16_t *out) {
  for (int r = 0; r < e->height; r++) {
    const uint8_t *row = RowOf(px, r);
    for (uint32_t k = e->rowFirst[r]; k < e->rowFirst[r + 1]; k++) {
      const SprSpan &sp = e->spans[k];
      uint16_t *d = out + sp.offset;
      const uint8_t *src = row + sp.start;
      for (int i = 0; i < sp.length; i++) d[i] = pal[src[i]];
    }
  }
}

// The entry of owner with px's shape, made when missing; the lock is held.
Entry *GetLocked(Store &s, const void *owner, const SprPixelRows *px) {
  Entry *e = s.last;
  if (!e || e->owner != owner) {
    auto it = s.entries.find(owner);
    e = it == s.entries.end() ? nullptr : it->second.get();
  }
  if (e) {
    // Only the shape is compared, not the pixels. An owner whose pixels change at the same size
    // has to be forgotten first.
    if (e->width == px->width && e->height == px->height) {
      if (s.lru.begin() != e->lru) s.lru.splice(s.lru.begin(), s.lru, e->lru);
      s.last = e;
      return e;
    }
    Drop(s, e);  // the owner now stands for another image
  }
  std::unique_ptr<Entry> made(new (std::nothrow) Entry());
  if (!made) return nullptr;
  e = made.get();
  e->owner = owner;
  try {
    FindRuns(e, px);
    s.lru.push_front(e);
    e->lru = s.lru.begin();
    s.entries.emplace(owner, std::move(made));
  } catch (const std::bad_alloc &) {
    // push_front itself may have failed, hence the comparison. The byte count needs no undoing, as
    // it is raised only after success.
    if (!s.lru.empty() && s.lru.front() == e) s.lru.pop_front();
    return nullptr;
  }
  e->bytes = (int64_t)sizeof(Entry) + (int64_t)e->rowStarts.capacity() * 4 + (int64_t)e->runs.capacity() * 8;
  s.bytes += e->bytes;
  s.last = e;
  MakeRoom(s, e);
  return e;
}

// The colours of e through pal, or NULL; the lock is held.
const uint16_t *ColoursLocked(Store &s, Entry *e, const SprPixelRows *px, const uint16_t *pal) {
  for (ColourSlot &slot : e->slots)
    if (slot.valid && memcmp(slot.key, pal, kTableBytes) == 0) {
      slot.used = ++s.tick;
      return slot.colours.data();
    }
  bool again = false;
  // Colours are made on the second request, so a table used once costs no memory. With two
  // remembered tables, A, B, A builds A at the third call, but A, B, C, A does not, because C
  // pushed A out.
  for (int k = 0; k < e->askedCount && !again; k++) again = memcmp(e->asked[k], pal, kTableBytes) == 0;
  if (!again) {
    memmove(e->asked[1], e->asked[0], kTableBytes);
    memcpy(e->asked[0], pal, kTableBytes);
    if (e->askedCount < kColourSlots) e->askedCount++;
    // NULL here is a normal answer, not a failure; the caller has to cope without ready colours.
    return nullptr;
  }
  ColourSlot *slot = &e->slots[0];
  for (ColourSlot &other : e->slots)
    if (!other.valid || (slot->valid && other.used < slot->used)) slot = &other;
  const int64_t before = (int64_t)slot->colours.capacity() * 2;
  try {
    // The padding also keeps the array non-empty for an image without any set pixels. If this
    // throws, the slot keeps its old contents.
    slot->colours.resize((size_t)e->pixels + kColourPad);
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
  MakeColours(e, px, pal, slot->colours.data());
  memcpy(slot->key, pal, kTableBytes);
  slot->valid = true;
  slot->used = ++s.tick;
  // The size depends on the entry alone, so a slot adds bytes when first filled and nothing when
  // reused.
  const int64_t grown = (int64_t)slot->colours.capacity() * 2 - before;
  e->bytes += grown;
  s.bytes += grown;
  MakeRoom(s, e);
  return slot->colours.data();
}

bool ShapeOk(const void *owner, const SprPixelRows *px) {
  // These limits let a run's start and length fit 16 bits and its offset 32.
  return owner && px && px->pixels && px->width > 0 && px->height > 0 && px->width <= 65535 &&
         (int64_t)px->width * px->height <= (int64_t)UINT32_MAX;
}

}  // namespace

const SprSpans *SprSpansGet(const void *owner, const SprPixelRows *px) {
  if (!ShapeOk(owner, px)) return nullptr;
  Store &s = TheStore();
  std::lock_guard<std::mutex> guard(s.lock);
  return GetLocked(s, owner, px);
}

const uint16_t *SprSpansColours(const SprSpans *spans, const SprPixelRows *px, const uint16_t *pal) {
  if (!spans || !px || !pal) return nullptr;
  // Valid only for a pointer from this store whose entry is still held; the cast checks nothing.
  Entry *e = static_cast<Entry *>(const_cast<SprSpans *>(spans));
  Store &s = TheStore();
  std::lock_guard<std::mutex> guard(s.lock);
  return ColoursLocked(s, e, px, pal);
}

const SprSpans *SprSpansGetColours(const void *owner, const SprPixelRows *px, const uint16_t *pal,
                                   const uint16_t **colours) {
  if (colours) *colours = nullptr;
  if (!ShapeOk(owner, px)) return nullptr;
  Store &s = TheStore();
  // One lock spans both steps, so no other thread can drop the entry between finding it and
  // colouring it.
  std::lock_guard<std::mutex> guard(s.lock);
  Entry *e = GetLocked(s, owner, px);
  if (e && pal && colours) *colours = ColoursLocked(s, e, px, pal);
  return e;
}

void SprSpansForget(const void *owner) {
  if (!owner) return;
  Store &s = TheStore();
  std::lock_guard<std::mutex> guard(s.lock);
  auto it = s.entries.find(owner);
  if (it != s.entries.end()) Drop(s, it->second.get());
}

void SprSpansClear(void) {
  Store &s = TheStore();
  std::lock_guard<std::mutex> guard(s.lock);
  s.entries.clear();
  s.lru.clear();
  // Would otherwise dangle and be read by the next GetLocked.
  s.last = nullptr;
  s.bytes = 0;
}

void SprSpansSetBudget(int64_t bytes) {
  Store &s = TheStore();
  std::lock_guard<std::mutex> guard(s.lock);
  s.budget = bytes > 0 ? bytes : 0;
  // With no entry to keep, a budget of 0 empties the store; later, the newest entry still stays
  // until another replaces it.
  MakeRoom(s, nullptr);
}

int SprSpansHeld(int64_t *bytes) {
  Store &s = TheStore();
  std::lock_guard<std::mutex> guard(s.lock);
  if (bytes) *bytes = s.bytes;
  return (int)s.entries.size();
}
