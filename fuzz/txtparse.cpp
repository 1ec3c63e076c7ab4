// Text-definition files come from content: read any bytes, then walk every
// group and line through the lookups, the value scanner and the rewrite.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/Stream.h"
#include "core/TxtParse.h"

namespace {

void ScanLine(const char *text, unsigned pick) {
  int i[4] = {0};
  float f[2] = {0};
  double d = 0;
  char word[256], ch[2];
  switch (pick % 7) {
    case 0: TxtParseScanValues(text, "%i,%i", &i[0], &i[1]); break;
    case 1: TxtParseScanValues(text, "%f,%f", &f[0], &f[1]); break;
    case 2: TxtParseScanValues(text, "%d,%d,%d", &i[0], &i[1], &i[2]); break;
    case 3: TxtParseScanValues(text, "%s %s", word, word); break;
    case 4: TxtParseScanValues(text, "%lf", &d); break;
    case 5: TxtParseScanValues(text, "%i , %i , %i , %i", &i[0], &i[1], &i[2], &i[3]); break;
    default: TxtParseScanValues(text, "%c%x %u %o", ch, (unsigned *)&i[0], (unsigned *)&i[1], (unsigned *)&i[2]); break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > (1u << 20)) return 0;
  std::vector<uint8_t> copy(data, data + size);
  MFstream *s = MFstreamOpenMem(copy.data(), (int)size);
  if (!s) return 0;
  TxtParseFile *f = TxtParseRead(s, size > 0 && (data[0] & 1));
  MFstreamClose(s);
  if (!f) return 0;

  TxtParseCountGroups(f, "statedef ");
  TxtParseGetValue(f, "name");
  unsigned pick = 0;
  while (const char *header = TxtParseNextGroup(f)) {
    char name[300];
    size_t n = strlen(header);
    if (n >= 2 && n - 2 < sizeof name) {
      memcpy(name, header + 1, n - 2);
      name[n - 2] = 0;
      // A later group of the same name finds the first one: walk on from
      // the group the walk is at.
      int at = f->groupNo;
      TxtParseFindGroup(f, name);
      TxtParseSelectGroup(f, at - 1);
    }
    char key[256], value[256];
    while (TxtParseNextKeyValue(f, key, value)) {
      ScanLine(value, pick++);
      int save = f->cursor;
      const char *v = TxtParseGetValue(f, key);
      if (v) ScanLine(v, pick++);
      free(TxtParseGetString(key, f));
      char small[16];
      TxtGetParamCopy(f, key, 15, small);
      TxtParseFindNextValue(f, key);
      TxtParseSetValue(f, key, "%d", (int)pick);
      f->cursor = save;
      f->groupEnd = 0;
    }
    TxtParseRewindGroup(f);
    for (const char *line = TxtParseFirstLine(f); line; line = TxtParseNextLine(f)) ScanLine(line, pick++);
    TxtParsePrevLine(f);
    TxtParsePrevLine(f);
  }
  TxtParseClose(f);
  return 0;
}
