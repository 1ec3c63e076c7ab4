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

enum RoundEndKind { ROUND_END_NONE = 0, ROUND_END_KO = 1, ROUND_END_DKO = 2, ROUND_END_TIMEOVER = 3, ROUND_END_KIND_COUNT };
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
  int state;    // RoundStateKind
  int winner;   // 0 none or draw, 1, 2
  int endKind;  // RoundEndKind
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
