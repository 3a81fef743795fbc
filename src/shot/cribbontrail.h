// Ribbon trails: a textured band through an object's recent positions that
// always turns its flat side to the eye. The trail keeps a bounded list of
// points, newest first, and draws them as one triangle strip that fades
// from nearly opaque at the head to clear at the tail. Every laser, spark
// and hand ribbon of the battle is one (CLaser).
#pragma once

#include <windows.h>
#include <d3d9.h>
#include <d3dx9.h>

#include "lib/cobject3d.h"
#include "objects/cobjectlist.h"
#include "objects/cquad.h"

struct CTrailPoint {
  DWORD m_uKey = 0;
  CTrailPoint* m_pNext = nullptr;
  CTrailPoint* m_pPrev = nullptr;
  D3DXVECTOR3 m_vPos;
  D3DXVECTOR3 m_vDir;  // unit direction of the trail here, written by the draw
};

enum {
  RIBBON_VERTEX_COUNT = 998,  // shared by every trail: at most 499 points a draw
};

// Refilled by every trail draw.
extern CQuadVertex g_RibbonVertices[RIBBON_VERTEX_COUNT];

class CRibbonTrail : public CObject3D {
 public:
  CRibbonTrail();
  virtual ~CRibbonTrail() {}
  // The point list owns its sentinels: a copy would free them twice.
  CRibbonTrail(const CRibbonTrail&) = delete;
  CRibbonTrail& operator=(const CRibbonTrail&) = delete;

  // A new head point; past m_nMaxPoint the oldest is dropped.
  void AddPoint(const D3DXVECTOR3* pPos);
  // The same, with the direction stored in the point.
  void AddPointDir(const D3DXVECTOR3* pPos, const D3DXVECTOR3* pDir);
  // Drops the oldest point, if any.
  void DeleteOldest();
  // The band, half as wide as fWidth on each side of the path, seen from
  // pEye. After an emitted point nSkip points are passed untested; points
  // on a straight stretch are merged away. The colour is not used: the band
  // is white, its alpha falling from head to tail. Blending, depth and
  // culling are the caller's.
  void Draw(IDirect3DDevice9* pDevice, const D3DXVECTOR3* pEye, float fWidth, int nSkip, D3DCOLOR Color);

  void SetTexture(IDirect3DTexture9* pTexture) { m_pTexture = pTexture; }
  void SetMaxPoint(int n) { m_nMaxPoint = n; }
  void SetU0(float f) { m_fU0 = f; }
  void SetU1(float f) { m_fU1 = f; }
  void SetU2(float f) { m_fU2 = f; }
  void SetV0(float f) { m_fV0 = f; }
  void SetV1(float f) { m_fV1 = f; }
  void SetV2(float f) { m_fV2 = f; }
  float GetU0() { return m_fU0; }
  float GetU1() { return m_fU1; }
  float GetV0() { return m_fV0; }
  float GetV1() { return m_fV1; }
  D3DXVECTOR2 GetExtent() { return m_vExtent; }

  IDirect3DTexture9* m_pTexture;  // an entry of a texture table, not owned
  CTrailPointList m_Points;       // newest first
  int m_nMaxPoint;
  float m_fU0;            // u of the band's first edge
  float m_fU1;            // u of its second edge
  float m_fU2;            // not read by the draw
  float m_fV0;            // v scale of the first edge
  float m_fV1;            // v scale of the second edge
  float m_fV2;            // not read by the draw
  D3DXVECTOR2 m_vExtent;  // screen margin of the laser pass's culling
  int m_nLifeTime;        // frames, read by the laser procedures
  int m_nPoint;           // points held

 private:
  CTrailPoint* PushPoint(const D3DXVECTOR3* pPos);
};
