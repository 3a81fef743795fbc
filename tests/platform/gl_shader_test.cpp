// Vertex shaders on the OpenGL device: what an assembled shader writes
// reaches the fixed-function pixel stages that read it.
#include <gtest/gtest.h>

#include <d3dx9.h>

#include "platform/gl_test_device.h"

namespace {

class GlShaderTest : public gltest::GlDeviceTest {};

// A shader that passes clip-space positions, colours and texture
// coordinates through, drawing a quad over the whole target whose left half
// samples a red texel and its right half a green one.
TEST_F(GlShaderTest, ATexturedDrawThroughAVertexShaderShowsItsTexture) {
  const char text[] =
      "vs_1_1\ndcl_position v0\ndcl_color v1\ndcl_texcoord v2\n"
      "mov oPos, v0\nmov oD0, v1\nmov oT0, v2\n";
  ID3DXBuffer* code = nullptr;
  ASSERT_EQ(D3DXAssembleShader(text, sizeof text - 1, nullptr, nullptr, 0, &code, nullptr), D3D_OK);
  IDirect3DVertexShader9* vs = nullptr;
  ASSERT_EQ(device_->CreateVertexShader(static_cast<const DWORD*>(code->GetBufferPointer()), &vs), D3D_OK);
  code->Release();

  IDirect3DTexture9* tex = MakeTexture(2, 1, [](UINT x, UINT) { return x ? 0xFF00FF00u : 0xFFFF0000u; });
  device_->SetTexture(0, tex);
  device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
  device_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  struct V {
    float x, y, z;
    D3DCOLOR c;
    float u, v;
  } quad[4] = {{-1, -1, 0.5f, 0xFFFFFFFF, 0, 1},
               {-1, 1, 0.5f, 0xFFFFFFFF, 0, 0},
               {1, -1, 0.5f, 0xFFFFFFFF, 1, 1},
               {1, 1, 0.5f, 0xFFFFFFFF, 1, 0}};
  device_->SetFVF(gltest::kQuadFvf);
  device_->SetVertexShader(vs);
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V)), D3D_OK);
  device_->SetVertexShader(nullptr);
  device_->SetTexture(0, nullptr);

  EXPECT_TRUE(gltest::NearColor(Pixel(200, 300), 0xFFFF0000));
  EXPECT_TRUE(gltest::NearColor(Pixel(600, 300), 0xFF00FF00));
  vs->Release();
  tex->Release();
}

}  // namespace
