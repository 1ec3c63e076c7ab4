// Files the stage and fight-screen targets need beside the fuzzed definition:
// a folder of their own under /tmp holding a tiny sprite file (one 4 x 2
// sprite (0, 0) with a 16-colour palette, as the tests' sprite writer makes
// it) and an animation file.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzzfiles {

const uint8_t kTinySff[] = {
    84,  97, 114, 118, 111, 110, 101, 108, 83,  112, 114, 0, 0,   1, 0, 2, 0,   0, 0, 0, 0,   0, 0, 0,
    0,   0,  0,   2,   0,   0,   0,   0,   0,   0,   0,   0, 16,  2, 0, 0, 1,   0, 0, 0, 0,   2, 0, 0,
    1,   0,  0,   0,   44,  2,   0,   0,   72,  0,   0,   0, 116, 2, 0, 0, 0,   0, 0, 0, 0,   0, 0, 0,
    0,   0,  0,   0,   0,   0,   0,   0,   0,   0,   0,   0, 0,   0, 0, 0, 0,   0, 0, 0, 0,   0, 0, 0,
    0,   0,  0,   0,   0,   0,   0,   0,   0,   0,   0,   0, 0,   0, 0, 0, 0,   0, 0, 0, 0,   0, 0, 0,
    0,   0,  0,   0,   0,   0,   0,   0,   0,   0,   0,   0, 0,   0, 0, 0, 0,   0, 0, 0, 0,   0, 0, 0,
    0,   0,  0,   0,   0,   0,   0,   0,   0,   0,   0,   0, 0,   0, 0, 0, 0,   0, 0, 0, 0,   0, 0, 0,
    0,   0,  0,   0,   0,   0,   0,   0,   0,   0,   0,   0, 0,   0, 0, 0, 0,   0, 0, 0, 0,   0, 0, 0,
    0,   0,  0,   0,   0,   0,   0,   0,   0,   0,   0,   0, 0,   0, 0, 0, 0,   0, 0, 0, 0,   0, 0, 0,
    0,   0,  0,   0,   0,   0,   0,   0,   0,   0,   0,   0, 0,   0, 0, 0, 0,   0, 0, 0, 0,   0, 0, 0,
    0,   0,  0,   0,   0,   0,   0,   0,   0,   0,   0,   0, 0,   0, 0, 0, 0,   0, 0, 0, 0,   0, 0, 0,
    0,   0,  0,   0,   0,   0,   0,   0,   0,   0,   0,   0, 0,   0, 0, 0, 0,   0, 0, 0, 0,   0, 0, 0,
    0,   0,  0,   0,   0,   0,   0,   0,   0,   0,   0,   0, 0,   0, 0, 0, 0,   0, 0, 0, 0,   0, 0, 0,
    0,   0,  0,   0,   0,   0,   0,   0,   0,   0,   0,   0, 0,   0, 0, 0, 0,   0, 0, 0, 0,   0, 0, 0,
    0,   0,  0,   0,   0,   0,   0,   0,   0,   0,   0,   0, 0,   0, 0, 0, 0,   0, 0, 0, 0,   0, 0, 0,
    0,   0,  0,   0,   0,   0,   0,   0,   0,   0,   0,   0, 0,   0, 0, 0, 0,   0, 0, 0, 0,   0, 0, 0,
    0,   0,  0,   0,   0,   0,   0,   0,   0,   0,   0,   0, 0,   0, 0, 0, 0,   0, 0, 0, 0,   0, 0, 0,
    0,   0,  0,   0,   0,   0,   0,   0,   0,   0,   0,   0, 0,   0, 0, 0, 0,   0, 0, 0, 0,   0, 0, 0,
    0,   0,  0,   0,   0,   0,   0,   0,   0,   0,   0,   0, 0,   0, 0, 0, 0,   0, 0, 0, 0,   0, 0, 0,
    0,   0,  0,   0,   0,   0,   0,   0,   0,   0,   0,   0, 0,   0, 0, 0, 0,   0, 0, 0, 0,   0, 0, 0,
    0,   0,  0,   0,   0,   0,   0,   0,   0,   0,   0,   0, 0,   0, 0, 0, 0,   0, 0, 0, 0,   0, 0, 0,
    0,   0,  0,   0,   0,   0,   0,   0,   0,   0,   0,   0, 16,  0, 0, 0, 0,   0, 0, 0, 64,  0, 0, 0,
    0,   0,  0,   0,   4,   0,   2,   0,   0,   0,   0,   0, 0,   0, 0, 8, 64,  0, 0, 0, 8,   0, 0, 0,
    0,   0,  0,   0,   0,   0,   0,   0,   16,  0,   0,   0, 32,  0, 0, 0, 48,  0, 0, 0, 64,  0, 0, 0,
    80,  0,  0,   0,   96,  0,   0,   0,   112, 0,   0,   0, 128, 0, 0, 0, 144, 0, 0, 0, 160, 0, 0, 0,
    176, 0,  0,   0,   192, 0,   0,   0,   208, 0,   0,   0, 224, 0, 0, 0, 240, 0, 0, 0, 1,   2, 3, 4,
    5,   6,  7,   8,
};

// Creates the file or truncates an existing one; true means that every byte was written and the
// close succeeded.
inline bool WriteBytes(const std::string &path, const void *data, size_t size) {
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = fwrite(data, 1, size, f) == size;
  // fclose comes first in the condition so that the file is closed even after a short write. Its
  // result counts too, because buffered bytes may reach the file only at that point.
  return fclose(f) == 0 && ok;
}

// The folder's name, kept in plain storage so the exit handler can still read it.
inline char gFolder[64];

// The folder (made once per process, removed at exit) with "tiny.sff" and "tiny.air" in it.
inline const std::string &Folder() {
  // The initializer of a function-local static runs once, on the first call, even if several
  // threads arrive together.
  static const std::string dir = [] {
    // mkdtemp replaces the six X characters in place, so gFolder ends up holding the real name
    // that the exit handler needs. If it fails, the current directory is used instead.
    snprintf(gFolder, sizeof gFolder, "/tmp/tovak_fuzz_XXXXXX");
    std::string d = mkdtemp(gFolder) ? gFolder : ".";
    static const char air[] = "[Begin Action 0]\n0,0, 0,0, 5\n";
    WriteBytes(d + "/tiny.sff", kTinySff, sizeof kTinySff);
    // The - 1 leaves the string's terminating zero out of the file.
    WriteBytes(d + "/tiny.air", air, sizeof air - 1);
    // No cleanup is registered for the fallback, as no folder was made. Otherwise the handler is
    // registered before dir is fully constructed, so at exit dir is destroyed first; the handler
    // must therefore read gFolder and not dir.
    if (d != ".")
      atexit([] {
        // The folder name has 22 characters and the longest file name 10, so a path needs 34 bytes
        // with the slash and the final zero.
        char path[128];
        // Besides the two files written above, the list names definitions that may be put into the
        // folder later. Removing one that does not exist just fails, and the loop goes on.
        for (const char *name :
             {"tiny.sff", "tiny.air", "stage.def", "fight.def", "system.def", "select.def"}) {
          snprintf(path, sizeof path, "%s/%s", gFolder, name);
          remove(path);
        }
        // rmdir removes only an empty directory, so a file with any other name would leave the
        // folder behind; new file names have to be added to the list above.
        rmdir(gFolder);
      });
    return d;
  }();
  // The reference stays valid until static objects are destroyed at exit.
  return dir;
}

}  // namespace fuzzfiles
