// ID3DXSprite. Sprites are batched per texture and drawn as one indexed
// triangle list of screen-space quads; the device asks for the batch before
// any state change, draw or present, so a state set between two Draw calls
// applies to the later sprite only (the game sets blending per sprite).
// Begin/End nest: only the outermost pair saves and restores device state.
// Sprites are drawn in the order given; the sort flags change nothing.
#include <d3dx9.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "common/com.h"
#include "d3d9/device.h"
#include "d3d9/device_internal.h"
#include "d3d9/resource.h"
#include "d3d9/state.h"

namespace platform::d3dx9 {
namespace {

using d3d9::FloatBits;

struct SpriteVertex {
  float x, y, z;
  D3DCOLOR color;
  float u, v;
};
constexpr DWORD kSpriteFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
static_assert(sizeof(SpriteVertex) == 24);

// 16-bit indices address at most 65536 vertices per draw.
constexpr std::size_t kMaxQuadsPerDraw = 65536 / 4;

// The render states Begin sets (and so saves and restores).
constexpr D3DRENDERSTATETYPE kSpriteRenderStates[] = {D3DRS_ALPHABLENDENABLE,
                                                      D3DRS_ALPHAFUNC,
                                                      D3DRS_ALPHAREF,
                                                      D3DRS_ALPHATESTENABLE,
                                                      D3DRS_BLENDOP,
                                                      D3DRS_CLIPPING,
                                                      D3DRS_CLIPPLANEENABLE,
                                                      D3DRS_COLORWRITEENABLE,
                                                      D3DRS_CULLMODE,
                                                      D3DRS_DESTBLEND,
                                                      D3DRS_DIFFUSEMATERIALSOURCE,
                                                      D3DRS_ENABLEADAPTIVETESSELLATION,
                                                      D3DRS_FILLMODE,
                                                      D3DRS_FOGENABLE,
                                                      D3DRS_INDEXEDVERTEXBLENDENABLE,
                                                      D3DRS_LIGHTING,
                                                      D3DRS_RANGEFOGENABLE,
                                                      D3DRS_SEPARATEALPHABLENDENABLE,
                                                      D3DRS_SHADEMODE,
                                                      D3DRS_SPECULARENABLE,
                                                      D3DRS_SRCBLEND,
                                                      D3DRS_SRGBWRITEENABLE,
                                                      D3DRS_STENCILENABLE,
                                                      D3DRS_VERTEXBLEND,
                                                      D3DRS_WRAP0};

struct StageState {
  DWORD stage;
  D3DTEXTURESTAGESTATETYPE type;
};
constexpr StageState kSpriteStageStates[] = {{0, D3DTSS_COLOROP},       {0, D3DTSS_COLORARG1},
                                             {0, D3DTSS_COLORARG2},     {0, D3DTSS_ALPHAOP},
                                             {0, D3DTSS_ALPHAARG1},     {0, D3DTSS_ALPHAARG2},
                                             {0, D3DTSS_TEXCOORDINDEX}, {0, D3DTSS_TEXTURETRANSFORMFLAGS},
                                             {1, D3DTSS_COLOROP},       {1, D3DTSS_ALPHAOP}};

constexpr D3DSAMPLERSTATETYPE kSpriteSamplerStates[] = {
    D3DSAMP_ADDRESSU,    D3DSAMP_ADDRESSV,      D3DSAMP_MAGFILTER,     D3DSAMP_MINFILTER,  D3DSAMP_MIPFILTER,
    D3DSAMP_MAXMIPLEVEL, D3DSAMP_MAXANISOTROPY, D3DSAMP_MIPMAPLODBIAS, D3DSAMP_SRGBTEXTURE};

constexpr D3DTRANSFORMSTATETYPE kTransforms[] = {D3DTS_WORLD, D3DTS_VIEW, D3DTS_PROJECTION};

template <class T>
void SafeRelease(T*& p) {
  if (p) {
    T* q = p;
    p = nullptr;
    q->Release();
  }
}

// What the sprite's own drawing puts on the device besides the Begin
// state; saved before a batch is drawn and put back after it.
struct GeometryState {
  IDirect3DBaseTexture9* texture = nullptr;
  DWORD fvf = 0;
  IDirect3DVertexDeclaration9* declaration = nullptr;
  IDirect3DVertexShader9* vertexShader = nullptr;
  IDirect3DPixelShader9* pixelShader = nullptr;
  IDirect3DVertexBuffer9* stream = nullptr;
  UINT streamOffset = 0;
  UINT streamStride = 0;
  IDirect3DIndexBuffer9* indices = nullptr;
  D3DMATRIX transforms[3]{};

  void Save(IDirect3DDevice9* d, bool withTransforms) {
    d->GetTexture(0, &texture);
    d->GetFVF(&fvf);
    d->GetVertexDeclaration(&declaration);
    d->GetVertexShader(&vertexShader);
    d->GetPixelShader(&pixelShader);
    d->GetStreamSource(0, &stream, &streamOffset, &streamStride);
    d->GetIndices(&indices);
    if (withTransforms) {
      for (int i = 0; i < 3; ++i) d->GetTransform(kTransforms[i], &transforms[i]);
    }
  }
  void Restore(IDirect3DDevice9* d, bool withTransforms) {
    d->SetTexture(0, texture);
    if (declaration) {
      d->SetVertexDeclaration(declaration);
    } else {
      d->SetFVF(fvf);
    }
    d->SetVertexShader(vertexShader);
    d->SetPixelShader(pixelShader);
    d->SetStreamSource(0, stream, streamOffset, streamStride);
    d->SetIndices(indices);
    if (withTransforms) {
      for (int i = 0; i < 3; ++i) d->SetTransform(kTransforms[i], &transforms[i]);
    }
    SafeRelease(texture);
    SafeRelease(declaration);
    SafeRelease(vertexShader);
    SafeRelease(pixelShader);
    SafeRelease(stream);
    SafeRelease(indices);
  }
};

// Everything Begin changes, as it was before Begin.
struct SavedState {
  DWORD renderStates[std::size(kSpriteRenderStates)]{};
  DWORD stageStates[std::size(kSpriteStageStates)]{};
  DWORD samplerStates[std::size(kSpriteSamplerStates)]{};
  GeometryState geometry;

  void Save(IDirect3DDevice9* d) {
    for (std::size_t i = 0; i < std::size(kSpriteRenderStates); ++i) {
      d->GetRenderState(kSpriteRenderStates[i], &renderStates[i]);
    }
    for (std::size_t i = 0; i < std::size(kSpriteStageStates); ++i) {
      d->GetTextureStageState(kSpriteStageStates[i].stage, kSpriteStageStates[i].type, &stageStates[i]);
    }
    for (std::size_t i = 0; i < std::size(kSpriteSamplerStates); ++i) {
      d->GetSamplerState(0, kSpriteSamplerStates[i], &samplerStates[i]);
    }
    geometry.Save(d, true);
  }
  void Restore(IDirect3DDevice9* d) {
    for (std::size_t i = 0; i < std::size(kSpriteRenderStates); ++i) {
      d->SetRenderState(kSpriteRenderStates[i], renderStates[i]);
    }
    for (std::size_t i = 0; i < std::size(kSpriteStageStates); ++i) {
      d->SetTextureStageState(kSpriteStageStates[i].stage, kSpriteStageStates[i].type, stageStates[i]);
    }
    for (std::size_t i = 0; i < std::size(kSpriteSamplerStates); ++i) {
      d->SetSamplerState(0, kSpriteSamplerStates[i], samplerStates[i]);
    }
    geometry.Restore(d, true);
  }
};

D3DXMATRIX Identity() {
  D3DXMATRIX m;
  static_cast<D3DMATRIX&>(m) = d3d9::IdentityMatrix();
  return m;
}

class Sprite final : public ComObject<ID3DXSprite>, public d3d9::PendingBatch {
 public:
  explicit Sprite(IDirect3DDevice9* device) : device_(device), layer_(d3d9::DeviceOf(device)) {
    device_->AddRef();
    transform_ = world_ = view_ = Identity();
    D3DCAPS9 caps;
    if (SUCCEEDED(device_->GetDeviceCaps(&caps))) maxAnisotropy_ = caps.MaxAnisotropy;
  }

  ~Sprite() override {
    if (layer_) layer_->CancelPendingBatch(this);
    DropBatch();
    if (saved_) saved_->Restore(device_);
    device_->Release();
  }

  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    return d3d9::AnswerQuery(static_cast<ID3DXSprite*>(this), riid, ppv, {&IID_ID3DXSprite});
  }

  HRESULT GetDevice(LPDIRECT3DDEVICE9* ppDevice) override {
    if (!ppDevice) return D3DERR_INVALIDCALL;
    device_->AddRef();
    *ppDevice = device_;
    return S_OK;
  }

  HRESULT GetTransform(D3DXMATRIX* pTransform) override {
    if (!pTransform) return D3DERR_INVALIDCALL;
    *pTransform = transform_;
    return S_OK;
  }

  // The transform stays until it is set again: across draws, End/Begin and
  // frames.
  HRESULT SetTransform(const D3DXMATRIX* pTransform) override {
    if (!pTransform) return D3DERR_INVALIDCALL;
    transform_ = *pTransform;
    return S_OK;
  }

  HRESULT SetWorldViewRH(const D3DXMATRIX* pWorld, const D3DXMATRIX* pView) override {
    return SetWorldViewLH(pWorld, pView);
  }

  HRESULT SetWorldViewLH(const D3DXMATRIX* pWorld, const D3DXMATRIX* pView) override {
    if (pWorld) world_ = *pWorld;
    if (pView) view_ = *pView;
    return S_OK;
  }

  HRESULT Begin(DWORD Flags) override {
    if (depth_ > 0) {
      ++depth_;
      return S_OK;
    }
    depth_ = 1;
    flags_ = Flags;
    if (layer_) layer_->FlushPending();
    if (!(flags_ & D3DXSPRITE_DONOTSAVESTATE)) {
      saved_ = std::make_unique<SavedState>();
      saved_->Save(device_);
    }
    if (!(flags_ & D3DXSPRITE_DONOTMODIFY_RENDERSTATE)) SetSpriteStates();
    if (!(flags_ & D3DXSPRITE_OBJECTSPACE)) SetScreenTransforms();
    return S_OK;
  }

  HRESULT Draw(LPDIRECT3DTEXTURE9 pTexture, const RECT* pSrcRect, const D3DXVECTOR3* pCenter,
               const D3DXVECTOR3* pPosition, D3DCOLOR Color) override {
    if (depth_ == 0 || !pTexture) return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC desc;
    if (FAILED(pTexture->GetLevelDesc(0, &desc))) return D3DERR_INVALIDCALL;
    const RECT r =
        pSrcRect ? *pSrcRect : RECT{0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
    const float cx = pCenter ? pCenter->x : 0.0f, cy = pCenter ? pCenter->y : 0.0f;
    const float cz = pCenter ? pCenter->z : 0.0f;
    const float px = pPosition ? pPosition->x : 0.0f, py = pPosition ? pPosition->y : 0.0f;
    const float pz = pPosition ? pPosition->z : 0.0f;
    const float w = static_cast<float>(r.right - r.left), h = static_cast<float>(r.bottom - r.top);
    const float u0 = static_cast<float>(r.left) / static_cast<float>(desc.Width);
    const float u1 = static_cast<float>(r.right) / static_cast<float>(desc.Width);
    const float v0 = static_cast<float>(r.top) / static_cast<float>(desc.Height);
    const float v1 = static_cast<float>(r.bottom) / static_cast<float>(desc.Height);

    if (!batch_.empty() && (batchTexture_ != pTexture || batch_.size() / 4 >= kMaxQuadsPerDraw)) FlushBatch();
    if (batch_.empty()) {
      pTexture->AddRef();
      batchTexture_ = pTexture;
    }
    // Texel (x, y) of the rectangle lands at (x - centre + position) ×
    // transform: the position is added before the transform.
    const float corners[4][4] = {{0, 0, u0, v0}, {w, 0, u1, v0}, {0, h, u0, v1}, {w, h, u1, v1}};
    for (const auto& c : corners) {
      batch_.push_back(Transform(c[0] - cx + px, c[1] - cy + py, pz - cz, Color, c[2], c[3]));
    }
    if (layer_) {
      layer_->SetPendingBatch(this);
    } else {
      FlushBatch();
    }
    return S_OK;
  }

  HRESULT Flush() override {
    if (depth_ == 0) return D3DERR_INVALIDCALL;
    FlushBatch();
    return S_OK;
  }

  HRESULT End() override {
    if (depth_ == 0) return D3DERR_INVALIDCALL;
    if (--depth_ > 0) return S_OK;
    FlushBatch();
    // Undo the Begin state, and with it whatever the caller changed of it
    // inside the bracket.
    if (saved_) {
      saved_->Restore(device_);
      saved_.reset();
    }
    return S_OK;
  }

  HRESULT OnLostDevice() override { return S_OK; }
  HRESULT OnResetDevice() override { return S_OK; }

  void FlushPendingBatch() override { FlushBatch(); }

 private:
  SpriteVertex Transform(float x, float y, float z, D3DCOLOR color, float u, float v) const {
    const D3DMATRIX& m = transform_;
    float tx = x * m._11 + y * m._21 + z * m._31 + m._41;
    float ty = x * m._12 + y * m._22 + z * m._32 + m._42;
    float tz = x * m._13 + y * m._23 + z * m._33 + m._43;
    const float tw = x * m._14 + y * m._24 + z * m._34 + m._44;
    if (tw != 0.0f && tw != 1.0f) {
      tx /= tw;
      ty /= tw;
      tz /= tw;
    }
    return SpriteVertex{tx, ty, tz, color, u, v};
  }

  void SetSpriteStates() {
    IDirect3DDevice9* d = device_;
    const DWORD blend = (flags_ & D3DXSPRITE_ALPHABLEND) ? TRUE : FALSE;
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, blend);
    d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    d->SetRenderState(D3DRS_ALPHAREF, 0x00);
    d->SetRenderState(D3DRS_ALPHATESTENABLE, blend);
    d->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
    d->SetRenderState(D3DRS_CLIPPING, TRUE);
    d->SetRenderState(D3DRS_CLIPPLANEENABLE, FALSE);
    d->SetRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_ALPHA | D3DCOLORWRITEENABLE_BLUE |
                                                  D3DCOLORWRITEENABLE_GREEN | D3DCOLORWRITEENABLE_RED);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    d->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
    d->SetRenderState(D3DRS_ENABLEADAPTIVETESSELLATION, FALSE);
    d->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    d->SetRenderState(D3DRS_FOGENABLE, FALSE);
    d->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE);
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d->SetRenderState(D3DRS_RANGEFOGENABLE, FALSE);
    d->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, FALSE);
    d->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    d->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_SRGBWRITEENABLE, FALSE);
    d->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    d->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_DISABLE);
    d->SetRenderState(D3DRS_WRAP0, 0);

    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);

    // Bilinear: the layer keeps 2-D drawing out of anisotropic filtering.
    d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    d->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    d->SetSamplerState(0, D3DSAMP_MAXMIPLEVEL, 0);
    d->SetSamplerState(0, D3DSAMP_MAXANISOTROPY, maxAnisotropy_);
    d->SetSamplerState(0, D3DSAMP_MIPMAPLODBIAS, FloatBits(0.0f));
    d->SetSamplerState(0, D3DSAMP_SRGBTEXTURE, 0);
  }

  // Screen space: world and view the identity, a projection that maps the
  // pixels of the current viewport (origin top-left, y down) so that quad
  // corners at whole pixel coordinates fall on pixel edges.
  void ComputeScreenTransforms() {
    D3DVIEWPORT9 vp{};
    device_->GetViewport(&vp);
    const float w = vp.Width ? static_cast<float>(vp.Width) : 1.0f;
    const float h = vp.Height ? static_cast<float>(vp.Height) : 1.0f;
    D3DMATRIX p{};
    p._11 = 2.0f / w;
    p._22 = -2.0f / h;
    p._33 = 1.0f;
    p._41 = -1.0f;
    p._42 = 1.0f;
    p._44 = 1.0f;
    screen_[0] = screen_[1] = d3d9::IdentityMatrix();
    screen_[2] = p;
  }

  void SetScreenTransforms() {
    ComputeScreenTransforms();
    for (int i = 0; i < 3; ++i) device_->SetTransform(kTransforms[i], &screen_[i]);
  }

  void FlushBatch() {
    if (layer_) layer_->CancelPendingBatch(this);
    if (batch_.empty()) return;
    const bool screenSpace = !(flags_ & D3DXSPRITE_OBJECTSPACE);
    GeometryState before;
    before.Save(device_, screenSpace);
    device_->SetTexture(0, batchTexture_);
    device_->SetFVF(kSpriteFvf);
    device_->SetVertexShader(nullptr);
    device_->SetPixelShader(nullptr);
    if (screenSpace) {
      for (int i = 0; i < 3; ++i) device_->SetTransform(kTransforms[i], &screen_[i]);
    }
    const UINT quads = static_cast<UINT>(batch_.size() / 4);
    indices_.clear();
    for (UINT q = 0; q < quads; ++q) {
      const WORD b = static_cast<WORD>(q * 4);
      const WORD quad[6] = {b,
                            static_cast<WORD>(b + 1),
                            static_cast<WORD>(b + 2),
                            static_cast<WORD>(b + 2),
                            static_cast<WORD>(b + 1),
                            static_cast<WORD>(b + 3)};
      indices_.insert(indices_.end(), quad, quad + 6);
    }
    device_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, quads * 4, quads * 2, indices_.data(),
                                    D3DFMT_INDEX16, batch_.data(), sizeof(SpriteVertex));
    before.Restore(device_, screenSpace);
    DropBatch();
  }

  void DropBatch() {
    batch_.clear();
    SafeRelease(batchTexture_);
  }

  IDirect3DDevice9* device_;
  d3d9::Device* layer_;
  D3DXMATRIX transform_;
  D3DXMATRIX world_;
  D3DXMATRIX view_;
  D3DMATRIX screen_[3]{};
  int depth_ = 0;
  DWORD flags_ = 0;
  DWORD maxAnisotropy_ = 1;
  std::unique_ptr<SavedState> saved_;
  std::vector<SpriteVertex> batch_;
  std::vector<WORD> indices_;
  IDirect3DTexture9* batchTexture_ = nullptr;
};

}  // namespace
}  // namespace platform::d3dx9

HRESULT WINAPI D3DXCreateSprite(LPDIRECT3DDEVICE9 pDevice, LPD3DXSPRITE* ppSprite) {
  if (!pDevice || !ppSprite) return D3DERR_INVALIDCALL;
  *ppSprite = new platform::d3dx9::Sprite(pDevice);
  return S_OK;
}
