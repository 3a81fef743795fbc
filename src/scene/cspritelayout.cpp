#include "scene/cspritelayout.h"

#include "app/cd3dbase.h"
#include "app/cgamestate.h"
#include "lib/cdirect3d.h"
#include "scene/spriteprocs.h"

CSpriteNodeList g_TitleSprites;
CSpriteNodeList g_SettingSprites;
CSpriteNodeList g_BattleSprites;
CSpriteLayout g_TitleLayout;
CSpriteLayout g_SettingLayout;
CSpriteLayout g_BattleLayout;

// Digit d sits at left 8 + 24 d; 0 to 4 are 16 texels wide, 5 to 9 are 24.
const float g_SpriteRects[SPRITE_RECT_COUNT][4] = {
    {192, 384, 336, 416}, {192, 416, 318, 448}, {192, 448, 318, 480}, {192, 480, 318, 512},  // menu items
    {0, 336, 152, 340},                                                                      // cursor bar
    {0, 384, 128, 400},   {0, 400, 128, 416},   {0, 416, 128, 432},   {0, 432, 128, 448},    // captions
    {8, 96, 24, 120},     {32, 96, 48, 120},    {56, 96, 72, 120},    {80, 96, 96, 120},
    {104, 96, 120, 120},  {128, 96, 152, 120},  {152, 96, 176, 120},  {176, 96, 200, 120},
    {200, 96, 224, 120},  {224, 96, 248, 120},
};

namespace {

enum TextureTable { TEX_SCENE, TEX_SYSTEM, TEX_BATTLE };

enum {
  DRAW_PLAIN = 0,
  DRAW_WHOLE = 1,
  DRAW_CENTERED = 2,
  DRAW_AT = 3,
  DRAW_DEFAULT = -1,  // left as the sprite constructor has it
  NO_ROW = -1,
};

struct SpriteSpec {
  SpriteProc pfnUpdate;
  TextureTable table;
  int nSlot;
  int nRow;  // a row of g_SpriteRects, else rect
  float rect[4];
  float x, y, sx, sy;
  int nDrawMode;
  int nAlpha;
};

const SpriteSpec kIntro1[] = {
    {SpriteStay, TEX_SCENE, 1, NO_ROW, {0, 0, 256, 64}, 400, 300, 1, 1, DRAW_CENTERED, 255},
};

const SpriteSpec kIntro2[] = {
    {SpriteStay, TEX_SCENE, 0, NO_ROW, {0, 0, 512, 256}, 400, 300, 1, 1, DRAW_CENTERED, 255},
};

const SpriteSpec kTitleMenu[] = {
    // A header strip with no draw mode of its own: drawn plainly at the
    // top-left corner under the node's identity matrix.
    {SpriteStay, TEX_SYSTEM, 2, NO_ROW, {0, 480, 192, 512}, 0, 0, 1, 1, DRAW_DEFAULT, 255},
    {SpriteStay, TEX_SYSTEM, 0, NO_ROW, {}, 10, 0, 200, 600, DRAW_WHOLE, 90},
    {SpriteStay, TEX_SYSTEM, 0, NO_ROW, {}, 0, 530, 800, 30, DRAW_WHOLE, 90},
    {SpriteSpin, TEX_SYSTEM, 1, NO_ROW, {0, 0, 32, 32}, 100, 45, 2, 2, DRAW_CENTERED, 155},
    {TitleCursorMove, TEX_SYSTEM, 2, SPRITE_RECT_CURSOR, {}, -1000, 150, 0, 0, DRAW_CENTERED, 200},
    {TitleMenuItemMove, TEX_SYSTEM, 2, SPRITE_RECT_CAPTION, {}, 400, 545, 1.5f, 1.5f, DRAW_CENTERED, 200},
    {TitleSlideIn, TEX_SYSTEM, 2, SPRITE_RECT_MENU_ITEM + 0, {}, 0, 150, 1, 1, DRAW_CENTERED, 0},
    {TitleSlideIn, TEX_SYSTEM, 2, SPRITE_RECT_MENU_ITEM + 1, {}, -50, 200, 1, 1, DRAW_CENTERED, 0},
    {TitleSlideIn, TEX_SYSTEM, 2, SPRITE_RECT_MENU_ITEM + 2, {}, -100, 250, 1, 1, DRAW_CENTERED, 0},
    {TitleSlideIn, TEX_SYSTEM, 2, SPRITE_RECT_MENU_ITEM + 3, {}, -150, 300, 1, 1, DRAW_CENTERED, 0},
};

const SpriteSpec kLevelPanel[] = {
    {LevelPanelFade, TEX_SYSTEM, 0, NO_ROW, {}, 0, 0, 800, 600, DRAW_WHOLE, 0},
    {LevelPanelScale, TEX_SCENE, 10, NO_ROW, {}, 144, 44, 0, 0, DRAW_WHOLE, 255},
    {LevelCursorMove, TEX_SYSTEM, 10, NO_ROW, {}, 0, 0, 1, 1, DRAW_WHOLE, 0},
};

// Battle slot 0 is never loaded: the label it names stays empty.
const SpriteSpec kBattleDisplay[] = {
    {SpriteStay, TEX_BATTLE, 0, NO_ROW, {0, 47, 159, 63}, 530, 576, 1.5f, 1.5f, DRAW_AT, 255},
    {SpriteStay, TEX_BATTLE, 3, NO_ROW, {0, 0, 512, 32}, 288, 10, 1, 1, DRAW_AT, 255},
    {SpriteStay, TEX_BATTLE, 3, NO_ROW, {0, 32, 512, 64}, 10, 568, 1, 1, DRAW_AT, 255},
    {ContinueWindowMove, TEX_SYSTEM, 0, NO_ROW, {}, 30, 30, 0, 0, DRAW_WHOLE, 120},
    {ResultPlateMove, TEX_BATTLE, 1, NO_ROW, {0, 0, 256, 32}, 400, 80, 1, 1, DRAW_CENTERED, 0},
    {ContinueFadeIn, TEX_SYSTEM, 9, NO_ROW, {}, 172, 172, 1, 1, DRAW_WHOLE, 0},
    {ContinueCursorMove, TEX_SYSTEM, 10, NO_ROW, {}, 0, 0, 1, 1, DRAW_WHOLE, 0},
    {StartPlateMove, TEX_BATTLE, 2, NO_ROW, {0, 0, 512, 128}, 400, 300, 1, 1, DRAW_CENTERED, 0},
    {PlayerDigitMove, TEX_SYSTEM, 2, SPRITE_RECT_DIGIT, {}, 590, 576, 1, 1, DRAW_AT, 255},
    {EnemyDigitMove, TEX_SYSTEM, 2, SPRITE_RECT_DIGIT, {}, 720, 576, 1, 1, DRAW_AT, 255},
};

struct LayoutSpec {
  int nMode;
  const SpriteSpec* pNodes;
  int nCount;
  // The intro pages and the menu put their first node in front of the list.
  bool bFirstInFront;
};

template <int N>
constexpr LayoutSpec Layout(int nMode, const SpriteSpec (&nodes)[N], bool bFirstInFront) {
  return {nMode, nodes, N, bFirstInFront};
}

const LayoutSpec kLayouts[] = {
    Layout(MODE_TITLE_INTRO1, kIntro1, true),        Layout(MODE_TITLE_INTRO2, kIntro2, true),
    Layout(MODE_TITLE_MENU, kTitleMenu, true),       Layout(MODE_SETTING_START, kLevelPanel, false),
    Layout(MODE_BATTLE_LOAD, kBattleDisplay, false),
};

// The node keeps the slot's address and reads it at draw time; before the
// tables exist there is no slot to keep.
IDirect3DTexture9** TextureSlot(TextureTable table, int nSlot) {
  IDirect3DTexture9** ppTable = table == TEX_SCENE    ? g_App.m_ppTexture
                                : table == TEX_SYSTEM ? g_App.m_ppSystemTexture
                                                      : g_App.m_ppBattleTexture;
  return ppTable != NULL ? &ppTable[nSlot] : NULL;
}

void BuildNode(CSpriteNode* p, const SpriteSpec& spec, CGameState* pState) {
  p->SetIdentity();
  p->m_pfnUpdate = spec.pfnUpdate;
  p->m_pState = pState;
  p->SetPosition(spec.x, spec.y);
  p->SetScale(spec.sx, spec.sy);
  const float* r = spec.nRow != NO_ROW ? g_SpriteRects[spec.nRow] : spec.rect;
  p->SetSrcRect(r[0], r[1], r[2], r[3]);
  if (spec.nDrawMode != DRAW_DEFAULT) p->SetDrawMode(spec.nDrawMode);
  p->SetTexture(TextureSlot(spec.table, spec.nSlot));
  p->SetColor(spec.nAlpha, 255, 255, 255);
  p->SetCount(0);
  // Only the menu cursor reads its step, and replaces it on its first frame.
  p->SetStep(2);
}

}  // namespace

void CSpriteLayout::Build(CSpriteNodeList* pList, CGameState* pState) {
  if (pList == NULL || pState == NULL) return;
  for (const LayoutSpec& layout : kLayouts) {
    if (layout.nMode != pState->GetMode()) continue;
    for (int i = 0; i < layout.nCount; i++) {
      CSpriteNode* p =
          (i == 0 && layout.bFirstInFront) ? pList->CreateBeforeEqual(1) : pList->CreateAfterEqual(1);
      if (p != NULL) BuildNode(p, layout.pNodes[i], pState);
    }
    return;
  }
}

void CSpriteLayout::Update(CSpriteNodeList* pList) {
  if (pList == NULL || pList->m_pHead == NULL) return;
  CSpriteNode* p = pList->m_pHead->m_pNext;
  while (p->m_uKey != OBJLIST_TAIL_KEY) {
    CSpriteNode* pNext = p->m_pNext;
    if (p->m_pfnUpdate != NULL && p->m_pfnUpdate(p) != 0) pList->Delete(p);
    p = pNext;
  }
}

void CSpriteLayout::Draw(CSpriteNodeList* pList) {
  ID3DXSprite* pSprite = g_Direct3D.m_pSprite;
  if (pList == NULL || pList->m_pHead == NULL || pSprite == NULL || g_Direct3D.m_pDevice == NULL) return;
  for (CSpriteNode* p = pList->m_pHead->m_pNext; p->m_uKey != OBJLIST_TAIL_KEY; p = p->m_pNext) {
    p->SetSpriteTransform(pSprite);
    if (p->GetBlendMode() == 1) {
      g_Direct3D.SetAddBlend();
    } else {
      g_Direct3D.SetAlphaBlend();
    }
    switch (p->GetDrawMode()) {
      case DRAW_PLAIN:
        p->Draw(pSprite, p->m_ppTexture);
        break;
      case DRAW_WHOLE:
        p->DrawTransformed(pSprite, p->m_ppTexture);
        break;
      case DRAW_CENTERED:
        p->DrawCentered(pSprite, p->m_ppTexture);
        break;
      case DRAW_AT:
        p->DrawAt(pSprite, p->m_ppTexture);
        break;
      default:
        break;
    }
    p->ResetSpriteTransform(pSprite);
  }
  g_Direct3D.SetAlphaBlend();
}

void CSpriteLayout::Clear(CSpriteNodeList* pList) {
  if (pList == NULL || pList->m_pHead == NULL) return;
  ID3DXSprite* pSprite = g_Direct3D.m_pSprite;
  CSpriteNode* p = pList->m_pHead->m_pNext;
  while (p->m_uKey != OBJLIST_TAIL_KEY) {
    if (pSprite != NULL) p->SetSpriteTransform(pSprite);
    CSpriteNode* pNext = p->m_pNext;
    pList->Delete(p);
    p = pNext;
  }
}
