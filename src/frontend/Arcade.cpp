// The arcade order, the random teams of survival and the hand-out of palettes.
#include <cstring>
#include <vector>

#include "characters/Team.h"
#include "core/Random.h"
#include "frontend/GameVars.h"
#include "frontend/Select.h"

namespace {

// The side the arcade run's human fights against, or NULL without a human side.
TeamSide *OpponentSide(GameVars *gv) {
  int h = gv->arcadeHumanSide;
  if (h != 1 && h != 2) return nullptr;
  // The side number counts from 1 but teams from 0: a human on side 1 faces teams[1], a human on
  // side 2 faces teams[0].
  return &gv->teams[h == 1 ? 1 : 0];
}

int ValidIndex(const SelectCharList *list, int index) { return index >= 0 && index < list->count; }

// Sets the palette's bit in its character's free mask again. A member without a character or
// palette holds -1 and is skipped, so unused members can be passed in as well.
void ReturnPalette(SelectCharList *list, const TeamMember *m) {
  if (m->palette >= 0 && m->palette < SELECT_PALETTES && ValidIndex(list, m->selectIndex)) {
    list->entries[m->selectIndex].freePalettes |= 1u << m->palette;
  }
}

// The palette an opponent of character index gets.
int OpponentPalette(GameVars *gv, int index) {
  // The palette defaults count from 1 and the mask bits from 0, so a default of 1 asks for bit 0.
  // This is only a wish: SelectPalettePick may hand out another palette when it is taken.
  int wanted = gv->config.aiRandomColor ? RandNextProgram() % SELECT_PALETTES
                                        : gv->chars.entries[index].palDefaults[0] - 1;
  return SelectPalettePick(index, wanted);
}

// Positions outside the order read as -1, the same value as its end mark, so callers need a single
// test for the end.
int OrderAt(const SelectCharList *list, int pos) {
  return pos >= 0 && pos < list->orderLength ? list->order[pos] : -1;
}

void FillRandomEntry(GameVars *gv, TeamEntry *entry, int sideIndex, int members) {
  for (int j = 0; j < TEAM_MAX_MEMBERS; j++) {
    entry->members[j].selectIndex = -1;
    entry->members[j].palette = -1;
  }
  entry->mode = members > 1 ? TEAM_MODE_SIMUL : TEAM_MODE_SINGLE;
  entry->memberCount = members;
  entry->pairControl = members == 2 ? 2 : 0;
  for (int j = 0; j < members; j++) {
    TeamMember *m = &entry->members[j];
    // Side 0 fills slots 1 and 3, side 1 fills slots 2 and 4.
    m->slot = sideIndex + 1 + 2 * j;
    m->inputSide = sideIndex;
    m->ai = 1;
    // With an empty roster the member keeps -1 for character and palette; going on would take a
    // remainder by zero.
    if (gv->chars.count <= 0) continue;
    m->selectIndex = RandNextProgram() % gv->chars.count;
    m->palette = OpponentPalette(gv, m->selectIndex);
  }
}

}  // namespace

void ArcadeOrderBuild(void) {
  GameVars *gv = gGameVars;
  TeamSide *opp = OpponentSide(gv);
  if (!opp) return;
  // More than one entry, or a first entry that is not single, makes it a team run with the team
  // match counts.
  int team = opp->entryCount > 1 || (opp->entryCount > 0 && opp->entries[0].mode != TEAM_MODE_SINGLE);
  ArcadeOrderFill(&gv->chars, opp->totalMembers,
                  team ? gv->chars.teamMaxMatches : gv->chars.arcadeMaxMatches);
}

// Builds the order by shuffling the roster, sorting it by order group and then taking up to
// teamSize * counts[g] characters from each group. It also rewinds orderPos and matchNo, so
// calling it in the middle of a run starts the run over.
void ArcadeOrderFill(SelectCharList *list, int teamSize, const int32_t counts[SELECT_ORDER_GROUPS]) {
  int n = list->count;
  int a = teamSize < 1 ? 1 : teamSize;
  std::vector<int> idx(n > 0 ? n : 0);
  for (int i = 0; i < n; i++) idx[i] = i;
  for (int pass = 0; pass < 5 && n > 0; pass++) {
    for (int i = 0; i < n; i++) std::swap(idx[i], idx[RandNextProgram() % n]);
  }
  auto group = [&](int pos) { return list->entries[idx[pos]].order; };
  for (int swapped = 1; swapped;) {
    swapped = 0;
    for (int i = 0; i + 1 < n; i++) {
      // Only strictly greater neighbours swap, so characters of the same group keep their shuffled
      // order and the choice within a group stays random.
      if (group(i) > group(i + 1)) {
        std::swap(idx[i], idx[i + 1]);
        swapped = 1;
      }
    }
  }
  // the order may hold at most orderCapacity - 1 indices before its ending -1
  int room = list->orderCapacity - 1;
  int len = 0;
  int k = 0;
  for (int g = 0; g < SELECT_ORDER_GROUPS && len < room; g++) {
    while (k < n && group(k) < g) k++;
    if (k >= n) break;
    int start = k;
    int64_t want = (int64_t)a * counts[g];
    int taken = 0;
    while (k < n && group(k) == g && taken < want && len < room) {
      list->order[len++] = idx[k++];
      taken++;
    }
    // A group that runs short is padded with random repeats of its own picks until whole teams
    // come out. With teams of 2 and a count of 3 the group wants 6; if it has 5 characters, one of
    // them is drawn again. A group that gave nothing is not padded.
    while (taken > 0 && taken % a != 0 && len < room) {
      list->order[len++] = idx[start + RandNextProgram() % (k - start)];
      taken++;
    }
  }
  list->order[len] = -1;
  list->orderLength = len;
  list->orderPos = 0;
  list->matchNo = 0;
}

// Puts the characters at the current order position into the opponent's members and returns the
// last index placed, or -1 if there was none. orderPos itself is not moved, so advancing it is up
// to the caller.
int ArcadeSetupOpponents(void) {
  GameVars *gv = gGameVars;
  TeamSide *opp = OpponentSide(gv);
  if (!opp) return -1;
  SelectCharList *list = &gv->chars;
  int pos = list->orderPos;
  int last = -1;
  for (int e = 0; e < opp->entryCount && e < TEAM_MAX_ENTRIES; e++) {
    TeamEntry *entry = &opp->entries[e];
    for (int j = 0; j < entry->memberCount && j < TEAM_MAX_MEMBERS; j++) {
      int index = OrderAt(list, pos);
      if (!ValidIndex(list, index)) continue;
      pos++;
      TeamMember *m = &entry->members[j];
      // The old palette must go back before selectIndex changes, because that index tells whose
      // mask it belongs to. It also makes the palette available again if the same character
      // follows.
      ReturnPalette(list, m);
      m->selectIndex = index;
      m->palette = OpponentPalette(gv, index);
      m->ai = 1;
      last = index;
    }
  }
  return last;
}

int ArcadeTeamCount(void) {
  GameVars *gv = gGameVars;
  TeamSide *opp = OpponentSide(gv);
  if (!opp) return 0;
  int pos = gv->chars.orderPos, count = 0;
  for (int e = 0; e < opp->entryCount && e < TEAM_MAX_ENTRIES; e++) {
    for (int j = 0; j < opp->entries[e].memberCount && j < TEAM_MAX_MEMBERS; j++) {
      // Near the end of the order the team is cut short: with 4 members and 3 characters left the
      // count is 3.
      if (OrderAt(&gv->chars, pos + count) == -1) return count;
      count++;
    }
  }
  return count;
}

// Lists character indices without changing the order or the members, and returns how many were
// written. The caller's array needs room for up to 12; skipCurrent starts behind the team that
// stands at orderPos.
int ArcadeGetNextTeam(int *out, int skipCurrent) {
  GameVars *gv = gGameVars;
  TeamSide *opp = OpponentSide(gv);
  SelectCharList *list = &gv->chars;
  int start = list->orderPos + (skipCurrent ? ArcadeTeamCount() : 0);
  if (!opp || start >= list->orderLength) return 0;
  int n = 0;
  for (int e = 0; e < opp->entryCount && e < TEAM_MAX_ENTRIES; e++) {
    for (int j = 0; j < opp->entries[e].memberCount && j < TEAM_MAX_MEMBERS && n < 12; j++) {
      int index = OrderAt(list, start + n);
      if (index == -1) return n;
      out[n++] = index;
    }
  }
  return n;
}

void SideSetupRandomTeams(TeamSide *side, int sideIndex, int newRun) {
  GameVars *gv = gGameVars;
  // the side's members take slots side + 1 and side + 3 only: at most a pair
  int m = side->entries[0].memberCount;
  m = m < 1 ? 1 : m > 2 ? 2 : m;
  side->entryCount = 2;
  side->totalMembers = 2 * m;
  side->currentEntry = 0;
  if (!newRun) {
    // The leaving team's palettes are freed before the waiting team is copied over it, as the copy
    // overwrites the record of what it held.
    for (int j = 0; j < TEAM_MAX_MEMBERS; j++) ReturnPalette(&gv->chars, &side->entries[0].members[j]);
    side->entries[0] = side->entries[1];
    memcpy(side->saved[0], side->saved[1], sizeof side->saved[0]);
    memset(side->saved[1], 0, sizeof side->saved[1]);
  } else {
    FillRandomEntry(gv, &side->entries[0], sideIndex, m);
  }
  FillRandomEntry(gv, &side->entries[1], sideIndex, m);
}

// Hands out a palette and clears its bit, so the caller has to keep the result for ReturnPalette.
// If 8 is wished for but taken, 2 is tried, then 3, 4, 5, 0, 1 and at last 6 to 11.
int SelectPalettePick(int index, int palette) {
  SelectCharList *list = &gGameVars->chars;
  if (!ValidIndex(list, index)) return 0;
  uint32_t *free = &list->entries[index].freePalettes;
  // a wish from outside the twelve palettes is a wish for the first
  int p = palette >= 0 && palette < SELECT_PALETTES ? palette : 0;
  int take = -1;
  if (!(*free & (1u << p)) && p >= 6) p -= 6;
  if (*free & (1u << p)) take = p;
  for (int i = 1; take < 0 && i <= 5; i++) {
    int q = (p + i) % 6;
    if (*free & (1u << q)) take = q;
  }
  for (int q = 6; take < 0 && q < SELECT_PALETTES; q++) {
    if (*free & (1u << q)) take = q;
  }
  // With every palette taken, palette 0 is shared.
  if (take < 0) take = 0;
  *free &= ~(1u << take);
  return take;
}

void SelectPalettesReset(void) {
  SelectCharList *list = &gGameVars->chars;
  for (int i = 0; i < list->count; i++) list->entries[i].freePalettes = list->entries[i].paletteMask;
}
