// Splitting and joining paths, and finding files named by definition files.
#pragma once

// Paths are held in texts of this many bytes (511 characters and a NUL).
enum { PATH_MAX_LEN = 512 };

// Splits at the last '/' or '\': dirOut gets everything up to and including
// it ("" without one), nameOut the rest; either may be NULL. Outputs hold
// PATH_MAX_LEN bytes and are truncated to fit.
void PathSplit(const char *path, char *nameOut, char *dirOut);

// out = rel when rel is absolute ('/', '\' or a drive "X:"); otherwise dir,
// a '/' when dir is not empty and lacks a trailing separator, then rel.
// out holds PATH_MAX_LEN bytes; the result is truncated to fit.
void PathJoin(const char *rel, char *out, const char *dir);

// Sets the screen pack's folder that FileFind tries second (NULL or "" skips
// it). The front end calls this when it loads the options.
void FileFindSetMotifDir(const char *dir);
// The screen pack's folder set above ("" when unset).
const char *FileFindGetMotifDir(void);

// Finds a regular file named by a definition file in callerDir (may be NULL),
// the screen pack's folder, "./" and "data/", in that order. 1: outPath (and
// outDir, when not NULL) hold the found path and its folder, PATH_MAX_LEN
// bytes each. 0: ErrorText = "Can't find file %s".
int FileFind(const char *name, char *outPath, char *outDir, const char *callerDir);
