// The per-frame passes over a character list. The manager holds no
// characters: every method works on the list it is given.
#pragma once

#include <windows.h>
#include <d3dx9.h>

#include "objects/cobjectlist.h"

class CGameState;

class CFighterManager {
 public:
  CFighterManager() {}
  ~CFighterManager() {}

  // Once per frame: each character's behaviour, hit wait and frame count,
  // its knock-back, and in the fight the push-apart, the hit wait's extra
  // step every 60th battle frame and the opponent's decision routine by
  // level; then the opponent's knock-down sequence. A behaviour that
  // returns nonzero removes its character and ends the walk for the frame.
  // Afterwards a fresh Y toggles g_AiEnabled.
  void Update(CFighterList* pList);
  // Poses and draws every active character, counting it in its state's
  // m_nCharaCount.
  void AnimateAndDraw(CFighterList* pList, const D3DXMATRIX* pView, const D3DXMATRIX* pProj,
                      const D3DXVECTOR4* pLight);
  // The hand item (stage object 3) at each holding hand of every active
  // character; the view, projection and light are not needed.
  void DrawHandItems(CFighterList* pList, const D3DXMATRIX* pView, const D3DXMATRIX* pProj,
                     const D3DXVECTOR4* pLight);
  // Debug: while P is held and the last draw counted more than two
  // characters, the list's second character is removed.
  void DebugRemove(CFighterList* pList, CGameState* pState);
};

// 1: the opponent's decision routine runs; key Y toggles it.
extern int g_AiEnabled;

extern CFighterManager g_FighterManager;
extern CFighterList g_FighterList;
extern CFighterManager g_SettingFighterManager;
extern CFighterList g_SettingFighterList;
