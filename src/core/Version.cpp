#include "core/Version.h"

#include <cstring>

#include "core/StrUtil.h"

namespace {

// Read from the digits rather than through a float: 2.29 * 100 is 228.99...
// in binary and would pack a fraction of 28. A major of majorLimit or more
// would not fit its byte: 0.
int NumericVersion(const char *text, int majorLimit) {
  if (!VersionIsNumeric(text)) return 0;
  const char *c = text;
  int major = 0;
  for (; CharIsDigit((unsigned char)*c); c++) {
    major = major * 10 + (*c - '0');
    if (major >= majorLimit) return 0;
  }
  int d1 = 0, d2 = 0;
  if (*c == '.') {
    c++;
    if (CharIsDigit((unsigned char)*c)) {
      d1 = *c++ - '0';
      if (CharIsDigit((unsigned char)*c)) d2 = *c - '0';
    }
  }
  return (int)(((unsigned)major << 24) | ((unsigned)d1 << 16) | ((unsigned)(d1 * 10 + d2) << 8));
}

// latest 0: no limit.
int DateVersion(const char *text, int latest) {
  int packed = VersionParseDateTriple(text);
  if (latest && packed > latest) return 0;
  return packed > 0x1000000 ? packed - 0x1000000 : 0;
}

}  // namespace

int VersionIsNumeric(const char *text) {
  if (!text || !text[0]) return 0;
  for (const char *c = text; *c; c++)
    if (!CharIsDigit((unsigned char)*c) && *c != '.') return 0;
  return 1;
}

int VersionParseDate(const char *text) {
  if (!text) return 0;
  return strchr(text, ',') ? DateVersion(text, 0) : NumericVersion(text, 128);
}

int VersionParseProduct(const char *text) {
  if (!text) return 0;
  return strchr(text, ',') ? DateVersion(text, 20090900) : NumericVersion(text, 100);
}
