/*
 * Makes a small character in memory as a map from relative file name to bytes, so a test can alter
 * one file before TestCharWrite puts them in a folder and TestCharZip packs it. The texts depend
 * on one another: the definition names the files, the command file leads to state 200, the states
 * use animations 0 and 200, and those use sprites 0,0 and 0,1.
 */
#include "support/TestChar.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "support/PcxWriter.h"
#include "support/SffWriter.h"

const char *const kTestCharDef = "tamsk.def";
const char *const kTestCharName = "Tamsk";
const char *const kTestCharAnim = "TAMSK.AIR";
const char *const kTestCharSprite = "sprites/tamsk.sff";

namespace {

// The sprite and anim lines differ in case from kTestCharSprite and kTestCharAnim, and the sprite
// line in its slash too, so finding the files on a case-sensitive disk needs a lookup that allows
// for both.
const char kDef[] =
    "; Tamsk, the engine's test fighter\n"
    "[Info]\n"
    "name = \"Tamsk\"\n"
    "displayname = \"Tamsk of the Tests\"\n"
    "versiondate = 04,01,2026\n"
    "tovakversion = 1.0\n"
    "author = \"Tovak test suite\"\n"
    "localcoord = 320,240\n"
    "\n"
    "[Files]\n"
    "cmd = tamsk.cmd\n"
    "cns = tamsk.cns\n"
    "st = tamsk.st\n"
    "sprite = Sprites\\Tamsk.sff\n"
    "anim = tamsk.air\n"
    "pal1 = pal1.act\n"
    "pal2 = pal2.act\n";

const char kCns[] =
    "[Data]\n"
    "life = 900\n"
    "power = 2500\n"
    "attack = 110\n"
    "defence = 95\n"
    "fall.defence_up = 50\n"
    "liedown.time = 55\n"
    "airjuggle = 13\n"
    "sparkno = 3\n"
    "guard.sparkno = 41\n"
    "ko.echo = 0\n"
    "volumescale = 80\n"
    "IntPersistIndex = 50\n"
    "FloatPersistIndex = 30\n"
    "\n"
    "[Size]\n"
    "xscale = 1\n"
    "yscale = 1\n"
    "ground.back = 14\n"
    "ground.front = 17\n"
    "air.back = 11\n"
    "air.front = 13\n"
    "height = 58\n"
    "head.pos = -4, -88\n"
    "mid.pos = -3, -57\n"
    "draw.offset = 1,2\n"
    "\n"
    "[Velocity]\n"
    "walk.fwd = 2.3\n"
    "walk.back = -2.1\n"
    "run.fwd = 4.25, 0.5\n"
    "run.back = -4.1,-3.7\n"
    "jump.neu = 0.25,-8.3\n"
    "jump.back = -2.45\n"
    "jump.fwd = 2.65\n"
    "runjump.fwd = 3.9,-8.05\n"
    "airjump.neu = 0,-7.95\n"
    "\n"
    "[Movement]\n"
    "airjump.num = 1\n"
    "airjump.height = 33\n"
    "yaccel = .43\n"
    "stand.friction = .84\n"
    "crouch.friction = .81\n"
    "\n"
    "[Quotes]\n"
    "victory1 = \"Every case passed.\"\n"
    "victory7 = \"Green across the board.\"\n";

// QCF_x and hold_fwd have no time of their own, which leaves them to command.time under
// [Defaults]; tap and recovery set 1.
const char kCmd[] =
    "[Defaults]\n"
    "command.time = 15\n"
    "command.buffer.time = 1\n"
    "\n"
    "[Command]\n"
    "name = \"tap\"\n"
    "command = x\n"
    "time = 1\n"
    "\n"
    "[Command]\n"
    "name = \"QCF_x\"\n"
    "command = ~D, DF, F, x\n"
    "\n"
    "[Command]\n"
    "name = \"hold_fwd\"\n"
    "command = /F\n"
    "\n"
    "[Command]\n"
    "name = \"recovery\"\n"
    "command = x+y\n"
    "time = 1\n"
    "\n"
    "[Statedef -1]\n"
    "\n"
    "[State -1, Tap]\n"
    "type = ChangeState\n"
    "value = 200\n"
    "triggerall = command = \"tap\"\n"
    "trigger1 = statetype = S\n"
    "trigger1 = ctrl\n";

// The tap command leads to state 200, which takes control away; its controller returns to state 0
// and gives control back.
const char kSt[] =
    "[Statedef 0]\n"
    "type = S\n"
    "physics = S\n"
    "\n"
    "[State 0, Idle]\n"
    "type = ChangeAnim\n"
    "trigger1 = Anim != 0\n"
    "value = 0\n"
    "\n"
    "[Statedef 200]\n"
    "type = S\n"
    "movetype = A\n"
    "physics = S\n"
    "ctrl = 0\n"
    "anim = 200\n"
    "\n"
    "[State 200, Back]\n"
    "type = ChangeState\n"
    "trigger1 = AnimTime = 0\n"
    "value = 0\n"
    "ctrl = 1\n";

const char kAir[] =
    "[Begin Action 0]\n"
    "Clsn2Default: 1\n"
    " Clsn2[0] = -10,-40, 10, 0\n"
    "0,0, 0,0, 6\n"
    "0,1, 0,0, 6\n"
    "\n"
    "[Begin Action 5]\n"
    "0,1, 0,0, 4\n"
    "\n"
    "[Begin Action 6]\n"
    "0,1, 0,0, 4\n"
    "\n"
    "[Begin Action 200]\n"
    "Clsn1: 1\n"
    " Clsn1[0] = 5,-35, 30,-25\n"
    "0,0, 0,0, 3\n"
    "0,1, 0,0, 3\n";

std::vector<uint8_t> Bytes(const std::string &s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// A 4 x 4 image counting up from seed: seed 2 gives 2 to 17, so the four sprites differ.
std::vector<uint8_t> Square(int seed) {
  std::vector<uint8_t> px(16);
  for (int i = 0; i < 16; i++) px[i] = (uint8_t)(seed + i);
  return px;
}

const int kSprites[][2] = {{0, 0}, {0, 1}, {9000, 0}, {5000, 0}};

// Tries the prefix before each later slash and then the whole path: /tmp/a/b checks /tmp, /tmp/a
// and /tmp/a/b. Starting at 1 skips a leading slash, which would give an empty name.
bool MakeDirs(const std::string &path) {
  for (size_t i = 1; i <= path.size(); i++) {
    if (i < path.size() && path[i] != '/') continue;
    std::string part = path.substr(0, i);
    struct stat st;
    if (stat(part.c_str(), &st) == 0) continue;
    if (mkdir(part.c_str(), 0755) != 0) return false;
  }
  return true;
}

std::string Quoted(const std::string &s) { return "'" + s + "'"; }

}  // namespace

void TestCharFiles::Set(const std::string &name, const std::string &text) { files[name] = Bytes(text); }

std::string TestCharFiles::Text(const std::string &name) const {
  auto it = files.find(name);
  return it == files.end() ? std::string() : std::string(it->second.begin(), it->second.end());
}

// Changes the first match. When from is not in the file it returns false and leaves the files as
// they were, so a test can notice an edit that missed.
bool TestCharFiles::Replace(const std::string &name, const std::string &from, const std::string &to) {
  std::string t = Text(name);
  size_t at = t.find(from);
  if (at == std::string::npos) return false;
  t.replace(at, from.size(), to);
  Set(name, t);
  return true;
}

std::vector<uint8_t> TestCharSprites(bool v101) {
  std::vector<uint8_t> colours(256 * 4);
  for (int i = 0; i < 256; i++) {
    colours[4 * i] = (uint8_t)i;
    colours[4 * i + 1] = (uint8_t)(255 - i);
    colours[4 * i + 2] = (uint8_t)(i / 2);
  }
  if (v101) {
    std::vector<SffV1Subfile> subs;
    for (int i = 0; i < 4; i++) {
      // The PCX is given no palette, so the colours above go into the version 2 file alone.
      PcxImage img;
      img.width = img.height = 4;
      img.pixels = Square(i);
      SffV1Subfile s;
      s.group = kSprites[i][0];
      s.number = kSprites[i][1];
      s.pcx = PcxWrite(img);
      subs.push_back(s);
    }
    return SffWriteV1(subs);
  }
  SffV2Palette pal;
  pal.group = 1;
  pal.number = 1;
  pal.colours = colours;
  std::vector<SffV2Sprite> sprs;
  for (int i = 0; i < 4; i++) {
    SffV2Sprite s;
    s.group = kSprites[i][0];
    s.number = kSprites[i][1];
    s.width = s.height = 4;
    s.pixels = Square(i);
    sprs.push_back(s);
  }
  return SffWriteV2({pal}, sprs);
}

// The 256 colours in a file are all the same, 40, 41, 42 for n = 1 and 80, 81, 82 for n = 2, so
// one entry tells which file was loaded. From n = 7 on the bytes wrap.
std::vector<uint8_t> TestCharPaletteFile(int n) {
  std::vector<uint8_t> b(768);
  for (int i = 0; i < 768; i++) b[i] = (uint8_t)(n * 40 + i % 3);
  return b;
}

TestCharFiles TestCharDefault(void) {
  TestCharFiles c;
  c.Set(kTestCharDef, kDef);
  c.Set("tamsk.cns", kCns);
  c.Set("tamsk.cmd", kCmd);
  c.Set("tamsk.st", kSt);
  c.Set(kTestCharAnim, kAir);
  c.files[kTestCharSprite] = TestCharSprites(false);
  c.files["pal1.act"] = TestCharPaletteFile(1);
  c.files["pal2.act"] = TestCharPaletteFile(2);
  return c;
}

bool TestCharWrite(const TestCharFiles &chr, const std::string &folder) {
  if (!MakeDirs(folder)) return false;
  for (const auto &f : chr.files) {
    std::string path = folder + "/" + f.first;
    size_t slash = path.rfind('/');
    // Folders are made per file because a name may hold one, as sprites/tamsk.sff does. A slash is
    // found in any case, from the join above.
    if (!MakeDirs(path.substr(0, slash)) || !TestWriteFile(path, f.second)) return false;
  }
  return true;
}

// With withFolder, /tmp/x/tamsk is packed from /tmp/x and its entries start with tamsk/; without
// it they sit at the top of the archive.
bool TestCharZip(const std::string &folder, const std::string &archive, bool withFolder) {
  std::string dir = folder, what = ".";
  if (withFolder) {
    size_t slash = folder.rfind('/');
    dir = slash == std::string::npos ? "." : folder.substr(0, slash);
    what = slash == std::string::npos ? folder : folder.substr(slash + 1);
  }
  // The command changes folder before zip runs, so a relative archive name is first tied to the
  // current one.
  std::string abs = archive;
  if (abs.empty() || abs[0] != '/') {
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) return false;
    abs = std::string(cwd) + "/" + archive;
  }
  // zip adds to an archive that exists, so entries from an earlier call would stay in it.
  remove(abs.c_str());
  std::string cmd = "cd " + Quoted(dir) + " && zip -q -r -D " + Quoted(abs) + " " + Quoted(what);
  return system(cmd.c_str()) == 0;
}
