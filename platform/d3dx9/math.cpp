// D3DX 9 math functions (the ones D3DX does not define inline).
//
// Every function reads all of its inputs before it writes its output, so the
// out pointer may be one of the inputs, as with D3DX.
#include <d3dx9math.h>

#include <cmath>

namespace {

// D3DERR_INVALIDCALL, MAKE_D3DHRESULT(2156); spelled out so that the math
// does not depend on the device headers.
constexpr HRESULT kInvalidCall = static_cast<HRESULT>(0x8876086CU);

D3DXMATRIX Identity() {
  D3DXMATRIX m;
  D3DXMatrixIdentity(&m);
  return m;
}

D3DXMATRIX Translation(FLOAT x, FLOAT y, FLOAT z) {
  D3DXMATRIX m;
  D3DXMatrixTranslation(&m, x, y, z);
  return m;
}

D3DXMATRIX RotationFromQuaternion(const D3DXQUATERNION& q) {
  D3DXMATRIX m;
  D3DXMatrixRotationQuaternion(&m, &q);
  return m;
}

// Hermite basis weights for p1, t1, p2, t2.
struct HermiteWeights {
  FLOAT h1, h2, h3, h4;
};

HermiteWeights Hermite(FLOAT s) {
  const FLOAT s2 = s * s;
  const FLOAT s3 = s2 * s;
  return {2.0f * s3 - 3.0f * s2 + 1.0f, s3 - 2.0f * s2 + s, -2.0f * s3 + 3.0f * s2, s3 - s2};
}

// Catmull-Rom weights for p0..p3 (the 1/2 included).
struct CatmullRomWeights {
  FLOAT w0, w1, w2, w3;
};

CatmullRomWeights CatmullRom(FLOAT s) {
  const FLOAT s2 = s * s;
  const FLOAT s3 = s2 * s;
  return {0.5f * (-s3 + 2.0f * s2 - s), 0.5f * (3.0f * s3 - 5.0f * s2 + 2.0f),
          0.5f * (-3.0f * s3 + 4.0f * s2 + s), 0.5f * (s3 - s2)};
}

// The fields of a viewport as Direct3D 9 lays them out.
struct Viewport {
  FLOAT x, y, width, height, minZ, maxZ;
};

Viewport ReadViewport(const D3DVIEWPORT9& vp) {
  return {static_cast<FLOAT>(vp.X),
          static_cast<FLOAT>(vp.Y),
          static_cast<FLOAT>(vp.Width),
          static_cast<FLOAT>(vp.Height),
          vp.MinZ,
          vp.MaxZ};
}

// world x view x projection, skipping the NULL ones.
D3DXMATRIX Combined(const D3DXMATRIX* pWorld, const D3DXMATRIX* pView, const D3DXMATRIX* pProjection) {
  D3DXMATRIX m = Identity();
  if (pWorld) m = *pWorld;
  if (pView) D3DXMatrixMultiply(&m, &m, pView);
  if (pProjection) D3DXMatrixMultiply(&m, &m, pProjection);
  return m;
}

}  // namespace

// --- 2-D vectors -------------------------------------------------------------

D3DXVECTOR2* WINAPI D3DXVec2Normalize(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV) {
  const FLOAT length = D3DXVec2Length(pV);
  if (length == 0.0f) {
    pOut->x = pOut->y = 0.0f;
  } else {
    const D3DXVECTOR2 v(pV->x / length, pV->y / length);
    *pOut = v;
  }
  return pOut;
}

D3DXVECTOR2* WINAPI D3DXVec2Hermite(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV1, const D3DXVECTOR2* pT1,
                                    const D3DXVECTOR2* pV2, const D3DXVECTOR2* pT2, FLOAT s) {
  const HermiteWeights h = Hermite(s);
  const D3DXVECTOR2 v(h.h1 * pV1->x + h.h2 * pT1->x + h.h3 * pV2->x + h.h4 * pT2->x,
                      h.h1 * pV1->y + h.h2 * pT1->y + h.h3 * pV2->y + h.h4 * pT2->y);
  *pOut = v;
  return pOut;
}

D3DXVECTOR2* WINAPI D3DXVec2CatmullRom(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV0, const D3DXVECTOR2* pV1,
                                       const D3DXVECTOR2* pV2, const D3DXVECTOR2* pV3, FLOAT s) {
  const CatmullRomWeights c = CatmullRom(s);
  const D3DXVECTOR2 v(c.w0 * pV0->x + c.w1 * pV1->x + c.w2 * pV2->x + c.w3 * pV3->x,
                      c.w0 * pV0->y + c.w1 * pV1->y + c.w2 * pV2->y + c.w3 * pV3->y);
  *pOut = v;
  return pOut;
}

D3DXVECTOR2* WINAPI D3DXVec2BaryCentric(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV1, const D3DXVECTOR2* pV2,
                                        const D3DXVECTOR2* pV3, FLOAT f, FLOAT g) {
  const D3DXVECTOR2 v(pV1->x + f * (pV2->x - pV1->x) + g * (pV3->x - pV1->x),
                      pV1->y + f * (pV2->y - pV1->y) + g * (pV3->y - pV1->y));
  *pOut = v;
  return pOut;
}

D3DXVECTOR4* WINAPI D3DXVec2Transform(D3DXVECTOR4* pOut, const D3DXVECTOR2* pV, const D3DXMATRIX* pM) {
  const D3DXVECTOR4 v(
      pM->_11 * pV->x + pM->_21 * pV->y + pM->_41, pM->_12 * pV->x + pM->_22 * pV->y + pM->_42,
      pM->_13 * pV->x + pM->_23 * pV->y + pM->_43, pM->_14 * pV->x + pM->_24 * pV->y + pM->_44);
  *pOut = v;
  return pOut;
}

D3DXVECTOR2* WINAPI D3DXVec2TransformCoord(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV, const D3DXMATRIX* pM) {
  const FLOAT w = pM->_14 * pV->x + pM->_24 * pV->y + pM->_44;
  const D3DXVECTOR2 v((pM->_11 * pV->x + pM->_21 * pV->y + pM->_41) / w,
                      (pM->_12 * pV->x + pM->_22 * pV->y + pM->_42) / w);
  *pOut = v;
  return pOut;
}

D3DXVECTOR2* WINAPI D3DXVec2TransformNormal(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV, const D3DXMATRIX* pM) {
  const D3DXVECTOR2 v(pM->_11 * pV->x + pM->_21 * pV->y, pM->_12 * pV->x + pM->_22 * pV->y);
  *pOut = v;
  return pOut;
}

// --- 3-D vectors -------------------------------------------------------------

D3DXVECTOR3* WINAPI D3DXVec3Normalize(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV) {
  const FLOAT length = D3DXVec3Length(pV);
  if (length == 0.0f) {
    pOut->x = pOut->y = pOut->z = 0.0f;
  } else {
    const D3DXVECTOR3 v(pV->x / length, pV->y / length, pV->z / length);
    *pOut = v;
  }
  return pOut;
}

D3DXVECTOR3* WINAPI D3DXVec3Hermite(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pT1,
                                    const D3DXVECTOR3* pV2, const D3DXVECTOR3* pT2, FLOAT s) {
  const HermiteWeights h = Hermite(s);
  const D3DXVECTOR3 v(h.h1 * pV1->x + h.h2 * pT1->x + h.h3 * pV2->x + h.h4 * pT2->x,
                      h.h1 * pV1->y + h.h2 * pT1->y + h.h3 * pV2->y + h.h4 * pT2->y,
                      h.h1 * pV1->z + h.h2 * pT1->z + h.h3 * pV2->z + h.h4 * pT2->z);
  *pOut = v;
  return pOut;
}

D3DXVECTOR3* WINAPI D3DXVec3CatmullRom(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV0, const D3DXVECTOR3* pV1,
                                       const D3DXVECTOR3* pV2, const D3DXVECTOR3* pV3, FLOAT s) {
  const CatmullRomWeights c = CatmullRom(s);
  const D3DXVECTOR3 v(c.w0 * pV0->x + c.w1 * pV1->x + c.w2 * pV2->x + c.w3 * pV3->x,
                      c.w0 * pV0->y + c.w1 * pV1->y + c.w2 * pV2->y + c.w3 * pV3->y,
                      c.w0 * pV0->z + c.w1 * pV1->z + c.w2 * pV2->z + c.w3 * pV3->z);
  *pOut = v;
  return pOut;
}

D3DXVECTOR3* WINAPI D3DXVec3BaryCentric(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2,
                                        const D3DXVECTOR3* pV3, FLOAT f, FLOAT g) {
  const D3DXVECTOR3 v(pV1->x + f * (pV2->x - pV1->x) + g * (pV3->x - pV1->x),
                      pV1->y + f * (pV2->y - pV1->y) + g * (pV3->y - pV1->y),
                      pV1->z + f * (pV2->z - pV1->z) + g * (pV3->z - pV1->z));
  *pOut = v;
  return pOut;
}

D3DXVECTOR4* WINAPI D3DXVec3Transform(D3DXVECTOR4* pOut, const D3DXVECTOR3* pV, const D3DXMATRIX* pM) {
  const D3DXVECTOR4 v(pM->_11 * pV->x + pM->_21 * pV->y + pM->_31 * pV->z + pM->_41,
                      pM->_12 * pV->x + pM->_22 * pV->y + pM->_32 * pV->z + pM->_42,
                      pM->_13 * pV->x + pM->_23 * pV->y + pM->_33 * pV->z + pM->_43,
                      pM->_14 * pV->x + pM->_24 * pV->y + pM->_34 * pV->z + pM->_44);
  *pOut = v;
  return pOut;
}

D3DXVECTOR3* WINAPI D3DXVec3TransformCoord(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, const D3DXMATRIX* pM) {
  const FLOAT w = pM->_14 * pV->x + pM->_24 * pV->y + pM->_34 * pV->z + pM->_44;
  const D3DXVECTOR3 v((pM->_11 * pV->x + pM->_21 * pV->y + pM->_31 * pV->z + pM->_41) / w,
                      (pM->_12 * pV->x + pM->_22 * pV->y + pM->_32 * pV->z + pM->_42) / w,
                      (pM->_13 * pV->x + pM->_23 * pV->y + pM->_33 * pV->z + pM->_43) / w);
  *pOut = v;
  return pOut;
}

D3DXVECTOR3* WINAPI D3DXVec3TransformNormal(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, const D3DXMATRIX* pM) {
  const D3DXVECTOR3 v(pM->_11 * pV->x + pM->_21 * pV->y + pM->_31 * pV->z,
                      pM->_12 * pV->x + pM->_22 * pV->y + pM->_32 * pV->z,
                      pM->_13 * pV->x + pM->_23 * pV->y + pM->_33 * pV->z);
  *pOut = v;
  return pOut;
}

D3DXVECTOR3* WINAPI D3DXVec3Project(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, const D3DVIEWPORT9* pViewport,
                                    const D3DXMATRIX* pProjection, const D3DXMATRIX* pView,
                                    const D3DXMATRIX* pWorld) {
  const D3DXMATRIX m = Combined(pWorld, pView, pProjection);
  D3DXVECTOR3 v;
  D3DXVec3TransformCoord(&v, pV, &m);
  if (pViewport) {
    const Viewport vp = ReadViewport(*pViewport);
    v.x = vp.x + (1.0f + v.x) * vp.width / 2.0f;
    v.y = vp.y + (1.0f - v.y) * vp.height / 2.0f;
    v.z = vp.minZ + v.z * (vp.maxZ - vp.minZ);
  }
  *pOut = v;
  return pOut;
}

D3DXVECTOR3* WINAPI D3DXVec3Unproject(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, const D3DVIEWPORT9* pViewport,
                                      const D3DXMATRIX* pProjection, const D3DXMATRIX* pView,
                                      const D3DXMATRIX* pWorld) {
  D3DXMATRIX m = Combined(pWorld, pView, pProjection);
  if (!D3DXMatrixInverse(&m, nullptr, &m)) return nullptr;
  D3DXVECTOR3 v = *pV;
  if (pViewport) {
    const Viewport vp = ReadViewport(*pViewport);
    v.x = 2.0f * (v.x - vp.x) / vp.width - 1.0f;
    v.y = 1.0f - 2.0f * (v.y - vp.y) / vp.height;
    v.z = (v.z - vp.minZ) / (vp.maxZ - vp.minZ);
  }
  D3DXVec3TransformCoord(pOut, &v, &m);
  return pOut;
}

// --- 4-D vectors -------------------------------------------------------------

D3DXVECTOR4* WINAPI D3DXVec4Cross(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV1, const D3DXVECTOR4* pV2,
                                  const D3DXVECTOR4* pV3) {
  // 2 x 2 minors of the rows V2 and V3, then the cofactor expansion along V1.
  const FLOAT xy = pV2->x * pV3->y - pV2->y * pV3->x;
  const FLOAT xz = pV2->x * pV3->z - pV2->z * pV3->x;
  const FLOAT xw = pV2->x * pV3->w - pV2->w * pV3->x;
  const FLOAT yz = pV2->y * pV3->z - pV2->z * pV3->y;
  const FLOAT yw = pV2->y * pV3->w - pV2->w * pV3->y;
  const FLOAT zw = pV2->z * pV3->w - pV2->w * pV3->z;
  const D3DXVECTOR4 v(pV1->y * zw - pV1->z * yw + pV1->w * yz, -pV1->x * zw + pV1->z * xw - pV1->w * xz,
                      pV1->x * yw - pV1->y * xw + pV1->w * xy, -pV1->x * yz + pV1->y * xz - pV1->z * xy);
  *pOut = v;
  return pOut;
}

D3DXVECTOR4* WINAPI D3DXVec4Normalize(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV) {
  const FLOAT length = D3DXVec4Length(pV);
  if (length == 0.0f) {
    pOut->x = pOut->y = pOut->z = pOut->w = 0.0f;
  } else {
    const D3DXVECTOR4 v(pV->x / length, pV->y / length, pV->z / length, pV->w / length);
    *pOut = v;
  }
  return pOut;
}

D3DXVECTOR4* WINAPI D3DXVec4Hermite(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV1, const D3DXVECTOR4* pT1,
                                    const D3DXVECTOR4* pV2, const D3DXVECTOR4* pT2, FLOAT s) {
  const HermiteWeights h = Hermite(s);
  const D3DXVECTOR4 v(h.h1 * pV1->x + h.h2 * pT1->x + h.h3 * pV2->x + h.h4 * pT2->x,
                      h.h1 * pV1->y + h.h2 * pT1->y + h.h3 * pV2->y + h.h4 * pT2->y,
                      h.h1 * pV1->z + h.h2 * pT1->z + h.h3 * pV2->z + h.h4 * pT2->z,
                      h.h1 * pV1->w + h.h2 * pT1->w + h.h3 * pV2->w + h.h4 * pT2->w);
  *pOut = v;
  return pOut;
}

D3DXVECTOR4* WINAPI D3DXVec4CatmullRom(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV0, const D3DXVECTOR4* pV1,
                                       const D3DXVECTOR4* pV2, const D3DXVECTOR4* pV3, FLOAT s) {
  const CatmullRomWeights c = CatmullRom(s);
  const D3DXVECTOR4 v(c.w0 * pV0->x + c.w1 * pV1->x + c.w2 * pV2->x + c.w3 * pV3->x,
                      c.w0 * pV0->y + c.w1 * pV1->y + c.w2 * pV2->y + c.w3 * pV3->y,
                      c.w0 * pV0->z + c.w1 * pV1->z + c.w2 * pV2->z + c.w3 * pV3->z,
                      c.w0 * pV0->w + c.w1 * pV1->w + c.w2 * pV2->w + c.w3 * pV3->w);
  *pOut = v;
  return pOut;
}

D3DXVECTOR4* WINAPI D3DXVec4BaryCentric(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV1, const D3DXVECTOR4* pV2,
                                        const D3DXVECTOR4* pV3, FLOAT f, FLOAT g) {
  const D3DXVECTOR4 v(pV1->x + f * (pV2->x - pV1->x) + g * (pV3->x - pV1->x),
                      pV1->y + f * (pV2->y - pV1->y) + g * (pV3->y - pV1->y),
                      pV1->z + f * (pV2->z - pV1->z) + g * (pV3->z - pV1->z),
                      pV1->w + f * (pV2->w - pV1->w) + g * (pV3->w - pV1->w));
  *pOut = v;
  return pOut;
}

D3DXVECTOR4* WINAPI D3DXVec4Transform(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV, const D3DXMATRIX* pM) {
  const D3DXVECTOR4 v(pM->_11 * pV->x + pM->_21 * pV->y + pM->_31 * pV->z + pM->_41 * pV->w,
                      pM->_12 * pV->x + pM->_22 * pV->y + pM->_32 * pV->z + pM->_42 * pV->w,
                      pM->_13 * pV->x + pM->_23 * pV->y + pM->_33 * pV->z + pM->_43 * pV->w,
                      pM->_14 * pV->x + pM->_24 * pV->y + pM->_34 * pV->z + pM->_44 * pV->w);
  *pOut = v;
  return pOut;
}

// --- Matrices ------------------------------------------------------------------

FLOAT WINAPI D3DXMatrixDeterminant(const D3DXMATRIX* pM) {
  const D3DXVECTOR4 row1(pM->_11, pM->_12, pM->_13, pM->_14);
  const D3DXVECTOR4 row2(pM->_21, pM->_22, pM->_23, pM->_24);
  const D3DXVECTOR4 row3(pM->_31, pM->_32, pM->_33, pM->_34);
  D3DXVECTOR4 minor;
  D3DXVec4Cross(&minor, &row1, &row2, &row3);
  // row4 . cross(row1, row2, row3) is the determinant with row 4 moved to the
  // top: three transpositions, so the sign flips.
  return -(pM->_41 * minor.x + pM->_42 * minor.y + pM->_43 * minor.z + pM->_44 * minor.w);
}

HRESULT WINAPI D3DXMatrixDecompose(D3DXVECTOR3* pOutScale, D3DXQUATERNION* pOutRotation,
                                   D3DXVECTOR3* pOutTranslation, const D3DXMATRIX* pM) {
  const D3DXMATRIX m = *pM;
  D3DXVECTOR3 rows[3] = {D3DXVECTOR3(m._11, m._12, m._13), D3DXVECTOR3(m._21, m._22, m._23),
                         D3DXVECTOR3(m._31, m._32, m._33)};
  const D3DXVECTOR3 scale(D3DXVec3Length(&rows[0]), D3DXVec3Length(&rows[1]), D3DXVec3Length(&rows[2]));
  *pOutScale = scale;
  *pOutTranslation = D3DXVECTOR3(m._41, m._42, m._43);
  if (scale.x == 0.0f || scale.y == 0.0f || scale.z == 0.0f) return kInvalidCall;

  D3DXMATRIX rotation = Identity();
  const FLOAT lengths[3] = {scale.x, scale.y, scale.z};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) rotation.m[i][j] = rows[i][j] / lengths[i];
  D3DXQuaternionRotationMatrix(pOutRotation, &rotation);
  return S_OK;
}

D3DXMATRIX* WINAPI D3DXMatrixTranspose(D3DXMATRIX* pOut, const D3DXMATRIX* pM) {
  const D3DXMATRIX m = *pM;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) pOut->m[i][j] = m.m[j][i];
  return pOut;
}

D3DXMATRIX* WINAPI D3DXMatrixMultiply(D3DXMATRIX* pOut, const D3DXMATRIX* pM1, const D3DXMATRIX* pM2) {
  D3DXMATRIX out;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      out.m[i][j] = pM1->m[i][0] * pM2->m[0][j] + pM1->m[i][1] * pM2->m[1][j] + pM1->m[i][2] * pM2->m[2][j] +
                    pM1->m[i][3] * pM2->m[3][j];
  *pOut = out;
  return pOut;
}

D3DXMATRIX* WINAPI D3DXMatrixMultiplyTranspose(D3DXMATRIX* pOut, const D3DXMATRIX* pM1,
                                               const D3DXMATRIX* pM2) {
  D3DXMATRIX product;
  D3DXMatrixMultiply(&product, pM1, pM2);
  return D3DXMatrixTranspose(pOut, &product);
}

D3DXMATRIX* WINAPI D3DXMatrixInverse(D3DXMATRIX* pOut, FLOAT* pDeterminant, const D3DXMATRIX* pM) {
  const D3DXMATRIX& a = *pM;
  // 2 x 2 minors of the upper and of the lower two rows (Laplace expansion).
  const FLOAT s0 = a._11 * a._22 - a._21 * a._12;
  const FLOAT s1 = a._11 * a._23 - a._21 * a._13;
  const FLOAT s2 = a._11 * a._24 - a._21 * a._14;
  const FLOAT s3 = a._12 * a._23 - a._22 * a._13;
  const FLOAT s4 = a._12 * a._24 - a._22 * a._14;
  const FLOAT s5 = a._13 * a._24 - a._23 * a._14;
  const FLOAT c5 = a._33 * a._44 - a._43 * a._34;
  const FLOAT c4 = a._32 * a._44 - a._42 * a._34;
  const FLOAT c3 = a._32 * a._43 - a._42 * a._33;
  const FLOAT c2 = a._31 * a._44 - a._41 * a._34;
  const FLOAT c1 = a._31 * a._43 - a._41 * a._33;
  const FLOAT c0 = a._31 * a._42 - a._41 * a._32;

  const FLOAT det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
  // D3DX gives up exactly when 1 / det is no finite number: det is 0, too
  // small for its reciprocal, or not a number.
  const FLOAT inv = 1.0f / det;
  if (!std::isfinite(inv)) return nullptr;

  D3DXMATRIX out;
  out._11 = (a._22 * c5 - a._23 * c4 + a._24 * c3) * inv;
  out._12 = (-a._12 * c5 + a._13 * c4 - a._14 * c3) * inv;
  out._13 = (a._42 * s5 - a._43 * s4 + a._44 * s3) * inv;
  out._14 = (-a._32 * s5 + a._33 * s4 - a._34 * s3) * inv;

  out._21 = (-a._21 * c5 + a._23 * c2 - a._24 * c1) * inv;
  out._22 = (a._11 * c5 - a._13 * c2 + a._14 * c1) * inv;
  out._23 = (-a._41 * s5 + a._43 * s2 - a._44 * s1) * inv;
  out._24 = (a._31 * s5 - a._33 * s2 + a._34 * s1) * inv;

  out._31 = (a._21 * c4 - a._22 * c2 + a._24 * c0) * inv;
  out._32 = (-a._11 * c4 + a._12 * c2 - a._14 * c0) * inv;
  out._33 = (a._41 * s4 - a._42 * s2 + a._44 * s0) * inv;
  out._34 = (-a._31 * s4 + a._32 * s2 - a._34 * s0) * inv;

  out._41 = (-a._21 * c3 + a._22 * c1 - a._23 * c0) * inv;
  out._42 = (a._11 * c3 - a._12 * c1 + a._13 * c0) * inv;
  out._43 = (-a._41 * s3 + a._42 * s1 - a._43 * s0) * inv;
  out._44 = (a._31 * s3 - a._32 * s1 + a._33 * s0) * inv;

  if (pDeterminant) *pDeterminant = det;
  *pOut = out;
  return pOut;
}

D3DXMATRIX* WINAPI D3DXMatrixScaling(D3DXMATRIX* pOut, FLOAT sx, FLOAT sy, FLOAT sz) {
  D3DXMatrixIdentity(pOut);
  pOut->_11 = sx;
  pOut->_22 = sy;
  pOut->_33 = sz;
  return pOut;
}

D3DXMATRIX* WINAPI D3DXMatrixTranslation(D3DXMATRIX* pOut, FLOAT x, FLOAT y, FLOAT z) {
  D3DXMatrixIdentity(pOut);
  pOut->_41 = x;
  pOut->_42 = y;
  pOut->_43 = z;
  return pOut;
}

D3DXMATRIX* WINAPI D3DXMatrixRotationX(D3DXMATRIX* pOut, FLOAT Angle) {
  const FLOAT c = std::cos(Angle);
  const FLOAT s = std::sin(Angle);
  D3DXMatrixIdentity(pOut);
  pOut->_22 = c;
  pOut->_23 = s;
  pOut->_32 = -s;
  pOut->_33 = c;
  return pOut;
}

D3DXMATRIX* WINAPI D3DXMatrixRotationY(D3DXMATRIX* pOut, FLOAT Angle) {
  const FLOAT c = std::cos(Angle);
  const FLOAT s = std::sin(Angle);
  D3DXMatrixIdentity(pOut);
  pOut->_11 = c;
  pOut->_13 = -s;
  pOut->_31 = s;
  pOut->_33 = c;
  return pOut;
}

D3DXMATRIX* WINAPI D3DXMatrixRotationZ(D3DXMATRIX* pOut, FLOAT Angle) {
  const FLOAT c = std::cos(Angle);
  const FLOAT s = std::sin(Angle);
  D3DXMatrixIdentity(pOut);
  pOut->_11 = c;
  pOut->_12 = s;
  pOut->_21 = -s;
  pOut->_22 = c;
  return pOut;
}

D3DXMATRIX* WINAPI D3DXMatrixRotationAxis(D3DXMATRIX* pOut, const D3DXVECTOR3* pV, FLOAT Angle) {
  D3DXVECTOR3 n;
  D3DXVec3Normalize(&n, pV);
  if (n.x == 0.0f && n.y == 0.0f && n.z == 0.0f) return D3DXMatrixIdentity(pOut);

  const FLOAT c = std::cos(Angle);
  const FLOAT s = std::sin(Angle);
  const FLOAT t = 1.0f - c;
  D3DXMatrixIdentity(pOut);
  pOut->_11 = t * n.x * n.x + c;
  pOut->_12 = t * n.x * n.y + s * n.z;
  pOut->_13 = t * n.x * n.z - s * n.y;
  pOut->_21 = t * n.x * n.y - s * n.z;
  pOut->_22 = t * n.y * n.y + c;
  pOut->_23 = t * n.y * n.z + s * n.x;
  pOut->_31 = t * n.x * n.z + s * n.y;
  pOut->_32 = t * n.y * n.z - s * n.x;
  pOut->_33 = t * n.z * n.z + c;
  return pOut;
}

D3DXMATRIX* WINAPI D3DXMatrixRotationQuaternion(D3DXMATRIX* pOut, const D3DXQUATERNION* pQ) {
  const D3DXQUATERNION q = *pQ;
  D3DXMatrixIdentity(pOut);
  pOut->_11 = 1.0f - 2.0f * (q.y * q.y + q.z * q.z);
  pOut->_12 = 2.0f * (q.x * q.y + q.z * q.w);
  pOut->_13 = 2.0f * (q.x * q.z - q.y * q.w);
  pOut->_21 = 2.0f * (q.x * q.y - q.z * q.w);
  pOut->_22 = 1.0f - 2.0f * (q.x * q.x + q.z * q.z);
  pOut->_23 = 2.0f * (q.y * q.z + q.x * q.w);
  pOut->_31 = 2.0f * (q.x * q.z + q.y * q.w);
  pOut->_32 = 2.0f * (q.y * q.z - q.x * q.w);
  pOut->_33 = 1.0f - 2.0f * (q.x * q.x + q.y * q.y);
  return pOut;
}

D3DXMATRIX* WINAPI D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* pOut, FLOAT Yaw, FLOAT Pitch, FLOAT Roll) {
  // RotationZ(roll) x RotationX(pitch) x RotationY(yaw), multiplied out.
  const FLOAT sy = std::sin(Yaw), cy = std::cos(Yaw);
  const FLOAT sp = std::sin(Pitch), cp = std::cos(Pitch);
  const FLOAT sr = std::sin(Roll), cr = std::cos(Roll);
  D3DXMatrixIdentity(pOut);
  pOut->_11 = cr * cy + sr * sp * sy;
  pOut->_12 = sr * cp;
  pOut->_13 = sr * sp * cy - cr * sy;
  pOut->_21 = cr * sp * sy - sr * cy;
  pOut->_22 = cr * cp;
  pOut->_23 = sr * sy + cr * sp * cy;
  pOut->_31 = cp * sy;
  pOut->_32 = -sp;
  pOut->_33 = cp * cy;
  return pOut;
}

D3DXMATRIX* WINAPI D3DXMatrixTransformation(D3DXMATRIX* pOut, const D3DXVECTOR3* pScalingCenter,
                                            const D3DXQUATERNION* pScalingRotation,
                                            const D3DXVECTOR3* pScaling, const D3DXVECTOR3* pRotationCenter,
                                            const D3DXQUATERNION* pRotation,
                                            const D3DXVECTOR3* pTranslation) {
  D3DXMATRIX m = Identity();
  if (pScaling) {
    const D3DXVECTOR3 sc = pScalingCenter ? *pScalingCenter : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    D3DXMATRIX scalingRotation = Identity();
    if (pScalingRotation) scalingRotation = RotationFromQuaternion(*pScalingRotation);
    // The inverse of the scaling rotation is taken as its transpose, which is
    // what it is for a unit quaternion; a longer one is not normalised.
    D3DXMATRIX inverseScalingRotation;
    D3DXMatrixTranspose(&inverseScalingRotation, &scalingRotation);
    D3DXMATRIX scaling;
    D3DXMatrixScaling(&scaling, pScaling->x, pScaling->y, pScaling->z);
    m = Translation(-sc.x, -sc.y, -sc.z) * inverseScalingRotation * scaling * scalingRotation *
        Translation(sc.x, sc.y, sc.z);
  }
  if (pRotation) {
    const D3DXVECTOR3 rc = pRotationCenter ? *pRotationCenter : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    m = m * Translation(-rc.x, -rc.y, -rc.z) * RotationFromQuaternion(*pRotation) *
        Translation(rc.x, rc.y, rc.z);
  }
  if (pTranslation) {
    m._41 += pTranslation->x;
    m._42 += pTranslation->y;
    m._43 += pTranslation->z;
  }
  *pOut = m;
  return pOut;
}

D3DXMATRIX* WINAPI D3DXMatrixTransformation2D(D3DXMATRIX* pOut, const D3DXVECTOR2* pScalingCenter,
                                              FLOAT ScalingRotation, const D3DXVECTOR2* pScaling,
                                              const D3DXVECTOR2* pRotationCenter, FLOAT Rotation,
                                              const D3DXVECTOR2* pTranslation) {
  const D3DXQUATERNION scalingRotation(0.0f, 0.0f, std::sin(ScalingRotation / 2.0f),
                                       std::cos(ScalingRotation / 2.0f));
  const D3DXQUATERNION rotation(0.0f, 0.0f, std::sin(Rotation / 2.0f), std::cos(Rotation / 2.0f));
  D3DXVECTOR3 scalingCenter(0.0f, 0.0f, 0.0f), scaling(1.0f, 1.0f, 1.0f), rotationCenter(0.0f, 0.0f, 0.0f),
      translation(0.0f, 0.0f, 0.0f);
  if (pScalingCenter) scalingCenter = D3DXVECTOR3(pScalingCenter->x, pScalingCenter->y, 0.0f);
  if (pScaling) scaling = D3DXVECTOR3(pScaling->x, pScaling->y, 1.0f);
  if (pRotationCenter) rotationCenter = D3DXVECTOR3(pRotationCenter->x, pRotationCenter->y, 0.0f);
  if (pTranslation) translation = D3DXVECTOR3(pTranslation->x, pTranslation->y, 0.0f);
  return D3DXMatrixTransformation(pOut, &scalingCenter, &scalingRotation, pScaling ? &scaling : nullptr,
                                  &rotationCenter, &rotation, &translation);
}

D3DXMATRIX* WINAPI D3DXMatrixAffineTransformation(D3DXMATRIX* pOut, FLOAT Scaling,
                                                  const D3DXVECTOR3* pRotationCenter,
                                                  const D3DXQUATERNION* pRotation,
                                                  const D3DXVECTOR3* pTranslation) {
  D3DXMATRIX m;
  D3DXMatrixScaling(&m, Scaling, Scaling, Scaling);
  if (pRotation) {
    const D3DXVECTOR3 rc = pRotationCenter ? *pRotationCenter : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    m = m * Translation(-rc.x, -rc.y, -rc.z) * RotationFromQuaternion(*pRotation) *
        Translation(rc.x, rc.y, rc.z);
  }
  if (pTranslation) {
    m._41 += pTranslation->x;
    m._42 += pTranslation->y;
    m._43 += pTranslation->z;
  }
  *pOut = m;
  return pOut;
}

D3DXMATRIX* WINAPI D3DXMatrixAffineTransformation2D(D3DXMATRIX* pOut, FLOAT Scaling,
                                                    const D3DXVECTOR2* pRotationCenter, FLOAT Rotation,
                                                    const D3DXVECTOR2* pTranslation) {
  const D3DXQUATERNION rotation(0.0f, 0.0f, std::sin(Rotation / 2.0f), std::cos(Rotation / 2.0f));
  D3DXVECTOR3 rotationCenter(0.0f, 0.0f, 0.0f), translation(0.0f, 0.0f, 0.0f);
  if (pRotationCenter) rotationCenter = D3DXVECTOR3(pRotationCenter->x, pRotationCenter->y, 0.0f);
  if (pTranslation) translation = D3DXVECTOR3(pTranslation->x, pTranslation->y, 0.0f);
  D3DXMatrixAffineTransformation(pOut, Scaling, &rotationCenter, &rotation, &translation);
  // A 2-D transform leaves z alone.
  pOut->_33 = 1.0f;
  return pOut;
}

namespace {

// The view matrix from the camera's axes (x right, y up, z forward) and eye.
D3DXMATRIX* LookAlong(D3DXMATRIX* pOut, const D3DXVECTOR3& eye, const D3DXVECTOR3& zaxis,
                      const D3DXVECTOR3& up) {
  D3DXVECTOR3 xaxis, yaxis;
  D3DXVec3Cross(&xaxis, &up, &zaxis);
  D3DXVec3Normalize(&xaxis, &xaxis);
  D3DXVec3Cross(&yaxis, &zaxis, &xaxis);
  D3DXMatrixIdentity(pOut);
  pOut->_11 = xaxis.x;
  pOut->_21 = xaxis.y;
  pOut->_31 = xaxis.z;
  pOut->_12 = yaxis.x;
  pOut->_22 = yaxis.y;
  pOut->_32 = yaxis.z;
  pOut->_13 = zaxis.x;
  pOut->_23 = zaxis.y;
  pOut->_33 = zaxis.z;
  pOut->_41 = -D3DXVec3Dot(&xaxis, &eye);
  pOut->_42 = -D3DXVec3Dot(&yaxis, &eye);
  pOut->_43 = -D3DXVec3Dot(&zaxis, &eye);
  return pOut;
}

}  // namespace

D3DXMATRIX* WINAPI D3DXMatrixLookAtLH(D3DXMATRIX* pOut, const D3DXVECTOR3* pEye, const D3DXVECTOR3* pAt,
                                      const D3DXVECTOR3* pUp) {
  const D3DXVECTOR3 eye = *pEye, up = *pUp;
  D3DXVECTOR3 zaxis = *pAt - eye;
  D3DXVec3Normalize(&zaxis, &zaxis);
  return LookAlong(pOut, eye, zaxis, up);
}

D3DXMATRIX* WINAPI D3DXMatrixLookAtRH(D3DXMATRIX* pOut, const D3DXVECTOR3* pEye, const D3DXVECTOR3* pAt,
                                      const D3DXVECTOR3* pUp) {
  const D3DXVECTOR3 eye = *pEye, up = *pUp;
  D3DXVECTOR3 zaxis = eye - *pAt;
  D3DXVec3Normalize(&zaxis, &zaxis);
  return LookAlong(pOut, eye, zaxis, up);
}

namespace {

// Everything zero, then the entries a projection sets.
D3DXMATRIX* Zero(D3DXMATRIX* pOut) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) pOut->m[i][j] = 0.0f;
  return pOut;
}

}  // namespace

D3DXMATRIX* WINAPI D3DXMatrixPerspectiveLH(D3DXMATRIX* pOut, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf) {
  Zero(pOut);
  pOut->_11 = 2.0f * zn / w;
  pOut->_22 = 2.0f * zn / h;
  pOut->_33 = zf / (zf - zn);
  pOut->_34 = 1.0f;
  pOut->_43 = zn * zf / (zn - zf);
  return pOut;
}

D3DXMATRIX* WINAPI D3DXMatrixPerspectiveRH(D3DXMATRIX* pOut, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf) {
  Zero(pOut);
  pOut->_11 = 2.0f * zn / w;
  pOut->_22 = 2.0f * zn / h;
  pOut->_33 = zf / (zn - zf);
  pOut->_34 = -1.0f;
  pOut->_43 = zn * zf / (zn - zf);
  return pOut;
}

D3DXMATRIX* WINAPI D3DXMatrixPerspectiveFovLH(D3DXMATRIX* pOut, FLOAT fovy, FLOAT Aspect, FLOAT zn,
                                              FLOAT zf) {
  const FLOAT yscale = 1.0f / std::tan(fovy / 2.0f);
  Zero(pOut);
  pOut->_11 = yscale / Aspect;
  pOut->_22 = yscale;
  pOut->_33 = zf / (zf - zn);
  pOut->_34 = 1.0f;
  pOut->_43 = -zn * zf / (zf - zn);
  return pOut;
}

D3DXMATRIX* WINAPI D3DXMatrixPerspectiveFovRH(D3DXMATRIX* pOut, FLOAT fovy, FLOAT Aspect, FLOAT zn,
                                              FLOAT zf) {
  const FLOAT yscale = 1.0f / std::tan(fovy / 2.0f);
  Zero(pOut);
  pOut->_11 = yscale / Aspect;
  pOut->_22 = yscale;
  pOut->_33 = zf / (zn - zf);
  pOut->_34 = -1.0f;
  pOut->_43 = zn * zf / (zn - zf);
  return pOut;
}

D3DXMATRIX* WINAPI D3DXMatrixPerspectiveOffCenterLH(D3DXMATRIX* pOut, FLOAT l, FLOAT r, FLOAT b, FLOAT t,
                                                    FLOAT zn, FLOAT zf) {
  Zero(pOut);
  pOut->_11 = 2.0f * zn / (r - l);
  pOut->_22 = 2.0f * zn / (t - b);
  pOut->_31 = (l + r) / (l - r);
  pOut->_32 = (t + b) / (b - t);
  pOut->_33 = zf / (zf - zn);
  pOut->_34 = 1.0f;
  pOut->_43 = zn * zf / (zn - zf);
  return pOut;
}

D3DXMATRIX* WINAPI D3DXMatrixPerspectiveOffCenterRH(D3DXMATRIX* pOut, FLOAT l, FLOAT r, FLOAT b, FLOAT t,
                                                    FLOAT zn, FLOAT zf) {
  Zero(pOut);
  pOut->_11 = 2.0f * zn / (r - l);
  pOut->_22 = 2.0f * zn / (t - b);
  pOut->_31 = (l + r) / (r - l);
  pOut->_32 = (t + b) / (t - b);
  pOut->_33 = zf / (zn - zf);
  pOut->_34 = -1.0f;
  pOut->_43 = zn * zf / (zn - zf);
  return pOut;
}

D3DXMATRIX* WINAPI D3DXMatrixOrthoLH(D3DXMATRIX* pOut, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf) {
  D3DXMatrixIdentity(pOut);
  pOut->_11 = 2.0f / w;
  pOut->_22 = 2.0f / h;
  pOut->_33 = 1.0f / (zf - zn);
  pOut->_43 = zn / (zn - zf);
  return pOut;
}

D3DXMATRIX* WINAPI D3DXMatrixOrthoRH(D3DXMATRIX* pOut, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf) {
  D3DXMatrixIdentity(pOut);
  pOut->_11 = 2.0f / w;
  pOut->_22 = 2.0f / h;
  pOut->_33 = 1.0f / (zn - zf);
  pOut->_43 = zn / (zn - zf);
  return pOut;
}

D3DXMATRIX* WINAPI D3DXMatrixOrthoOffCenterLH(D3DXMATRIX* pOut, FLOAT l, FLOAT r, FLOAT b, FLOAT t, FLOAT zn,
                                              FLOAT zf) {
  D3DXMatrixIdentity(pOut);
  pOut->_11 = 2.0f / (r - l);
  pOut->_22 = 2.0f / (t - b);
  pOut->_33 = 1.0f / (zf - zn);
  pOut->_41 = (l + r) / (l - r);
  pOut->_42 = (t + b) / (b - t);
  pOut->_43 = zn / (zn - zf);
  return pOut;
}

D3DXMATRIX* WINAPI D3DXMatrixOrthoOffCenterRH(D3DXMATRIX* pOut, FLOAT l, FLOAT r, FLOAT b, FLOAT t, FLOAT zn,
                                              FLOAT zf) {
  D3DXMatrixIdentity(pOut);
  pOut->_11 = 2.0f / (r - l);
  pOut->_22 = 2.0f / (t - b);
  pOut->_33 = 1.0f / (zn - zf);
  pOut->_41 = (l + r) / (l - r);
  pOut->_42 = (t + b) / (b - t);
  pOut->_43 = zn / (zn - zf);
  return pOut;
}

D3DXMATRIX* WINAPI D3DXMatrixShadow(D3DXMATRIX* pOut, const D3DXVECTOR4* pLight, const D3DXPLANE* pPlane) {
  D3DXPLANE p;
  D3DXPlaneNormalize(&p, pPlane);
  const D3DXVECTOR4 l = *pLight;
  const FLOAT dot = p.a * l.x + p.b * l.y + p.c * l.z + p.d * l.w;
  const FLOAT plane[4] = {p.a, p.b, p.c, p.d};
  const FLOAT light[4] = {l.x, l.y, l.z, l.w};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) pOut->m[i][j] = (i == j ? dot : 0.0f) - plane[i] * light[j];
  return pOut;
}

D3DXMATRIX* WINAPI D3DXMatrixReflect(D3DXMATRIX* pOut, const D3DXPLANE* pPlane) {
  D3DXPLANE p;
  D3DXPlaneNormalize(&p, pPlane);
  const FLOAT plane[4] = {p.a, p.b, p.c, p.d};
  D3DXMatrixIdentity(pOut);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j) pOut->m[i][j] -= 2.0f * plane[i] * plane[j];
  return pOut;
}

// --- Quaternions ---------------------------------------------------------------

void WINAPI D3DXQuaternionToAxisAngle(const D3DXQUATERNION* pQ, D3DXVECTOR3* pAxis, FLOAT* pAngle) {
  const D3DXQUATERNION q = *pQ;
  if (pAxis) *pAxis = D3DXVECTOR3(q.x, q.y, q.z);
  if (pAngle) *pAngle = 2.0f * std::acos(q.w);
}

D3DXQUATERNION* WINAPI D3DXQuaternionRotationMatrix(D3DXQUATERNION* pOut, const D3DXMATRIX* pM) {
  const D3DXMATRIX m = *pM;
  D3DXQUATERNION q;
  const FLOAT trace = m._11 + m._22 + m._33 + 1.0f;
  if (trace > 1.0f) {
    const FLOAT s = 2.0f * std::sqrt(trace);
    q = D3DXQUATERNION((m._23 - m._32) / s, (m._31 - m._13) / s, (m._12 - m._21) / s, 0.25f * s);
  } else {
    // Build from the largest diagonal element, which keeps the root away from 0.
    int largest = 0;
    if (m._22 > m._11) largest = 1;
    if (m._33 > m.m[largest][largest]) largest = 2;
    if (largest == 0) {
      const FLOAT s = 2.0f * std::sqrt(1.0f + m._11 - m._22 - m._33);
      q = D3DXQUATERNION(0.25f * s, (m._12 + m._21) / s, (m._13 + m._31) / s, (m._23 - m._32) / s);
    } else if (largest == 1) {
      const FLOAT s = 2.0f * std::sqrt(1.0f + m._22 - m._11 - m._33);
      q = D3DXQUATERNION((m._12 + m._21) / s, 0.25f * s, (m._23 + m._32) / s, (m._31 - m._13) / s);
    } else {
      const FLOAT s = 2.0f * std::sqrt(1.0f + m._33 - m._11 - m._22);
      q = D3DXQUATERNION((m._13 + m._31) / s, (m._23 + m._32) / s, 0.25f * s, (m._12 - m._21) / s);
    }
  }
  *pOut = q;
  return pOut;
}

D3DXQUATERNION* WINAPI D3DXQuaternionRotationAxis(D3DXQUATERNION* pOut, const D3DXVECTOR3* pV, FLOAT Angle) {
  D3DXVECTOR3 n;
  D3DXVec3Normalize(&n, pV);
  const FLOAT s = std::sin(Angle / 2.0f);
  *pOut = D3DXQUATERNION(s * n.x, s * n.y, s * n.z, std::cos(Angle / 2.0f));
  return pOut;
}

D3DXQUATERNION* WINAPI D3DXQuaternionRotationYawPitchRoll(D3DXQUATERNION* pOut, FLOAT Yaw, FLOAT Pitch,
                                                          FLOAT Roll) {
  // Roll about Z, then pitch about X, then yaw about Y: the product
  // q(yaw) q(pitch) q(roll) multiplied out.
  const FLOAT sy = std::sin(Yaw / 2.0f), cy = std::cos(Yaw / 2.0f);
  const FLOAT sp = std::sin(Pitch / 2.0f), cp = std::cos(Pitch / 2.0f);
  const FLOAT sr = std::sin(Roll / 2.0f), cr = std::cos(Roll / 2.0f);
  *pOut = D3DXQUATERNION(cy * sp * cr + sy * cp * sr, sy * cp * cr - cy * sp * sr,
                         cy * cp * sr - sy * sp * cr, cy * cp * cr + sy * sp * sr);
  return pOut;
}

D3DXQUATERNION* WINAPI D3DXQuaternionMultiply(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ1,
                                              const D3DXQUATERNION* pQ2) {
  // The Hamilton product Q2 Q1.
  const D3DXQUATERNION a = *pQ2, b = *pQ1;
  *pOut = D3DXQUATERNION(
      a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
      a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
  return pOut;
}

D3DXQUATERNION* WINAPI D3DXQuaternionNormalize(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ) {
  const D3DXQUATERNION q = *pQ;
  const FLOAT length = D3DXQuaternionLength(&q);
  if (length == 0.0f) {
    *pOut = D3DXQUATERNION(0.0f, 0.0f, 0.0f, 0.0f);
  } else {
    *pOut = D3DXQUATERNION(q.x / length, q.y / length, q.z / length, q.w / length);
  }
  return pOut;
}

D3DXQUATERNION* WINAPI D3DXQuaternionInverse(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ) {
  const D3DXQUATERNION q = *pQ;
  const FLOAT norm = D3DXQuaternionLengthSq(&q);
  // The zero quaternion has no inverse; zero rather than NaN.
  if (norm == 0.0f) {
    *pOut = D3DXQUATERNION(0.0f, 0.0f, 0.0f, 0.0f);
  } else {
    *pOut = D3DXQUATERNION(-q.x / norm, -q.y / norm, -q.z / norm, q.w / norm);
  }
  return pOut;
}

D3DXQUATERNION* WINAPI D3DXQuaternionLn(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ) {
  const D3DXQUATERNION q = *pQ;
  // D3DX scales the vector part by acos(w) / sqrt(1 - w^2), assuming a unit
  // quaternion, and leaves it as it is where that has no value (|w| >= 1).
  FLOAT t = 1.0f;
  if (q.w < 1.0f && q.w > -1.0f) t = std::acos(q.w) / std::sqrt(1.0f - q.w * q.w);
  *pOut = D3DXQUATERNION(t * q.x, t * q.y, t * q.z, 0.0f);
  return pOut;
}

D3DXQUATERNION* WINAPI D3DXQuaternionExp(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ) {
  const D3DXQUATERNION q = *pQ;
  const FLOAT norm = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
  if (norm == 0.0f) {
    *pOut = D3DXQUATERNION(q.x, q.y, q.z, 1.0f);
  } else {
    const FLOAT s = std::sin(norm) / norm;
    *pOut = D3DXQUATERNION(s * q.x, s * q.y, s * q.z, std::cos(norm));
  }
  return pOut;
}

D3DXQUATERNION* WINAPI D3DXQuaternionSlerp(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ1,
                                           const D3DXQUATERNION* pQ2, FLOAT t) {
  const D3DXQUATERNION q1 = *pQ1, q2 = *pQ2;
  FLOAT dot = D3DXQuaternionDot(&q1, &q2);
  FLOAT sign = 1.0f;
  if (dot < 0.0f) {
    sign = -1.0f;
    dot = -dot;
  }
  FLOAT w1 = 1.0f - t;
  FLOAT w2 = t;
  // Nearly parallel: sin(theta) vanishes, and linear interpolation is exact enough.
  if (1.0f - dot > 0.001f) {
    const FLOAT theta = std::acos(dot);
    const FLOAT sinTheta = std::sin(theta);
    w1 = std::sin(theta * w1) / sinTheta;
    w2 = std::sin(theta * w2) / sinTheta;
  }
  w2 *= sign;
  *pOut = D3DXQUATERNION(w1 * q1.x + w2 * q2.x, w1 * q1.y + w2 * q2.y, w1 * q1.z + w2 * q2.z,
                         w1 * q1.w + w2 * q2.w);
  return pOut;
}

D3DXQUATERNION* WINAPI D3DXQuaternionSquad(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ1,
                                           const D3DXQUATERNION* pA, const D3DXQUATERNION* pB,
                                           const D3DXQUATERNION* pC, FLOAT t) {
  D3DXQUATERNION outer, inner;
  D3DXQuaternionSlerp(&outer, pQ1, pC, t);
  D3DXQuaternionSlerp(&inner, pA, pB, t);
  return D3DXQuaternionSlerp(pOut, &outer, &inner, 2.0f * t * (1.0f - t));
}

D3DXQUATERNION* WINAPI D3DXQuaternionBaryCentric(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ1,
                                                 const D3DXQUATERNION* pQ2, const D3DXQUATERNION* pQ3,
                                                 FLOAT f, FLOAT g) {
  const FLOAT fg = f + g;
  if (fg == 0.0f) {
    *pOut = *pQ1;
    return pOut;
  }
  D3DXQUATERNION toQ2, toQ3;
  D3DXQuaternionSlerp(&toQ2, pQ1, pQ2, fg);
  D3DXQuaternionSlerp(&toQ3, pQ1, pQ3, fg);
  return D3DXQuaternionSlerp(pOut, &toQ2, &toQ3, g / fg);
}

// --- Planes --------------------------------------------------------------------

D3DXPLANE* WINAPI D3DXPlaneNormalize(D3DXPLANE* pOut, const D3DXPLANE* pP) {
  const D3DXPLANE p = *pP;
  const FLOAT length = std::sqrt(p.a * p.a + p.b * p.b + p.c * p.c);
  if (length == 0.0f) {
    *pOut = D3DXPLANE(0.0f, 0.0f, 0.0f, 0.0f);
  } else {
    *pOut = D3DXPLANE(p.a / length, p.b / length, p.c / length, p.d / length);
  }
  return pOut;
}

D3DXVECTOR3* WINAPI D3DXPlaneIntersectLine(D3DXVECTOR3* pOut, const D3DXPLANE* pP, const D3DXVECTOR3* pV1,
                                           const D3DXVECTOR3* pV2) {
  const D3DXVECTOR3 v1 = *pV1;
  const D3DXVECTOR3 direction = *pV2 - v1;
  const FLOAT dot = D3DXPlaneDotNormal(pP, &direction);
  if (dot == 0.0f) return nullptr;
  const FLOAT t = D3DXPlaneDotCoord(pP, &v1) / dot;
  *pOut = v1 - t * direction;
  return pOut;
}

D3DXPLANE* WINAPI D3DXPlaneFromPointNormal(D3DXPLANE* pOut, const D3DXVECTOR3* pPoint,
                                           const D3DXVECTOR3* pNormal) {
  const D3DXVECTOR3 n = *pNormal;
  const FLOAT d = -D3DXVec3Dot(pPoint, &n);
  *pOut = D3DXPLANE(n.x, n.y, n.z, d);
  return pOut;
}

D3DXPLANE* WINAPI D3DXPlaneFromPoints(D3DXPLANE* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2,
                                      const D3DXVECTOR3* pV3) {
  const D3DXVECTOR3 v1 = *pV1;
  const D3DXVECTOR3 edge1 = *pV2 - v1;
  const D3DXVECTOR3 edge2 = *pV3 - v1;
  D3DXVECTOR3 normal;
  D3DXVec3Cross(&normal, &edge1, &edge2);
  D3DXVec3Normalize(&normal, &normal);
  return D3DXPlaneFromPointNormal(pOut, &v1, &normal);
}

D3DXPLANE* WINAPI D3DXPlaneTransform(D3DXPLANE* pOut, const D3DXPLANE* pP, const D3DXMATRIX* pM) {
  const D3DXPLANE p = *pP;
  const D3DXMATRIX& m = *pM;
  *pOut = D3DXPLANE(m._11 * p.a + m._21 * p.b + m._31 * p.c + m._41 * p.d,
                    m._12 * p.a + m._22 * p.b + m._32 * p.c + m._42 * p.d,
                    m._13 * p.a + m._23 * p.b + m._33 * p.c + m._43 * p.d,
                    m._14 * p.a + m._24 * p.b + m._34 * p.c + m._44 * p.d);
  return pOut;
}

// --- Colours -------------------------------------------------------------------

D3DXCOLOR* WINAPI D3DXColorAdjustSaturation(D3DXCOLOR* pOut, const D3DXCOLOR* pC, FLOAT s) {
  const D3DXCOLOR c = *pC;
  // Luminance weights of the BT.709 primaries.
  const FLOAT grey = c.r * 0.2125f + c.g * 0.7154f + c.b * 0.0721f;
  *pOut = D3DXCOLOR(grey + s * (c.r - grey), grey + s * (c.g - grey), grey + s * (c.b - grey), c.a);
  return pOut;
}

D3DXCOLOR* WINAPI D3DXColorAdjustContrast(D3DXCOLOR* pOut, const D3DXCOLOR* pC, FLOAT c) {
  const D3DXCOLOR col = *pC;
  *pOut = D3DXCOLOR(0.5f + c * (col.r - 0.5f), 0.5f + c * (col.g - 0.5f), 0.5f + c * (col.b - 0.5f), col.a);
  return pOut;
}

// --- Miscellaneous ---------------------------------------------------------------

FLOAT WINAPI D3DXFresnelTerm(FLOAT CosTheta, FLOAT RefractionIndex) {
  // F = 1/2 (g - c)^2 / (g + c)^2 (1 + ((c (g + c) - 1) / (c (g - c) + 1))^2),
  // g^2 = n^2 + c^2 - 1.
  const FLOAT c = CosTheta;
  const FLOAT g = std::sqrt(RefractionIndex * RefractionIndex + c * c - 1.0f);
  const FLOAT sum = g + c;
  const FLOAT diff = g - c;
  const FLOAT ratio = (c * sum - 1.0f) / (c * diff + 1.0f);
  return 0.5f * (diff * diff) / (sum * sum) * (1.0f + ratio * ratio);
}
