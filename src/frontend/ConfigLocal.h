// Shared by the configuration and options readers.
#pragma once

struct TxtParseFile;
struct GameVars;

#define CONFIG_PATH "data/tovak.cfg"

// Unquoted copy of key's value into dst (size bytes, truncated): 1, or 0 when absent.
int ConfigGetText(TxtParseFile *file, const char *key, char *dst, int size);
// Entries 1..12 that are still 0 become unset.
void ConfigFillUnset(int table[13], int unset);
// Joystick-enabled flags from the joystick types; active tables = the
// configured ones, or all unset for a disabled joystick.
void ConfigUpdateActiveJoy(GameVars *gv);
