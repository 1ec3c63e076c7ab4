// The scan formats of value lists. Each conversion scans what is left of the
// text and adds 1 when it converted, 0 when it did not and -1 when the text
// was already used up, so callers can tell "10" from "10," by the sum.
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "core/StrUtil.h"
#include "core/TxtParse.h"

namespace {

enum { SCAN_WORD_MAX = 255, SCAN_NUMBER_MAX = 127 };

void SkipBlanks(const char **p) {
  while (**p && CharIsSpace((unsigned char)**p)) (*p)++;
}

// A number limited by the conversion's width is parsed from a copy, so the
// library reader cannot look past the width.
struct NumberSource {
  char buf[SCAN_NUMBER_MAX + 1];
  const char *start;
};

void NumberSourceInit(NumberSource *ns, const char *p, int width) {
  if (width <= 0) {
    ns->start = p;
    return;
  }
  int n = 0;
  if (width > SCAN_NUMBER_MAX) width = SCAN_NUMBER_MAX;
  while (n < width && p[n]) {
    ns->buf[n] = p[n];
    n++;
  }
  ns->buf[n] = 0;
  ns->start = ns->buf;
}

int ScanInteger(const char **p, int base, int isUnsigned, int isLong, int width, va_list *ap) {
  SkipBlanks(p);
  if (!**p) return -1;
  NumberSource ns;
  NumberSourceInit(&ns, *p, width);
  char *end = NULL;
  int savedErrno = errno;
  long long sv = 0;
  unsigned long long uv = 0;
  if (isUnsigned)
    uv = strtoull(ns.start, &end, base);
  else
    sv = strtoll(ns.start, &end, base);
  errno = savedErrno;
  if (end == ns.start) return 0;
  *p += end - ns.start;
  // Out-of-range values keep their low bits, as the C library's scanner does.
  if (isUnsigned) {
    if (isLong)
      *va_arg(*ap, unsigned long *) = (unsigned long)uv;
    else
      *va_arg(*ap, unsigned *) = (unsigned)uv;
  } else {
    if (isLong)
      *va_arg(*ap, long *) = (long)sv;
    else
      *va_arg(*ap, int *) = (int)sv;
  }
  return 1;
}

int ScanFloat(const char **p, int isDouble, int width, va_list *ap) {
  SkipBlanks(p);
  if (!**p) return -1;
  NumberSource ns;
  NumberSourceInit(&ns, *p, width);
  char *end = NULL;
  int savedErrno = errno;
  double dv = 0;
  float fv = 0;
  if (isDouble)
    dv = strtod(ns.start, &end);
  else
    fv = strtof(ns.start, &end);
  errno = savedErrno;
  if (end == ns.start) return 0;
  *p += end - ns.start;
  if (isDouble)
    *va_arg(*ap, double *) = dv;
  else
    *va_arg(*ap, float *) = fv;
  return 1;
}

int ScanWord(const char **p, int width, va_list *ap) {
  SkipBlanks(p);
  if (!**p) return -1;
  if (width <= 0) width = SCAN_WORD_MAX;
  char *dst = va_arg(*ap, char *);
  int n = 0;
  while (n < width && **p && !CharIsSpace((unsigned char)**p)) {
    dst[n++] = **p;
    (*p)++;
  }
  dst[n] = 0;
  return 1;
}

int ScanChars(const char **p, int width, va_list *ap) {
  if (!**p) return -1;
  if (width <= 0) width = 1;
  char *dst = va_arg(*ap, char *);
  for (int n = 0; n < width && **p; n++) {
    dst[n] = **p;
    (*p)++;
  }
  return 1;
}

}  // namespace

int TxtParseScanValuesV(const char *text, const char *fmt, va_list ap) {
  if (!text || !fmt || !*text || !*fmt) return 0;
  va_list args;
  va_copy(args, ap);
  const char *p = text;
  const char *f = fmt;
  int sum = 0;
  while (*f) {
    if (CharIsSpace((unsigned char)*f)) {
      SkipBlanks(&p);
      f++;
      continue;
    }
    if (*f != '%' || f[1] == '%') {
      // Literal characters (the ',' of a list) must follow at once.
      if (*f == '%') f++;
      if (*p != *f) break;
      p++;
      f++;
      continue;
    }
    f++;
    int width = 0;
    while (CharIsDigit((unsigned char)*f)) {
      if (width < 100000) width = width * 10 + (*f - '0');
      f++;
    }
    int isLong = 0;
    if (*f == 'l') {
      isLong = 1;
      f++;
    }
    int r;
    switch (*f) {
      case 'd':
        r = ScanInteger(&p, 10, 0, isLong, width, &args);
        break;
      case 'i':
        r = ScanInteger(&p, 0, 0, isLong, width, &args);
        break;
      case 'o':
        r = ScanInteger(&p, 8, 1, isLong, width, &args);
        break;
      case 'u':
        r = ScanInteger(&p, 10, 1, isLong, width, &args);
        break;
      case 'x':
        r = ScanInteger(&p, 16, 1, isLong, width, &args);
        break;
      case 'e':
      case 'f':
      case 'g':
        r = ScanFloat(&p, isLong, width, &args);
        break;
      case 's':
        r = ScanWord(&p, width, &args);
        break;
      case 'c':
        r = ScanChars(&p, width, &args);
        break;
      default:
        // Not a conversion of ours: nothing more can be read safely.
        r = 0;
        break;
    }
    sum += r;
    if (r != 1) break;
    f++;
  }
  va_end(args);
  return sum;
}

int TxtParseScanValues(const char *text, const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int r = TxtParseScanValuesV(text, fmt, ap);
  va_end(ap);
  return r;
}
