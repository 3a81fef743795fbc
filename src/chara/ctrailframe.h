// A frame of the weapon trail: a quad whose m_matOld holds one recorded
// hand matrix, element of CTrailFrameList. The trail itself is
// CBattleChara::UpdateWeaponTrail and DrawWeaponTrail (weapontrail.cpp).
#pragma once

#include <windows.h>

#include "objects/cquad.h"

class CTrailFrame : public CQuad {
 public:
  DWORD m_uKey = 0;
  CTrailFrame* m_pNext = nullptr;
  CTrailFrame* m_pPrev = nullptr;
};
