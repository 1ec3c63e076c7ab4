#include "core/Coord.h"

void CoordMapRect(CoordTransform *out, const CoordSpace *from, const CoordSpace *to) {
  float scale = from->width != 0.0f ? to->width / from->width : 1.0f;
  out->xScale = scale;
  out->yScale = scale;
  out->xOffset = to->centreX - scale * from->centreX;
  out->yOffset = to->centreY - scale * from->centreY;
}
