// The controllers over variables, targets, binds, the clipboard and the
// second half of SuperPause.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "characters/Player.h"
#include "characters/PlayerFight.h"
#include "characters/PlayerLookup.h"
#include "characters/script/SCtrl.h"
#include "characters/script/SCtrlBlock.h"
#include "characters/script/SCtrlExec.h"
#include "characters/script/SCtrlExecLocal.h"
#include "characters/script/StateRun.h"
#include "core/Containers.h"
#include "core/Log.h"
#include "core/Random.h"
#include "core/StrUtil.h"

namespace {

using sctrlexec::F;
using sctrlexec::I;

enum { CLIP_BUFFER = 4096 };
// Kinds as read from slot 3 by VarAssign. A value that matches none of the float or system kinds
// is treated as a plain int variable.
enum { VAR_KIND_INT = 0, VAR_KIND_FLOAT = 1, VAR_KIND_SYSINT = 3, VAR_KIND_SYSFLOAT = 4 };

// Writes into dst's variables (var/fvar/sysvar/sysfvar by kind); an index
// outside the array warns with msg and writes nothing.
void VarAssign(Player *warnTo, Player *dst, const SCtrlElem *c, int add, int parent) {
  // All expressions are evaluated for warnTo, while the write goes to dst; for the parent
  // controllers these are the helper and its parent. The value in slot 1 is read only after the
  // index has passed its check, so a rejected index leaves it unevaluated.
  int kind = I(warnTo, c, 3);
  int index = I(warnTo, c, 2);
  int isFloat = kind == VAR_KIND_FLOAT || kind == VAR_KIND_SYSFLOAT;
  int sys = kind == VAR_KIND_SYSINT || kind == VAR_KIND_SYSFLOAT;
  int count = sys ? PLAYER_SYSVAR_COUNT : isFloat ? PLAYER_FVAR_COUNT : PLAYER_VAR_COUNT;
  if (index < 0 || index >= count) {
    if (parent)
      WarnPlayer(warnTo, "set parentvar out of range");
    else if (sys)
      WarnPlayerf(warnTo, "set sysvar out of range (%i)", index);
    else
      WarnPlayerf(warnTo, "set var out of range (%i)", index);
    return;
  }
  if (isFloat) {
    float v = F(warnTo, c, 1);
    float *arr = sys ? dst->sysfvar : dst->fvar;
    arr[index] = add ? arr[index] + v : v;
  } else {
    int v = I(warnTo, c, 1);
    int *arr = sys ? dst->sysvar : dst->var;
    // The sum is made in unsigned arithmetic because signed overflow is undefined: 2147483647 plus
    // 1 wraps to -2147483648.
    arr[index] = add ? (int)((uint32_t)arr[index] + (uint32_t)v) : v;
  }
}

void VarRandom(Player *p, const SCtrlElem *c) {
  int index = I(p, c, 2);
  if (index < 0 || index >= PLAYER_VAR_COUNT) {
    WarnPlayerf(p, "randomized var out of range (%i)", index);
    return;
  }
  int64_t low = I(p, c, 1), high = I(p, c, 3);
  // Bounds may come in either order. Slots of 5 and 2 are swapped to the range 2 to 5, whose span
  // is 4; a draw of 7 then gives 7 % 4 + 2 = 5. Both ends can occur.
  if (low > high) {
    int64_t t = low;
    low = high;
    high = t;
  }
  int64_t span = high - low + 1;  // up to 2^32: kept in 64 bits
  p->var[index] = (int)((int64_t)RandNext() % span + low);
}

void VarRangeSet(Player *p, const SCtrlElem *c) {
  int isFloat = I(p, c, 4) != 0;
  int max = isFloat ? PLAYER_FVAR_COUNT - 1 : PLAYER_VAR_COUNT - 1;
  int first = I(p, c, 1), last = I(p, c, 2);
  // The range includes both ends, so 2 to 4 writes three variables. A range that is reversed or
  // reaches outside the array is refused whole, with nothing written.
  if (first < 0 || last > max || last < first) {
    WarnPlayerf(p, "set illegal var range (%i-%i)", first, last);
    return;
  }
  if (isFloat) {
    // Evaluated once before the loop, so a random expression gives the same value to the whole
    // range.
    float v = F(p, c, 3);
    for (int i = first; i <= last; i++) p->fvar[i] = v;
  } else {
    int v = I(p, c, 3);
    for (int i = first; i <= last; i++) p->var[i] = v;
  }
}

void ParentVar(Player *p, const SCtrlElem *c, const PlayerRelatives *rel, int add) {
  // A player that is not a helper is passed over in silence; only a helper whose parent is gone
  // gets the warning.
  if (!p->helper) return;
  if (!rel->parent) {
    WarnPlayer(p, add ? "no parent for parentvaradd" : "no parent for parentvarset");
    return;
  }
  VarAssign(p, rel->parent, c, add, 1);
}

// Targets the walk acts on: not guarding, and with the id when it is not -1.
template <typename Fn>
void ForTargets(Player *p, const SCtrlElem *c, int idSlot, Fn fn) {
  // Walks the whole capacity because slots can be empty in between. The callback runs inside the
  // walk, so what it does to the player or a target is visible to the tests and expressions of
  // later entries.
  SlotTable *t = p->targets;
  if (!t) return;
  for (int i = 0; i < t->capacity; i++) {
    TargetEntry *e = (TargetEntry *)SlotTableAt(t, i);
    if (!e || !e->target || e->target->guarding) continue;
    // Evaluated anew for each target, so an expression with random or changing parts can select
    // differently from one entry to the next.
    int id = I(p, c, idSlot);
    if (id != -1 && e->target->hitVars.chainId != id) continue;
    fn(e);
  }
}

// -1 and up pass through; anything lower warns and becomes 1.
int BindTime(Player *p, int time) {
  if (time < -1) {
    WarnPlayer(p, "set illegal target bindtime");
    return 1;
  }
  return time;
}

void TargetBind(Player *p, const SCtrlElem *c) {
  // Only the bind record in the target table is filled here; the target itself is not moved.
  // Offsets are truncated to whole game units.
  ForTargets(p, c, 3, [&](TargetEntry *e) {
    e->bindTime = BindTime(p, I(p, c, 1));
    e->bindX = TruncToIntSat(PlayerToGameUnits(p, F(p, c, 4)));
    e->bindY = TruncToIntSat(PlayerToGameUnits(p, F(p, c, 5)));
  });
}

void BindToTarget(Player *p, const SCtrlElem *c) {
  TargetEntry *first = nullptr;
  // The walk goes on after a match, but only the match in the lowest slot is kept.
  ForTargets(p, c, 3, [&](TargetEntry *e) {
    if (!first) first = e;
  });
  if (!first) return;
  Player *t = first->target;
  float ax = 0, ay = 0;
  float ts = PlayerOwnScale(t);
  // Picks the anchor on the target: 1 is its mid position, 2 its head position, and other values
  // its origin. The constants are scaled by the target's own scale, not the player's.
  switch (I(p, c, 2)) {
    case 1:
      ax = (float)TruncToIntSat((float)t->constants.midPosX * ts);
      ay = (float)TruncToIntSat((float)t->constants.midPosY * ts);
      break;
    case 2:
      ax = (float)TruncToIntSat((float)t->constants.headPosX * ts);
      ay = (float)TruncToIntSat((float)t->constants.headPosY * ts);
      break;
    default:
      break;
  }
  first->bindTime = BindTime(p, I(p, c, 1));
  float x = F(p, c, 4), y = F(p, c, 5);
  if (x != SCTRL_FLOAT_NONE) {
    // Offset and anchor are mirrored together by the target's facing. With a converted offset of
    // 10, an anchor of 5, facing -1 and the target at 200, the player lands at (10 + 5) * -1 + 200
    // = 185. An axis that was not given leaves the player's position on it alone.
    p->x = (PlayerToGameUnits(p, x) + ax) * (float)t->facing + t->x;
    first->bindX = TruncToIntSat(PlayerToGameUnits(p, x));
  }
  if (y != SCTRL_FLOAT_NONE) {
    p->y = PlayerToGameUnits(p, y) + ay + t->y;
    first->bindY = TruncToIntSat(PlayerToGameUnits(p, y));
  }
}

void TargetState(Player *p, const SCtrlElem *c) {
  ForTargets(p, c, 3, [&](TargetEntry *e) {
    StateOwnerRes res;
    PlayerStateGetOwnerRes(p, &res);
    // The target takes over the state owner obtained from p before its state is changed, so the
    // new state number is looked up under that owner. Binding after the change would use the
    // target's previous owner.
    PlayerStateBindOwner(e->target, &res);
    int v = I(p, c, 1);
    if (v < 0) {
      WarnPlayer(p, "attempted targetstate to negative");
      v = 0;
    }
    PlayerChangeState(e->target, v);
  });
}

void TargetVel(Player *p, const SCtrlElem *c, int add) {
  ForTargets(p, c, 3, [&](TargetEntry *e) {
    float x = F(p, c, 4), y = F(p, c, 5);
    // Setting starts from 0 and adding from the current velocity: with velX 2 and a converted
    // value of 3, the results are 3 and 5. An axis that was not given is untouched.
    if (x != SCTRL_FLOAT_NONE) e->target->velX = (add ? e->target->velX : 0) + PlayerToGameUnits(p, x);
    if (y != SCTRL_FLOAT_NONE) e->target->velY = (add ? e->target->velY : 0) + PlayerToGameUnits(p, y);
  });
}

void TargetFacing(Player *p, const SCtrlElem *c) {
  SlotTable *t = p->targets;
  if (!t) return;
  // Read once for all targets. A positive value gives them the player's facing, a negative one the
  // opposite, and 0 turns nobody. This walk does not use ForTargets, so guarding targets are
  // turned too and there is no id filter.
  int v = I(p, c, 1);
  for (int i = 0; i < t->capacity; i++) {
    TargetEntry *e = (TargetEntry *)SlotTableAt(t, i);
    if (!e || !e->target) continue;
    if ((v > 0 && e->target->facing != p->facing) || (v < 0 && e->target->facing == p->facing))
      PlayerTurn(e->target);
  }
}

// -1 keeps every target (as the other target controllers read -1 as any id).
void TargetDrop(Player *p, const SCtrlElem *c) {
  SlotTable *t = p->targets;
  if (!t) return;
  int exclude = I(p, c, 1), keepOne = I(p, c, 2);
  int kept = 0;
  for (int i = 0; i < t->capacity; i++) {
    TargetEntry *e = (TargetEntry *)SlotTableAt(t, i);
    if (!e) continue;
    // An entry stays if its chain id matches, and with keepOne only the first match stays. For
    // chain ids 3, 3 and 5 with exclude 3 and keepOne set, the first entry is kept and the other
    // two are removed. Entries without a target never match and are dropped.
    int match = e->target && (exclude == -1 || e->target->hitVars.chainId == exclude);
    if (match && !(keepOne && kept)) {
      kept++;
      continue;
    }
    SlotTableRemove(t, i);
  }
}

void Bind(Player *p, const SCtrlElem *c, Player *to, const char *missing) {
  if (!p->helper) return;
  if (!to) {
    WarnPlayer(p, missing);
    return;
  }
  int time = I(p, c, 1);
  if (time < -1) {
    WarnPlayer(p, "illegal helper bindtime");
    time = 1;
  }
  int facing = I(p, c, 2);
  if (facing < -1 || facing > 1) {
    WarnPlayer(p, "bind's facing param not +/-1 or 0");
    // Out of range values keep their sign: -5 becomes -1 and 4 becomes 1.
    facing = facing < 0 ? -1 : 1;
  }
  p->bind.time = time;
  p->bind.facingMode = facing;
  p->bind.offsetX = PlayerToGameUnits(p, F(p, c, 4));
  p->bind.offsetY = PlayerToGameUnits(p, F(p, c, 5));
  p->bind.to = to;
  // The bind stores pointers to the other player's position and facing, not copies, so later reads
  // see it move. That player must therefore stay at the same address for as long as the bind is in
  // use.
  p->bind.x = &to->x;
  p->bind.y = &to->y;
  p->bind.facing = &to->facing;
}

// Copies a validated conversion with every width and precision cut to the
// buffer's size, so content cannot ask the formatter for more.
void SafeSpec(const char *conv, int length, char *out, int size) {
  int o = 0;
  // The margin of 6 leaves room for the longest number written in one step, the four digits of
  // 4096, and the terminator. Width and precision are separate runs of digits, so each is capped
  // on its own.
  for (int i = 0; i < length && o < size - 6;) {
    if (conv[i] >= '0' && conv[i] <= '9' && i > 0) {
      long n = 0;
      while (i < length && conv[i] >= '0' && conv[i] <= '9') {
        // Growth stops once n reaches the limit, so a long run of digits cannot overflow. For
        // 99999, n stops at 9999 and is then cut to 4096.
        if (n < CLIP_BUFFER) n = n * 10 + (conv[i] - '0');
        i++;
      }
      if (n > CLIP_BUFFER) n = CLIP_BUFFER;
      o += snprintf(out + o, (size_t)(size - o), "%ld", n);
    } else {
      out[o++] = conv[i++];
    }
  }
  out[o] = 0;
}

void Append(char *out, int size, int *used, const char *text, int length) {
  // One byte is held back for the terminator. With size 10 and 7 bytes used, only 2 of 5 new
  // characters fit. A zero or negative length, or a full buffer, changes nothing.
  int room = size - 1 - *used;
  if (length > room) length = room;
  if (length <= 0) return;
  memcpy(out + *used, text, (size_t)length);
  *used += length;
  out[*used] = 0;
}

void Clipboard_(Player *p, const SCtrlElem *c, int append) {
  if (!p->clipboard) return;
  char *text = new char[CLIP_BUFFER];
  // The finished text is passed on as data, under "%s" when printing, so percent signs in it are
  // not read as conversions again.
  SCtrlFormatClipboard(p, c, text, CLIP_BUFFER);
  if (append)
    ClipboardAppendText(p->clipboard, text);
  else
    ClipboardPrint(p->clipboard, "%s", text);
  delete[] text;
}

void SuperPauseRest(Player *p, const SCtrlElem *c) {
  const SuperPauseParams *b = (const SuperPauseParams *)c->block;
  if (!b) return;
  PlayerFightState *fs = PlayerFightOf(p);
  fs->darken = ExprEvalInt(p, &b->darken, 1) != 0;
  // Copies as many bytes as the fight's mask holds, so the player's mask must be at least that
  // large.
  memcpy(fs->pauseMasks[1], p->palFXMask, sizeof fs->pauseMasks[1]);
  int pauseTime = fs->pauseTime[1];
  // The player may not move for longer than the pause lasts: with a pause of 30, a move time of 40
  // warns and becomes 0.
  if (p->pauseMoveTime[1] < 0 || p->pauseMoveTime[1] > pauseTime) {
    WarnPlayer(p, "set illegal supermovetime");
    p->pauseMoveTime[1] = 0;
  }
  int anim = ExprEvalInt(p, &b->anim, 1);
  // -1 means no spark; lower values warn and also give none.
  if (anim < -1) {
    WarnPlayer(p, "negative spark animno ignored");
  } else if (anim >= 0) {
    const PlayerGameView *v = PlayerGameViewOf(p);
    // The offset is corrected by the draw offset, mirrored by facing and scaled, and only then
    // moved to the player's place in view. The y line does the same without mirroring.
    float x = (PlayerToGameUnits(p, ExprEvalFloat(p, &b->pos[0])) - p->drawOffsetX) * (float)p->facing *
                  p->drawScale +
              p->screenX + CameraViewX(v);
    float y = (PlayerToGameUnits(p, ExprEvalFloat(p, &b->pos[1])) - p->drawOffsetY) * p->drawScale +
              p->screenY + CameraViewY(v);
    PlayerSeamCall(p, PLAYER_SEAM_SPARK_SPAWN, nullptr, (float)anim, (float)TruncToIntSat(x),
                   (float)TruncToIntSat(y), (float)b->animFightFx, (float)(p->facing == -1));
  }
  float mul = ExprEvalFloat(p, &b->p2DefMul);
  if (mul < 0) WarnPlayer(p, "negative p2defmul for SuperPause");
  // 0 quietly selects the fight's default multiplier, and a negative value does so after the
  // warning. The default may itself be 0, so the test below checks for 0 again before the
  // division.
  if (mul <= 0) mul = fs->superDefMul;
  if (mul != 1.0f && mul != 0.0f && p->targets)
    for (int i = 0; i < p->targets->capacity; i++) {
      TargetEntry *e = (TargetEntry *)SlotTableAt(p->targets, i);
      // Dividing lowers the target's multiplier for a factor above 1: a multiplier of 1 with
      // factor 2 becomes 0.5. Guarding targets are left out, as in ForTargets.
      if (e && e->target && !e->target->guarding) e->target->defenceMul /= mul;
    }
  PlayerSetPower(p, (p->power ? *p->power : 0) + ExprEvalInt(p, &b->powerAdd, 1));
  // Immunity is only ever raised here, to one tick more than the pause: a pause of 30 gives 31,
  // while a longer immunity already running is kept.
  if (ExprEvalInt(p, &b->unhittable, 1) && p->hitImmunity < pauseTime + 1) p->hitImmunity = pauseTime + 1;
  int group = ExprEvalInt(p, &b->soundGroup, 1);
  if (group != -1) {
    // Common sounds, and players without a definition, play at full volume of 100; other sounds
    // use the volume scale from the player's definition.
    float volume = b->soundCommon || !p->def ? 100.0f : (float)p->def->volumeScale;
    PlayerSeamCall(p, PLAYER_SEAM_SND_PLAY_AT, nullptr, (float)group,
                   (float)ExprEvalInt(p, &b->soundNumber, 1), (float)b->soundCommon, p->screenX, volume);
  }
}

}  // namespace

int SCtrlFormatClipboard(Player *p, const SCtrlElem *c, char *out, int size) {
  if (!out || size <= 0) return 0;
  out[0] = 0;
  const ClipFmt *f = (const ClipFmt *)c->block;
  if (!f) return 0;
  int used = 0;
  const char *text = f->text;
  int at = 0;
  for (int i = 0; i < f->count && i < CLIPFMT_MAX_CONVERSIONS; i++) {
    Append(out, size, &used, text + at, f->positions[i] - at);
    at = f->positions[i] + f->lengths[i];
    char conv[32];
    SafeSpec(text + f->positions[i], f->lengths[i], conv, (int)sizeof conv);
    int iv = 0;
    float fv = 0;
    int kind = ExprEval(p, &c->params[i], &iv, &fv);
    char piece[CLIP_BUFFER + 64];
    int n = 0;
    // The value is matched to the conversion before formatting, since a variadic call with the
    // wrong type is undefined. A float under an int conversion is printed with "%g", an int under
    // a float conversion is widened to double, and an expression without a value prints
    // "(bottom)".
    if (f->kinds[i] == CLIPFMT_PERCENT)
      n = snprintf(piece, sizeof piece, "%%");
    else if (kind == EXPR_EVAL_BOTTOM)
      n = snprintf(piece, sizeof piece, "(bottom)");
    else if (f->kinds[i] == CLIPFMT_INT && kind == EXPR_EVAL_FLOAT)
      n = snprintf(piece, sizeof piece, "%g", (double)fv);
    else if (f->kinds[i] == CLIPFMT_INT)
      n = snprintf(piece, sizeof piece, conv, iv);
    else if (f->kinds[i] == CLIPFMT_FLOAT)
      n = snprintf(piece, sizeof piece, conv, kind == EXPR_EVAL_FLOAT ? (double)fv : (double)iv);
    // snprintf returns the length the full text would have had, which can exceed piece; the cut
    // keeps Append from reading past the buffer.
    if (n > 0) Append(out, size, &used, piece, n < (int)sizeof piece ? n : (int)sizeof piece - 1);
  }
  // Adds what follows the last conversion, or the whole text when there were none. Conversions
  // beyond CLIPFMT_MAX_CONVERSIONS are copied here as plain text.
  Append(out, size, &used, text + at, (int)strlen(text + at));
  return used;
}

// Starts by assuming the type is known, and only the default case withdraws that. The cases here
// all return 0, because even TargetState changes the state of others rather than reporting a
// change of the player's own.
int sctrlexec::ApplyMore(Player *p, const SCtrlElem *c, const PlayerRelatives *rel, int *handled) {
  *handled = 1;
  switch (c->type) {
    case SCTRL_VARSET:
      VarAssign(p, p, c, 0, 0);
      return 0;
    case SCTRL_VARADD:
      VarAssign(p, p, c, 1, 0);
      return 0;
    case SCTRL_VARRANDOM:
      VarRandom(p, c);
      return 0;
    case SCTRL_VARRANGESET:
      VarRangeSet(p, c);
      return 0;
    case SCTRL_PARENTVARSET:
      ParentVar(p, c, rel, 0);
      return 0;
    case SCTRL_PARENTVARADD:
      ParentVar(p, c, rel, 1);
      return 0;
    case SCTRL_TARGETBIND:
      TargetBind(p, c);
      return 0;
    case SCTRL_BINDTOTARGET:
      BindToTarget(p, c);
      return 0;
    case SCTRL_TARGETSTATE:
      TargetState(p, c);
      return 0;
    case SCTRL_TARGETPOWERADD:
      ForTargets(p, c, 3, [&](TargetEntry *e) {
        PlayerSetPower(e->target, (e->target->power ? *e->target->power : 0) + I(p, c, 1));
      });
      return 0;
    case SCTRL_TARGETLIFEADD:
      // The target id sits in slot 6 here, not 3, because slots 1 to 3 hold the amount and the two
      // values passed along with it.
      ForTargets(p, c, 6, [&](TargetEntry *e) {
        PlayerSeamCall(e->target, PLAYER_SEAM_HIT_DAMAGE_LIFE, nullptr, (float)-I(p, c, 1), (float)I(p, c, 2),
                       (float)I(p, c, 3));
      });
      return 0;
    case SCTRL_TARGETVELSET:
      TargetVel(p, c, 0);
      return 0;
    case SCTRL_TARGETVELADD:
      TargetVel(p, c, 1);
      return 0;
    case SCTRL_TARGETFACING:
      TargetFacing(p, c);
      return 0;
    case SCTRL_TARGETDROP:
      TargetDrop(p, c);
      return 0;
    case SCTRL_BINDTOPARENT:
      Bind(p, c, rel->parent, "No parent for bindtoparent");
      return 0;
    case SCTRL_BINDTOROOT:
      Bind(p, c, rel->root, "No root for bindtoroot");
      return 0;
    case SCTRL_DISPLAYTOCLIPBOARD:
      Clipboard_(p, c, 0);
      return 0;
    case SCTRL_APPENDTOCLIPBOARD:
      Clipboard_(p, c, 1);
      return 0;
    case SCTRL_CLEARCLIPBOARD:
      if (p->clipboard) ClipboardPrint(p->clipboard, "%s", "");
      return 0;
    case SCTRL_SUPERPAUSE:
      SuperPauseRest(p, c);
      return 0;
    default:
      // The warning names the type code before PlayerSCtrlApplyElem sees handled at 0 and ends the
      // program.
      WarnPlayerf(p, "controller type %i has no executor", c->type);
      *handled = 0;
      return 0;
  }
}
