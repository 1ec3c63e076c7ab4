// The round block: where the round flow stands. The round flow owns and
// writes it; the life bars, the camera and the elements read it.
#pragma once

enum { ROUND_WIN_ICONS = 10 };

// Round states (Player.h names the ones the setters check).
enum RoundStateKind {
  ROUND_FADE_IN = 0,
  ROUND_INTRO = 1,
  ROUND_FIGHT = 2,
  ROUND_OVER = 3,
  ROUND_WIN_POSES = 4,
  ROUND_STATE_KIND_COUNT
};
extern const char *const RoundStateKindNames[ROUND_STATE_KIND_COUNT];

enum RoundEndKind {
  ROUND_END_NONE = 0,
  ROUND_END_KO = 1,
  ROUND_END_DKO = 2,
  ROUND_END_TIMEOVER = 3,
  ROUND_END_KIND_COUNT
};
extern const char *const RoundEndKindNames[ROUND_END_KIND_COUNT];

struct RoundBlock {
  int roundNo;  // 1-based
  int wins[2];
  int ended;
  int drawnRounds;
  int slowDuration, slowStep, slowCounter;
  int introCounter;
  int overTimeCopy;
  int fadeOutEnd;
  int state;      // RoundStateKind
  int winner;     // 0 none or draw, 1, 2
  int endKind;    // RoundEndKind
  int stateTime;  // -1 right after an intro skip
  int timer;      // ticks left; -1 when the round has no timer
  int fightingTime;
  int introSkip, winPoseSkip;
  int hitsEnabled;
  int winKind[2][ROUND_WIN_ICONS];  // by the side's win count at the time of the win; -1 none
  int perfect[2][ROUND_WIN_ICONS];  // 8 or -1
  int matchWinner;
  int matchWinnerTeam;
  int matchOver;
};

struct FightRoundDef;
struct FightScreen;
struct PlayerSlots;
struct TeamSides;
struct ElemList;
struct ElemDef;
struct Player;

// Win kinds are FightWinIconKind (FightScreen.h).

// What the round flow calls above it. The front end fills these; NULL entries are skipped.
struct RoundHooks {
  void (*resetPositions)(void);  // RoundResetPositions
  int (*matchGetResult)(void);   // 0 undecided, else the winning side; NULL: 0
  void (*matchNextTeamMember)(void);
  void (*playSound)(const int sound[2]);  // a fight-screen sound on a free channel
  void (*setBrightness)(int level);       // all three global multipliers; NULL: PalGlobalEffectSetMul
  int (*wipeRunning)(void);               // a screen wipe in progress; NULL: none (no wipe is drawn)
  void (*wipeStart)(void);                // starts a screen wipe; NULL: none
  void (*projRemoveAll)(Player *p);       // p's projectiles with their afterimages off
  void (*helperRemove)(Player *helper);
  void (*precacheQueueTeam)(int sideIndex, int entry);  // the precache thread
  void (*precacheQueueNextOpponents)(void);             // the precache thread
  void (*precacheStart)(void);                          // the precache thread
  void (*precacheWait)(void);                           // the precache thread
  void (*matchLogWriteRound)(void);                     // the match log
  void (*screenClearPresent)(void);            // black screen presented (twice when the first was skipped)
  void (*spawnMotifText)(const ElemDef *def);  // ElemDefSpawnMotif of a result screen's text
  void (*darkenPalettes)(void);  // NULL: halves the own multipliers of palettes with a first mask word set
  void (*endLoop)(void);         // ends the game loop (the demo's fight)
};

// A result screen that runs on the fight engine (win screen, survival results).
struct RoundResultScreen {
  int fadeInTime, displayTime, fadeOutTime;
  int phase;      // 0 fade-in, 1 display, 2 fade-out, 3 done
  int count;      // ticks in the phase
  ElemDef *text;  // NULL: none; the survival results' text is a template holding "%i"
  int done;       // 1 once the fade-out ended
};

// Everything the round flow reads beside the round block, handed over by the
// front end (RoundFlowSet) before a fight starts.
struct RoundFlow {
  RoundBlock *round;
  const FightRoundDef *def;  // the fight screen's [Round] group
  int framesPerCount;        // the fight screen's timer speed
  PlayerSlots *players;
  TeamSides *teams;
  ElemList *elemLists[2];  // explods and system elements, cleared by an intro skip
  // AssertSpecial's global flags of this tick: the fight tick copies them in and the intro flag back
  int assertIntro, assertRoundNotOver, assertNoKO, assertNoKOSlow, assertTimerFreeze;
  int noKO;  // training and demo: no round ends by KO
  int demo;
  int teamLoseOnKO;  // the options' "Team.LoseOnKO"
  int pauseActive;   // a Pause or SuperPause runs
  int precacheOn;
  int humanSide;  // the select screen's human side, 0 none
  // the demo's fight
  int fightEndTime;  // the screen pack's demo "fight.endtime"
  int demoTick;
  int demoFightCount, demoFightLimit;
  int demoTitleFlag;
  RoundResultScreen result;  // loop kinds 6 and 7
  RoundHooks hooks;
};

// Zeroes flow and points it at the round block, the fight screen's [Round] timings, timer speed and
// element lists, the players and the teams.
void RoundFlowInit(RoundFlow *flow, RoundBlock *round, FightScreen *screen, PlayerSlots *players,
                   TeamSides *teams);
// Makes flow the running round flow (NULL: none).
void RoundFlowSet(RoundFlow *flow);
// The running round flow, or NULL.
RoundFlow *RoundFlowGet(void);

// Sets the players' win-kind hooks (winIconRecord, winIconSet) to the round flow's.
void RoundInstallPlayerHooks(PlayerSlots *slots);

// One tick of the round state machine -> 1 on the round's last tick, else 0.
int RoundTick(void);
// Stores side's win kind (-1: from the hit attributes) at its win count's index, with its perfect mark.
void WinIconSet(int kind, int side, int attr);
// A KO of koSide by attackerSide: kind 7 to the other side on a self or teammate KO, else WinIconSet(-1).
void WinIconRecord(int koSide, int attackerSide, int attr);
// 1 when no active non-helper player of side has life below its maximum.
int TeamIsPerfect(int side);
// Per-mille life the side (index 0 or 1) gets back between rounds.
int SurvivalLifeFraction(int i);
// The win screen's tick (loop kind 6) -> 0.
int WinScreenTick(void);
// The survival results' tick (loop kind 7) -> 0; the text shows the human side's win count.
int SurvivalResultsTick(void);
// The demo's fight end -> 1 once the loop ends.
int DemoFightEndTick(void);
