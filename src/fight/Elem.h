// Display elements: explods, sparks, dust and the parts of the life bars and
// screens. So far this holds the element definitions that screens and the
// fight screen read from their keys.
#pragma once

struct TxtParseFile;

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
