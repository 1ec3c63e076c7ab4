// The select screen's programs: the steps each mode gives both sides, and the team side set-up.
#include <cstring>

#include "core/Log.h"
#include "frontend/GameVars.h"
#include "frontend/SelectScreen.h"

const char *const SelectStepTypeNames[SELECT_STEP_TYPE_COUNT] = {
    "start", "team menu", "pick", "computer team", "stage", "end", "start2"};
static_assert(sizeof SelectStepTypeNames / sizeof SelectStepTypeNames[0] == SELECT_STEP_TYPE_COUNT,
              "a name per step type");

const char *const SelectModeTitles[SELECT_MODE_COUNT] = {
    "Arcade",   "Versus Mode",          "Team Arcade",   "Team Versus", "Team Cooperative",
    "Survival", "Survival Cooperative", "Training Mode", "Watch Mode"};
static_assert(sizeof SelectModeTitles / sizeof SelectModeTitles[0] == SELECT_MODE_COUNT, "a title per mode");

namespace {

enum {
  // The item sets offered by the team menus. The Tag bit is in neither, which ItemIndex allows for
  // when it turns a bit into a menu position.
  SMT = SELECT_MENU_SINGLE | SELECT_MENU_SIMUL | SELECT_MENU_TURNS,
  SM = SELECT_MENU_SINGLE | SELECT_MENU_SIMUL
};

// Appends steps to one program.
struct ProgramWriter {
  SelectProgram *p;

  SelectStep *Add(int type, int side) {
    // A full program drops the step and gives null, so Team and Menu test the result before they
    // fill in more fields.
    if (p->count >= SELECT_PROGRAM_STEPS) return nullptr;
    SelectStep *s = &p->steps[p->count++];
    *s = SelectStep{};
    s->type = type;
    s->side = side;
    return s;
  }
  void Start(int side) { Add(SELECT_STEP_START, side); }
  void End(int side) { Add(SELECT_STEP_END, side); }
  void Stage(int side) { Add(SELECT_STEP_STAGE, side); }
  // A team step (pick or computer) with its team mode and member count.
  SelectStep *Team(int type, int side, int mode, int members, int pairControl) {
    SelectStep *s = Add(type, side);
    if (s) {
      s->teamMode = mode;
      s->memberCount = members;
      s->pairControl = pairControl;
    }
    return s;
  }
  // A menu that decides the team step written right after it.
  void Menu(int side, int items, int defaultItem) {
    SelectStep *s = Add(SELECT_STEP_TEAM_MENU, side);
    if (!s) return;
    s->menuItems = items;
    s->defaultItem = defaultItem;
    s->menuSide = side;
    // Add has already counted the menu, so count is now the index of the step written next. In the
    // team arcade program the start is step 0 and the menu step 1, so targetStep is 2, the pick.
    // Each Menu call therefore needs its Team call directly after it.
    s->targetStep = p->count;
  }
};

// The index of an item in a menu of the given bits (Single, Simul, Tag, Turns order).
int ItemIndex(int items, int bit) {
  int index = 0;
  // Counts the offered items whose bits lie below the wanted one, so an item left out takes up no
  // position. For SMT, Simul gives 1 and Turns gives 2, because the Tag bit between them is not in
  // the set.
  for (int b = SELECT_MENU_SINGLE; b < bit; b <<= 1)
    if (items & b) index++;
  return index;
}

}  // namespace

// Both programs and the mode variables are cleared first, so nothing of an earlier mode survives.
// Outside the two versus modes the steps of both sides go into programs[s], and the other program
// stays empty. gGameVars must be set before the call.
void SelectBuildSteps(int s, int mode, SelectProgram programs[TEAM_SIDES]) {
  GameVars *gv = gGameVars;
  // Any value but 1 counts as side 0, which keeps s and o within the two programs.
  s = s == 1 ? 1 : 0;
  const int o = 1 - s;
  for (int i = 0; i < TEAM_SIDES; i++) programs[i] = SelectProgram{};
  gv->modeClass = 0;
  gv->arcadeHumanSide = 0;
  gv->survivalHumanSide = 0;
  ProgramWriter w{&programs[s]};
  // A menu's default item agrees with the team step after it: where Simul comes first that step
  // holds two members, where Single comes first it holds one. Change the two together.
  const int simulFirst = ItemIndex(SMT, SELECT_MENU_SIMUL), singleFirst = 0;
  switch (mode) {
    case SELECT_MODE_ARCADE:
      w.Start(s);
      w.Team(SELECT_STEP_PICK, s, TEAM_MODE_SINGLE, 1, 0);
      w.Team(SELECT_STEP_COMPUTER_TEAM, o, TEAM_MODE_SINGLE, 1, 0);
      w.End(s);
      // Stored one-based, side 0 as 1 and side 1 as 2, so that 0 can stand for no side.
      gv->arcadeHumanSide = s + 1;
      break;
    case SELECT_MODE_VERSUS:
      for (int side = 0; side < TEAM_SIDES; side++) {
        ProgramWriter v{&programs[side]};
        v.Start(side);
        v.Team(SELECT_STEP_PICK, side, TEAM_MODE_SINGLE, 1, 0);
        v.Stage(side);
        v.End(side);
      }
      break;
    case SELECT_MODE_TEAM_ARCADE:
      w.Start(s);
      w.Menu(s, SMT, simulFirst);
      w.Team(SELECT_STEP_PICK, s, TEAM_MODE_SIMUL, 2, SELECT_PAIR_PARTNER_AI);
      w.Menu(o, SMT, simulFirst);
      w.Team(SELECT_STEP_COMPUTER_TEAM, o, TEAM_MODE_SIMUL, 2, SELECT_PAIR_BOTH_AI);
      w.End(s);
      gv->arcadeHumanSide = s + 1;
      break;
    case SELECT_MODE_TEAM_VERSUS:
      for (int side = 0; side < TEAM_SIDES; side++) {
        ProgramWriter v{&programs[side]};
        v.Start(side);
        v.Menu(side, SMT, simulFirst);
        v.Team(SELECT_STEP_PICK, side, TEAM_MODE_SIMUL, 2, SELECT_PAIR_PARTNER_AI);
        v.Stage(side);
        v.End(side);
      }
      break;
    case SELECT_MODE_TEAM_COOP:
      w.Start(s);
      w.Team(SELECT_STEP_PICK, s, TEAM_MODE_SIMUL, 2, SELECT_PAIR_COOP);
      w.Menu(o, SMT, simulFirst);
      w.Team(SELECT_STEP_COMPUTER_TEAM, o, TEAM_MODE_SIMUL, 2, SELECT_PAIR_BOTH_AI);
      w.End(s);
      gv->arcadeHumanSide = s + 1;
      break;
    case SELECT_MODE_SURVIVAL:
    case SELECT_MODE_SURVIVAL_COOP:
      w.Start(s);
      if (mode == SELECT_MODE_SURVIVAL) {
        w.Menu(s, SMT, singleFirst);
        w.Team(SELECT_STEP_PICK, s, TEAM_MODE_SINGLE, 1, SELECT_PAIR_PARTNER_AI);
      } else {
        w.Team(SELECT_STEP_PICK, s, TEAM_MODE_SIMUL, 2, SELECT_PAIR_COOP);
      }
      w.Menu(o, SM, singleFirst);
      w.Team(SELECT_STEP_COMPUTER_TEAM, o, TEAM_MODE_SINGLE, 1, SELECT_PAIR_BOTH_AI);
      w.Stage(s);
      w.End(s);
      gv->modeClass = 1;
      gv->survivalHumanSide = s + 1;
      break;
    case SELECT_MODE_TRAINING:
      w.Start(s);
      w.Team(SELECT_STEP_PICK, s, TEAM_MODE_SINGLE, 1, 0);
      // Side s's program also holds the pick for the other side, so one program fills both teams.
      w.Team(SELECT_STEP_PICK, o, TEAM_MODE_SINGLE, 1, 0);
      w.Stage(s);
      w.End(s);
      gv->modeClass = 3;
      break;
    case SELECT_MODE_WATCH:
      w.Start(s);
      w.Menu(s, SMT, singleFirst);
      w.Team(SELECT_STEP_PICK, s, TEAM_MODE_SINGLE, 1, SELECT_PAIR_BOTH_AI);
      w.Menu(o, SMT, singleFirst);
      w.Team(SELECT_STEP_PICK, o, TEAM_MODE_SINGLE, 1, SELECT_PAIR_BOTH_AI);
      w.Stage(s);
      w.End(s);
      gv->modeClass = 2;
      break;
    default:
      // Both programs are left without steps here and the mode variables stay at 0.
      LogPrintf("Warning: select screen for unknown game mode %i\n", mode);
      break;
  }
}

void SelectTeamSideInit(int entryCount, TeamSide *team, int side, int teamMode, int membersPerEntry) {
  if (entryCount > TEAM_MAX_ENTRIES) entryCount = TEAM_MAX_ENTRIES;
  if (membersPerEntry > TEAM_MAX_MEMBERS) membersPerEntry = TEAM_MAX_MEMBERS;
  for (int e = 0; e < entryCount; e++) {
    TeamEntry *entry = &team->entries[e];
    *entry = TeamEntry{};
    entry->mode = teamMode;
    // A count of 0 or less leaves the cleared entry without members.
    for (int j = 0; j < membersPerEntry; j++) {
      TeamMember *m = &entry->members[j];
      // Slots of the two sides interleave: side 0 gets 1, 3, 5 and side 1 gets 2, 4, 6, so no slot
      // is shared between them.
      m->slot = side + 1 + 2 * j;
      m->selectIndex = -1;
      m->palette = -1;
      m->inputSide = side;
      m->ai = 1;
      entry->memberCount++;
      // Added to rather than set, so the total must start at 0 if it is to match this call's
      // members.
      team->totalMembers++;
    }
  }
  // Only ever raised, so a call with fewer entries keeps the larger count.
  if (entryCount > team->entryCount) team->entryCount = entryCount;
}
