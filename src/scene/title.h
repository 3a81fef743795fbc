// The title scene: two intro pages at start-up, then the menu.
#pragma once

void TitleLoad(void);
void TitleInit(void);
void TitleInitMenu(void);
void TitleMain(void);
void TitleExit(void);
