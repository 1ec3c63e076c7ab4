// Every state of the sample fighter and of the common states compiles: each
// statedef group of the three state files is compiled on its own, so one
// test lists every faulty state at once.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "characters/CharDef.h"
#include "characters/Cmd.h"
#include "characters/script/SCtrl.h"
#include "characters/script/StateDef.h"
#include "core/Containers.h"
#include "core/Log.h"
#include "core/StrUtil.h"
#include "core/TxtParse.h"
#include "support/StateText.h"

namespace {

std::string Game(const char *rel) { return std::string(TOVAK_SOURCE_DIR) + "/game/" + rel; }

// Wraps the single state in a one-slot table so that StateDefFreeTable can release what the parse
// allocated. The insert copies the record, so both copies share the same pointers and *s must not
// be used afterwards.
void FreeState(StateDef *s) {
  StateDefTable t{SlotTableCreate(1, (int)sizeof(StateDef))};
  SlotTableInsert(t.states, s, 0, 0);
  StateDefTable *heap = (StateDefTable *)MemCalloc(1, (int)sizeof(StateDefTable));
  *heap = t;
  StateDefFreeTable(heap);
}

TEST(SampleStates, EveryStateCompiles) {
  CharDef def{};
  StateTextDefInit(&def);
  TxtParseFile *cmd = TxtParseOpen(Game("chars/talvi/talvi.cmd").c_str());
  ASSERT_TRUE(cmd);
  ASSERT_TRUE(CmdLoadSet(cmd, &def.cmds)) << LibErrorTextGet();
  TxtParseClose(cmd);

  std::vector<std::string> faults;
  int states = 0, controllers = 0;
  for (const char *name : {"chars/talvi/talvi.st", "chars/talvi/talvi.cmd", "data/common1.cns"}) {
    TxtParseFile *f = TxtParseOpen(Game(name).c_str());
    ASSERT_TRUE(f) << name;
    for (int g = 0; g < f->groupCount; g++) {
      const char *header = f->lines[f->groups[g]];
      // The test starts one character in, past the opening bracket, and passes over the other
      // groups, such as commands and single controllers.
      if (!StrPrefixNoCase(header + 1, "statedef ")) continue;
      // Both error texts are emptied for each state, so a fault shows only messages from its own
      // parse.
      ErrorTextClear();
      LibErrorTextClear();
      StateDef s{};
      if (StateDefParse(f, &s, header, &def)) {
        states++;
        controllers += s.controllers->count;
      } else {
        faults.push_back(std::string(name) + " " + header + ": " + ErrorTextGet() + " / " +
                         LibErrorTextGet());
      }
      FreeState(&s);
    }
    TxtParseClose(f);
  }
  CmdFreeSet(&def.cmds);
  std::string all;
  for (const std::string &s : faults) all += s + "\n";
  EXPECT_TRUE(faults.empty()) << all;
  // Without these lower bounds the test would also pass if no statedef group were found, because
  // faults would stay empty.
  EXPECT_GT(states, 40);
  EXPECT_GT(controllers, states);
}

}  // namespace
