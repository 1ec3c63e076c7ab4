// The engine's small containers: keyed slot table, growable array, int ring,
// string map, byte buffer, text-line clipboard and the zeroing allocator.
// Elements are copied in by value; none of them is thread-safe.
#pragma once

#include "core/Log.h"

// ---- slot table ----------------------------------------------------------

struct SlotHeader {
  int used;    // 1 used, 0 free
  int serial;  // insertion serial
  int key1;
  int key2;
};

struct SlotTable {
  int reserved0;        // 0, not read
  int elemSize;         // bytes per record
  int count;            // used slots
  int capacity;         // number of slots
  int reserved1;        // 1, not read
  int nextSerial;       // serial of the next insert
  unsigned char *data;  // capacity x elemSize bytes
  SlotHeader *headers;  // capacity + 1; the last one is the search sentinel
  int cursor;           // index of the record last returned by the walk
  int first;            // lowest used index (0 when empty)
  int last;             // highest used index (0 when empty)
};

// New zeroed table; NULL (out-of-memory flag set) on failure or bad sizes.
SlotTable *SlotTableCreate(int capacity, int elemSize);
// Copy of src's records, headers and bookkeeping; NULL on failure.
SlotTable *SlotTableClone(const SlotTable *src);
// Grows dst when smaller than src, then copies src into dst's buffers -> 1/0.
int SlotTableCopy(SlotTable *dst, const SlotTable *src);
// Frees records, headers and the table; NULL does nothing.
void SlotTableFree(SlotTable *table);
// Copies the record into the next free slot -> its index, or -1 when full.
int SlotTableInsert(SlotTable *table, const void *record, int key1, int key2);
// Frees slot index (out of range or already free: nothing).
void SlotTableRemove(SlotTable *table, int index);
// Grows to newCapacity -> 1 (also when equal), 0 when smaller or on failure.
int SlotTableGrow(int newCapacity, SlotTable *table);
// The slot the next insert will use, or -1 when full.
int SlotTableFindFree(const SlotTable *table);
// Lowest used index with both keys equal, or -1.
int SlotTableFind(SlotTable *table, int key1, int key2);
// Record with both keys, or NULL.
void *SlotTableGet(int key1, int key2, SlotTable *table);
// Record pointer of slot index (NULL when out of range or free).
void *SlotTableAt(SlotTable *table, int index);
// Walk in index order: first used record (NULL when empty), then the next.
// The body of a walk may remove the slot it is visiting.
void *SlotTableFirst(SlotTable *table);
void *SlotTableNext(SlotTable *table);

// ---- growable array ------------------------------------------------------

struct GrowArray {
  void *data;
  int elemSize;  // sizeof(void *): pointers, or ints stored in them
  int capacity;
  int count;
};

// New array of pointer-sized elements (capacity 8 when <= 0); NULL with the
// out-of-memory flag set on failure.
GrowArray *GrowArrayCreate(int capacity);
void GrowArrayFree(GrowArray *array);
// Appends elemSize bytes from element -> the stored element, or NULL when the
// array cannot grow (then unchanged). element must point at a pointer-sized
// value: store ints through an intptr_t, never through a plain int.
void *GrowArrayAppend(GrowArray *array, const void *element);
// Element i (NULL when out of range).
void *GrowArrayAt(GrowArray *array, int i);

// ---- int ring ------------------------------------------------------------

struct IntRing {
  int *items;
  int read;
  int write;
  int capacity;
};

// Zeroes the ring and allocates capacity zeroed ints -> 1/0.
int IntRingInit(IntRing *ring, int capacity);
// Frees the items and zeroes the ring.
void IntRingFree(IntRing *ring);
// Stores value; a full ring drops its oldest value.
void IntRingPush(IntRing *ring, int value);
// 1 and *value = the oldest value, or 0 when empty.
int IntRingPop(IntRing *ring, int *value);
// Empties the ring (keeps the items).
void IntRingClear(IntRing *ring);

// ---- string map ----------------------------------------------------------

struct StrMap {
  GrowArray *keys;    // char* the map owns
  GrowArray *values;  // char* the map owns
};

// New empty map (capacity 8 each); NULL with the out-of-memory flag set.
StrMap *StrMapNew(void);
// Releases every text and the map; NULL does nothing.
void StrMapFree(StrMap *map);
// Value of the first key equal to key (case-sensitive), or NULL.
const char *StrMapGet(const StrMap *map, const char *key);
// Sets key to a copy of value -> 1, 0 on allocation failure.
int StrMapSet(StrMap *map, const char *key, const char *value);
// Releases every key and value; capacities stay.
void StrMapClear(StrMap *map);
int StrMapCount(const StrMap *map);

// ---- byte buffer ---------------------------------------------------------

enum { BYTEBUF_STEP = 1024 };

struct ByteBuf {
  int size;  // bytes allocated
  int step;  // 1,024
  unsigned char *data;
};

struct ByteBufWriter {
  ByteBuf *buf;
  int pos;
};

// New buffer with size zeroed bytes (no data block when size <= 0); NULL on
// failure.
ByteBuf *ByteBufNew(int size);
void ByteBufFree(ByteBuf *buf);
// Above the size: rounds up to the step and zeroes the new bytes; at or
// below: reallocates to exactly size -> 1/0 (unchanged on failure).
int ByteBufReserve(int size, ByteBuf *buf);
// Stores one byte at the writer's position, keeping a spare byte after it
// -> 1/0.
int ByteBufPutByte(ByteBufWriter *writer, char byte);

// ---- clipboard -----------------------------------------------------------

enum { CLIPBOARD_WIDTH = 77, CLIPBOARD_MSG_SIZE = 1024 };

struct Clipboard {
  char **lines;   // lineCount pointers into storage
  char *storage;  // lineCount x width chars
  int width;      // 77: 76 characters and the terminator
  int lineCount;
  int oldest;   // index of the oldest line kept
  int current;  // index of the line being written
};

// New clipboard of lineCount empty lines; NULL on failure.
Clipboard *ClipboardCreate(int lineCount);
void ClipboardFree(Clipboard *clipboard);
// Formats (cut to 1,023 characters) and continues the current line; '\n'
// and the 76th character start a new line, dropping the oldest when full.
void ClipboardAppend(Clipboard *clipboard, const char *fmt, ...) TOVAK_PRINTF(2, 3);
// Appends text as it is (not a format).
void ClipboardAppendText(Clipboard *clipboard, const char *text);
// Empties the clipboard, then appends the formatted text as plain text.
void ClipboardPrint(Clipboard *clipboard, const char *fmt, ...) TOVAK_PRINTF(2, 3);
// Number of lines from the oldest to the current one, and line i of them
// (0 = oldest); NULL when out of range.
int ClipboardLineCount(const Clipboard *clipboard);
const char *ClipboardLine(const Clipboard *clipboard, int i);

// ---- allocation ----------------------------------------------------------

// Zeroed block of count x size bytes (size_t, overflow is a failure); NULL
// sets the out-of-memory flag.
void *MemCalloc(int count, int size);
