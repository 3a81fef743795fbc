// The state digest of a frame, for the WINGFALL_DIGEST switch: after each
// frame, one line with the step that ran, the game mode, the fade, the
// rand state, a hash of the shared records (the game state, the
// application's counters and camera, the conversation window, the front
// screens' cameras) and, for every object list (the characters, particles,
// bullets, lasers, small enemies, weapon-trail frames, the title's and the
// setting screen's sprites), its count and a hash of its elements; last, in
// plain figures, the characters' hit points and each side's shots that can
// hit. Replay tests compare the lines of two runs; a list that a later part
// of the game fills gets its section in DigestLine.
#pragma once

#include <string>

#include "app/cd3dbase.h"

// The line for the frame that just ran `pfnRan`.
std::string DigestLine(SceneProc pfnRan);
// Hands the line to the layer when the switch is on; nothing otherwise.
void WriteFrameDigest(SceneProc pfnRan);
