// Ribbon trails: the points a trail keeps, newest first, in a
// CTrailPointList. The trail class itself comes with the ribbon code.
#pragma once

#include <windows.h>
#include <d3dx9.h>

struct CTrailPoint {
  DWORD m_uKey = 0;
  CTrailPoint* m_pNext = nullptr;
  CTrailPoint* m_pPrev = nullptr;
  D3DXVECTOR3 m_vPos;
  D3DXVECTOR3 m_vDir;
};
