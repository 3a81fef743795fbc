// Vertex formats: FVF codes and vertex declarations in both directions.
#include <cstring>

#include "d3d9/state.h"
#include "d3dx9/mesh.h"

namespace {

using platform::d3dx9::DeclTypeSize;

D3DVERTEXELEMENT9 Element(WORD offset, BYTE type, BYTE usage, BYTE index) {
  return D3DVERTEXELEMENT9{0, offset, type, D3DDECLMETHOD_DEFAULT, usage, index};
}

// Float count of texture coordinate set i under an FVF.
UINT TexCoordFloats(DWORD fvf, UINT i) {
  switch ((fvf >> (16 + 2 * i)) & 3) {
    case D3DFVF_TEXTUREFORMAT1:
      return 1;
    case D3DFVF_TEXTUREFORMAT3:
      return 3;
    case D3DFVF_TEXTUREFORMAT4:
      return 4;
    default:
      return 2;
  }
}

}  // namespace

HRESULT WINAPI D3DXDeclaratorFromFVF(DWORD FVF, D3DVERTEXELEMENT9 pDeclarator[MAX_FVF_DECL_SIZE]) {
  if (!pDeclarator) return D3DERR_INVALIDCALL;
  UINT n = 0;
  WORD offset = 0;
  auto add = [&](BYTE type, BYTE usage, BYTE index) {
    pDeclarator[n++] = Element(offset, type, usage, index);
    offset = static_cast<WORD>(offset + DeclTypeSize(type));
  };
  const DWORD position = FVF & D3DFVF_POSITION_MASK;
  const DWORD lastBeta = FVF & (D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR);
  if (lastBeta == (D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR)) return D3DERR_INVALIDCALL;
  switch (position) {
    case 0:
      break;
    case D3DFVF_XYZ:
      add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0);
      break;
    case D3DFVF_XYZRHW:
      add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITIONT, 0);
      break;
    case D3DFVF_XYZW:
      add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITION, 0);
      break;
    case D3DFVF_XYZB1:
    case D3DFVF_XYZB2:
    case D3DFVF_XYZB3:
    case D3DFVF_XYZB4:
    case D3DFVF_XYZB5: {
      add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0);
      UINT betas = (position - D3DFVF_XYZRHW) / 2;  // XYZB1 is 6, XYZB5 14
      if (lastBeta) --betas;                        // the last one holds four byte indices
      if (betas > 4) return D3DERR_INVALIDCALL;
      if (betas > 0) add(static_cast<BYTE>(D3DDECLTYPE_FLOAT1 + betas - 1), D3DDECLUSAGE_BLENDWEIGHT, 0);
      if (lastBeta) {
        add(lastBeta == D3DFVF_LASTBETA_UBYTE4 ? D3DDECLTYPE_UBYTE4 : D3DDECLTYPE_D3DCOLOR,
            D3DDECLUSAGE_BLENDINDICES, 0);
      }
      break;
    }
    default:
      return D3DERR_INVALIDCALL;
  }
  if (FVF & D3DFVF_NORMAL) add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0);
  if (FVF & D3DFVF_PSIZE) add(D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_PSIZE, 0);
  if (FVF & D3DFVF_DIFFUSE) add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0);
  if (FVF & D3DFVF_SPECULAR) add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 1);
  const UINT tex = (FVF & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
  if (tex > 8) return D3DERR_INVALIDCALL;
  for (UINT i = 0; i < tex; ++i) {
    add(static_cast<BYTE>(D3DDECLTYPE_FLOAT1 + TexCoordFloats(FVF, i) - 1), D3DDECLUSAGE_TEXCOORD,
        static_cast<BYTE>(i));
  }
  pDeclarator[n] = D3DDECL_END();
  return D3D_OK;
}

HRESULT WINAPI D3DXFVFFromDeclarator(const D3DVERTEXELEMENT9* pDeclarator, DWORD* pFVF) {
  if (!pDeclarator || !pFVF) return D3DERR_INVALIDCALL;
  *pFVF = 0;
  // Guess the FVF from the elements, then accept it only if it spells out
  // exactly the same declaration.
  DWORD fvf = 0;
  UINT betas = 0;
  UINT tex = 0;
  const UINT length = D3DXGetDeclLength(pDeclarator);
  if (length > MAXD3DDECLLENGTH) return D3DERR_INVALIDCALL;
  for (UINT i = 0; i < length; ++i) {
    const D3DVERTEXELEMENT9& e = pDeclarator[i];
    switch (e.Usage) {
      case D3DDECLUSAGE_POSITION:
        fvf |= e.Type == D3DDECLTYPE_FLOAT4 ? D3DFVF_XYZW : D3DFVF_XYZ;
        break;
      case D3DDECLUSAGE_POSITIONT:
        fvf |= D3DFVF_XYZRHW;
        break;
      case D3DDECLUSAGE_BLENDWEIGHT:
        if (e.Type <= D3DDECLTYPE_FLOAT4) betas += e.Type - D3DDECLTYPE_FLOAT1 + 1;
        break;
      case D3DDECLUSAGE_BLENDINDICES:
        ++betas;
        fvf |= e.Type == D3DDECLTYPE_UBYTE4 ? D3DFVF_LASTBETA_UBYTE4 : D3DFVF_LASTBETA_D3DCOLOR;
        break;
      case D3DDECLUSAGE_NORMAL:
        fvf |= D3DFVF_NORMAL;
        break;
      case D3DDECLUSAGE_PSIZE:
        fvf |= D3DFVF_PSIZE;
        break;
      case D3DDECLUSAGE_COLOR:
        fvf |= e.UsageIndex == 0 ? D3DFVF_DIFFUSE : D3DFVF_SPECULAR;
        break;
      case D3DDECLUSAGE_TEXCOORD: {
        if (e.UsageIndex >= 8 || e.Type > D3DDECLTYPE_FLOAT4) return D3DERR_INVALIDCALL;
        if (e.UsageIndex + 1u > tex) tex = e.UsageIndex + 1u;
        static constexpr DWORD kFormat[] = {D3DFVF_TEXTUREFORMAT1, D3DFVF_TEXTUREFORMAT2,
                                            D3DFVF_TEXTUREFORMAT3, D3DFVF_TEXTUREFORMAT4};
        fvf |= kFormat[e.Type] << (16 + 2 * e.UsageIndex);
        break;
      }
      default:
        return D3DERR_INVALIDCALL;
    }
  }
  if (betas > 0) {
    if ((fvf & D3DFVF_POSITION_MASK) != D3DFVF_XYZ || betas > 5) return D3DERR_INVALIDCALL;
    fvf = (fvf & ~static_cast<DWORD>(D3DFVF_POSITION_MASK)) | (D3DFVF_XYZRHW + 2 * betas);
  }
  fvf |= tex << D3DFVF_TEXCOUNT_SHIFT;
  D3DVERTEXELEMENT9 check[MAX_FVF_DECL_SIZE];
  if (FAILED(D3DXDeclaratorFromFVF(fvf, check)) || D3DXGetDeclLength(check) != length)
    return D3DERR_INVALIDCALL;
  for (UINT i = 0; i < length; ++i) {
    const D3DVERTEXELEMENT9& a = pDeclarator[i];
    const D3DVERTEXELEMENT9& b = check[i];
    if (a.Stream != b.Stream || a.Offset != b.Offset || a.Type != b.Type || a.Method != b.Method ||
        a.Usage != b.Usage || a.UsageIndex != b.UsageIndex) {
      return D3DERR_INVALIDCALL;
    }
  }
  *pFVF = fvf;
  return D3D_OK;
}

// From the bits alone, as the device sizes a vertex, so that five betas
// (which no declaration spells out) have a size too.
UINT WINAPI D3DXGetFVFVertexSize(DWORD FVF) { return platform::d3d9::FvfStride(FVF); }

UINT WINAPI D3DXGetDeclVertexSize(const D3DVERTEXELEMENT9* pDecl, DWORD Stream) {
  if (!pDecl) return 0;
  UINT size = 0;
  for (UINT i = 0; i < MAXD3DDECLLENGTH && pDecl[i].Stream != 0xFF; ++i) {
    if (pDecl[i].Stream != Stream) continue;
    const UINT end = pDecl[i].Offset + DeclTypeSize(pDecl[i].Type);
    if (end > size) size = end;
  }
  return size;
}

UINT WINAPI D3DXGetDeclLength(const D3DVERTEXELEMENT9* pDecl) {
  if (!pDecl) return 0;
  UINT n = 0;
  while (n <= MAXD3DDECLLENGTH && pDecl[n].Stream != 0xFF) ++n;
  return n;
}
