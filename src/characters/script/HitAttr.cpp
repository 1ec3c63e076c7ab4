/*
 * Turns hit attribute and hit flag texts into bit sets, ignoring letter case. HitAttrParse reads a
 * run of state letters, then walks the comma-separated items, where ClassOf and KindOf decode one
 * letter each and ItemBits places the result. An unknown state letter fails the whole text, but a
 * bad item only ends the list. HitFlagParse works apart from this and skips characters it does not
 * know. Both need a non-null text.
 */
#include "characters/script/HitAttr.h"

#include "core/StrUtil.h"

namespace {

int IsAsciiLetter(int ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'); }

const char *SkipSpaces(const char *s) {
  while (*s == ' ' || *s == '\t') s++;
  return s;
}

// Classes N, S, H from bit 0; "A" is all three (-2). -1 for no class.
int ClassOf(int ch) {
  switch (CharToLower(ch)) {
    case 'n':
      return 0;
    case 's':
      return 1;
    case 'h':
      return 2;
    case 'a':
      return -2;
    default:
      return -1;
  }
}

// Kinds attack, throw, projectile; -1 for no kind.
int KindOf(int ch) {
  switch (CharToLower(ch)) {
    case 'a':
      return 0;
    case 't':
      return 1;
    case 'p':
      return 2;
    default:
      return -1;
  }
}

// Bits of one class (or all, -2) and one kind (or all, -1).
int ItemBits(int cls, int kind) {
  // Each kind owns three bits from bit 3 up: "SA" is 2 << 3 = 16, and class "A" alone sets 56 +
  // 448 + 3584 = 4088.
  int classMask = cls == -2 ? 7 : 1 << cls;
  int bits = 0;
  for (int k = 0; k < 3; k++)
    if (kind < 0 || kind == k) bits |= classMask << (3 + 3 * k);
  return bits;
}

int EndsItem(int ch) { return !(IsAsciiLetter(ch) || CharIsDigit(ch) || ch == '_'); }

}  // namespace

int HitAttrParse(const char *text, const char **end) {
  const char *s = SkipSpaces(text);
  int bits = 0;
  for (; IsAsciiLetter(*s); s++) {
    switch (CharToLower(*s)) {
      case 's':
        bits |= HITATTR_S;
        break;
      case 'c':
        bits |= HITATTR_C;
        break;
      case 'a':
        bits |= HITATTR_A;
        break;
      default:
        if (end) *end = s;
        return -1;
    }
  }
  s = SkipSpaces(s);
  while (*s == ',') {
    const char *p = SkipSpaces(s + 1);
    int cls = ClassOf(p[0]);
    if (cls == -1) break;
    int kind = KindOf(p[1]);
    int len = kind >= 0 ? 2 : 1;
    // A lone class letter stands only before a space, "," or the end.
    if (kind >= 0 ? !EndsItem(p[len]) : !(p[1] == ' ' || p[1] == '\t' || p[1] == ',' || p[1] == '\0')) break;
    bits |= ItemBits(cls, kind);
    // s moves only past an accepted item, so after a break it still points at the comma before the
    // bad one.
    s = SkipSpaces(p + len);
  }
  if (end) *end = s;
  return bits;
}

int HitFlagParse(const char *text) {
  int bits = HITFLAG_BASE;
  for (const char *s = text; *s; s++) {
    switch (CharToLower(*s)) {
      case '+':
        bits |= HITFLAG_PLUS;
        break;
      case '-':
        // No flag letter contains this bit, so the place of "-" does not matter: "MAF-" and "-MAF"
        // both give 60.
        bits &= ~HITFLAG_BASE;
        break;
      case 'a':
        bits |= HITFLAG_A;
        break;
      case 'd':
        bits |= HITFLAG_D;
        break;
      case 'f':
        bits |= HITFLAG_F;
        break;
      case 'h':
        bits |= HITFLAG_H;
        break;
      case 'l':
        bits |= HITFLAG_L;
        break;
      case 'm':
        bits |= HITFLAG_M;
        break;
      case 'p':
        bits |= HITFLAG_P;
        break;
      default:
        break;
    }
  }
  return bits;
}
