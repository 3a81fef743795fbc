// The textured quad: four pre-built strip vertices, a texture, a scrolling
// UV rectangle and a grid of UV cells. Particles, bullets, trail frames and
// the characters' quads are all quads.
#pragma once

#include <windows.h>
#include <d3d9.h>
#include <d3dx9.h>

#include "lib/cobject3d.h"

// The vertex of every quad and ribbon: position, colour, texture
// coordinates (v = 0 at the top of the texture).
struct CQuadVertex {
  float x, y, z;
  D3DCOLOR diffuse;
  float u, v;
};
static_assert(sizeof(CQuadVertex) == 24, "the quad vertex is drawn with a stride of 24");

enum : DWORD {
  QUAD_FVF = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1,  // 0x142
};

// Vertex order, always one strip (0, 1, 2) (1, 2, 3). The upright shapes run
// 0 left-bottom, 1 left-top, 2 right-bottom, 3 right-top, left to right
// along the plane's first axis and bottom to top along its second.
class CQuad : public CObject3D {
 public:
  CQuad();

  // Draws with the world transform already set.
  void Draw(IDirect3DDevice9* pDevice) override;
  void DrawQuad(IDirect3DDevice9* pDevice);
  // Drawn at the world matrix's position, turned to the camera, unscaled.
  void DrawBillboard(IDirect3DDevice9* pDevice);
  void MakeBillboardMatrix(D3DXMATRIX* pOut, const D3DXMATRIX* pWorld);

  // Cell n of the m_nCols x m_nRows grid, row by row from the top-left.
  void SetUvCell(int n);
  void ScrollUv();

  float GetU0() { return m_fU0; }
  void SetU0(float f) { m_fU0 = f; }
  float GetU1() { return m_fU1; }
  void SetU1(float f) { m_fU1 = f; }
  float GetV0() { return m_fV0; }
  void SetV0(float f) { m_fV0 = f; }
  float GetV1() { return m_fV1; }
  void SetV1(float f) { m_fV1 = f; }
  float GetUSpeed() { return m_fUSpeed; }
  void SetUSpeed(float f) { m_fUSpeed = f; }
  float GetVSpeed() { return m_fVSpeed; }
  void SetVSpeed(float f) { m_fVSpeed = f; }
  void SetTexture(IDirect3DTexture9* pTexture) { m_pTexture = pTexture; }
  void SetCells(int nCols, int nRows) {
    m_nCols = nCols;
    m_nRows = nRows;
  }
  void SetColor(int nAlpha, int nRed, int nGreen, int nBlue) {
    m_nAlpha = nAlpha;
    m_nRed = nRed;
    m_nGreen = nGreen;
    m_nBlue = nBlue;
  }

  // Set-ups: positions, colours and UVs of all four vertices.
  void SetSquareXY(float fSize, D3DCOLOR Color);
  void SetRectXY(float fWidth, float fHeight, D3DCOLOR Color);
  void SetRectXYUp(float fWidth, float fHeight, D3DCOLOR Color);
  void SetSquareXZ(float fSize, D3DCOLOR Color);
  void SetRectXZ(float fWidth, float fDepth, D3DCOLOR Color);
  void SetBarXY(float fLength, float fHeight, D3DCOLOR Color);
  void ResizeBarXY(float fLength, float fHeight);  // positions only
  void SetRectYZ(float fHeight, float fDepth, D3DCOLOR Color);
  void SetTriangleXZ(float fWidth, float fDepth, D3DCOLOR Color);
  // Two halves of a beam, bright along the centre line, clear at the edges.
  void SetHalfBeamMinusZ(float fLength, float fWidth);
  void SetHalfBeamPlusZ(float fLength, float fWidth);
  void SetBeamXZ(float fLength, float fWidth, D3DCOLOR Color);
  // Bright at the start, clear at the end; the colour is not used.
  void SetFadeBeamXZ(float fLength, float fWidth, D3DCOLOR Color);
  void SetFadeBeamYZ(float fSize, float fLength, D3DCOLOR Color);
  void SetRectXZ2(float fWidth, float fDepth, D3DCOLOR Color);

  float m_fU0;
  float m_fU1;
  float m_fUSpeed;
  float m_fV0;
  float m_fV1;
  float m_fVSpeed;
  int m_nAlpha;
  int m_nRed;
  int m_nGreen;
  int m_nBlue;
  CQuadVertex m_Vertex[4];
  IDirect3DTexture9* m_pTexture;  // an entry of a texture table, not owned
  int m_nCols;
  int m_nRows;

 private:
  enum Plane { PLANE_XY, PLANE_XZ, PLANE_YZ };
  // Vertex i at (a, b) of the plane; the third coordinate 0.
  void SetCorner(int i, Plane ePlane, float a, float b);
  // The upright corner layout: 0 (a0, b0), 1 (a0, b1), 2 (a1, b0), 3 (a1, b1).
  void SetCorners(Plane ePlane, float a0, float b0, float a1, float b1);
  void SetColors(D3DCOLOR c0, D3DCOLOR c1, D3DCOLOR c2, D3DCOLOR c3);
  void SetUprightUv(float u0, float v0, float u1, float v1);
  void SetBeamUv();
  void DrawVertices(IDirect3DDevice9* pDevice);
  D3DCOLOR White() const;
  D3DCOLOR Grey() const;
};
