// Evaluating a trigger token: resolve the redirection, pop the inline
// arguments, push one value. Relatives (p2, the partner, the other
// opponent) are looked up only by the triggers that read them.
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "characters/CharDef.h"
#include "characters/Player.h"
#include "characters/PlayerLookup.h"
#include "characters/script/Expr.h"
#include "characters/script/Trig.h"
#include "core/Containers.h"
#include "core/Log.h"
#include "core/Random.h"
#include "core/StrUtil.h"
#include "graphics/Anim.h"
#include "graphics/scene/AnimPlayer.h"

namespace {

// One evaluation: the evaluating player, the player the trigger reads.
struct TrigCtx {
  // Arguments are popped and lengths converted for this player, even when the value itself is read
  // from another one.
  Player *p;
  // Equals p without a redirection. TrigEval returns before any evaluator runs when the
  // redirection fails, so the evaluators read it without a null check.
  Player *who;
  const TrigNode *node;
};

// Names both players when the trigger was redirected, so the log shows whose script asked as well
// as who was read.
void Warn(const TrigCtx *c, const char *text) {
  if (c->who != c->p)
    WarnPlayerRedirected(c->who, c->p, text);
  else
    WarnPlayer(c->p, text);
}

// A trigger whose redirection fails never reaches the evaluator that would pop its arguments. They
// are popped here by arity, or they would stay beneath the bottom value pushed next and shift
// every later operand.
void DropArgs(const TrigNode *node) {
  int32_t v;
  int tag;
  for (int i = TrigFuncArity(node->code); i > 0; i--)
    if (!ExprStackPop(&v, &tag)) ExprStackUnderflow();
}

// ---- redirection ----

Player *ValidParent(Player *p) {
  // The id is compared as well as the pointer, so a parent object that now carries another id
  // counts as no parent. A player that is not a helper has none either.
  return p->helper && p->parent && p->parent->id == p->parentId ? p->parent : nullptr;
}

// Finds the player to read, or warns and returns null, which TrigEval turns into bottom. Negative
// ids are warned about and clamped, and the lookup then goes on with the clamped value.
Player *Redirect(Player *p, const TrigNode *node) {
  int id = 0;
  // Parent and root take no argument, so their redirArg is left unevaluated. For the other kinds
  // the expression runs for p, the player that asks, not for the one being looked up.
  if (node->redirKind != TRIG_REDIR_PARENT && node->redirKind != TRIG_REDIR_ROOT)
    id = ExprEvalInt(p, &node->redirArg, 1);
  Player *to = nullptr;
  switch (node->redirKind) {
    case TRIG_REDIR_PARENT:
      to = ValidParent(p);
      if (!to) WarnPlayer(p, "has no parent");
      return to;
    case TRIG_REDIR_ROOT:
      to = p->root;
      if (!to) WarnPlayer(p, "has no root");
      return to;
    case TRIG_REDIR_HELPER:
      // The comma puts both the warning and the reset under the if: an id of -5 warns once and
      // then looks up helper 0.
      if (id < 0) WarnPlayer(p, "Illegal helper ID in retargeted trigger"), id = 0;
      to = TrigHelperById(p, id);
      if (!to) WarnPlayerf(p, "has no helper %i", id);
      return to;
    case TRIG_REDIR_TARGET: {
      // Here -1 is still legal, and is the same value the numtarget trigger without an id passes
      // when it counts targets. Only -2 and below are pulled up to -1.
      if (id < -1) WarnPlayer(p, "Illegal target ID in retargeted trigger"), id = -1;
      TargetEntry *t = TargetFindById(p->targets, id);
      to = t ? t->target : nullptr;
      if (!to) WarnPlayerf(p, "has no target with hit ID %i", id);
      return to;
    }
    case TRIG_REDIR_PARTNER:
      if (id < 0) WarnPlayer(p, "Illegal partner number in retargeted trigger"), id = 0;
      to = PlayerPartnerByIndex(p, id);
      if (!to) WarnPlayerf(p, "has no %i-th partner", id);
      return to;
    case TRIG_REDIR_ENEMY:
      if (id < 0) WarnPlayer(p, "Illegal enemy number in retargeted trigger"), id = 0;
      to = PlayerEnemyByIndex(p, id);
      if (!to) WarnPlayerf(p, "has no %i-th enemy", id);
      return to;
    case TRIG_REDIR_ENEMYNEAR:
      if (id < 0) WarnPlayer(p, "Illegal near enemy number in retargeted trigger"), id = 0;
      to = PlayerOpponentNearFar(p, id);
      if (!to) WarnPlayerf(p, "has no %i-th nearest enemy", id);
      return to;
    case TRIG_REDIR_PLAYERID:
      if (id < 0) WarnPlayer(p, "Illegal player number in retargeted trigger"), id = 0;
      to = PlayerById(p->slots, id);
      if (!to) WarnPlayerf(p, "tried to access non-existent player with ID %i", id);
      return to;
    default:
      WarnPlayerf(p, "unknown redirection %i", node->redirKind);
      return nullptr;
  }
}

// ---- relatives, looked up when a trigger needs one ----

Player *SlotActive(const Player *p, int slot) {
  // Slots count from 1 and slotCount itself is a valid index, so slot 0 is refused and the last
  // slot is not. Callers may pass a computed slot without checking it first.
  const PlayerSlots *s = p->slots;
  if (!s || !s->players || slot < 1 || slot > s->slotCount) return nullptr;
  Player *q = s->players[slot];
  return PlayerIsActive(q) ? q : nullptr;
}

// Game type 1 turns off p2, the partner and the other opponent. Redirections and the parent and
// root distances do not ask this and still work there.
int NoRelatives(const Player *p) { return PlayerGameViewOf(p)->gameType == 1; }

// Uses the stored nearestEnemy and searches nothing, so the answer is only as recent as that
// field. An inactive nearest enemy counts as none; the next one is not tried.
Player *P2(const Player *p) {
  if (NoRelatives(p)) return nullptr;
  return PlayerIsActive(p->nearestEnemy) ? p->nearestEnemy : nullptr;
}

// Picks the opponent that p2 is not. Side 1 faces slots 2 and 4, side 2 faces slots 1 and 3.
// Without a p2 there is no other opponent either, even if one of those slots is active.
Player *OtherOpponent(const Player *p) {
  if (NoRelatives(p) || (p->side != 1 && p->side != 2)) return nullptr;
  Player *p2 = P2(p);
  if (!p2) return nullptr;
  int first = p->side == 1 ? 2 : 1;
  Player *a = SlotActive(p, first), *b = SlotActive(p, first + 2);
  if (a && b) {
    if (p2 == a) return b;
    if (p2 == b) return a;
    // Reached when p2 is neither main opponent, for instance a helper. The farther of the two is
    // then taken: distances 50 and 120 give b, and a tie gives a, the lower slot.
    float da = fabsf(PlayerXDistTo(p, a)), db = fabsf(PlayerXDistTo(p, b));
    return db > da ? b : a;
  }
  Player *only = a ? a : b;
  if (!only) return nullptr;
  int second = only == a ? first + 2 : first;
  // If p2 is the one active opponent, or a helper rooted in it, that opponent is already spoken
  // for and must not be reported a second time.
  if (p2 == only || (p2->helper && p2->root == only)) return SlotActive(p, second);
  return only;
}

// A helper answers with the partner of its root, as a helper's own slot says nothing about teams.
// If the root is gone, the side's first active main slot stands in.
Player *Partner(const Player *p) {
  if (NoRelatives(p)) return nullptr;
  const Player *base = p->helper ? p->root : p;
  if (!base) {
    int leader = p->side == 2 ? 2 : 1;
    Player *q = SlotActive(p, leader);
    return q ? q : SlotActive(p, leader + 2);
  }
  if (base->slot < 1 || base->slot > PLAYER_MAIN_SLOTS) return nullptr;
  int slot = base->slot + 2;
  // Partners sit two slots apart and the sum wraps round. With four main slots, slot 1 gives 3,
  // while slot 3 gives 5 and wraps to 1.
  if (slot > PLAYER_MAIN_SLOTS) slot -= PLAYER_MAIN_SLOTS;
  return SlotActive(p, slot);
}

// ---- values ----

void PushDist(const TrigCtx *c, float gameUnits) { ExprStackPushFloat(GameToPlayerUnits(c->p, gameUnits)); }

// For triggers whose node carries its own comparison: the value is compared here and only the
// outcome goes on the stack, not the value.
void PushCompared(const TrigCtx *c, int v) { ExprStackPushInt(TrigCompare(c->node, v)); }

// A missing player, definition or name text is compared as "no match" instead of becoming bottom,
// so asking for the name of an absent p4 still gives a usable answer. Case is ignored.
void PushName(const TrigCtx *c, const Player *q, int author) {
  int eq = 0;
  if (q && q->def && c->node->data)
    eq = StrEqNoCase(author ? q->def->author : q->def->name, (const char *)c->node->data);
  PushCompared(c, eq);
}

// Leaves out untouched and returns 0 when nothing is playing. AnimPlayerAction is asked before
// actionSlot is used as an index into the headers.
int AnimActionNumber(const AnimPlayer *a, int *out) {
  if (!a || !a->anims || !a->anims->actions || !AnimPlayerAction(a)) return 0;
  *out = a->anims->actions->headers[a->actionSlot].key2;
  return 1;
}

// Pops one int argument -> 0 for bottom.
int PopInt(const TrigCtx *c, int *v) { return ExprStackPopInt(c->p, v) != 3; }

int PopFloat(float *v) { return ExprStackPopFloat(v) != 3; }

void EvalAxis(const TrigCtx *c) {
  const Player *w = c->who;
  const TrigNode *n = c->node;
  // The third axis is constantly 0 and is answered before any relative is looked up, so a distance
  // on it gives 0 even when p2 or the parent is missing.
  if (n->arg == 2) {
    ExprStackPushFloat(0.0f);
    return;
  }
  const PlayerGameView *view = PlayerGameViewOf(c->p);
  int y = n->arg == 1;
  const Player *other = nullptr;
  switch (n->code) {
    case TRIG_CODE_POS:
      // Only x is taken relative to the camera; y is pushed as stored.
      PushDist(c, y ? w->y : w->x - view->cameraX);
      return;
    case TRIG_CODE_SCREENPOS: {
      // Half the game width moves the origin from the view's centre to its left edge: with a width
      // of 320, a player 40 left of the centre reads 120 before unit conversion.
      int half = (w->slots ? w->slots->gameWidth : 0) / 2;
      PushDist(c, y ? w->y - CameraViewY(view) + (float)view->stageZOffset
                    : w->x - CameraViewX(view) + (float)half);
      return;
    }
    case TRIG_CODE_VEL:
      // Multiplying by facing makes forward positive: a player facing -1 and moving at -3 reads 3.
      // The y axis needs no such turn.
      PushDist(c, y ? w->velY : w->velX * (float)w->facing);
      return;
    case TRIG_CODE_HITVEL:
      PushDist(c, y ? w->hitVars.yVel : w->hitVars.xVel * (float)w->facing);
      return;
    case TRIG_CODE_P2DIST:
    case TRIG_CODE_P2BODYDIST:
      // Taken from the player being read, so a redirected p2dist measures from that player to its
      // own p2.
      other = P2(w);
      break;
    case TRIG_CODE_PARENTDIST:
      other = ValidParent(c->who);
      break;
    case TRIG_CODE_ROOTDIST:
      other = w->root;
      break;
    default:
      WarnPlayerf(c->p, "unknown axis trigger %i", n->code);
      break;
  }
  // Reached with null for an absent relative and also for an unknown axis code, so both end as
  // bottom and the stack still gets its one value.
  if (!other) {
    ExprStackPushBottom();
    return;
  }
  // The body distance differs from the plain one on x only; on y both are the difference of the
  // two positions.
  if (y)
    PushDist(c, other->y - w->y);
  else
    PushDist(c, n->code == TRIG_CODE_P2BODYDIST ? PlayerFrontDistTo(w, other) : PlayerXDistTo(w, other));
}

void EvalEdgeDist(const TrigCtx *c) {
  Player *w = c->who;
  // Has to run before the arithmetic below, which reads screenLeft and screenRight from the same
  // player.
  PlayerScreenEdges(w);
  int front = c->node->code == TRIG_CODE_FRONTEDGEDIST;
  float s = 0.0f;
  // A non-zero extra asks for the distance from the body's edge instead of its axis. The scaled
  // width is rounded, then one unit is added in the air and two when lying.
  if (c->node->extra) {
    int base = w->stateType == STATETYPE_A ? 1 : w->stateType == STATETYPE_L ? 2 : 0;
    s = (float)(base +
                RoundHalfUp((float)(front ? w->widthEdgeFront : w->widthEdgeBack) * PlayerOwnScale(w)));
  }
  // Facing turns the sum so that distance inside the screen is positive. Facing 1 at x 100 with s
  // 20 and a right edge of 160, front gives -(100 + 20 - 160) = 40; with a left edge of -160, back
  // gives 100 - 20 + 160 = 240.
  float f = (float)w->facing, v;
  if (front)
    v = -f * (w->x + f * s - (float)(w->facing == 1 ? w->screenRight : w->screenLeft));
  else
    v = f * (w->x - f * s - (float)(w->facing == 1 ? w->screenLeft : w->screenRight));
  ExprStackPushInt(TruncToIntSat(GameToPlayerUnits(c->p, v)));
}

// The node's arg selects the field, and these numbers must stay in step with whatever fills in
// arg. Lengths and speeds are converted to the asking player's units, while times, ids and flags
// are pushed as they are.
void EvalGetHitVar(const TrigCtx *c) {
  const PlayerHitVars *h = &c->who->hitVars;
  int i = 0;
  float f = 0.0f;
  int isFloat = 0;
  switch (c->node->arg) {
    case 0:
      i = TruncToIntSat(GameToPlayerUnits(c->p, (float)h->xVelAdd));
      break;
    case 1:
      i = TruncToIntSat(GameToPlayerUnits(c->p, (float)h->yVelAdd));
      break;
    case 2:
      i = h->type;
      break;
    case 3:
      i = h->animType;
      break;
    case 4:
      i = h->airType;
      break;
    case 5:
      i = h->groundType;
      break;
    case 6:
      i = h->damage;
      break;
    case 7:
      i = h->hitCount;
      break;
    case 8:
      i = h->fallCount;
      break;
    case 9:
      i = h->hitShakeTime;
      break;
    case 10:
      i = h->hitTime;
      break;
    case 11:
      i = h->slideTime;
      break;
    case 12:
      i = h->ctrlTime;
      break;
    case 13:
      i = h->recoverTime;
      break;
    case 14:
      f = GameToPlayerUnits(c->p, h->xOffset), isFloat = 1;
      break;
    case 15:
      f = GameToPlayerUnits(c->p, h->yOffset), isFloat = 1;
      break;
    case 16:
      // No field stands behind this index; it answers a fixed 0 and keeps the float tag.
      f = 0.0f, isFloat = 1;
      break;
    case 17:
      // Pushed as stored, without the turn by facing that the hitvel trigger applies, so the two
      // can differ in sign for a player facing left.
      f = GameToPlayerUnits(c->p, h->xVel), isFloat = 1;
      break;
    case 18:
      f = GameToPlayerUnits(c->p, h->yVel), isFloat = 1;
      break;
    case 19:
      f = GameToPlayerUnits(c->p, h->yAccel), isFloat = 1;
      break;
    case 20:
      i = h->chainId;
      break;
    case 21:
      i = h->guarded;
      break;
    case 22:
      i = h->boundBy != nullptr;
      break;
    case 23:
      i = h->fall;
      break;
    case 24:
      i = h->fallDamage;
      break;
    case 25:
      f = GameToPlayerUnits(c->p, h->fallXVel), isFloat = 1;
      break;
    case 26:
      f = GameToPlayerUnits(c->p, h->fallYVel), isFloat = 1;
      break;
    case 27:
      i = h->fallRecover;
      break;
    case 28:
      i = h->fallTime;
      break;
    case 29:
      i = h->fallRecoverTime;
      break;
    case 30:
      i = h->fallKill;
      break;
    case 31:
      i = h->fallEnvShakeTime;
      break;
    case 32:
      i = h->fallEnvShakeDir;
      break;
    case 33:
      i = TruncToIntSat(GameToPlayerUnits(c->p, h->fallEnvShakeAmpl));
      break;
    case 34:
      f = h->fallEnvShakeFreq, isFloat = 1;
      break;
    case 35:
      f = h->fallEnvShakePhase, isFloat = 1;
      break;
    default:
      Warn(c, "Illegal gethitvar - programmer's fault");
      ExprStackPushBottom();
      return;
  }
  if (isFloat)
    ExprStackPushFloat(f);
  else
    ExprStackPushInt(i);
}

void EvalConst(const TrigCtx *c) {
  int i = c->node->arg;
  const CharConstants *k = &c->who->constants;
  // Must come first, since the index goes straight into TrigConstScaled below.
  if (i < 0 || i >= CHAR_CONST_COUNT) {
    ExprStackPushBottom();
    return;
  }
  int isFloat = CharConstType(i) == CHAR_CONST_FLOAT;
  if (!TrigConstScaled[i]) {
    if (isFloat)
      ExprStackPushFloat(CharConstGetFloat(k, i));
    else
      ExprStackPushInt(CharConstGetInt(k, i));
    return;
  }
  // Integer constants are read as floats here too, so scaling comes before rounding: 15 at a scale
  // of 0.5 becomes 7.5 and then 8, if both players share units. The scale is that of the player
  // read, the units those of the player asking.
  float v = GameToPlayerUnits(c->p, CharConstGetFloat(k, i) * PlayerOwnScale(c->who));
  if (isFloat)
    ExprStackPushFloat(v);
  else
    ExprStackPushInt(RoundHalfUp(v));
}

void EvalStageVar(const TrigCtx *c) {
  const PlayerGameView *v = PlayerGameViewOf(c->p);
  // Any extra other than the two names selects the author. A null stage text compares as an empty
  // string, so it cannot crash the comparison.
  const char *s = c->node->extra == TRIG_STAGEVAR_NAME          ? v->stageName
                  : c->node->extra == TRIG_STAGEVAR_DISPLAYNAME ? v->stageDisplayName
                                                                : v->stageAuthor;
  PushCompared(c, c->node->data && StrEqNoCase(s ? s : "", (const char *)c->node->data));
}

// ifelse, log and the one-argument functions.
void EvalMath(const TrigCtx *c) {
  const int code = c->node->code;
  if (code == TRIG_CODE_IFELSE) {
    int32_t v[3];
    int tag[3];
    // The last argument is on top of the stack, so filling from index 2 down leaves the condition
    // in v[0], the true value in v[1] and the false value in v[2].
    for (int i = 2; i >= 0; i--)
      if (!ExprStackPop(&v[i], &tag[i])) ExprStackUnderflow();
    // All three arguments were evaluated already, so a bottom in the branch that is not picked
    // spoils the result too. EvalCond, in contrast, runs only the branch it needs.
    for (int t : tag)
      if (t == EXPR_TAG_BOTTOM) return ExprStackPushBottom();
    ExprStackValue cv;
    cv.i = v[0];
    // The popped bits are read as a float when the tag says so. Testing them as an integer would
    // make -0.0 true, as its sign bit is set.
    int truth = tag[0] == EXPR_TAG_FLOAT ? cv.f != 0.0f : v[0] != 0;
    int pick = truth ? 1 : 2;
    // The picked value goes back with its own tag, so the result may be int or float depending on
    // the condition.
    ExprStackPush(v[pick], tag[pick]);
    return;
  }
  if (code == TRIG_CODE_LOG) {
    float x, base;
    // The base was pushed first, so x comes off first: log(2, 8) gives log 8 / log 2 = 3. Both are
    // popped before either is tested, or a bottom x would leave the base on the stack.
    int okX = PopFloat(&x), okBase = PopFloat(&base);
    if (!okX || !okBase) return ExprStackPushBottom();
    // A base of 1 is refused with the non-positive ones because its logarithm is 0 and would be
    // the divisor.
    if (base <= 0.0f || base == 1.0f || x <= 0.0f) {
      Warn(c, "took log with non-positive base or argument.");
      return ExprStackPushBottom();
    }
    ExprStackPushFloat(logf(x) / logf(base));
    return;
  }
  if (code == TRIG_CODE_ABS || code == TRIG_CODE_FLOOR || code == TRIG_CODE_CEIL) {
    int32_t v;
    int tag;
    if (!ExprStackPop(&v, &tag)) ExprStackUnderflow();
    ExprStackValue x;
    x.i = v;
    if (tag == EXPR_TAG_BOTTOM) return ExprStackPushBottom();
    if (tag != EXPR_TAG_INT && tag != EXPR_TAG_FLOAT) {
      LibErrorTextSet("Panic: aborting");
      ErrExit();
    }
    if (code == TRIG_CODE_ABS) {
      // The positive counterpart of INT_MIN does not fit an int and abs on it is undefined, so it
      // is returned unchanged and stays negative.
      if (tag == EXPR_TAG_INT) return ExprStackPushInt(v == INT_MIN ? v : abs(v));
      return ExprStackPushFloat(fabsf(x.f));
    }
    if (tag == EXPR_TAG_INT) return ExprStackPushInt(v);
    int isFloor = code == TRIG_CODE_FLOOR;
    double r = isFloor ? floor((double)x.f) : ceil((double)x.f);
    // Converting an out-of-range double to int is undefined, so both limits are tested before the
    // cast. The upper test uses 2147483648 itself, since anything below it is, after floor or
    // ceil, at most INT_MAX.
    if (r < -2147483648.0) {
      Warn(c, isFloor ? "Floor() result clamped to INT_MIN" : "Ceil() result clamped to INT_MIN");
      return ExprStackPushInt(INT_MIN);
    }
    if (r >= 2147483648.0) {
      Warn(c, isFloor ? "Floor() result clamped to INT_MAX" : "Ceil() result clamped to INT_MAX");
      return ExprStackPushInt(INT_MAX);
    }
    // NaN fails both comparisons above and would otherwise reach the cast.
    if (std::isnan(r)) return ExprStackPushInt(0);
    return ExprStackPushInt((int)r);
  }
  float x;
  if (!PopFloat(&x)) return ExprStackPushBottom();
  switch (code) {
    case TRIG_CODE_SIN:
      return ExprStackPushFloat(sinf(x));
    case TRIG_CODE_COS:
      return ExprStackPushFloat(cosf(x));
    case TRIG_CODE_TAN:
      return ExprStackPushFloat(tanf(x));
    case TRIG_CODE_ASIN:
    case TRIG_CODE_ACOS:
      // Written as a negated range so that NaN, for which every comparison is false, is refused as
      // well. The ln case uses the same form.
      if (!(x >= -1.0f && x <= 1.0f)) {
        Warn(c, code == TRIG_CODE_ASIN ? "asin argument out of range" : "acos argument out of range");
        return ExprStackPushBottom();
      }
      return ExprStackPushFloat(code == TRIG_CODE_ASIN ? asinf(x) : acosf(x));
    case TRIG_CODE_ATAN:
      return ExprStackPushFloat(atanf(x));
    case TRIG_CODE_EXP:
      return ExprStackPushFloat(expf(x));
    case TRIG_CODE_LN:
      if (!(x > 0.0f)) {
        Warn(c, "took ln of a non-positive number");
        return ExprStackPushBottom();
      }
      return ExprStackPushFloat(logf(x));
    default:
      WarnPlayerf(c->p, "unknown function trigger %i", code);
      return ExprStackPushBottom();
  }
}

// Projectiles in flight with the id (-1 any); bottom without the fight's projectile tables.
void EvalNumProj(const Player *w, int id) {
  const PlayerSlots *s = w->slots;
  if (!s || !s->hooks.projCount || !w->projectiles) return ExprStackPushBottom();
  return ExprStackPushInt(s->hooks.projCount(w->projectiles, id));
}

// The time since the last projectile contact of the trigger's kind by projectile id (0 any), else -1.
void EvalProjContactTime(const Player *w, int code, int id) {
  const PlayerSlots *s = w->slots;
  if (!s || !s->hooks.projContact || !w->projectiles) return ExprStackPushBottom();
  // A kind of 0 means no contact and matches none of the triggers below, so they all give -1 if
  // the hook leaves it so.
  int lastId = 0, kind = 0, time = 0;
  s->hooks.projContact(w->projectiles, &lastId, &kind, &time);
  int fits;
  switch (code) {
    case TRIG_CODE_PROJHITTIME:
      fits = kind == 2;
      break;
    case TRIG_CODE_PROJGUARDEDTIME:
      fits = kind == 1;
      break;
    case TRIG_CODE_PROJCANCELTIME:
      fits = kind == 3;
      break;
    default:
      fits = kind != 0 && kind != 3;
      break;
  }
  // If the last contact was a hit by projectile 1005 four ticks ago, projhittime gives 4 for 1005
  // or 0 and -1 for any other id, and projguardedtime gives -1 throughout. Only the latest contact
  // is known; an earlier one is not remembered here.
  return ExprStackPushInt(fits && (id == 0 || id == lastId) ? time : -1);
}

// Triggers with one int argument that read the player.
void EvalIndexed(const TrigCtx *c) {
  Player *w = c->who;
  const int code = c->node->code;
  int i = 0;
  if (!PopInt(c, &i)) return ExprStackPushBottom();
  // The four variable cases leave the switch only when the index is out of range, and so arrive at
  // the warning below it. Each other case returns, and a new one must too, or it would index
  // kRange wrongly.
  switch (code) {
    case TRIG_CODE_VAR:
      if (i < 0 || i >= PLAYER_VAR_COUNT) break;
      return ExprStackPushInt(w->var[i]);
    case TRIG_CODE_FVAR:
      if (i < 0 || i >= PLAYER_FVAR_COUNT) break;
      return ExprStackPushFloat(w->fvar[i]);
    case TRIG_CODE_SYSVAR:
      if (i < 0 || i >= PLAYER_SYSVAR_COUNT) break;
      return ExprStackPushInt(w->sysvar[i]);
    case TRIG_CODE_SYSFVAR:
      if (i < 0 || i >= PLAYER_SYSFVAR_COUNT) break;
      return ExprStackPushFloat(w->sysfvar[i]);
    case TRIG_CODE_ANIMELEMTIME: {
      // Scripts count animation elements from 1, the player of animations from 0. The difference
      // pushed below may be negative for an element still to come: a start of 12 at time 10 gives
      // -2.
      int start = w->anim && i >= 1 ? AnimPlayerElemStartTime(i - 1, w->anim) : -1;
      if (start < 0) return ExprStackPushBottom();
      return ExprStackPushInt(w->anim->actionTime - start);
    }
    case TRIG_CODE_ANIMEXIST: {
      // The set now playing comes first and may not be the character's own; the definition's set
      // is used only when there is no animation player.
      const AnimSet *set = w->anim ? w->anim->anims : (w->def ? w->def->anims : nullptr);
      return ExprStackPushInt(AnimSetFindAction(set, i) != nullptr);
    }
    case TRIG_CODE_SELFANIMEXIST:
      return ExprStackPushInt(PlayerSelfAnimExists(i, w));
    case TRIG_CODE_PLAYERIDEXIST:
      return ExprStackPushInt(PlayerById(w->slots, i) != nullptr);
    case TRIG_CODE_ISHELPER_ID:
      return ExprStackPushInt(w->helper && w->helperId == i);
    case TRIG_CODE_NUMHELPER_ID:
      return ExprStackPushInt(TrigNumHelper(w, i));
    case TRIG_CODE_NUMTARGET_ID:
      if (i < -1) Warn(c, "illegal target ID for numtarget"), i = -1;
      return ExprStackPushInt(TargetCountById(w->targets, i));
    case TRIG_CODE_NUMEXPLOD_ID:
      if (i < -1) Warn(c, "illegal explod ID for numexplod"), i = -1;
      if (!w->slots || !w->slots->hooks.explodCount) return ExprStackPushBottom();
      return ExprStackPushInt(w->slots->hooks.explodCount(i, w->id));
    case TRIG_CODE_PROJHITTIME:
    case TRIG_CODE_PROJGUARDEDTIME:
    case TRIG_CODE_PROJCONTACTTIME:
    case TRIG_CODE_PROJCANCELTIME:
    case TRIG_CODE_NUMPROJID:
      if (i < 0)
        Warn(c, code == TRIG_CODE_NUMPROJID ? "Negative projID specified."
                                            : "Negative projectile ID specified.");
      // A clamped 0 means different things below: the contact times take it as any projectile,
      // while numprojid counts id 0, as only -1 stands for any there.
      if (i < 0) i = 0;
      return code == TRIG_CODE_NUMPROJID ? EvalNumProj(w, i) : EvalProjContactTime(w, code, i);
    case TRIG_CODE_ANIMELEMNO: {
      int n = w->anim ? AnimPlayerElemAtTime(w->anim, i) : -1;
      if (n == -1) return ExprStackPushBottom();
      return ExprStackPushInt(n);
    }
    default:
      WarnPlayerf(c->p, "unknown indexed trigger %i", code);
      return ExprStackPushBottom();
  }
  static const char *const kRange[] = {"var index out of range", "fvar index out of range",
                                       "sysvar index out of range", "sysfvar index out of range"};
  // Relies on the var, fvar, sysvar and sysfvar codes being consecutive and in the order of the
  // table.
  Warn(c, kRange[code - TRIG_CODE_VAR]);
  ExprStackPushBottom();
}

void EvalScreenScale(const TrigCtx *c) {
  float x;
  if (!PopFloat(&x)) return ExprStackPushBottom();
  const PlayerSlots *s = c->who->slots;
  float width = (float)(s ? s->gameWidth : 0);
  // Rescales a length given for a screen 640 or 1280 wide to the game's width: at a width of 320,
  // an x of 100 becomes 50 or 25. Without a slot table the width, and so the result, is 0.
  float v = c->node->code == TRIG_CODE_CONST240P   ? ScreenScaleWidth(s, x)
            : c->node->code == TRIG_CODE_CONST480P ? width * x / 640.0f
                                                   : width * x / 1280.0f;
  ExprStackPushFloat(GameToPlayerUnits(c->p, v));
}

// The node's data holds three expressions: condition, true branch, false branch. They run for the
// player being read, so triggers inside them take that player as their evaluator. Only the chosen
// branch runs, so a bottom or a side effect in the other does not matter.
void EvalCond(const TrigCtx *c) {
  const Expr *e = (const Expr *)c->node->data;
  if (!e) return ExprStackPushBottom();
  int i = 0;
  float f = 0.0f;
  int r = ExprEval(c->who, &e[0], &i, &f);
  int truth = 0;
  if (r == EXPR_EVAL_BOTTOM) return ExprStackPushBottom();
  if (r == EXPR_EVAL_INT)
    truth = i != 0;
  else if (r == EXPR_EVAL_FLOAT)
    truth = f != 0.0f;
  else
    Warn(c, "COND condition couldn't be evaluated; assuming False -- engine's fault");
  // i and f are reused; the return code says which of them this call has set.
  r = ExprEval(c->who, &e[truth ? 1 : 2], &i, &f);
  switch (r) {
    case EXPR_EVAL_INT:
      return ExprStackPushInt(i);
    case EXPR_EVAL_FLOAT:
      return ExprStackPushFloat(f);
    case EXPR_EVAL_BOTTOM:
      return ExprStackPushBottom();
    default:
      Warn(c, "COND evaluation caused an error; returning bottom -- engine's fault");
      return ExprStackPushBottom();
  }
}

// Pushes the hook's answer, or bottom without the fight behind it.
void PushHooked(int (*hook)(void)) { hook ? ExprStackPushInt(hook()) : ExprStackPushBottom(); }

// The last projectile contact against the trigger's kind and id (0 any): its
// time compared, inverted for an expected value of 0; no contact of the kind
// reads as the expected value's negation.
void EvalProjContact(const TrigCtx *c) {
  const Player *w = c->who;
  const PlayerSlots *s = w->slots;
  if (!s || !s->hooks.projContact || !w->projectiles) return ExprStackPushBottom();
  int lastId = 0, kind = 0, time = 0;
  s->hooks.projContact(w->projectiles, &lastId, &kind, &time);
  const TrigNode *n = c->node;
  // kinds: 1 guarded, 2 hit, 3 cancelled
  int fits = n->code == TRIG_CODE_PROJHIT       ? kind == 2
             : n->code == TRIG_CODE_PROJGUARDED ? kind == 1
                                                : kind != 0 && kind != 3;
  // If the last contact was guarded, a projhit expecting 1 gives 0 and one expecting 0 gives 1.
  if (!fits || (n->extra != 0 && n->extra != lastId)) return ExprStackPushInt(n->expected == 0);
  int v = TrigCompare(n, time);
  ExprStackPushInt(n->expected == 0 ? !v : v);
}

// Triggers of the round flow, projectile contacts, explods and teams: the
// fight answers through the slot table's hooks.
void EvalFight(const TrigCtx *c) {
  const Player *w = c->who;
  const PlayerFightHooks *h = w->slots ? &w->slots->hooks : nullptr;
  // The hooks live inside the slot table, so a player without one gets bottom for this whole
  // group. Single hooks may be null too and are tested case by case.
  if (!h) return ExprStackPushBottom();
  const TrigNode *n = c->node;
  switch (n->code) {
    case TRIG_CODE_NUMPROJ:
      return EvalNumProj(w, -1);
    case TRIG_CODE_WINPERFECT:
    case TRIG_CODE_WIN:
    case TRIG_CODE_LOSE:
    case TRIG_CODE_DRAWGAME: {
      if (!h->roundWinner || !h->roundEndKind) return ExprStackPushBottom();
      // A winner of 0 with a non-zero end kind is a draw, and an end kind of 0 means the round is
      // not decided. With winner 2 and an ended round, side 1 reads win 0, lose 1, drawgame 0.
      int winner = h->roundWinner(), end = h->roundEndKind();
      // An extra of -1 accepts any way of ending; otherwise it must equal the kind the round ended
      // with.
      int kindFits = n->extra == -1 || n->extra == end;
      if (n->code == TRIG_CODE_WIN) return ExprStackPushInt(winner == w->side && end != 0 && kindFits);
      if (n->code == TRIG_CODE_LOSE)
        return ExprStackPushInt(winner != 0 && winner != w->side && end != 0 && kindFits);
      if (n->code == TRIG_CODE_DRAWGAME) return ExprStackPushInt(end != 0 && winner == 0);
      return ExprStackPushInt(end != 0 && winner == w->side && h->teamIsPerfect && h->teamIsPerfect(w->side));
    }
    case TRIG_CODE_MATCHOVER:
      if (!h->matchResult) return ExprStackPushBottom();
      return ExprStackPushInt(h->matchResult() != 0);
    case TRIG_CODE_ROUNDNO:
      return PushHooked(h->roundNumber);
    case TRIG_CODE_PROJHIT:
    case TRIG_CODE_PROJGUARDED:
    case TRIG_CODE_PROJCONTACT:
      return EvalProjContact(c);
    case TRIG_CODE_NUMEXPLOD:
      if (!h->explodCount) return ExprStackPushBottom();
      return ExprStackPushInt(h->explodCount(-1, w->id));
    case TRIG_CODE_TEAMMODE:
      if (!h->teamMode) return ExprStackPushBottom();
      return PushCompared(c, h->teamMode(w->side));
    default:
      // The last stop of the dispatch: a code that no evaluator knows ends the program here, so a
      // new trigger code needs a case before it is used.
      ErrorTextSetf("Missing trigger code %i", n->code);
      ErrExit();
  }
  ExprStackPushBottom();
}

// Handles triggers without stack arguments and passes any code it does not know to EvalFight.
// Player values come from the player read, but the game view is that of the player asking.
void EvalPlain(const TrigCtx *c) {
  Player *w = c->who;
  const TrigNode *n = c->node;
  const PlayerGameView *view = PlayerGameViewOf(c->p);
  switch (n->code) {
    case TRIG_CODE_TIME:
      return ExprStackPushInt(w->stateTime);
    case TRIG_CODE_ANIMTIME: {
      const AnimAction *a = w->anim ? AnimPlayerAction(w->anim) : nullptr;
      if (!a) return ExprStackPushBottom();
      // Counts up to 0 at the end of the action: 10 ticks into a 25-tick action gives -15.
      return ExprStackPushInt(w->anim->actionTime - a->totalTime);
    }
    case TRIG_CODE_ANIMELEM: {
      // Extra is passed on unshifted, so it already counts elements from 0, unlike the argument of
      // animelemtime.
      int start = w->anim ? AnimPlayerElemStartTime(n->extra, w->anim) : -1;
      if (start < 0) return ExprStackPushBottom();
      return PushCompared(c, w->anim->actionTime - start);
    }
    case TRIG_CODE_ANIM: {
      int action = 0;
      if (!AnimActionNumber(w->anim, &action)) return ExprStackPushBottom();
      return ExprStackPushInt(action);
    }
    case TRIG_CODE_TIMEMOD:
      // The guard keeps a zero divisor out of the remainder; such a trigger compares 0. Otherwise
      // a state time of 17 with an extra of 5 compares 2.
      return PushCompared(c, n->extra > 0 ? w->stateTime % n->extra : 0);
    case TRIG_CODE_P2LIFE:
    case TRIG_CODE_P2STATENO:
    case TRIG_CODE_P2STATETYPE:
    case TRIG_CODE_P2MOVETYPE: {
      const Player *p2 = P2(w);
      if (!p2) return ExprStackPushBottom();
      if (n->code == TRIG_CODE_P2LIFE) return ExprStackPushInt(p2->life);
      if (n->code == TRIG_CODE_P2STATENO) return ExprStackPushInt(p2->stateno);
      return PushCompared(c, n->code == TRIG_CODE_P2STATETYPE ? p2->stateType : p2->moveType);
    }
    case TRIG_CODE_FRONTEDGEDIST:
    case TRIG_CODE_BACKEDGEDIST:
      return EvalEdgeDist(c);
    case TRIG_CODE_LIFE:
      return ExprStackPushInt(w->life);
    case TRIG_CODE_LIFEMAX:
      return ExprStackPushInt(w->lifeMax);
    case TRIG_CODE_POWER:
      // When the pointer is set, the power lives elsewhere and ownPower is ignored; powermax
      // follows the same rule.
      return ExprStackPushInt(w->power ? *w->power : w->ownPower);
    case TRIG_CODE_POWERMAX:
      return ExprStackPushInt(w->powerMax ? *w->powerMax : w->ownPowerMax);
    case TRIG_CODE_ALIVE:
      return ExprStackPushInt(w->alive);
    case TRIG_CODE_COMMAND: {
      int label = n->arg;
      int left = label >= 0 && label < CMD_LABEL_COUNT ? w->cmdBuffer.remaining[label] : 0;
      // Asked for and performed: the learner notes the command that may start a move.
      if (left > 0 && n->compare == TRIG_CMP_EQ && w->ai) IntListAppend(w->ai->tickCmds, label);
      // An active command compares as its own label, an inactive one as label - 1, a number that
      // merely has to differ from it. Both equality and inequality tests then work.
      return PushCompared(c, left > 0 ? label : label - 1);
    }
    case TRIG_CODE_AILEVEL:
      if (!w->aiControlled || (view->modeClass == 3 && AiDummyBehaviour(&w->training)))
        return ExprStackPushInt(0);
      return ExprStackPushInt(w->aiLevel);
    case TRIG_CODE_HITCOUNT:
      return ExprStackPushInt(w->hitCounters[2]);
    case TRIG_CODE_UNIQHITCOUNT:
      return ExprStackPushInt(w->hitCounters[1]);
    case TRIG_CODE_MOVEHIT:
      // One is added so that contact in this very tick, with a time of 0, already reads as true.
      // In moveContact, 1 is guarded, 2 is hit and 4 is reversed.
      return ExprStackPushInt(w->moveContact == 2 ? w->moveContactTime + 1 : 0);
    case TRIG_CODE_MOVEGUARDED:
      return ExprStackPushInt(w->moveContact == 1 ? w->moveContactTime + 1 : 0);
    case TRIG_CODE_MOVECONTACT:
      return ExprStackPushInt(w->moveContact == 1 || w->moveContact == 2 ? w->moveContactTime + 1 : 0);
    case TRIG_CODE_MOVEREVERSED:
      return ExprStackPushInt(w->moveContact == 4 ? w->moveContactTime + 1 : 0);
    case TRIG_CODE_INGUARDDIST:
      return ExprStackPushInt(PlayerInGuardDist(w));
    case TRIG_CODE_STATENO:
      return ExprStackPushInt(w->stateno);
    case TRIG_CODE_PREVSTATENO:
      return ExprStackPushInt(w->prevStateno);
    case TRIG_CODE_STATETYPE:
      return PushCompared(c, w->stateType);
    case TRIG_CODE_MOVETYPE:
      return PushCompared(c, w->moveType);
    case TRIG_CODE_CTRL:
      return ExprStackPushInt(w->ctrl);
    case TRIG_CODE_HITDEFATTR: {
      int both = w->hitDef.attr & n->arg;
      // The low three bits and the remaining bits must each overlap: an attr of 9 against an arg
      // of 17 shares only bit 1 and fails. A player that is not attacking never holds, so the
      // not-equal form is true for it.
      int holds = w->moveType == MOVETYPE_A && (both & 7) && (both & ~7);
      return ExprStackPushInt(n->compare == TRIG_CMP_NE ? !holds : holds);
    }
    case TRIG_CODE_RANDOM:
      return ExprStackPushInt(RandNext() % 1000);
    case TRIG_CODE_NAME:
      return PushName(c, w, 0);
    case TRIG_CODE_P2NAME:
      return PushName(c, P2(w), 0);
    case TRIG_CODE_P3NAME:
      return PushName(c, Partner(w), 0);
    case TRIG_CODE_P4NAME:
      return PushName(c, OtherOpponent(w), 0);
    case TRIG_CODE_AUTHORNAME:
      return PushName(c, w, 1);
    case TRIG_CODE_NUMPARTNER:
      return ExprStackPushInt(PlayerNumPartners(w));
    case TRIG_CODE_NUMENEMY:
      return ExprStackPushInt(PlayerNumEnemies(w));
    case TRIG_CODE_ID:
      return ExprStackPushInt(w->id);
    case TRIG_CODE_FACING:
      return ExprStackPushInt(w->facing);
    case TRIG_CODE_HITFALL:
      return ExprStackPushInt(w->hitVars.fall);
    case TRIG_CODE_HITSHAKEOVER:
      // The two limits differ: a shake time of 0 counts as over, while hitover below needs a hit
      // time under 0.
      return ExprStackPushInt(w->hitVars.hitShakeTime <= 0);
    case TRIG_CODE_HITOVER:
      return ExprStackPushInt(w->hitVars.hitTime < 0);
    case TRIG_CODE_HITPAUSETIME:
      return ExprStackPushInt(w->hitPauseTime);
    case TRIG_CODE_CANRECOVER:
      return ExprStackPushInt(w->hitVars.fallRecover && w->hitVars.fallTime >= w->hitVars.fallRecoverTime);
    case TRIG_CODE_PALNO:
      return ExprStackPushInt(w->palNo + 1);
    case TRIG_CODE_GAMETIME:
      return ExprStackPushInt(view->gameTick);
    case TRIG_CODE_ROUNDSTATE:
      return ExprStackPushInt(w->slots ? w->slots->roundState : 0);
    case TRIG_CODE_MATCHNO:
      return ExprStackPushInt(w->slots ? w->slots->matchNumber : 0);
    case TRIG_CODE_ROUNDSEXISTED:
      return ExprStackPushInt(w->roundsExisted);
    case TRIG_CODE_TEAMSIDE:
      return ExprStackPushInt(w->side);
    case TRIG_CODE_ISHOMETEAM:
      // With a human side set, home is the opposite one: 3 - 1 = 2. With none set, side 1 is home.
      return ExprStackPushInt(view->humanSide ? w->side == 3 - view->humanSide : w->side == 1);
    case TRIG_CODE_NUMTARGET:
      return ExprStackPushInt(TargetCountById(w->targets, -1));
    case TRIG_CODE_GETHITVAR:
      return EvalGetHitVar(c);
    case TRIG_CODE_CONST:
      return EvalConst(c);
    case TRIG_CODE_STAGEVAR:
      return EvalStageVar(c);
    case TRIG_CODE_TICKSPERSECOND:
      return ExprStackPushInt(view->ticksPerSecond);
    case TRIG_CODE_ISHELPER:
      return ExprStackPushInt(w->helper != 0);
    case TRIG_CODE_NUMHELPER:
      return ExprStackPushInt(TrigNumHelper(w, 0));
    case TRIG_CODE_STANDBY:
      return ExprStackPushInt(w->standby);
    case TRIG_CODE_GAMEWIDTH:
      return ExprStackPushFloat(GameToPlayerUnits(c->p, (float)(w->slots ? w->slots->gameWidth : 0)));
    case TRIG_CODE_GAMEHEIGHT:
      return ExprStackPushFloat(GameToPlayerUnits(c->p, (float)TruncToIntSat(view->gameHeight)));
    case TRIG_CODE_PI:
      return ExprStackPushFloat(3.1415927f);
    case TRIG_CODE_E:
      return ExprStackPushFloat(2.7182817f);
    default:
      return EvalFight(c);
  }
}

}  // namespace

// Pushes exactly one value on each path that returns, bottom included, since the expression around
// it relies on that. The redirection is settled first, and the inline arguments are then popped by
// whichever evaluator the code leads to.
void TrigEval(Player *p, const TrigNode *node) {
  TrigCtx c = {p, p, node};
  if (node->redirKind != TRIG_REDIR_NONE) {
    c.who = Redirect(p, node);
    if (!c.who) {
      DropArgs(node);
      ExprStackPushBottom();
      return;
    }
  }
  switch (node->code) {
    case TRIG_CODE_POS:
    case TRIG_CODE_SCREENPOS:
    case TRIG_CODE_VEL:
    case TRIG_CODE_P2DIST:
    case TRIG_CODE_P2BODYDIST:
    case TRIG_CODE_HITVEL:
    case TRIG_CODE_PARENTDIST:
    case TRIG_CODE_ROOTDIST:
      return EvalAxis(&c);
    case TRIG_CODE_IFELSE:
    case TRIG_CODE_LOG:
      return EvalMath(&c);
    case TRIG_CODE_COND:
      return EvalCond(&c);
    case TRIG_CODE_CONST240P:
    case TRIG_CODE_CONST480P:
    case TRIG_CODE_CONST720P:
      return EvalScreenScale(&c);
    default:
      break;
  }
  // These two tests depend on the order of the trigger codes: sin to ceil pop one number, and
  // those after it up to the last function code pop one int. A code placed in the wrong range
  // would pop arguments that were never pushed.
  if (node->code >= TRIG_CODE_SIN && node->code <= TRIG_CODE_CEIL) return EvalMath(&c);
  if (node->code > TRIG_CODE_CEIL && node->code <= TRIG_CODE_FUNC_LAST) return EvalIndexed(&c);
  EvalPlain(&c);
}
