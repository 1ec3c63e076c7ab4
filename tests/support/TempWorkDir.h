// A fresh folder under /tmp made the working folder for as long as the object
// lives (the status log, screenshots and configuration go to the working
// folder); afterwards the old one is restored and the folder removed.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/Log.h"

// A fresh folder under /tmp, removed with everything in it when the object goes.
class TempFolder {
 public:
  explicit TempFolder(const char *prefix = "tovak") {
    std::string tmpl = std::string("/tmp/") + prefix + "_XXXXXX";
    if (mkdtemp(tmpl.data())) path_ = tmpl;
  }
  ~TempFolder() {
    if (!path_.empty()) {
      std::string cmd = "rm -rf '" + path_ + "'";
      if (system(cmd.c_str()) != 0) perror("rm");
    }
  }
  TempFolder(const TempFolder &) = delete;
  TempFolder &operator=(const TempFolder &) = delete;
  // Empty when the folder could not be made.
  const std::string &Path() const { return path_; }
  std::string operator/(const std::string &name) const { return path_ + "/" + name; }

 protected:
  std::string path_;
};

class TempWorkDir : public TempFolder {
 public:
  explicit TempWorkDir(const char *prefix = "tovak") : TempFolder(prefix) {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd)) old_ = cwd;
    if (!path_.empty() && chdir(path_.c_str()) != 0) {
      std::string cmd = "rm -rf '" + path_ + "'";
      if (system(cmd.c_str()) != 0) perror("rm");
      path_.clear();
    }
  }
  ~TempWorkDir() {
    if (!old_.empty() && chdir(old_.c_str()) != 0) perror("chdir");
  }
  // Empty when the folder could not be made or entered.
  const std::string &Path() const { return path_; }

 private:
  std::string old_;
};

// A whole test program in its own working folder: register with
// ::testing::AddGlobalTestEnvironment. The status log its tests open is
// closed before the folder goes.
class TempWorkDirEnv : public ::testing::Environment {
 public:
  explicit TempWorkDirEnv(const char *prefix) : prefix_(prefix) {}
  void SetUp() override {
    dir_ = std::make_unique<TempWorkDir>(prefix_);
    ASSERT_FALSE(dir_->Path().empty());
  }
  void TearDown() override {
    LogPrintf("close log");
    dir_.reset();
  }

 private:
  const char *prefix_;
  std::unique_ptr<TempWorkDir> dir_;
};
