#include "platform/PathResolve.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool Exists(const std::string &p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0;
}

// Folder entries equal to want ignoring case; the smallest by byte order, so
// the choice does not depend on the order the file system lists them.
bool MatchInFolder(const std::string &folder, const std::string &want, std::string *found) {
  DIR *d = opendir(folder.empty() ? "." : folder.c_str());
  if (!d) return false;
  bool any = false;
  while (struct dirent *e = readdir(d)) {
    if (!PathNameEqNoCase(e->d_name, want.c_str())) continue;
    if (!any || strcmp(e->d_name, found->c_str()) < 0) *found = e->d_name;
    any = true;
  }
  closedir(d);
  return any;
}

std::string Normalise(const char *name) {
  std::string s(name);
  for (char &c : s)
    if (c == '\\') c = '/';
  return s;
}

// Walks the components of path, fixing the case of each one that is missing.
// With forWrite the last component may be absent and is then kept as written.
bool ResolveWalk(const std::string &path, bool forWrite, std::string *out) {
  std::string cur;
  size_t i = 0;
  if (!path.empty() && path[0] == '/') {
    cur = "/";
    while (i < path.size() && path[i] == '/') i++;
  }
  while (i < path.size()) {
    size_t j = path.find('/', i);
    bool last = (j == std::string::npos);
    if (last) j = path.size();
    std::string comp = path.substr(i, j - i);
    size_t next = j;
    while (next < path.size() && path[next] == '/') next++;
    bool trailing = !last && next >= path.size();
    bool isLast = last || trailing;
    std::string cand = cur + comp;
    if (comp == "." || comp == ".." || Exists(cand)) {
      cur = cand;
    } else {
      std::string real;
      if (MatchInFolder(cur, comp, &real)) {
        cur += real;
      } else if (forWrite && isLast && !trailing) {
        cur = cand;
      } else {
        return false;
      }
    }
    if (!last) cur += '/';
    i = next;
  }
  *out = cur;
  return true;
}

bool CopyOut(const std::string &s, char *out, size_t outSize) {
  if (!out || outSize == 0) return false;
  if (s.size() + 1 > outSize) {
    out[0] = 0;
    return false;
  }
  memcpy(out, s.c_str(), s.size() + 1);
  return true;
}

int Resolve(const char *name, char *out, size_t outSize, bool forWrite) {
  if (out && outSize) out[0] = 0;
  if (!name || !*name) return 0;
  std::string norm = Normalise(name);
  std::string real;
  if (Exists(norm)) {
    real = norm;
  } else if (!ResolveWalk(norm, forWrite, &real)) {
    return 0;
  }
  return CopyOut(real, out, outSize) ? 1 : 0;
}

}  // namespace

int PathResolve(const char *name, char *out, size_t outSize) { return Resolve(name, out, outSize, false); }

int PathResolveForWrite(const char *name, char *out, size_t outSize) {
  if (!name || !*name) {
    if (out && outSize) out[0] = 0;
    return 0;
  }
  size_t len = strlen(name);
  if (name[len - 1] == '/' || name[len - 1] == '\\') {
    if (out && outSize) out[0] = 0;
    return 0;
  }
  return Resolve(name, out, outSize, true);
}

FILE *PathFopen(const char *name, const char *mode) {
  if (!name || !mode) {
    errno = EINVAL;
    return NULL;
  }
  bool creates = strchr(mode, 'w') || strchr(mode, 'a');
  std::vector<char> real(strlen(name) * 2 + 4096);
  int ok = creates ? PathResolveForWrite(name, real.data(), real.size())
                   : PathResolve(name, real.data(), real.size());
  if (!ok) {
    errno = ENOENT;
    return NULL;
  }
  // glibc opens a folder for reading and only the reads fail; refuse it here
  // so that a folder named like a content file reads as missing.
  struct stat st;
  if (stat(real.data(), &st) == 0 && S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return NULL;
  }
  return fopen(real.data(), mode);
}

int PathIsRegularFile(const char *path) {
  struct stat st;
  return path && stat(path, &st) == 0 && S_ISREG(st.st_mode) ? 1 : 0;
}

int PathNameEqNoCase(const char *a, const char *b) {
  for (; *a && *b; a++, b++) {
    int ca = (unsigned char)*a, cb = (unsigned char)*b;
    if (ca >= 'A' && ca <= 'Z') ca += 'a' - 'A';
    if (cb >= 'A' && cb <= 'Z') cb += 'a' - 'A';
    if (ca != cb) return 0;
  }
  return *a == *b;
}
