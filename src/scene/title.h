// The title scene: two intro pages at start-up, then the menu.
#pragma once

void TitleLoad(void);
void TitleInit(void);
void TitleInitMenu(void);
void TitleMain(void);
void TitleExit(void);

// The projection's vertical field of view (degrees), tuned by F5 and F6.
extern float g_TitleFov;
// The debug free camera: on or off, the last state of its switch key and
// its angles (degrees).
extern int g_TitleFreeCamera;
extern int g_TitleShiftLatch;
extern float g_TitleYaw;
extern float g_TitlePitch;
