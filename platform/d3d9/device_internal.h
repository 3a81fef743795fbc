// Test and layer access to devices and their resources: the null backend's
// log, backend handles of textures and surfaces, and a hook that makes device
// creation fail.
#pragma once

#include <d3d9.h>

#include <cstdint>
#include <functional>

#include "d3d9/backend.h"
#include "d3d9/null/null_backend.h"
#include "d3d9/state.h"

namespace platform::d3d9 {

class Device;

// The layer's device behind an interface pointer, or null.
Device* DeviceOf(IDirect3DDevice9* device);

// The null backend of a device, or null when it runs on another backend.
NullBackend* NullBackendOf(IDirect3DDevice9* device);
// Shorthand for NullBackendOf(device)->Log(); null as above.
NullLog* NullLogOf(IDirect3DDevice9* device);

// The backend object of a texture (0 for none or a system-memory texture).
ResourceId BackendIdOf(IDirect3DBaseTexture9* texture);
// Where drawing into a surface goes.
TargetRef TargetOf(IDirect3DSurface9* surface);

// Decides whether IDirect3D9::CreateDevice may succeed for a device type and
// behaviour flags; an empty function (the default) allows every attempt.
using DeviceCreationHook = std::function<bool(D3DDEVTYPE type, DWORD behaviorFlags)>;
void SetDeviceCreationHookForTest(DeviceCreationHook hook);

// Edits the capabilities every device reports (GetDeviceCaps); an empty
// function (the default) leaves them as they are.
using CapsHook = std::function<void(D3DCAPS9* caps)>;
void SetCapsHookForTest(CapsHook hook);

// Called with every draw a device hands its backend, just before it does
// (benchmarks that capture a frame to draw it again elsewhere); an empty
// function (the default) is not called.
using DrawTap = std::function<void(const DrawCall& call)>;
void SetDrawTapForTest(DrawTap tap);

// The serial of a vertex shader (0 for none): what a draw record names.
std::uint64_t SerialOf(IDirect3DVertexShader9* shader);

}  // namespace platform::d3d9
