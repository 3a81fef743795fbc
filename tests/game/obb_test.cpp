// Oriented boxes: the separating-axis test on face and edge axes, scale,
// and the box mesh.
#include <gtest/gtest.h>

#include "lib/cobb.h"
#include "platform/d3d9_test_device.h"

namespace {

struct Placement {
  D3DXVECTOR3 half;
  D3DXMATRIX owner;
};

D3DXMATRIX Translation(float x, float y, float z) {
  D3DXMATRIX m;
  return *D3DXMatrixTranslation(&m, x, y, z);
}

D3DXMATRIX RotX45(float x, float y, float z) {
  D3DXMATRIX r;
  D3DXMatrixRotationX(&r, D3DX_PI / 4);
  return r * Translation(x, y, z);
}
D3DXMATRIX RotZ45(float x, float y, float z) {
  D3DXMATRIX r;
  D3DXMatrixRotationZ(&r, D3DX_PI / 4);
  return r * Translation(x, y, z);
}
D3DXMATRIX Scaled(float s) {
  D3DXMATRIX m;
  return *D3DXMatrixScaling(&m, s, s, s);
}

TEST(OBB, SeparatingAxes) {
  const D3DXVECTOR3 unit(0.5f, 0.5f, 0.5f);
  // Two thin rods, one along X turned 45 degrees about it, one along Z
  // turned 45 degrees about it, offset along Y: every face axis overlaps,
  // only the edge-edge axis X x Z (= Y) can tell them apart.
  const D3DXVECTOR3 rodX(2, 0.1f, 0.1f), rodZ(0.1f, 0.1f, 2);
  struct Case {
    const char* what;
    Placement a, b;
    int expect;
  };
  const Case cases[] = {
      {"same place", {unit, Translation(3, 4, 5)}, {unit, Translation(3, 4, 5)}, 1},
      {"touching faces", {unit, Translation(0, 0, 0)}, {unit, Translation(1.0f, 0, 0)}, 1},
      {"apart on A0", {unit, Translation(0, 0, 0)}, {unit, Translation(1.01f, 0, 0)}, 0},
      {"apart on A1, corner first", {unit, Translation(0, 0, 0)}, {unit, RotZ45(0, 1.25f, 0)}, 0},
      {"crossed rods apart on an edge axis", {rodX, RotX45(0, 0, 0)}, {rodZ, RotZ45(0, 0.3f, 0)}, 0},
      {"crossed rods touching", {rodX, RotX45(0, 0, 0)}, {rodZ, RotZ45(0, 0.2f, 0)}, 1},
      {"scaled owner doubles the extents", {unit, Scaled(2)}, {unit, Translation(1.4f, 0, 0)}, 1},
      {"unscaled, the same gap separates", {unit, Translation(0, 0, 0)}, {unit, Translation(1.4f, 0, 0)}, 0},
  };
  for (const Case& c : cases) {
    COBB a, b;
    a.m_vHalfSize = c.a.half;
    b.m_vHalfSize = c.b.half;
    a.Update(&c.a.owner);
    b.Update(&c.b.owner);
    EXPECT_EQ(a.Intersects(&b), c.expect) << c.what;
    EXPECT_EQ(b.Intersects(&a), c.expect) << c.what;
  }
}

TEST(OBB, TheFaceAxesAloneDoNotSeparateTheCrossedRods) {
  COBB a, b;
  a.m_vHalfSize = D3DXVECTOR3(2, 0.1f, 0.1f);
  b.m_vHalfSize = D3DXVECTOR3(0.1f, 0.1f, 2);
  const D3DXMATRIX ma = RotX45(0, 0, 0), mb = RotZ45(0, 0.3f, 0);
  a.Update(&ma);
  b.Update(&mb);
  EXPECT_EQ(a.Intersects(&b), 0);
  const D3DXVECTOR3 d(0, 0.3f, 0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(OverlapOnAxis(&a, &b, &a.m_vAxis[i], &d), 1) << "A" << i;
    EXPECT_EQ(OverlapOnAxis(&a, &b, &b.m_vAxis[i], &d), 1) << "B" << i;
  }
}

TEST(OBB, LocalPlacementAxesOfBothBoxesAndMaterial) {
  COBB a, b;
  a.m_vHalfSize = b.m_vHalfSize = D3DXVECTOR3(1, 1, 1);
  a.m_matLocal = Translation(0, 0, 5);
  const D3DXMATRIX owner = RotZ45(1, 0, 0);
  a.Update(&owner);
  EXPECT_EQ(a.m_matWorld, a.m_matLocal * owner);
  b.Update(&owner);
  a.Intersects(&b);
  EXPECT_FLOAT_EQ(b.m_vAxis[0].y, owner._12);  // the other box's axes were refreshed too
  EXPECT_FLOAT_EQ(a.m_pMaterial->Diffuse.a, 0.3f);
  EXPECT_FLOAT_EQ(a.m_pMaterial->Power, 120.0f);
}

class OBBDevice : public d3d9test::DeviceTest {};

TEST_F(OBBDevice, CreateBoxMeshHasTwiceTheHalfSize) {
  COBB box;
  box.m_vHalfSize = D3DXVECTOR3(0.5f, 1, 2);
  ASSERT_EQ(box.CreateBoxMesh(device_), D3D_OK);
  ASSERT_EQ(box.CreateBoxMesh(device_), D3D_OK);  // replaces the first
  void* p = nullptr;
  ASSERT_EQ(box.m_pBoxMesh->LockVertexBuffer(D3DLOCK_READONLY, &p), D3D_OK);
  D3DXVECTOR3 lo, hi;
  D3DXComputeBoundingBox(static_cast<D3DXVECTOR3*>(p), box.m_pBoxMesh->GetNumVertices(),
                         box.m_pBoxMesh->GetNumBytesPerVertex(), &lo, &hi);
  box.m_pBoxMesh->UnlockVertexBuffer();
  EXPECT_EQ(hi - lo, D3DXVECTOR3(1, 2, 4));
}

}  // namespace
