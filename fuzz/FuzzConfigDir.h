// A working folder for the configuration targets: ConfigLoad reads
// "data/tovak.cfg" of the working folder, and the folder goes at exit.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzzcfg {

inline char *Folder() {
  static char folder[] = "/tmp/tovak_fuzz_config_XXXXXX";
  return folder;
}

inline void RemoveFolder(void) {
  if (chdir("/") != 0) return;
  const std::string cmd = std::string("rm -rf '") + Folder() + "'";
  if (system(cmd.c_str()) != 0) fprintf(stderr, "could not remove %s\n", Folder());
}

// 1 once the folder is made and entered.
inline int Enter(void) {
  if (!mkdtemp(Folder()) || chdir(Folder()) != 0) abort();
  atexit(RemoveFolder);
  mkdir("data", 0755);
  return 1;
}

inline int WriteConfig(const uint8_t *data, size_t size) {
  FILE *f = fopen("data/tovak.cfg", "wb");
  if (!f) return 0;
  const int ok = fwrite(data, 1, size, f) == size;
  return fclose(f) == 0 && ok;
}

inline std::string ReadConfig(void) {
  std::string text;
  if (FILE *f = fopen("data/tovak.cfg", "rb")) {
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    fclose(f);
  }
  return text;
}

}  // namespace fuzzcfg
