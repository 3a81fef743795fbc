#include "scene/spriteprocs.h"

#include <dinput.h>

#include "app/cgamestate.h"
#include "chara/cbattlechara.h"
#include "joystick/ckeyboard.h"
#include "lib/cdirect3d.h"
#include "scene/cspritelayout.h"

namespace {

void SetRectRow(CSpriteNode* p, int nRow) {
  const float* r = g_SpriteRects[nRow];
  p->SetSrcRect(r[0], r[1], r[2], r[3]);
}

// The continue prompt's and the level panel's fade-in: toward a bound, held
// there.
void RaiseAlpha(CSpriteNode* p, int nStep, int nMax) {
  p->SetAlpha(p->GetAlpha() + nStep);
  if (p->GetAlpha() > nMax) p->SetAlpha(nMax);
}

// The level panel's parts show in the level step and hide in the others,
// 8 a frame.
void FadeWithLevelStep(CSpriteNode* p, int nMax) {
  if (p->m_pState->GetMode() == MODE_SELECT_LEVEL) {
    RaiseAlpha(p, 8, nMax);
  } else {
    p->SetAlpha(p->GetAlpha() - 8);
    if (p->GetAlpha() < 0) p->SetAlpha(0);
  }
}

// The damage count's last digit; the characters exist only in a battle.
void ShowDigit(CSpriteNode* p, CBattleChara* pChara) {
  if (pChara == NULL) return;
  SetRectRow(p, SPRITE_RECT_DIGIT + (int)(pChara->GetDamCnt() % 10));
}

}  // namespace

int SpriteStay(CSpriteNode*) { return 0; }

int SpriteSpin(CSpriteNode* p) {
  p->SetRotation(p->GetRotation() + 0.4f);
  return 0;
}

int TitleSlideIn(CSpriteNode* p) {
  if (p->GetX() < 110.0f) {
    p->SetX(p->GetX() + 5.0f);
    p->SetColor(200, 255, 255, 255);
  }
  return 0;
}

// Stands at the selected item, stretches open from nothing and pulses in
// red; a move of the selection makes it open again.
int TitleCursorMove(CSpriteNode* p) {
  p->SetPosition(105.0f, 150.0f + 50.0f * (float)p->m_pState->GetTitleMode());
  if (p->GetScaleX() < 1.2f) {
    p->SetScaleX(p->GetScaleX() + 0.05f);
    p->SetScaleY(p->GetScaleY() + 0.08f);
  } else {
    p->SetScaleX(1.2f);
  }
  if (p->GetRed() >= 234) {
    p->SetStep(-4);
  } else if (p->GetRed() <= 30) {
    p->SetStep(4);
  }
  p->SetRed(p->GetRed() + p->GetStep());
  if (KeyPairFresh(DIK_UP, DIK_DOWN)) p->SetScale(0.0f, 0.0f);
  return 0;
}

int TitleMenuItemMove(CSpriteNode* p) {
  const int nIndex = p->m_pState->GetTitleMode();
  // The intro pages' indices have no caption.
  if (nIndex >= 0 && nIndex <= 3) SetRectRow(p, SPRITE_RECT_CAPTION + nIndex);
  return 0;
}

// Opens in MODE_CONTINUE; once decided it closes in width only and hands the
// battle on to MODE_CONTINUE_END.
int ContinueWindowMove(CSpriteNode* p) {
  CGameState* pState = p->m_pState;
  if (pState->GetMode() == MODE_CONTINUE) {
    p->SetScaleX(p->GetScaleX() + 10.0f);
    p->SetScaleY(p->GetScaleY() + 9.5f);
    if (p->GetScaleX() > 730.0f) p->SetScaleX(730.0f);
    if (p->GetScaleY() > 470.0f) p->SetScaleY(470.0f);
  }
  if (pState->GetMode() == MODE_CONTINUE_DECIDED) {
    p->SetScaleX(p->GetScaleX() - 30.0f);
    if (p->GetScaleX() < 0.0f) {
      pState->SetMode(MODE_CONTINUE_END);
      p->SetScaleX(0.0f);
    }
  }
  return 0;
}

// The lower half of the image is the win plate.
int ResultPlateMove(CSpriteNode* p) {
  CGameState* pState = p->m_pState;
  if (pState->m_pPlayer != NULL && pState->m_pEnemy != NULL && pState->m_pPlayer->GetHP() >= 0 &&
      pState->m_pEnemy->GetHP() < 0) {
    p->SetSrcRect(0.0f, 32.0f, 256.0f, 64.0f);
  }
  if (pState->GetMode() == MODE_CONTINUE) RaiseAlpha(p, 5, 250);
  return 0;
}

int ContinueFadeIn(CSpriteNode* p) {
  if (p->m_pState->GetMode() == MODE_CONTINUE) RaiseAlpha(p, 2, 250);
  return 0;
}

int ContinueCursorMove(CSpriteNode* p) {
  if (p->m_pState->GetChoice() == 0) {
    p->SetPosition(105.0f, 205.0f);
  } else {
    p->SetPosition(105.0f, 335.0f);
  }
  if (p->m_pState->GetMode() == MODE_CONTINUE) RaiseAlpha(p, 2, 250);
  p->SetBlendMode(1);
  return 0;
}

// Fades in with the start of the fight, then out; gone when invisible. The
// count only runs in MODE_BATTLE_START, the fade-out in any mode.
int StartPlateMove(CSpriteNode* p) {
  if (p->m_pState->GetMode() == MODE_BATTLE_START) {
    p->IncCount();
    if (p->GetCount() < 150) p->SetAlpha(p->GetCount());
  }
  if (p->GetCount() > 150) {
    p->SetAlpha(p->GetAlpha() - 4);
    if (p->GetAlpha() <= 0) return 1;
  }
  return 0;
}

int PlayerDigitMove(CSpriteNode* p) {
  ShowDigit(p, p->m_pState->m_pPlayer);
  return 0;
}

int EnemyDigitMove(CSpriteNode* p) {
  ShowDigit(p, p->m_pState->m_pEnemy);
  return 0;
}

int LevelPanelScale(CSpriteNode* p) {
  if (p->m_pState->GetMode() == MODE_SELECT_LEVEL) {
    p->SetScale(p->GetScaleX() + 0.1f, p->GetScaleY() + 0.1f);
    if (p->GetScaleX() > 1.0f) p->SetScaleX(1.0f);
    if (p->GetScaleY() > 1.0f) p->SetScaleY(1.0f);
  } else {
    p->SetScale(p->GetScaleX() - 0.1f, p->GetScaleY() - 0.1f);
    if (p->GetScaleX() < 0.0f) p->SetScaleX(0.0f);
    if (p->GetScaleY() < 0.0f) p->SetScaleY(0.0f);
  }
  return 0;
}

int LevelPanelFade(CSpriteNode* p) {
  FadeWithLevelStep(p, 120);
  return 0;
}

int LevelCursorMove(CSpriteNode* p) {
  static const float kCursorY[3] = {130.0f, 250.0f, 380.0f};
  const int nLevel = p->m_pState->GetLevel();
  if (nLevel >= 0 && nLevel <= 2) p->SetPosition(130.0f, kCursorY[nLevel]);
  FadeWithLevelStep(p, 255);
  return 0;
}

int SpriteScrollX(CSpriteNode* p) {
  p->SetScroll(p->GetScroll() + 2.0f);
  if (p->GetScroll() >= 800.0f) p->SetScroll(-32.0f);
  D3DXMatrixTranslation(&p->m_matWorld, p->GetScroll(), 0.0f, 0.0f);
  if (g_Direct3D.m_pSprite != NULL) p->SetSpriteTransform(g_Direct3D.m_pSprite);
  return 0;
}
