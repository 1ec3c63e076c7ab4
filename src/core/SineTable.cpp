#include <cmath>
#include <new>

#include "core/Video.h"

// The single-precision value of pi/180, used as a double: the rotated blitters
// were tuned against the table this factor gives.
static const double kDegToRad = 0.01745329238474369;

int SinTableInit(void) {
  VideoState *v = VideoGet();
  if (!v->sinTable) {
    v->sinTable = new (std::nothrow) int[SIN_TABLE_SIZE];
    if (!v->sinTable) return 0;
  }
  int *t = v->sinTable;
  for (int i = 0; i < SIN_TABLE_SIZE; i++) t[i] = (int)(std::sin((double)i * 0.125 * kDegToRad) * 1024.0);
  t[0] = 0;
  t[720] = 1024;
  t[1440] = 0;
  t[2160] = -1024;
  t[2880] = 0;
  return 1;
}

void SinTableFree(void) {
  VideoState *v = VideoGet();
  delete[] v->sinTable;
  v->sinTable = nullptr;
}

const int *SinTable(void) { return VideoGet()->sinTable; }
