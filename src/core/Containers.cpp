/*
 * Provides C-style containers: a slot table with two integer keys, a growable array, an integer
 * ring, a string map, a byte buffer and a ring of text lines. Zeroed memory comes from
 * CallocChecked, which refuses overflowing sizes and raises the out-of-memory flag. Creating
 * functions that return a pointer give null on failure, after freeing what they had built, and
 * each container has its own Free function. The string map keeps two growable arrays in step.
 * Pointers to elements last until the storage moves or is freed, and nothing here locks.
 */
#include "core/Containers.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// a x b in size_t; false when it overflows or either is negative.
bool MulSize(long long a, long long b, size_t *out) {
  if (a < 0 || b < 0) return false;
  // Division tests the limit without forming the product, which could wrap round to a small size
  // that looks valid.
  if (b != 0 && (unsigned long long)a > SIZE_MAX / (unsigned long long)b) return false;
  *out = (size_t)a * (size_t)b;
  return true;
}

void *CallocChecked(long long count, long long size) {
  size_t bytes;
  if (!MulSize(count, size, &bytes)) {
    OutOfMemoryFlagSet(1);
    return nullptr;
  }
  // A request for 0 bytes becomes 1, so a null result means failure and not emptiness.
  void *p = calloc(bytes ? bytes : 1, 1);
  if (!p) OutOfMemoryFlagSet(1);
  return p;
}

// Leaves old untouched on failure, so callers keep the result in a local first. Added bytes are
// not cleared, and the out-of-memory flag is not set here.
void *ReallocChecked(void *old, long long count, long long size) {
  size_t bytes;
  if (!MulSize(count, size, &bytes)) return nullptr;
  return realloc(old, bytes ? bytes : 1);
}

bool SlotInRange(const SlotTable *t, int index) { return t && index >= 0 && index < t->capacity; }

}  // namespace

void *MemCalloc(int count, int size) { return CallocChecked(count, size); }

// ---- slot table ----------------------------------------------------------

SlotTable *SlotTableCreate(int capacity, int elemSize) {
  if (capacity < 0 || elemSize <= 0) {
    OutOfMemoryFlagSet(1);
    return nullptr;
  }
  SlotTable *t = (SlotTable *)CallocChecked(1, sizeof(SlotTable));
  if (!t) return nullptr;
  t->data = (unsigned char *)CallocChecked(capacity, elemSize);
  // One header more than there are slots: SlotTableFind writes its sentinel after the last used
  // slot, which may be the final one.
  t->headers = (SlotHeader *)CallocChecked((long long)capacity + 1, sizeof(SlotHeader));
  if (!t->data || !t->headers) {
    SlotTableFree(t);
    return nullptr;
  }
  t->elemSize = elemSize;
  t->capacity = capacity;
  t->reserved1 = 1;
  return t;
}

SlotTable *SlotTableClone(const SlotTable *src) {
  if (!src) return nullptr;
  SlotTable *t = SlotTableCreate(src->capacity, src->elemSize);
  if (!t) return nullptr;
  if (!SlotTableCopy(t, src)) {
    SlotTableFree(t);
    return nullptr;
  }
  return t;
}

int SlotTableCopy(SlotTable *dst, const SlotTable *src) {
  if (!dst || !src || dst == src) return dst == src && dst;
  // Records of another size would not fit dst's buffer.
  if (dst->elemSize != src->elemSize) return 0;
  if (dst->capacity < src->capacity && !SlotTableGrow(src->capacity, dst)) return 0;
  const int dstCapacity = dst->capacity;
  memcpy(dst->data, src->data, (size_t)src->capacity * (size_t)src->elemSize);
  memcpy(dst->headers, src->headers, ((size_t)src->capacity + 1) * sizeof(SlotHeader));
  // dst was larger and its capacity is about to shrink to src's, so the surplus headers are
  // cleared of old used marks and keys.
  if (dstCapacity > src->capacity)
    memset(dst->headers + src->capacity + 1, 0, (size_t)(dstCapacity - src->capacity) * sizeof(SlotHeader));
  dst->reserved0 = src->reserved0;
  dst->count = src->count;
  dst->capacity = src->capacity;
  dst->reserved1 = src->reserved1;
  dst->nextSerial = src->nextSerial;
  dst->cursor = src->cursor;
  dst->first = src->first;
  dst->last = src->last;
  return 1;
}

void SlotTableFree(SlotTable *table) {
  if (!table) return;
  free(table->data);
  free(table->headers);
  free(table);
}

// Picks a place that keeps the used range compact. An empty table gives 0. An unbroken range is
// extended downward first, so slots 2 to 4 give 1, while slots 0 to 2 give 3 if the capacity
// allows. A range with gaps gives its lowest gap, and a full table gives -1.
int SlotTableFindFree(const SlotTable *t) {
  if (!t || t->count >= t->capacity) return -1;
  if (t->count == 0) return 0;
  if (t->last - t->first + 1 == t->count) {
    if (t->first > 0) return t->first - 1;
    if (t->last < t->capacity - 1) return t->last + 1;
    return -1;
  }
  for (int i = t->first + 1; i < t->last; i++)
    if (!t->headers[i].used) return i;
  return -1;
}

int SlotTableInsert(SlotTable *t, const void *record, int key1, int key2) {
  int idx = SlotTableFindFree(t);
  if (idx < 0) return -1;
  unsigned char *slot = t->data + (size_t)idx * (size_t)t->elemSize;
  // Without a record the slot keeps its bytes, which after a removal are those of the former
  // record.
  if (record) memcpy(slot, record, (size_t)t->elemSize);
  t->count++;
  SlotHeader *h = &t->headers[idx];
  h->used = 1;
  h->serial = t->nextSerial++;
  h->key1 = key1;
  h->key2 = key2;
  if (idx < t->first) t->first = idx;
  if (idx > t->last) t->last = idx;
  return idx;
}

// Frees the slot but leaves its bytes and keys in place. The ends of the range then move inward to
// used slots: with 2, 5 and 6 in use, removing 2 sets first to 5.
void SlotTableRemove(SlotTable *t, int index) {
  // Removing a free slot would break the count.
  if (!SlotInRange(t, index) || !t->headers[index].used) return;
  t->headers[index].used = 0;
  t->count--;
  if (t->count == 0) {
    // An empty table must have both ends at 0, because the next insertion goes to index 0 and can
    // only widen the range.
    t->first = t->last = 0;
    return;
  }
  if (index == t->first) {
    int i = index + 1;
    while (i < t->last && !t->headers[i].used) i++;
    t->first = i;
  }
  if (index == t->last) {
    int i = index - 1;
    while (i > t->first && !t->headers[i].used) i--;
    t->last = i;
  }
}

// Indices stay the same, but pointers to records may become stale because the block can move.
int SlotTableGrow(int newCapacity, SlotTable *t) {
  if (!t || newCapacity < t->capacity) return 0;
  if (newCapacity == t->capacity) return 1;
  if (newCapacity == INT_MAX) return 0;  // headers need capacity + 1
  unsigned char *data = (unsigned char *)ReallocChecked(t->data, newCapacity, t->elemSize);
  if (!data) return 0;
  t->data = data;
  SlotHeader *headers =
      (SlotHeader *)ReallocChecked(t->headers, (long long)newCapacity + 1, sizeof(SlotHeader));
  if (!headers) return 0;  // data is larger but capacity unchanged: still consistent
  t->headers = headers;
  memset(t->data + (size_t)t->capacity * (size_t)t->elemSize, 0,
         (size_t)(newCapacity - t->capacity) * (size_t)t->elemSize);
  // The old sentinel becomes an ordinary free header and is zeroed with the rest.
  memset(t->headers + t->capacity, 0, (size_t)(newCapacity - t->capacity + 1) * sizeof(SlotHeader));
  t->capacity = newCapacity;
  return 1;
}

// Returns the lowest used index with both keys, or -1. It writes the wanted keys into the header
// after last, so the scan is sure to end; this is why the table cannot be const.
int SlotTableFind(SlotTable *t, int key1, int key2) {
  if (!t || t->count == 0) return -1;
  SlotHeader *h = t->headers;
  const int stop = t->last + 1;
  h[stop].key1 = key1;  // sentinel: the scan needs no bounds test
  h[stop].key2 = key2;
  int i = t->first;
  // With no gaps the keys alone decide; otherwise a free slot may still hold old keys, and used
  // must be tested as well.
  if (t->last - t->first + 1 == t->count) {
    while (h[i].key1 != key1 || h[i].key2 != key2) i++;
    return i < stop ? i : -1;
  }
  for (;; i++) {
    if (h[i].key1 == key1 && h[i].key2 == key2) {
      if (i >= stop) return -1;
      if (h[i].used) return i;
    }
  }
}

void *SlotTableGet(int key1, int key2, SlotTable *t) {
  int i = SlotTableFind(t, key1, key2);
  return i < 0 ? nullptr : t->data + (size_t)i * (size_t)t->elemSize;
}

void *SlotTableAt(SlotTable *t, int index) {
  if (!SlotInRange(t, index) || !t->headers[index].used) return nullptr;
  return t->data + (size_t)index * (size_t)t->elemSize;
}

// Starts a walk that SlotTableNext continues. The position is kept in the table, so two walks over
// one table at the same time disturb each other.
void *SlotTableFirst(SlotTable *t) {
  if (!t || t->count == 0) return nullptr;
  t->cursor = t->first;
  return t->data + (size_t)t->cursor * (size_t)t->elemSize;
}

void *SlotTableNext(SlotTable *t) {
  if (!t || t->count == 0 || t->cursor >= t->last) return nullptr;
  // last is a used slot, so this stops at it at the latest.
  do t->cursor++;
  while (!t->headers[t->cursor].used);
  return t->data + (size_t)t->cursor * (size_t)t->elemSize;
}

// ---- growable array ------------------------------------------------------

GrowArray *GrowArrayCreate(int capacity) {
  if (capacity <= 0) capacity = 8;
  GrowArray *a = (GrowArray *)CallocChecked(1, sizeof(GrowArray));
  if (!a) return nullptr;
  a->elemSize = (int)sizeof(void *);
  a->data = CallocChecked(capacity, a->elemSize);
  if (!a->data) {
    free(a);
    return nullptr;
  }
  a->capacity = capacity;
  return a;
}

void GrowArrayFree(GrowArray *a) {
  if (!a) return;
  free(a->data);
  free(a);
}

// Copies elemSize bytes from the given address and doubles the storage when full, so 8 places
// become 16. The returned slot address holds until a later append moves the block.
void *GrowArrayAppend(GrowArray *a, const void *element) {
  if (!a || !element) return nullptr;
  if (a->count >= a->capacity) {
    if (a->capacity > INT_MAX / 2) return nullptr;
    void *data = ReallocChecked(a->data, (long long)a->capacity * 2, a->elemSize);
    if (!data) return nullptr;
    a->data = data;
    a->capacity *= 2;
  }
  unsigned char *slot = (unsigned char *)a->data + (size_t)a->count * (size_t)a->elemSize;
  memcpy(slot, element, (size_t)a->elemSize);
  a->count++;
  return slot;
}

void *GrowArrayAt(GrowArray *a, int i) {
  if (!a || i < 0 || i >= a->count) return nullptr;
  return (unsigned char *)a->data + (size_t)i * (size_t)a->elemSize;
}

// ---- int ring ------------------------------------------------------------

int IntRingInit(IntRing *ring, int capacity) {
  if (!ring) return 0;
  // Clears the ring without freeing earlier items, so a ring in use needs IntRingFree first. After
  // a failure, push and pop do nothing.
  memset(ring, 0, sizeof *ring);
  if (capacity <= 0) return 0;
  ring->items = (int *)CallocChecked(capacity, sizeof(int));
  if (!ring->items) return 0;
  ring->capacity = capacity;
  return 1;
}

void IntRingFree(IntRing *ring) {
  if (!ring) return;
  free(ring->items);
  memset(ring, 0, sizeof *ring);
}

// One place stays empty, since read equal to write means an empty ring. With capacity 3, pushing
// 1, 2 and 3 brings write back to 0, so read moves to 1 and the first value is dropped, leaving 2
// and 3.
void IntRingPush(IntRing *ring, int value) {
  if (!ring || !ring->items || ring->capacity <= 0) return;
  ring->items[ring->write] = value;
  ring->write = (ring->write + 1) % ring->capacity;
  if (ring->write == ring->read) ring->read = (ring->read + 1) % ring->capacity;
}

int IntRingPop(IntRing *ring, int *value) {
  if (!ring || !ring->items || ring->read == ring->write) return 0;
  if (value) *value = ring->items[ring->read];
  ring->read = (ring->read + 1) % ring->capacity;
  return 1;
}

void IntRingClear(IntRing *ring) {
  if (ring) ring->read = ring->write = 0;
}

// ---- string map ----------------------------------------------------------

namespace {

char *DupText(const char *s) {
  size_t n = strlen(s) + 1;
  char *d = (char *)malloc(n);
  if (d) memcpy(d, s, n);
  return d;
}

char **MapTexts(GrowArray *a) { return (char **)a->data; }

}  // namespace

StrMap *StrMapNew(void) {
  StrMap *m = (StrMap *)CallocChecked(1, sizeof(StrMap));
  if (!m) return nullptr;
  m->keys = GrowArrayCreate(8);
  m->values = GrowArrayCreate(8);
  if (!m->keys || !m->values) {
    GrowArrayFree(m->keys);
    GrowArrayFree(m->values);
    free(m);
    return nullptr;
  }
  return m;
}

void StrMapFree(StrMap *m) {
  if (!m) return;
  StrMapClear(m);
  GrowArrayFree(m->keys);
  GrowArrayFree(m->values);
  free(m);
}

// The returned text belongs to the map and lasts until its key is set again or the map is cleared
// or freed.
const char *StrMapGet(const StrMap *m, const char *key) {
  if (!m || !key) return nullptr;
  char **keys = MapTexts(m->keys);
  for (int i = 0; i < m->keys->count; i++)
    if (strcmp(keys[i], key) == 0) return MapTexts(m->values)[i];
  return nullptr;
}

int StrMapSet(StrMap *m, const char *key, const char *value) {
  if (!m || !key || !value) return 0;
  char **keys = MapTexts(m->keys);
  for (int i = 0; i < m->keys->count; i++) {
    if (strcmp(keys[i], key) == 0) {
      // The copy is made before the old text is freed, so a failure keeps the old value, and value
      // may point at that old text.
      char *v = DupText(value);
      if (!v) return 0;
      char **values = MapTexts(m->values);
      free(values[i]);
      values[i] = v;
      return 1;
    }
  }
  char *k = DupText(key);
  char *v = DupText(value);
  if (!k || !v || !GrowArrayAppend(m->keys, &k)) {
    free(k);
    free(v);
    return 0;
  }
  if (!GrowArrayAppend(m->values, &v)) {
    // Takes the key back, because keys and values must have equal counts for an index to pair
    // them.
    m->keys->count--;
    free(k);
    free(v);
    return 0;
  }
  return 1;
}

void StrMapClear(StrMap *m) {
  if (!m) return;
  for (int i = 0; i < m->keys->count; i++) free(MapTexts(m->keys)[i]);
  for (int i = 0; i < m->values->count; i++) free(MapTexts(m->values)[i]);
  m->keys->count = 0;
  m->values->count = 0;
}

int StrMapCount(const StrMap *m) { return m ? m->keys->count : 0; }

// ---- byte buffer ---------------------------------------------------------

ByteBuf *ByteBufNew(int size) {
  ByteBuf *b = (ByteBuf *)CallocChecked(1, sizeof(ByteBuf));
  if (!b) return nullptr;
  b->step = BYTEBUF_STEP;
  if (size > 0) {
    b->data = (unsigned char *)CallocChecked(size, 1);
    if (!b->data) {
      free(b);
      return nullptr;
    }
    b->size = size;
  }
  return b;
}

void ByteBufFree(ByteBuf *b) {
  if (!b) return;
  free(b->data);
  free(b);
}

// Growth is rounded up to the step, shrinking is exact and 0 releases the data: with a step of 16,
// growing to 17 bytes gives 32. Grown bytes are zeroed, and a failure leaves the buffer as it was.
int ByteBufReserve(int size, ByteBuf *b) {
  if (!b || size < 0) return 0;
  const long long step = b->step > 0 ? b->step : BYTEBUF_STEP;
  long long want = size;
  if (size > b->size) want = (size + step - 1) / step * step;
  if (want > INT_MAX) return 0;
  if (!b->data) {
    if (want == 0) return 1;
    b->data = (unsigned char *)CallocChecked(want, 1);
    if (!b->data) return 0;
    b->size = (int)want;
    return 1;
  }
  if (want == 0) {
    free(b->data);
    b->data = nullptr;
    b->size = 0;
    return 1;
  }
  unsigned char *d = (unsigned char *)realloc(b->data, (size_t)want);
  if (!d) return 0;
  if (want > b->size) memset(d + b->size, 0, (size_t)(want - b->size));
  b->data = d;
  b->size = (int)want;
  return 1;
}

int ByteBufPutByte(ByteBufWriter *w, char byte) {
  if (!w || !w->buf || w->pos < 0 || w->pos > INT_MAX - 2) return 0;
  // Asks for one byte beyond the one written, which leaves room for a terminator.
  if (w->pos + 2 > w->buf->size && !ByteBufReserve(w->pos + 2, w->buf)) return 0;
  w->buf->data[w->pos] = (unsigned char)byte;
  w->pos++;
  return 1;
}

// ---- clipboard -----------------------------------------------------------

Clipboard *ClipboardCreate(int lineCount) {
  if (lineCount <= 0) return nullptr;
  Clipboard *c = (Clipboard *)CallocChecked(1, sizeof(Clipboard));
  if (!c) return nullptr;
  c->storage = (char *)CallocChecked(lineCount, CLIPBOARD_WIDTH);
  c->lines = (char **)CallocChecked(lineCount, sizeof(char *));
  if (!c->storage || !c->lines) {
    ClipboardFree(c);
    return nullptr;
  }
  for (int i = 0; i < lineCount; i++) c->lines[i] = c->storage + (size_t)i * CLIPBOARD_WIDTH;
  c->width = CLIPBOARD_WIDTH;
  c->lineCount = lineCount;
  return c;
}

void ClipboardFree(Clipboard *c) {
  if (!c) return;
  free(c->lines);
  free(c->storage);
  free(c);
}

// Continues on the current line and moves on after width - 1 characters or at a newline. When the
// ring of lines comes round to oldest, that line is given up. A newline right after a full line
// advances once, because the same test covers both cases.
void ClipboardAppendText(Clipboard *c, const char *text) {
  if (!c || !text) return;
  const int maxLen = c->width - 1;
  char *line = c->lines[c->current];
  int len = (int)strnlen(line, (size_t)maxLen);
  for (const char *s = text; *s; s++) {
    if (len >= maxLen || *s == '\n') {
      line[len] = '\0';
      c->current = (c->current + 1) % c->lineCount;
      if (c->current == c->oldest) c->oldest = (c->oldest + 1) % c->lineCount;
      line = c->lines[c->current];
      len = 0;
      if (*s == '\n') continue;
    }
    line[len++] = *s;
  }
  line[len] = '\0';
}

void ClipboardAppend(Clipboard *c, const char *fmt, ...) {
  if (!c || !fmt) return;
  char buf[CLIPBOARD_MSG_SIZE];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  ClipboardAppendText(c, buf);
}

void ClipboardPrint(Clipboard *c, const char *fmt, ...) {
  if (!c || !fmt) return;
  // Rewinding the indices hides the other lines without erasing them.
  c->oldest = c->current = 0;
  c->lines[0][0] = '\0';
  char buf[CLIPBOARD_MSG_SIZE];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  ClipboardAppendText(c, buf);
}

// Adding lineCount keeps the difference from going negative: of 5 lines with oldest 3 and current
// 1, (1 - 3 + 5) % 5 + 1 gives 4. A cleared clipboard still counts 1.
int ClipboardLineCount(const Clipboard *c) {
  if (!c) return 0;
  return (c->current - c->oldest + c->lineCount) % c->lineCount + 1;
}

// Counts from the oldest line; with oldest 3 of 5 lines, i = 2 reads (3 + 2) % 5, the line stored
// at 0.
const char *ClipboardLine(const Clipboard *c, int i) {
  if (!c || i < 0 || i >= ClipboardLineCount(c)) return nullptr;
  return c->lines[(c->oldest + i) % c->lineCount];
}
