// An oriented box that follows its owner's matrix, tested against another
// with the separating-axis test (the melee hit). It can also make a box mesh
// of its size, with a translucent material for showing it.
#pragma once

#include <windows.h>
#include <d3dx9.h>

class COBB {
 public:
  COBB();
  ~COBB();
  COBB(const COBB&) = delete;
  COBB& operator=(const COBB&) = delete;

  // m_matWorld := m_matLocal x owner.
  void Update(const D3DXMATRIX* pOwner);
  // 1 when the boxes overlap, else 0; refreshes m_vAxis of both.
  int Intersects(COBB* pOther);
  HRESULT CreateBoxMesh(IDirect3DDevice9* pDevice);

  D3DXVECTOR3 m_vHalfSize;  // set by the owner
  D3DXMATRIX m_matLocal;
  D3DXMATRIX m_matWorld;
  D3DXVECTOR3 m_vAxis[3];  // as last taken from m_matWorld, not normalised
  ID3DXMesh* m_pBoxMesh;
  D3DMATERIAL9* m_pMaterial;
};

// 1 unless the boxes' projections on L are apart by more than their radii
// (d: centre of b - centre of a).
int OverlapOnAxis(const COBB* a, const COBB* b, const D3DXVECTOR3* L, const D3DXVECTOR3* d);
