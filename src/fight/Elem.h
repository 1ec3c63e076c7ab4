// Display elements: explods, sparks, dust and the parts of the life bars and
// screens, held in fixed-capacity lists, and the element definitions that
// screens and the fight screen read from their keys.
#pragma once

struct TxtParseFile;
struct SpriteSet;
struct AnimSet;
struct AnimPlayer;
struct DrawList;
struct Font;
struct Player;

enum { ELEM_TEXT_SIZE = 65 };  // 64 characters and a NUL

enum ElemDefKind {
  ELEMDEF_NONE = 0,
  ELEMDEF_ANIM = 1,
  ELEMDEF_SPRITE = 2,
  ELEMDEF_TEXT = 3,
  ELEMDEF_KIND_COUNT
};
extern const char *const ElemDefKindNames[ELEMDEF_KIND_COUNT];

// An element definition inside a screen or fight-screen block.
struct ElemDef {
  int kind;       // ElemDefKind
  int number;     // action number, sprite group or font number
  int subNumber;  // sprite number or font bank
  int align, red, green, blue;
  int displayTime;  // -2: the animation's length
  int offsetX, offsetY;
  int layer;
  int ownerId;
  int uniqueId;  // taken from a global counter at every parse
  int facing, vFacing;
  float scaleX, scaleY;
  char text[ELEM_TEXT_SIZE];  // escapes decoded
  const char *externalText;   // set by the screens; drawn instead of text
  int windowX1, windowX2, windowY1, windowY2;
  int textWrap;  // TextWrapMode
};

// Reads the element name's keys ("%s.spr", ".anim", ".font", ".text",
// ".displaytime", ".offset", ".facing", ".vfacing", ".layerno", ".scale",
// ".window", ".textwrap") from file's selected group into def: 1 (kind 0 when
// nothing defines it).
int ElemDefParse(const char *name, ElemDef *def, TxtParseFile *file);

enum ElemKind { ELEM_NONE = 0, ELEM_ANIM = 1, ELEM_SPRITE = 2, ELEM_TEXT = 3, ELEM_KIND_COUNT };
extern const char *const ElemKindNames[ELEM_KIND_COUNT];

enum { ELEM_LAYER_CHARS = 0, ELEM_LAYER_FRONT = 1, ELEM_LAYER_TOP = 2, ELEM_FLIP_H = 1, ELEM_FLIP_V = 2 };

// One slot of an element list.
struct Elem {
  int active;
  int kind;  // ElemKind
  int drawn;
  int ownerId;  // a player's unique id; 0 none
  int id;       // explod id or an ElemDef's unique id
  float x, y;
  float velX, velY;
  float accelX, accelY;
  int bindOffsetX, bindOffsetY;
  int pauseMoveTime, superMoveTime;  // -1 always
  int age;
  int removeTime;  // -1 never
  float scaleX, scaleY, effectScale;
  const float *bindX, *bindY;
  int posType;
  int bindTime;  // -1 forever, else ticks left
  int layer;
  int flip;    // ELEM_FLIP_*
  int world;   // position in the world, moves with the camera
  int shadow;  // 0 none, -1 the stage's colour, else a screen colour
  int removeOnGetHit;
  int ignoreHitPause;
  SpriteSet *ownPal;  // the slot's own-palette sprite view, kept across resets
  AnimPlayer *anim;   // kept across resets
  int blend;          // -1 default
  int alphaSrc, alphaDst;
  SpriteSet *sprites;
  int sprite;  // slot in sprites
  Font *font;
  int bank, align, red, green, blue;
  char text[ELEM_TEXT_SIZE];
  const char *externalText;
  int windowLeft, windowRight, windowTop, windowBottom;  // -1 none
  int textWrap;
};

struct ElemList {
  Elem *slots;
  int capacity;
  int count;
  DrawList *drawList;  // NULL: drawn directly
};

// New list of capacity slots drawing into drawList (or directly): the list, or
// NULL with the out-of-memory flag set.
ElemList *ElemListNew(int capacity, DrawList *drawList);
// Frees the list and its slots' players; NULL does nothing.
void ElemListFree(ElemList *list);
// Every slot inactive and its own-palette copy released; count 0.
void ElemListClear(ElemList *list);
// Clears the slot to its defaults and makes it active; its player and palette holder stay.
void ElemReset(Elem *e);
// Adds an animation element -> slot, or -1 (action missing or list full).
int ElemAddAnim(SpriteSet *sprites, int action, ElemList *list, AnimSet *anims, int ownPal);
// Adds a sprite element -> slot, or -1 (sprite missing or list full).
int ElemAddSprite(int group, int number, ElemList *list, SpriteSet *sprites);
// Adds a text element -> slot, or -1 (list full).
int ElemAddText(ElemList *list, const char *text, Font *font, int bank, int align, int red, int green,
                int blue);
// Marks slot index inactive without touching the count.
void ElemDeactivate(ElemList *list, int index);
// Removes slot index (count - 1).
void ElemRemove(ElemList *list, int index);
// First active slot with the id (-1 any) and owner -> index, or -1.
int ElemFindById(ElemList *list, int id, int ownerId);
// One tick of slot index.
void ElemTick(int index, ElemList *list);
// Ticks every active slot.
void ElemListTick(ElemList *list);
// Draws one element now (or queues an animation into its list's draw list).
void ElemDraw(Elem *e);
// Draws every active element of layer (-1 all) not drawn yet this frame.
void ElemListDrawLayer(ElemList *list, int layer);
// Marks every element undrawn for a new frame.
void ElemListNewFrame(ElemList *list);
// Draws the shadows and reflections of the elements that cast one.
void ElemListDrawShadows(ElemList *list);
// The shadow and reflection of one element.
void ElemDrawShadow(Elem *e);

// Removes the owner's elements with the id (-1 any).
void ExplodRemoveById(ElemList *list, int ownerId, int id);
// Removes the owner's elements flagged remove-on-get-hit.
void ExplodRemoveOnGetHit(ElemList *list, int ownerId);
// Sets the bind time of the owner's elements with the id (-1 any).
void ExplodSetBindTime(ElemList *list, int time, int id, int ownerId);
// Counts the owner's elements with the id (-1 any).
int ExplodCount(ElemList *list, int id, int ownerId);

// Instantiates def into list (found again by its unique id) -> slot, or -1.
int ElemDefSpawn(ElemList *list, const ElemDef *def, SpriteSet *sprites, AnimSet *anims, Font *const *fonts,
                 int x, int y);
// ElemDefSpawn into the fight screen's system list with its sources, then scaled.
int ElemDefSpawnFight(const ElemDef *def, int x, int y);
// ElemDefSpawnFight and ElemDrawOnce when layer is def's (or -1) -> slot or -1.
int ElemDefSpawnOnLayer(int layer, const ElemDef *def, int x, int y);
// Scales slot index of the system list by factor (images also by imageFactor).
void ElemScale(int index, float factor, float imageFactor);
// Ticks a new animation, draws it and removes a one-frame element -> index, or -1 when removed.
int ElemDrawOnce(ElemList *list, int index);
// A hit or guard spark of player p -> slot, or -1.
int SparkSpawn(int sparkNo, Player *p, int x, int y, int own, int flip, int guard);
// Landing dust under p every third round tick.
void DustSpawn(Player *p);
// Fight-effect action 120 at the world position (x, y) in the fight explod list, for the action's length,
// scaled by scale -> slot, or -1.
int DustSpawnAt(float x, float y, float scale);

// Formats template into out (size bytes, always terminated) substituting only
// %i (ints in order), %s (texts in order) and %%; anything else prints as it
// stands, and a conversion with no value left prints nothing.
void ElemFormatText(char *out, int size, const char *tmpl, const int *ints, int intCount,
                    const char *const *texts, int textCount);

// The values of an Explod or ModifyExplod controller, evaluated for the player.
// An int not given holds EXPLOD_UNSET (a float EXPLOD_UNSET_F), so a modify
// leaves that property unchanged.
// The fight's explod seams fill it from the compiled block (ExplodValuesEval).
enum { EXPLOD_UNSET = (-2147483647 - 1) };
#define EXPLOD_UNSET_F (-3.4028235e38f)
struct ExplodValues {
  int id, anim;
  int fightFx;  // the "F" prefix on anim
  int ownPal;
  int posType;  // 0 p1, 1 front, 2 back, 3 left, 4 right, 5 p2
  float pos[2], vel[2], accel[2];
  int random[2];
  int superMove, superMoveTime, pauseMoveTime, removeTime;
  float scale[2];
  int bindTime, sprPriority, onTop, facing, vFacing;
  int shadow[3];
  int removeOnGetHit, ignoreHitPause;
  int trans;  // a blend code
  int alpha[2];
};

// Every value unset (id -1 for a modify's "any").
void ExplodValuesClear(ExplodValues *v);
struct ExplodParams;
// Evaluates an Explod or ModifyExplod block for p into v (the block's markers read as unset).
void ExplodValuesEval(Player *p, const ExplodParams *b, ExplodValues *v);
// Creates an explod of p in the fight explod list -> slot, or -1.
int ExplodRun(Player *p, const ExplodValues *v);
// Applies v to every explod of p with v's id (-1 any).
void ModifyExplodRun(Player *p, const ExplodValues *v);
// Applies the given values to element e of p (modify: leave unset ones alone).
void ExplodApplyParams(Elem *e, Player *p, const ExplodValues *v, int modify);
