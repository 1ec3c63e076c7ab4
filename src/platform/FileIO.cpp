#include "platform/FileIO.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

const char *const FileReplaceResultNames[FILE_REPLACE_RESULT_COUNT] = {
#define FILE_REPLACE_LIST_TEXT(name, text) text,
    FILE_REPLACE_LIST(FILE_REPLACE_LIST_TEXT)
#undef FILE_REPLACE_LIST_TEXT
};

namespace {

// The file a write to path lands in: the end of its chain of links. A link
// whose target is missing names the file to create, relative to the link's folder.
bool FinalTarget(const char *path, std::string *out) {
  std::string cur = path;
  for (int hops = 0; hops < 40; hops++) {
    struct stat st;
    if (lstat(cur.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      *out = cur;
      return true;
    }
    char buf[PATH_MAX];
    ssize_t n = readlink(cur.c_str(), buf, sizeof buf - 1);
    if (n <= 0) return false;
    buf[n] = '\0';
    if (buf[0] == '/') {
      cur = buf;
    } else {
      size_t slash = cur.rfind('/');
      cur = (slash == std::string::npos ? std::string() : cur.substr(0, slash + 1)) + buf;
    }
  }
  errno = ELOOP;
  return false;
}

}  // namespace

int FileReplaceAtomic(const char *path, int (*write)(FILE *out, void *ctx), void *ctx) {
  if (!path || !*path || !write) return FILE_REPLACE_FAILED;
  std::string target;
  if (!FinalTarget(path, &target)) return FILE_REPLACE_FAILED;
  struct stat st;
  const bool exists = stat(target.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) return FILE_REPLACE_FAILED;
  // The owner's choice counts, not ours: root could write it anyway.
  if (exists && (st.st_mode & 0222) == 0) return FILE_REPLACE_READ_ONLY;

  std::string tmpl = target + ".XXXXXX";
  int fd = mkstemp(&tmpl[0]);
  if (fd < 0) return FILE_REPLACE_FAILED;
  fchmod(fd, exists ? (st.st_mode & 07777) : 0644);
  FILE *out = fdopen(fd, "w");
  if (!out) {
    close(fd);
    unlink(tmpl.c_str());
    return FILE_REPLACE_FAILED;
  }
  int ok = write(out, ctx) ? 1 : 0;
  if (fflush(out) != 0 || ferror(out)) ok = 0;
  if (ok && fsync(fileno(out)) != 0) ok = 0;
  if (fclose(out) != 0) ok = 0;
  if (ok && rename(tmpl.c_str(), target.c_str()) != 0) ok = 0;
  if (!ok) unlink(tmpl.c_str());
  return ok ? FILE_REPLACE_DONE : FILE_REPLACE_FAILED;
}

void FileUnmap(void *start, size_t size) {
  if (start && size) munmap(start, size);
}
