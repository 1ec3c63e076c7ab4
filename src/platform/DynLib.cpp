/*
 * Wraps the dlopen family so that a failed open or lookup leaves its text in a per-thread buffer,
 * since dlerror hands a message out once and then forgets it. Opening and symbol lookup empty that
 * buffer first, so it reads as empty after a success; closing leaves it as it was. Two helpers
 * judge a library name and find the program's folder.
 */
#include "platform/DynLib.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

thread_local char t_error[512];

void NoteError(void) {
  const char *e = dlerror();
  snprintf(t_error, sizeof t_error, "%s", e ? e : "unknown loader error");
}

}  // namespace

DynLib *DynLibOpen(const char *path) {
  t_error[0] = 0;
  if (!path || !path[0]) {
    snprintf(t_error, sizeof t_error, "no library name");
    return NULL;
  }
  void *h = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!h) NoteError();
  return (DynLib *)h;
}

void *DynLibSymbol(DynLib *lib, const char *name) {
  t_error[0] = 0;
  if (!lib || !name) {
    snprintf(t_error, sizeof t_error, "no library or symbol name");
    return NULL;
  }
  // Drops any stale loader message, so that NoteError reports this lookup's own.
  dlerror();
  void *p = dlsym((void *)lib, name);
  if (!p) NoteError();
  return p;
}

void DynLibClose(DynLib *lib) {
  if (lib) dlclose((void *)lib);
}

const char *DynLibError(void) { return t_error; }

int DynLibIsBareName(const char *name) {
  if (!name || !name[0]) return 0;
  if (strchr(name, '/') || strchr(name, '\\')) return 0;
  return strcmp(name, ".") != 0 && strcmp(name, "..") != 0;
}

int DynLibProgramDir(char *out, size_t size) {
  if (!out || size == 0) return 0;
  out[0] = 0;
  char buf[4096];
  // readlink adds no terminator; the byte held back leaves room for it.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return 0;
  buf[n] = 0;
  char *slash = strrchr(buf, '/');
  if (!slash) return 0;
  *slash = 0;
  if (strlen(buf) + 1 > size) return 0;
  memcpy(out, buf, strlen(buf) + 1);
  return 1;
}
