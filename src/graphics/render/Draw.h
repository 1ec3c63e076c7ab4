// Clipping and drawing primitives on the current drawing target. Every colour
// is an RGB565 value passed through the global colour effect; every coordinate
// is inclusive and clipped to the clip rectangle.
#pragma once

// Sets the clip from two x edges and two y edges, each pair in either order, held inside the target.
void DrawSetClip(int x1, int y1, int y2, int x2);
// Sets the clip from a window in coordinates scaled by (scaleX, scaleY) to screen pixels.
void DrawSetClipScaled(float x1, float y1, float x2, float y2, float scaleX, float scaleY);

// Fills the whole target (not only the clip) with colour.
void DrawClear(int colour);
// Writes one pixel (8-, 16- or 32-bit target).
void DrawPixel(int x, int y, int colour);
// Inverts one 16-bit pixel (XOR 0xFFFF).
void DrawInvertPixel(int x, int y);
// Draws a clipped line between two points (ends truncated to integers).
void DrawLine(float x1, float y1, float x2, float y2, int colour);

// Horizontal span x1..x2 on row y, and its saturating add and floored subtract forms.
void DrawHLine(int x1, int x2, int y, int colour);
void DrawHLineAdd(int x1, int x2, int y, int colour);
void DrawHLineSub(int x1, int x2, int y, int colour);
// Vertical span y1..y2 in column x, and its add and subtract forms.
void DrawVLine(int y1, int y2, int x, int colour);
void DrawVLineAdd(int y1, int y2, int x, int colour);
void DrawVLineSub(int y1, int y2, int x, int colour);

// Rectangle outline between x1..x2 and y1..y2.
void DrawRect(int x1, int x2, int y1, int y2, int colour);
// Additive outline; its four corners are added twice.
void DrawRectAdd(int x1, int x2, int y1, int y2, int colour);
// Filled rectangle: plain, saturating add, halve then add, floored subtract.
void DrawFillRect(int x1, int x2, int y1, int y2, int colour);
void DrawFillRectAdd(int x1, int x2, int y1, int y2, int colour);
void DrawFillRectHalfAdd(int x1, int x2, int y1, int y2, int colour);
void DrawFillRectSub(int x1, int x2, int y1, int y2, int colour);
