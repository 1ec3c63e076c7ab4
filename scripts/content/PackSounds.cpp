// Packs a folder of WAV files named <group>_<number>.wav into one sound file
// ("TarvonelSnd"), sorted by group and number.
//
//   pack-sounds <folder> <out.snd>
#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "support/SndWriter.h"

int main(int argc, char **argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: pack-sounds <folder> <out.snd>\n");
    return 2;
  }
  std::vector<SndSound> sounds;
  DIR *d = opendir(argv[1]);
  if (!d) {
    perror(argv[1]);
    return 1;
  }
  // readdir gives the names in no set order, hence the sort further down.
  while (dirent *e = readdir(d)) {
    int group = 0, number = 0;
    char rest[8] = {};
    // 5_12.wav gives group 5, number 12 and rest wav. Names that do not fit, . and .. among them,
    // are skipped without a message.
    if (sscanf(e->d_name, "%d_%d.%3s", &group, &number, rest) != 3 || std::string(rest) != "wav") continue;
    const std::string path = std::string(argv[1]) + "/" + e->d_name;
    FILE *f = fopen(path.c_str(), "rb");
    // One unreadable file ends the run before the output is opened, so an existing sound file is
    // not replaced by a partial one.
    if (!f) {
      perror(path.c_str());
      closedir(d);
      return 1;
    }
    SndSound s;
    s.group = group;
    s.number = number;
    unsigned char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.wav.insert(s.wav.end(), buf, buf + n);
    fclose(f);
    sounds.push_back(std::move(s));
  }
  closedir(d);
  std::sort(sounds.begin(), sounds.end(), [](const SndSound &a, const SndSound &b) {
    return a.group != b.group ? a.group < b.group : a.number < b.number;
  });
  const std::vector<uint8_t> bytes = SndWrite(sounds);
  FILE *out = fopen(argv[2], "wb");
  // The tests run left to right: a failed open stops before fwrite, and fclose counts too because
  // buffered bytes may first meet a full disk there.
  if (!out || fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || fclose(out) != 0) {
    perror(argv[2]);
    return 1;
  }
  printf("%zu sounds in %s\n", sounds.size(), argv[2]);
  return 0;
}
