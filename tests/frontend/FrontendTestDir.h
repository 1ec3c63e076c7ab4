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

class FrontendTestDir {
 public:
  FrontendTestDir() {
    char tmpl[] = "/tmp/tovak_frontend_XXXXXX";
    char *made = mkdtemp(tmpl);
    if (made) path_ = made;
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd)) old_ = cwd;
    if (!path_.empty() && chdir(path_.c_str()) == 0) mkdir("data", 0755);
  }
  ~FrontendTestDir() {
    if (!old_.empty() && chdir(old_.c_str()) != 0) perror("chdir");
    if (!path_.empty()) {
      std::string cmd = "rm -rf '" + path_ + "'";
      if (system(cmd.c_str()) != 0) perror("rm");
    }
  }
  const std::string &Path() const { return path_; }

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

 private:
  std::string path_;
  std::string old_;
};
