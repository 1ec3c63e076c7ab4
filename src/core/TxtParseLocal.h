// Shared between the text-definition reader's own files.
#pragma once

#include "core/TxtParse.h"

#define TXT_CONFIG_PATH "data/tovak.cfg"

// 1 when the kept line ends a group's lines (it starts with '[').
int TxtLineIsHeader(const char *line);
// 1 when line index is past the last line or is a header.
int TxtAtGroupEnd(const TxtParseFile *file, int index);
// Offset of the end mark in text, just behind the last kept line.
int TxtEndOffset(const TxtParseFile *file);
// Selects group number index (checked by the caller): its first line's offset.
int TxtSelectGroupAt(TxtParseFile *file, int index);
