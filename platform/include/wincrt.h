// The Windows C runtime's file opening as Windows has it: file names are
// resolved as the Windows file system resolves them (any case, "\" or "/"),
// which the C library's fopen does not do.
#pragma once

#include <cstdio>

#ifndef _ERRNO_T_DEFINED
#define _ERRNO_T_DEFINED
typedef int errno_t;
#endif

// Opens the file named `filename` with `mode` as fopen does; 0 and the file
// in *pFile, or the errno value and a null *pFile.
errno_t fopen_s(FILE** pFile, const char* filename, const char* mode);
