// The static mesh: loading with its materials and textures, bounds, the
// draws, collision rays, progressive meshes and the empty object.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "lib/cstaticmesh.h"
#include "platform/d3d9_test_device.h"

namespace {

namespace fs = std::filesystem;

// Two quads facing -Z, one at z = 5 with a red texture that exists, one at
// z = 2 with a texture that does not; XYZ, NORMAL, TEX1 vertices.
const char kQuads[] =
    "xof 0303txt 0032\n"
    "Mesh Quads {\n"
    " 8; -1;-1;5;, 1;-1;5;, 1;1;5;, -1;1;5;, -1;-1;2;, 1;-1;2;, 1;1;2;, -1;1;2;;\n"
    " 2; 4; 0,1,2,3;, 4; 4,5,6,7;;\n"
    " MeshNormals { 1; 0;0;-1;; 2; 4; 0,0,0,0;, 4; 0,0,0,0;; }\n"
    " MeshTextureCoords { 8; 0;1;, 1;1;, 1;0;, 0;0;, 0;1;, 1;1;, 1;0;, 0;0;; }\n"
    " MeshMaterialList { 2; 2; 0, 1;;\n"
    "  Material { 1;0;0;1;; 10; 0;0;0;; 0;0;0;; TextureFilename { \"red.bmp\"; } }\n"
    "  Material { 0;1;0;0.5;; 20; 0;0;0;; 0;0;0;; TextureFilename { \"missing.bmp\"; } } }\n"
    "}\n";

// A unit cube about the origin, without materials.
const char kCube[] =
    "xof 0303txt 0032\n"
    "Mesh { 8; -0.5;-0.5;-0.5;, 0.5;-0.5;-0.5;, 0.5;0.5;-0.5;, -0.5;0.5;-0.5;,\n"
    "          -0.5;-0.5;0.5;, 0.5;-0.5;0.5;, 0.5;0.5;0.5;, -0.5;0.5;0.5;;\n"
    " 6; 4; 0,3,2,1;, 4; 4,5,6,7;, 4; 0,1,5,4;, 4; 2,3,7,6;, 4; 1,2,6,5;, 4; 0,4,7,3;; }\n";

class StaticMeshTest : public d3d9test::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    old_ = fs::current_path();
    dir_ = fs::temp_directory_path() / ("staticmesh_test_" + std::to_string(getpid()));
    fs::create_directories(dir_);
    fs::current_path(dir_);
    Write("quads.x", kQuads, sizeof kQuads - 1);
    Write("cube.x", kCube, sizeof kCube - 1);
    // A 2 x 2 32-bit BMP of red texels (B, G, R, unused).
    unsigned char bmp[70] = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0,  54, 0, 0, 0, 40, 0,  0, 0, 2,
                             0,   0,   0,  2, 0, 0, 0, 1, 0, 32, 0,  0, 0, 0, 0,  16, 0, 0, 0};
    for (int i = 54; i < 70; ++i) bmp[i] = (i - 54) % 4 == 2 ? 255 : 0;
    Write("red.bmp", bmp, sizeof bmp);
    ASSERT_EQ(device_->BeginScene(), D3D_OK);
    log_->Clear();
  }
  void TearDown() override {
    device_->EndScene();
    fs::current_path(old_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
    DeviceTest::TearDown();
  }
  static void Write(const char* name, const void* data, std::size_t size) {
    std::FILE* f = std::fopen(name, "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  static bool SameColor(const D3DCOLORVALUE& a, const D3DCOLORVALUE& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
  }

  fs::path old_, dir_;
};

TEST_F(StaticMeshTest, LoadCopiesDiffuseIntoAmbientAndLeavesMissingTexturesOut) {
  CStaticMesh mesh;
  ASSERT_EQ(mesh.Load(device_, "QUADS.X"), 1);  // names resolve as on Windows
  ASSERT_EQ(mesh.m_dwNumMaterials, 2u);
  EXPECT_EQ(mesh.m_dwNumFaces, 4u);
  EXPECT_NE(mesh.m_pAdjacency, nullptr);
  for (DWORD i = 0; i < 2; ++i)
    EXPECT_TRUE(SameColor(mesh.m_pMaterials[i].Ambient, mesh.m_pMaterials[i].Diffuse));
  EXPECT_EQ(mesh.m_pMaterials[1].Diffuse.a, 0.5f);
  ASSERT_NE(mesh.m_ppTextures[0], nullptr);
  EXPECT_EQ(mesh.m_ppTextures[1], nullptr);

  mesh.Draw(device_);
  ASSERT_EQ(log_->draws.size(), 2u);
  EXPECT_EQ(log_->draws[0].texture0, platform::d3d9::BackendIdOf(mesh.m_ppTextures[0]));
  EXPECT_EQ(log_->draws[1].texture0, 0u);  // untextured, in its material colour
  for (const auto& d : log_->draws) EXPECT_EQ(d.primitiveCount, 2u);
  EXPECT_EQ(log_->draws[1].Index(0), 4u);  // the second subset is the second quad
  D3DMATERIAL9 current;
  device_->GetMaterial(&current);
  EXPECT_TRUE(SameColor(current.Diffuse, mesh.m_pMaterials[1].Diffuse));
  EXPECT_TRUE(SameColor(current.Ambient, mesh.m_pMaterials[1].Diffuse));
}

TEST_F(StaticMeshTest, AlternativeDraws) {
  CStaticMesh quads, cube;
  ASSERT_EQ(quads.Load(device_, "quads.x"), 1);
  ASSERT_EQ(cube.Load(device_, "cube.x"), 1);
  // Each of these draws one subset, with that subset's own material.
  D3DMATERIAL9 current;
  quads.DrawOpaque(device_);
  EXPECT_EQ(log_->draws.size(), 1u);
  device_->GetMaterial(&current);
  EXPECT_TRUE(SameColor(current.Diffuse, quads.m_pMaterials[0].Diffuse));
  EXPECT_EQ(current.Power, 10.0f);
  quads.DrawTranslucent(device_);
  ASSERT_EQ(log_->draws.size(), 2u);
  EXPECT_EQ(log_->draws[1].Index(0), 4u);
  device_->GetMaterial(&current);
  EXPECT_EQ(current.Power, 20.0f);
  quads.DrawFaded(device_, 0.5f);
  device_->GetMaterial(&current);
  EXPECT_EQ(current.Diffuse.a, 0.25f);
  EXPECT_EQ(quads.m_pMaterials[1].Diffuse.a, 0.5f);  // a copy was faded
  log_->Clear();
  cube.DrawWithMaterials(device_, &quads);  // the other has more materials: only the cube's one subset
  ASSERT_EQ(log_->draws.size(), 1u);
  EXPECT_EQ(log_->draws[0].texture0, platform::d3d9::BackendIdOf(quads.m_ppTextures[0]));

  log_->Clear();
  cube.ComputeBounds();
  cube.DrawBoundingBox(device_, 0xFF00FF00);
  ASSERT_EQ(log_->draws.size(), 1u);
  const auto& d = log_->draws[0];
  EXPECT_EQ(d.type, D3DPT_LINELIST);
  EXPECT_EQ(d.primitiveCount, 12u);
  EXPECT_EQ(d.fvf, DWORD(D3DFVF_XYZ | D3DFVF_DIFFUSE));
  struct V {
    float x, y, z;
    D3DCOLOR c;
  };
  const V first = d.Vertex<V>(0), second = d.Vertex<V>(1), up = d.Vertex<V>(17);
  EXPECT_EQ(first.x, -0.5f);
  EXPECT_EQ(first.z, -0.5f);
  EXPECT_EQ(second.z, 0.5f);  // (min x, min z) to (min x, max z) first
  EXPECT_EQ(up.y, 0.5f);      // the vertical edges close the list
  EXPECT_EQ(first.c, 0xFF00FF00u);
}

TEST_F(StaticMeshTest, BoundsOfAUnitCube) {
  CStaticMesh cube;
  ASSERT_EQ(cube.Load(device_, "cube.x"), 1);
  cube.ComputeBounds();
  EXPECT_EQ(cube.m_vMin, D3DXVECTOR3(-0.5f, -0.5f, -0.5f));
  EXPECT_EQ(cube.m_vMax, D3DXVECTOR3(0.5f, 0.5f, 0.5f));
  EXPECT_EQ(cube.m_vSize, D3DXVECTOR3(1, 1, 1));
  EXPECT_EQ(cube.m_vCenter, D3DXVECTOR3(0, 0, 0));
  EXPECT_FLOAT_EQ(cube.m_fRadius, std::sqrt(0.75f));
}

TEST_F(StaticMeshTest, IntersectRayFindsTheNearestHit) {
  CStaticMesh quads;
  ASSERT_EQ(quads.Load(device_, "quads.x"), 1);
  quads.BuildCollision();
  ASSERT_NE(quads.m_pHitTriangles, nullptr);
  EXPECT_FLOAT_EQ(quads.m_pHitTriangles[2].m_vNormal.z, 1.0f);
  EXPECT_FLOAT_EQ(quads.m_pHitTriangles[2].m_Vertex[1].m_fU, 1.0f);

  struct Case {
    D3DXVECTOR3 pos, dir;
    int hit;
    float dist;
    DWORD face;
  };
  const Case cases[] = {
      {{0.5f, -0.5f, 0}, {0, 0, 1}, 1, 2, 2},  // through both quads: the nearer one
      {{-0.5f, 0.5f, 0}, {0, 0, 1}, 1, 2, 3},
      {{0, 0, 0}, {0, 0, 1}, 1, 2, 2},         // on the diagonal: two faces at once, the earlier wins
      {{0.5f, -0.5f, 3}, {0, 0, 1}, 1, 2, 0},  // between them: only the far quad lies ahead
      {{5, 5, 0}, {0, 0, 1}, 0, -1, 99},       // misses: the outputs stay as they were
  };
  for (const Case& c : cases) {
    float dist = -1;
    DWORD face = 99;
    EXPECT_EQ(quads.IntersectRay(&c.pos, &c.dir, &dist, &face), c.hit);
    EXPECT_FLOAT_EQ(dist, c.dist);
    EXPECT_EQ(face, c.face);
  }
  float dist = 0;
  EXPECT_EQ(quads.IntersectRay(&cases[0].pos, &cases[0].dir, &dist, nullptr), 1);

  D3DXMATRIX world;
  D3DXMatrixTranslation(&world, 0, 0, 1);
  D3DXVECTOR3 pos(0.5f, -0.5f, 0), dir(0, 0, 1);
  DWORD face = 0;
  EXPECT_EQ(quads.IntersectRayWorld(&pos, &dir, &dist, &face, &world), 1);
  EXPECT_FLOAT_EQ(dist, 3.0f);
  EXPECT_EQ(pos, D3DXVECTOR3(0.5f, -0.5f, -1));  // the caller's ray, now in mesh space
}

TEST_F(StaticMeshTest, AnEmptyObjectIsHarmless) {
  CStaticMesh mesh;
  mesh.Release();
  EXPECT_EQ(mesh.Load(device_, "nothing.x"), 0);
  EXPECT_EQ(mesh.m_pMesh, nullptr);
  EXPECT_EQ(mesh.m_dwNumMaterials, 0u);
  mesh.ComputeBounds();
  EXPECT_EQ(mesh.m_vSize, D3DXVECTOR3(0, 0, 0));
  mesh.Draw(device_);
  mesh.DrawPMesh(device_);
  mesh.BuildCollision();
  float d = 7;
  const D3DXVECTOR3 o(0, 0, 0), z(0, 0, 1);
  EXPECT_EQ(mesh.IntersectRay(&o, &z, &d, nullptr), 0);
  EXPECT_EQ(d, 7.0f);
  EXPECT_EQ(log_->draws.size(), 0u);
  EXPECT_EQ(mesh.GeneratePMesh(device_, nullptr, nullptr, 1, D3DXMESHSIMP_FACE, 0), 0);
  mesh.Release();
  mesh.Release();
}

TEST_F(StaticMeshTest, ProgressiveMeshAndReducedLoads) {
  CStaticMesh mesh;
  ASSERT_EQ(mesh.LoadPMesh(device_, "quads.x", nullptr, nullptr, 2, D3DXMESHSIMP_FACE, 1), 1);
  EXPECT_EQ(mesh.m_pMesh, nullptr);  // released
  ASSERT_NE(mesh.m_pPMesh, nullptr);
  mesh.Draw(device_);
  mesh.ComputeBounds();
  mesh.BuildCollision();
  EXPECT_EQ(log_->draws.size(), 0u);
  mesh.DrawPMesh(device_);
  EXPECT_EQ(log_->draws.size(), 2u);

  CStaticMesh bare;
  ASSERT_EQ(bare.LoadReduced(device_, "quads.x", -1), 1);
  EXPECT_EQ(bare.m_pMaterials, nullptr);
  EXPECT_EQ(bare.m_ppTextures, nullptr);
  EXPECT_EQ(bare.m_dwNumMaterials, 2u);
  log_->Clear();
  bare.Draw(device_);  // no materials kept: a default one, never a read of missing ones
  EXPECT_EQ(log_->draws.size(), 2u);

  CStaticMesh small;
  ASSERT_EQ(small.LoadReduced(device_, "quads.x", 1), 1);
  ASSERT_NE(small.m_ppTextures[0], nullptr);
  D3DSURFACE_DESC desc;
  small.m_ppTextures[0]->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Width, 1u);
  EXPECT_TRUE(SameColor(small.m_pMaterials[0].Ambient, small.m_pMaterials[0].Diffuse));
}

}  // namespace
