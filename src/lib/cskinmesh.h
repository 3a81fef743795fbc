// A skinned, animated mesh from a ".x" file: the frame tree (bones), the
// mesh containers blended by those bones, the animation controller of the
// file, and the effect and vertex shaders of the two shader methods. Loaded
// once per character model and shared by the animated objects that pose
// and draw it.
#pragma once

#include <windows.h>
#include <d3dx9.h>

enum SKIN_METHOD {
  SKIN_NONINDEXED = 0,   // fixed-function vertex blending
  SKIN_INDEXED = 1,      // fixed-function indexed vertex blending
  SKIN_SOFTWARE = 2,     // skinned on the processor at each draw
  SKIN_INDEXED_VS = 3,   // the assembled vertex shaders
  SKIN_INDEXED_HLSL = 4  // the effect
};

// A frame (bone) with its matrix combined with all its parents' and the
// world matrix.
struct CSkinFrame : public D3DXFRAME {
  D3DXMATRIX m_matCombined;
};

struct CSkinMeshContainer : public D3DXMESHCONTAINER {
  IDirect3DTexture9** m_ppTextures;        // one per material, null without a texture
  ID3DXMesh* m_pSourceMesh;                // as loaded (with normals); skinned only
  D3DXATTRIBUTERANGE* m_pAttributeRanges;  // SKIN_SOFTWARE
  DWORD m_dwNumGroups;
  DWORD m_dwMaxInfluences;
  ID3DXBuffer* m_pBoneCombos;       // D3DXBONECOMBINATION records
  D3DXMATRIX** m_ppBoneMatrices;    // per bone: the combined matrix of its frame
  D3DXMATRIX* m_pBoneOffsets;       // per bone
  DWORD m_dwPaletteSize;
  bool m_bSoftwareVP;
  DWORD m_dwFirstSoftwareGroup;     // SKIN_NONINDEXED
};

class CSkinMesh;

class CHierarchyAllocator : public ID3DXAllocateHierarchy {
 public:
  explicit CHierarchyAllocator(CSkinMesh* pOwner) : m_pOwner(pOwner) {}
  virtual ~CHierarchyAllocator() = default;

  HRESULT CreateFrame(LPCSTR Name, LPD3DXFRAME* ppNewFrame) override;
  HRESULT CreateMeshContainer(LPCSTR Name, const D3DXMESHDATA* pMeshData, const D3DXMATERIAL* pMaterials,
                              const D3DXEFFECTINSTANCE* pEffectInstances, DWORD NumMaterials,
                              const DWORD* pAdjacency, LPD3DXSKININFO pSkinInfo,
                              LPD3DXMESHCONTAINER* ppNewMeshContainer) override;
  HRESULT DestroyFrame(LPD3DXFRAME pFrameToFree) override;
  HRESULT DestroyMeshContainer(LPD3DXMESHCONTAINER pMeshContainerToFree) override;

  CSkinMesh* m_pOwner;
};

class CSkinMesh {
 public:
  CSkinMesh();
  CSkinMesh(const CSkinMesh&) = delete;
  CSkinMesh& operator=(const CSkinMesh&) = delete;

  // 1 on success, 0 when no frame tree was built, else the first failing
  // code. The vertex-shader name is not used ("skinmesh1.vsh" .. "4" are).
  int Load(IDirect3DDevice9* pDevice, const char* pszFile, const char* pszEffect, const char* pszShader);
  int LoadMeshOnly(IDirect3DDevice9* pDevice, const char* pszFile);
  int SetSkinningMethod(int nMethod);
  void RegenerateSkinnedMeshes(D3DXFRAME* pFrame);
  HRESULT GenerateSkinnedMesh(CSkinMeshContainer* pContainer);
  HRESULT SetupBonePointersOnFrame(D3DXFRAME* pFrame);
  HRESULT SetupBonePointers(CSkinMeshContainer* pContainer);
  void Release();
  void ReleaseAll();
  static HRESULT AllocateName(LPCSTR pszName, LPSTR* ppOut);

  // Drawing.
  void Render(IDirect3DDevice9* pDevice, const D3DXMATRIX* pWorld, const D3DXMATRIX* pView,
              const D3DXMATRIX* pProj, const D3DXVECTOR4* pLightDir);
  void UpdateMatrices(const D3DXMATRIX* pWorld);
  void UpdateFrameMatrices(D3DXFRAME* pFrame, const D3DXMATRIX* pParent);
  void DrawFrame(D3DXFRAME* pFrame);
  void DrawMeshContainer(D3DXMESHCONTAINER* pContainer, D3DXFRAME* pFrame);
  void Draw(IDirect3DDevice9* pDevice);
  void SetShaderConstants(const D3DXMATRIX* pViewProj, const D3DXVECTOR4* pLightDir);
  // Copies the combined matrix of the (last visited) frame named pszName.
  void FindBoneMatrix(const char* pszName, D3DXFRAME* pFrame, D3DXMATRIX* pOut);

  // The controller an animated object recorded here is going away: the
  // mesh's own controller takes its place as the one to clone.
  void ForgetController(ID3DXAnimationController* pController);

  IDirect3DDevice9* m_pDevice;
  CSkinFrame* m_pFrameRoot;
  ID3DXAnimationController* m_pAnimController;  // loaded, or the one Render recorded (no reference)
  ID3DXEffect* m_pEffect;
  D3DXMATRIXA16 m_matView;
  IDirect3DVertexShader9* m_pVertexShader[4];
  int m_nSkinningMethod;
  D3DXVECTOR3 m_vCenter;
  float m_fRadius;
  D3DXMATRIXA16* m_pBoneMatrices;
  UINT m_nBoneMatricesMax;
  D3DCAPS9 m_d3dCaps;
  // The controller loaded with the file, which the mesh owns; Release
  // releases this one, whatever m_pAnimController points at.
  ID3DXAnimationController* m_pLoadedAnimController;
  // The projection of the last Render (the shader method's c2 to c5).
  D3DXMATRIXA16 m_matProj;

 private:
  void DrawContainerFixed(IDirect3DDevice9* pDevice, CSkinMeshContainer* pContainer, CSkinFrame* pFrame,
                          const D3DCAPS9& caps);
  void DrawContainerShader(CSkinMeshContainer* pContainer);
  void DrawContainerEffect(CSkinMeshContainer* pContainer);
  void DrawFrameFixed(IDirect3DDevice9* pDevice, D3DXFRAME* pFrame);
  bool BonesReady(const CSkinMeshContainer* pContainer) const;
  void PaletteMatrix(const CSkinMeshContainer* pContainer, DWORD dwBone, D3DXMATRIX* pOut) const;
};
