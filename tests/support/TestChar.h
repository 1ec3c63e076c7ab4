// The tiny test character "Tamsk", written from code and shared by the
// character tests: a definition, constants, a command file, one state file,
// an animation file (stored under an upper-case name), a sprite file in a
// sub-folder (named with '\' and other letter case by the definition) and
// two palette files. The same files zip into an archive with Debian's zip.
// Its commands: "tap" (x), "QCF_x" (~D, DF, F, x), "hold_fwd" (/F) and
// "recovery" (x+y).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

extern const char *const kTestCharDef;     // "tamsk.def"
extern const char *const kTestCharName;    // "Tamsk"
extern const char *const kTestCharAnim;    // the animation file's name on disk ("TAMSK.AIR")
extern const char *const kTestCharSprite;  // the sprite file's path on disk ("sprites/tamsk.sff")

struct TestCharFiles {
  std::map<std::string, std::vector<uint8_t>> files;  // path relative to the folder -> contents

  void Set(const std::string &name, const std::string &text);
  std::string Text(const std::string &name) const;
  // Replaces the first occurrence of from in file name by to -> false when
  // from is not there.
  bool Replace(const std::string &name, const std::string &from, const std::string &to);
};

// The character as the tests start from.
TestCharFiles TestCharDefault(void);
// Its sprite file: palette (1, 1) and the sprites (0, 0), (0, 1), (9000, 0)
// and (5000, 0); version 2, or version 1.01 (PCX images) with v101.
std::vector<uint8_t> TestCharSprites(bool v101 = false);
// The colours of palette file n (1 or 2): 768 bytes, stored last colour first.
std::vector<uint8_t> TestCharPaletteFile(int n);

// Writes every file below folder, making the folders -> true on success.
bool TestCharWrite(const TestCharFiles &chr, const std::string &folder);
// Zips the folder's files into archive with zip(1): entry names relative to
// the folder, or starting with the folder's own name with withFolder
// ("pack.zip:tamsk/tamsk.def") -> true on success.
bool TestCharZip(const std::string &folder, const std::string &archive, bool withFolder = false);
