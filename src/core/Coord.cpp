/*
 * Fits one coordinate space onto another by a width-based scale and matching centres.
 */
#include "core/Coord.h"

void CoordMapRect(CoordTransform *out, const CoordSpace *from, const CoordSpace *to) {
  float scale = from->width != 0.0f ? to->width / from->width : 1.0f;
  out->xScale = scale;
  out->yScale = scale;
  // From width 320 (centre 159) to 640 (centre 319): scale 2, offset 319 - 2 * 159 = 1.
  out->xOffset = to->centreX - scale * from->centreX;
  out->yOffset = to->centreY - scale * from->centreY;
}

void CoordLocalSpace(CoordSpace *out, int width, int height) {
  if (width < 1) width = 1;
  if (height < 1) height = 1;
  out->width = (float)width;
  out->height = (float)height;
  out->aspect = out->height / out->width;
  out->centreX = (float)((width - 1) / 2);
  out->centreY = (float)((height - 1) / 2);
}
