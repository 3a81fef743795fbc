// DirectX error helpers (dxerr.h): names of the result codes the program
// meets, and the debug trace, which goes to the debugger output
// (OutputDebugStringA).
#include <dxerr.h>
#include <dsound.h>
#include <winbase.h>
#include <winuser.h>

#include <cstdio>

namespace {

struct Known {
  HRESULT hr;
  const char* name;
  const char* description;
};

constexpr Known kKnown[] = {
    {S_OK, "S_OK", "The operation succeeded."},
    {S_FALSE, "S_FALSE", "The operation succeeded with a false result."},
    {E_FAIL, "E_FAIL", "An undetermined error occurred."},
    {E_INVALIDARG, "E_INVALIDARG", "An invalid parameter was passed."},
    {E_NOTIMPL, "E_NOTIMPL", "The function is not implemented."},
    {E_OUTOFMEMORY, "E_OUTOFMEMORY", "Not enough memory is available."},
    {E_NOINTERFACE, "E_NOINTERFACE", "The requested interface is not supported."},
    {E_POINTER, "E_POINTER", "An invalid pointer was passed."},
    {E_ABORT, "E_ABORT", "The operation was aborted."},
    {E_UNEXPECTED, "E_UNEXPECTED", "A catastrophic failure occurred."},
    {E_ACCESSDENIED, "E_ACCESSDENIED", "Access is denied."},
    {E_HANDLE, "E_HANDLE", "An invalid handle was passed."},
    {CO_E_NOTINITIALIZED, "CO_E_NOTINITIALIZED", "The object has not been initialized."},
    {CLASS_E_NOAGGREGATION, "CLASS_E_NOAGGREGATION", "The object does not support aggregation."},
    {DS_NO_VIRTUALIZATION, "DS_NO_VIRTUALIZATION", "The buffer was created without 3-D virtualization."},
    {DSERR_ALLOCATED, "DSERR_ALLOCATED", "The resources are in use by another caller."},
    {DSERR_CONTROLUNAVAIL, "DSERR_CONTROLUNAVAIL", "The buffer control was not requested at creation."},
    {DSERR_INVALIDCALL, "DSERR_INVALIDCALL", "The call is not valid for the object's state."},
    {DSERR_PRIOLEVELNEEDED, "DSERR_PRIOLEVELNEEDED", "A higher cooperative level is needed."},
    {DSERR_BADFORMAT, "DSERR_BADFORMAT", "The wave format is not supported."},
    {DSERR_NODRIVER, "DSERR_NODRIVER", "No sound driver is available."},
    {DSERR_ALREADYINITIALIZED, "DSERR_ALREADYINITIALIZED", "The object is already initialized."},
    {DSERR_BUFFERLOST, "DSERR_BUFFERLOST", "The buffer memory has been lost and must be restored."},
    {DSERR_OTHERAPPHASPRIO, "DSERR_OTHERAPPHASPRIO", "Another application has a higher priority level."},
    {DSERR_UNINITIALIZED, "DSERR_UNINITIALIZED", "The object has not been initialized."},
    {DSERR_BUFFERTOOSMALL, "DSERR_BUFFERTOOSMALL", "The buffer is too small for its effects."},
    {DSERR_DS8_REQUIRED, "DSERR_DS8_REQUIRED", "DirectSound 8 interfaces are required."},
    {DSERR_SENDLOOP, "DSERR_SENDLOOP", "A circular loop of send effects was detected."},
    {DSERR_BADSENDBUFFERGUID, "DSERR_BADSENDBUFFERGUID", "The send buffer GUID is not valid."},
    {DSERR_OBJECTNOTFOUND, "DSERR_OBJECTNOTFOUND", "The requested object was not found."},
    {DSERR_FXUNAVAILABLE, "DSERR_FXUNAVAILABLE", "The requested effects are not available."},
    // Direct3D 9 and D3DX.
    {static_cast<HRESULT>(0x88760827), "D3DERR_DRIVERINTERNALERROR",
     "The driver reported an internal error."},
    {static_cast<HRESULT>(0x8876017C), "D3DERR_OUTOFVIDEOMEMORY", "Not enough display memory is available."},
    {static_cast<HRESULT>(0x8876021C), "D3DERR_WASSTILLDRAWING", "The device was still drawing."},
    {static_cast<HRESULT>(0x88760866), "D3DERR_NOTFOUND", "The requested item was not found."},
    {static_cast<HRESULT>(0x88760867), "D3DERR_MOREDATA", "More data is available than the buffer holds."},
    {static_cast<HRESULT>(0x88760868), "D3DERR_DEVICELOST", "The device has been lost."},
    {static_cast<HRESULT>(0x88760869), "D3DERR_DEVICENOTRESET", "The device has been lost but can be reset."},
    {static_cast<HRESULT>(0x8876086A), "D3DERR_NOTAVAILABLE", "The queried technique is not available."},
    {static_cast<HRESULT>(0x8876086C), "D3DERR_INVALIDCALL", "The method call is invalid."},
    {static_cast<HRESULT>(0x88760B59), "D3DXERR_INVALIDDATA", "The data is invalid."},
};

const Known* Find(HRESULT hr) {
  for (const Known& k : kKnown) {
    if (k.hr == hr) return &k;
  }
  return nullptr;
}

}  // namespace

const char* WINAPI DXGetErrorStringA(HRESULT hr) {
  const Known* k = Find(hr);
  return k != nullptr ? k->name : "Unknown";
}

const char* WINAPI DXGetErrorDescriptionA(HRESULT hr) {
  const Known* k = Find(hr);
  return k != nullptr ? k->description : "n/a";
}

HRESULT WINAPI DXTraceA(const char* strFile, DWORD dwLine, HRESULT hr, const char* strMsg, BOOL bPopMsgBox) {
  const char* file = strFile != nullptr ? strFile : "";
  const char* msg = strMsg != nullptr ? strMsg : "";
  char line[1024];
  if (hr == 0 && !bPopMsgBox) {
    std::snprintf(line, sizeof line, "%s(%lu): %s\n", file, static_cast<unsigned long>(dwLine), msg);
  } else {
    std::snprintf(line, sizeof line, "%s(%lu): %s hr=%s (0x%08X)\n", file, static_cast<unsigned long>(dwLine),
                  msg, DXGetErrorStringA(hr), static_cast<unsigned>(hr));
  }
  OutputDebugStringA(line);
  if (bPopMsgBox) {
    char text[1024];
    std::snprintf(text, sizeof text, "File: %s\nLine: %lu\nError Code: %s (0x%08X)\nCalling: %s", file,
                  static_cast<unsigned long>(dwLine), DXGetErrorStringA(hr), static_cast<unsigned>(hr), msg);
    MessageBoxA(nullptr, text, "Unexpected error encountered", MB_OK | MB_ICONERROR);
  }
  return hr;
}
