// D3DX 9 meshes: ID3DXBaseMesh, ID3DXMesh, ID3DXPMesh, ".x" loading, shapes,
// bounding volumes, ray-triangle tests and vertex-format helpers. Method
// order within each interface is the documented vtable order.
#pragma once

#include "d3dx9.h"

#include "d3d9.h"
#include "d3dx9core.h"
#include "d3dx9math.h"
#include "d3dx9xof.h"

struct IStream;

DEFINE_GUID(IID_ID3DXBaseMesh, 0x7ED943DD, 0x52E8, 0x40B5, 0xA8, 0xD8, 0x76, 0x68, 0x5C, 0x40, 0x63, 0x30);
DEFINE_GUID(IID_ID3DXMesh, 0x4020E5C2, 0x1403, 0x4929, 0x88, 0x3F, 0xE2, 0xE8, 0x49, 0xFA, 0xC1, 0x95);
DEFINE_GUID(IID_ID3DXPMesh, 0x8875769A, 0xD579, 0x4088, 0xAA, 0xEB, 0x53, 0x4D, 0x1A, 0xD8, 0x4E, 0x96);

// Mesh creation options (D3DXMESH). Plain constants rather than an
// enumeration, so that they combine with the D3DXMESHOPT_* flags below.
inline constexpr DWORD D3DXMESH_32BIT = 0x001;
inline constexpr DWORD D3DXMESH_DONOTCLIP = 0x002;
inline constexpr DWORD D3DXMESH_POINTS = 0x004;
inline constexpr DWORD D3DXMESH_RTPATCHES = 0x008;
inline constexpr DWORD D3DXMESH_NPATCHES = 0x4000;
inline constexpr DWORD D3DXMESH_VB_SYSTEMMEM = 0x010;
inline constexpr DWORD D3DXMESH_VB_MANAGED = 0x020;
inline constexpr DWORD D3DXMESH_VB_WRITEONLY = 0x040;
inline constexpr DWORD D3DXMESH_VB_DYNAMIC = 0x080;
inline constexpr DWORD D3DXMESH_VB_SOFTWAREPROCESSING = 0x8000;
inline constexpr DWORD D3DXMESH_IB_SYSTEMMEM = 0x100;
inline constexpr DWORD D3DXMESH_IB_MANAGED = 0x200;
inline constexpr DWORD D3DXMESH_IB_WRITEONLY = 0x400;
inline constexpr DWORD D3DXMESH_IB_DYNAMIC = 0x800;
inline constexpr DWORD D3DXMESH_IB_SOFTWAREPROCESSING = 0x10000;
inline constexpr DWORD D3DXMESH_VB_SHARE = 0x1000;
inline constexpr DWORD D3DXMESH_USEHWONLY = 0x2000;
inline constexpr DWORD D3DXMESH_SYSTEMMEM = 0x110;
inline constexpr DWORD D3DXMESH_MANAGED = 0x220;
inline constexpr DWORD D3DXMESH_WRITEONLY = 0x440;
inline constexpr DWORD D3DXMESH_DYNAMIC = 0x880;
inline constexpr DWORD D3DXMESH_SOFTWAREPROCESSING = 0x18000;

// Mesh optimisation options (D3DXMESHOPT).
inline constexpr DWORD D3DXMESHOPT_COMPACT = 0x01000000;
inline constexpr DWORD D3DXMESHOPT_ATTRSORT = 0x02000000;
inline constexpr DWORD D3DXMESHOPT_VERTEXCACHE = 0x04000000;
inline constexpr DWORD D3DXMESHOPT_STRIPREORDER = 0x08000000;
inline constexpr DWORD D3DXMESHOPT_IGNOREVERTS = 0x10000000;
inline constexpr DWORD D3DXMESHOPT_DONOTSPLIT = 0x20000000;
inline constexpr DWORD D3DXMESHOPT_DEVICEINDEPENDENT = 0x00400000;

// Progressive-mesh simplification by faces or by vertices (D3DXMESHSIMP).
enum _D3DXMESHSIMP {
  D3DXMESHSIMP_VERTEX = 0x1,
  D3DXMESHSIMP_FACE = 0x2,
};

typedef enum _D3DXMESHTYPE {
  D3DXMESHTYPE_MESH = 0x001,
  D3DXMESHTYPE_PMESH = 0x002,
  D3DXMESHTYPE_PATCHMESH = 0x003,
  D3DXMESHTYPE_FORCE_DWORD = 0x7fffffff,
} D3DXMESHTYPE;

// Sizes of the declaration arrays that meshes fill.
#define MAX_FVF_DECL_SIZE (MAXD3DDECLLENGTH + 1)

// A run of faces and vertices with one attribute id.
typedef struct _D3DXATTRIBUTERANGE {
  DWORD AttribId;
  DWORD FaceStart;
  DWORD FaceCount;
  DWORD VertexStart;
  DWORD VertexCount;
} D3DXATTRIBUTERANGE, *LPD3DXATTRIBUTERANGE;

// A material of a loaded mesh; the name points into the same buffer.
typedef struct _D3DXMATERIAL {
  D3DMATERIAL9 MatD3D;
  LPSTR pTextureFilename;
} D3DXMATERIAL, *LPD3DXMATERIAL;

typedef enum _D3DXEFFECTDEFAULTTYPE {
  D3DXEDT_STRING = 0x1,
  D3DXEDT_FLOATS = 0x2,
  D3DXEDT_DWORD = 0x3,
  D3DXEDT_FORCEDWORD = 0x7fffffff,
} D3DXEFFECTDEFAULTTYPE;

typedef struct _D3DXEFFECTDEFAULT {
  LPSTR pParamName;
  D3DXEFFECTDEFAULTTYPE Type;
  DWORD NumBytes;
  LPVOID pValue;
} D3DXEFFECTDEFAULT, *LPD3DXEFFECTDEFAULT;

typedef struct _D3DXEFFECTINSTANCE {
  LPSTR pEffectFilename;
  DWORD NumDefaults;
  LPD3DXEFFECTDEFAULT pDefaults;
} D3DXEFFECTINSTANCE, *LPD3DXEFFECTINSTANCE;

typedef struct _D3DXATTRIBUTEWEIGHTS {
  FLOAT Position;
  FLOAT Boundary;
  FLOAT Normal;
  FLOAT Diffuse;
  FLOAT Specular;
  FLOAT Texcoord[8];
  FLOAT Tangent;
  FLOAT Binormal;
} D3DXATTRIBUTEWEIGHTS, *LPD3DXATTRIBUTEWEIGHTS;

// How close vertex components must be to count as equal (D3DXWeldVertices).
typedef struct _D3DXWELDEPSILONS {
  FLOAT Position;
  FLOAT BlendWeights;
  FLOAT Normal;
  FLOAT PSize;
  FLOAT Specular;
  FLOAT Diffuse;
  FLOAT Texcoord[8];
  FLOAT Tangent;
  FLOAT Binormal;
  FLOAT TessFactor;
} D3DXWELDEPSILONS, *LPD3DXWELDEPSILONS;

enum _D3DXWELDEPSILONSFLAGS {
  D3DXWELDEPSILONS_WELDALL = 0x1,
  D3DXWELDEPSILONS_WELDPARTIALMATCHES = 0x2,
  D3DXWELDEPSILONS_DONOTREMOVEVERTICES = 0x4,
  D3DXWELDEPSILONS_DONOTSPLIT = 0x8,
};

struct ID3DXBaseMesh;
struct ID3DXMesh;
struct ID3DXPMesh;
typedef ID3DXBaseMesh* LPD3DXBASEMESH;
typedef ID3DXMesh* LPD3DXMESH;
typedef ID3DXPMesh* LPD3DXPMESH;

struct ID3DXBaseMesh : public IUnknown {
  virtual HRESULT DrawSubset(DWORD AttribId) = 0;
  virtual DWORD GetNumFaces() = 0;
  virtual DWORD GetNumVertices() = 0;
  virtual DWORD GetFVF() = 0;
  virtual HRESULT GetDeclaration(D3DVERTEXELEMENT9 Declaration[MAX_FVF_DECL_SIZE]) = 0;
  virtual DWORD GetNumBytesPerVertex() = 0;
  virtual DWORD GetOptions() = 0;
  virtual HRESULT GetDevice(LPDIRECT3DDEVICE9* ppDevice) = 0;
  virtual HRESULT CloneMeshFVF(DWORD Options, DWORD FVF, LPDIRECT3DDEVICE9 pD3DDevice,
                               LPD3DXMESH* ppCloneMesh) = 0;
  virtual HRESULT CloneMesh(DWORD Options, const D3DVERTEXELEMENT9* pDeclaration,
                            LPDIRECT3DDEVICE9 pD3DDevice, LPD3DXMESH* ppCloneMesh) = 0;
  virtual HRESULT GetVertexBuffer(LPDIRECT3DVERTEXBUFFER9* ppVB) = 0;
  virtual HRESULT GetIndexBuffer(LPDIRECT3DINDEXBUFFER9* ppIB) = 0;
  virtual HRESULT LockVertexBuffer(DWORD Flags, LPVOID* ppData) = 0;
  virtual HRESULT UnlockVertexBuffer() = 0;
  virtual HRESULT LockIndexBuffer(DWORD Flags, LPVOID* ppData) = 0;
  virtual HRESULT UnlockIndexBuffer() = 0;
  virtual HRESULT GetAttributeTable(D3DXATTRIBUTERANGE* pAttribTable, DWORD* pAttribTableSize) = 0;
  virtual HRESULT ConvertPointRepsToAdjacency(const DWORD* pPRep, DWORD* pAdjacency) = 0;
  virtual HRESULT ConvertAdjacencyToPointReps(const DWORD* pAdjacency, DWORD* pPRep) = 0;
  virtual HRESULT GenerateAdjacency(FLOAT Epsilon, DWORD* pAdjacency) = 0;
  virtual HRESULT UpdateSemantics(D3DVERTEXELEMENT9 Declaration[MAX_FVF_DECL_SIZE]) = 0;

 protected:
  ~ID3DXBaseMesh() = default;
};

struct ID3DXMesh : public ID3DXBaseMesh {
  virtual HRESULT LockAttributeBuffer(DWORD Flags, DWORD** ppData) = 0;
  virtual HRESULT UnlockAttributeBuffer() = 0;
  virtual HRESULT Optimize(DWORD Flags, const DWORD* pAdjacencyIn, DWORD* pAdjacencyOut, DWORD* pFaceRemap,
                           LPD3DXBUFFER* ppVertexRemap, LPD3DXMESH* ppOptMesh) = 0;
  virtual HRESULT OptimizeInplace(DWORD Flags, const DWORD* pAdjacencyIn, DWORD* pAdjacencyOut,
                                  DWORD* pFaceRemap, LPD3DXBUFFER* ppVertexRemap) = 0;
  virtual HRESULT SetAttributeTable(const D3DXATTRIBUTERANGE* pAttribTable, DWORD cAttribTableSize) = 0;

 protected:
  ~ID3DXMesh() = default;
};

struct ID3DXPMesh : public ID3DXBaseMesh {
  virtual HRESULT ClonePMeshFVF(DWORD Options, DWORD FVF, LPDIRECT3DDEVICE9 pD3DDevice,
                                LPD3DXPMESH* ppCloneMesh) = 0;
  virtual HRESULT ClonePMesh(DWORD Options, const D3DVERTEXELEMENT9* pDeclaration,
                             LPDIRECT3DDEVICE9 pD3DDevice, LPD3DXPMESH* ppCloneMesh) = 0;
  virtual HRESULT SetNumFaces(DWORD Faces) = 0;
  virtual HRESULT SetNumVertices(DWORD Vertices) = 0;
  virtual DWORD GetMaxFaces() = 0;
  virtual DWORD GetMinFaces() = 0;
  virtual DWORD GetMaxVertices() = 0;
  virtual DWORD GetMinVertices() = 0;
  virtual HRESULT Save(IStream* pStream, const D3DXMATERIAL* pMaterials,
                       const D3DXEFFECTINSTANCE* pEffectInstances, DWORD NumMaterials) = 0;
  virtual HRESULT Optimize(DWORD Flags, DWORD* pAdjacencyOut, DWORD* pFaceRemap, LPD3DXBUFFER* ppVertexRemap,
                           LPD3DXMESH* ppOptMesh) = 0;
  virtual HRESULT OptimizeBaseLOD(DWORD Flags, DWORD* pFaceRemap) = 0;
  virtual HRESULT TrimByFaces(DWORD NewFacesMin, DWORD NewFacesMax, DWORD* rgiFaceRemap,
                              DWORD* rgiVertRemap) = 0;
  virtual HRESULT TrimByVertices(DWORD NewVerticesMin, DWORD NewVerticesMax, DWORD* rgiFaceRemap,
                                 DWORD* rgiVertRemap) = 0;
  virtual HRESULT GetAdjacency(DWORD* pAdjacency) = 0;
  virtual HRESULT GenerateVertexHistory(DWORD* pVertexHistory) = 0;

 protected:
  ~ID3DXPMesh() = default;
};

// --- Creation and loading -----------------------------------------------------------

HRESULT WINAPI D3DXCreateMesh(DWORD NumFaces, DWORD NumVertices, DWORD Options,
                              const D3DVERTEXELEMENT9* pDeclaration, LPDIRECT3DDEVICE9 pD3DDevice,
                              LPD3DXMESH* ppMesh);
HRESULT WINAPI D3DXCreateMeshFVF(DWORD NumFaces, DWORD NumVertices, DWORD Options, DWORD FVF,
                                 LPDIRECT3DDEVICE9 pD3DDevice, LPD3DXMESH* ppMesh);

// Every mesh of the file in one, with the frame transforms applied and the
// materials of all meshes concatenated.
HRESULT WINAPI D3DXLoadMeshFromXA(LPCSTR pFilename, DWORD Options, LPDIRECT3DDEVICE9 pD3DDevice,
                                  LPD3DXBUFFER* ppAdjacency, LPD3DXBUFFER* ppMaterials,
                                  LPD3DXBUFFER* ppEffectInstances, DWORD* pNumMaterials, LPD3DXMESH* ppMesh);
HRESULT WINAPI D3DXLoadMeshFromXInMemory(LPCVOID Memory, DWORD SizeOfMemory, DWORD Options,
                                         LPDIRECT3DDEVICE9 pD3DDevice, LPD3DXBUFFER* ppAdjacency,
                                         LPD3DXBUFFER* ppMaterials, LPD3DXBUFFER* ppEffectInstances,
                                         DWORD* pNumMaterials, LPD3DXMESH* ppMesh);
#define D3DXLoadMeshFromX D3DXLoadMeshFromXA

HRESULT WINAPI D3DXCreateBox(LPDIRECT3DDEVICE9 pDevice, FLOAT Width, FLOAT Height, FLOAT Depth,
                             LPD3DXMESH* ppMesh, LPD3DXBUFFER* ppAdjacency);

HRESULT WINAPI D3DXGeneratePMesh(LPD3DXMESH pMesh, const DWORD* pAdjacency,
                                 const D3DXATTRIBUTEWEIGHTS* pVertexAttributeWeights,
                                 const FLOAT* pVertexWeights, DWORD MinValue, DWORD Options,
                                 LPD3DXPMESH* ppPMesh);

// --- Mesh utilities ---------------------------------------------------------------------

HRESULT WINAPI D3DXComputeNormals(LPD3DXBASEMESH pMesh, const DWORD* pAdjacency);

HRESULT WINAPI D3DXComputeBoundingBox(const D3DXVECTOR3* pFirstPosition, DWORD NumVertices, DWORD dwStride,
                                      D3DXVECTOR3* pMin, D3DXVECTOR3* pMax);
// The centre is the mean of the positions, the radius the largest distance
// from it.
HRESULT WINAPI D3DXComputeBoundingSphere(const D3DXVECTOR3* pFirstPosition, DWORD NumVertices, DWORD dwStride,
                                         D3DXVECTOR3* pCenter, FLOAT* pRadius);

// Ray against triangle (both sides). The hit point is p0 + U (p1 - p0) +
// V (p2 - p0) at pDist times the ray direction from its position.
BOOL WINAPI D3DXIntersectTri(const D3DXVECTOR3* p0, const D3DXVECTOR3* p1, const D3DXVECTOR3* p2,
                             const D3DXVECTOR3* pRayPos, const D3DXVECTOR3* pRayDir, FLOAT* pU, FLOAT* pV,
                             FLOAT* pDist);

// --- Vertex formats ----------------------------------------------------------------------

HRESULT WINAPI D3DXDeclaratorFromFVF(DWORD FVF, D3DVERTEXELEMENT9 pDeclarator[MAX_FVF_DECL_SIZE]);
HRESULT WINAPI D3DXFVFFromDeclarator(const D3DVERTEXELEMENT9* pDeclarator, DWORD* pFVF);
UINT WINAPI D3DXGetFVFVertexSize(DWORD FVF);
UINT WINAPI D3DXGetDeclVertexSize(const D3DVERTEXELEMENT9* pDecl, DWORD Stream);
UINT WINAPI D3DXGetDeclLength(const D3DVERTEXELEMENT9* pDecl);

// --- Skinning ----------------------------------------------------------------------------

DEFINE_GUID(IID_ID3DXSkinInfo, 0x11EAA540, 0xF9A6, 0x4D49, 0xAE, 0x6A, 0xE1, 0x92, 0x21, 0xF7, 0x0C, 0xC4);

// One group of a blended mesh: the faces and vertices of attribute AttribId
// and the bones they blend (UINT_MAX marks an unused slot).
typedef struct _D3DXBONECOMBINATION {
  DWORD AttribId;
  DWORD FaceStart;
  DWORD FaceCount;
  DWORD VertexStart;
  DWORD VertexCount;
  DWORD* BoneId;
} D3DXBONECOMBINATION, *LPD3DXBONECOMBINATION;

struct ID3DXSkinInfo;
typedef ID3DXSkinInfo* LPD3DXSKININFO;

struct ID3DXSkinInfo : public IUnknown {
  virtual HRESULT SetBoneInfluence(DWORD Bone, DWORD numInfluences, const DWORD* vertices,
                                   const FLOAT* weights) = 0;
  virtual HRESULT SetBoneVertexInfluence(DWORD boneNum, DWORD influenceNum, float weight) = 0;
  virtual DWORD GetNumBoneInfluences(DWORD bone) = 0;
  virtual HRESULT GetBoneInfluence(DWORD bone, DWORD* vertices, FLOAT* weights) = 0;
  virtual HRESULT GetBoneVertexInfluence(DWORD boneNum, DWORD influenceNum, float* pWeight,
                                         DWORD* pVertexNum) = 0;
  virtual HRESULT GetMaxVertexInfluences(DWORD* maxVertexInfluences) = 0;
  virtual DWORD GetNumBones() = 0;
  virtual HRESULT FindBoneVertexInfluenceIndex(DWORD boneNum, DWORD vertexNum, DWORD* pInfluenceIndex) = 0;
  virtual HRESULT GetMaxFaceInfluences(LPDIRECT3DINDEXBUFFER9 pIB, DWORD NumFaces, DWORD* maxFaceInfluences) = 0;
  virtual HRESULT SetMinBoneInfluence(FLOAT MinInfl) = 0;
  virtual FLOAT GetMinBoneInfluence() = 0;
  virtual HRESULT SetBoneName(DWORD Bone, LPCSTR pName) = 0;
  virtual LPCSTR GetBoneName(DWORD Bone) = 0;
  virtual HRESULT SetBoneOffsetMatrix(DWORD Bone, const D3DXMATRIX* pBoneTransform) = 0;
  virtual LPD3DXMATRIX GetBoneOffsetMatrix(DWORD Bone) = 0;
  virtual HRESULT Clone(LPD3DXSKININFO* ppSkinInfo) = 0;
  virtual HRESULT Remap(DWORD NumVertices, DWORD* pVertexRemap) = 0;
  virtual HRESULT SetFVF(DWORD FVF) = 0;
  virtual HRESULT SetDeclaration(const D3DVERTEXELEMENT9* pDeclaration) = 0;
  virtual DWORD GetFVF() = 0;
  virtual HRESULT GetDeclaration(D3DVERTEXELEMENT9 Declaration[MAX_FVF_DECL_SIZE]) = 0;
  virtual HRESULT UpdateSkinnedMesh(const D3DXMATRIX* pBoneTransforms, const D3DXMATRIX* pBoneInvTransposeTransforms,
                                    LPCVOID pVerticesSrc, LPVOID pVerticesDst) = 0;
  virtual HRESULT ConvertToBlendedMesh(LPD3DXMESH pMesh, DWORD Options, const DWORD* pAdjacencyIn,
                                       LPDWORD pAdjacencyOut, DWORD* pFaceRemap, LPD3DXBUFFER* ppVertexRemap,
                                       DWORD* pMaxFaceInfl, DWORD* pNumBoneCombinations,
                                       LPD3DXBUFFER* ppBoneCombinationTable, LPD3DXMESH* ppMesh) = 0;
  virtual HRESULT ConvertToIndexedBlendedMesh(LPD3DXMESH pMesh, DWORD Options, DWORD paletteSize,
                                              const DWORD* pAdjacencyIn, LPDWORD pAdjacencyOut,
                                              DWORD* pFaceRemap, LPD3DXBUFFER* ppVertexRemap,
                                              DWORD* pMaxVertexInfl, DWORD* pNumBoneCombinations,
                                              LPD3DXBUFFER* ppBoneCombinationTable, LPD3DXMESH* ppMesh) = 0;

 protected:
  ~ID3DXSkinInfo() = default;
};

HRESULT WINAPI D3DXCreateSkinInfo(DWORD NumVertices, const D3DVERTEXELEMENT9* pDeclaration, DWORD NumBones,
                                  LPD3DXSKININFO* ppSkinInfo);
HRESULT WINAPI D3DXCreateSkinInfoFVF(DWORD NumVertices, DWORD FVF, DWORD NumBones, LPD3DXSKININFO* ppSkinInfo);

// The frame hierarchy needs the mesh declarations above.
#include "d3dx9anim.h"
