// The system fonts folder: Linux has no single one, so a font file is looked
// for by name, ignoring case, below the standard font folders.
#pragma once

#include <cstddef>

// 1 and the path in out when a regular file named like file's last component
// (ignoring ASCII case) lies below /usr/share/fonts, /usr/local/share/fonts or
// ~/.local/share/fonts (in that order, names sorted within a folder); else 0 with out empty.
int SystemFontsFind(const char *file, char *out, size_t outSize);

// Replaces the searched folders by a NULL-ended list (NULL restores the standard ones).
void SystemFontsSetRoots(const char *const *roots);
