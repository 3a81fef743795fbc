// A mesh loaded from a ".x" file, textured by the file its material names,
// lit by a directional light and fogged, as the OpenGL device draws it.
#include <stb_image_write.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "gl_test_device.h"

namespace {

namespace fs = std::filesystem;

// A 2 × 2 square in the y = 0 plane facing up, wound clockwise as seen from
// above, with one grey material naming its texture.
const char kSquareX[] =
    "xof 0303txt 0032\n"
    "Mesh square {\n"
    " 4;\n"
    " -1.0;0.0;-1.0;, -1.0;0.0;1.0;, 1.0;0.0;1.0;, 1.0;0.0;-1.0;;\n"
    " 1;\n"
    " 4;0,1,2,3;;\n"
    " MeshNormals { 1; 0.0;1.0;0.0;; 1; 4;0,0,0,0;; }\n"
    " MeshTextureCoords { 4; 0.0;1.0;, 0.0;0.0;, 1.0;0.0;, 1.0;1.0;; }\n"
    " MeshMaterialList { 1; 1; 0;;\n"
    "  Material { 0.5;0.5;0.5;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;;\n"
    "   TextureFilename { \"Square.PNG\"; }\n"
    "  }\n"
    " }\n"
    "}\n";

using GlMeshTest = gltest::GlDeviceTest;

TEST_F(GlMeshTest, LitFoggedTexturedMeshHasTheFixedFunctionColours) {
  const fs::path dir = fs::temp_directory_path() / ("wingfall_glmesh_" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "square.x") << kSquareX;
  // 2 × 2 texels of (1, 0.5, 0.25), opaque.
  const unsigned char pixels[16] = {255, 128, 64, 255, 255, 128, 64, 255,
                                    255, 128, 64, 255, 255, 128, 64, 255};
  // The material says "Square.PNG"; the file on disk is lower case.
  ASSERT_TRUE(stbi_write_png((dir / "square.png").c_str(), 2, 2, 4, pixels, 8));

  ID3DXMesh* mesh = nullptr;
  ID3DXBuffer* materials = nullptr;
  DWORD count = 0;
  ASSERT_EQ(D3DXLoadMeshFromXA((dir / "square.x").c_str(), D3DXMESH_MANAGED, device_, nullptr, &materials,
                               nullptr, &count, &mesh),
            D3D_OK);
  ASSERT_EQ(count, 1u);
  D3DXMATERIAL* m = static_cast<D3DXMATERIAL*>(materials->GetBufferPointer());
  D3DMATERIAL9 material = m[0].MatD3D;
  material.Ambient = material.Diffuse;  // as the static meshes do after loading
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(D3DXCreateTextureFromFileA(device_, (dir / m[0].pTextureFilename).c_str(), &texture), D3D_OK);

  // The game's light: directional, straight down, diffuse 1, ambient 0.2.
  D3DLIGHT9 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
  light.Ambient = {0.2f, 0.2f, 0.2f, 0.0f};
  light.Direction = {0.0f, -1.0f, 0.0f};
  device_->SetLight(0, &light);
  device_->LightEnable(0, TRUE);
  device_->SetRenderState(D3DRS_LIGHTING, TRUE);
  device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  // Linear table fog in blue from 0 to 10: the square, 5 units away, is half fogged.
  device_->SetRenderState(D3DRS_FOGENABLE, TRUE);
  device_->SetRenderState(D3DRS_FOGCOLOR, 0xFF0000FF);
  device_->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
  device_->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_NONE);
  device_->SetRenderState(D3DRS_FOGSTART, platform::d3d9::FloatBits(0.0f));
  device_->SetRenderState(D3DRS_FOGEND, platform::d3d9::FloatBits(10.0f));

  D3DXMATRIX world, view, proj;
  D3DXMatrixIdentity(&world);
  const D3DXVECTOR3 eye(0.0f, 5.0f, 0.0f), at(0.0f, 0.0f, 0.0f), up(0.0f, 0.0f, 1.0f);
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  D3DXMatrixPerspectiveFovLH(&proj, D3DX_PI / 2, 4.0f / 3.0f, 1.0f, 100.0f);
  device_->SetTransform(D3DTS_WORLD, &world);
  device_->SetTransform(D3DTS_VIEW, &view);
  device_->SetTransform(D3DTS_PROJECTION, &proj);
  device_->SetMaterial(&material);
  device_->SetTexture(0, texture);
  ASSERT_EQ(mesh->DrawSubset(0), D3D_OK);

  // Lit: texture × (0.5 × 1 + 0.5 × 0.2) = (0.6, 0.3, 0.15); fogged halfway
  // toward blue: (0.3, 0.15, 0.575).
  const D3DCOLOR expected = 0xFF000000u | (77u << 16) | (38u << 8) | 147u;
  EXPECT_TRUE(gltest::NearColor(Pixel(400, 300), expected, 3));
  // The square covers ±60 pixels around the centre; outside stays cleared.
  EXPECT_TRUE(gltest::NearColor(Pixel(400 + 50, 300 - 50), expected, 3));
  EXPECT_TRUE(gltest::NearColor(Pixel(400 + 70, 300), 0xFF000000, 0));
  EXPECT_TRUE(gltest::NearColor(Pixel(10, 10), 0xFF000000, 0));

  // Seen from below the square is a back face and is culled.
  device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  const D3DXVECTOR3 below(0.0f, -5.0f, 0.0f);
  D3DXMatrixLookAtLH(&view, &below, &at, &up);
  device_->SetTransform(D3DTS_VIEW, &view);
  ASSERT_EQ(mesh->DrawSubset(0), D3D_OK);
  EXPECT_TRUE(gltest::NearColor(Pixel(400, 300), 0xFF000000, 0));

  device_->SetTexture(0, nullptr);
  texture->Release();
  materials->Release();
  mesh->Release();
  fs::remove_all(dir);
}

}  // namespace
