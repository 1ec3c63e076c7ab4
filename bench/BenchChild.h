// Shared by the benchmarks that time the whole program in a child process.
#pragma once
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// Copies the sample game into folder and forks -> 0 in the child (in folder, its output gone to /dev/null,
// SDL on its dummy drivers unless set), the child's pid in the parent, -1 when the copy or the fork failed.
inline pid_t BenchForkInSampleGame(const std::string &folder) {
  const std::string copy = "cp -r " TOVAK_SOURCE_DIR "/game/. '" + folder + "'";
  if (system(copy.c_str()) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(folder.c_str()) != 0) _exit(127);
    if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr)) _exit(127);
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
  }
  return pid;
}
