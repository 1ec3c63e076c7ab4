// What the character loader's files share: the stand-ins for the loaders of
// later modules (each marked where the real call goes). The version words are
// core/Version.h's.
#pragma once

struct CharDef;
struct StateDefTable;
struct AiLearnTables;
struct TxtParseFile;

// Compiles the first state file (StateDefLoadFile).
StateDefTable *CharStateDefLoadFile(TxtParseFile *file, CharDef *def);
// Appends a further state file (StateDefAppendFile).
int CharStateDefAppendFile(TxtParseFile *file, StateDefTable *table, CharDef *def);
// Frees the table with its controllers (StateDefFreeTable).
void CharStateDefFreeTable(StateDefTable *table);
// The installed learned-AI reader on the tables -> 1/0 with ErrorText (1 when none is installed).
int CharAiLoadHints(const char *path, AiLearnTables *tables);
// Frees the two learning tables.
void CharAiFreeTables(AiLearnTables *tables);
