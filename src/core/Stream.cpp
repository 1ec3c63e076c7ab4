/*
 * Gives files, memory blocks and unpacked zip entries one reading interface. Calls branch on the
 * stream's kind: files go through stdio, while the two memory kinds move a cursor between start
 * and end. A zip stream holds one entry at a time, and loading another releases the block before
 * it. Failing calls mostly leave a code in a per-thread slot, and atEnd is set when a read meets
 * the end, not when the last byte is taken. The adapters at the end present streams to SDL as
 * SDL_RWops.
 */
#include "core/Stream.h"

#include <SDL.h>
#include <minizip/unzip.h>
#include <zlib.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/Containers.h"
#include "core/Log.h"
#include "core/StrUtil.h"
#include "platform/FileIO.h"
#include "platform/PathResolve.h"

namespace {

// One slot per thread, so a failure on one thread does not replace the code another is about to
// read. Successful calls do not clear it, so it only has meaning right after a failure.
thread_local int t_streamError = 0;

const char *const kStreamKindNames[MFSTREAM_KIND_COUNT] = {
#define MFSTREAM_KIND_TEXT(name, text) text,
    MFSTREAM_KIND_LIST(MFSTREAM_KIND_TEXT)
#undef MFSTREAM_KIND_TEXT
};

const char *StreamKindName(int kind) {
  return kind >= 0 && kind < MFSTREAM_KIND_COUNT ? kStreamKindNames[kind] : "unknown";
}

// A zip entry is fully unpacked when it loads, so from then on it reads like any memory block.
bool IsMemKind(const MFstream *s) { return s->kind == MFSTREAM_MEM || s->kind == MFSTREAM_ZIP; }

long long MemRemaining(const MFstream *s) {
  // Missing pointers count as no data, which covers a stream opened on NULL with size 0 and one
  // whose block was released.
  return s->cursor && s->end ? (long long)(s->end - s->cursor) : 0;
}

// The '+' matters: "rb" only reads, but "r+b" can write and must take the other route in
// MFstreamOpen.
bool ReadOnlyMode(const char *mode) { return !strchr(mode, 'w') && !strchr(mode, 'a') && !strchr(mode, '+'); }

MFstream *NewStream(int kind) {
  // The openers leave fields such as atEnd and, for borrowed blocks, ownsData unset, so they rely
  // on this memory being zeroed.
  MFstream *s = (MFstream *)MemCalloc(1, sizeof(MFstream));
  if (!s) {
    MFstreamErrorSet(MFSERR_NOMEM);
    return nullptr;
  }
  s->kind = kind;
  return s;
}

}  // namespace

int MFstreamErrorGet(void) { return t_streamError; }
void MFstreamErrorSet(int code) { t_streamError = code; }

// ---- opening and closing -------------------------------------------------

MFstream *MFstreamOpen(const char *path, const char *mode) {
  if (!path || !mode) {
    MFstreamErrorSet(MFSERR_OPEN);
    return nullptr;
  }
  FILE *f = nullptr;
  if (ReadOnlyMode(mode)) {
    // A folder opens as a FILE on Linux but every read fails: refuse it here.
    char real[4096];
    if (PathResolve(path, real, sizeof real) && PathIsRegularFile(real)) f = fopen(real, mode);
  } else {
    f = PathFopen(path, mode);
  }
  if (!f) {
    MFstreamErrorSet(MFSERR_OPEN);
    return nullptr;
  }
  MFstream *s = NewStream(MFSTREAM_FILE);
  if (!s) {
    // No stream exists to own f yet. NewStream has already set the error code.
    fclose(f);
    return nullptr;
  }
  s->file = f;
  return s;
}

MFstream *MFstreamOpenMem(void *data, int size) {
  // NULL with size 0 is accepted and gives an empty stream.
  if (size < 0 || (!data && size > 0)) {
    MFstreamErrorSet(MFSERR_KIND);
    return nullptr;
  }
  MFstream *s = NewStream(MFSTREAM_MEM);
  if (!s) return nullptr;
  // The block is borrowed here: it must outlive the stream, and closing the stream does not free
  // it.
  s->start = s->cursor = (unsigned char *)data;
  s->end = s->start ? s->start + size : nullptr;
  return s;
}

// The block must come from malloc or a relative, because it is released with free(). When this
// returns NULL the block still belongs to the caller, and MFstreamOpenWhole relies on that.
MFstream *MFstreamOpenMemOwned(void *data, int size) {
  MFstream *s = MFstreamOpenMem(data, size);
  if (!s) return nullptr;
  s->ownsData = data != nullptr;
  s->freeMethod = MFSTREAM_FREE_HEAP;
  return s;
}

MFstream *MFstreamOpenWhole(const char *path) {
  MFstream *file = MFstreamOpen(path, "rb");
  if (!file) return nullptr;
  const int size = MFstreamSize(file);
  // An empty file asks for one byte, since malloc(0) may return NULL and would look like a lack of
  // memory. A size of -1 skips the allocation.
  void *block = size >= 0 ? malloc(size > 0 ? (size_t)size : 1) : nullptr;
  if (!block) {
    MFstreamClose(file);
    if (size >= 0) OutOfMemoryFlagSet(1);
    // Set last, so it replaces any code the size query left, such as MFSERR_SEEK.
    MFstreamErrorSet(size < 0 ? MFSERR_READ : MFSERR_NOMEM);
    return nullptr;
  }
  // The whole file is read as one item, so a short read counts as 0 and fails. Size 0 has to skip
  // the read, because MFstreamRead returns 0 for it.
  const int ok = MFstreamSeek(file, 0, 0) == 0 && (size == 0 || MFstreamRead(block, size, 1, file) == 1);
  MFstreamClose(file);
  MFstream *s = ok ? MFstreamOpenMemOwned(block, size) : nullptr;
  if (!s) {
    // The block was not handed over on either failing path. If only the stream could not be
    // allocated, its MFSERR_NOMEM is kept.
    free(block);
    if (!ok) MFstreamErrorSet(MFSERR_READ);
  }
  return s;
}

void MFstreamMemRelease(MFstream *s) {
  if (!s) return;
  if (s->ownsData && s->start) {
    switch (s->freeMethod) {
      case MFSTREAM_FREE_HEAP:
        free(s->start);
        break;
      case MFSTREAM_FREE_UNMAP:
        // The mapped length comes from start and end, so these must stay put while the block is in
        // use; reading moves only the cursor.
        FileUnmap(s->start, (size_t)(s->end - s->start));
        break;
      default:
        LogPrintf("MFstreamMemRelease: unknown free method %d, block kept\n", s->freeMethod);
        break;
    }
  }
  // Clearing the pointers makes a second release harmless and lets the stream read as empty.
  // Borrowed blocks are merely forgotten.
  s->start = s->end = s->cursor = nullptr;
  s->ownsData = 0;
  s->freeMethod = 0;
}

int MFstreamClose(MFstream *s) {
  if (!s) return -1;
  switch (s->kind) {
    case MFSTREAM_FILE:
      if (s->file) fclose(s->file);
      break;
    case MFSTREAM_MEM:
      MFstreamMemRelease(s);
      break;
    case MFSTREAM_ZIP:
      // Closes the open entry and frees its block while the archive handle is still valid.
      MFstreamZipRelease(s);
      if (s->zip) unzClose((unzFile)s->zip);
      break;
    default:
      LogPrintf("MFstreamClose: unexpected stream kind %d (%s)\n", s->kind, StreamKindName(s->kind));
      break;
  }
  free(s);
  return 0;
}

// ---- zip entries ---------------------------------------------------------

namespace {

// Entry names compare ignoring ASCII case, with '\' and '/' alike, as the
// content's own paths do.
bool ZipNameEqual(const char *a, const char *b) {
  for (;; a++, b++) {
    unsigned char ca = (unsigned char)*a, cb = (unsigned char)*b;
    if (ca == '\\') ca = '/';
    if (cb == '\\') cb = '/';
    if (CharToLower(ca) != CharToLower(cb)) return false;
    if (!ca) return true;
  }
}

// Walks the archive in order, so the first of several names that compare equal wins. On success
// the match is left as minizip's current file, which is what unzOpenCurrentFile in MFstreamZipLoad
// opens.
bool ZipLocate(unzFile zip, const char *name) {
  char entry[1024];
  for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK; rc = unzGoToNextFile(zip)) {
    unz_file_info info;
    if (unzGetCurrentFileInfo(zip, &info, entry, sizeof entry, nullptr, 0, nullptr, 0) != UNZ_OK)
      return false;
    // A name cut to the buffer must not match a shorter request.
    if (info.size_filename >= sizeof entry) continue;
    // The check above keeps this index at 1023 or less, inside the buffer.
    entry[info.size_filename] = '\0';
    if (ZipNameEqual(entry, name)) return true;
  }
  return false;
}

int ZipFail(int code) {
  MFstreamErrorSet(code);
  return 0;
}

}  // namespace

// The declared size sizes the buffer, so it must be one the compressed bytes can
// give: stored data is as long as it is, deflate inflates at most 1032 to 1.
static int ZipSizeFits(const unz_file_info *info) {
  const uint64_t packed = info->compressed_size, size = info->uncompressed_size;
  if (info->compression_method == 0) return size == packed;
  // 100 packed bytes may declare at most 100 * 1032 + 64 = 103264; the 64 leaves room for very
  // short entries.
  if (info->compression_method == Z_DEFLATED) return size <= packed * 1032 + 64;
  return 1;
}

// Replaces the entry held by s. The old block goes before the new name is looked up, so a failed
// load leaves the stream empty, but the archive stays open and another entry can be tried.
int MFstreamZipLoad(const char *entryName, MFstream *s) {
  if (!s || s->kind != MFSTREAM_ZIP || !s->zip) return ZipFail(MFSERR_KIND);
  if (!entryName) return ZipFail(MFSERR_ZIP);
  unzFile zip = (unzFile)s->zip;
  if (s->ownsData) {
    unzCloseCurrentFile(zip);
    MFstreamMemRelease(s);
  }
  if (!ZipLocate(zip, entryName)) return ZipFail(MFSERR_ZIP);
  if (unzOpenCurrentFile(zip) != UNZ_OK) return ZipFail(MFSERR_ZIP);
  unz_file_info info;
  // Positions and sizes are ints throughout, hence the INT_MAX limit. Both size checks come before
  // the allocation they protect.
  if (unzGetCurrentFileInfo(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
      info.uncompressed_size > (uLong)INT_MAX || !ZipSizeFits(&info)) {
    unzCloseCurrentFile(zip);
    return ZipFail(MFSERR_ZIP);
  }
  const int size = (int)info.uncompressed_size;
  // At least one byte, so even an empty entry has a start pointer; MFstreamZipRelease takes that
  // pointer as the sign that an entry is loaded.
  unsigned char *buf = (unsigned char *)MemCalloc(size > 0 ? size : 1, 1);
  if (!buf) {
    unzCloseCurrentFile(zip);
    return ZipFail(MFSERR_NOMEM);
  }
  int have = 0;
  while (have < size) {
    // One call may deliver less than was asked for, so the loop goes on from where the last one
    // stopped.
    int n = unzReadCurrentFile(zip, buf + have, (unsigned)(size - have));
    if (n <= 0) break;  // an error, or no progress while bytes remain
    have += n;
  }
  // A damaged entry must not load as good data: check its length and CRC.
  if (have != size || crc32(crc32(0L, Z_NULL, 0), buf, (uInt)size) != info.crc) {
    unzCloseCurrentFile(zip);
    free(buf);
    return ZipFail(MFSERR_ZIP);
  }
  // On success the entry stays open in minizip until MFstreamZipRelease or the next load closes
  // it.
  s->start = s->cursor = buf;
  s->end = buf + size;
  s->ownsData = 1;
  s->freeMethod = MFSTREAM_FREE_HEAP;
  // The stream is reused between entries, and the one before may have been read to its end.
  s->atEnd = 0;
  return 1;
}

int MFstreamZipRelease(MFstream *s) {
  if (!s || s->kind != MFSTREAM_ZIP) return ZipFail(MFSERR_KIND);
  int ok = 0;
  // Has to come before MFstreamMemRelease, which clears the start pointer tested here. With no
  // entry loaded the result is 0.
  if (s->zip && s->start) ok = unzCloseCurrentFile((unzFile)s->zip) == UNZ_OK;
  MFstreamMemRelease(s);
  return ok;
}

MFstream *MFstreamOpenZip(const char *zipPath, const char *entryName) {
  char real[4096];
  if (!zipPath || !PathResolve(zipPath, real, sizeof real) || !PathIsRegularFile(real)) {
    MFstreamErrorSet(MFSERR_OPEN);
    return nullptr;
  }
  unzFile zip = unzOpen(real);
  if (!zip) {
    MFstreamErrorSet(MFSERR_OPEN);
    return nullptr;
  }
  MFstream *s = NewStream(MFSTREAM_ZIP);
  if (!s) {
    unzClose(zip);
    return nullptr;
  }
  s->zip = zip;
  if (!MFstreamZipLoad(entryName, s)) {
    // Kept across the cleanup, so the caller learns why the load failed whatever the cleanup does
    // to the slot.
    int err = MFstreamErrorGet();
    MFstreamMemRelease(s);
    unzClose(zip);
    free(s);
    MFstreamErrorSet(err);
    return nullptr;
  }
  return s;
}

// ---- reading -------------------------------------------------------------

int MFstreamGetc(MFstream *s) {
  if (!s) return -1;
  if (s->kind == MFSTREAM_FILE) {
    int c = fgetc(s->file);
    if (c == EOF) s->atEnd = 1;
    return c == EOF ? -1 : c;
  }
  if (!IsMemKind(s)) return -1;
  if (MemRemaining(s) <= 0) {
    s->atEnd = 1;
    return -1;
  }
  // The cursor points to unsigned bytes, so 0xFF comes back as 255 and cannot be taken for the -1
  // of the end.
  return *s->cursor++;
}

char *MFstreamGets(char *buf, int size, MFstream *s) {
  if (!s || !buf || size <= 0) {
    MFstreamErrorSet(MFSERR_KIND);
    return nullptr;
  }
  if (s->kind == MFSTREAM_FILE) {
    if (fgets(buf, size, s->file)) return buf;
    if (feof(s->file)) {
      s->atEnd = 1;
      MFstreamErrorSet(MFSERR_EOF);
    } else {
      MFstreamErrorSet(MFSERR_READ);
    }
    return nullptr;
  }
  if (!IsMemKind(s)) {
    MFstreamErrorSet(MFSERR_KIND);
    return nullptr;
  }
  if (MemRemaining(s) <= 0) {
    s->atEnd = 1;
    MFstreamErrorSet(MFSERR_EOF);
    return nullptr;
  }
  int n = 0;
  // One byte is kept for the NUL. A line that does not fit continues in the next call.
  while (n < size - 1) {
    if (s->cursor >= s->end) {
      // Text gathered before the end is still returned; the next call then gives NULL with
      // MFSERR_EOF.
      s->atEnd = 1;
      break;
    }
    char c = (char)*s->cursor++;
    buf[n++] = c;
    // Memory kinds also end a line at '\r', whereas fgets above stops only at '\n'. "ab\r\ncd"
    // comes back as "ab\r", "\n" and "cd".
    if (c == '\n' || c == '\r') break;
  }
  buf[n] = '\0';
  return buf;
}

// Reads lines as MFstreamGets does for each kind, but returns the length, so NUL bytes within a
// line are not lost to the caller. -1 means nothing was read.
int MFstreamGetsLen(char *buf, int size, MFstream *s) {
  if (!s || !buf || size <= 0) {
    MFstreamErrorSet(MFSERR_KIND);
    return -1;
  }
  if (s->kind != MFSTREAM_FILE) {
    if (!IsMemKind(s)) {
      MFstreamErrorSet(MFSERR_KIND);
      return -1;
    }
    if (MemRemaining(s) <= 0) {
      s->atEnd = 1;
      MFstreamErrorSet(MFSERR_EOF);
      return -1;
    }
    int n = 0;
    while (n < size - 1) {
      if (s->cursor >= s->end) {
        s->atEnd = 1;
        break;
      }
      const char c = (char)*s->cursor++;
      buf[n++] = c;
      if (c == '\n' || c == '\r') break;
    }
    buf[n] = '\0';
    return n;
  }
  // fgets cannot say how much it read when the line holds a NUL byte.
  int n = 0;
  // getc_unlocked may only be used while the stream is locked; taking the lock once per line
  // spares a lock per byte.
  flockfile(s->file);
  while (n < size - 1) {
    const int c = getc_unlocked(s->file);
    if (c == EOF) break;
    buf[n++] = (char)c;
    if (c == '\n') break;
  }
  // Read before the lock is dropped, as the unlocked calls require. The flags matter only when
  // nothing was read: a last line without a newline is returned first and the end is reported by
  // the next call.
  const int atEof = n == 0 && feof_unlocked(s->file), failed = n == 0 && ferror_unlocked(s->file);
  funlockfile(s->file);
  buf[n] = '\0';
  if (n > 0) return n;
  if (atEof) {
    s->atEnd = 1;
    MFstreamErrorSet(MFSERR_EOF);
  } else {
    MFstreamErrorSet(failed ? MFSERR_READ : MFSERR_EOF);
  }
  return -1;
}

int MFstreamRead(void *dst, int size, int count, MFstream *s) {
  if (!s || !dst || size <= 0 || count <= 0) return 0;
  if (s->kind == MFSTREAM_FILE) {
    size_t got = fread(dst, (size_t)size, (size_t)count, s->file);
    if (got < (size_t)count) {
      if (feof(s->file)) {
        s->atEnd = 1;
        MFstreamErrorSet(MFSERR_EOF);
      } else {
        MFstreamErrorSet(MFSERR_READ);
      }
    }
    return (int)got;
  }
  if (!IsMemKind(s)) {
    MFstreamErrorSet(MFSERR_KIND);
    return 0;
  }
  // Widened first, because the product of two ints can overflow.
  const long long want = (long long)size * count;
  const long long left = MemRemaining(s);
  if (want > left) {
    // Like fread, this hands over the partial item but counts only whole ones. With 10 bytes left,
    // 3 items of 4 bytes copy all 10, return 2 and leave the cursor at the end.
    if (left > 0) memcpy(dst, s->cursor, (size_t)left);
    s->cursor += left;
    s->atEnd = 1;
    MFstreamErrorSet(MFSERR_EOF);
    return (int)(left / size);
  }
  memcpy(dst, s->cursor, (size_t)want);
  s->cursor += want;
  return count;
}

int MFstreamEof(MFstream *s) {
  if (!s) return 1;
  switch (s->kind) {
    case MFSTREAM_FILE:
      // Both flags are needed: the seeks in MFstreamSize clear stdio's own flag, and then only
      // atEnd remembers the end.
      return feof(s->file) != 0 || s->atEnd;
    case MFSTREAM_MEM:
    case MFSTREAM_ZIP:
      return s->atEnd;
    default:
      LogPrintf("MFstreamEof: unexpected stream kind %d (%s)\n", s->kind, StreamKindName(s->kind));
      return 1;
  }
}

int MFstreamSeek(MFstream *s, int offset, int whence) {
  if (!s) return -1;
  // Only a read that meets the end sets this again, so seeking to the very end does not yet count
  // as end of data.
  s->atEnd = 0;
  if (s->kind == MFSTREAM_FILE) {
    static const int kWhence[3] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (whence < 0 || whence > 2) {
      MFstreamErrorSet(MFSERR_KIND);
      return -1;
    }
    if (fseek(s->file, offset, kWhence[whence]) != 0) {
      MFstreamErrorSet(MFSERR_SEEK);
      return -1;
    }
    return 0;
  }
  if (!IsMemKind(s)) {
    MFstreamErrorSet(MFSERR_KIND);
    return -1;
  }
  // Positions in integers, so a wild offset never forms a wild pointer.
  const long long size = s->start ? (long long)(s->end - s->start) : 0;
  long long base;
  switch (whence) {
    case 0:
      base = 0;
      break;
    case 1:
      base = s->start ? (long long)(s->cursor - s->start) : 0;
      break;
    case 2:
      base = size;
      break;
    default:
      MFstreamErrorSet(MFSERR_KIND);
      return -1;
  }
  const long long target = base + offset;
  // The position just after the last byte is allowed. In a block of 100 bytes, offset -4 from the
  // end gives 96, while offset 1 gives 101 and is refused with the cursor unmoved.
  if (target < 0 || target > size) {
    MFstreamErrorSet(MFSERR_SEEK);
    return -1;
  }
  if (s->start) s->cursor = s->start + target;
  return 0;
}

int MFstreamTell(MFstream *s) {
  if (!s) return -1;
  if (s->kind == MFSTREAM_FILE) {
    long pos = ftell(s->file);
    // A long can exceed int, so larger positions are reported as -1, not wrapped.
    return pos < 0 || pos > INT_MAX ? -1 : (int)pos;
  }
  if (!IsMemKind(s)) return -1;
  return s->start ? (int)(s->cursor - s->start) : 0;
}

int MFstreamSize(MFstream *s) {
  if (!s) return -1;
  if (IsMemKind(s)) return s->start ? (int)(s->end - s->start) : 0;
  if (s->kind != MFSTREAM_FILE) return -1;
  const int atEnd = s->atEnd;
  int pos = MFstreamTell(s);
  if (pos < 0 || MFstreamSeek(s, 0, 2) != 0) return -1;
  int size = MFstreamTell(s);
  // The old position is restored even when the end lies beyond INT_MAX and size is -1.
  MFstreamSeek(s, pos, 0);
  s->atEnd = atEnd;  // asking the size is not a seek of the caller's
  return size;
}

// Low byte first: 0x34 then 0x12 gives 0x1234. Values span 0..65535, so -1 can only mean the data
// ended; a lone first byte is consumed all the same.
int MFstreamReadU16(MFstream *s) {
  int lo = MFstreamGetc(s);
  if (lo < 0) return -1;
  int hi = MFstreamGetc(s);
  if (hi < 0) return -1;
  return lo | (hi << 8);
}

int MFstreamReadU32To(MFstream *s, unsigned *out) {
  unsigned v = 0;
  for (int i = 0; i < 4; i++) {
    int c = MFstreamGetc(s);
    if (c < 0) return -1;
    // Made unsigned before the shift, since a byte of 128 or more shifted by 24 does not fit an
    // int. On failure *out is left untouched.
    v |= (unsigned)c << (8 * i);
  }
  if (out) *out = v;
  return 0;
}

// Four 0xFF bytes also give -1. Where that value can occur, MFstreamReadU32To tells it from the
// end of the data.
int MFstreamReadU32(MFstream *s) {
  unsigned v;
  if (MFstreamReadU32To(s, &v) != 0) return -1;
  return (int)v;
}

// ---- SDL_RWops adapters --------------------------------------------------

namespace {

// Ties an SDL_RWops to its stream. MFstreamToRWops creates it, the callbacks find it through
// data1, and RWClose frees it.
struct RWAdapter {
  MFstream *stream;
  int base;    // stream position at wrapping (memory kinds)
  int length;  // bytes from base to the end (memory kinds)
  // When nonzero, RWClose closes the stream too; otherwise the stream stays open for its own
  // caller to close.
  int ownsStream;
};

RWAdapter *AdapterOf(SDL_RWops *rw) { return rw ? (RWAdapter *)rw->hidden.unknown.data1 : nullptr; }

// File streams use the file's own positions. Memory streams count from base: wrapped at 100, a
// seek to 20 moves the stream to 120 and returns 20.
int RWSeek(SDL_RWops *rw, int offset, int whence) {
  RWAdapter *a = AdapterOf(rw);
  if (!a) return -1;
  MFstream *s = a->stream;
  if (s->kind == MFSTREAM_FILE) {
    if (MFstreamSeek(s, offset, whence) != 0) return -1;
    return MFstreamTell(s);
  }
  switch (whence) {
    case 0:
      if (offset < 0 || MFstreamSeek(s, a->base + offset, 0) != 0) return -1;
      break;
    case 1:
      // Refuses to step back past the point of wrapping. The sum is widened so that it cannot
      // overflow.
      if ((long long)MFstreamTell(s) + offset < a->base || MFstreamSeek(s, offset, 1) != 0) return -1;
      break;
    default:
      return -1;
  }
  // Positions as the reader sees them: 0 is where the stream was wrapped.
  return MFstreamTell(s) - a->base;
}

int RWRead(SDL_RWops *rw, void *ptr, int size, int maxnum) {
  RWAdapter *a = AdapterOf(rw);
  if (!a) return -1;
  int n = MFstreamRead(ptr, size, maxnum, a->stream);
  return n < 0 ? -1 : n;
}

int RWWrite(SDL_RWops *, const void *, int, int) { return -1; }

// The adapter is reached through rw, so rw itself is freed last.
int RWClose(SDL_RWops *rw) {
  RWAdapter *a = AdapterOf(rw);
  if (a && a->ownsStream) MFstreamClose(a->stream);
  free(a);
  if (rw) SDL_FreeRW(rw);
  return 0;
}

}  // namespace

SDL_RWops *MFstreamToRWops(MFstream *s) {
  if (!s || (s->kind != MFSTREAM_FILE && s->kind != MFSTREAM_MEM)) return nullptr;
  SDL_RWops *rw = SDL_AllocRW();
  RWAdapter *a = (RWAdapter *)MemCalloc(1, sizeof(RWAdapter));
  // Tested together, so whichever allocation did succeed is released.
  if (!rw || !a) {
    OutOfMemoryFlagSet(1);
    free(a);
    if (rw) SDL_FreeRW(rw);
    return nullptr;
  }
  a->stream = s;
  if (s->kind == MFSTREAM_MEM) {
    // Counting from the current position makes data in the middle of a block look like a file of
    // its own.
    a->base = MFstreamTell(s);
    a->length = MFstreamSize(s) - a->base;
  }
  rw->type = MFSTREAM_RWOPS_TYPE;
  rw->hidden.unknown.data1 = a;
  rw->seek = RWSeek;
  rw->read = RWRead;
  rw->write = RWWrite;
  rw->close = RWClose;
  return rw;
}

SDL_RWops *MFstreamToSDLRW(MFstream *s) {
  if (!s) return nullptr;
  switch (s->kind) {
    case MFSTREAM_FILE:
      // The 0 keeps SDL from closing the FILE, which the stream still owns.
      return SDL_RWFromFP(s->file, 0);
    case MFSTREAM_MEM:
      // Covers only the bytes not yet read and copies nothing, so the block must outlive the
      // SDL_RWops. Reading through it does not move the stream's cursor.
      return s->start ? SDL_RWFromMem(s->cursor, (int)(s->end - s->cursor)) : nullptr;
    case MFSTREAM_ZIP:
      return nullptr;  // its block is replaced when another entry loads
    default:
      LogPrintf("MFstreamToSDLRW: unexpected stream kind %d (%s)\n", s->kind, StreamKindName(s->kind));
      return nullptr;
  }
}
