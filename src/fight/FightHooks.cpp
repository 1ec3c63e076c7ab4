// The running fight behind the characters' seams, the controller blocks'
// hooks, the team sides' and the round flow's hooks.
#include "fight/FightHooks.h"

#include <atomic>

#include "audio/Sound.h"
#include "characters/CharDef.h"
#include "characters/Helper.h"
#include "characters/Player.h"
#include "characters/PlayerFight.h"
#include "characters/Team.h"
#include "characters/script/SCtrlSeams.h"
#include "core/StrUtil.h"
#include "fight/AfterImage.h"
#include "fight/AiLearn.h"
#include "fight/Elem.h"
#include "fight/FightContext.h"
#include "fight/FightScreen.h"
#include "fight/Hit.h"
#include "fight/Lifebar.h"
#include "fight/Proj.h"
#include "fight/Round.h"
#include "fight/Stage.h"
#include "graphics/Sprite.h"
#include "graphics/scene/DrawList.h"

namespace {

// The rules are read while characters compile, also on the precache thread.
std::atomic<float> gAttackLifeToPowerMul{3.0f};
std::atomic<float> gGetHitLifeToPowerMul{2.0f};
int gHitSerial;  // main thread, as the fight context is

FightScreen *Screen() {
  FightContext *f = FightContextGet();
  return f ? f->screen : nullptr;
}

ElemList *Explods() {
  FightScreen *fs = Screen();
  return fs ? fs->explods : nullptr;
}

int GameWidth() {
  FightContext *f = FightContextGet();
  return f ? TruncToIntSat(f->gameWidth) : 320;
}

// The fight's common sounds, or the character's own.
SoundSet *SoundsOf(const Player *p, int common) {
  if (common) {
    FightScreen *fs = Screen();
    return fs ? fs->commonSounds : nullptr;
  }
  return p && p->def ? p->def->sounds : nullptr;
}

// ---- the characters' seams ----

int RemoveOnGetHitSeam(Player *p, const float *, const void *) {
  ExplodRemoveOnGetHit(Explods(), p->id);
  return 0;
}

// group, number, common flag, screen x (from the left), volume
int SndPlayAtSeam(Player *p, const float *a, const void *) {
  // The seam counts x from the left edge but the sound call wants the distance from the centre: x
  // 200 on a 320 wide screen gives 40.
  float fromCentre = a[3] - (float)GameWidth() * 0.5f;
  return SndPlayAt(fromCentre, SoundsOf(p, a[2] != 0), (int)a[0], (int)a[1], a[4]);
}

// The player's sound channel (-1: every channel).
int SndStopSeam(Player *p, const float *a, const void *) {
  // The channel number is combined with the player's slot, so the same number used by two players
  // names two different sounds.
  SndStopId(SndPlayerChannel((int)a[0], p->slot));
  return 0;
}

// channel, distance from the screen centre
int SndPanSeam(Player *p, const float *a, const void *) {
  int ch = SndChanFindId(SndPlayerChannel((int)a[0], p->slot));
  const SoundChannel *c = SndChanGet(ch);
  // Nothing is playing under that ID, so there is nothing to pan and the seam reports 0.
  if (!c || !c->chunk) return 0;
  // With stereo effects off the pan is still written, as 0, which replaces an earlier pan on the
  // channel.
  SndChanSetPan(ch, SoundSettingsGet()->stereoEffects ? SndPanFromX((int)a[1]) : 0);
  return 1;
}

int ComboSeam(Player *, const float *a, const void *) {
  ComboAddHits((int)a[0], (int)a[1]);
  return 0;
}

// The quote index goes to the player's member record of its team side.
int VictoryQuoteSeam(Player *p, const float *a, const void *) {
  RoundFlow *flow = RoundFlowGet();
  TeamSides *t = flow ? flow->teams : nullptr;
  // teamIndex counts from 0 and side from 1, so side 2 gives index 1.
  int s = p->teamIndex >= 0 ? p->teamIndex : p->side - 1;  // the index the team set-up gave, else the side
  // All three indexes go into fixed arrays, so each is checked at both ends before the record is
  // written.
  if (!t || s < 0 || s >= TEAM_SIDES || p->teamEntry < 0 || p->teamEntry >= TEAM_MAX_ENTRIES ||
      p->teamMember < 0 || p->teamMember >= TEAM_MAX_MEMBERS)
    return 0;
  t->sides[s].saved[p->teamEntry][p->teamMember].quote = (int)a[0];
  return 1;
}

// action, x, y, layer mask (2 under the players, 1 over), flip
int GameMakeAnimSeam(Player *, const float *a, const void *) {
  FightContext *f = FightContextGet();
  // Without an animation object list no game animation is made, and the caller gets 0 as it does
  // for a full failure below.
  if (!f || !f->screen || !f->animObjects) return 0;
  FightScreen *fs = f->screen;
  int slot = AnimObjectListAdd((int)a[1], (int)a[2], a[4] != 0 ? 1 : 0, f->animObjects, fs->fxAnims,
                               fs->fxSprites, (int)a[0]);
  if (slot < 0) return 0;
  // Fight effects carry their own scale, which is multiplied by the stage's so that they match the
  // scene they are drawn in.
  float scale = FightStageScale() * fs->fxScale;
  AnimObjectSetLayer(f->animObjects, slot, (int)a[3], scale, scale);
  return 1;
}

int MakeDustSeam(Player *, const float *a, const void *) {
  FightScreen *fs = Screen();
  if (!fs) return 0;
  // The spawn call gives a slot number, where 0 is a success; the seam turns it into 1 or 0.
  return DustSpawnAt(a[0], a[1], FightStageScale() * fs->fxScale) >= 0;
}

// action, x, y, from the fight effects, flip, guard
int SparkSeam(Player *p, const float *a, const void *) {
  // The flag is turned round on the way: 1, from the fight effects, is passed on as 0.
  return SparkSpawn((int)a[0], p, (int)a[1], (int)a[2], a[3] == 0, (int)a[4], (int)a[5]) >= 0;
}

int RemapSeam(Player *, const float *a, const void *data) {
  SpriteSet *set = (SpriteSet *)data;
  return set && SprSetRemapPalette(set, (int)a[0], (int)a[1], (int)a[2], (int)a[3]);
}

// Evaluates the controller block first and runs it after, so ExplodRun sees plain numbers only.
// The values live on the stack for this call. A missing block gives -1, the same as a failed
// ExplodRun.
int ExplodSeam(Player *p, const float *, const void *data) {
  if (!data) return -1;
  ExplodValues v;
  ExplodValuesEval(p, (const ExplodParams *)data, &v);
  return ExplodRun(p, &v);
}

// Goes the same way as ExplodSeam, but the result is 0 in all cases, even if no explod matched.
int ModifyExplodSeam(Player *p, const float *, const void *data) {
  if (!data) return 0;
  ExplodValues v;
  ExplodValuesEval(p, (const ExplodParams *)data, &v);
  ModifyExplodRun(p, &v);
  return 0;
}

// owner id, explod id (-1 any)
int RemoveExplodSeam(Player *, const float *a, const void *) {
  ExplodRemoveById(Explods(), (int)a[0], (int)a[1]);
  return 0;
}

// explod id, time
int BindTimeSeam(Player *p, const float *a, const void *) {
  // The two arguments change places here: the seam has the ID first, the explod call takes the
  // time first.
  ExplodSetBindTime(Explods(), (int)a[1], (int)a[0], p->id);
  return 0;
}

// Elements bound to a leaving helper stay where they are.
int UnlinkSeam(Player *p, const float *, const void *) {
  FightScreen *fs = Screen();
  if (!fs) return 0;
  // Both lists are searched, since elements in either may hold a pointer into the player.
  ElemList *lists[] = {fs->explods, fs->sysElems};
  for (ElemList *l : lists) {
    if (!l) continue;
    for (int i = 0; i < l->capacity; i++) {
      Elem *e = &l->slots[i];
      // A bound element holds the address of the player's own coordinate, so comparing addresses
      // finds it. Left in place, the pointer would go on reading the slot after the helper is
      // gone. x and y are tested apart because each can be bound alone.
      if (e->bindX == &p->screenX) e->bindX = nullptr;
      if (e->bindY == &p->screenY) e->bindY = nullptr;
    }
  }
  return 0;
}

// The given set copied into the player's own sprite set -> 1/0.
int SpriteCopySeam(Player *p, const float *, const void *data) {
  return data && p->ownSprites && SprSetCopyInto(p->ownSprites, (SpriteSet *)data) != nullptr;
}

// ---- the controller blocks' hooks ----

float LifeToPowerMul(int attack) {
  return attack ? gAttackLifeToPowerMul.load() : gGetHitLifeToPowerMul.load();
}

// The stage's player bounds; without a stage nothing limits the players.
void StageBounds(float *left, float *right, float *scale) {
  FightContext *f = FightContextGet();
  const Stage *st = f ? f->stage : nullptr;
  *left = st ? (float)st->settings.leftBound : -1e9f;
  *right = st ? (float)st->settings.rightBound : 1e9f;
  *scale = FightStageScale();
}

// PlaySnd: the player's channel, low priority, volume, pan and loop.
void SndPlayHook(Player *p, const SCtrlSndRequest *r) {
  SoundSet *set = SoundsOf(p, r->common);
  // Group -1 means no sound; the request ends here before a channel is taken.
  if (!SoundSettingsGet()->soundOn || !set || r->group == -1) return;
  // A negative channel asks for any free one. It has no owner ID, so the low priority test below
  // doesn't apply to it.
  int owner = r->channel >= 0 ? SndPlayerChannel(r->channel, p->slot) : SND_OWNER_NONE;
  // A low priority sound gives way to one already playing on the player's channel; any other
  // request goes on to take that channel.
  if (r->lowPriority && owner != SND_OWNER_NONE && SndIdIsPlaying(owner) == 1) return;
  int ch = SndAssignOnId(owner, set, r->group, r->number);
  if (ch < 0) return;
  // Pan is given relative to the player's facing, so it changes sign when the player looks left.
  int pan = p->facing * r->pan;
  if (!r->absPan) {
    FightContext *f = FightContextGet();
    // A relative pan starts at the player's place in the camera view. With x 100, camera x 60 and
    // pan 10 at facing -1 the result is 100 - 60 - 10 = 30. An absolute pan skips this.
    pan = TruncToIntSat(p->x - (f ? f->camera.x : 0.0f) + (float)pan);
  }
  double volume = SndGetVolume() * r->volumeScale / 100.0;
  // Common sounds are not the character's, so its volume scale is left out for them. For its own
  // sounds the percentages multiply: 50 and 50 leave a quarter of the set volume.
  if (!r->common && p->def) volume *= p->def->volumeScale / 100.0;
  SndChanSetVolume(ch, volume);
  SndChanSetPan(ch, SoundSettingsGet()->stereoEffects ? SndPanFromX(pan) : 0);
  SndChanSetLoop(ch, r->loop != 0);
  // Comes last, when volume, pan and loop are already set on the channel.
  SndChanReplay(ch);
}

// ---- the players' fight hooks ----

void ReleaseAfterImage(Player *p) {
  AfterImageRelease(p->afterImage);
  // Without this the player would keep a pointer to an afterimage that has been released.
  p->afterImage = nullptr;
}

RoundBlock *Round() {
  RoundFlow *flow = RoundFlowGet();
  return flow ? flow->round : nullptr;
}

// These three look the round up on each call, so they can be installed before a round exists;
// until then they answer 0.
int RoundWinner() { return Round() ? Round()->winner : 0; }
int RoundEnd() { return Round() ? Round()->endKind : 0; }
int RoundNumber() { return Round() ? Round()->roundNo : 0; }

int MatchResult() {
  RoundFlow *flow = RoundFlowGet();
  // The front end's result hook is optional, and 0 stands in when there is no flow or no hook.
  return flow && flow->hooks.matchGetResult ? flow->hooks.matchGetResult() : 0;
}

int TeamModeOf(int side) {
  RoundFlow *flow = RoundFlowGet();
  TeamSides *t = flow ? flow->teams : nullptr;
  if (!t || side < 1 || side > TEAM_SIDES) return TEAM_MODE_SINGLE;
  const TeamSide *s = &t->sides[side - 1];
  // Two or more entries mean Turns whatever mode the entries hold. Only a side with fewer is asked
  // for its entry's mode.
  if (s->entryCount >= 2) return TEAM_MODE_TURNS;
  // An entry index out of range falls back to the first entry, so the array access stays within
  // bounds.
  int e = s->currentEntry >= 0 && s->currentEntry < TEAM_MAX_ENTRIES ? s->currentEntry : 0;
  return s->entries[e].mode;
}

int CountExplods(int id, int ownerId) { return ExplodCount(Explods(), id, ownerId); }

// ---- the team sides', the round flow's and the hit code's hooks ----

void TeamRemoveExplods(int ownerId, int id) { ExplodRemoveById(Explods(), ownerId, id); }
void TeamDropTargets(Player *p) { PlayerDropTargets(p, nullptr); }

void RoundRemoveProjectiles(Player *p) {
  if (p && p->projectiles) ProjRemoveAll(p->projectiles);
}

// Drops the channel number that FightScreenSound returns, since the hook has no result.
void RoundPlaySound(const int sound[2]) { FightScreenSound(sound); }

int SideRoundWins(int side) {
  RoundBlock *r = Round();
  return r && side >= 1 && side <= 2 ? r->wins[side - 1] : 0;
}

}  // namespace

// Returns the count before adding one, so the first hit gets 0. The counter is not set back
// between fights.
int FightNextHitSerial(void) { return gHitSerial++; }

// Plays a group and number pair from the fight screen's sounds at volume 100 with no owner, so no
// player's channel is taken. Returns -1 without a fight screen or a sound.
int FightScreenSound(const int sound[2]) {
  FightScreen *fs = Screen();
  if (!fs || !sound) return -1;
  return SndPlayVolume(SND_OWNER_NONE, fs->sounds, sound[0], sound[1], 100.0);
}

// Connects the characters, team sides, round flow and controller blocks to the functions above.
// The settings, slots, fight, teams and flow parts are each skipped when their pointer is null,
// which leaves those hooks as they were. The functions find the fight when they are called, so the
// order against FightContextSet doesn't matter here.
void FightInstallHooks(PlayerSlots *slots, PlayerFightState *fight, TeamSides *teams, RoundFlow *flow,
                       const FightHookSettings *settings) {
  // Without settings the multipliers keep their last values, at first 3 for attacks and 2 for
  // getting hit.
  if (settings) {
    gAttackLifeToPowerMul.store(settings->attackLifeToPowerMul);
    gGetHitLifeToPowerMul.store(settings->getHitLifeToPowerMul);
  }
  HitInstallHooks(slots, fight);
  if (slots) {
    PlayerFightHooks *h = &slots->hooks;
    // The round and AI installers write to the same hook block, so they run first and the
    // assignments below win where a field is set twice.
    RoundInstallPlayerHooks(slots);
    AiLearnInstallHooks(h);
    h->afterImageRelease = ReleaseAfterImage;
    h->roundWinner = RoundWinner;
    h->roundEndKind = RoundEnd;
    h->roundNumber = RoundNumber;
    h->teamIsPerfect = TeamIsPerfect;
    h->matchResult = MatchResult;
    h->teamMode = TeamModeOf;
    h->explodCount = CountExplods;
  }
  if (fight) {
    // The table is indexed by the seam constants, and each function reads its own layout from the
    // float array and the data pointer. A change of layout must be made on both sides.
    PlayerSeamFn *s = fight->hooks;
    s[PLAYER_SEAM_EXPLOD_REMOVE_ON_GETHIT] = RemoveOnGetHitSeam;
    s[PLAYER_SEAM_SND_PLAY_AT] = SndPlayAtSeam;
    s[PLAYER_SEAM_SND_STOP] = SndStopSeam;
    s[PLAYER_SEAM_SND_PAN] = SndPanSeam;
    s[PLAYER_SEAM_COMBO_ADD_HITS] = ComboSeam;
    s[PLAYER_SEAM_VICTORY_QUOTE] = VictoryQuoteSeam;
    s[PLAYER_SEAM_GAME_MAKE_ANIM] = GameMakeAnimSeam;
    s[PLAYER_SEAM_MAKE_DUST] = MakeDustSeam;
    s[PLAYER_SEAM_SPARK_SPAWN] = SparkSeam;
    s[PLAYER_SEAM_REMAP_PAL] = RemapSeam;
    s[PLAYER_SEAM_EXPLOD_RUN] = ExplodSeam;
    s[PLAYER_SEAM_MODIFY_EXPLOD_RUN] = ModifyExplodSeam;
    s[PLAYER_SEAM_EXPLOD_REMOVE] = RemoveExplodSeam;
    s[PLAYER_SEAM_EXPLOD_BIND_TIME] = BindTimeSeam;
    s[PLAYER_SEAM_ELEM_UNLINK] = UnlinkSeam;
    s[PLAYER_SEAM_SPRITE_COPY] = SpriteCopySeam;
  }
  if (teams) {
    teams->hooks.explodRemoveById = TeamRemoveExplods;
    teams->hooks.dropTargets = TeamDropTargets;
    teams->hooks.helperRemove = HelperRemove;
  }
  if (flow) {
    flow->hooks.playSound = RoundPlaySound;
    flow->hooks.projRemoveAll = RoundRemoveProjectiles;
    flow->hooks.helperRemove = HelperRemove;
  }
  // This hook and the controller blocks' hooks live in shared tables reached by a getter, so they
  // are set whatever arguments were passed.
  HitHooksGet()->sideRoundWins = SideRoundWins;
  SCtrlSeamHooks *b = SCtrlSeamHooksGet();
  b->lifeToPowerMul = LifeToPowerMul;
  b->nextHitSerial = FightNextHitSerial;
  b->cameraViewX = CameraViewX;
  b->gameWidth = GameWidth;
  b->stageBounds = StageBounds;
  b->sndPlay = SndPlayHook;
}
