// A temporary game folder that the test runs in: created under /tmp, made
// the working folder, and removed with everything in it afterwards.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "support/TempWorkDir.h"

class FrontendTestDir : public TempWorkDir {
 public:
  FrontendTestDir() : TempWorkDir("tovak_frontend") {
    if (!Path().empty()) mkdir("data", 0755);
  }

  static void Write(const std::string &name, const std::string &text) {
    std::ofstream out(name, std::ios::binary);
    out << text;
  }
  static std::string Read(const std::string &name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
};
