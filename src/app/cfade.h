// The screen fade: a white-tinted image over the whole screen, optionally
// with a grid of spinning tiles, whose opacity runs between clear (0) and
// hidden (255).
#pragma once

#include <windows.h>

enum FadeType {
  FADE_DONE_IN = -2,
  FADE_DONE_OUT = -1,
  FADE_IN = 1,
  FADE_OUT = 2,
  FADE_IN_TILES = 3,
  FADE_OUT_TILES = 4,
  FADE_IN2 = 5,
  FADE_OUT2 = 6,
  FADE_HOLD = 99,
};

class CFade {
 public:
  // 0: hidden at once; 1: clear at once; anything else: no change.
  void Set(int nValue);
  // One frame of the fade of the given type; returns the new fade state.
  int Run(int nType);

  float m_fAlpha;
};

extern CFade g_Fade;

int FadeOutStep(void);
int FadeOutStep2(void);
int FadeInStep(void);
int FadeInStep2(void);
void DrawFadeScreen(void);
void DrawFadeIn(void);
void DrawFadeOut(void);
void DrawFadeIn2(void);
void DrawFadeOut2(void);
void DrawTileFadeIn(void);
void DrawTileFadeOut(void);
