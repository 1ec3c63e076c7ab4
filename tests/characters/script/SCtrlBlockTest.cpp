// Parameter blocks: every key table's defaults from an empty group, the
// evaluation edge cases with their warnings, and the compile failures.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cstring>
#include <memory>
#include <string>

#include "characters/Player.h"
#include "characters/script/HitDef.h"
#include "characters/script/Projectile.h"
#include "characters/script/SCtrl.h"
#include "characters/script/SCtrlBlock.h"
#include "characters/script/SCtrlSeams.h"
#include "core/Containers.h"
#include "core/Log.h"
#include "core/TxtParse.h"
#include "support/StateText.h"

namespace {

// A controller group of keys, selected for a block parser.
struct Group {
  // Owns the parsed file and the definition that the block parsers are pointed at. Pass it by
  // reference: a copy would close the same file a second time.
  explicit Group(const std::string &keys) {
    file = StateTextParse("[State 0, 1]\n" + keys + "\n");
    TxtParseSelectGroup(file, 0);
    StateTextDefInit(&def);
  }
  ~Group() { TxtParseClose(file); }
  TxtParseFile *file;
  CharDef def{};
};

// Parses an empty group into a block of kind -> 1/0.
int ParseEmpty(int kind, void *block, Group &g) {
  // The cast relies on the caller having allocated the block with the size that the table of this
  // same kind gives.
  switch (kind) {
    case SCTRL_BLOCK_AFTERIMAGE:
      return SCtrlParseAfterImage((AfterImageParams *)block, g.file, &g.def, nullptr);
    case SCTRL_BLOCK_ENVSHAKE:
      return SCtrlParseEnvShake(nullptr, (EnvShakeParams *)block, g.file, &g.def);
    case SCTRL_BLOCK_EXPLOD:
      return SCtrlParseExplod((ExplodParams *)block, &g.def, 0, g.file);
    case SCTRL_BLOCK_MODIFYEXPLOD:
      // Shares its parameter type with the plain explod; only the flag differs, and it changes
      // what left-out values become.
      return SCtrlParseExplod((ExplodParams *)block, &g.def, 1, g.file);
    case SCTRL_BLOCK_PALFX:
      return SCtrlParsePalFX((PalFXParams *)block, g.file, &g.def, 0);
    case SCTRL_BLOCK_PLAYSND:
      // An empty group cannot pass the sound parser, so nothing is parsed here and the caller runs
      // the bare key table instead.
      return 1;  // "value" is required
    case SCTRL_BLOCK_HITOVERRIDE:
      return SCtrlParseHitOverride((HitOverrideParams *)block, g.file, &g.def);
    case SCTRL_BLOCK_HELPER:
      return SCtrlParseHelper((HelperParams *)block, g.file, &g.def);
    case SCTRL_BLOCK_PAUSE:
      return SCtrlParsePause((PauseParams *)block, g.file, &g.def);
    case SCTRL_BLOCK_SUPERPAUSE:
      return SCtrlParseSuperPause((SuperPauseParams *)block, g.file, &g.def);
    case SCTRL_BLOCK_HITDEF:
      return SCtrlParseHitDef(g.file, (HitDefParams *)block, &g.def);
    case SCTRL_BLOCK_PROJECTILE:
      return SCtrlParseProjectile((ProjectileParams *)block, &g.def, g.file);
    default:
      // A kind without a case above fails the caller's assertion, so a new block kind has to be
      // added to this switch.
      return 0;
  }
}

// Releases what the block's keys hold but not the block itself, which stays with the caller. Three
// kinds have a release function of their own; for the others, freeing the keys listed in their
// table is enough.
void FreeBlock(int kind, void *block) {
  switch (kind) {
    case SCTRL_BLOCK_HITDEF:
      SCtrlFreeHitDef((HitDefParams *)block);
      break;
    case SCTRL_BLOCK_PROJECTILE:
      SCtrlFreeProjectile((ProjectileParams *)block);
      break;
    case SCTRL_BLOCK_PALFX:
      SCtrlFreePalFX((PalFXParams *)block);
      break;
    default: {
      SCtrlBlockTable t = SCtrlBlockGetTable(kind);
      SCtrlBlockFreeKeys(block, &t);
    }
  }
}

// Gives the number that value i of a key should have when the key is left out. The default goes
// through the type named by the format letter, because a fraction such as 0.1 differs between
// float and double and would otherwise never compare equal.
double Expected(const SCtrlBlockKey &k, int i) {
  // Keys with this flag have no default to convert; their empty expression evaluates to 0.
  if (k.flags & SCTRL_KEY_EMPTY) return 0.0;
  return k.format[i] == 'f' ? (double)(float)k.defaults[i] : (double)(int)k.defaults[i];
}

// The value of e whatever its kind (copied defaults may be float products).
double Value(const Expr *e) {
  // A blank player will do, since the defaults of an empty group are not expected to depend on
  // one.
  Player p{};
  int i = 0;
  float f = 0.0f;
  // The returned kind tells which of the two outputs was written, and the other one keeps its 0.
  int kind = ExprEval(&p, e, &i, &f);
  return kind == EXPR_EVAL_FLOAT ? (double)f : (double)i;
}

// Walks the block kinds by number and checks each value of each key against its table entry. A
// changed default or a key stored in the wrong field shows up here with the kind's name, the key
// and the index.
TEST(SCtrlBlock, EmptyGroupsGiveEveryTableDefault) {
  for (int kind = 0; kind < SCTRL_BLOCK_COUNT; kind++) {
    SCOPED_TRACE(SCtrlBlockKindNames[kind]);
    SCtrlBlockTable t = SCtrlBlockGetTable(kind);
    ASSERT_GT(t.count, 0);
    Group g("");
    // Zeroed memory of the table's size stands in for the typed struct, as the loop only knows the
    // kind's number.
    void *block = calloc(1, t.size);
    ASSERT_TRUE(ParseEmpty(kind, block, g)) << ErrorTextGet();
    // Reads the sound block straight from its key table, which skips the check for the required
    // value.
    if (kind == SCTRL_BLOCK_PLAYSND) ASSERT_TRUE(SCtrlBlockParseKeys(block, &t, g.file, nullptr, &g.def));
    for (int r = 0; r < t.count; r++) {
      const SCtrlBlockKey &k = t.keys[r];
      // The format string has one letter for each value, so its end is also the end of the key's
      // values.
      for (int i = 0; k.format[i]; i++)
        EXPECT_EQ(Value(SCtrlBlockExpr(block, &k, i)), Expected(k, i)) << k.key << " " << i;
    }
    // The keys' expressions are reached through the block, so they must be released before its
    // memory.
    FreeBlock(kind, block);
    free(block);
  }
}

// A player whose warnings are collected.
class BlockEval : public ::testing::Test {
 protected:
  // The player gets no character definition; these tests take theirs from a Group and hand it to
  // the parser only.
  void SetUp() override {
    player = std::make_unique<Player>();
    player->facing = 1;
    SCtrlSeamReset();
  }
  std::string Warnings() const { return warnings.Text(); }
  std::unique_ptr<Player> player;
  WarningCollector warnings;
};

// The limit applies during evaluation: 100 compiles and is cut to the buffer's 60 afterwards. A
// time gap of 0 becomes 1, each with its warning.
TEST_F(BlockEval, AfterImageLengthClampsToTheBuffer) {
  Group g("length = 100\ntimegap = 0\ntrans = add1");
  AfterImageParams b{};
  ASSERT_TRUE(SCtrlParseAfterImage(&b, g.file, &g.def, nullptr));
  // Set after the parse and before the evaluation, the step that reads it.
  SCtrlSeamGet()->afterImageCapacity = 60;
  SCtrlEvalAfterImage(&b, nullptr, nullptr, player.get());
  const AfterImageSettings *s = SCtrlSeamGet()->lastAfterImage;
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->length, 60);
  EXPECT_EQ(s->timeGap, 1);
  EXPECT_EQ(s->transKind, 3);
  // add1 brings its own blend of 256 and 128; no alpha key was given.
  EXPECT_EQ(s->alphaSrc, 256);
  EXPECT_EQ(s->alphaDst, 128);
  EXPECT_FLOAT_EQ(s->palMul[2], 0.75f);
  EXPECT_NE(Warnings().find("length for afterimage exceeds maximum of 60"), std::string::npos);
  EXPECT_NE(Warnings().find("illegal timegap for afterimage"), std::string::npos);
  SCtrlFreeAfterImage(&b);
}

// A frequency of 0 turns into 0.001 silently, while -30 loses its sign with a warning. The phase
// default depends on the frequency, 90 at 120 but 0 at 60, and a written phase of 0 still counts
// as given.
TEST_F(BlockEval, EnvShakeFrequencyAndPhase) {
  const struct {
    const char *keys;
    float freq, phase;
    const char *warning;
  } cases[] = {
      {"freq = 0", 0.001f, 0.0f, nullptr},
      {"freq = 120", 120.0f, 90.0f, nullptr},
      {"freq = 120\nphase = 0", 120.0f, 0.0f, nullptr},
      {"freq = -30", 30.0f, 0.0f, "negative freq for EnvShake"},
      {"", 60.0f, 0.0f, nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.keys);
    Group g(c.keys);
    EnvShakeParams b{};
    ASSERT_TRUE(SCtrlParseEnvShake(nullptr, &b, g.file, &g.def));
    ShakeRecord s{};
    // Keeps each case's search from finding a warning that an earlier case raised.
    warnings.Clear();
    SCtrlEvalEnvShake(&b, &s, player.get());
    EXPECT_FLOAT_EQ(s.freq, c.freq);
    EXPECT_FLOAT_EQ(s.phase, c.phase);
    // No case sets the amplitude, so each one must show the default.
    EXPECT_FLOAT_EQ(s.ampl, -4.0f);
    if (c.warning) EXPECT_NE(Warnings().find(c.warning), std::string::npos);
    SCtrlFreeEnvShake(&b);
  }
}

// Out-of-range colours are only warned about and reach the effect unchanged, unlike the
// substitutes that other blocks use.
TEST_F(BlockEval, PalFXColourWarnedAndKept) {
  Group g("color = 300\nmul = 256, -1, 256\nsinadd = 1, 2, 3, 40\ntime = 5");
  PalFXParams b{};
  ASSERT_TRUE(SCtrlParsePalFX(&b, g.file, &g.def, 0));
  PalFX fx{};
  SCtrlEvalPalFX(&b, &fx, player.get());
  EXPECT_EQ(fx.colour, 300);
  EXPECT_EQ(fx.mulG, -1);
  EXPECT_EQ(fx.sinAddB, 3);
  // The fourth sinadd value is the period and not a colour part.
  EXPECT_EQ(fx.period, 40);
  EXPECT_EQ(fx.time, 5);
  EXPECT_NE(Warnings().find("invalid PalFX color value"), std::string::npos);
  EXPECT_NE(Warnings().find("invalid PalFX mul value"), std::string::npos);
  SCtrlFreePalFX(&b);
}

// The attribute is a set of bits: S is 1, A is 4 and NP is 512. The illegal time of -5 becomes 1,
// and a state number of -3 becomes -1.
TEST_F(BlockEval, HitOverrideAndPauseSubstitutes) {
  Group g("attr = SA, NP\ntime = -5\nstateno = -3");
  HitOverrideParams b{};
  ASSERT_TRUE(SCtrlParseHitOverride(&b, g.file, &g.def));
  HitOverrideSlot slot{};
  SCtrlEvalHitOverride(&b, &slot, player.get());
  EXPECT_EQ(slot.active, 1);
  EXPECT_EQ(slot.attr, 1 | 4 | 512);
  EXPECT_EQ(slot.time, 1);
  EXPECT_EQ(slot.stateno, -1);
  EXPECT_NE(Warnings().find("Illegal hitoverride time."), std::string::npos);
  SCtrlFreeHitOverride(&b);

  Group pg("time = 10\nmovetime = 12\nendcmdbuftime = 3");
  PauseParams pb{};
  ASSERT_TRUE(SCtrlParsePause(&pb, pg.file, &pg.def));
  PauseSettings s{};
  SCtrlEvalPause(&pb, 0, &s, player.get());
  EXPECT_EQ(s.time, 10);
  // A move time of 12 is longer than the pause of 10, so it drops to 0 instead of being cut to 10.
  EXPECT_EQ(s.moveTime, 0);
  EXPECT_EQ(s.endCmdBufTime, 3);
  // The time goes to the game as well as into the settings record.
  EXPECT_EQ(SCtrlSeamGet()->pauseTime[0], 10);
  EXPECT_NE(Warnings().find("set illegal pausemovetime"), std::string::npos);
  SCtrlFreePause(&pb);
}

// A bare number means different things by key: the character's own sound for playsnd, but the
// common effects for the super pause animation. F selects the common sounds, S selects the
// character's own animation, and the sound prefix may be lower case and followed by a space.
TEST_F(BlockEval, SoundAndAnimationPrefixes) {
  const struct {
    const char *value;
    int common, group;
  } snd[] = {{"F5,0", 1, 5}, {"5,0", 0, 5}, {"s 6, 1", 0, 6}};
  for (const auto &c : snd) {
    SCOPED_TRACE(c.value);
    Group g(std::string("value = ") + c.value + "\nchannel = 40");
    PlaySndParams b{};
    ASSERT_TRUE(SCtrlParsePlaySnd(&b, g.file, &g.def));
    EXPECT_EQ(b.common, c.common);
    SCtrlEvalPlaySnd(&b, player.get());
    EXPECT_EQ(SCtrlSeamGet()->sndGroup, c.group);
    // Channel 40 is out of range and is replaced by -1.
    EXPECT_EQ(SCtrlSeamGet()->sndChannel, -1);
    SCtrlFreePlaySnd(&b);
  }
  EXPECT_NE(Warnings().find("Illegal playsnd channel."), std::string::npos);
  const struct {
    const char *anim;
    int fightFx;
    const char *value;
  } anims[] = {{"30", 1, "i30"}, {"S30", 0, "i30"}, {"", 1, "i100"}};
  for (const auto &c : anims) {
    SCOPED_TRACE(c.anim);
    // The empty case leaves the key out altogether, which tests the default animation 100 and not
    // an empty value.
    Group g(*c.anim ? std::string("anim = ") + c.anim : std::string());
    SuperPauseParams b{};
    ASSERT_TRUE(SCtrlParseSuperPause(&b, g.file, &g.def));
    EXPECT_EQ(b.animFightFx, c.fightFx);
    EXPECT_EQ(StateTextValue(&b.anim), c.value);
    EXPECT_EQ(StateTextValue(&b.pause.time), "i30");
    SCtrlFreeSuperPause(&b);
  }
}

// Compiles whole controllers instead of calling the block parsers, so a block's failure has to
// travel up to the controller's result.
TEST(SCtrlBlockCompile, Failures) {
  const char *groups[] = {
      "type = PalFX\ntrigger1 = 1\nmul = 256,256",        "type = PalFX\ntrigger1 = 1\nadd = 1,2,3,4",
      "type = BGPalFX\ntrigger1 = 1\nsinadd = 1,2,3,4,5", "type = AllPalFX\ntrigger1 = 1\nsinadd = 1,2",
      "type = PalFX\ntrigger1 = 1\ntime = 3 x",           "type = Explod\ntrigger1 = 1\npostype = q2",
      "type = Helper\ntrigger1 = 1\nhelpertype = ghost",  "type = Projectile\ntrigger1 = 1\npostype = zz",
      "type = HitOverride\ntrigger1 = 1\nattr = Q",       "type = PlaySnd\ntrigger1 = 1",
      "type = PlaySnd\ntrigger1 = 1\nvalue = X5",
  };
  for (const char *text : groups) {
    StateTextCtrl t(text);
    EXPECT_FALSE(t.ok) << text;
  }
  // Three values are enough for sinadd, as the period may be left out, while two or five are
  // rejected above.
  StateTextCtrl bg("type = BGPalFX\ntrigger1 = 1\nsinadd = 1,2,3");
  ASSERT_TRUE(bg.ok) << bg.error;
  // The cast holds because the controller type above stores its parameters in a PalFX block.
  EXPECT_EQ(((PalFXParams *)bg.elem->block)->kind, PALFX_KIND_BG);
}

// A new explod gets real defaults, but a modifying one marks what was not given with INT_MIN, so
// that unset can be told from a chosen value. alpha counts for a plain add; add1 forces 256 and
// 128, and an unknown trans yields -2 with the default alpha.
TEST(SCtrlBlockCompile, ExplodAgainstModifyExplodTransAndAlpha) {
  const struct {
    const char *keys;
    int modify;
    int trans;
    const char *src, *dst;
  } cases[] = {
      {"", 0, -1, "i256", "i0"},
      {"", 1, INT_MIN, "i-2147483648", "i-2147483648"},
      {"trans = add1\nalpha = 5, 6", 0, 3, "i256", "i128"},
      {"trans = add\nalpha = 5, 6", 0, 1, "i5", "i6"},
      {"trans = add", 0, 1, "i256", "i0"},
      {"trans = add", 1, 1, "i-2147483648", "i-2147483648"},
      {"trans = wobble\nalpha = 5, 6", 0, -2, "i256", "i0"},
      {"alpha = 7, 8", 1, INT_MIN, "i7", "i8"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.keys) + (c.modify ? " modify" : ""));
    Group g(c.keys);
    ExplodParams b{};
    ASSERT_TRUE(SCtrlParseExplod(&b, &g.def, c.modify, g.file));
    EXPECT_EQ(b.transKind, c.trans);
    EXPECT_EQ(StateTextValue(&b.alpha[0]), c.src);
    // Values are compared as text, a letter for the type and then the number, so an int 3 and a
    // float 3 do not pass for each other.
    EXPECT_EQ(StateTextValue(&b.alpha[1]), c.dst);
    SCtrlFreeExplod(&b);
  }
  Group g("anim = F12\npostype = back\nvelocity = 2, 3");
  ExplodParams b{};
  ASSERT_TRUE(SCtrlParseExplod(&b, &g.def, 0, g.file));
  // The F prefix is split off into its own flag, which leaves the plain number 12 as the
  // expression.
  EXPECT_EQ(b.fightFx, 1);
  EXPECT_EQ(StateTextValue(&b.anim), "i12");
  EXPECT_EQ(b.posType, POSTYPE_BACK);
  EXPECT_EQ(StateTextValue(&b.vel[1]), "f3");
  SCtrlFreeExplod(&b);
}

TEST(SCtrlBlockCompile, HelperKeys) {
  Group g(
      "name = \"Little Wisp of the Northern Reaches, far too long a name\"\nhelpertype = Projectile\n"
      "size.head.pos = 3, 4\npostype = p2");
  HelperParams b{};
  ASSERT_TRUE(SCtrlParseHelper(&b, g.file, &g.def));
  // The name has 56 characters and is cut to 47 without failing the parse.
  EXPECT_EQ(strlen(b.name), 47u);
  EXPECT_EQ(b.helperType, HELPER_TYPE_PROJ);
  EXPECT_EQ(b.posType, POSTYPE_P2);
  EXPECT_EQ(StateTextValue(&b.headPos[1]), "i4");
  // Sizes that were not given hold INT_MIN, so a written 0 stays distinct.
  EXPECT_EQ(StateTextValue(&b.midPos[0]), "i-2147483648");
  SCtrlFreeHelper(&b);
}

}  // namespace
