// Hit attribute and hit flag texts: "SCA, NA, HP" and "MAF-" as bit sets.
#pragma once

// Attribute bits: state letters, then class x kind (normal/special/hyper x
// attack/throw/projectile).
enum {
  HITATTR_S = 1,
  HITATTR_C = 2,
  HITATTR_A = 4,
  HITATTR_NA = 8,
  HITATTR_SA = 16,
  HITATTR_HA = 32,
  HITATTR_NT = 64,
  HITATTR_ST = 128,
  HITATTR_HT = 256,
  HITATTR_NP = 512,
  HITATTR_SP = 1024,
  HITATTR_HP = 2048,
  HITATTR_ALL_STATES = 7,
  HITATTR_ALL_ATTACKS = 4088,
  HITATTR_ALL = 4095
};

// Hit flag bits of "hitflag" and "guardflag".
enum {
  HITFLAG_BASE = 2,  // may hit a player in a get-hit move type; "-" clears it
  HITFLAG_H = 4,
  HITFLAG_L = 8,
  HITFLAG_M = 12,
  HITFLAG_A = 16,
  HITFLAG_F = 32,
  HITFLAG_D = 64,
  HITFLAG_P = 128,
  HITFLAG_PLUS = 256
};

// Attribute bits of text (state letters, then ", XY" items), -1 when a state
// letter is invalid. A bad item ends the list keeping what came before;
// *end (may be NULL) gets where reading stopped.
int HitAttrParse(const char *text, const char **end);
// Hit flag bits of text: 2, plus each flag letter; "-" removes 2.
int HitFlagParse(const char *text);
