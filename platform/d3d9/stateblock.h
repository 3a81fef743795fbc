// IDirect3DStateBlock9: a set of device states (which ones: a StateMask)
// with their values, captured from the device and applied back to it.
#pragma once

#include <bitset>
#include <set>

#include "common/com.h"
#include "d3d9/device.h"
#include "d3d9/resource.h"

namespace platform::d3d9 {

struct StateMask {
  std::bitset<kRenderStateCount> renderStates;
  std::bitset<kStageCount * kStageStateCount> stageStates;
  std::bitset<kSamplerCount * kSamplerStateCount> samplerStates;
  std::bitset<kSamplerCount> textures;
  std::bitset<256 + kWorldMatrixCount> transforms;  // by D3DTRANSFORMSTATETYPE value
  std::bitset<kStreamCount> streams;
  std::bitset<kStreamCount> streamFrequency;
  std::bitset<kVsConstF> vsConstF;
  std::bitset<kVsConstI> vsConstI;
  std::bitset<kVsConstB> vsConstB;
  std::bitset<kPsConstF> psConstF;
  std::bitset<kPsConstI> psConstI;
  std::bitset<kPsConstB> psConstB;
  std::bitset<kClipPlaneCount> clipPlanes;
  std::set<DWORD> lights;
  bool allLights = false;  // every light the device has at capture time
  bool material = false;
  bool viewport = false;
  bool scissorRect = false;
  bool fvf = false;
  bool declaration = false;
  bool vertexShader = false;
  bool pixelShader = false;
  bool indices = false;

  // The documented contents of D3DSBT_ALL, _PIXELSTATE and _VERTEXSTATE.
  void SetAll();
  void SetPixelStates();
  void SetVertexStates();
};

class StateBlock final : public ComObject<IDirect3DStateBlock9>, public DeviceChild {
 public:
  StateBlock(Device* device, const StateMask& mask);
  ~StateBlock() override;

  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  HRESULT GetDevice(IDirect3DDevice9** ppDevice) override { return GetDeviceInterface(ppDevice); }
  HRESULT Capture() override;
  HRESULT Apply() override;

  StateMask& mask() { return mask_; }

 private:
  StateMask mask_;
  Device::Snapshot snapshot_;
  bool captured_ = false;
};

}  // namespace platform::d3d9
