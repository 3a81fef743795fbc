// A non-animated mesh from a ".x" file with its materials and textures, its
// bounds, a table of collision triangles for ray picking, a progressive
// variant and a few alternative draws.
#pragma once

#include <windows.h>
#include <d3dx9.h>

// The vertex BuildCollision reads: XYZ, NORMAL, TEX1 (32 bytes).
struct CHitVertex {
  D3DXVECTOR3 m_vPos;
  D3DXVECTOR3 m_vNormal;
  float m_fU;
  float m_fV;
};

struct CHitTriangle {
  CHitVertex m_Vertex[3];  // the face's corners in index order
  D3DXVECTOR3 m_vNormal;   // unit face normal
};

class CStaticMesh {
 public:
  CStaticMesh();
  ~CStaticMesh();
  CStaticMesh(const CStaticMesh&) = delete;
  CStaticMesh& operator=(const CStaticMesh&) = delete;

  // 1 on success, 0 when the file cannot be loaded.
  int Load(IDirect3DDevice9* pDevice, const char* pszFile);
  void ComputeBounds();
  void Draw(IDirect3DDevice9* pDevice);
  void Release();
  // Textures reduced by 2^nLevel; -1 keeps no materials or textures.
  int LoadReduced(IDirect3DDevice9* pDevice, const char* pszFile, int nLevel);
  void BuildCollision();
  void TransformCollision(const D3DXMATRIX* pMatrix);
  int IntersectRay(const D3DXVECTOR3* pRayPos, const D3DXVECTOR3* pRayDir, float* pDist, DWORD* pFace);
  // Carries the ray (in place) into mesh space first.
  int IntersectRayWorld(D3DXVECTOR3* pRayPos, D3DXVECTOR3* pRayDir, float* pDist, DWORD* pFace,
                        const D3DXMATRIX* pWorld);
  void DrawFaded(IDirect3DDevice9* pDevice, float fFactor);
  void DrawOpaque(IDirect3DDevice9* pDevice);
  void DrawTranslucent(IDirect3DDevice9* pDevice);
  void DrawWithMaterials(IDirect3DDevice9* pDevice, CStaticMesh* pOther);
  void DrawBoundingBox(IDirect3DDevice9* pDevice, D3DCOLOR Color);
  int GeneratePMesh(IDirect3DDevice9* pDevice, const D3DXATTRIBUTEWEIGHTS* pAttributeWeights,
                    const float* pVertexWeights, DWORD dwMinValue, DWORD dwOptions, int bRelease);
  int LoadPMesh(IDirect3DDevice9* pDevice, const char* pszFile, const D3DXATTRIBUTEWEIGHTS* pAttributeWeights,
                const float* pVertexWeights, DWORD dwMinValue, DWORD dwOptions, int bRelease);
  void DrawPMesh(IDirect3DDevice9* pDevice);

  ID3DXMesh* m_pMesh;
  ID3DXPMesh* m_pPMesh;
  D3DMATERIAL9* m_pMaterials;
  IDirect3DTexture9** m_ppTextures;
  DWORD m_dwNumMaterials;
  ID3DXBuffer* m_pAdjacency;
  D3DXVECTOR3 m_vMin;
  D3DXVECTOR3 m_vMax;
  D3DXVECTOR3 m_vSize;
  D3DXVECTOR3 m_vCenter;
  float m_fRadius;
  DWORD m_dwNumFaces;
  CHitTriangle* m_pHitTriangles;

 private:
  // Material and texture i for a draw (a default material when the object
  // keeps none), then subset i of `pMesh`.
  void DrawSubsetWith(IDirect3DDevice9* pDevice, ID3DXBaseMesh* pMesh, DWORD i, const D3DMATERIAL9* pMaterial,
                      IDirect3DTexture9* pTexture);
  const D3DMATERIAL9* MaterialOf(DWORD i) const;
  IDirect3DTexture9* TextureOf(DWORD i) const;
};
