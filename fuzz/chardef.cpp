// Character definition and constants files come from content. The input is a
// definition file, then a line ";;;" and a constants file. The constants are
// read on their own, then the definition loads from a folder in which every
// file it names as "c.*" holds the constants text.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "characters/CharDef.h"
#include "core/Stream.h"
#include "core/TxtParse.h"

namespace {

std::string gDir;

void WriteText(const std::string &name, const std::string &text) {
  FILE *f = fopen((gDir + "/" + name).c_str(), "wb");
  if (!f) return;
  fwrite(text.data(), 1, text.size(), f);
  fclose(f);
}

TxtParseFile *ParseText(std::string &text) {
  MFstream *s = MFstreamOpenMem(text.data(), (int)text.size());
  if (!s) return nullptr;
  TxtParseFile *f = TxtParseRead(s, 0);
  MFstreamClose(s);
  return f;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  char tmpl[] = "/tmp/tovak-fuzz-chardef-XXXXXX";
  if (!mkdtemp(tmpl)) abort();
  gDir = tmpl;
  // The status log goes into the same folder.
  if (chdir(tmpl) != 0) abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > (1u << 16)) return 0;
  std::string in((const char *)data, size);
  size_t cut = in.find("\n;;;\n");
  std::string def = in.substr(0, cut), cns = cut == std::string::npos ? std::string() : in.substr(cut + 5);
  CharLoadSettings game{};
  game.gameCoord = CoordSpace{640.0f, 480.0f, 0.75f, 319.0f, 239.0f};

  std::string cnsCopy = cns;
  if (TxtParseFile *f = ParseText(cnsCopy)) {
    CharDef *d = (CharDef *)calloc(1, sizeof(CharDef));
    if (d) {
      d->coordMap.xScale = d->coordMap.yScale = size ? (float)(data[0] % 4) : 1.0f;
      CharLoadConstants(&game, d, f);
      CharFreeDef(d);
    }
    TxtParseClose(f);
  }

  for (const char *name : {"c.cns", "c.cmd", "c.st", "c.air", "c.act"}) WriteText(name, cns);
  MFstream *s = MFstreamOpenMem(def.data(), (int)def.size());
  if (s) {
    CharFreeDef(CharLoadDef(&game, gDir.c_str(), s));
    MFstreamClose(s);
  }
  return 0;
}
