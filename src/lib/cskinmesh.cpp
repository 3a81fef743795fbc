#include "lib/cskinmesh.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "lib/saferelease.h"

namespace {

const D3DXBONECOMBINATION* Combos(const CSkinMeshContainer* c) {
  return c->m_pBoneCombos ? static_cast<const D3DXBONECOMBINATION*>(c->m_pBoneCombos->GetBufferPointer()) : nullptr;
}

// Ambient x (0.25, 0.25, 0.25, 1) + Emissive: what the shader methods take
// as the material's ambient colour.
D3DXVECTOR4 AmbientEmissive(const D3DMATERIAL9& m) {
  return D3DXVECTOR4(m.Ambient.r * 0.25f + m.Emissive.r, m.Ambient.g * 0.25f + m.Emissive.g,
                     m.Ambient.b * 0.25f + m.Emissive.b, m.Ambient.a * 1.0f + m.Emissive.a);
}

// One view-projection matrix serves every mesh.
D3DXMATRIXA16 g_matViewProj;

// The order of every walk over the tree: a frame, then its sibling with all
// that is reachable from it, then its first child. It decides which frame a
// bone query finds among frames of one name, and the drawing order. The
// walk keeps its own stack: a file may put any number of frames side by
// side, and a recursion per sibling would run out of stack on it.
template <class Visit>
void VisitFrames(D3DXFRAME* pFrame, const Visit& visit) {
  std::vector<D3DXFRAME*> pending;
  if (pFrame) pending.push_back(pFrame);
  while (!pending.empty()) {
    D3DXFRAME* f = pending.back();
    pending.pop_back();
    visit(f);
    // Popped first: the sibling and all reachable from it before the child.
    if (f->pFrameFirstChild) pending.push_back(f->pFrameFirstChild);
    if (f->pFrameSibling) pending.push_back(f->pFrameSibling);
  }
}

}  // namespace

// ---------------------------------------------------------------- allocator

HRESULT CHierarchyAllocator::CreateFrame(LPCSTR Name, LPD3DXFRAME* ppNewFrame) {
  *ppNewFrame = nullptr;
  CSkinFrame* frame = new (std::nothrow) CSkinFrame;
  if (!frame) return E_OUTOFMEMORY;
  std::memset(static_cast<void*>(frame), 0, sizeof *frame);
  const HRESULT hr = CSkinMesh::AllocateName(Name, &frame->Name);
  if (FAILED(hr)) {
    delete frame;
    return hr;
  }
  D3DXMatrixIdentity(&frame->TransformationMatrix);
  D3DXMatrixIdentity(&frame->m_matCombined);
  *ppNewFrame = frame;
  return S_OK;
}

HRESULT CHierarchyAllocator::CreateMeshContainer(LPCSTR Name, const D3DXMESHDATA* pMeshData,
                                                 const D3DXMATERIAL* pMaterials, const D3DXEFFECTINSTANCE*,
                                                 DWORD NumMaterials, const DWORD* pAdjacency,
                                                 LPD3DXSKININFO pSkinInfo, LPD3DXMESHCONTAINER* ppNewMeshContainer) {
  *ppNewMeshContainer = nullptr;
  if (!pMeshData || pMeshData->Type != D3DXMESHTYPE_MESH || !pMeshData->pMesh) return E_FAIL;
  ID3DXMesh* pMesh = pMeshData->pMesh;
  if (pMesh->GetFVF() == 0) return E_FAIL;

  CSkinMeshContainer* c = new (std::nothrow) CSkinMeshContainer;
  if (!c) return E_OUTOFMEMORY;
  std::memset(static_cast<void*>(c), 0, sizeof *c);
  IDirect3DDevice9* pd3dDevice = nullptr;
  HRESULT hr = CSkinMesh::AllocateName(Name, &c->Name);
  if (SUCCEEDED(hr)) hr = pMesh->GetDevice(&pd3dDevice);
  const DWORD faces = pMesh->GetNumFaces();

  if (SUCCEEDED(hr)) {
    c->MeshData.Type = D3DXMESHTYPE_MESH;
    if (!(pMesh->GetFVF() & D3DFVF_NORMAL)) {
      hr = pMesh->CloneMeshFVF(pMesh->GetOptions(), pMesh->GetFVF() | D3DFVF_NORMAL, pd3dDevice,
                               &c->MeshData.pMesh);
      if (SUCCEEDED(hr)) hr = D3DXComputeNormals(c->MeshData.pMesh, pAdjacency);
    } else {
      c->MeshData.pMesh = pMesh;
      pMesh->AddRef();
    }
  }
  if (SUCCEEDED(hr)) {
    c->NumMaterials = std::max<DWORD>(1, NumMaterials);
    c->pMaterials = new (std::nothrow) D3DXMATERIAL[c->NumMaterials];
    c->m_ppTextures = new (std::nothrow) IDirect3DTexture9*[c->NumMaterials]();
    c->pAdjacency = new (std::nothrow) DWORD[static_cast<std::size_t>(faces) * 3];
    if (!c->pMaterials || !c->m_ppTextures || !c->pAdjacency) hr = E_OUTOFMEMORY;
  }
  if (SUCCEEDED(hr)) {
    for (DWORD i = 0; i < faces * 3; ++i) c->pAdjacency[i] = pAdjacency ? pAdjacency[i] : 0xFFFFFFFFu;
    if (pMaterials && NumMaterials > 0) {
      for (DWORD i = 0; i < NumMaterials; ++i) {
        c->pMaterials[i] = pMaterials[i];
        if (c->pMaterials[i].pTextureFilename) {
          // A texture that cannot be made leaves the material untextured.
          if (FAILED(D3DXCreateTextureFromFileA(pd3dDevice, c->pMaterials[i].pTextureFilename,
                                                &c->m_ppTextures[i])))
            c->m_ppTextures[i] = nullptr;
          c->pMaterials[i].pTextureFilename = nullptr;
        }
      }
    } else {
      std::memset(&c->pMaterials[0], 0, sizeof c->pMaterials[0]);
      c->pMaterials[0].MatD3D.Diffuse = D3DCOLORVALUE{0.5f, 0.5f, 0.5f, 0.0f};
      c->pMaterials[0].MatD3D.Specular = c->pMaterials[0].MatD3D.Diffuse;
    }
  }
  if (SUCCEEDED(hr) && pSkinInfo) {
    c->pSkinInfo = pSkinInfo;
    pSkinInfo->AddRef();
    c->m_pSourceMesh = c->MeshData.pMesh;
    c->m_pSourceMesh->AddRef();
    const DWORD bones = pSkinInfo->GetNumBones();
    c->m_pBoneOffsets = new (std::nothrow) D3DXMATRIX[std::max<DWORD>(bones, 1)];
    if (!c->m_pBoneOffsets) {
      hr = E_OUTOFMEMORY;
    } else {
      for (DWORD b = 0; b < bones; ++b) {
        const D3DXMATRIX* offset = pSkinInfo->GetBoneOffsetMatrix(b);
        if (offset) {
          c->m_pBoneOffsets[b] = *offset;
        } else {
          D3DXMatrixIdentity(&c->m_pBoneOffsets[b]);
        }
      }
      hr = m_pOwner->GenerateSkinnedMesh(c);
    }
  }
  SafeRelease(pd3dDevice);
  if (FAILED(hr)) {
    DestroyMeshContainer(c);
    return hr;
  }
  *ppNewMeshContainer = c;
  return S_OK;
}

HRESULT CHierarchyAllocator::DestroyFrame(LPD3DXFRAME pFrameToFree) {
  if (!pFrameToFree) return S_OK;
  delete[] pFrameToFree->Name;
  delete static_cast<CSkinFrame*>(pFrameToFree);
  return S_OK;
}

HRESULT CHierarchyAllocator::DestroyMeshContainer(LPD3DXMESHCONTAINER pMeshContainerToFree) {
  CSkinMeshContainer* c = static_cast<CSkinMeshContainer*>(pMeshContainerToFree);
  if (!c) return S_OK;
  delete[] c->Name;
  delete[] c->pAdjacency;
  delete[] c->pMaterials;
  delete[] c->m_pBoneOffsets;
  if (c->m_ppTextures) {
    for (DWORD i = 0; i < c->NumMaterials; ++i) SafeRelease(c->m_ppTextures[i]);
  }
  delete[] c->m_ppTextures;
  delete[] c->m_ppBoneMatrices;
  delete[] c->m_pAttributeRanges;
  SafeRelease(c->m_pBoneCombos);
  SafeRelease(c->MeshData.pMesh);
  SafeRelease(c->pSkinInfo);
  SafeRelease(c->m_pSourceMesh);
  delete c;
  return S_OK;
}

// ---------------------------------------------------------------- loading

CSkinMesh::CSkinMesh()
    : m_pDevice(nullptr),
      m_pFrameRoot(nullptr),
      m_pAnimController(nullptr),
      m_pEffect(nullptr),
      m_pVertexShader{},
      m_nSkinningMethod(SKIN_NONINDEXED),
      m_vCenter(0.0f, 0.0f, 0.0f),
      m_fRadius(0.0f),
      m_pBoneMatrices(nullptr),
      m_nBoneMatricesMax(0),
      m_d3dCaps{},
      m_pLoadedAnimController(nullptr) {
  D3DXMatrixIdentity(&m_matView);
  D3DXMatrixIdentity(&m_matProj);
}

HRESULT CSkinMesh::AllocateName(LPCSTR pszName, LPSTR* ppOut) {
  *ppOut = nullptr;
  if (!pszName) return S_OK;
  const std::size_t n = std::strlen(pszName) + 1;
  *ppOut = new (std::nothrow) char[n];
  if (!*ppOut) return E_OUTOFMEMORY;
  std::memcpy(*ppOut, pszName, n);
  return S_OK;
}

int CSkinMesh::LoadMeshOnly(IDirect3DDevice9* pDevice, const char* pszFile) {
  // A mesh loaded again without a Release first would lose its tree.
  if (m_pFrameRoot) Release();
  m_pDevice = pDevice;
  if (!pDevice) return 0;
  CHierarchyAllocator Alloc(this);
  pDevice->GetDeviceCaps(&m_d3dCaps);
  D3DXFRAME* root = nullptr;
  D3DXLoadMeshHierarchyFromXA(pszFile, D3DXMESH_MANAGED, pDevice, &Alloc, nullptr, &root,
                              &m_pLoadedAnimController);
  m_pFrameRoot = static_cast<CSkinFrame*>(root);
  m_pAnimController = m_pLoadedAnimController;
  if (!m_pFrameRoot) {
    SafeRelease(m_pLoadedAnimController);
    m_pAnimController = nullptr;
    return 0;
  }
  return 1;
}

int CSkinMesh::Load(IDirect3DDevice9* pDevice, const char* pszFile, const char* pszEffect, const char*) {
  if (!LoadMeshOnly(pDevice, pszFile)) return 0;
  HRESULT hr = SetupBonePointersOnFrame(m_pFrameRoot);
  if (FAILED(hr)) return hr;
  hr = D3DXFrameCalculateBoundingSphere(m_pFrameRoot, &m_vCenter, &m_fRadius);
  if (FAILED(hr)) return hr;
  // A reload makes them anew; the ones of the last load go first.
  SafeRelease(m_pEffect);
  hr = D3DXCreateEffectFromFileA(pDevice, pszEffect, nullptr, nullptr, 0, nullptr, &m_pEffect, nullptr);
  if (FAILED(hr)) return hr;
  m_pEffect->OnResetDevice();
  for (int i = 0; i < 4; ++i) {
    SafeRelease(m_pVertexShader[i]);
    char buf[32];
    std::snprintf(buf, sizeof buf, "skinmesh%d.vsh", i + 1);
    ID3DXBuffer* pCode = nullptr;
    hr = D3DXAssembleShaderFromFileA(buf, nullptr, nullptr, 0, &pCode, nullptr);
    if (FAILED(hr)) return hr;
    hr = pDevice->CreateVertexShader(static_cast<const DWORD*>(pCode->GetBufferPointer()), &m_pVertexShader[i]);
    pCode->Release();
    if (FAILED(hr)) return hr;
  }
  return 1;
}

int CSkinMesh::SetSkinningMethod(int nMethod) {
  if (nMethod != m_nSkinningMethod) {
    m_nSkinningMethod = nMethod;
    RegenerateSkinnedMeshes(m_pFrameRoot);
  }
  return 0;
}

void CSkinMesh::RegenerateSkinnedMeshes(D3DXFRAME* pFrame) {
  VisitFrames(pFrame, [this](D3DXFRAME* f) {
    for (D3DXMESHCONTAINER* c = f->pMeshContainer; c; c = c->pNextMeshContainer)
      GenerateSkinnedMesh(static_cast<CSkinMeshContainer*>(c));
  });
}

HRESULT CSkinMesh::GenerateSkinnedMesh(CSkinMeshContainer* c) {
  if (!c->pSkinInfo || !c->m_pSourceMesh) return S_OK;
  D3DCAPS9 d3dCaps{};
  IDirect3DDevice9* device = m_pDevice;
  if (device) {
    device->AddRef();
  } else if (FAILED(c->m_pSourceMesh->GetDevice(&device))) {
    return E_FAIL;
  }
  device->GetDeviceCaps(&d3dCaps);
  SafeRelease(c->MeshData.pMesh);
  SafeRelease(c->m_pBoneCombos);

  ID3DXSkinInfo* skin = c->pSkinInfo;
  ID3DXMesh* src = c->m_pSourceMesh;
  const DWORD bones = skin->GetNumBones();
  HRESULT hr = S_OK;
  bool growBuffer = false;
  switch (m_nSkinningMethod) {
    case SKIN_NONINDEXED: {
      hr = skin->ConvertToBlendedMesh(src, D3DXMESH_MANAGED | D3DXMESHOPT_VERTEXCACHE, c->pAdjacency, nullptr,
                                      nullptr, nullptr, &c->m_dwMaxInfluences, &c->m_dwNumGroups,
                                      &c->m_pBoneCombos, &c->MeshData.pMesh);
      if (FAILED(hr)) break;
      const D3DXBONECOMBINATION* combos = Combos(c);
      for (c->m_dwFirstSoftwareGroup = 0; c->m_dwFirstSoftwareGroup < c->m_dwNumGroups;
           ++c->m_dwFirstSoftwareGroup) {
        DWORD used = 0;
        for (DWORD slot = 0; slot < c->m_dwMaxInfluences; ++slot)
          if (combos[c->m_dwFirstSoftwareGroup].BoneId[slot] != UINT_MAX) ++used;
        if (used > d3dCaps.MaxVertexBlendMatrices) break;
      }
      if (c->m_dwFirstSoftwareGroup < c->m_dwNumGroups) {
        ID3DXMesh* clone = nullptr;
        hr = c->MeshData.pMesh->CloneMeshFVF(c->MeshData.pMesh->GetOptions() | D3DXMESH_SOFTWAREPROCESSING,
                                             c->MeshData.pMesh->GetFVF(), device, &clone);
        if (FAILED(hr)) break;
        c->MeshData.pMesh->Release();
        c->MeshData.pMesh = clone;
      }
      break;
    }
    case SKIN_INDEXED: {
      IDirect3DIndexBuffer9* pIB = nullptr;
      hr = src->GetIndexBuffer(&pIB);
      if (FAILED(hr)) break;
      DWORD NumMaxFaceInfl = 0;
      hr = skin->GetMaxFaceInfluences(pIB, src->GetNumFaces(), &NumMaxFaceInfl);
      pIB->Release();
      if (FAILED(hr)) break;
      NumMaxFaceInfl = std::min<DWORD>(NumMaxFaceInfl, 12);
      DWORD flags = D3DXMESHOPT_VERTEXCACHE;
      if (d3dCaps.MaxVertexBlendMatrixIndex + 1 < NumMaxFaceInfl) {
        c->m_dwPaletteSize = std::min<DWORD>(256, bones);
        c->m_bSoftwareVP = true;
        flags |= D3DXMESH_SYSTEMMEM;
      } else {
        c->m_dwPaletteSize = std::min<DWORD>((d3dCaps.MaxVertexBlendMatrixIndex + 1) / 2, bones);
        c->m_bSoftwareVP = false;
        flags |= D3DXMESH_MANAGED;
      }
      hr = skin->ConvertToIndexedBlendedMesh(src, flags, c->m_dwPaletteSize, c->pAdjacency, nullptr, nullptr,
                                             nullptr, &c->m_dwMaxInfluences, &c->m_dwNumGroups,
                                             &c->m_pBoneCombos, &c->MeshData.pMesh);
      break;
    }
    case SKIN_INDEXED_VS:
    case SKIN_INDEXED_HLSL: {
      c->m_dwPaletteSize = std::min<DWORD>(26, bones);
      DWORD flags = D3DXMESHOPT_VERTEXCACHE;
      if (d3dCaps.VertexShaderVersion >= D3DVS_VERSION(1, 1)) {
        c->m_bSoftwareVP = false;
        flags |= D3DXMESH_MANAGED;
      } else {
        c->m_bSoftwareVP = true;
        flags |= D3DXMESH_SYSTEMMEM;
      }
      hr = skin->ConvertToIndexedBlendedMesh(src, flags, c->m_dwPaletteSize, c->pAdjacency, nullptr, nullptr,
                                             nullptr, &c->m_dwMaxInfluences, &c->m_dwNumGroups,
                                             &c->m_pBoneCombos, &c->MeshData.pMesh);
      if (FAILED(hr)) break;
      // The shaders take position, normal, one pair of texture coordinates
      // and four byte indices in the last blend weight.
      const DWORD wanted = (c->MeshData.pMesh->GetFVF() & D3DFVF_POSITION_MASK) | D3DFVF_NORMAL | D3DFVF_TEX1 |
                           D3DFVF_LASTBETA_UBYTE4;
      if (c->MeshData.pMesh->GetFVF() != wanted) {
        ID3DXMesh* pMesh = nullptr;
        if (SUCCEEDED(c->MeshData.pMesh->CloneMeshFVF(c->MeshData.pMesh->GetOptions(), wanted, device, &pMesh))) {
          c->MeshData.pMesh->Release();
          c->MeshData.pMesh = pMesh;
        }
      }
      // The same four bytes read as a colour (the shaders' way to take
      // indices), not converted.
      D3DVERTEXELEMENT9 pDecl[MAX_FVF_DECL_SIZE];
      hr = c->MeshData.pMesh->GetDeclaration(pDecl);
      if (FAILED(hr)) break;
      for (D3DVERTEXELEMENT9* e = pDecl; e->Stream != 0xFF; ++e) {
        if (e->Usage == D3DDECLUSAGE_BLENDINDICES && e->UsageIndex == 0) e->Type = D3DDECLTYPE_D3DCOLOR;
      }
      hr = c->MeshData.pMesh->UpdateSemantics(pDecl);
      growBuffer = true;
      break;
    }
    case SKIN_SOFTWARE: {
      hr = src->CloneMeshFVF(D3DXMESH_MANAGED, src->GetFVF(), device, &c->MeshData.pMesh);
      if (FAILED(hr)) break;
      hr = c->MeshData.pMesh->GetAttributeTable(nullptr, &c->m_dwNumGroups);
      if (FAILED(hr)) break;
      delete[] c->m_pAttributeRanges;
      c->m_pAttributeRanges = new (std::nothrow) D3DXATTRIBUTERANGE[std::max<DWORD>(c->m_dwNumGroups, 1)];
      if (!c->m_pAttributeRanges) {
        hr = E_OUTOFMEMORY;
        break;
      }
      hr = c->MeshData.pMesh->GetAttributeTable(c->m_pAttributeRanges, nullptr);
      growBuffer = true;
      break;
    }
    default:
      hr = E_INVALIDARG;
      break;
  }
  device->Release();
  if (FAILED(hr)) return hr;
  if (growBuffer && m_nBoneMatricesMax < bones) {
    // Shared by every container of the mesh, and never shrunk.
    delete[] m_pBoneMatrices;
    m_pBoneMatrices = new D3DXMATRIXA16[bones];  // its own operator new gives null on failure
    m_nBoneMatricesMax = m_pBoneMatrices ? bones : 0;
    if (!m_pBoneMatrices) return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT CSkinMesh::SetupBonePointersOnFrame(D3DXFRAME* pFrame) {
  HRESULT first = S_OK;
  VisitFrames(pFrame, [&](D3DXFRAME* f) {
    // Every container of the chain: a frame may hold several meshes.
    for (D3DXMESHCONTAINER* c = f->pMeshContainer; c; c = c->pNextMeshContainer) {
      const HRESULT hr = SetupBonePointers(static_cast<CSkinMeshContainer*>(c));
      if (FAILED(hr) && SUCCEEDED(first)) first = hr;
    }
  });
  return first;
}

HRESULT CSkinMesh::SetupBonePointers(CSkinMeshContainer* c) {
  if (!c->pSkinInfo) return S_OK;
  delete[] c->m_ppBoneMatrices;
  c->m_ppBoneMatrices = nullptr;
  const DWORD bones = c->pSkinInfo->GetNumBones();
  D3DXMATRIX** pointers = new (std::nothrow) D3DXMATRIX*[std::max<DWORD>(bones, 1)];
  if (!pointers) return E_OUTOFMEMORY;
  for (DWORD i = 0; i < bones; ++i) {
    CSkinFrame* frame = static_cast<CSkinFrame*>(D3DXFrameFind(m_pFrameRoot, c->pSkinInfo->GetBoneName(i)));
    if (!frame) {
      // Without all of its bones the container is not drawn.
      delete[] pointers;
      return E_FAIL;
    }
    pointers[i] = &frame->m_matCombined;
  }
  c->m_ppBoneMatrices = pointers;
  return S_OK;
}

void CSkinMesh::Release() {
  if (m_pFrameRoot) {
    CHierarchyAllocator Alloc(this);
    D3DXFrameDestroy(m_pFrameRoot, &Alloc);
    m_pFrameRoot = nullptr;
  }
  // Only the controller loaded with the file is the mesh's own; the one an
  // animated object recorded belongs to that object.
  SafeRelease(m_pLoadedAnimController);
  m_pAnimController = nullptr;
}

void CSkinMesh::ReleaseAll() {
  Release();
  SafeRelease(m_pEffect);
  for (IDirect3DVertexShader9*& vs : m_pVertexShader) SafeRelease(vs);
  delete[] m_pBoneMatrices;
  m_pBoneMatrices = nullptr;
  m_nBoneMatricesMax = 0;
}

void CSkinMesh::ForgetController(ID3DXAnimationController* pController) {
  if (pController && m_pAnimController == pController) m_pAnimController = m_pLoadedAnimController;
}

// ---------------------------------------------------------------- posing

void CSkinMesh::UpdateMatrices(const D3DXMATRIX* pWorld) {
  if (m_pFrameRoot) UpdateFrameMatrices(m_pFrameRoot, pWorld);
}

void CSkinMesh::UpdateFrameMatrices(D3DXFRAME* pFrame, const D3DXMATRIX* pParent) {
  for (; pFrame; pFrame = pFrame->pFrameSibling) {
    CSkinFrame* f = static_cast<CSkinFrame*>(pFrame);
    if (pParent) {
      D3DXMatrixMultiply(&f->m_matCombined, &f->TransformationMatrix, pParent);
    } else {
      f->m_matCombined = f->TransformationMatrix;
    }
    UpdateFrameMatrices(f->pFrameFirstChild, &f->m_matCombined);
  }
}

void CSkinMesh::FindBoneMatrix(const char* pszName, D3DXFRAME* pFrame, D3DXMATRIX* pOut) {
  if (!pszName || !pOut) return;
  // Every match replaces the last: the one visited last wins.
  VisitFrames(pFrame, [&](D3DXFRAME* f) {
    // Unnamed frames never match.
    if (f->Name && std::strcmp(f->Name, pszName) == 0) *pOut = static_cast<CSkinFrame*>(f)->m_matCombined;
  });
}

// ---------------------------------------------------------------- drawing

void CSkinMesh::Render(IDirect3DDevice9*, const D3DXMATRIX* pWorld, const D3DXMATRIX* pView,
                       const D3DXMATRIX* pProj, const D3DXVECTOR4* pLightDir) {
  if (!m_pFrameRoot || !m_pDevice || !pWorld || !pView || !pProj || !pLightDir) return;
  m_matView = *pView;
  m_matProj = *pProj;
  D3DXMatrixMultiply(&g_matViewProj, pView, pProj);
  if (m_nSkinningMethod == SKIN_INDEXED_HLSL && m_pEffect) {
    m_pEffect->SetVector("lhtDir", pLightDir);
    m_pEffect->SetMatrix("mViewProj", &g_matViewProj);
    m_pEffect->SetMatrix("mWorld", pWorld);
  }
  if (m_nSkinningMethod == SKIN_INDEXED_VS) SetShaderConstants(&g_matViewProj, pLightDir);
  UpdateFrameMatrices(m_pFrameRoot, pWorld);
  DrawFrame(m_pFrameRoot);
}

void CSkinMesh::SetShaderConstants(const D3DXMATRIX* pViewProj, const D3DXVECTOR4* pLightDir) {
  if (!m_pDevice || !pViewProj || !pLightDir) return;
  if (m_nSkinningMethod == SKIN_INDEXED_HLSL && m_pEffect) {
    m_pEffect->SetVector("lhtDir", pLightDir);
    m_pEffect->SetMatrix("mViewProj", pViewProj);
  }
  if (m_nSkinningMethod == SKIN_INDEXED_VS) {
    // The palette goes to view space (c9 on), so the light does too (c1),
    // and c2 to c5 project from there.
    D3DXVECTOR4 light;
    D3DXVECTOR3 dir(pLightDir->x, pLightDir->y, pLightDir->z);
    D3DXVec3TransformNormal(&dir, &dir, &m_matView);
    light = D3DXVECTOR4(dir.x, dir.y, dir.z, pLightDir->w);
    m_pDevice->SetVertexShaderConstantF(1, &light.x, 1);
    D3DXMATRIX mat;
    D3DXMatrixTranspose(&mat, &m_matProj);
    m_pDevice->SetVertexShaderConstantF(2, &mat._11, 4);
  }
}

void CSkinMesh::DrawFrame(D3DXFRAME* pFrame) {
  VisitFrames(pFrame, [this](D3DXFRAME* f) {
    for (D3DXMESHCONTAINER* c = f->pMeshContainer; c; c = c->pNextMeshContainer) DrawMeshContainer(c, f);
  });
}

bool CSkinMesh::BonesReady(const CSkinMeshContainer* c) const {
  return c->m_ppBoneMatrices && c->m_pBoneOffsets && c->MeshData.pMesh;
}

void CSkinMesh::PaletteMatrix(const CSkinMeshContainer* c, DWORD dwBone, D3DXMATRIX* pOut) const {
  if (dwBone >= c->pSkinInfo->GetNumBones()) {
    D3DXMatrixIdentity(pOut);
    return;
  }
  D3DXMatrixMultiply(pOut, &c->m_pBoneOffsets[dwBone], c->m_ppBoneMatrices[dwBone]);
}

void CSkinMesh::DrawMeshContainer(D3DXMESHCONTAINER* pContainer, D3DXFRAME* pFrame) {
  CSkinMeshContainer* c = static_cast<CSkinMeshContainer*>(pContainer);
  if (!m_pDevice || !c) return;
  if (c->pSkinInfo && m_nSkinningMethod == SKIN_INDEXED_VS) {
    DrawContainerShader(c);
  } else if (c->pSkinInfo && m_nSkinningMethod == SKIN_INDEXED_HLSL) {
    DrawContainerEffect(c);
  } else {
    DrawContainerFixed(m_pDevice, c, static_cast<CSkinFrame*>(pFrame), m_d3dCaps);
  }
}

void CSkinMesh::DrawContainerFixed(IDirect3DDevice9* dev, CSkinMeshContainer* c, CSkinFrame* frame,
                                   const D3DCAPS9& caps) {
  ID3DXMesh* mesh = c->MeshData.pMesh;
  if (!mesh) return;
  auto material = [&](DWORD attrib) {
    if (attrib >= c->NumMaterials) return;
    dev->SetMaterial(&c->pMaterials[attrib].MatD3D);
    dev->SetTexture(0, c->m_ppTextures[attrib]);
  };
  if (!c->pSkinInfo) {
    dev->SetTransform(D3DTS_WORLD, &frame->m_matCombined);
    for (DWORD i = 0; i < c->NumMaterials; ++i) {
      material(i);
      mesh->DrawSubset(i);
    }
    return;
  }
  if (!BonesReady(c)) return;
  const D3DXBONECOMBINATION* combos = Combos(c);
  D3DXMATRIX matTemp;
  switch (m_nSkinningMethod) {
    case SKIN_NONINDEXED: {
      if (!combos) return;
      // The highest slot a group uses (D3DRS_VERTEXBLEND), and its matrices.
      auto highest = [&](DWORD k) {
        DWORD n = 0;
        for (DWORD slot = 0; slot < c->m_dwMaxInfluences; ++slot)
          if (combos[k].BoneId[slot] != UINT_MAX) n = slot;
        return n;
      };
      auto drawGroup = [&](DWORD k, DWORD n, DWORD* lastAttrib) {
        for (DWORD slot = 0; slot <= n && slot < c->m_dwMaxInfluences; ++slot) {
          const DWORD id = combos[k].BoneId[slot];
          if (id == UINT_MAX) continue;
          PaletteMatrix(c, id, &matTemp);
          dev->SetTransform(D3DTS_WORLDMATRIX(slot), &matTemp);
        }
        dev->SetRenderState(D3DRS_VERTEXBLEND, n);
        if (combos[k].AttribId != *lastAttrib) {
          material(combos[k].AttribId);
          *lastAttrib = combos[k].AttribId;
        }
        mesh->DrawSubset(k);
      };
      DWORD lastAttrib = UINT_MAX;
      for (DWORD k = 0; k < c->m_dwNumGroups; ++k) {
        const DWORD n = highest(k);
        if (caps.MaxVertexBlendMatrices >= n + 1) drawGroup(k, n, &lastAttrib);
      }
      if (c->m_dwFirstSoftwareGroup < c->m_dwNumGroups) {
        dev->SetSoftwareVertexProcessing(TRUE);
        lastAttrib = UINT_MAX;
        for (DWORD k = c->m_dwFirstSoftwareGroup; k < c->m_dwNumGroups; ++k) {
          const DWORD n = highest(k);
          if (caps.MaxVertexBlendMatrices < n + 1) drawGroup(k, n, &lastAttrib);
        }
        dev->SetSoftwareVertexProcessing(FALSE);
      }
      dev->SetRenderState(D3DRS_VERTEXBLEND, 0);
      break;
    }
    case SKIN_INDEXED: {
      if (!combos) return;
      if (c->m_bSoftwareVP) dev->SetSoftwareVertexProcessing(TRUE);
      dev->SetRenderState(D3DRS_VERTEXBLEND,
                         c->m_dwMaxInfluences == 1 ? static_cast<DWORD>(D3DVBF_0WEIGHTS) : c->m_dwMaxInfluences - 1);
      if (c->m_dwMaxInfluences != 0) dev->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, TRUE);
      for (DWORD k = 0; k < c->m_dwNumGroups; ++k) {
        for (DWORD i = 0; i < c->m_dwPaletteSize; ++i) {
          const DWORD id = combos[k].BoneId[i];
          if (id == UINT_MAX) continue;
          PaletteMatrix(c, id, &matTemp);
          dev->SetTransform(D3DTS_WORLDMATRIX(i), &matTemp);
        }
        material(combos[k].AttribId);
        mesh->DrawSubset(k);
      }
      dev->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE);
      dev->SetRenderState(D3DRS_VERTEXBLEND, 0);
      if (c->m_bSoftwareVP) dev->SetSoftwareVertexProcessing(FALSE);
      break;
    }
    case SKIN_SOFTWARE: {
      const DWORD bones = c->pSkinInfo->GetNumBones();
      if (!m_pBoneMatrices || m_nBoneMatricesMax < bones || !c->m_pAttributeRanges) return;
      for (DWORD b = 0; b < bones; ++b) PaletteMatrix(c, b, &m_pBoneMatrices[b]);
      D3DXMATRIX Identity;
      D3DXMatrixIdentity(&Identity);
      dev->SetTransform(D3DTS_WORLD, &Identity);
      void* pbVerticesSrc = nullptr;
      void* pbVerticesDest = nullptr;
      if (FAILED(c->m_pSourceMesh->LockVertexBuffer(D3DLOCK_READONLY, &pbVerticesSrc))) return;
      if (SUCCEEDED(mesh->LockVertexBuffer(0, &pbVerticesDest))) {
        c->pSkinInfo->UpdateSkinnedMesh(m_pBoneMatrices, nullptr, pbVerticesSrc, pbVerticesDest);
        mesh->UnlockVertexBuffer();
      }
      c->m_pSourceMesh->UnlockVertexBuffer();
      for (DWORD r = 0; r < c->m_dwNumGroups; ++r) {
        material(c->m_pAttributeRanges[r].AttribId);
        mesh->DrawSubset(c->m_pAttributeRanges[r].AttribId);
      }
      break;
    }
    default:
      break;  // other methods do not draw skinned containers here
  }
}

void CSkinMesh::DrawContainerShader(CSkinMeshContainer* c) {
  const D3DXBONECOMBINATION* combos = Combos(c);
  if (!BonesReady(c) || !combos || c->m_dwMaxInfluences < 1 || c->m_dwMaxInfluences > 4) return;
  IDirect3DVertexShader9* shader = m_pVertexShader[c->m_dwMaxInfluences - 1];
  if (!shader) return;
  IDirect3DDevice9* dev = m_pDevice;
  D3DXVECTOR4 vConst(1.0f, 0.0f, 0.0f, 765.01f);
  if (c->m_bSoftwareVP) dev->SetSoftwareVertexProcessing(TRUE);
  dev->SetVertexShader(shader);
  D3DXMATRIX matTemp;
  for (DWORD k = 0; k < c->m_dwNumGroups; ++k) {
    for (DWORD i = 0; i < c->m_dwPaletteSize; ++i) {
      const DWORD id = combos[k].BoneId[i];
      if (id == UINT_MAX) continue;
      PaletteMatrix(c, id, &matTemp);
      D3DXMatrixMultiplyTranspose(&matTemp, &matTemp, &m_matView);
      dev->SetVertexShaderConstantF(9 + 3 * i, &matTemp._11, 3);
    }
    const DWORD attrib = combos[k].AttribId < c->NumMaterials ? combos[k].AttribId : 0;
    const D3DMATERIAL9& m = c->pMaterials[attrib].MatD3D;
    const D3DXVECTOR4 ambEmm = AmbientEmissive(m);
    dev->SetVertexShaderConstantF(8, &m.Diffuse.r, 1);
    dev->SetVertexShaderConstantF(7, &ambEmm.x, 1);
    vConst.y = m.Power;
    dev->SetVertexShaderConstantF(0, &vConst.x, 1);
    dev->SetTexture(0, c->m_ppTextures[attrib]);
    c->MeshData.pMesh->DrawSubset(k);
  }
  if (c->m_bSoftwareVP) dev->SetSoftwareVertexProcessing(FALSE);
  dev->SetVertexShader(nullptr);
}

void CSkinMesh::DrawContainerEffect(CSkinMeshContainer* c) {
  const D3DXBONECOMBINATION* combos = Combos(c);
  // Without the effect (a missing or refused "Skinned.fx") nothing is drawn.
  if (!m_pEffect || !BonesReady(c) || !combos || !m_pBoneMatrices || m_nBoneMatricesMax < c->m_dwPaletteSize) return;
  IDirect3DDevice9* dev = m_pDevice;
  if (c->m_bSoftwareVP) dev->SetSoftwareVertexProcessing(TRUE);
  for (DWORD k = 0; k < c->m_dwNumGroups; ++k) {
    for (DWORD i = 0; i < c->m_dwPaletteSize; ++i) {
      const DWORD id = combos[k].BoneId[i];
      if (id != UINT_MAX) PaletteMatrix(c, id, &m_pBoneMatrices[i]);
    }
    m_pEffect->SetMatrixArray("mWorldMatrixArray", m_pBoneMatrices, c->m_dwPaletteSize);
    const DWORD attrib = combos[k].AttribId < c->NumMaterials ? combos[k].AttribId : 0;
    const D3DMATERIAL9& m = c->pMaterials[attrib].MatD3D;
    const D3DXVECTOR4 color1(m.Diffuse.r, m.Diffuse.g, m.Diffuse.b, m.Diffuse.a);
    const D3DXVECTOR4 ambEmm = AmbientEmissive(m);
    m_pEffect->SetVector("MaterialDiffuse", &color1);
    m_pEffect->SetVector("MaterialAmbient", &ambEmm);
    m_pEffect->SetTexture("MeshTexture", c->m_ppTextures[attrib]);
    m_pEffect->SetInt("CurNumBones", static_cast<INT>(c->m_dwMaxInfluences) - 1);
    UINT numPasses = 0;
    m_pEffect->Begin(&numPasses, D3DXFX_DONOTSAVESAMPLERSTATE);
    for (UINT pass = 0; pass < numPasses; ++pass) {
      m_pEffect->BeginPass(pass);
      c->MeshData.pMesh->DrawSubset(k);
      m_pEffect->EndPass();
    }
    m_pEffect->End();
    dev->SetVertexShader(nullptr);
  }
  if (c->m_bSoftwareVP) dev->SetSoftwareVertexProcessing(FALSE);
}

void CSkinMesh::DrawFrameFixed(IDirect3DDevice9* pDevice, D3DXFRAME* pFrame) {
  VisitFrames(pFrame, [&](D3DXFRAME* f) {
    for (D3DXMESHCONTAINER* mc = f->pMeshContainer; mc; mc = mc->pNextMeshContainer) {
      CSkinMeshContainer* c = static_cast<CSkinMeshContainer*>(mc);
      if (c->pSkinInfo && (m_nSkinningMethod == SKIN_INDEXED_VS || m_nSkinningMethod == SKIN_INDEXED_HLSL))
        continue;
      D3DCAPS9 caps{};
      (m_pDevice ? m_pDevice : pDevice)->GetDeviceCaps(&caps);
      DrawContainerFixed(pDevice, c, static_cast<CSkinFrame*>(f), caps);
    }
  });
}

void CSkinMesh::Draw(IDirect3DDevice9* pDevice) {
  if (pDevice && m_pFrameRoot) DrawFrameFixed(pDevice, m_pFrameRoot);
}
