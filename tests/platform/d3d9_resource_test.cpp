// Textures, surfaces, buffers, shaders and declarations of the device, and
// the COM reference counts around them.
#include <cstring>
#include <vector>

#include "d3d9_test_device.h"

namespace {

using d3d9test::DeviceTest;
using platform::d3d9::BackendIdOf;
using platform::d3d9::NullBackendOf;

// ---------------------------------------------------------------- reference counts

TEST_F(DeviceTest, GettersAddAReferenceAndReleasesTakeItBack) {
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(device_->CreateTexture(1024, 1024, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                   &texture, nullptr),
            D3D_OK);
  EXPECT_EQ(Refs(texture), 1u);

  // A level surface counts for its texture.
  IDirect3DSurface9* surface = nullptr;
  ASSERT_EQ(texture->GetSurfaceLevel(0, &surface), D3D_OK);
  EXPECT_EQ(Refs(texture), 2u);
  IDirect3DSurface9* again = nullptr;
  texture->GetSurfaceLevel(0, &again);
  EXPECT_EQ(again, surface);
  EXPECT_EQ(again->Release(), 2u);

  // Bound as render target, the device holds one more.
  IDirect3DSurface9* oldBack = nullptr;
  ASSERT_EQ(device_->GetRenderTarget(0, &oldBack), D3D_OK);
  const ULONG backRefs = Refs(oldBack);
  ASSERT_EQ(device_->SetRenderTarget(0, surface), D3D_OK);
  EXPECT_EQ(Refs(texture), 3u);
  EXPECT_EQ(Refs(oldBack), backRefs - 1);
  IDirect3DSurface9* current = nullptr;
  device_->GetRenderTarget(0, &current);
  EXPECT_EQ(current, surface);
  EXPECT_EQ(Refs(texture), 4u);
  current->Release();
  device_->SetRenderTarget(0, oldBack);
  EXPECT_EQ(Refs(texture), 2u);
  EXPECT_EQ(Refs(oldBack), backRefs);
  EXPECT_EQ(oldBack->Release(), backRefs - 1);

  // GetContainer and QueryInterface add one too.
  IDirect3DTexture9* container = nullptr;
  ASSERT_EQ(surface->GetContainer(IID_IDirect3DTexture9, reinterpret_cast<void**>(&container)), D3D_OK);
  EXPECT_EQ(container, texture);
  EXPECT_EQ(container->Release(), 2u);
  IDirect3DBaseTexture9* base = nullptr;
  ASSERT_EQ(texture->QueryInterface(IID_IDirect3DBaseTexture9, reinterpret_cast<void**>(&base)), S_OK);
  EXPECT_EQ(static_cast<void*>(base), static_cast<void*>(texture));
  EXPECT_EQ(base->Release(), 2u);
  void* none = texture;
  EXPECT_EQ(texture->QueryInterface(IID_IDirect3DVertexBuffer9, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);

  EXPECT_EQ(surface->Release(), 1u);
  EXPECT_EQ(texture->Release(), 0u);
}

TEST_F(DeviceTest, DeviceAndRuntimeGettersAddAReference) {
  const ULONG deviceRefs = Refs(device_);
  const ULONG d3dRefs = Refs(d3d_);
  IDirect3D9* d3d = nullptr;
  ASSERT_EQ(device_->GetDirect3D(&d3d), D3D_OK);
  EXPECT_EQ(d3d, d3d_);
  EXPECT_EQ(Refs(d3d_), d3dRefs + 1);
  d3d->Release();

  IDirect3DTexture9* texture = nullptr;
  device_->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr);
  IDirect3DDevice9* owner = nullptr;
  ASSERT_EQ(texture->GetDevice(&owner), D3D_OK);
  EXPECT_EQ(owner, device_);
  EXPECT_EQ(Refs(device_), deviceRefs + 1);
  owner->Release();
  texture->Release();
  EXPECT_EQ(Refs(device_), deviceRefs);

  IDirect3DSurface9* depth = nullptr;
  ASSERT_EQ(device_->GetDepthStencilSurface(&depth), D3D_OK);
  const ULONG depthRefs = Refs(depth);
  IDirect3DSurface9* depth2 = nullptr;
  device_->GetDepthStencilSurface(&depth2);
  EXPECT_EQ(depth2, depth);
  EXPECT_EQ(Refs(depth), depthRefs + 1);
  depth2->Release();
  depth->Release();
}

TEST_F(DeviceTest, ABoundTextureLivesWhileTheDeviceHoldsIt) {
  platform::d3d9::NullBackend* backend = NullBackendOf(device_);
  const std::size_t before = backend->LiveResources();
  IDirect3DTexture9* texture = nullptr;
  device_->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr);
  ASSERT_EQ(device_->SetTexture(0, texture), D3D_OK);
  EXPECT_EQ(texture->Release(), 1u);  // the device's reference
  EXPECT_EQ(backend->LiveResources(), before + 1);
  IDirect3DBaseTexture9* bound = nullptr;
  device_->GetTexture(0, &bound);
  EXPECT_EQ(bound, texture);
  bound->Release();
  device_->SetTexture(0, nullptr);
  EXPECT_EQ(backend->LiveResources(), before);
}

TEST(D3d9Lifetime, ReleasingTheDeviceWhileItsObjectsLiveIsSafe) {
  platform::SetSwitchesForTest(platform::Switches());
  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  D3DPRESENT_PARAMETERS pp = d3d9test::WindowlessParameters();
  IDirect3DDevice9* device = nullptr;
  ASSERT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
                              D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device),
            D3D_OK);
  IDirect3DTexture9* texture = nullptr;
  IDirect3DTexture9* target = nullptr;
  IDirect3DSurface9* targetSurface = nullptr;
  IDirect3DSurface9* depth = nullptr;
  IDirect3DSurface9* back = nullptr;
  IDirect3DVertexBuffer9* vb = nullptr;
  device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr);
  device->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target, nullptr);
  target->GetSurfaceLevel(0, &targetSurface);
  device->CreateDepthStencilSurface(64, 64, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, FALSE, &depth, nullptr);
  device->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &vb, nullptr);
  device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
  device->SetTexture(0, texture);
  device->SetRenderTarget(0, targetSurface);
  device->SetDepthStencilSurface(depth);
  device->SetStreamSource(0, vb, 0, 16);

  // As the game does: the device first, everything else after it.
  EXPECT_EQ(device->Release(), 0u);
  EXPECT_EQ(d3d->Release(), 0u);
  IDirect3DDevice9* owner = reinterpret_cast<IDirect3DDevice9*>(0x1);
  EXPECT_EQ(texture->GetDevice(&owner), D3DERR_INVALIDCALL);
  EXPECT_EQ(owner, nullptr);
  D3DSURFACE_DESC desc{};
  EXPECT_EQ(back->GetDesc(&desc), D3D_OK);
  EXPECT_EQ(desc.Width, 800u);
  D3DLOCKED_RECT lr;
  EXPECT_EQ(texture->LockRect(0, &lr, nullptr, 0), D3D_OK);
  EXPECT_EQ(texture->UnlockRect(0), D3D_OK);
  EXPECT_EQ(back->Release(), 0u);
  EXPECT_EQ(vb->Release(), 0u);
  EXPECT_EQ(depth->Release(), 0u);
  EXPECT_EQ(targetSurface->Release(), 1u);
  EXPECT_EQ(target->Release(), 0u);
  EXPECT_EQ(texture->Release(), 0u);
}

// ---------------------------------------------------------------- textures

struct TextureCase {
  UINT width, height, levels;
  DWORD usage;
  D3DFORMAT format;
  D3DPOOL pool;
  HRESULT expected;
  UINT expectedLevels;
};

TEST_F(DeviceTest, CreatesTheTexturesTheGameAndD3DXAskFor) {
  const TextureCase cases[] = {
      {1024, 1024, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, D3D_OK, 1},
      {256, 64, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3D_OK, 9},
      {128, 128, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, D3D_OK, 1},
      {64, 32, 3, 0, D3DFMT_L8, D3DPOOL_MANAGED, D3D_OK, 3},
      {16, 16, 1, 0, D3DFMT_A8, D3DPOOL_SYSTEMMEM, D3D_OK, 1},
      {16, 16, 1, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, D3D_OK, 1},
      {16, 16, 1, 0, D3DFMT_A1R5G5B5, D3DPOOL_MANAGED, D3D_OK, 1},
      {16, 16, 1, D3DUSAGE_DYNAMIC, D3DFMT_A4R4G4B4, D3DPOOL_DEFAULT, D3D_OK, 1},
      {100, 60, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3D_OK, 7},
      {16, 16, 6, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL, 0},
      {0, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL, 0},
      {16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL, 0},
      {16, 16, 1, 0, D3DFMT_D16, D3DPOOL_DEFAULT, D3DERR_INVALIDCALL, 0},
      {16, 16, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, D3DERR_INVALIDCALL, 0},
  };
  for (const TextureCase& c : cases) {
    IDirect3DTexture9* t = reinterpret_cast<IDirect3DTexture9*>(0x1);
    EXPECT_EQ(device_->CreateTexture(c.width, c.height, c.levels, c.usage, c.format, c.pool, &t, nullptr),
              c.expected)
        << c.width << "x" << c.height << " format " << c.format;
    if (FAILED(c.expected)) {
      EXPECT_EQ(t, nullptr);
      continue;
    }
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetLevelCount(), c.expectedLevels);
    EXPECT_EQ(t->GetType(), D3DRTYPE_TEXTURE);
    D3DSURFACE_DESC d{};
    ASSERT_EQ(t->GetLevelDesc(c.expectedLevels - 1, &d), D3D_OK);
    EXPECT_EQ(d.Width, std::max(1u, c.width >> (c.expectedLevels - 1)));
    EXPECT_EQ(d.Height, std::max(1u, c.height >> (c.expectedLevels - 1)));
    EXPECT_EQ(d.Format, c.format);
    EXPECT_EQ(d.Pool, c.pool);
    EXPECT_EQ(d.Usage, c.usage);
    t->Release();
  }
}

TEST_F(DeviceTest, AnUnlockedRectangleReachesTheBackend) {
  IDirect3DTexture9* t = nullptr;
  ASSERT_EQ(device_->CreateTexture(8, 4, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
  const platform::d3d9::NullTexture* stored = NullBackendOf(device_)->FindTexture(BackendIdOf(t));
  ASSERT_NE(stored, nullptr);

  const RECT r = {2, 1, 5, 3};
  D3DLOCKED_RECT lr{};
  ASSERT_EQ(t->LockRect(0, &lr, &r, 0), D3D_OK);
  EXPECT_EQ(lr.Pitch, 32);
  EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), D3DERR_INVALIDCALL);  // already locked
  for (int y = 0; y < 2; ++y) {
    DWORD* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch);
    for (int x = 0; x < 3; ++x) row[x] = 0xFF000000u | (y << 8) | x;
  }
  EXPECT_EQ(stored->uploads, 0u);
  ASSERT_EQ(t->UnlockRect(0), D3D_OK);
  EXPECT_EQ(t->UnlockRect(0), D3DERR_INVALIDCALL);
  EXPECT_EQ(stored->uploads, 1u);

  const auto texel = [&](int x, int y) {
    DWORD v;
    std::memcpy(&v, stored->levels[0].data() + (y * 8 + x) * 4, 4);
    return v;
  };
  EXPECT_EQ(texel(2, 1), 0xFF000000u);
  EXPECT_EQ(texel(4, 2), 0xFF000102u);
  EXPECT_EQ(texel(1, 1), 0u);  // outside the rectangle
  EXPECT_EQ(texel(5, 2), 0u);

  // A read-only lock sees the bytes and uploads nothing.
  ASSERT_EQ(t->LockRect(0, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  DWORD v;
  std::memcpy(&v, static_cast<BYTE*>(lr.pBits) + 2 * lr.Pitch + 4 * 4, 4);
  EXPECT_EQ(v, 0xFF000102u);
  t->UnlockRect(0);
  EXPECT_EQ(stored->uploads, 1u);

  const RECT outside = {6, 0, 9, 1};
  EXPECT_EQ(t->LockRect(0, &lr, &outside, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(t->LockRect(2, &lr, nullptr, 0), D3DERR_INVALIDCALL);
  t->Release();
}

TEST_F(DeviceTest, RenderTargetsAndDepthBuffersCannotBeLocked) {
  IDirect3DTexture9* target = nullptr;
  device_->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target,
                         nullptr);
  D3DLOCKED_RECT lr;
  EXPECT_EQ(target->LockRect(0, &lr, nullptr, 0), D3DERR_INVALIDCALL);
  target->Release();
  IDirect3DSurface9* depth = nullptr;
  device_->CreateDepthStencilSurface(64, 64, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, FALSE, &depth, nullptr);
  EXPECT_EQ(depth->LockRect(&lr, nullptr, 0), D3DERR_INVALIDCALL);
  D3DSURFACE_DESC d{};
  depth->GetDesc(&d);
  EXPECT_EQ(d.Format, D3DFMT_D16);
  EXPECT_EQ(d.Usage, static_cast<DWORD>(D3DUSAGE_DEPTHSTENCIL));
  depth->Release();
}

// ---------------------------------------------------------------- buffers, shaders, declarations

TEST_F(DeviceTest, BuffersLockTheirBytes) {
  IDirect3DVertexBuffer9* vb = nullptr;
  ASSERT_EQ(device_->CreateVertexBuffer(48, D3DUSAGE_WRITEONLY, 0x142, D3DPOOL_MANAGED, &vb, nullptr),
            D3D_OK);
  BYTE* p = nullptr;
  ASSERT_EQ(vb->Lock(24, 0, reinterpret_cast<void**>(&p), 0), D3D_OK);
  p[0] = 7;
  vb->Unlock();
  BYTE* q = nullptr;
  vb->Lock(0, 48, reinterpret_cast<void**>(&q), D3DLOCK_READONLY);
  EXPECT_EQ(q[24], 7);
  vb->Unlock();
  EXPECT_EQ(vb->Lock(40, 16, reinterpret_cast<void**>(&q), 0), D3DERR_INVALIDCALL);
  D3DVERTEXBUFFER_DESC d{};
  vb->GetDesc(&d);
  EXPECT_EQ(d.Size, 48u);
  EXPECT_EQ(d.FVF, 0x142u);
  EXPECT_EQ(d.Type, D3DRTYPE_VERTEXBUFFER);
  vb->Release();

  IDirect3DIndexBuffer9* ib = nullptr;
  EXPECT_EQ(device_->CreateIndexBuffer(12, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &ib, nullptr),
            D3DERR_INVALIDCALL);
  ASSERT_EQ(device_->CreateIndexBuffer(12, 0, D3DFMT_INDEX32, D3DPOOL_MANAGED, &ib, nullptr), D3D_OK);
  D3DINDEXBUFFER_DESC id{};
  ib->GetDesc(&id);
  EXPECT_EQ(id.Format, D3DFMT_INDEX32);
  ib->Release();
}

TEST_F(DeviceTest, AVertexShaderKeepsItsTokenStream) {
  // vs_1_1, a comment of two DWORDs (one looks like an end token), one
  // instruction, the end.
  const DWORD tokens[] = {D3DVS_VERSION(1, 1), D3DSHADER_COMMENT(2), 0x0000FFFF,  0x12345678, 0x00000001,
                          0xC00F0000,          0x90E40000,           D3DVS_END(), 0xAAAAAAAA};
  IDirect3DVertexShader9* vs = nullptr;
  ASSERT_EQ(device_->CreateVertexShader(tokens, &vs), D3D_OK);
  UINT size = 0;
  ASSERT_EQ(vs->GetFunction(nullptr, &size), D3D_OK);
  ASSERT_EQ(size, 8 * sizeof(DWORD));
  std::vector<DWORD> back(8);
  ASSERT_EQ(vs->GetFunction(back.data(), &size), D3D_OK);
  EXPECT_EQ(std::memcmp(back.data(), tokens, size), 0);

  EXPECT_EQ(device_->SetVertexShader(vs), D3D_OK);
  IDirect3DVertexShader9* bound = nullptr;
  device_->GetVertexShader(&bound);
  EXPECT_EQ(bound, vs);
  bound->Release();
  EXPECT_EQ(device_->SetVertexShader(nullptr), D3D_OK);
  device_->GetVertexShader(&bound);
  EXPECT_EQ(bound, nullptr);
  EXPECT_EQ(vs->Release(), 0u);

  const DWORD pixel[] = {D3DPS_VERSION(1, 1), D3DPS_END()};
  EXPECT_EQ(device_->CreateVertexShader(pixel, &vs), D3DERR_INVALIDCALL);
  EXPECT_EQ(vs, nullptr);
  IDirect3DPixelShader9* ps = nullptr;
  ASSERT_EQ(device_->CreatePixelShader(pixel, &ps), D3D_OK);
  ps->Release();
}

TEST_F(DeviceTest, ShaderConstantsAreStoredByRegister) {
  const float c[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_EQ(device_->SetVertexShaderConstantF(9, c, 2), D3D_OK);
  float back[8] = {};
  ASSERT_EQ(device_->GetVertexShaderConstantF(9, back, 2), D3D_OK);
  EXPECT_EQ(std::memcmp(back, c, sizeof c), 0);
  EXPECT_EQ(device_->SetVertexShaderConstantF(255, c, 2), D3DERR_INVALIDCALL);
  const BOOL b[2] = {TRUE, FALSE};
  EXPECT_EQ(device_->SetVertexShaderConstantB(14, b, 2), D3D_OK);
  EXPECT_EQ(device_->SetVertexShaderConstantB(15, b, 2), D3DERR_INVALIDCALL);
}

TEST_F(DeviceTest, ADeclarationGivesBackItsElementsAndTakesTheFvfsPlace) {
  const D3DVERTEXELEMENT9 elements[] = {
      {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
      {0, 12, D3DDECLTYPE_UBYTE4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_BLENDINDICES, 0},
      D3DDECL_END()};
  IDirect3DVertexDeclaration9* decl = nullptr;
  ASSERT_EQ(device_->CreateVertexDeclaration(elements, &decl), D3D_OK);
  UINT n = 0;
  decl->GetDeclaration(nullptr, &n);
  ASSERT_EQ(n, 3u);
  D3DVERTEXELEMENT9 back[3];
  decl->GetDeclaration(back, &n);
  EXPECT_EQ(back[1].Usage, D3DDECLUSAGE_BLENDINDICES);
  EXPECT_EQ(back[2].Stream, 0xFF);

  device_->SetFVF(0x142);
  device_->SetVertexDeclaration(decl);
  DWORD fvf = 1;
  device_->GetFVF(&fvf);
  EXPECT_EQ(fvf, 0u);
  device_->SetFVF(0x112);
  IDirect3DVertexDeclaration9* bound = decl;
  device_->GetVertexDeclaration(&bound);
  EXPECT_EQ(bound, nullptr);
  EXPECT_EQ(decl->Release(), 0u);
}

}  // namespace
