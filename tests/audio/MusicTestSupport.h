// Helpers of the music tests: the status log read from a mark, files written
// from text, groups parsed from text, and waiting for the music thread.
#pragma once

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "core/Stream.h"
#include "core/TxtParse.h"

namespace music_test {

inline std::string ReadFile(const std::string &name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void WriteFile(const std::string &name, const std::string &text) {
  std::ofstream out(name, std::ios::binary);
  out << text;
}

// What the status log gained since the object was made.
class LogMark {
 public:
  LogMark() : start_(ReadFile("tovak.log").size()) {}
  std::string Since() const {
    std::string all = ReadFile("tovak.log");
    return all.size() > start_ ? all.substr(start_) : std::string();
  }
  bool Has(const std::string &text) const { return Since().find(text) != std::string::npos; }

 private:
  size_t start_;
};

// A text-definition file parsed from text, with group selected.
struct Group {
  std::string data;
  TxtParseFile *f = nullptr;
  Group(const std::string &text, const char *group) : data(text) {
    MFstream *s = MFstreamOpenMem(&data[0], (int)data.size());
    f = TxtParseRead(s, 0);
    MFstreamClose(s);
    TxtParseFindGroup(f, group);
  }
  ~Group() { TxtParseClose(f); }
  Group(const Group &) = delete;
  Group &operator=(const Group &) = delete;
};

// Polls cond every millisecond for up to ms milliseconds.
inline bool WaitFor(const std::function<bool()> &cond, int ms = 5000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    if (cond()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return cond();
}

}  // namespace music_test
