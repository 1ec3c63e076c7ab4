/*
 * Gives controller tests small pieces of the engine to work with: text parsed from memory, one
 * controller compiled into a one-slot table, expressions evaluated to short strings, and warnings
 * gathered. Error texts are cleared just before compiling, so what StateTextCtrl reports comes
 * from its own group.
 */
#include "support/StateText.h"

#include <cstdio>
#include <cstring>

#include "characters/Player.h"
#include "core/Containers.h"
#include "core/Log.h"
#include "core/Stream.h"
#include "core/TxtParse.h"

TxtParseFile *StateTextParse(const std::string &text) {
  // The copy gives the stream a writable buffer and outlives it, as the stream is closed before
  // returning.
  std::string copy = text;
  MFstream *s = MFstreamOpenMem(copy.data(), (int)copy.size());
  if (!s) return nullptr;
  TxtParseFile *f = TxtParseRead(s, 0);
  MFstreamClose(s);
  return f;
}

void StateTextDefInit(CharDef *def, int version, float scale) {
  def->version = version;
  def->localCoord = CoordSpace{320.0f, 240.0f, 0.75f, 160.0f, 120.0f};
  def->coordMap = CoordTransform{scale, scale, 0.0f, 0.0f};
}

WarningCollector::WarningCollector() { Clear(); }

WarningCollector::~WarningCollector() {
  DebugClipboardSet(nullptr);
  ClipboardFree(clip);
}

void WarningCollector::Clear() {
  // Detached before it is freed, so that the debug clipboard does not point at freed memory.
  DebugClipboardSet(nullptr);
  ClipboardFree(clip);
  clip = ClipboardCreate(16);
  DebugClipboardSet(clip);
}

std::string WarningCollector::Text() const {
  std::string all;
  for (int i = 0; i < ClipboardLineCount(clip); i++) all += ClipboardLine(clip, i);
  return all;
}

StateTextCtrl::StateTextCtrl(const std::string &group, int version) {
  StateTextDefInit(&def, version);
  TxtParseFile *f = StateTextParse("[Statedef 0]\n[State 0, 1]\n" + group + "\n");
  if (!f) return;
  // Group 0 is the Statedef header added above, so the controller is group 1.
  TxtParseSelectGroup(f, 1);
  table = SlotTableCreate(1, (int)sizeof(SCtrlElem));
  ErrorTextClear();
  LibErrorTextClear();
  ok = SCtrlParseElem(f, table, 1, &def);
  error = ErrorTextGet();
  if (ok) elem = (SCtrlElem *)SlotTableFirst(table);
  TxtParseClose(f);
}

StateTextCtrl::~StateTextCtrl() {
  // elem comes from the table, so its contents are freed while the slot still exists.
  if (elem) SCtrlFreeElem(elem);
  SlotTableFree(table);
}

std::string StateTextValue(const Expr *e) {
  Player p{};
  int i = 0;
  float f = 0.0f;
  char buf[64];
  switch (ExprEval(&p, e, &i, &f)) {
    case EXPR_EVAL_INT:
      snprintf(buf, sizeof buf, "i%d", i);
      return buf;
    case EXPR_EVAL_FLOAT:
      snprintf(buf, sizeof buf, "f%g", f);
      return buf;
    case EXPR_EVAL_BOTTOM:
      return "b";
    default:
      return "?";
  }
}
