// A bullet, beam, emitter or effect flash of the battle: a quad in
// CBulletList. For now the quad and its list links; the shot data and the
// procedure come with the bullet code.
#pragma once

#include <windows.h>

#include "objects/cquad.h"

class CBullet : public CQuad {
 public:
  DWORD m_uKey = 0;
  CBullet* m_pNext = nullptr;
  CBullet* m_pPrev = nullptr;
};
