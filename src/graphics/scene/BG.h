// Layered, scripted backgrounds of stages, screens and storyboards.
#pragma once

#include <cstdint>

struct SlotTable;
struct TxtParseFile;
struct AnimSet;
struct AnimPlayer;
struct SpriteSet;

// Each code with its value and its name in stage files; BGLoad's tables come from the same list.
#define BG_LAYER_LIST(X)                                     \
  X(BG_LAYER_NORMAL, 0, "normal")                            \
  X(BG_LAYER_PARALLAX, 1, "parallax")                        \
  X(BG_LAYER_HIDDEN, 2, "hidden") /* kept but never drawn */ \
  X(BG_LAYER_ANIM, 3, "anim")                                \
  X(BG_LAYER_DUMMY, 10, "dummy")
enum BGLayerType {
#define BG_LAYER_CODE(name, value, text) name = value,
  BG_LAYER_LIST(BG_LAYER_CODE)
#undef BG_LAYER_CODE
};

// The name of a layer type code, or NULL for an unknown code.
const char *BGLayerTypeName(int type);

#define BG_CTRL_LIST(X)            \
  X(BG_CTRL_NULL, 0, "null")       \
  X(BG_CTRL_VISIBLE, 1, "visible") \
  X(BG_CTRL_ENABLE, 2, "enable")   \
  X(BG_CTRL_POSSET, 3, "posset")   \
  X(BG_CTRL_VELSET, 4, "velset")   \
  X(BG_CTRL_POSADD, 5, "posadd")   \
  X(BG_CTRL_VELADD, 6, "veladd")   \
  X(BG_CTRL_ANIM, 8, "anim")       \
  X(BG_CTRL_SINX, 11, "sinx")      \
  X(BG_CTRL_SINY, 12, "siny")      \
  X(BG_CTRL_DUMMY, 20, "dummy")
enum BGCtrlType {
#define BG_CTRL_CODE(name, value, text) name = value,
  BG_CTRL_LIST(BG_CTRL_CODE)
#undef BG_CTRL_CODE
};

// The name of a controller type code, or NULL for an unknown code.
const char *BGCtrlTypeName(int type);
// The code of a controller type name (ignoring case), or -1.
int BGCtrlTypeFromName(const char *name);

enum { BG_CTRL_MAX_IDS = 10 };

// A float key that was not given.
constexpr float BG_UNSET = -3.4028235e38f;

struct BGLayer {
  int type;  // BGLayerType
  float startX, startY;
  float deltaX, deltaY;  // stored negated
  float velocityX, velocityY;
  int tileX, tileY;  // 0 once, 1 endless, n >= 2 n copies
  int tileSpacingX, tileSpacingY;
  int width, height;
  int hasWindow;
  int windowX1, windowX2, windowY1, windowY2;
  float windowDeltaX, windowDeltaY;
  int windowOffsetX, windowOffsetY;
  int trans, srcAlpha, dstAlpha;
  int mask;
  int layerNo;
  float scaleX, scaleY;
  float posX, posY;
  // parallax block
  int widthGiven;
  float yScaleStart;
  float yScaleDelta;     // stored negated
  float yFactor;         // vertical factor of the last position update
  float widthRatio;      // bottom width / top width
  int *rowWidths;        // one per sprite row
  uint8_t **rowBuffers;  // one per sprite row
  int ownsRows;
  int id;
  int enabled, visible;
  float ctrlOffsetX, ctrlOffsetY;
  float ctrlVelocityX, ctrlVelocityY;
  int positionLink;
  float sinAmplitudeX, sinAmplitudeY, sinPeriodX, sinPeriodY, sinTimeX, sinTimeY;
  AnimPlayer *player;  // anim layers
  int actionNo;
  int spriteSlot;
  int stageFlag;  // set by BGMarkLayers
};

struct BGController {
  int ids[BG_CTRL_MAX_IDS];  // ended by -1; ids[0] -1 = every layer
  int idCount;
  int eventID;
  int type;  // BGCtrlType
  int startTime, endTime, loopTime;
  int value;
  float x, y, phase;  // x or amplitude, y or period, phase
  int timer;
};

struct BGSet {
  float cameraX, cameraY;
  int windowShiftX;
  int bgTime;
  AnimSet *anims;
  int ownsAnims;
  SpriteSet *sprites;
  int ownsSprites;
  SlotTable *layers;  // BGLayer keyed (0, index)
  BGController *controllers;
  int controllerCount;
  int clearColour[3];  // red -1 = none
  int currentClearColour[3];
  int stageFlag;
};

// Reads the groups of prefix from a parsed file; NULL with LibErrorText on failure.
BGSet *BGLoad(TxtParseFile *file, const char *folder, const char *prefix, SpriteSet *defaultSprites,
              AnimSet *defaultAnims);
// Empty set with room for layerCapacity layers and no clear colour; NULL on out of memory.
BGSet *BGSetCreate(int layerCapacity);
// Frees the set, its layers' row tables and players, owned actions and sprites; NULL does nothing.
void BGSetFree(BGSet *set);
// Adds a sprite layer (not type 3) -> slot, or -1 with LibErrorText. delta is the file's "delta" (stored
// negated).
int BGAddStaticLayer(int type, BGSet *set, int index, float startX, float startY, float deltaX, float deltaY,
                     int trans, int src, int dst, int mask, int group, int number);
// Adds an anim layer playing actionNo -> slot, or -1.
int BGAddAnimLayer(BGSet *set, int index, float startX, float startY, float deltaX, float deltaY,
                   int actionNo);
// Builds a parallax layer's row widths and row buffers -> 1/0.
int BGInitParallax(int tileFlags, BGLayer *layer, BGSet *set, int topWidth, int bottomWidth,
                   float yScaleStart, float yScaleDelta, int widthGiven);
// Reads the controller groups of prefix -> 1/0 (LibErrorText).
int BGLoadControllers(const char *prefix, BGSet *set, TxtParseFile *file);
// The layer at that index, or NULL.
BGLayer *BGGetLayer(BGSet *set, int index);
// The first layer with that id, or NULL.
BGLayer *BGFindLayerById(BGSet *set, int id);
// Number of layers.
int BGLayerCount(const BGSet *set);
// Marks the set and its layers as a stage background.
void BGMarkLayers(BGSet *set);

// Sets every layer's draw scale.
void BGSetScale(BGSet *set, float scaleX, float scaleY);
// Shifts every layer window left by shiftX (a scaled screen drawn with an offset).
void BGSetWindowShift(BGSet *set, int shiftX);
// Places every layer for the camera.
void BGUpdatePositions(BGSet *set, float cameraX, float cameraY, float offsetX, float offsetY);
// One tick: controllers, animations, sine times, controller velocities.
void BGTick(BGSet *set);
// Applies the active controllers and advances their timers.
void BGRunControllers(BGSet *set);
// Back to the state after loading.
void BGReset(BGSet *set);
// Draws the layers of one pass (0 behind the players, clearing first; 1 in front).
void BGDraw(BGSet *set, int layerNo);
// Draws one layer.
void BGDrawLayer(BGLayer *layer, BGSet *set);
// Draws a tiled sprite layer.
void BGDrawTiled(BGSet *set, BGLayer *layer);
// Draws a tiled anim layer.
void BGDrawAnimTiled(BGLayer *layer);
// Draws a parallax layer row by row (nothing when its vertical scale at the camera is 0 or below).
void BGDrawParallax(BGLayer *layer, BGSet *set, float scaleX, float scaleY);
// The two row renderers: colour 0 left out, and every pixel written.
void BGDrawParallaxMasked(BGLayer *layer, BGSet *set, float scaleX, float scaleY);
void BGDrawParallaxOpaque(BGLayer *layer, BGSet *set, float scaleX, float scaleY);
