// Small files the fight loaders' tests write: a one-sprite sprite file and a
// definition text assembled from groups, so a case can drop a group or a key.
#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "support/SffWriter.h"

// A version-2 sprite file holding sprite (0, 0), 2 x 2 pixels.
inline bool WriteTinySff(const std::string &path) {
  SffV2Palette pal;
  pal.colours.assign(256 * 4, 0);
  SffV2Sprite spr;
  spr.width = 2;
  spr.height = 2;
  spr.pixels = {1, 2, 3, 4};
  return TestWriteFile(path, SffWriteV2({pal}, {spr}));
}

// The whole file as text ("" when it does not open).
inline std::string ReadTextFile(const char *path) {
  std::string text;
  if (FILE *f = fopen(path, "r")) {
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    fclose(f);
  }
  return text;
}

// Groups in order: a header (without brackets) and its lines.
struct DefText {
  std::vector<std::pair<std::string, std::vector<std::string>>> groups;

  DefText &Group(const std::string &name, std::vector<std::string> lines) {
    groups.emplace_back(name, std::move(lines));
    return *this;
  }
  // Leaves out the group of that name.
  DefText &Drop(const std::string &name) {
    for (size_t i = 0; i < groups.size(); i++)
      if (groups[i].first == name) groups.erase(groups.begin() + (long)i--);
    return *this;
  }
  // Leaves out the lines that start with key followed by a blank or '='.
  DefText &DropKey(const std::string &key) {
    for (auto &g : groups)
      for (size_t i = 0; i < g.second.size(); i++) {
        const std::string &l = g.second[i];
        if (l.compare(0, key.size(), key) == 0 &&
            (l.size() == key.size() || l[key.size()] == ' ' || l[key.size()] == '='))
          g.second.erase(g.second.begin() + (long)i--);
      }
    return *this;
  }
  DefText &Add(const std::string &group, const std::string &line) {
    for (auto &g : groups)
      if (g.first == group) g.second.push_back(line);
    return *this;
  }
  std::string Text() const {
    std::string out;
    for (const auto &g : groups) {
      out += "[" + g.first + "]\n";
      for (const auto &l : g.second) out += l + "\n";
    }
    return out;
  }
};
