// Storyboards: scripted cut-scenes read from a text-definition file (a sprite
// file, sounds, fonts, actions and a run of scenes, each with a background,
// 100 layers of animations and text, timed sounds, music, fades and a clear
// colour), played by their own frame loop until the last scene ends or a
// player cancels.
#pragma once

#include "audio/BGMSpec.h"
#include "graphics/scene/AnimPlayer.h"

struct SlotTable;
struct SpriteSet;
struct SoundSet;
struct Font;
struct AnimSet;
struct BGSet;
struct TxtParseFile;

enum {
  STORYBOARD_LAYERS = 100,
  STORYBOARD_SOUNDS = 100,
  STORYBOARD_FONTS = 10,
  STORYBOARD_SOUND_GROW = 10,
  STORYBOARD_PATH_SIZE = 512
};

// Layer kinds; a layer that names neither an action nor a text is empty.
#define STORYBOARD_LAYER_LIST(X)   \
  X(STORYBOARD_LAYER_ANIM, "anim") \
  X(STORYBOARD_LAYER_TEXT, "text") \
  X(STORYBOARD_LAYER_EMPTY, "empty")
enum StoryboardLayerKind {
#define STORYBOARD_LAYER_CODE(name, text) name,
  STORYBOARD_LAYER_LIST(STORYBOARD_LAYER_CODE)
#undef STORYBOARD_LAYER_CODE
      STORYBOARD_LAYER_COUNT
};
extern const char *const StoryboardLayerKindNames[STORYBOARD_LAYER_COUNT];

struct StoryboardLayer {
  int kind;  // StoryboardLayerKind
  int offsetX, offsetY;
  int startTime;  // 0
  int endTime;    // -1 = never
  int actionNo;
  char *text;  // owned, NULL unless a text layer
  int font;    // 0..9, -1 none
  int bank;
  int align;      // 1 left, 0 centred, -1 right
  int r, g, b;    // 255 leaves the font's colours
  int textDelay;  // ticks per revealed character, 0 all at once
};

struct StoryboardSound {
  int group, number;
  int volume;  // added to 255, then held to 0..100 by the channel
  int pan;
  int startTime;
};

struct StoryboardScene {
  BGMSpec music;    // path joined to the storyboard's folder; "" none
  int musicChange;  // the music stops (and this scene's starts) at scene time 0
  int fadeInTime, fadeInColour;
  int fadeOutTime, fadeOutColour;
  int clearColour[3];  // red -1 = none
  int hasWindow;
  int windowX1, windowY1, windowX2, windowY2;
  BGSet *bg;  // owned, or NULL
  StoryboardLayer layers[STORYBOARD_LAYERS];
  SlotTable *sounds;  // StoryboardSound keyed (0, sound number)
  int layerAllX, layerAllY;
  int endTime;
};

struct StoryboardPlayback {
  int active;
  AnimPlayer players[STORYBOARD_LAYERS];  // on the storyboard's actions and sprites
  int visible[STORYBOARD_LAYERS];
  int sceneTime;  // ticks in the current scene
  int frameCount;
  int scene;  // current scene index
};

struct Storyboard {
  SlotTable *scenes;  // StoryboardScene keyed (0, scene index), in file order
  int sceneCount;
  SpriteSet *sprites;  // owned
  SoundSet *sounds;    // owned, or NULL
  Font *fonts[STORYBOARD_FONTS];
  int fontOwned[STORYBOARD_FONTS];
  AnimSet *anims;  // owned, NULL when the file has no actions
  char folder[STORYBOARD_PATH_SIZE];
  StoryboardPlayback playback;
  int startScene;
  float offsetX, offsetY;  // screen pixels
  float scaleX, scaleY;
};

// Plays the storyboard file to its end or until a player cancels; a missing or bad file is only logged.
void StoryboardPlay(const char *path);
// Reads the file and its folder -> storyboard, or NULL with LibErrorText set.
Storyboard *StoryboardLoadFile(const char *path);
// Requires [SceneDef] ("Can't access group %s"), then StoryboardParse.
Storyboard *StoryboardLoad(TxtParseFile *file, const char *folder);
// Builds the storyboard from a read file, files named in it found from folder -> it, or NULL
// with LibErrorText set and nothing kept.
Storyboard *StoryboardParse(TxtParseFile *file, const char *folder);
// Draw scale; a value of 0 or less becomes 1.0.
void StoryboardSetScale(Storyboard *sb, float scaleX, float scaleY);
// Playback back to the start scene, time 0, no layer visible, active; posts a music stop.
void StoryboardReset(Storyboard *sb);
// One tick of playback -> 1 once the last scene has ended, else 0.
int StoryboardTick(Storyboard *sb);
// Sets the global colour effect for the current scene's fade (nothing outside a fade).
void StoryboardApplyFade(Storyboard *sb);
// Draws the current scene into the drawing target.
void StoryboardDraw(Storyboard *sb);
// Posts a music stop and frees the storyboard with all it owns; NULL does nothing.
void StoryboardFree(Storyboard *sb);
// Frees what the storyboard owns and the record, without touching the music.
void StoryboardFreeData(Storyboard *sb);
// Bytes of the first count characters of UTF-8 text: continuation bytes and the ideographic
// space (E3 80 80) do not count, and the prefix never ends inside a character.
int TextPrefixLength(const char *text, int count);
// Bytes of a text layer's text shown at scene time t (after the tick), -1 while it is not shown.
int StoryboardTextLength(const StoryboardLayer *layer, int t);
// The uniform scale and centring offsets (screen pixels) of a w x h storyboard in a game area.
void StoryboardFit(int w, int h, int gameWidth, int gameHeight, float *scale, float *offsetX, float *offsetY);
