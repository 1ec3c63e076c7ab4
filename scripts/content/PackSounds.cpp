// Packs a folder of WAV files named <group>_<number>.wav into one sound file,
// the sounds ordered by group and number so that the same folder always gives
// the same bytes.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/SffWriter.h"
#include "support/SndWriter.h"

namespace fs = std::filesystem;

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: pack-sounds <folder of group_number.wav> <out.snd>\n");
    return 2;
  }
  std::vector<SndSound> sounds;
  for (const fs::directory_entry &e : fs::directory_iterator(argv[1])) {
    const std::string name = e.path().filename().string();
    int group = 0, number = 0;
    char ext[8] = "";
    if (sscanf(name.c_str(), "%d_%d.%7s", &group, &number, ext) != 3 || std::string(ext) != "wav") {
      fprintf(stderr, "pack-sounds: %s is not named group_number.wav\n", name.c_str());
      return 1;
    }
    std::ifstream f(e.path(), std::ios::binary);
    SndSound s;
    s.group = group;
    s.number = number;
    s.wav.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    if (s.wav.empty()) {
      fprintf(stderr, "pack-sounds: %s is empty\n", name.c_str());
      return 1;
    }
    sounds.push_back(std::move(s));
  }
  std::sort(sounds.begin(), sounds.end(), [](const SndSound &a, const SndSound &b) {
    return a.group != b.group ? a.group < b.group : a.number < b.number;
  });
  if (!TestWriteFile(argv[2], SndWrite(sounds))) {
    fprintf(stderr, "pack-sounds: can't write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
