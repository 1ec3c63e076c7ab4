// Triggers: the named game values an expression reads. A compiled trigger is
// one TrigNode token in an Expr, preceded by its inline argument tokens.
#pragma once

#include <cstdint>

#include "characters/script/Expr.h"

struct CharDef;
struct Player;
struct SlotTable;

// Redirection kinds.
enum TrigRedirKind {
  TRIG_REDIR_NONE = 0,
  TRIG_REDIR_PARENT = 1,
  TRIG_REDIR_ROOT = 2,
  TRIG_REDIR_HELPER = 3,
  TRIG_REDIR_TARGET = 4,
  TRIG_REDIR_PARTNER = 5,
  TRIG_REDIR_ENEMY = 6,
  TRIG_REDIR_ENEMYNEAR = 7,
  TRIG_REDIR_PLAYERID = 8,
  TRIG_REDIR_COUNT
};
extern const char *const TrigRedirNames[TRIG_REDIR_COUNT];

// Trigger codes. Codes no name produces have no meaning.
enum TrigCode {
  TRIG_CODE_TIME = 0,
  TRIG_CODE_ANIMTIME = 1,
  TRIG_CODE_ANIMELEM = 2,
  TRIG_CODE_ANIM = 3,
  TRIG_CODE_POS = 4,
  TRIG_CODE_SCREENPOS = 5,
  TRIG_CODE_VEL = 6,
  TRIG_CODE_TIMEMOD = 7,
  TRIG_CODE_P2DIST = 8,
  TRIG_CODE_P2BODYDIST = 9,
  TRIG_CODE_P2LIFE = 10,
  TRIG_CODE_FRONTEDGEDIST = 11,  // extra 1: from the body
  TRIG_CODE_BACKEDGEDIST = 12,
  TRIG_CODE_LIFE = 15,
  TRIG_CODE_LIFEMAX = 16,
  TRIG_CODE_POWER = 17,
  TRIG_CODE_POWERMAX = 18,
  TRIG_CODE_ALIVE = 19,
  TRIG_CODE_COMMAND = 20,
  TRIG_CODE_AILEVEL = 25,
  TRIG_CODE_HITCOUNT = 30,
  TRIG_CODE_UNIQHITCOUNT = 31,
  TRIG_CODE_MOVEHIT = 32,
  TRIG_CODE_MOVEGUARDED = 33,
  TRIG_CODE_MOVECONTACT = 34,
  TRIG_CODE_MOVEREVERSED = 35,
  TRIG_CODE_INGUARDDIST = 36,
  TRIG_CODE_STATENO = 40,
  TRIG_CODE_PREVSTATENO = 41,
  TRIG_CODE_P2STATENO = 42,
  TRIG_CODE_STATETYPE = 43,
  TRIG_CODE_P2STATETYPE = 44,
  TRIG_CODE_MOVETYPE = 45,
  TRIG_CODE_P2MOVETYPE = 46,
  TRIG_CODE_CTRL = 47,
  TRIG_CODE_HITDEFATTR = 48,
  TRIG_CODE_RANDOM = 51,
  TRIG_CODE_NUMPROJ = 60,
  TRIG_CODE_PROJHIT = 62,  // 62..64 with the projectile id in extra
  TRIG_CODE_PROJGUARDED = 63,
  TRIG_CODE_PROJCONTACT = 64,
  TRIG_CODE_NAME = 90,  // 90..94: name, p2name, p3name, p4name, authorname
  TRIG_CODE_P2NAME = 91,
  TRIG_CODE_P3NAME = 92,
  TRIG_CODE_P4NAME = 93,
  TRIG_CODE_AUTHORNAME = 94,
  TRIG_CODE_NUMPARTNER = 95,
  TRIG_CODE_NUMENEMY = 96,
  TRIG_CODE_ID = 97,
  TRIG_CODE_FACING = 99,
  TRIG_CODE_HITFALL = 100,
  TRIG_CODE_HITSHAKEOVER = 101,
  TRIG_CODE_HITOVER = 102,
  TRIG_CODE_HITVEL = 103,
  TRIG_CODE_HITPAUSETIME = 104,
  TRIG_CODE_CANRECOVER = 105,
  TRIG_CODE_PALNO = 107,
  TRIG_CODE_WINPERFECT = 108,
  TRIG_CODE_WIN = 109,  // win kind in extra: -1 any, 1 KO, 3 time over
  TRIG_CODE_LOSE = 110,
  TRIG_CODE_DRAWGAME = 111,
  TRIG_CODE_MATCHOVER = 112,
  TRIG_CODE_GAMETIME = 113,
  TRIG_CODE_ROUNDNO = 114,
  TRIG_CODE_ROUNDSTATE = 115,
  TRIG_CODE_MATCHNO = 116,
  TRIG_CODE_ROUNDSEXISTED = 117,
  TRIG_CODE_TEAMSIDE = 120,
  TRIG_CODE_TEAMMODE = 121,
  TRIG_CODE_ISHOMETEAM = 122,
  TRIG_CODE_NUMEXPLOD = 150,
  TRIG_CODE_NUMTARGET = 160,
  TRIG_CODE_GETHITVAR = 180,
  TRIG_CODE_CONST = 181,
  TRIG_CODE_STAGEVAR = 182,
  TRIG_CODE_TICKSPERSECOND = 190,
  TRIG_CODE_ISHELPER = 201,
  TRIG_CODE_NUMHELPER = 202,
  TRIG_CODE_PARENTDIST = 203,
  TRIG_CODE_ROOTDIST = 204,
  TRIG_CODE_STANDBY = 205,
  TRIG_CODE_GAMEWIDTH = 210,
  TRIG_CODE_GAMEHEIGHT = 211,
  TRIG_CODE_PI = 300,
  TRIG_CODE_E = 301,
  TRIG_CODE_IFELSE = 305,
  TRIG_CODE_LOG = 310,
  TRIG_CODE_FUNC_FIRST = 320,  // 320..351 take one inline argument
  TRIG_CODE_SIN = 320,
  TRIG_CODE_COS = 321,
  TRIG_CODE_TAN = 322,
  TRIG_CODE_ASIN = 323,
  TRIG_CODE_ACOS = 324,
  TRIG_CODE_ATAN = 325,
  TRIG_CODE_EXP = 326,
  TRIG_CODE_LN = 327,
  TRIG_CODE_ABS = 328,
  TRIG_CODE_FLOOR = 329,
  TRIG_CODE_CEIL = 330,
  TRIG_CODE_ANIMELEMTIME = 331,
  TRIG_CODE_ANIMEXIST = 332,
  TRIG_CODE_SELFANIMEXIST = 333,
  TRIG_CODE_PLAYERIDEXIST = 334,
  TRIG_CODE_ISHELPER_ID = 335,
  TRIG_CODE_NUMHELPER_ID = 336,
  TRIG_CODE_PROJHITTIME = 337,
  TRIG_CODE_PROJGUARDEDTIME = 338,
  TRIG_CODE_PROJCONTACTTIME = 339,
  TRIG_CODE_NUMPROJID = 340,
  TRIG_CODE_NUMEXPLOD_ID = 341,
  TRIG_CODE_NUMTARGET_ID = 342,
  TRIG_CODE_VAR = 343,
  TRIG_CODE_FVAR = 344,
  TRIG_CODE_SYSVAR = 345,
  TRIG_CODE_SYSFVAR = 346,
  TRIG_CODE_PROJCANCELTIME = 347,
  TRIG_CODE_ANIMELEMNO = 348,
  TRIG_CODE_CONST240P = 349,
  TRIG_CODE_CONST480P = 350,
  TRIG_CODE_CONST720P = 351,
  TRIG_CODE_FUNC_LAST = 351,
  TRIG_CODE_COND = 400
};

// What follows a trigger's name in the text.
enum TrigSyntax {
  TRIG_SYNTAX_NONE = 0,    // nothing more
  TRIG_SYNTAX_AXIS,        // x / y (z before version 1.0)
  TRIG_SYNTAX_FUNC,        // (a[, b[, c]]) compiled inline
  TRIG_SYNTAX_COND,        // (c, a, b) kept in the node
  TRIG_SYNTAX_OPT_FUNC,    // with "(" directly after the name: the one-argument form
  TRIG_SYNTAX_NAMED,       // (varname) of gethitvar, const, stagevar
  TRIG_SYNTAX_ANIMELEM,    // = n [, cmp]
  TRIG_SYNTAX_TIMEMOD,     // = d, cmp
  TRIG_SYNTAX_PROJ,        // prefix + id, = v [, cmp]
  TRIG_SYNTAX_COMMAND,     // = "name"
  TRIG_SYNTAX_STATETYPE,   // = S/C/A/L
  TRIG_SYNTAX_MOVETYPE,    // = I/A/H
  TRIG_SYNTAX_HITDEFATTR,  // = attr
  TRIG_SYNTAX_STRING,      // = "text"
  TRIG_SYNTAX_TEAMMODE,    // = single/simul/turns
  TRIG_SYNTAX_WIN,         // prefix + ko/time
  TRIG_SYNTAX_LOSE,
  TRIG_SYNTAX_COUNT
};
extern const char *const TrigSyntaxNames[TRIG_SYNTAX_COUNT];

// One row of the trigger table; rows stand in code order.
struct TrigName {
  const char *name;
  int code;
  int syntax;  // TrigSyntax
  int floatResult;
  int extra;   // body flag of the edge distances; the one-argument code of TRIG_SYNTAX_OPT_FUNC
  int prefix;  // > 0: the name is a prefix of this many characters
};
enum { TRIG_NAME_COUNT = 120 };
extern const TrigName TrigNames[TRIG_NAME_COUNT];
// The row of a trigger name (exact names first, then prefixes), or NULL.
const TrigName *TrigNameFind(const char *name);
// The first name of a code ("?" for none).
const char *TrigCodeName(int code);

// gethitvar names in index order.
enum { TRIG_GETHITVAR_COUNT = 36, TRIG_GETHITVAR_ZOFF = 16 };
struct TrigHitVarName {
  const char *name;
  int floatResult;
};
extern const TrigHitVarName TrigHitVarNames[TRIG_GETHITVAR_COUNT];
// Index of a gethitvar name (lower case), or -1.
int TrigHitVarFind(const char *name);
// 1 for the const words multiplied by the coordinate scale, by word index.
extern const unsigned char TrigConstScaled[];
// stagevar sub-variables.
enum {
  TRIG_STAGEVAR_NAME = 0,
  TRIG_STAGEVAR_DISPLAYNAME = 1,
  TRIG_STAGEVAR_AUTHOR = 4,
  TRIG_STAGEVAR_NAMES = 3  // rows of TrigStageVarNames
};
struct TrigStageVarName {
  const char *name;
  int index;
  int isString;
};
extern const TrigStageVarName TrigStageVarNames[TRIG_STAGEVAR_NAMES];
// The row of a stagevar name (lower case), or NULL.
const TrigStageVarName *TrigStageVarFind(const char *name);

// Own comparisons of a node.
enum {
  TRIG_CMP_EQ = 0,
  TRIG_CMP_NE = 1,
  TRIG_CMP_GT = 2,
  TRIG_CMP_GE = 3,
  TRIG_CMP_LT = 4,
  TRIG_CMP_LE = 5,
  TRIG_CMP_CC = 10,  // [a,b]
  TRIG_CMP_CO = 11,  // [a,b)
  TRIG_CMP_OC = 12,  // (a,b]
  TRIG_CMP_OO = 13,  // (a,b)
  TRIG_CMP_COUNT
};
// The comparisons as written ("" for codes no comparison has).
extern const char *const TrigCompareNames[TRIG_CMP_COUNT];

// "cond" keeps its three expressions in the node's data.
enum { TRIG_COND_EXPRS = 3 };

// One compiled trigger, owned by the Expr whose token points to it. Nothing
// in a node changes after compiling.
struct TrigNode {
  Expr redirArg;    // id or index of the redirection; an inline default when none was written
  int code;         // trigger code
  int redirKind;    // TrigRedirKind
  int compare;      // own comparison: 0 =, 1 !=, 2 >, 3 >=, 4 <, 5 <=, 10 [a,b], 11 [a,b), 12 (a,b], 13 (a,b)
  int floatResult;  // 1 when the trigger yields a float
  int arg;          // first comparison operand, or the trigger's selector
  int arg2;         // upper bound of an interval comparison
  int extra;        // element - 1, divisor, win kind, projectile id, body flag, sub-variable
  int expected;     // the value after "=" of the projectile-contact family
  float farg, farg2;  // float forms of the comparison operands
  void *data;         // the compared string, or "cond"'s Expr[3]; owned by the node
};

// Reads the trigger at text (redirection, name, arguments) and writes its
// argument tokens, then its trigger token, within room -> their number, 0 on
// failure. *end gets the position after the trigger and any spaces.
int TrigCompile(const char *text, CharDef *def, ExprToken *values, uint8_t *kinds, int room,
                const char **end);
// Pops the trigger's inline arguments from the evaluation stack and pushes
// exactly one value for p.
void TrigEval(Player *p, const TrigNode *node);
// Frees the redirection argument, the data and the node; NULL does nothing.
void TrigFree(TrigNode *node);
// Deep copy of src into the zeroed dst; unknown data or no memory is fatal.
void trigcpy(const TrigNode *src, TrigNode *dst);
// Number of inline arguments of a trigger code: 1 for 320..351, 2 for
// "log", 3 for "ifelse", else 0.
int TrigFuncArity(int code);
// 1 when v passes the node's own comparison.
int TrigCompare(const TrigNode *node, int v);
// Reads the comparison at text into the node -> 1, 0 without a number.
int TrigParseCompare(const char *text, TrigNode *node, const char **end);
// Resolves the quoted command name at text (after "=" or "!=") into the
// node's label -> 1/0 with the messages set.
int TrigFindCommandLabel(const char *text, TrigNode *node, CharDef *def, const char **end);
// Inline arguments after "(" as descriptor says ("n:)": one, "nn:)" two,
// "nnn:)" three, closed by ")"), each compiled into values/kinds within room
// -> the number of arguments read; *count gets the tokens written.
int TrigParseArgsInline(const char *text, const char *descriptor, CharDef *def, const char **end,
                        ExprToken *values, uint8_t *kinds, int *count, int room);
// Three comma-separated expressions after "(" closed by ")" into out[3] ->
// the number of expressions read (3 on success).
int TrigParseArgBlock(const char *text, CharDef *def, const char **end, Expr *out);
// 1 for a "stagevar" node of a string sub-variable.
int TrigIsStringStageVar(const TrigNode *node);
// 1 when e holds for p: an int other than 0, a float other than 0.0;
// bottom is false; an evaluation error is fatal.
int TrigEvalLine(Player *p, const Expr *e);
// 1 when the controller fires: every "triggerall" line (group -1) holds and
// then every line of one group 0..groups-1 (lines keyed (group, index)).
int TrigArrayTest(Player *p, int groups, SlotTable *lines);
