// Buttons as a human presses them, written as a script of held buttons per
// tick ("D*3 DF F+x"), and the press and release events that turn one tick's
// held set into the next's.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "core/Input.h"
#include "core/KeyCodes.h"

// The buttons a token holds: "D", "DF", "F+x", "." (nothing). The symbols are in InputBuf's button
// order (U is 1); facing right, F is forwards.
inline std::vector<int> ButtonScriptHeld(const std::string &token) {
  static const std::string kButtons = "UFDBabcxyzs";
  std::vector<int> held;
  for (char ch : token) {
    if (ch == '.' || ch == '+') continue;
    size_t i = kButtons.find(ch);
    if (i == std::string::npos)
      ADD_FAILURE() << "no button " << ch;
    else
      held.push_back((int)i + 1);
  }
  return held;
}

// The held buttons of each tick ("*n" repeats a tick); after the script nothing is held.
inline std::vector<std::vector<int>> ButtonScript(const std::string &script) {
  std::vector<std::vector<int>> ticks;
  std::stringstream words(script);
  std::string word;
  while (words >> word) {
    size_t star = word.find('*');
    int n = star == std::string::npos ? 1 : std::stoi(word.substr(star + 1));
    std::vector<int> held = ButtonScriptHeld(word.substr(0, star));
    for (int i = 0; i < n; i++) ticks.push_back(held);
  }
  return ticks;
}

// Pushes into buf the releases and presses that take *was to now, and keeps now in *was.
inline void ButtonScriptPress(InputBuf *buf, std::vector<int> *was, const std::vector<int> &now) {
  for (int b : *was)
    if (std::find(now.begin(), now.end(), b) == now.end()) InputBufPush(buf, b | INPUTBUF_RELEASE);
  for (int b : now)
    if (std::find(was->begin(), was->end(), b) == was->end()) InputBufPush(buf, b);
  *was = now;
}
