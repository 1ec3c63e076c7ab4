// Loading shared libraries by file name and finding their exports: dlopen
// (RTLD_NOW | RTLD_LOCAL) and dlsym.
#pragma once

#include <cstddef>

struct DynLib;

// Opens the library at path (a bare name is searched the system's way) ->
// handle, or NULL with the loader's message in DynLibError.
DynLib *DynLibOpen(const char *path);
// The export name of lib, or NULL (DynLibError says why).
void *DynLibSymbol(DynLib *lib, const char *name);
// Closes the handle; NULL does nothing.
void DynLibClose(DynLib *lib);
// The calling thread's last loader message ("" when none).
const char *DynLibError(void);

// 1 when name is a bare file name: not empty, no '/' or '\', not "." or "..".
int DynLibIsBareName(const char *name);
// The folder of the running program (no trailing '/') into out: 1, or 0 with
// out empty when it cannot be found or does not fit.
int DynLibProgramDir(char *out, size_t size);
