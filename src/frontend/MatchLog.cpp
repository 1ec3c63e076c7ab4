// The match log ("-log"): a header group per match and a group per round.
// Each write appends to the file and closes it; a file that cannot be opened
// is skipped.
#include <cstdio>

#include "characters/Player.h"
#include "fight/FightScreen.h"
#include "frontend/GameVars.h"
#include "frontend/MatchRun.h"
#include "frontend/ModeLoop.h"

namespace {

// Appends plain-text groups to the match log, one for a match's teams and stage and one for a
// round's result. Both writers get their file from OpenLog and return quietly when logging is off,
// the path is empty or the file won't open. Since each closes the file again, the groups already
// written are complete between calls.
FILE *OpenLog(void) {
  const GameVars *gv = gGameVars;
  if (!gv || !gv->logEnabled || !gv->logPath[0]) return nullptr;
  return fopen(gv->logPath, "at");
}

// The display name of the member's select cell; "" when it has none.
const char *MemberName(const GameVars *gv, const TeamMember *m) {
  const SelectCharList *list = &gv->chars;
  if (m->selectIndex < 0 || m->selectIndex >= list->count) return "";
  int cell = list->entries[m->selectIndex].cell;
  const SelectInfo *info = &gv->selectInfo;
  // The cell must lie inside the grid: 2 rows of 5 columns allow 0 to 9.
  if (!info->cells || cell < 0 || cell >= info->rows * info->columns) return "";
  return info->cells[cell].name;
}

}  // namespace

void MatchLogWriteHeader(void) {
  FILE *f = OpenLog();
  if (!f) return;
  const GameVars *gv = gGameVars;
  fprintf(f, "[Match %i]\n", gv->flow.matchCounter);
  fprintf(f, "totalmatches = %i\n", gv->flow.totalMatches);
  for (int s = 0; s < TEAM_SIDES; s++) {
    const TeamSide *side = &gv->teams[s];
    for (int j = 0; j < side->entryCount && j < TEAM_MAX_ENTRIES; j++) {
      // Sides and entries count from 1 in the log, so side 0, entry 0 is written as team1.1.
      fprintf(f, "team%i.%i = ", s + 1, j + 1);
      const TeamEntry *e = &side->entries[j];
      for (int k = 0; k < e->memberCount && k < TEAM_MAX_MEMBERS; k++) {
        if (k) fputs(", ", f);
        fputs(MemberName(gv, &e->members[k]), f);
      }
      fputs("\n", f);
    }
  }
  fprintf(f, "stage = %s\n", gv->flow.stagePath);
  fputs("\n", f);
  fclose(f);
}

void MatchLogWriteRound(void) {
  FILE *f = OpenLog();
  if (!f) return;
  const GameVars *gv = gGameVars;
  const MatchFight *m = MatchFightGet();
  const RoundBlock *r = &m->round;
  fprintf(f, "[Match %i Round %i]\n", gv->flow.matchCounter, r->roundNo);
  fprintf(f, "winningteam = %i\n", r->winner);
  // Falls back to 1 so the division below never has a zero or negative divisor.
  int perCount =
      gv->fightScreen && gv->fightScreen->time.framesPerCount > 0 ? gv->fightScreen->time.framesPerCount : 1;
  // The timer is in frames: 3000 at 60 frames per count gives 50.00. Any negative timer is written
  // as -1.00.
  fprintf(f, "timeleft = %.2f\n", r->timer < 0 ? -1.0 : (double)r->timer / perCount);
  const PlayerSlots *ps = &m->slots;
  for (int n = 1; n <= PLAYER_MAIN_SLOTS && ps->players && n <= ps->slotCount; n++) {
    const Player *p = ps->players[n];
    if (!p) continue;
    fprintf(f, "p%i.name = ", n);
    fputs(p->name, f);
    fputs("\n", f);
    fprintf(f, "p%i.life = %i\n", n, p->life);
    // When the power pointer is set, the value is read through it; otherwise the player's own
    // counter is logged.
    fprintf(f, "p%i.power = %i\n", n, p->power ? *p->power : p->ownPower);
  }
  fputs("\n", f);
  fclose(f);
}
