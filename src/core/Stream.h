// MFstream: the one read stream of the engine, over a buffered file, a
// memory block, or a zip entry inflated whole into memory; little-endian
// readers, a line reader and SDL_RWops adapters on top.
#pragma once

#include <cstdio>

struct SDL_RWops;

// The stream kinds from 0 in order (0: none yet), each with its name for warnings.
#define MFSTREAM_KIND_LIST(X) \
  X(MFSTREAM_NONE, "none")    \
  X(MFSTREAM_FILE, "file")    \
  X(MFSTREAM_MEM, "memory")   \
  X(MFSTREAM_ZIP, "zip entry")
enum MFstreamKind {
#define MFSTREAM_KIND_CODE(name, text) name,
  MFSTREAM_KIND_LIST(MFSTREAM_KIND_CODE)
#undef MFSTREAM_KIND_CODE
      MFSTREAM_KIND_COUNT
};

// MFstreamError codes.
enum {
  MFSERR_NONE = 0,
  MFSERR_NOMEM = -1,  // out of memory
  MFSERR_OPEN = -2,   // cannot open
  MFSERR_ZIP = -3,    // zip entry not found or unreadable
  MFSERR_EOF = -4,    // end of data
  MFSERR_READ = -5,   // read error
  MFSERR_SEEK = -6,   // seek out of range or failed
  MFSERR_KIND = -10   // operation not valid for this kind
};

// Free methods of an owned block.
enum {
  MFSTREAM_FREE_HEAP = 0,
  MFSTREAM_FREE_UNMAP = 1  // a mapping of exactly end - start bytes
};

struct MFstream {
  int kind;               // MFSTREAM_*
  FILE *file;             // kind 1
  void *zip;              // kind 3: the archive (unzFile)
  unsigned char *start;   // kinds 2 and 3: first byte
  unsigned char *end;     // one past the last byte
  unsigned char *cursor;  // next byte to read
  int ownsData;           // 1: the stream releases the block
  int freeMethod;         // MFSTREAM_FREE_*
  int atEnd;              // a read ran into the end; cleared by every seek
};

// Last error of the calling thread (MFSERR_*).
int MFstreamErrorGet(void);
void MFstreamErrorSet(int code);

// Opens a file through the path resolver ("rt" text, "rb" binary); NULL
// with MFSERR_OPEN (also for folders) or MFSERR_NOMEM.
MFstream *MFstreamOpen(const char *path, const char *mode);
// Stream over a caller's block (not owned); NULL with MFSERR_NOMEM.
MFstream *MFstreamOpenMem(void *data, int size);
// Stream over a malloc'd block that closing the stream frees; NULL (the block
// still the caller's) with MFSERR_NOMEM.
MFstream *MFstreamOpenMemOwned(void *data, int size);
// Opens a file and reads it whole into a memory stream that owns the block;
// NULL with MFSERR_OPEN, MFSERR_READ or MFSERR_NOMEM.
MFstream *MFstreamOpenWhole(const char *path);
// Stream over one entry of a zip archive; entry names match ignoring ASCII
// case, with '\' and '/' alike. NULL with MFSERR_OPEN, MFSERR_ZIP or
// MFSERR_NOMEM.
MFstream *MFstreamOpenZip(const char *zipPath, const char *entryName);
// Loads another entry of the same archive -> 1/0 (MFSERR_KIND for other
// kinds). A block still loaded is released first.
int MFstreamZipLoad(const char *entryName, MFstream *s);
// Closes the current entry and releases its block -> 1 when the entry
// closed cleanly.
int MFstreamZipRelease(MFstream *s);
// Releases an owned block by its free method; clears start, end, cursor,
// the owns flag and the free method.
void MFstreamMemRelease(MFstream *s);
// Closes whatever the stream holds and frees it -> 0; non-zero for NULL.
int MFstreamClose(MFstream *s);

// Next byte 0..255, or -1 at the end.
int MFstreamGetc(MFstream *s);
// Reads a line into buf (size bytes): the '\n' (memory kinds: also a '\r')
// that ends it is kept. NULL at the end (MFSERR_EOF) or on error.
char *MFstreamGets(char *buf, int size, MFstream *s);
// As MFstreamGets, but gives the number of bytes stored (a line may hold NUL
// bytes), or -1 where MFstreamGets gives NULL.
int MFstreamGetsLen(char *buf, int size, MFstream *s);
// Reads up to count items of size bytes -> the number of whole items read;
// a short read copies what remains and sets MFSERR_EOF (files: or
// MFSERR_READ).
int MFstreamRead(void *dst, int size, int count, MFstream *s);
// Non-zero when a read ran into the end (1 for an invalid stream).
int MFstreamEof(MFstream *s);
// whence 0 start, 1 current, 2 end -> 0, or non-zero (MFSERR_SEEK when out
// of start..end, MFSERR_KIND for another whence). Clears the end flag.
int MFstreamSeek(MFstream *s, int offset, int whence);
// Position, or -1 for an invalid stream.
int MFstreamTell(MFstream *s);
// Total size; the position is kept. -1 for an invalid stream.
int MFstreamSize(MFstream *s);

// Little-endian readers. U16/U32: the value or -1 when a byte is missing (a
// stored 0xFFFFFFFF also reads as -1). U32To: 0 and *out, or -1.
int MFstreamReadU16(MFstream *s);
int MFstreamReadU32(MFstream *s);
int MFstreamReadU32To(MFstream *s, unsigned *out);

// SDL_RWops over a file or memory stream (NULL for zip entries or without
// memory). Closing the RWops leaves the stream open. Memory streams are
// seen from the position at wrapping on; seeking from the end is refused.
enum { MFSTREAM_RWOPS_TYPE = 0xe1ecb47eu };
SDL_RWops *MFstreamToRWops(MFstream *s);
// SDL's own RWops: over the file (not closed with it) for kind 1, over the
// rest of the block (cursor to end) for kind 2; NULL otherwise.
SDL_RWops *MFstreamToSDLRW(MFstream *s);
