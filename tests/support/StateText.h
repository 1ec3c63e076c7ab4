// State-file text for the controller tests: parsed from a string, one
// controller group compiled, slot values read back.
#pragma once

#include <string>

#include "characters/CharDef.h"
#include "characters/script/SCtrl.h"

struct TxtParseFile;
struct Clipboard;

// Parses text as a state file (NULL when it does not parse).
TxtParseFile *StateTextParse(const std::string &text);

// One compiled controller group, freed with the object.
struct StateTextCtrl {
  StateTextCtrl(const std::string &group, int version = CHAR_VERSION_1_0);
  ~StateTextCtrl();
  StateTextCtrl(const StateTextCtrl &) = delete;
  StateTextCtrl &operator=(const StateTextCtrl &) = delete;
  bool ok = false;
  std::string error;  // ErrorText after a failure
  SCtrlElem *elem = nullptr;
  SlotTable *table = nullptr;
  CharDef def{};
};

// A slot or block expression as text: "i5", "f1.5", "b" (bottom), "?" (error).
std::string StateTextValue(const Expr *e);

// A 320 x 240 character mapped 1:1 (or by scale) onto the game, of version.
void StateTextDefInit(CharDef *def, int version = CHAR_VERSION_1_0, float scale = 1.0f);

// Collects player warnings on the debug clipboard while it lives.
struct WarningCollector {
  WarningCollector();
  ~WarningCollector();
  WarningCollector(const WarningCollector &) = delete;
  WarningCollector &operator=(const WarningCollector &) = delete;
  void Clear();
  std::string Text() const;  // every line joined
  bool Has(const char *text) const { return Text().find(text) != std::string::npos; }
  Clipboard *clip = nullptr;
};
