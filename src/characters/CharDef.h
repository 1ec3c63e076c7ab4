// Character definitions: the definition file with everything it names, the
// constants file as CharConstants, palette files, zipped characters and the
// release of a definition. One CharDef is shared by every player of the
// character and kept in the character cache.
#pragma once

#include <cstdint>

#include "core/Coord.h"
#include "core/Path.h"
#include "core/Version.h"

struct MFstream;
struct TxtParseFile;
struct SlotTable;
struct SpriteSet;
struct AnimSet;
struct SoundSet;

enum {
  CHAR_NAME_SIZE = 48,     // 47 characters and the terminator
  CHAR_QUOTE_COUNT = 100,  // "victory0" .. "victory99"
  CHAR_PAL_COUNT = 12,     // "pal1" .. "pal12"
  CHAR_VERSION_1_0 = VERSION_1_0,
  CHAR_INT_PERSIST_MAX = 60,
  CHAR_FLOAT_PERSIST_MAX = 40
};

// ---- commands (filled by the command-file loader) ------------------------

struct CmdElem {
  int key;    // input bits with the element-only bits
  int flags;  // bit 0: strict (">")
};

struct Cmd {
  CmdElem *elements;  // owned
  int elementCount;
  int time;        // ticks from the first element's entry to the last's
  int bufferTime;  // ticks the label stays set
  int label;
  int kind;  // 1 ordinary, 2 recovery
};

struct CmdSet {
  Cmd *cmds;     // owned
  char **names;  // one owned name per command; freed once the states are compiled
  int count;
  int nextLabel;  // the label counter as loading left it
};

// ---- state definitions (filled by the state-file compiler) ---------------

struct StateDefTable {
  SlotTable *states;  // StateDef records keyed by state number, in load order
};

// ---- learned AI (filled by the learned-AI file reader) -------------------

enum { AI_LEARNED_BLOCK_SIZE = 256 };

struct AiLearnTables {
  SlotTable *ground;                       // AiLearnRecord, standing and crouching moves (80)
  SlotTable *air;                          // AiLearnRecord, air moves (40)
  uint8_t learned[AI_LEARNED_BLOCK_SIZE];  // the base-state hurt-box extents
};

// ---- constants -----------------------------------------------------------

// 88 words in a fixed order: the const trigger reads word i by index, so
// fields may not be reordered.
struct CharConstants {
  int32_t life;  // 0
  int32_t power;
  int32_t attack;
  int32_t attackZWidthFront;
  int32_t attackZWidthBack;
  int32_t airJuggle;  // 5
  int32_t attackDist;
  int32_t projAttackDist;
  int32_t defence;
  float fallDefenceMul;  // 100 / (fall.defence_up + 100)
  int32_t liedownTime;   // 10
  float xscale;
  float yscale;
  int32_t groundBack;
  int32_t groundFront;
  int32_t airBack;  // 15
  int32_t airFront;
  int32_t height;
  int32_t projDoScale;
  int32_t headPosX;
  int32_t headPosY;  // 20
  int32_t midPosX;
  int32_t midPosY;
  int32_t shadowOffset;
  float walkFwd;
  float walkBack;  // 25
  float walkUp;
  float walkDown;
  float runFwdX;
  float runFwdY;
  float runBackX;  // 30
  float runBackY;
  float runDownX;
  float runDownY;
  float runUpX;
  float runUpY;  // 35
  float jumpY;
  float jumpNeuX;
  float jumpFwdX;
  float jumpBackX;
  float jumpUpX;  // 40
  float jumpDownX;
  float runJumpY;
  float runJumpFwdX;
  float runJumpBackX;
  float runJumpUpX;  // 45
  float runJumpDownX;
  int32_t airJumpNum;
  int32_t airJumpHeight;
  float airJumpY;
  float airJumpNeuX;  // 50
  float airJumpFwdX;
  float airJumpBackX;
  float airJumpUpX;
  float airJumpDownX;
  float yaccel;  // 55
  float standFriction;
  float crouchFriction;
  int32_t sparkNo;
  int32_t guardSparkNo;
  int32_t koEcho;  // 60
  int32_t drawOffsetX;
  int32_t drawOffsetY;
  int32_t intPersistIndex;
  int32_t floatPersistIndex;
  float airGetHitGroundRecoverX;  // 65
  float airGetHitGroundRecoverY;
  float airGetHitAirRecoverMulX;
  float airGetHitAirRecoverMulY;
  float airGetHitAirRecoverAddX;
  float airGetHitAirRecoverAddY;  // 70
  float airGetHitAirRecoverBack;
  float airGetHitAirRecoverFwd;
  float airGetHitAirRecoverUp;
  float airGetHitAirRecoverDown;
  float standFrictionThreshold;  // 75
  float crouchFrictionThreshold;
  float airGetHitGroundLevel;
  float airGetHitGroundRecoverGroundThreshold;
  float airGetHitGroundRecoverGroundLevel;
  float airGetHitAirRecoverThreshold;  // 80
  float airGetHitAirRecoverYaccel;
  float airGetHitTripGroundLevel;
  float downBounceOffsetX;
  float downBounceOffsetY;
  float downBounceYaccel;  // 85
  float downBounceGroundLevel;
  float downFrictionThreshold;
};

enum { CHAR_CONST_COUNT = 88 };
static_assert(sizeof(CharConstants) == CHAR_CONST_COUNT * 4, "CharConstants is 88 words");

// Word types of CharConstants, by index.
enum CharConstType { CHAR_CONST_INT = 0, CHAR_CONST_FLOAT = 1, CHAR_CONST_TYPE_COUNT };
extern const char *const CharConstTypeNames[CHAR_CONST_TYPE_COUNT];
// The const trigger's name ("data.life", ...) and the CharConstType of word
// i; NULL and -1 out of range.
const char *CharConstName(int i);
int CharConstType(int i);

// Word i as an int (floats truncated) or as a float; 0 out of range.
int CharConstGetInt(const CharConstants *c, int i);
float CharConstGetFloat(const CharConstants *c, int i);
// Index of the const trigger name (ignoring case), or -1.
int CharConstFindName(const char *name);

// ---- the definition ------------------------------------------------------

struct CharDef {
  char name[CHAR_NAME_SIZE];
  char displayName[CHAR_NAME_SIZE];
  char author[CHAR_NAME_SIZE];
  CoordSpace localCoord;    // "localcoord", at least 1 x 1
  CoordTransform coordMap;  // local units onto the game area
  int versionDate;          // packed "versiondate"
  int version;              // packed "tovakversion", 0 when absent
  int selectIndex;          // the cache slot this definition belongs to
  CharConstants constants;
  CmdSet cmds;
  StateDefTable *states;
  SpriteSet *sprites;
  AnimSet *anims;
  double volumeScale;         // percent, [Data] "volumescale"
  SoundSet *sounds;           // NULL when sound is off or the key is absent
  char aiFile[PATH_MAX_LEN];  // the learned-AI file; "" when none is accepted
  AiLearnTables ai;
  char *quotes[CHAR_QUOTE_COUNT];
  int quoteCount;
  int exprTriggerCount;  // expressions compiled on trigger lines
  int exprCount;         // expressions compiled in total
};

// What character loading reads of the game; the front end fills one at
// start-up (GameVars::charLoad) and hands it down.
struct CharLoadSettings {
  CoordSpace gameCoord;  // the game area
  int soundOn;           // 1 while the sound device is open
};

// The sound layer sits beside the characters: the front end hands down its
// sound file reader (a container at the stream's position -> set or NULL with
// ErrorText set) and the set's free function. Without a reader a character's
// sound file is not read; set both before the precache thread starts.
typedef SoundSet *(*CharSoundReadFn)(MFstream *stream);
typedef void (*CharSoundFreeFn)(SoundSet *sounds);
void CharSetSoundHooks(CharSoundReadFn read, CharSoundFreeFn free);

// The learned-AI file reader (path, tables -> 1, or 0: no message when the
// file does not open). The fight installs it at start-up, before any
// character loads; without one, characters load no learned data.
typedef int (*CharAiLoadFn)(const char *path, AiLearnTables *tables);
void CharSetAiLoader(CharAiLoadFn fn);

// Loads the definition defName of the character at path (a folder, or a zip
// archive by its extension) -> the definition, or NULL with ErrorText set.
CharDef *CharLoad(const CharLoadSettings *game, const char *path, const char *defName);
// Reads the definition file at the stream's position and everything it names
// -> the definition, or NULL with ErrorText set (nothing is left allocated).
CharDef *CharLoadDef(const CharLoadSettings *game, const char *path, MFstream *stream);
// Fills def->constants (and the volume scale and quotes) from a parsed
// constants file -> 1, or 0 with ErrorText set.
int CharLoadConstants(const CharLoadSettings *game, CharDef *def, TxtParseFile *file);
// Opens, parses and appends the common states file at path -> 1/0.
int CharLoadCommonStates(const char *path, CharDef *def);
// Frees the definition and everything it owns; NULL does nothing.
void CharFreeDef(CharDef *def);

// The constants' scaled-default factor: (integer game width / 320) /
// coordinate scale.
float CharDefaultScale(const CharLoadSettings *game, const CharDef *def);
