// IDirect3DDevice9: keeps the whole Direct3D 9 state with D3D9's defaults,
// checks every call, and hands resources, clears, draws and presents to its
// backend with a complete state snapshot.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <unordered_set>

#include "common/com.h"
#include "d3d9/backend.h"
#include "d3d9/state.h"

namespace platform::d3d9 {

// Declares the Direct3D 9 device and the data behind it, split by how each part may be copied:
// plain values in DeviceState, counted objects in Bindings, lights in a sparse map. A Snapshot
// joins the same three parts, so state blocks can take the state out and put it back as one unit.
// Calls enter through the COM methods, push out any pending batch first where it matters, and
// leave through the one Backend the device owns. Init has to follow construction, as it alone
// receives the presentation parameters and can report failure.
class DeviceChild;
class Direct3D9;
class IndexBuffer;
class PixelShader;
class StateBlock;
struct StateMask;
class Surface;
class SwapChain;
class Texture;
class VertexBuffer;
class VertexDeclaration;
class VertexShader;

// Work that a D3DX object has batched on the device (sprites): it must reach
// the device before any state changes, so the device asks for it first.
class PendingBatch {
 public:
  // The device calls this through a raw pointer it does not own, so the batch object must still be
  // alive whenever it is set as pending.
  virtual void FlushPendingBatch() = 0;

 protected:
  // Protected and non-virtual: nobody can delete a batch through this interface, which keeps
  // ownership with the object that implements it.
  ~PendingBatch() = default;
};

// The objects a state block or the device holds references to, beside the
// plain values of DeviceState.
struct Bindings {
  // Indexed by sampler, null where nothing is bound. Copying a Bindings copies bare pointers and
  // leaves the counts alone, so a copy that is to own its objects needs AddRefAll afterwards.
  std::array<Texture*, kSamplerCount> textures{};
  // Offset and stride are in bytes. With offset 64 and stride 32, vertex 3 starts at 64 + 3 * 32 =
  // 160.
  struct Stream {
    VertexBuffer* buffer = nullptr;
    UINT offset = 0;
    UINT stride = 0;
  };
  std::array<Stream, kStreamCount> streams{};
  IndexBuffer* indices = nullptr;
  VertexShader* vertexShader = nullptr;
  PixelShader* pixelShader = nullptr;
  VertexDeclaration* declaration = nullptr;

  // Adds or drops one reference on every object named.
  void AddRefAll() const;
  // There is no destructor to do this, so an owning Bindings that goes out of scope without this
  // call leaks its references. Unlike AddRefAll it is not const, so it may change the pointers as
  // well as the counts.
  void ReleaseAll();
};

// The definition and the on/off switch are separate, so a light can keep its values while it is
// disabled. A fresh slot is all zeros, and Type 0 is none of the D3DLIGHTTYPE values (1 to 3), so
// the light must be filled in before it is used for drawing.
struct LightSlot {
  D3DLIGHT9 light{};
  bool enabled = false;
};

class Device final : public ComObject<IDirect3DDevice9> {
 public:
  // Takes over the backend for the device's lifetime. A constructor has no HRESULT to return, so
  // the work that can fail is left to Init.
  Device(Direct3D9* d3d, std::unique_ptr<Backend> backend, const D3DDEVICE_CREATION_PARAMETERS& creation);
  ~Device() override;

  // Creates the swap chain from `pp` (already completed by the caller).
  HRESULT Init(const D3DPRESENT_PARAMETERS& pp);

  // IUnknown
  HRESULT QueryInterface(REFIID riid, void** ppv) override;

  // IDirect3DDevice9, in vtable order.
  HRESULT TestCooperativeLevel() override;
  UINT GetAvailableTextureMem() override;
  HRESULT EvictManagedResources() override;
  // By COM rules an interface pointer handed out here carries a reference that the caller must
  // release; the same holds for getters such as GetTexture and GetRenderTarget.
  HRESULT GetDirect3D(IDirect3D9** ppD3D9) override;
  HRESULT GetDeviceCaps(D3DCAPS9* pCaps) override;
  HRESULT GetDisplayMode(UINT iSwapChain, D3DDISPLAYMODE* pMode) override;
  HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* pParameters) override;
  HRESULT SetCursorProperties(UINT XHotSpot, UINT YHotSpot, IDirect3DSurface9* pCursorBitmap) override;
  void SetCursorPosition(int X, int Y, DWORD Flags) override;
  BOOL ShowCursor(BOOL bShow) override;
  HRESULT CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* pPresentationParameters,
                                    IDirect3DSwapChain9** pSwapChain) override;
  HRESULT GetSwapChain(UINT iSwapChain, IDirect3DSwapChain9** pSwapChain) override;
  UINT GetNumberOfSwapChains() override;
  // The parameters are not const because D3D9 lets the device write back the values it settled on,
  // such as a back buffer size passed as 0.
  HRESULT Reset(D3DPRESENT_PARAMETERS* pPresentationParameters) override;
  HRESULT Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                  const RGNDATA* pDirtyRegion) override;
  HRESULT GetBackBuffer(UINT iSwapChain, UINT iBackBuffer, D3DBACKBUFFER_TYPE Type,
                        IDirect3DSurface9** ppBackBuffer) override;
  HRESULT GetRasterStatus(UINT iSwapChain, D3DRASTER_STATUS* pRasterStatus) override;
  HRESULT SetDialogBoxMode(BOOL bEnableDialogs) override;
  void SetGammaRamp(UINT iSwapChain, DWORD Flags, const D3DGAMMARAMP* pRamp) override;
  void GetGammaRamp(UINT iSwapChain, D3DGAMMARAMP* pRamp) override;
  HRESULT CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                        IDirect3DTexture9** ppTexture, HANDLE* pSharedHandle) override;
  HRESULT CreateVolumeTexture(UINT Width, UINT Height, UINT Depth, UINT Levels, DWORD Usage, D3DFORMAT Format,
                              D3DPOOL Pool, IDirect3DVolumeTexture9** ppVolumeTexture,
                              HANDLE* pSharedHandle) override;
  HRESULT CreateCubeTexture(UINT EdgeLength, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                            IDirect3DCubeTexture9** ppCubeTexture, HANDLE* pSharedHandle) override;
  HRESULT CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                             IDirect3DVertexBuffer9** ppVertexBuffer, HANDLE* pSharedHandle) override;
  HRESULT CreateIndexBuffer(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                            IDirect3DIndexBuffer9** ppIndexBuffer, HANDLE* pSharedHandle) override;
  HRESULT CreateRenderTarget(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample,
                             DWORD MultisampleQuality, BOOL Lockable, IDirect3DSurface9** ppSurface,
                             HANDLE* pSharedHandle) override;
  HRESULT CreateDepthStencilSurface(UINT Width, UINT Height, D3DFORMAT Format,
                                    D3DMULTISAMPLE_TYPE MultiSample, DWORD MultisampleQuality, BOOL Discard,
                                    IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle) override;
  HRESULT UpdateSurface(IDirect3DSurface9* pSourceSurface, const RECT* pSourceRect,
                        IDirect3DSurface9* pDestinationSurface, const POINT* pDestPoint) override;
  HRESULT UpdateTexture(IDirect3DBaseTexture9* pSourceTexture,
                        IDirect3DBaseTexture9* pDestinationTexture) override;
  HRESULT GetRenderTargetData(IDirect3DSurface9* pRenderTarget, IDirect3DSurface9* pDestSurface) override;
  HRESULT GetFrontBufferData(UINT iSwapChain, IDirect3DSurface9* pDestSurface) override;
  HRESULT StretchRect(IDirect3DSurface9* pSourceSurface, const RECT* pSourceRect,
                      IDirect3DSurface9* pDestSurface, const RECT* pDestRect,
                      D3DTEXTUREFILTERTYPE Filter) override;
  HRESULT ColorFill(IDirect3DSurface9* pSurface, const RECT* pRect, D3DCOLOR color) override;
  HRESULT CreateOffscreenPlainSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DPOOL Pool,
                                      IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle) override;
  HRESULT SetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9* pRenderTarget) override;
  HRESULT GetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9** ppRenderTarget) override;
  HRESULT SetDepthStencilSurface(IDirect3DSurface9* pNewZStencil) override;
  HRESULT GetDepthStencilSurface(IDirect3DSurface9** ppZStencilSurface) override;
  HRESULT BeginScene() override;
  HRESULT EndScene() override;
  HRESULT Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z,
                DWORD Stencil) override;
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) override;
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix) override;
  HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) override;
  HRESULT SetViewport(const D3DVIEWPORT9* pViewport) override;
  HRESULT GetViewport(D3DVIEWPORT9* pViewport) override;
  HRESULT SetMaterial(const D3DMATERIAL9* pMaterial) override;
  HRESULT GetMaterial(D3DMATERIAL9* pMaterial) override;
  HRESULT SetLight(DWORD Index, const D3DLIGHT9* pLight) override;
  HRESULT GetLight(DWORD Index, D3DLIGHT9* pLight) override;
  HRESULT LightEnable(DWORD Index, BOOL Enable) override;
  HRESULT GetLightEnable(DWORD Index, BOOL* pEnable) override;
  HRESULT SetClipPlane(DWORD Index, const float* pPlane) override;
  HRESULT GetClipPlane(DWORD Index, float* pPlane) override;
  HRESULT SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) override;
  HRESULT GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue) override;
  HRESULT CreateStateBlock(D3DSTATEBLOCKTYPE Type, IDirect3DStateBlock9** ppSB) override;
  HRESULT BeginStateBlock() override;
  HRESULT EndStateBlock(IDirect3DStateBlock9** ppSB) override;
  HRESULT SetClipStatus(const D3DCLIPSTATUS9* pClipStatus) override;
  HRESULT GetClipStatus(D3DCLIPSTATUS9* pClipStatus) override;
  HRESULT GetTexture(DWORD Stage, IDirect3DBaseTexture9** ppTexture) override;
  HRESULT SetTexture(DWORD Stage, IDirect3DBaseTexture9* pTexture) override;
  HRESULT GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue) override;
  HRESULT SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) override;
  HRESULT GetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD* pValue) override;
  HRESULT SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value) override;
  HRESULT ValidateDevice(DWORD* pNumPasses) override;
  HRESULT SetPaletteEntries(UINT PaletteNumber, const PALETTEENTRY* pEntries) override;
  HRESULT GetPaletteEntries(UINT PaletteNumber, PALETTEENTRY* pEntries) override;
  HRESULT SetCurrentTexturePalette(UINT PaletteNumber) override;
  HRESULT GetCurrentTexturePalette(UINT* PaletteNumber) override;
  HRESULT SetScissorRect(const RECT* pRect) override;
  HRESULT GetScissorRect(RECT* pRect) override;
  HRESULT SetSoftwareVertexProcessing(BOOL bSoftware) override;
  BOOL GetSoftwareVertexProcessing() override;
  HRESULT SetNPatchMode(float nSegments) override;
  float GetNPatchMode() override;
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount) override;
  // The vertex fetched is the index plus BaseVertexIndex, which is signed. With base 100, index 7
  // reads vertex 107; MinVertexIndex is counted before the base is added.
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE PrimitiveType, INT BaseVertexIndex, UINT MinVertexIndex,
                               UINT NumVertices, UINT startIndex, UINT primCount) override;
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount,
                          const void* pVertexStreamZeroData, UINT VertexStreamZeroStride) override;
  HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT MinVertexIndex, UINT NumVertices,
                                 UINT PrimitiveCount, const void* pIndexData, D3DFORMAT IndexDataFormat,
                                 const void* pVertexStreamZeroData, UINT VertexStreamZeroStride) override;
  HRESULT ProcessVertices(UINT SrcStartIndex, UINT DestIndex, UINT VertexCount,
                          IDirect3DVertexBuffer9* pDestBuffer, IDirect3DVertexDeclaration9* pVertexDecl,
                          DWORD Flags) override;
  HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* pVertexElements,
                                  IDirect3DVertexDeclaration9** ppDecl) override;
  HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* pDecl) override;
  HRESULT GetVertexDeclaration(IDirect3DVertexDeclaration9** ppDecl) override;
  HRESULT SetFVF(DWORD FVF) override;
  HRESULT GetFVF(DWORD* pFVF) override;
  HRESULT CreateVertexShader(const DWORD* pFunction, IDirect3DVertexShader9** ppShader) override;
  HRESULT SetVertexShader(IDirect3DVertexShader9* pShader) override;
  HRESULT GetVertexShader(IDirect3DVertexShader9** ppShader) override;
  // Counts are in registers of four floats, not in floats: StartRegister 4 with Vector4fCount 3
  // reads 12 floats and covers registers 4 to 6.
  HRESULT SetVertexShaderConstantF(UINT StartRegister, const float* pConstantData,
                                   UINT Vector4fCount) override;
  HRESULT GetVertexShaderConstantF(UINT StartRegister, float* pConstantData, UINT Vector4fCount) override;
  HRESULT SetVertexShaderConstantI(UINT StartRegister, const int* pConstantData, UINT Vector4iCount) override;
  HRESULT GetVertexShaderConstantI(UINT StartRegister, int* pConstantData, UINT Vector4iCount) override;
  // One BOOL per register here, unlike the float and integer setters, which take four values for
  // each.
  HRESULT SetVertexShaderConstantB(UINT StartRegister, const BOOL* pConstantData, UINT BoolCount) override;
  HRESULT GetVertexShaderConstantB(UINT StartRegister, BOOL* pConstantData, UINT BoolCount) override;
  HRESULT SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9* pStreamData, UINT OffsetInBytes,
                          UINT Stride) override;
  HRESULT GetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9** ppStreamData, UINT* pOffsetInBytes,
                          UINT* pStride) override;
  HRESULT SetStreamSourceFreq(UINT StreamNumber, UINT Setting) override;
  HRESULT GetStreamSourceFreq(UINT StreamNumber, UINT* pSetting) override;
  HRESULT SetIndices(IDirect3DIndexBuffer9* pIndexData) override;
  HRESULT GetIndices(IDirect3DIndexBuffer9** ppIndexData) override;
  HRESULT CreatePixelShader(const DWORD* pFunction, IDirect3DPixelShader9** ppShader) override;
  HRESULT SetPixelShader(IDirect3DPixelShader9* pShader) override;
  HRESULT GetPixelShader(IDirect3DPixelShader9** ppShader) override;
  HRESULT SetPixelShaderConstantF(UINT StartRegister, const float* pConstantData,
                                  UINT Vector4fCount) override;
  HRESULT GetPixelShaderConstantF(UINT StartRegister, float* pConstantData, UINT Vector4fCount) override;
  HRESULT SetPixelShaderConstantI(UINT StartRegister, const int* pConstantData, UINT Vector4iCount) override;
  HRESULT GetPixelShaderConstantI(UINT StartRegister, int* pConstantData, UINT Vector4iCount) override;
  HRESULT SetPixelShaderConstantB(UINT StartRegister, const BOOL* pConstantData, UINT BoolCount) override;
  HRESULT GetPixelShaderConstantB(UINT StartRegister, BOOL* pConstantData, UINT BoolCount) override;
  HRESULT DrawRectPatch(UINT Handle, const float* pNumSegs, const D3DRECTPATCH_INFO* pRectPatchInfo) override;
  HRESULT DrawTriPatch(UINT Handle, const float* pNumSegs, const D3DTRIPATCH_INFO* pTriPatchInfo) override;
  HRESULT DeletePatch(UINT Handle) override;
  HRESULT CreateQuery(D3DQUERYTYPE Type, IDirect3DQuery9** ppQuery) override;

  // --- Inside the layer ---------------------------------------------------

  Backend& backend() { return *backend_; }
  // A live view, not a copy: what it shows changes with the next setter. It is const so that other
  // parts of the layer cannot change state without going through the methods that flush the
  // pending batch.
  const DeviceState& state() const { return state_; }
  const D3DPRESENT_PARAMETERS& presentParameters() const { return pp_; }

  // Stores the bare pointer and takes no reference, so registration does not keep a child alive.
  // Adding the same child twice has no further effect.
  void RegisterChild(DeviceChild* child) { children_.insert(child); }
  // A child must leave the set before it is destroyed, or a dangling pointer stays behind. Erasing
  // invalidates iterators to that element, so a loop over children_ that can make a child
  // unregister must walk a copy or step past it first.
  void UnregisterChild(DeviceChild* child) { children_.erase(child); }

  // Batched work reaches the device before anything that could change what
  // it would look like (a state change, a draw, a lock, a present).
  // FlushPending comes before every change of state and counts it in the
  // serial that each DrawCall carries; FlushPendingForDraw comes before a
  // draw and before a change of the world matrix alone, and counts nothing.
  void SetPendingBatch(PendingBatch* batch);
  // Takes the batch itself, so the caller names the one it means rather than dropping whatever is
  // pending.
  void CancelPendingBatch(PendingBatch* batch);
  // Must run before the new value is stored: the batched work was recorded under the old state and
  // would otherwise be drawn with the new one.
  void FlushPending();
  // Leaves the serial alone, so two draws with only a world matrix change between them carry the
  // same serial. Equal serials therefore do not prove equal world matrices.
  void FlushPendingForDraw();

  // The state a state block captures and applies.
  struct Snapshot {
    DeviceState state;
    Bindings bindings;
    // Keyed by the caller's light index, which may be sparse: lights 0 and 5000 take two entries,
    // not 5001.
    std::map<DWORD, LightSlot> lights;
  };
  // Being const, it cannot call FlushPending itself. The references in out are dropped by
  // out.bindings.ReleaseAll(), not by destroying the Snapshot.
  void CaptureSnapshot(Snapshot& out) const;  // out holds new references
  // The mask picks which parts of the snapshot are taken over. The input is const and keeps its
  // own references, so the device needs its own on the objects it binds, and the same snapshot can
  // be applied again.
  void ApplySnapshot(const Snapshot& in, const StateMask& mask);

  // An effect pass's built-in skinning (copied), or null to end it.
  void SetSkinningEffect(const SkinningEffectState* effect);
  // Points into effect_ itself, so the pointer must not be kept across a later SetSkinningEffect
  // call, which can replace or clear the value.
  const SkinningEffectState* skinningEffect() const { return effect_ ? &*effect_ : nullptr; }

  // State blocks being recorded note what each setter touches.
  StateBlock* recording() const { return recording_; }

 private:
  // Takes no arguments, so the settings it works from have to be in pp_ before the call.
  HRESULT CreateSwapChain();
  void BindTarget0(Surface* surface);
  void UpdateDepthState();
  void ActivateLight(DWORD index, bool enable);
  // Shared shape for the draw calls, with vertices and indices as plain memory. The counts depend
  // on the primitive type: 4 triangles need 12 vertices as a list but 6 as a strip, so with a
  // stride of 24 that is 288 or 144 bytes.
  HRESULT SubmitDraw(D3DPRIMITIVETYPE type, UINT primitiveCount, const BYTE* vertices, UINT vertexCount,
                     UINT stride, const void* indices, UINT indexCount, D3DFORMAT indexFormat);
  void ResetStateToDefaults();

  Direct3D9* d3d_;
  // Declared ahead of the state, maps and child set, so it is destroyed after them, as members go
  // in reverse order.
  std::unique_ptr<Backend> backend_;
  D3DDEVICE_CREATION_PARAMETERS creation_;
  // All zeros until Init supplies the real parameters, so presentParameters() says nothing useful
  // before then.
  D3DPRESENT_PARAMETERS pp_{};

  DeviceState state_;
  // Kept apart from state_ because these pointers are counted: replacing one means taking a
  // reference on the new object and dropping the old one. Taking the new one first keeps the
  // object alive when both are the same.
  Bindings bindings_;
  std::map<DWORD, LightSlot> lights_;
  // What is bound now, which can differ from the swap chain's own surfaces below. When
  // renderTarget_ and backBuffer_ name the same surface, the device holds two references on it,
  // one per field, and each must be released separately.
  Surface* renderTarget_ = nullptr;  // one reference each
  Surface* depthStencil_ = nullptr;

  // The swap chain's own surfaces (one reference each, held by the device).
  Surface* backBuffer_ = nullptr;
  // Stays null unless a depth surface is made along with the swap chain, so it needs a null test.
  // It outlives being unbound, since depthStencil_ holds a separate reference.
  Surface* autoDepth_ = nullptr;
  SwapChain* swapChain_ = nullptr;

  // Carries the pairing of BeginScene and EndScene from one call to the next; D3D9 does not allow
  // scenes to nest.
  bool inScene_ = false;
  // ShowCursor returns the previous visibility, so the old value has to be read before it is
  // overwritten.
  BOOL cursorVisible_ = FALSE;
  D3DGAMMARAMP gamma_{};
  D3DCLIPSTATUS9 clipStatus_{};
  // Holds only the palette numbers that were set. Each palette is 256 entries of 4 bytes, or 1024
  // bytes.
  std::map<UINT, std::array<PALETTEENTRY, 256>> palettes_;
  // Starts at a number for which palettes_ has no entry, so a lookup must cope with finding
  // nothing.
  UINT currentPalette_ = 0xFFFF;

  // Holds a copy, so the caller's effect may go away after SetSkinningEffect; empty means no
  // built-in skinning.
  std::optional<SkinningEffectState> effect_;
  std::unordered_set<DeviceChild*> children_;
  // There is one slot, so at most one batch can be waiting; an earlier one has to be flushed or
  // cancelled before another takes its place. Not owned.
  PendingBatch* pending_ = nullptr;
  // Starts at 1, so 0 is free to mean no state seen yet. With 64 bits, a million changes a second
  // would take over 500,000 years to wrap.
  std::uint64_t stateSerial_ = 1;
  StateBlock* recording_ = nullptr;
  // Allocated only when needed, as a full snapshot is large. Its bindings can hold references, and
  // resetting this pointer does not drop them; ReleaseAll has to come first.
  std::unique_ptr<Snapshot> beforeRecording_;
};

}  // namespace platform::d3d9
