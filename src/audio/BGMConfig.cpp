// The [Music] group: which music subsystems to use, in order, with their
// extensions and options.
#include <cstdlib>
#include <cstring>
#include <string>

#include "audio/BGM.h"
#include "core/Containers.h"
#include "core/StrUtil.h"
#include "core/TxtParse.h"

namespace {

char *Dup(const std::string &s) {
  char *p = (char *)malloc(s.size() + 1);
  if (p) memcpy(p, s.c_str(), s.size() + 1);
  return p;
}

void FreeEntry(PluginConfig *e) {
  free(e->name);
  free(e->file);
  free(e->extensions);
  StrMapFree(e->options);
  memset(e, 0, sizeof *e);
}

// "name" or "name, file" -> 1 with the entry's texts, 0 on allocation failure.
// An empty name leaves e->name NULL.
int SplitPluginValue(const char *value, PluginConfig *e) {
  // Only the first comma splits, so later ones stay in the file text. "abc , x.so" gives name
  // "abc" and file "x.so", while "abc," gives an empty file text rather than NULL.
  const char *comma = strchr(value, ',');
  std::string name = comma ? std::string(value, (size_t)(comma - value)) : std::string(value);
  while (!name.empty() && CharIsSpace((unsigned char)name.back())) name.pop_back();
  // Nothing has been allocated yet, so the caller can drop the entry without freeing it.
  if (name.empty()) return 1;
  if (!(e->name = Dup(name))) return 0;
  if (comma) {
    const char *f = comma + 1;
    while (*f && CharIsSpace((unsigned char)*f)) f++;
    if (!(e->file = Dup(f))) return 0;
  }
  return (e->options = StrMapNew()) != NULL;
}

// The returned pointer lasts only until the next append, because realloc may move the array; the
// parser renews cur at each plugin line.
PluginConfig *AppendEntry(BGMPluginConfig *list) {
  if (list->count == list->capacity) {
    int cap = list->capacity ? list->capacity * 2 : 8;
    // A failed realloc leaves the old array in list->entries, so the caller can still free the
    // whole list.
    PluginConfig *p = (PluginConfig *)realloc(list->entries, (size_t)cap * sizeof *p);
    if (!p) return NULL;
    list->entries = p;
    list->capacity = cap;
  }
  PluginConfig *e = &list->entries[list->count++];
  memset(e, 0, sizeof *e);
  return e;
}

}  // namespace

BGMPluginConfig *BGMParsePluginConfig(TxtParseFile *file) {
  if (!file) return NULL;
  BGMPluginConfig *list = (BGMPluginConfig *)calloc(1, sizeof *list);
  if (!list) {
    OutOfMemoryFlagSet(1);
    return NULL;
  }
  PluginConfig *cur = NULL;  // the entry the following lines belong to
  char key[256], value[256];
  TxtParseRewindGroup(file);
  for (;;) {
    if (!TxtParseNextKeyValue(file, key, value)) {
      // A false result is either the end of the group or a line that gave no pair; groupEnd tells
      // them apart.
      if (file->groupEnd) break;
      continue;
    }
    if (StrEqNoCase(key, "plugin")) {
      PluginConfig tmp = {};
      if (!SplitPluginValue(value, &tmp)) {
        FreeEntry(&tmp);
        goto oom;
      }
      cur = NULL;
      if (!tmp.name) continue;  // an empty name skips the entry and its lines
      // tmp owns its texts and options until they are copied into the new slot, so a failed append
      // must free them here; the list does not hold them yet.
      if (!(cur = AppendEntry(list))) {
        FreeEntry(&tmp);
        goto oom;
      }
      *cur = tmp;
      continue;
    }
    // Lines before the first entry or after a skipped one have no owner, and an empty value sets
    // nothing.
    if (!cur || !value[0]) continue;
    if (!cur->extensions && StrEqNoCase(key, "extensions")) {
      if (!(cur->extensions = Dup(value))) goto oom;
    } else if (!StrMapSet(cur->options, key, value)) {
      goto oom;
    }
  }
  return list;

oom:
  BGMFreePluginConfig(list);
  OutOfMemoryFlagSet(1);
  return NULL;
}

void BGMFreePluginConfig(BGMPluginConfig *list) {
  if (!list) return;
  for (int i = 0; i < list->count; i++) FreeEntry(&list->entries[i]);
  free(list->entries);
  free(list);
}
