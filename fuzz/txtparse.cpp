// Text-definition files come from content: read any bytes, then walk every
// group and line through the lookups, the value scanner and the rewrite. With
// raw lines kept, the rewritten file is written back and every line that was
// not set must come back byte for byte.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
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
    case 0:
      TxtParseScanValues(text, "%i,%i", &i[0], &i[1]);
      break;
    case 1:
      TxtParseScanValues(text, "%f,%f", &f[0], &f[1]);
      break;
    case 2:
      TxtParseScanValues(text, "%d,%d,%d", &i[0], &i[1], &i[2]);
      break;
    case 3:
      TxtParseScanValues(text, "%s %s", word, word);
      break;
    case 4:
      TxtParseScanValues(text, "%lf", &d);
      break;
    case 5:
      TxtParseScanValues(text, "%i , %i , %i , %i", &i[0], &i[1], &i[2], &i[3]);
      break;
    default:
      TxtParseScanValues(text, "%c%x %u %o", ch, (unsigned *)&i[0], (unsigned *)&i[1], (unsigned *)&i[2]);
      break;
  }
}

// Physical lines as the writer puts them out: split at '\n', none after a final one.
std::vector<std::string> SplitLines(const std::string &text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

void CheckWriteBack(TxtParseFile *f, const uint8_t *data, size_t size, const std::set<int> &setLines) {
  static const std::string path = "/tmp/tovak_fuzz_txt_" + std::to_string(getpid()) + ".cfg";
  if (!TxtParseWriteFile(f, path.c_str())) abort();
  std::string written;
  if (FILE *in = fopen(path.c_str(), "rb")) {
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, in)) > 0) written.append(buf, n);
    fclose(in);
  }
  unlink(path.c_str());
  const std::vector<std::string> before = SplitLines(std::string((const char *)data, size));
  const std::vector<std::string> after = SplitLines(written);
  if (before.size() != after.size()) abort();
  for (size_t i = 0; i < before.size(); i++)
    if (!setLines.count((int)i) && before[i] != after[i]) abort();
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
  std::set<int> setLines;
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
      const int kept = TxtParseFindKeyLine(f, key);
      if (TxtParseSetValue(f, key, "%d", (int)pick) == 1 && f->raw && kept >= 0)
        setLines.insert(f->raw->map[kept]);
      f->cursor = save;
      f->groupEnd = 0;
    }
    TxtParseRewindGroup(f);
    for (const char *line = TxtParseFirstLine(f); line; line = TxtParseNextLine(f)) ScanLine(line, pick++);
    TxtParsePrevLine(f);
    TxtParsePrevLine(f);
  }
  if (f->raw) CheckWriteBack(f, data, size, setLines);
  TxtParseClose(f);
  return 0;
}
