/*
 * Assembles a complete fight from game files and runs it through GameLoop without a window. The
 * constructor loads stage, fight screen and characters from the game folder, fills the team sides
 * and players, then registers the fight, flow, match environment and loop before MatchSetup starts
 * the match. During Run, the loop's event pump counts frames, calls the script and raises the quit
 * flag at the limit. Much of this state is registered globally, so the destructor withdraws it as
 * well as freeing what the world owns.
 */
#include "support/FightWorld.h"

#include <unistd.h>

#include "characters/CharDef.h"
#include "core/Clock.h"
#include "core/Containers.h"
#include "core/Input.h"
#include "core/Log.h"
#include "fight/AfterImage.h"
#include "fight/Ai.h"
#include "fight/Elem.h"
#include "fight/FightHooks.h"
#include "graphics/PalFX.h"
#include "graphics/Palette.h"
#include "graphics/SprCache.h"
#include "graphics/scene/DrawList.h"
#include "support/AnimBGFixtures.h"

namespace {

// The event pump takes no arguments and finds its world here. The constructor sets it and the
// destructor clears it last, so one FightWorld may live at a time.
FightWorld *gWorld;

// Side 1 on the left of the keyboard, side 2 on the arrows; the spare button unset.
const int kKeys[2][13] = {
    {0, 'w', 'd', 's', 'a', 'j', 'k', 'l', 'u', 'i', 'o', 13, 640},
    {0, 273, 275, 274, 276, 'b', 'n', 'm', 'g', 'h', 'y', 'p', 640},
};

const CoordSpace kGame = {640.0f, 480.0f, 0.75f, 319.5f, 239.5f};

// Used as the side reload hook: the constructor has already created the players, so they stay as
// they are.
void KeepPlayers(TeamSides *, int) {}

// Every frame starts with the platform's event pump: the script runs there.
void FramePump(void) {
  FightWorld *w = gWorld;
  if (!w) return;
  w->frames++;
  if (w->script) w->script(*w, w->frames);
  // Quit is raised at the top of the last allowed frame, after the script has had its turn in it.
  if (w->frames >= w->frameLimit) w->loop.quit = 1;
}

std::string Fail(const char *what) { return std::string(what) + ": " + ErrorTextGet(); }

}  // namespace

FightWorldSetup FightWorldSample(const std::string &gameDir) {
  FightWorldSetup s;
  s.gameDir = gameDir;
  s.sides[0] = {"talvi"};
  s.sides[1] = {"talvi"};
  return s;
}

FightWorld::FightWorld(const FightWorldSetup &sp) : setup(sp) {
  gWorld = this;
  LogPrintf("%s", "");  // the status log opens in the caller's folder, not the game's
  char cwd[4096];
  // The setup's paths, such as stages/terrace.def, are relative to the game folder. The old folder
  // is kept in cwd for the way back.
  if (!getcwd(cwd, sizeof cwd) || chdir(setup.gameDir.c_str()) != 0) {
    error = "no game folder " + setup.gameDir;
    return;
  }
  // The sprite cache outlives the world: the first one creates it with 16 << 20 = 16777216 as its
  // size, and later ones find it there.
  if (!SprCacheGet()) SprCacheInit(16 << 20);
  PalGlobalEffectInit();
  PalGlobalEffectReset();
  KeyboardInit();
  KeyStateInstall();
  InputSetPauseFlag(0);

  PlayerSlotsInit(&slots, 8);
  slots.gameWidth = 640;
  slots.lifePercent = 100;
  slots.paletteCapacity = 16;
  slots.projectileCapacity = 8;
  PlayerFightReset(&fightState);
  slots.fight = &fightState;
  slots.view = &view;
  view.gameHeight = 480;
  view.stageScale = 1;
  view.ticksPerSecond = 60;
  drawList = DrawListCreate(256);
  slots.drawList = drawList;
  animObjects = AnimObjectListCreate();
  afterImages = AfterImagePoolCreate(8);
  palFX = PalFXListCreate();
  clipboard = ClipboardCreate(8);
  DebugClipboardSet(clipboard);
  target.reset(new FixtureTarget(640, 480));
  PalFXOff(&stagePalFX);
  PalFXOff(&screenPalFX);
  // Refers to the fight state's own flags, so env gets the same storage further down and not a
  // copy.
  globalAsserts = fightState.globalAsserts;

  StageLoadEnv senv{};
  senv.path = setup.stage.c_str();
  senv.gameCoord = kGame;
  senv.slots = &slots;
  FightLoadEnv fenv{};
  fenv.gameWidth = 640;
  fenv.gameHeight = 480;
  fenv.targetWidth = 640;
  fenv.explodMax = 32;
  fenv.sysExplodMax = 64;
  fenv.drawList = drawList;
  CharLoadSettings g{};
  g.gameCoord = kGame;
  // The comma expression stores the message and yields false. Since each later load needs loaded
  // to be true, error keeps the first failure.
  bool loaded = StageLoad(&stage, &senv) || (error = Fail("stage"), false);
  loaded = loaded && (FightLoadData(&screen, setup.fightScreen.c_str(), &fenv) ||
                      (error = Fail("fight screen"), false));
  for (int s = 0; loaded && s < 2; s++)
    for (const std::string &name : setup.sides[s]) {
      // Players of the same character share one definition: talvi against talvi loads once, and
      // the destructor frees it once through defs.
      if (defs.count(name)) continue;
      CharDef *def = CharLoad(&g, ("chars/" + name).c_str(), (name + ".def").c_str());
      if (!def) {
        error = Fail(name.c_str());
        loaded = false;
        break;
      }
      defs[name] = def;
    }
  // The chdir stands first in the condition so that the caller's folder is restored after a failed
  // load too.
  if (chdir(cwd) != 0 || !loaded) return;

  // The hooks the fight's set-up installs.
  FightInstallHooks(&slots, &fightState, &teams, nullptr, nullptr);
  AiInstallSeams(&fightState);
  GameLoopInstallSeams(&fightState);
  fightState.superDefMul = 1.5f;
  fightState.configHeight = 480;
  fightState.autoTurn = stage.settings.autoTurn;

  teams.slots = &slots;
  for (int s = 0; s < 2; s++) {
    TeamSide *side = &teams.sides[s];
    int members = (int)setup.sides[s].size();
    // In turns mode each member becomes an entry of its own, at member index 0; otherwise all
    // members share entry 0. Three members give three entries of one in turns mode, and one entry
    // of three in the others.
    bool turns = setup.mode[s] == TEAM_MODE_TURNS;
    side->entryCount = turns ? members : 1;
    side->totalMembers = members;
    for (int m = 0; m < members; m++) {
      TeamEntry *e = &side->entries[turns ? m : 0];
      int at = turns ? 0 : m;
      e->mode = turns ? TEAM_MODE_SINGLE : setup.mode[s];
      // Rises with each member placed, so it ends as the entry's member count.
      e->memberCount = at + 1;
      TeamMember *tm = &e->members[at];
      // Side index 0 takes slots 1, 3, 5 and side index 1 takes 2, 4, 6. In turns mode at is 0
      // throughout, so a side's members all name the same slot.
      tm->slot = s + 1 + 2 * at;
      tm->inputSide = s;
      tm->ai = setup.ai[s];
    }
    teams.matchEntry[s] = side->entries[0];
    teams.keySets[s] = kKeys[s];
    const TeamEntry *e = &side->entries[0];
    // Players are made for the first entry only; in turns mode the members after the first have
    // just their entries so far.
    for (int m = 0; m < e->memberCount; m++) {
      CharDef *def = defs[setup.sides[s][m]];
      Player *p = PlayerCreate(&slots, def);
      if (!p) {
        error = Fail("player");
        return;
      }
      p->slot = e->members[m].slot;
      p->side = s + 1;
      p->keys = kKeys[s];
      p->aiControlled = setup.ai[s];
      slots.players[p->slot] = p;
      teams.slotDefs[p->slot] = def;
      PlayerSetActive(&slots, p->slot, 1);
    }
  }

  fight.screen = &screen;
  fight.stage = &stage;
  fight.round = &round;
  fight.players = &slots;
  fight.drawList = drawList;
  fight.gameWidth = 640;
  fight.gameHeight = 480;
  fight.screenScale = 2;
  fight.shadowsOn = 1;
  FightContextSet(&fight);
  FightInstallPalFXSources();

  RoundFlowInit(&flow, &round, &screen, &slots, &teams);
  RoundFlowInstallMatch(&flow);
  // The flow is handed over in this second call because RoundFlowInit has only now filled it.
  FightInstallHooks(nullptr, nullptr, nullptr, &flow, nullptr);
  flow.hooks.screenClearPresent = [] {};
  RoundFlowSet(&flow);

  env.teams = &teams;
  env.round = &round;
  env.fight = &fight;
  env.screen = &screen;
  env.modeClass = setup.modeClass;
  env.optLife = 100;
  env.optTime = setup.optTime;
  env.optTeam1VS2Life = 100;
  env.seed = 11;
  for (int i = 0; i < 4; i++) {
    env.overrideAi[i] = env.overridePower[i] = -1;
    env.overrideLife[i] = setup.life[i];
  }
  env.elemLists[0] = screen.explods;
  env.elemLists[1] = screen.sysElems;
  env.afterImages = afterImages;
  env.globalAsserts = globalAsserts;
  env.globalAssertCount = PLAYER_GLOBAL_ASSERTS;
  env.stagePalFX = &stagePalFX;
  env.screenPalFX = &screenPalFX;
  // These hooks must be in env before MatchSetup runs at the end.
  env.hooks.sideReload = KeepPlayers;
  env.hooks.framePacingReset = [] {};
  env.hooks.pausesClear = GameLoopPausesClear;
  env.hooks.inputPauseToggleClear = [] { InputSetPauseFlag(0); };
  MatchEnvSet(&env);

  GameLoopStateInit(&loop);
  loop.fight = &fight;
  loop.flow = &flow;
  loop.players = &slots;
  loop.view = &view;
  loop.sysElems = screen.sysElems;
  loop.explods = screen.explods;
  loop.animObjects = animObjects;
  loop.afterImages = afterImages;
  loop.screen = target->buffer;
  loop.debugClipboard = clipboard;
  loop.stagePalFX = &stagePalFX;
  loop.screenPalFX = &screenPalFX;
  loop.modeClass = setup.modeClass;
  loop.optTime = setup.optTime;
  loop.framesPerCount = screen.time.framesPerCount;
  loop.noRunStats = 1;
  loop.hooks.roundStartReset = RoundStartReset;
  loop.hooks.pumpEvents = FramePump;
  // Nothing is presented or saved as a screenshot; the picture stays in target's buffer.
  loop.hooks.present = [] {};
  loop.hooks.screenshot = [] {};
  GameLoopSet(&loop);

  PalFXListBuild();
  FramePacing *fp = FramePacingGet();
  fp->gameTick = 0;
  fp->frameSkip = -1;
  fp->speedup = 1;
  // Takes no arguments, so it can reach this world only through what the calls above have
  // registered. It has to stay after them.
  MatchSetup();
  ok = true;
}

FightWorld::~FightWorld() {
  // The global pointers to the loop, match and flow go first, so that nothing registered refers to
  // members while they are freed.
  GameLoopSet(nullptr);
  GameLoopStateFree(&loop);
  MatchEnvSet(nullptr);
  RoundFlowSet(nullptr);
  PalFXListFree(palFX);
  // After an early return from the constructor the table may not exist, hence the check on
  // players. Players are freed before the definitions they were created from.
  for (int s = 0; s <= slots.slotCount; s++)
    if (slots.players && slots.players[s]) {
      PlayerSetActive(&slots, s, 0);
      PlayerFree(slots.players[s]);
      slots.players[s] = nullptr;
    }
  PlayerSlotsFree(&slots);
  FightContextSet(nullptr);
  for (auto &d : defs) CharFreeDef(d.second);
  FightScreenFree(&screen);
  StageFree(&stage);
  AfterImagePoolFree(afterImages);
  AnimObjectListFree(animObjects);
  DrawListFree(drawList);
  DebugClipboardSet(nullptr);
  ClipboardFree(clipboard);
  KeyStateUninstall();
  KeyboardShutdown();
  InputSetPauseFlag(0);
  // The pacing record is shared by the whole program, so the speedup set for this world must not
  // carry over to whatever runs next.
  FramePacingGet()->speedup = 0;
  FramePacingGet()->frameSkip = -1;
  gWorld = nullptr;
}

int FightWorld::Run(int n, int loopKind) {
  if (!ok) return 0;
  int start = frames;
  // The limit is absolute because frames keeps counting across calls: after 10 frames, Run(5) sets
  // 15, and the difference from start gives this call's share.
  frameLimit = frames + n;
  lastResult = GameLoop(loopKind);
  return frames - start;
}

Player *FightWorld::Member(int s, int m) {
  const TeamSide *side = &teams.sides[s];
  int slot = side->entries[side->currentEntry].members[m].slot;
  // A member that was never filled in has slot 0, which is turned into null here instead of
  // reading record 0.
  return slot >= 1 && slot <= slots.slotCount ? slots.players[slot] : nullptr;
}

void FightWorld::Key(int symbol, int down) { KeyboardOnEvent(symbol, down); }

void FightWorld::Button(Player *p, int event) {
  // A null player is ignored, so the result of Member can be passed straight in.
  if (p) InputBufPush(&p->input, event);
}
