// Stages: the stage definition file read into the stage block (names, camera
// limits, start positions, bounds, coordinate space, shadow, reflection and
// music), its layered background and the helper records of the match. The
// version words of stages and characters are core/Version.h.
#pragma once

#include <cstdint>

#include "audio/BGMSpec.h"
#include "core/Coord.h"
#include "core/Version.h"

struct BGSet;
struct PlayerSlots;

enum {
  STAGE_NAME_SIZE = 49,  // 48 characters and a NUL
  STAGE_PLAYERS = 4
};

// The settings read from the file; cleared at every load.
struct StageSettings {
  char name[STAGE_NAME_SIZE];
  char displayName[STAGE_NAME_SIZE];
  char author[STAGE_NAME_SIZE];
  int versionDate;  // version words
  int productVersion;
  int resetBg;
  // [Camera]
  int startX, startY;
  int boundLeft, boundRight, boundHigh, boundLow;
  int cutHigh, cutLow;
  int overdrawHigh, overdrawLow;
  float verticalFollow;
  int tension, floorTension;
  // [PlayerInfo], players 1 to 4 at index 0 to 3
  int playerStartX[STAGE_PLAYERS];
  int playerStartY[STAGE_PLAYERS];
  int playerStartZ[STAGE_PLAYERS];
  int playerFacing[STAGE_PLAYERS];
  int leftBound, rightBound;
  // [StageInfo] and [Bound]
  int autoTurn;
  float xScale, yScale;
  int hires;
  int screenRight, screenLeft;
  // [Shadow] and [Reflection]
  int shadowIntensity;
  uint16_t shadowColour;  // screen colour
  float shadowYScale;
  int shadowFadeRange[2];
  int reflectionIntensity;
  // local coordinates: width, height, height / width, (w - 1) / 2, (h - 1) / 2
  CoordSpace localCoord;
  CoordTransform toGame;  // local -> game coordinates; xScale is the stage scale
  BGMSpec music;
};

// The stage block with what the game keeps beside the settings.
// The match runner holds one (MatchFight) and fills StageLoadEnv.
struct Stage {
  StageSettings settings;
  int zOffset;            // game units
  int zOffsetConfigured;  // the copy the camera restores each frame
  int zOffsetLink;        // background layer id, -1 none
  BGSet *bg;
  int bgLoadTime;  // hundredths of a second
};

// What StageLoad takes from the game beyond the stage block.
struct StageLoadEnv {
  const char *path;      // the stage file
  CoordSpace gameCoord;  // the game area
  int musicEnabled;
  const char *forcedMusic;  // non-empty: the game flow's music replaces the stage's
  int musicForbidden;       // another music state keeps the stage's music from starting
  // Starts a music request: 1, or 0 with ErrorText set. NULL starts nothing.
  int (*musicStart)(const BGMSpec *req);
  PlayerSlots *slots;        // sized by "helpermax"; helper records go here (NULL skips)
  int *teamCurrentEntry[2];  // both sides' current team entry (NULL skips)
  int debugOn;
  int *debugPage;  // the slot the debug text shows (NULL skips)
};

// Reads env's stage into stage (freeing the previous background), starts its
// music, loads the background and prepares the helpers: 1, or 0 with ErrorText.
int StageLoad(Stage *stage, const StageLoadEnv *env);
// Loads the [BGdef] background of the stage file at path into stage->bg: 1, or 0
// with "\nBG error reading %s" appended to ErrorText.
int StageLoadBg(Stage *stage, const char *path);
// Frees the background; the settings stay.
void StageFree(Stage *stage);
// The palette-effect owner mask of helper slot n: word and bit (n - 1) % 32 in
// word (n - 1) / 32 + 1, so slots 33 to 64 use bit n - 33 of the third word.
void StageHelperPalFXMask(int slot, int *words, int wordCount);
