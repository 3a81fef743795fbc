// The state-digest switch (WINGFALL_DIGEST=FILE, listed in the README):
// while it is set, the game hands the layer one line a frame describing
// its state, and the layer writes it to FILE behind the frame's number,
// together with a line for every file or directory the program asked for
// and did not find. Two runs that do the same write the same file; replay
// tests compare them.
#pragma once

#include <windows.h>

// TRUE while the switch names a file.
BOOL StateDigestEnabled(void);
// Writes "<frame> <line>" and a line end; nothing while the switch is off.
void StateDigestLine(const char* pszLine);
// The C runtime generator's state (what the next rand() starts from), read
// without drawing a number.
DWORD StateDigestRandState(void);
