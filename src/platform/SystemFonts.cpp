/*
 * Finds a font file by walking folder trees. A lookup strips the folder part from the requested
 * name, takes a copy of the root list under the lock and searches without holding it, so replacing
 * the roots meanwhile affects only later lookups. The first match ends the search.
 */
#include "platform/SystemFonts.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/PathResolve.h"

namespace {

std::mutex rootsLock;
std::vector<std::string> customRoots;
bool useCustomRoots = false;

// Deep enough for any font tree; also ends a loop of linked folders.
const int kMaxDepth = 8;

bool Search(const std::string &folder, const char *name, int depth, std::string *found) {
  // A root has depth 0, so folders down to depth 8 are read and deeper ones are skipped.
  if (depth > kMaxDepth) return false;
  DIR *d = opendir(folder.c_str());
  if (!d) return false;
  std::vector<std::string> entries;
  while (struct dirent *e = readdir(d)) {
    if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) entries.emplace_back(e->d_name);
  }
  closedir(d);
  std::sort(entries.begin(), entries.end());
  // Files of this folder before those of its sub-folders.
  std::vector<std::string> folders;
  for (const std::string &n : entries) {
    const std::string p = folder + "/" + n;
    struct stat st;
    // stat follows links, so a linked font or folder counts as its target, while a dangling link
    // is passed over.
    if (stat(p.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      folders.push_back(p);
    } else if (S_ISREG(st.st_mode) && PathNameEqNoCase(n.c_str(), name)) {
      *found = p;
      return true;
    }
  }
  for (const std::string &p : folders)
    if (Search(p, name, depth + 1, found)) return true;
  return false;
}

std::vector<std::string> Roots() {
  std::lock_guard<std::mutex> guard(rootsLock);
  if (useCustomRoots) return customRoots;
  std::vector<std::string> roots = {"/usr/share/fonts", "/usr/local/share/fonts"};
  const char *home = getenv("HOME");
  if (home && *home) roots.push_back(std::string(home) + "/.local/share/fonts");
  return roots;
}

}  // namespace

int SystemFontsFind(const char *file, char *out, size_t outSize) {
  if (out && outSize) out[0] = '\0';
  if (!file || !out || outSize == 0) return 0;
  // "Fonts\a.ttf" leaves name at "a.ttf"; a trailing separator leaves it empty, and the lookup
  // then fails.
  const char *name = file;
  for (const char *p = file; *p; p++)
    if (*p == '/' || *p == '\\') name = p + 1;
  if (!*name) return 0;
  for (const std::string &root : Roots()) {
    std::string found;
    if (Search(root, name, 0, &found)) {
      // The terminator needs a byte too: a path of 20 characters needs outSize 21. A match that
      // does not fit ends the lookup without trying later roots.
      if (found.size() >= outSize) return 0;
      memcpy(out, found.c_str(), found.size() + 1);
      return 1;
    }
  }
  return 0;
}

void SystemFontsSetRoots(const char *const *roots) {
  std::lock_guard<std::mutex> guard(rootsLock);
  customRoots.clear();
  useCustomRoots = roots != nullptr;
  for (; roots && *roots; roots++) customRoots.emplace_back(*roots);
}
