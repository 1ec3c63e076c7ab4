// Runs a shell command and captures its standard output.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

struct CommandResult {
  int exitCode;     // -1 when it could not run or ended by a signal
  std::string out;  // standard output, byte for byte
};

inline CommandResult RunCommand(const std::string &cmd) {
  CommandResult r{-1, ""};
  FILE *p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int status = pclose(p);
  r.exitCode = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}
