// ID3DXSprite and ID3DXFont on the null device: where sprite texels land,
// the state a sprite bracket sets and puts back, nesting, the persistent
// transform, and what text drawing records.
#include <cmath>
#include <string>

#include "d3d9_test_device.h"
#include "d3dx9/font.h"

namespace {

using d3d9test::DeviceTest;
using d3d9test::QuadVertex;
using platform::d3d9::BackendIdOf;

D3DXMATRIX Translation(float x, float y) {
  D3DXMATRIX m(d3d9test::Matrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, 0, 1));
  return m;
}

D3DXMATRIX Scaling(float x, float y) {
  D3DXMATRIX m(d3d9test::Matrix(x, 0, 0, 0, 0, y, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
  return m;
}

class SpriteTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    ASSERT_EQ(D3DXCreateSprite(device_, &sprite_), S_OK);
    ASSERT_EQ(device_->BeginScene(), D3D_OK);
  }
  void TearDown() override {
    for (IDirect3DTexture9* t : textures_) t->Release();
    device_->EndScene();
    sprite_->Release();
    DeviceTest::TearDown();
  }
  IDirect3DTexture9* Texture(UINT w, UINT h) {
    IDirect3DTexture9* t = nullptr;
    EXPECT_EQ(device_->CreateTexture(w, h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
    textures_.push_back(t);
    return t;
  }
  DWORD RenderState(D3DRENDERSTATETYPE s) {
    DWORD v = 0;
    device_->GetRenderState(s, &v);
    return v;
  }
  ID3DXSprite* sprite_ = nullptr;
  std::vector<IDirect3DTexture9*> textures_;
};

struct PlacementCase {
  const char* name;
  UINT texW, texH;
  bool useRect;
  RECT rect;
  bool useCenter;
  D3DXVECTOR3 center;
  bool usePosition;
  D3DXVECTOR3 position;
  D3DXMATRIX transform;
  float x0, y0, x1, y1;  // expected top-left and bottom-right corners
  float u0, v0, u1, v1;
};

TEST_F(SpriteTest, ATexelLandsAtItsOffsetMinusCentrePlusPositionTimesTheTransform) {
  const PlacementCase cases[] = {
      // The fade: a whole texture stretched by Scaling(800, 600, 1).
      {"fade", 1, 1, false, {}, false, {}, false, {}, Scaling(800, 600), 0, 0, 800, 600, 0, 0, 1, 1},
      // Untransformed: corners on whole pixels.
      {"plain",
       64,
       32,
       false,
       {},
       false,
       {},
       true,
       {10, 20, 0},
       Translation(0, 0),
       10,
       20,
       74,
       52,
       0,
       0,
       1,
       1},
      // The position is added before the transform.
      {"rect",
       16,
       16,
       true,
       {2, 3, 10, 7},
       true,
       {4, 2, 0},
       true,
       {100, 50, 0},
       Translation(5, 5),
       101,
       53,
       109,
       57,
       2 / 16.0f,
       3 / 16.0f,
       10 / 16.0f,
       7 / 16.0f},
      // Centre and position that cancel, then scaled about the origin.
      {"cancel",
       32,
       32,
       true,
       {0, 0, 32, 16},
       true,
       {300, 200, 1},
       true,
       {300, 200, 1},
       Scaling(2, 3),
       0,
       0,
       64,
       48,
       0,
       0,
       1,
       0.5f},
  };
  for (const PlacementCase& c : cases) {
    SCOPED_TRACE(c.name);
    IDirect3DTexture9* t = Texture(c.texW, c.texH);
    log_->Clear();
    ASSERT_EQ(sprite_->Begin(D3DXSPRITE_ALPHABLEND), S_OK);
    sprite_->SetTransform(&c.transform);
    ASSERT_EQ(sprite_->Draw(t, c.useRect ? &c.rect : nullptr, c.useCenter ? &c.center : nullptr,
                            c.usePosition ? &c.position : nullptr, 0x80FF8040),
              S_OK);
    ASSERT_EQ(sprite_->End(), S_OK);
    ASSERT_EQ(log_->draws.size(), 1u);
    const auto& d = log_->draws[0];
    EXPECT_EQ(d.fvf, 0x142u);
    EXPECT_EQ(d.primitiveCount, 2u);
    EXPECT_EQ(d.texture0, BackendIdOf(t));
    ASSERT_EQ(d.vertexCount, 4u);
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
    for (UINT i = 0; i < 4; ++i) {
      const QuadVertex v = d.Vertex<QuadVertex>(i);
      EXPECT_EQ(v.color, 0x80FF8040u);
      minX = std::min(minX, v.x);
      minY = std::min(minY, v.y);
      maxX = std::max(maxX, v.x);
      maxY = std::max(maxY, v.y);
      if (v.x == minX && v.y == minY) {
        EXPECT_FLOAT_EQ(v.u, c.u0);
        EXPECT_FLOAT_EQ(v.v, c.v0);
      }
    }
    EXPECT_FLOAT_EQ(minX, c.x0);
    EXPECT_FLOAT_EQ(minY, c.y0);
    EXPECT_FLOAT_EQ(maxX, c.x1);
    EXPECT_FLOAT_EQ(maxY, c.y1);
    const QuadVertex last = d.Vertex<QuadVertex>(3);
    EXPECT_FLOAT_EQ(last.u, c.u1);
    EXPECT_FLOAT_EQ(last.v, c.v1);
  }
}

TEST_F(SpriteTest, ScreenSpaceMapsViewportPixelsTopLeftDown) {
  IDirect3DTexture9* t = Texture(4, 4);
  sprite_->Begin(D3DXSPRITE_ALPHABLEND);
  sprite_->Draw(t, nullptr, nullptr, nullptr, 0xFFFFFFFF);
  sprite_->End();
  ASSERT_EQ(log_->draws.size(), 1u);
  const auto& d = log_->draws[0];
  EXPECT_TRUE(d3d9test::SameMatrix(d.world, platform::d3d9::IdentityMatrix()));
  EXPECT_TRUE(d3d9test::SameMatrix(d.view, platform::d3d9::IdentityMatrix()));
  // Pixel (x, y) of the 800 x 600 viewport in clip space.
  const auto clip = [&](float x, float y) {
    const D3DMATRIX& p = d.projection;
    return std::pair<float, float>{x * p._11 + y * p._21 + p._41, x * p._12 + y * p._22 + p._42};
  };
  EXPECT_FLOAT_EQ(clip(0, 0).first, -1.0f);
  EXPECT_FLOAT_EQ(clip(0, 0).second, 1.0f);
  EXPECT_FLOAT_EQ(clip(800, 600).first, 1.0f);
  EXPECT_FLOAT_EQ(clip(800, 600).second, -1.0f);
  EXPECT_FLOAT_EQ(clip(400, 300).first, 0.0f);
}

TEST_F(SpriteTest, BeginSetsTheSpriteStateAndEndPutsBackEvenWhatChangedInside) {
  IDirect3DTexture9* t = Texture(8, 8);
  // The game's defaults before the 2-D pass.
  device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVDESTCOLOR);
  device_->SetRenderState(D3DRS_FOGENABLE, TRUE);
  device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
  const D3DMATRIX view = d3d9test::Matrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 9, 1);
  device_->SetTransform(D3DTS_VIEW, &view);
  IDirect3DTexture9* bound = Texture(2, 2);
  device_->SetTexture(0, bound);
  device_->SetFVF(0x104);

  ASSERT_EQ(sprite_->Begin(D3DXSPRITE_ALPHABLEND), S_OK);
  sprite_->Draw(t, nullptr, nullptr, nullptr, 0xFFFFFFFF);
  sprite_->Flush();
  ASSERT_EQ(log_->draws.size(), 1u);
  const auto& d = log_->draws[0];
  struct Expect {
    D3DRENDERSTATETYPE state;
    DWORD value;
  };
  for (const Expect& e :
       {Expect{D3DRS_ALPHABLENDENABLE, TRUE}, Expect{D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
        Expect{D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA}, Expect{D3DRS_ALPHATESTENABLE, TRUE},
        Expect{D3DRS_ALPHAFUNC, D3DCMP_GREATER}, Expect{D3DRS_ALPHAREF, 0},
        Expect{D3DRS_CULLMODE, D3DCULL_NONE}, Expect{D3DRS_LIGHTING, FALSE}, Expect{D3DRS_FOGENABLE, FALSE},
        Expect{D3DRS_VERTEXBLEND, D3DVBF_DISABLE}, Expect{D3DRS_BLENDOP, D3DBLENDOP_ADD}}) {
    EXPECT_EQ(d.RenderState(e.state), e.value) << "render state " << e.state;
  }
  EXPECT_EQ(d.stageStates[0][D3DTSS_COLOROP], static_cast<DWORD>(D3DTOP_MODULATE));
  EXPECT_EQ(d.stageStates[0][D3DTSS_COLORARG1], static_cast<DWORD>(D3DTA_TEXTURE));
  EXPECT_EQ(d.stageStates[0][D3DTSS_COLORARG2], static_cast<DWORD>(D3DTA_DIFFUSE));
  EXPECT_EQ(d.stageStates[0][D3DTSS_ALPHAOP], static_cast<DWORD>(D3DTOP_MODULATE));
  EXPECT_EQ(d.stageStates[0][D3DTSS_ALPHAARG1], static_cast<DWORD>(D3DTA_TEXTURE));
  EXPECT_EQ(d.stageStates[0][D3DTSS_ALPHAARG2], static_cast<DWORD>(D3DTA_DIFFUSE));
  EXPECT_EQ(d.stageStates[1][D3DTSS_COLOROP], static_cast<DWORD>(D3DTOP_DISABLE));
  EXPECT_EQ(d.samplerStates0[D3DSAMP_ADDRESSU], static_cast<DWORD>(D3DTADDRESS_CLAMP));
  EXPECT_EQ(d.samplerStates0[D3DSAMP_ADDRESSV], static_cast<DWORD>(D3DTADDRESS_CLAMP));
  EXPECT_EQ(d.samplerStates0[D3DSAMP_MINFILTER], static_cast<DWORD>(D3DTEXF_LINEAR));
  EXPECT_EQ(d.samplerStates0[D3DSAMP_MAGFILTER], static_cast<DWORD>(D3DTEXF_LINEAR));

  // Changed by the caller inside the bracket: undone by End as well.
  device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
  ASSERT_EQ(sprite_->End(), S_OK);

  EXPECT_EQ(RenderState(D3DRS_SRCBLEND), static_cast<DWORD>(D3DBLEND_SRCALPHA));
  EXPECT_EQ(RenderState(D3DRS_DESTBLEND), static_cast<DWORD>(D3DBLEND_INVDESTCOLOR));
  EXPECT_EQ(RenderState(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CCW));
  EXPECT_EQ(RenderState(D3DRS_FOGENABLE), static_cast<DWORD>(TRUE));
  EXPECT_EQ(RenderState(D3DRS_LIGHTING), static_cast<DWORD>(TRUE));
  EXPECT_EQ(RenderState(D3DRS_ALPHATESTENABLE), static_cast<DWORD>(FALSE));
  DWORD v = 0;
  device_->GetSamplerState(0, D3DSAMP_ADDRESSU, &v);
  EXPECT_EQ(v, static_cast<DWORD>(D3DTADDRESS_WRAP));
  device_->GetTextureStageState(1, D3DTSS_COLOROP, &v);
  EXPECT_EQ(v, static_cast<DWORD>(D3DTOP_MODULATE));
  D3DMATRIX m;
  device_->GetTransform(D3DTS_VIEW, &m);
  EXPECT_TRUE(d3d9test::SameMatrix(m, view));
  IDirect3DBaseTexture9* now = nullptr;
  device_->GetTexture(0, &now);
  EXPECT_EQ(now, bound);
  if (now) now->Release();
  device_->GetFVF(&v);
  EXPECT_EQ(v, 0x104u);
}

TEST_F(SpriteTest, AStateChangeBetweenDrawsTakesEffectForTheLaterSpriteOnly) {
  IDirect3DTexture9* t = Texture(8, 8);
  IDirect3DTexture9* other = Texture(8, 8);
  sprite_->Begin(D3DXSPRITE_ALPHABLEND);
  // Two sprites of one texture and no change between: one draw.
  sprite_->Draw(t, nullptr, nullptr, nullptr, 0xFFFFFFFF);
  sprite_->Draw(t, nullptr, nullptr, nullptr, 0xFFFFFFFF);
  // The layout pass: additive blending for the next node only.
  device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  sprite_->Draw(t, nullptr, nullptr, nullptr, 0xFFFFFFFF);
  device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  sprite_->Draw(t, nullptr, nullptr, nullptr, 0xFFFFFFFF);
  // Setting a state to what it already is changes nothing.
  device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  sprite_->Draw(t, nullptr, nullptr, nullptr, 0xFFFFFFFF);
  // Another texture starts another draw.
  sprite_->Draw(other, nullptr, nullptr, nullptr, 0xFFFFFFFF);
  sprite_->End();

  ASSERT_EQ(log_->draws.size(), 4u);
  EXPECT_EQ(log_->draws[0].primitiveCount, 4u);
  EXPECT_EQ(log_->draws[0].RenderState(D3DRS_DESTBLEND), static_cast<DWORD>(D3DBLEND_INVSRCALPHA));
  EXPECT_EQ(log_->draws[1].primitiveCount, 2u);
  EXPECT_EQ(log_->draws[1].RenderState(D3DRS_DESTBLEND), static_cast<DWORD>(D3DBLEND_ONE));
  EXPECT_EQ(log_->draws[2].primitiveCount, 4u);
  EXPECT_EQ(log_->draws[2].RenderState(D3DRS_DESTBLEND), static_cast<DWORD>(D3DBLEND_INVSRCALPHA));
  EXPECT_EQ(log_->draws[3].texture0, BackendIdOf(other));
}

TEST_F(SpriteTest, GeometryDrawnInsideTheBracketKeepsItsOwnTextureAndFormat) {
  IDirect3DTexture9* spriteTexture = Texture(8, 8);
  IDirect3DTexture9* quadTexture = Texture(4, 4);
  sprite_->Begin(D3DXSPRITE_ALPHABLEND);
  device_->SetTexture(0, quadTexture);
  device_->SetFVF(0x142);
  sprite_->Draw(spriteTexture, nullptr, nullptr, nullptr, 0xFFFFFFFF);
  const QuadVertex quad[4] = {};
  device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(QuadVertex));
  sprite_->End();
  ASSERT_EQ(log_->draws.size(), 2u);
  EXPECT_EQ(log_->draws[0].texture0, BackendIdOf(spriteTexture));
  EXPECT_EQ(log_->draws[1].texture0, BackendIdOf(quadTexture));
  EXPECT_TRUE(log_->draws[1].indices.empty());
}

TEST_F(SpriteTest, ANullTextureDrawsNothingAndDrawingNeedsABracket) {
  IDirect3DTexture9* t = Texture(8, 8);
  EXPECT_EQ(sprite_->Draw(t, nullptr, nullptr, nullptr, 0xFFFFFFFF), D3DERR_INVALIDCALL);
  EXPECT_EQ(sprite_->End(), D3DERR_INVALIDCALL);
  EXPECT_EQ(sprite_->Flush(), D3DERR_INVALIDCALL);
  sprite_->Begin(D3DXSPRITE_ALPHABLEND);
  EXPECT_EQ(sprite_->Draw(nullptr, nullptr, nullptr, nullptr, 0xFFFFFFFF), D3DERR_INVALIDCALL);
  sprite_->End();
  EXPECT_TRUE(log_->draws.empty());
}

TEST_F(SpriteTest, NestedBracketsRestoreOnlyAtTheOutermostEnd) {
  IDirect3DTexture9* t = Texture(8, 8);
  ASSERT_EQ(sprite_->Begin(D3DXSPRITE_ALPHABLEND), S_OK);
  sprite_->Draw(t, nullptr, nullptr, nullptr, 0xFFFFFFFF);
  // The text drawer's own bracket inside the battle's.
  ASSERT_EQ(sprite_->Begin(D3DXSPRITE_ALPHABLEND), S_OK);
  sprite_->Draw(t, nullptr, nullptr, nullptr, 0xFFFFFFFF);
  ASSERT_EQ(sprite_->End(), S_OK);
  EXPECT_EQ(RenderState(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_NONE));
  // The drawing after it (the HUD, the fade) still goes out.
  sprite_->Draw(t, nullptr, nullptr, nullptr, 0xFFFFFFFF);
  ASSERT_EQ(sprite_->End(), S_OK);
  EXPECT_EQ(RenderState(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CCW));
  ASSERT_EQ(log_->draws.size(), 1u);
  EXPECT_EQ(log_->draws[0].primitiveCount, 6u);
  EXPECT_EQ(log_->draws[0].RenderState(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_NONE));
}

TEST_F(SpriteTest, TheTransformPersistsAcrossEndAndBegin) {
  IDirect3DTexture9* t = Texture(1, 1);
  const D3DXMATRIX fade = Scaling(800, 600);
  sprite_->Begin(D3DXSPRITE_ALPHABLEND);
  sprite_->SetTransform(&fade);
  sprite_->Draw(t, nullptr, nullptr, nullptr, 0xFFFFFFFF);
  sprite_->End();
  device_->EndScene();
  device_->Present(nullptr, nullptr, nullptr, nullptr);
  device_->BeginScene();
  log_->Clear();
  sprite_->Begin(D3DXSPRITE_ALPHABLEND);
  D3DXMATRIX got;
  sprite_->GetTransform(&got);
  EXPECT_TRUE(d3d9test::SameMatrix(got, fade));
  sprite_->Draw(t, nullptr, nullptr, nullptr, 0xFFFFFFFF);
  sprite_->End();
  ASSERT_EQ(log_->draws.size(), 1u);
  EXPECT_FLOAT_EQ(log_->draws[0].Vertex<QuadVertex>(3).x, 800.0f);
  EXPECT_FLOAT_EQ(log_->draws[0].Vertex<QuadVertex>(3).y, 600.0f);
}

TEST_F(DeviceTest, TheGameReleasesTheDeviceBeforeItsSpriteAndFonts) {
  ID3DXSprite* sprite = nullptr;
  ID3DXFont* font = nullptr;
  ASSERT_EQ(D3DXCreateSprite(device_, &sprite), S_OK);
  ASSERT_EQ(D3DXCreateFontA(device_, 12, 0, 0, 1, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, DEFAULT_QUALITY,
                            DEFAULT_PITCH | FF_DONTCARE, "Arial", &font),
            S_OK);
  IDirect3DDevice9* owner = nullptr;
  ASSERT_EQ(sprite->GetDevice(&owner), S_OK);
  EXPECT_EQ(owner, device_);
  owner->Release();
  device_->Release();
  device_ = nullptr;
  d3d_->Release();
  d3d_ = nullptr;
  EXPECT_EQ(sprite->Release(), 0u);
  EXPECT_EQ(font->Release(), 0u);
}

// ---------------------------------------------------------------- fonts

class FontTest : public SpriteTest {
 protected:
  void SetUp() override {
    SpriteTest::SetUp();
    // "ＭＳ Ｐゴシック" in CP932.
    ASSERT_EQ(D3DXCreateFontA(device_, 12, 0, FW_DONTCARE, 1, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                              DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                              "\x82\x6c\x82\x72\x20\x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e", &font_),
              S_OK);
  }
  void TearDown() override {
    font_->Release();
    SpriteTest::TearDown();
  }
  ID3DXFont* font_ = nullptr;
};

TEST_F(FontTest, KeepsItsDescription) {
  D3DXFONT_DESCA desc{};
  ASSERT_EQ(font_->GetDescA(&desc), S_OK);
  EXPECT_EQ(desc.Height, 12);
  EXPECT_EQ(desc.MipLevels, 1u);
  EXPECT_EQ(desc.CharSet, DEFAULT_CHARSET);
  EXPECT_STREQ(desc.FaceName, "\x82\x6c\x82\x72\x20\x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e");
  D3DXFONT_DESCW wide{};
  ASSERT_EQ(font_->GetDescW(&wide), S_OK);
  EXPECT_EQ(wide.FaceName[0], static_cast<WCHAR>(0xFF2D));  // full-width M
  TEXTMETRICA tm{};
  EXPECT_TRUE(font_->GetTextMetricsA(&tm));
  EXPECT_EQ(tm.tmHeight, 12);
}

TEST_F(FontTest, DrawTextRecordsTheDrawAndReturnsTheTextHeight) {
  const D3DXMATRIX at = Translation(0, 85);
  sprite_->Begin(D3DXSPRITE_ALPHABLEND);
  sprite_->SetTransform(&at);
  RECT r = {0, 0, 30, 0};
  const char* text = "60 fps \n12\n3";
  EXPECT_EQ(font_->DrawTextA(sprite_, text, -1, &r, DT_NOCLIP, 0xFFFFFFFF), 36);
  // CP932 bytes stay as they are; a count limits the text.
  const char* line = "P\x82\xa0\x82\xa2";
  EXPECT_EQ(font_->DrawTextA(sprite_, line, 3, &r, DT_NOCLIP, 0xFFFF00FF), 12);
  sprite_->End();
  EXPECT_EQ(font_->DrawTextA(nullptr, "x", -1, &r, DT_NOCLIP, 0xFF000000), 12);
  EXPECT_EQ(font_->DrawTextA(sprite_, "", -1, &r, DT_NOCLIP, 0xFF000000), 0);

  const auto* draws = platform::d3dx9::TextDrawsOf(font_);
  ASSERT_NE(draws, nullptr);
  ASSERT_EQ(draws->size(), 3u);
  const auto& first = (*draws)[0];
  EXPECT_EQ(first.text, text);
  EXPECT_EQ(first.rect.right, 30);
  EXPECT_EQ(first.format, static_cast<DWORD>(DT_NOCLIP));
  EXPECT_EQ(first.color, 0xFFFFFFFFu);
  EXPECT_TRUE(first.throughSprite);
  EXPECT_TRUE(d3d9test::SameMatrix(first.transform, at));
  EXPECT_EQ(first.height, 36);
  EXPECT_EQ((*draws)[1].text, std::string("P\x82\xa0"));
  EXPECT_FALSE((*draws)[2].throughSprite);
  EXPECT_TRUE(d3d9test::SameMatrix((*draws)[2].transform, platform::d3d9::IdentityMatrix()));

  // Measuring draws nothing.
  RECT measure = {15, 448, 15, 448};
  EXPECT_EQ(font_->DrawTextA(nullptr, "ab\ncd", -1, &measure, DT_CALCRECT, 0), 24);
  EXPECT_EQ(measure.bottom, 448 + 24);
  EXPECT_GT(measure.right, 15);
  EXPECT_EQ(draws->size(), 3u);
  platform::d3dx9::ClearTextDraws(font_);
  EXPECT_TRUE(draws->empty());
}

}  // namespace
