// The configuration file "data/tovak.cfg" and the options written back to it.
#pragma once

struct TxtParseFile;

enum { CONFIG_KEY_COUNT = 11 };

// Reads the configuration into gGameVars: 1, or 0 with ErrorText set.
int ConfigLoad(void);

// Difficulty 4, Life 100, Time 99, GameSpeed 0, option volumes = the volumes rounded.
void OptionsSetDefaults(void);
// Reads [Options], [Sound], the key groups and [Input] again; ends the
// program when the file cannot be read or the keys cannot be remapped.
void OptionsLoad(void);
// Writes the options back in place (temporary file, then rename); ends the
// program when that fails.
void OptionsSave(void);

// Selects group (prefix rule) and sets each present key's entry to atoi of
// its value: 1, or 0 when the group is missing.
int KeyConfigRead(const char *group, TxtParseFile *file, int table[13]);
// Writes each of the keys the selected group already has with "%i".
void KeyConfigWrite(int table[13], TxtParseFile *file);

// The configured keys in table order (Jump, Crouch, Left, Right, A .. Start)
// and their table indexes.
extern const char *const ConfigKeyNames[CONFIG_KEY_COUNT];
extern const int ConfigKeyIndexes[CONFIG_KEY_COUNT];
