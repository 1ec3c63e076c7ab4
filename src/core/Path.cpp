#include "core/Path.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/Log.h"
#include "platform/PathResolve.h"

namespace {

std::mutex motifMutex;
char motifDir[PATH_MAX_LEN];

int IsSep(char c) { return c == '/' || c == '\\'; }

void CopyPath(char *dst, const char *src, size_t n) {
  if (n > PATH_MAX_LEN - 1) n = PATH_MAX_LEN - 1;
  memmove(dst, src, n);
  dst[n] = 0;
}

// Composes "%s%s%s" into a path text; 0 when it would not fit, since a cut
// path could name a different file.
int Compose(char *out, const char *a, const char *b, const char *c) {
  int n = snprintf(out, PATH_MAX_LEN, "%s%s%s", a, b, c);
  return n >= 0 && n < PATH_MAX_LEN;
}

}  // namespace

void PathSplit(const char *path, char *nameOut, char *dirOut) {
  if (!path) path = "";
  const char *cut = NULL;
  for (const char *p = path; *p; p++)
    if (IsSep(*p)) cut = p;
  size_t dirLen = cut ? (size_t)(cut - path) + 1 : 0;
  // Locals first: an output may be the path itself.
  char dir[PATH_MAX_LEN], name[PATH_MAX_LEN];
  CopyPath(dir, path, dirLen);
  CopyPath(name, path + dirLen, strlen(path + dirLen));
  if (dirOut) memcpy(dirOut, dir, strlen(dir) + 1);
  if (nameOut) memcpy(nameOut, name, strlen(name) + 1);
}

void PathJoin(const char *rel, char *out, const char *dir) {
  if (!rel) rel = "";
  if (!dir) dir = "";
  char buf[PATH_MAX_LEN];
  if (IsSep(rel[0]) || (rel[0] && rel[1] == ':')) {
    CopyPath(buf, rel, strlen(rel));
  } else {
    size_t d = strlen(dir);
    const char *sep = (d > 0 && !IsSep(dir[d - 1])) ? "/" : "";
    snprintf(buf, sizeof buf, "%s%s%s", dir, sep, rel);
  }
  memcpy(out, buf, strlen(buf) + 1);
}

void FileFindSetMotifDir(const char *dir) {
  std::lock_guard<std::mutex> lock(motifMutex);
  CopyPath(motifDir, dir ? dir : "", dir ? strlen(dir) : 0);
}

const char *FileFindGetMotifDir(void) { return motifDir; }

int FileFind(const char *name, char *outPath, char *outDir, const char *callerDir) {
  if (!name) name = "";
  const char *drive = "";
  char driveBuf[3] = {0};
  const char *rest = name;
  if (name[0] && name[1] == ':') {
    driveBuf[0] = name[0];
    driveBuf[1] = ':';
    drive = driveBuf;
    rest = name + 2;
  }
  char folder[PATH_MAX_LEN], file[PATH_MAX_LEN];
  PathSplit(rest, file, folder);

  char motif[PATH_MAX_LEN];
  {
    std::lock_guard<std::mutex> lock(motifMutex);
    memcpy(motif, motifDir, sizeof motif);
  }
  // An absolute name is tried first as it stands, drive and all.
  const char *first = IsSep(folder[0]) ? drive : callerDir;
  const char *candidates[] = {first, motif[0] ? motif : NULL, "./", "data/"};
  for (const char *f : candidates) {
    if (!f) continue;
    char path[PATH_MAX_LEN], real[PATH_MAX_LEN];
    if (!Compose(path, f, folder, file)) continue;
    // Regular files only: on Linux a folder of the same name opens too.
    if (!PathResolve(path, real, sizeof real) || !PathIsRegularFile(real)) continue;
    if (outPath) memcpy(outPath, real, strlen(real) + 1);
    if (outDir) {
      // The folder as it exists on disk, so that names joined to it resolve
      // even for libraries that open files themselves.
      char realDir[PATH_MAX_LEN];
      PathSplit(real, NULL, realDir);
      memcpy(outDir, realDir, strlen(realDir) + 1);
    }
    return 1;
  }
  ErrorTextSetf("Can't find file %s", rest);
  return 0;
}
