// Coordinate spaces and the mapping of one onto another.
#pragma once

struct CoordSpace {
  float width;
  float height;
  float aspect;  // height / width
  float centreX;
  float centreY;
};

struct CoordTransform {
  float xScale;
  float yScale;
  float xOffset;
  float yOffset;
};

// One scale for both axes (to.width / from.width); offsets map from's centre
// onto to's centre. A zero from.width gives scale 1 and plain centring.
void CoordMapRect(CoordTransform *out, const CoordSpace *from, const CoordSpace *to);
// A "localcoord" space: width and height raised to at least 1, aspect height /
// width, centres (w - 1) / 2 and (h - 1) / 2 in integer division.
void CoordLocalSpace(CoordSpace *out, int width, int height);
