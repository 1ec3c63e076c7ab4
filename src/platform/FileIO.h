// File operations that need the operating system's calls: replacing a file
// without ever leaving a truncated one behind, and releasing a file mapping.
#pragma once

#include <cstddef>
#include <cstdio>

// Results of FileReplaceAtomic.
// The codes from 0 in order; the name table is made from the same list.
#define FILE_REPLACE_LIST(X)                                                                               \
  X(FILE_REPLACE_FAILED, "failed") /* nothing changed: no temporary file, or the write or rename failed */ \
  X(FILE_REPLACE_DONE, "done")     /* the new contents are in place */                                     \
  X(FILE_REPLACE_READ_ONLY, "read-only") /* the target has no write permission and was left alone */
enum FileReplaceResult {
#define FILE_REPLACE_LIST_CODE(name, text) name,
  FILE_REPLACE_LIST(FILE_REPLACE_LIST_CODE)
#undef FILE_REPLACE_LIST_CODE
      FILE_REPLACE_RESULT_COUNT
};
extern const char *const FileReplaceResultNames[FILE_REPLACE_RESULT_COUNT];

// Writes path's new contents through write(out, ctx) (1 ok, 0 failed) into a
// temporary file beside the target, then renames it over the target. A symbolic
// link is followed: its target is replaced and the link stays a link. The
// target's permission bits are kept. Any failure keeps the old file.
int FileReplaceAtomic(const char *path, int (*write)(FILE *out, void *ctx), void *ctx);

// Releases a mapping of size bytes at start; NULL or 0 does nothing.
void FileUnmap(void *start, size_t size);
