// Finding content files by the names that definition files use.
//
// Content is written for a case-insensitive file system with '\' separators.
// Every open of a content file goes through this resolver: '\' becomes '/',
// and when the exact path is missing each component is matched against the
// folder's entries ignoring ASCII case. A name that still does not exist is
// not found.
#pragma once

#include <cstddef>
#include <cstdio>

// 1 when name exists (file or folder): out holds the real path; 0 when not
// found or when the real path does not fit in outSize bytes (out then empty).
int PathResolve(const char *name, char *out, size_t outSize);

// Like PathResolve, but for a file about to be created: the folders must
// exist (matched ignoring case); an existing file is matched ignoring case,
// otherwise the last component is kept as written. 1 / 0.
int PathResolveForWrite(const char *name, char *out, size_t outSize);

// fopen through the resolver: modes that only read need the file to exist;
// writing modes resolve the folders and create the file. NULL (errno set)
// when not found, when the name is a folder, or when not opened.
FILE *PathFopen(const char *name, const char *mode);

// 1 when the resolved path is a regular file (not a folder or device).
int PathIsRegularFile(const char *path);

// 1 when two file names are equal ignoring ASCII case (the layers above use StrEqNoCase).
int PathNameEqNoCase(const char *a, const char *b);
