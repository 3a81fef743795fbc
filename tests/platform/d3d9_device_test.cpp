// The Direct3D 9 runtime object and device on the null backend: creation,
// the default state, render targets and viewports, clears, draws, present.
#include <cstring>
#include <vector>

#include "d3d9/device.h"
#include "d3d9_test_device.h"

namespace {

using d3d9test::DeviceTest;
using d3d9test::QuadVertex;
using platform::d3d9::BackendIdOf;
using platform::d3d9::TargetOf;

class D3d9Runtime : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Switches s;
    s.device = platform::DeviceKind::Null;
    platform::SetSwitchesForTest(s);
    d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d_, nullptr);
  }
  void TearDown() override {
    platform::d3d9::SetDeviceCreationHookForTest(nullptr);
    if (d3d_) d3d_->Release();
    platform::SetSwitchesForTest(platform::Switches());
  }
  IDirect3D9* d3d_ = nullptr;
};

TEST(D3d9Create, OnlySdkVersion32MakesARuntime) {
  EXPECT_EQ(Direct3DCreate9(31), nullptr);
  EXPECT_EQ(Direct3DCreate9(33), nullptr);
  IDirect3D9* d3d = Direct3DCreate9(32);
  ASSERT_NE(d3d, nullptr);
  EXPECT_EQ(d3d->Release(), 0u);
}

TEST_F(D3d9Runtime, ReportsTheDesktopModeAndTheCapsTheGameReads) {
  EXPECT_EQ(d3d_->GetAdapterCount(), 1u);
  D3DDISPLAYMODE mode{};
  ASSERT_EQ(d3d_->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode), D3D_OK);
  EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
  EXPECT_EQ(mode.Width, 800u);
  EXPECT_EQ(mode.Height, 600u);
  EXPECT_EQ(mode.RefreshRate, 60u);

  D3DCAPS9 caps{};
  ASSERT_EQ(d3d_->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps), D3D_OK);
  EXPECT_EQ(caps.MaxVertexBlendMatrices, 4u);
  EXPECT_EQ(caps.MaxVertexBlendMatrixIndex, 255u);
  EXPECT_EQ(caps.VertexShaderVersion, D3DVS_VERSION(2, 0));
  EXPECT_GE(caps.VertexShaderVersion, static_cast<DWORD>(D3DVS_VERSION(1, 1)));
  EXPECT_GE(caps.MaxTextureWidth, 1024u);
  EXPECT_GE(caps.MaxActiveLights, 1u);
}

TEST_F(D3d9Runtime, CreateDeviceWritesTheBackBufferBackIntoThePresentParameters) {
  D3DPRESENT_PARAMETERS pp = d3d9test::WindowlessParameters(640, 480);
  pp.BackBufferCount = 0;
  pp.BackBufferFormat = D3DFMT_UNKNOWN;  // windowed: the desktop's format
  IDirect3DDevice9* device = nullptr;
  ASSERT_EQ(d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
                               D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device),
            D3D_OK);
  EXPECT_EQ(pp.BackBufferWidth, 640u);
  EXPECT_EQ(pp.BackBufferHeight, 480u);
  EXPECT_EQ(pp.BackBufferCount, 1u);
  EXPECT_EQ(pp.BackBufferFormat, D3DFMT_X8R8G8B8);

  IDirect3DSurface9* back = nullptr;
  ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  D3DSURFACE_DESC desc{};
  back->GetDesc(&desc);
  EXPECT_EQ(desc.Width, 640u);
  EXPECT_EQ(desc.Height, 480u);
  back->Release();
  D3DVIEWPORT9 vp{};
  device->GetViewport(&vp);
  EXPECT_EQ(vp.Width, 640u);
  EXPECT_EQ(vp.Height, 480u);
  device->Release();
}

LRESULT CALLBACK PlainProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(hWnd, message, wParam, lParam);
}

TEST_F(D3d9Runtime, AWindowedZeroSizeTakesTheWindowsClientArea) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = PlainProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "d3d9_device_test";
  ASSERT_NE(RegisterClassA(&wc), 0);
  // A popup's outer size is its client size.
  HWND window = CreateWindowExA(0, "d3d9_device_test", "test", WS_POPUP, 0, 0, 720, 405, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  RECT client{};
  ASSERT_TRUE(GetClientRect(window, &client));

  D3DPRESENT_PARAMETERS pp = d3d9test::WindowlessParameters(0, 0);
  pp.hDeviceWindow = window;
  IDirect3DDevice9* device = nullptr;
  ASSERT_EQ(d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                               D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device),
            D3D_OK);
  EXPECT_EQ(pp.BackBufferWidth, static_cast<UINT>(client.right - client.left));
  EXPECT_EQ(pp.BackBufferHeight, static_cast<UINT>(client.bottom - client.top));
  EXPECT_EQ(pp.BackBufferWidth, 720u);
  EXPECT_EQ(pp.BackBufferHeight, 405u);
  device->Release();
  DestroyWindow(window);
  UnregisterClassA("d3d9_device_test", GetModuleHandleA(nullptr));
}

TEST_F(D3d9Runtime, AWindowedZeroSizeWithoutAWindowFails) {
  D3DPRESENT_PARAMETERS pp = d3d9test::WindowlessParameters(0, 0);
  IDirect3DDevice9* device = reinterpret_cast<IDirect3DDevice9*>(0x1);
  EXPECT_EQ(d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
                               D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(device, nullptr);
}

// The game's three tries: HAL with hardware, HAL with software, then REF.
struct Try {
  D3DDEVTYPE type;
  DWORD flags;
};
constexpr Try kTries[] = {{D3DDEVTYPE_HAL, D3DCREATE_HARDWARE_VERTEXPROCESSING},
                          {D3DDEVTYPE_HAL, D3DCREATE_SOFTWARE_VERTEXPROCESSING},
                          {D3DDEVTYPE_REF, D3DCREATE_SOFTWARE_VERTEXPROCESSING}};

TEST_F(D3d9Runtime, EveryTryOfTheGameSucceedsOnTheNullBackend) {
  for (const Try& t : kTries) {
    D3DPRESENT_PARAMETERS pp = d3d9test::WindowlessParameters();
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(d3d_->CreateDevice(D3DADAPTER_DEFAULT, t.type, nullptr, t.flags, &pp, &device), D3D_OK);
    D3DDEVICE_CREATION_PARAMETERS cp{};
    device->GetCreationParameters(&cp);
    EXPECT_EQ(cp.DeviceType, t.type);
    EXPECT_EQ(cp.BehaviorFlags, t.flags);
    device->Release();
  }
}

TEST_F(D3d9Runtime, TheTestHookDecidesWhichTriesFail) {
  std::vector<D3DDEVTYPE> asked;
  platform::d3d9::SetDeviceCreationHookForTest([&](D3DDEVTYPE type, DWORD) {
    asked.push_back(type);
    return type == D3DDEVTYPE_REF;
  });
  HRESULT hr = E_FAIL;
  IDirect3DDevice9* device = nullptr;
  int succeeded = -1;
  for (int i = 0; i < 3 && FAILED(hr); ++i) {
    D3DPRESENT_PARAMETERS pp = d3d9test::WindowlessParameters();
    hr = d3d_->CreateDevice(D3DADAPTER_DEFAULT, kTries[i].type, nullptr, kTries[i].flags, &pp, &device);
    if (SUCCEEDED(hr)) succeeded = i;
  }
  EXPECT_EQ(succeeded, 2);
  EXPECT_EQ(asked.size(), 3u);
  ASSERT_NE(device, nullptr);
  device->Release();

  platform::d3d9::SetDeviceCreationHookForTest([](D3DDEVTYPE, DWORD) { return false; });
  for (const Try& t : kTries) {
    D3DPRESENT_PARAMETERS pp = d3d9test::WindowlessParameters();
    device = nullptr;
    EXPECT_TRUE(FAILED(d3d_->CreateDevice(D3DADAPTER_DEFAULT, t.type, nullptr, t.flags, &pp, &device)));
    EXPECT_EQ(device, nullptr);
  }
}

// ---------------------------------------------------------------- defaults

struct RenderStateDefault {
  D3DRENDERSTATETYPE state;
  DWORD value;
};

TEST_F(DeviceTest, StartsInTheDocumentedDefaultState) {
  const RenderStateDefault defaults[] = {
      {D3DRS_ZENABLE, D3DZB_TRUE},  // with an automatic depth buffer
      {D3DRS_ZWRITEENABLE, TRUE},
      {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
      {D3DRS_CULLMODE, D3DCULL_CCW},
      {D3DRS_LIGHTING, TRUE},
      {D3DRS_ALPHABLENDENABLE, FALSE},
      {D3DRS_SRCBLEND, D3DBLEND_ONE},
      {D3DRS_DESTBLEND, D3DBLEND_ZERO},
      {D3DRS_BLENDOP, D3DBLENDOP_ADD},
      {D3DRS_SEPARATEALPHABLENDENABLE, FALSE},
      {D3DRS_ALPHATESTENABLE, FALSE},
      {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},
      {D3DRS_FOGENABLE, FALSE},
      {D3DRS_FOGTABLEMODE, D3DFOG_NONE},
      {D3DRS_FOGVERTEXMODE, D3DFOG_NONE},
      {D3DRS_FOGEND, platform::d3d9::FloatBits(1.0f)},
      {D3DRS_SPECULARENABLE, FALSE},
      {D3DRS_AMBIENT, 0},
      {D3DRS_COLORVERTEX, TRUE},
      {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
      {D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL},
      {D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL},
      {D3DRS_NORMALIZENORMALS, FALSE},
      {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
      {D3DRS_FILLMODE, D3DFILL_SOLID},
      {D3DRS_CLIPPING, TRUE},
      {D3DRS_LOCALVIEWER, TRUE},
      {D3DRS_DITHERENABLE, FALSE},
      {D3DRS_COLORWRITEENABLE, 0xF},
      {D3DRS_VERTEXBLEND, D3DVBF_DISABLE},
      {D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE},
      {D3DRS_STENCILENABLE, FALSE},
      {D3DRS_SCISSORTESTENABLE, FALSE},
  };
  for (const auto& d : defaults) {
    DWORD v = 0xDEADBEEF;
    ASSERT_EQ(device_->GetRenderState(d.state, &v), D3D_OK);
    EXPECT_EQ(v, d.value) << "render state " << d.state;
  }

  struct StageDefault {
    DWORD stage;
    D3DTEXTURESTAGESTATETYPE type;
    DWORD value;
  };
  const StageDefault stages[] = {{0, D3DTSS_COLOROP, D3DTOP_MODULATE},
                                 {0, D3DTSS_COLORARG1, D3DTA_TEXTURE},
                                 {0, D3DTSS_COLORARG2, D3DTA_CURRENT},
                                 {0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},
                                 {0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
                                 {0, D3DTSS_ALPHAARG2, D3DTA_CURRENT},
                                 {1, D3DTSS_COLOROP, D3DTOP_DISABLE},
                                 {1, D3DTSS_ALPHAOP, D3DTOP_DISABLE},
                                 {2, D3DTSS_COLOROP, D3DTOP_DISABLE},
                                 {0, D3DTSS_TEXCOORDINDEX, 0},
                                 {3, D3DTSS_TEXCOORDINDEX, 3},
                                 {7, D3DTSS_TEXCOORDINDEX, 7},
                                 {0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE}};
  for (const auto& s : stages) {
    DWORD v = 0xDEADBEEF;
    ASSERT_EQ(device_->GetTextureStageState(s.stage, s.type, &v), D3D_OK);
    EXPECT_EQ(v, s.value) << "stage " << s.stage << " state " << s.type;
  }

  for (DWORD sampler : {0u, 1u, 15u, static_cast<DWORD>(D3DVERTEXTEXTURESAMPLER0)}) {
    DWORD u = 0, v = 0, mag = 0, min = 0, mip = 0xFF;
    device_->GetSamplerState(sampler, D3DSAMP_ADDRESSU, &u);
    device_->GetSamplerState(sampler, D3DSAMP_ADDRESSV, &v);
    device_->GetSamplerState(sampler, D3DSAMP_MAGFILTER, &mag);
    device_->GetSamplerState(sampler, D3DSAMP_MINFILTER, &min);
    device_->GetSamplerState(sampler, D3DSAMP_MIPFILTER, &mip);
    EXPECT_EQ(u, static_cast<DWORD>(D3DTADDRESS_WRAP));
    EXPECT_EQ(v, static_cast<DWORD>(D3DTADDRESS_WRAP));
    EXPECT_EQ(mag, static_cast<DWORD>(D3DTEXF_POINT));
    EXPECT_EQ(min, static_cast<DWORD>(D3DTEXF_POINT));
    EXPECT_EQ(mip, static_cast<DWORD>(D3DTEXF_NONE));
  }

  D3DVIEWPORT9 vp{};
  device_->GetViewport(&vp);
  EXPECT_EQ(vp.X, 0u);
  EXPECT_EQ(vp.Y, 0u);
  EXPECT_EQ(vp.Width, 800u);
  EXPECT_EQ(vp.Height, 600u);
  EXPECT_EQ(vp.MinZ, 0.0f);
  EXPECT_EQ(vp.MaxZ, 1.0f);

  D3DMATRIX m;
  for (D3DTRANSFORMSTATETYPE t : {D3DTS_WORLD, D3DTS_VIEW, D3DTS_PROJECTION, D3DTS_WORLDMATRIX(3)}) {
    device_->GetTransform(t, &m);
    EXPECT_TRUE(d3d9test::SameMatrix(m, platform::d3d9::IdentityMatrix()));
  }
  DWORD fvf = 1;
  device_->GetFVF(&fvf);
  EXPECT_EQ(fvf, 0u);
}

TEST_F(D3d9Runtime, WithoutAnAutomaticDepthBufferZEnableStartsFalse) {
  D3DPRESENT_PARAMETERS pp = d3d9test::WindowlessParameters();
  pp.EnableAutoDepthStencil = FALSE;
  IDirect3DDevice9* device = nullptr;
  ASSERT_EQ(d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
                               D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device),
            D3D_OK);
  DWORD z = 7;
  device->GetRenderState(D3DRS_ZENABLE, &z);
  EXPECT_EQ(z, static_cast<DWORD>(D3DZB_FALSE));
  IDirect3DSurface9* depth = reinterpret_cast<IDirect3DSurface9*>(0x1);
  EXPECT_EQ(device->GetDepthStencilSurface(&depth), D3DERR_NOTFOUND);
  EXPECT_EQ(depth, nullptr);
  device->Release();
}

// ---------------------------------------------------------------- targets and clears

class Targets : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    // The battle's off-screen pass: a 1024 render-target texture and depth.
    ASSERT_EQ(device_->CreateDepthStencilSurface(1024, 1024, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, FALSE,
                                                 &depth_, nullptr),
              D3D_OK);
    ASSERT_EQ(device_->CreateTexture(1024, 1024, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                     &texture_, nullptr),
              D3D_OK);
    ASSERT_EQ(texture_->GetSurfaceLevel(0, &surface_), D3D_OK);
  }
  void TearDown() override {
    surface_->Release();
    texture_->Release();
    depth_->Release();
    DeviceTest::TearDown();
  }
  IDirect3DSurface9* depth_ = nullptr;
  IDirect3DTexture9* texture_ = nullptr;
  IDirect3DSurface9* surface_ = nullptr;
};

TEST_F(Targets, SettingARenderTargetResetsTheViewportToTheWholeTarget) {
  IDirect3DSurface9* oldBack = nullptr;
  IDirect3DSurface9* oldDepth = nullptr;
  ASSERT_EQ(device_->GetRenderTarget(0, &oldBack), D3D_OK);
  ASSERT_EQ(device_->GetDepthStencilSurface(&oldDepth), D3D_OK);

  ASSERT_EQ(device_->SetRenderTarget(0, surface_), D3D_OK);
  ASSERT_EQ(device_->SetDepthStencilSurface(depth_), D3D_OK);
  D3DVIEWPORT9 vp{};
  device_->GetViewport(&vp);
  EXPECT_EQ(vp.Width, 1024u);
  EXPECT_EQ(vp.Height, 1024u);

  const D3DVIEWPORT9 corner = {0, 0, 800, 600, 0.0f, 1.0f};
  ASSERT_EQ(device_->SetViewport(&corner), D3D_OK);
  const D3DVIEWPORT9 outside = {300, 0, 800, 600, 0.0f, 1.0f};  // reaches x 1100 of 1024
  EXPECT_EQ(device_->SetViewport(&outside), D3DERR_INVALIDCALL);
  device_->GetViewport(&vp);
  EXPECT_EQ(vp.Width, 800u);

  // Back to the back buffer: the viewport is the back buffer's again.
  ASSERT_EQ(device_->SetRenderTarget(0, oldBack), D3D_OK);
  ASSERT_EQ(device_->SetDepthStencilSurface(oldDepth), D3D_OK);
  device_->GetViewport(&vp);
  EXPECT_EQ(vp.X, 0u);
  EXPECT_EQ(vp.Width, 800u);
  EXPECT_EQ(vp.Height, 600u);
  oldBack->Release();
  oldDepth->Release();
}

TEST_F(Targets, AClearCoversOnlyTheViewport) {
  device_->SetRenderTarget(0, surface_);
  device_->SetDepthStencilSurface(depth_);
  const D3DVIEWPORT9 corner = {0, 0, 800, 600, 0.0f, 1.0f};
  device_->SetViewport(&corner);
  log_->Clear();
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0), D3D_OK);
  ASSERT_EQ(log_->clears.size(), 1u);
  const auto& c = log_->clears[0];
  EXPECT_EQ(c.flags, static_cast<DWORD>(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER));
  EXPECT_EQ(c.color, 0xFF000000u);
  EXPECT_EQ(c.z, 1.0f);
  ASSERT_EQ(c.rects.size(), 1u);
  EXPECT_EQ(c.rects[0].left, 0);
  EXPECT_EQ(c.rects[0].top, 0);
  EXPECT_EQ(c.rects[0].right, 800);
  EXPECT_EQ(c.rects[0].bottom, 600);
  EXPECT_EQ(c.target, TargetOf(surface_));
  EXPECT_EQ(c.depth, TargetOf(depth_));
  EXPECT_EQ(c.viewport.Width, 800u);

  // Given rectangles are cut to the viewport; one wholly outside clears nothing.
  log_->Clear();
  const D3DRECT rects[] = {{700, 500, 900, 700}, {850, 0, 1000, 100}};
  ASSERT_EQ(device_->Clear(2, rects, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0), D3D_OK);
  ASSERT_EQ(log_->clears.size(), 1u);
  ASSERT_EQ(log_->clears[0].rects.size(), 1u);
  EXPECT_EQ(log_->clears[0].rects[0].left, 700);
  EXPECT_EQ(log_->clears[0].rects[0].right, 800);
  EXPECT_EQ(log_->clears[0].rects[0].bottom, 600);
}

TEST_F(Targets, ClearingABufferThatIsNotThereFails) {
  // D16 has no stencil.
  EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_STENCIL, 0, 1.0f, 0), D3DERR_INVALIDCALL);
  ASSERT_EQ(device_->SetDepthStencilSurface(nullptr), D3D_OK);
  EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);
  EXPECT_EQ(log_->clears.size(), 1u);
  EXPECT_EQ(log_->clears.back().depth, platform::d3d9::TargetRef{});
}

TEST_F(Targets, OnlyRenderTargetsAndDepthSurfacesBindWhereTheyBelong) {
  EXPECT_EQ(device_->SetRenderTarget(0, depth_), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->SetRenderTarget(0, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->SetRenderTarget(1, surface_), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->SetDepthStencilSurface(surface_), D3DERR_INVALIDCALL);
  IDirect3DTexture9* plain = nullptr;
  ASSERT_EQ(device_->CreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &plain, nullptr), D3D_OK);
  IDirect3DSurface9* level = nullptr;
  plain->GetSurfaceLevel(0, &level);
  EXPECT_EQ(device_->SetRenderTarget(0, level), D3DERR_INVALIDCALL);
  level->Release();
  plain->Release();
}

// ---------------------------------------------------------------- drawing

TEST_F(DeviceTest, AUserMemoryDrawIsRecordedWithItsVerticesAndState) {
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(device_->CreateTexture(32, 32, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
            D3D_OK);
  const D3DMATRIX world = d3d9test::Matrix(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1);
  const D3DMATRIX view = d3d9test::Matrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 10, 1);
  const D3DMATRIX proj = d3d9test::Matrix(1, 0, 0, 0, 0, 1.5f, 0, 0, 0, 0, 1, 1, 0, 0, -0.1f, 0);
  device_->SetTransform(D3DTS_WORLD, &world);
  device_->SetTransform(D3DTS_VIEW, &view);
  device_->SetTransform(D3DTS_PROJECTION, &proj);
  device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device_->SetRenderState(D3DRS_LIGHTING, FALSE);
  device_->SetRenderState(D3DRS_FOGENABLE, TRUE);
  device_->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  device_->SetTexture(0, texture);
  device_->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);

  const QuadVertex quad[4] = {{-1, 1, 0, 0xFF112233, 0, 0},
                              {1, 1, 0, 0x80445566, 1, 0},
                              {-1, -1, 0, 0x40778899, 0, 1},
                              {1, -1, 0, 0x00AABBCC, 1, 1}};
  // Not inside a scene: refused and not recorded.
  EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(QuadVertex)), D3DERR_INVALIDCALL);
  ASSERT_EQ(device_->BeginScene(), D3D_OK);
  // Drawn three times in a row, recorded three times.
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(QuadVertex)), D3D_OK);
  }
  ASSERT_EQ(device_->EndScene(), D3D_OK);

  ASSERT_EQ(log_->draws.size(), 3u);
  const auto& d = log_->draws[0];
  EXPECT_EQ(d.type, D3DPT_TRIANGLESTRIP);
  EXPECT_EQ(d.primitiveCount, 2u);
  EXPECT_EQ(d.fvf, 0x142u);
  EXPECT_EQ(d.stride, 24u);
  ASSERT_EQ(d.vertexCount, 4u);
  ASSERT_EQ(d.vertices.size(), sizeof quad);
  EXPECT_EQ(std::memcmp(d.vertices.data(), quad, sizeof quad), 0);
  EXPECT_EQ(d.Vertex<QuadVertex>(1).color, 0x80445566u);
  EXPECT_TRUE(d.indices.empty());
  EXPECT_TRUE(d3d9test::SameMatrix(d.world, world));
  EXPECT_TRUE(d3d9test::SameMatrix(d.view, view));
  EXPECT_TRUE(d3d9test::SameMatrix(d.projection, proj));
  EXPECT_EQ(d.texture0, BackendIdOf(texture));
  EXPECT_NE(d.texture0, 0u);
  EXPECT_EQ(d.RenderState(D3DRS_ALPHABLENDENABLE), static_cast<DWORD>(TRUE));
  EXPECT_EQ(d.RenderState(D3DRS_SRCBLEND), static_cast<DWORD>(D3DBLEND_SRCALPHA));
  EXPECT_EQ(d.RenderState(D3DRS_DESTBLEND), static_cast<DWORD>(D3DBLEND_ONE));
  EXPECT_EQ(d.RenderState(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_NONE));
  EXPECT_EQ(d.RenderState(D3DRS_LIGHTING), static_cast<DWORD>(FALSE));
  EXPECT_EQ(d.RenderState(D3DRS_FOGENABLE), static_cast<DWORD>(TRUE));
  EXPECT_EQ(d.RenderState(D3DRS_ZWRITEENABLE), static_cast<DWORD>(FALSE));
  EXPECT_EQ(d.RenderState(D3DRS_ZFUNC), static_cast<DWORD>(D3DCMP_LESSEQUAL));
  IDirect3DSurface9* back = nullptr;
  device_->GetRenderTarget(0, &back);
  EXPECT_EQ(d.target, TargetOf(back));
  back->Release();
  EXPECT_EQ(d.viewport.Width, 800u);
  EXPECT_EQ(d.viewport.Height, 600u);
  EXPECT_LT(log_->draws[0].sequence, log_->draws[1].sequence);

  // Counting without recording, as benchmarks run the device.
  log_->Clear();
  log_->record = false;
  const std::size_t drawn = log_->totalDraws;
  ASSERT_EQ(device_->BeginScene(), D3D_OK);
  for (int i = 0; i < 5; ++i) device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(QuadVertex));
  ASSERT_EQ(device_->EndScene(), D3D_OK);
  EXPECT_EQ(log_->totalDraws - drawn, 5u);
  EXPECT_TRUE(log_->draws.empty());
  log_->record = true;

  device_->SetTexture(0, nullptr);
  texture->Release();
}

TEST_F(DeviceTest, AUserMemoryDrawLeavesStreamZeroAndTheIndicesUnset) {
  IDirect3DVertexBuffer9* vb = nullptr;
  IDirect3DIndexBuffer9* ib = nullptr;
  ASSERT_EQ(device_->CreateVertexBuffer(96, 0, 0x142, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
  ASSERT_EQ(device_->CreateIndexBuffer(12, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr), D3D_OK);
  device_->SetFVF(0x142);
  device_->BeginScene();
  const QuadVertex tri[3] = {};
  const WORD indices[3] = {0, 1, 2};

  device_->SetStreamSource(0, vb, 0, 24);
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, 24), D3D_OK);
  IDirect3DVertexBuffer9* stream = vb;
  UINT offset = 1, stride = 1;
  device_->GetStreamSource(0, &stream, &offset, &stride);
  EXPECT_EQ(stream, nullptr);
  EXPECT_EQ(stride, 0u);

  device_->SetStreamSource(0, vb, 0, 24);
  device_->SetIndices(ib);
  ASSERT_EQ(device_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 1, indices, D3DFMT_INDEX16, tri, 24),
            D3D_OK);
  IDirect3DIndexBuffer9* bound = ib;
  device_->GetIndices(&bound);
  EXPECT_EQ(bound, nullptr);
  device_->GetStreamSource(0, &stream, &offset, &stride);
  EXPECT_EQ(stream, nullptr);
  device_->EndScene();
  EXPECT_EQ(Refs(vb), 1u);
  EXPECT_EQ(Refs(ib), 1u);
  vb->Release();
  ib->Release();
}

TEST_F(DeviceTest, AnIndexedDrawFromBuffersRecordsTheVerticesTheIndicesName) {
  IDirect3DVertexBuffer9* vb = nullptr;
  IDirect3DIndexBuffer9* ib = nullptr;
  ASSERT_EQ(device_->CreateVertexBuffer(6 * sizeof(QuadVertex), 0, 0x142, D3DPOOL_MANAGED, &vb, nullptr),
            D3D_OK);
  ASSERT_EQ(device_->CreateIndexBuffer(6 * sizeof(WORD), 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr),
            D3D_OK);
  QuadVertex* v = nullptr;
  ASSERT_EQ(vb->Lock(0, 0, reinterpret_cast<void**>(&v), 0), D3D_OK);
  for (int i = 0; i < 6; ++i) v[i] = QuadVertex{static_cast<float>(i), 0, 0, 0xFF000000u + i, 0, 0};
  vb->Unlock();
  WORD* idx = nullptr;
  ASSERT_EQ(ib->Lock(0, 0, reinterpret_cast<void**>(&idx), 0), D3D_OK);
  const WORD values[6] = {9, 9, 0, 1, 2, 3};
  std::memcpy(idx, values, sizeof values);
  ib->Unlock();

  device_->SetFVF(0x142);
  device_->SetStreamSource(0, vb, 0, sizeof(QuadVertex));
  device_->SetIndices(ib);
  device_->BeginScene();
  // Base vertex 2: index 0 means buffer vertex 2. Indices from the third on.
  ASSERT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, 2, 0, 4, 2, 2), D3D_OK);
  // Vertices beyond the buffer: refused.
  EXPECT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, 3, 0, 4, 2, 2), D3DERR_INVALIDCALL);
  device_->EndScene();

  ASSERT_EQ(log_->draws.size(), 1u);
  const auto& d = log_->draws[0];
  ASSERT_EQ(d.indexCount, 4u);
  EXPECT_EQ(d.indexFormat, D3DFMT_INDEX16);
  EXPECT_EQ(d.Index(0), 0u);
  EXPECT_EQ(d.Index(3), 3u);
  ASSERT_EQ(d.vertexCount, 4u);
  EXPECT_EQ(d.Vertex<QuadVertex>(0).x, 2.0f);
  EXPECT_EQ(d.Vertex<QuadVertex>(3).x, 5.0f);
  device_->SetStreamSource(0, nullptr, 0, 0);
  device_->SetIndices(nullptr);
  vb->Release();
  ib->Release();
}

TEST_F(DeviceTest, PresentResetAndCooperativeLevelSucceed) {
  device_->BeginScene();
  device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  device_->EndScene();
  EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  ASSERT_EQ(log_->presents.size(), 2u);
  EXPECT_EQ(log_->presents[1].frame, 2u);
  EXPECT_LT(log_->clears[0].sequence, log_->presents[0].sequence);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3D_OK);

  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(device_->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
            D3D_OK);
  const D3DVIEWPORT9 small = {0, 0, 10, 10, 0.0f, 1.0f};
  device_->SetViewport(&small);
  D3DPRESENT_PARAMETERS pp = pp_;
  EXPECT_EQ(device_->Reset(&pp), D3D_OK);
  // Resources survive; the viewport is the whole back buffer again.
  D3DLOCKED_RECT lr;
  EXPECT_EQ(texture->LockRect(0, &lr, nullptr, 0), D3D_OK);
  texture->UnlockRect(0);
  EXPECT_NE(BackendIdOf(texture), 0u);
  D3DVIEWPORT9 vp{};
  device_->GetViewport(&vp);
  EXPECT_EQ(vp.Width, 800u);
  texture->Release();
}

}  // namespace
