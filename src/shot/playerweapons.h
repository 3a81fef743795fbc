// The player's weapon control (CBulletManager::UpdatePlayerWeapons): the
// firing window of weapon slot 5, which two pairs of debug keys move.
#pragma once

// Both 50 at start-up and kept for the whole run: slot 5 fires in the frames
// strictly between them, compared unsigned.
extern int g_Slot5Start;
extern int g_Slot5End;
