// D3DX 9 frame hierarchies: frames and mesh containers built through the
// caller's allocator, the ".x" hierarchy loader and the frame helpers. The
// animation controller the loader returns is declared beside it.
//
// It needs the mesh declarations complete: when d3dx9mesh.h is the first
// header included, d3dx9.h reaches this file before the mesh body exists,
// so the body waits for d3dx9mesh.h to include this file again at its end.
#include "d3dx9.h"

#if defined(MAX_FVF_DECL_SIZE) && !defined(WINGFALL_D3DX9ANIM_H)
#define WINGFALL_D3DX9ANIM_H

#include "d3dx9anim_controller.h"

struct ID3DXAnimationController;
typedef ID3DXAnimationController* LPD3DXANIMATIONCONTROLLER;

struct ID3DXPatchMesh;
typedef ID3DXPatchMesh* LPD3DXPATCHMESH;
struct ID3DXFileData;
typedef ID3DXFileData* LPD3DXFILEDATA;

typedef struct _D3DXMESHDATA {
  D3DXMESHTYPE Type;
  union {
    LPD3DXMESH pMesh;
    LPD3DXPMESH pPMesh;
    LPD3DXPATCHMESH pPatchMesh;
  };
} D3DXMESHDATA, *LPD3DXMESHDATA;

typedef struct _D3DXMESHCONTAINER {
  LPSTR Name;
  D3DXMESHDATA MeshData;
  LPD3DXMATERIAL pMaterials;
  LPD3DXEFFECTINSTANCE pEffects;
  DWORD NumMaterials;
  DWORD* pAdjacency;
  LPD3DXSKININFO pSkinInfo;
  struct _D3DXMESHCONTAINER* pNextMeshContainer;
} D3DXMESHCONTAINER, *LPD3DXMESHCONTAINER;

typedef struct _D3DXFRAME {
  LPSTR Name;
  D3DXMATRIX TransformationMatrix;
  LPD3DXMESHCONTAINER pMeshContainer;
  struct _D3DXFRAME* pFrameSibling;
  struct _D3DXFRAME* pFrameFirstChild;
} D3DXFRAME, *LPD3DXFRAME;

// Implemented by the caller: it allocates (and frees) every frame and
// container, so it may derive its own types from them. Not a COM interface.
struct ID3DXAllocateHierarchy;
typedef ID3DXAllocateHierarchy* LPD3DXALLOCATEHIERARCHY;
struct ID3DXAllocateHierarchy {
  virtual HRESULT CreateFrame(LPCSTR Name, LPD3DXFRAME* ppNewFrame) = 0;
  virtual HRESULT CreateMeshContainer(LPCSTR Name, const D3DXMESHDATA* pMeshData, const D3DXMATERIAL* pMaterials,
                                      const D3DXEFFECTINSTANCE* pEffectInstances, DWORD NumMaterials,
                                      const DWORD* pAdjacency, LPD3DXSKININFO pSkinInfo,
                                      LPD3DXMESHCONTAINER* ppNewMeshContainer) = 0;
  virtual HRESULT DestroyFrame(LPD3DXFRAME pFrameToFree) = 0;
  virtual HRESULT DestroyMeshContainer(LPD3DXMESHCONTAINER pMeshContainerToFree) = 0;

 protected:
  ~ID3DXAllocateHierarchy() = default;
};

// Implemented by the caller for data objects the loader does not know.
struct ID3DXLoadUserData;
typedef ID3DXLoadUserData* LPD3DXLOADUSERDATA;
struct ID3DXLoadUserData {
  virtual HRESULT LoadTopLevelData(LPD3DXFILEDATA pXofChildData) = 0;
  virtual HRESULT LoadFrameChildData(LPD3DXFRAME pFrame, LPD3DXFILEDATA pXofChildData) = 0;
  virtual HRESULT LoadMeshChildData(LPD3DXMESHCONTAINER pMeshContainer, LPD3DXFILEDATA pXofChildData) = 0;

 protected:
  ~ID3DXLoadUserData() = default;
};

HRESULT WINAPI D3DXLoadMeshHierarchyFromXA(LPCSTR Filename, DWORD MeshOptions, LPDIRECT3DDEVICE9 pDevice,
                                           LPD3DXALLOCATEHIERARCHY pAlloc, LPD3DXLOADUSERDATA pUserDataLoader,
                                           LPD3DXFRAME* ppFrameHierarchy,
                                           LPD3DXANIMATIONCONTROLLER* ppAnimController);
HRESULT WINAPI D3DXLoadMeshHierarchyFromXInMemory(LPCVOID Memory, DWORD SizeOfMemory, DWORD MeshOptions,
                                                  LPDIRECT3DDEVICE9 pDevice, LPD3DXALLOCATEHIERARCHY pAlloc,
                                                  LPD3DXLOADUSERDATA pUserDataLoader,
                                                  LPD3DXFRAME* ppFrameHierarchy,
                                                  LPD3DXANIMATIONCONTROLLER* ppAnimController);
#define D3DXLoadMeshHierarchyFromX D3DXLoadMeshHierarchyFromXA

// Destroys every container and frame below and beside the root through the
// allocator.
HRESULT WINAPI D3DXFrameDestroy(LPD3DXFRAME pFrameRoot, LPD3DXALLOCATEHIERARCHY pAlloc);
// Adds the child as the parent's last child.
HRESULT WINAPI D3DXFrameAppendChild(LPD3DXFRAME pFrameParent, const D3DXFRAME* pFrameChild);
// The first frame (depth first) whose name equals Name exactly; unnamed
// frames never match.
LPD3DXFRAME WINAPI D3DXFrameFind(const D3DXFRAME* pFrameRoot, LPCSTR Name);
HRESULT WINAPI D3DXFrameRegisterNamedMatrices(LPD3DXFRAME pFrameRoot, LPD3DXANIMATIONCONTROLLER pAnimController);
UINT WINAPI D3DXFrameNumNamedMatrices(const D3DXFRAME* pFrameRoot);
// A sphere around every container's mesh placed by the frames' transforms.
HRESULT WINAPI D3DXFrameCalculateBoundingSphere(const D3DXFRAME* pFrameRoot, LPD3DXVECTOR3 pObjectCenter,
                                                FLOAT* pObjectRadius);

#endif  // WINGFALL_D3DX9ANIM_H
