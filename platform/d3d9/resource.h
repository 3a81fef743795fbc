// What every object a device creates has in common: the link back to its
// device (which detaches survivors when it goes away), private data, and the
// IDirect3DResource9 methods that need nothing else.
#pragma once

#include <d3d9.h>

#include <cstring>
#include <initializer_list>
#include <map>
#include <vector>

#include "common/com.h"

namespace platform::d3d9 {

class Device;

class DeviceChild {
 public:
  // Registers with `device` (null: a child of a child, such as a texture
  // level, which its container answers for).
  explicit DeviceChild(Device* device);
  DeviceChild(const DeviceChild&) = delete;
  DeviceChild& operator=(const DeviceChild&) = delete;
  virtual ~DeviceChild();

  // The device is going away: free backend objects and forget it. The
  // object stays valid for its remaining references; calls that need a
  // device then fail.
  virtual void Detach() { device_ = nullptr; }
  virtual Device* Owner() const { return device_; }
  // GetDevice of every child interface: adds a reference to the device.
  HRESULT GetDeviceInterface(IDirect3DDevice9** ppDevice) const;

 protected:
  Device* device_;
};

// SetPrivateData and friends: blobs or (D3DSPD_IUNKNOWN) interface pointers
// kept under a GUID.

class PrivateData {
 public:
  PrivateData() = default;
  PrivateData(const PrivateData&) = delete;
  PrivateData& operator=(const PrivateData&) = delete;
  ~PrivateData();
  HRESULT Set(REFGUID guid, const void* data, DWORD size, DWORD flags);
  HRESULT Get(REFGUID guid, void* data, DWORD* size) const;
  HRESULT Free(REFGUID guid);

 private:
  struct Entry {
    std::vector<BYTE> bytes;
    IUnknown* object = nullptr;
  };
  struct Less {
    bool operator()(const GUID& a, const GUID& b) const { return std::memcmp(&a, &b, sizeof(GUID)) < 0; }
  };
  std::map<GUID, Entry, Less> entries_;
};

template <class Interface>
class Resource : public ComObject<Interface>, public DeviceChild {
 public:
  explicit Resource(Device* device) : DeviceChild(device) {}

  HRESULT GetDevice(IDirect3DDevice9** ppDevice) override { return GetDeviceInterface(ppDevice); }
  HRESULT SetPrivateData(REFGUID guid, const void* data, DWORD size, DWORD flags) override {
    return private_.Set(guid, data, size, flags);
  }
  HRESULT GetPrivateData(REFGUID guid, void* data, DWORD* size) override {
    return private_.Get(guid, data, size);
  }
  HRESULT FreePrivateData(REFGUID guid) override { return private_.Free(guid); }
  DWORD SetPriority(DWORD priority) override {
    const DWORD old = priority_;
    priority_ = priority;
    return old;
  }
  DWORD GetPriority() override { return priority_; }
  void PreLoad() override {}

 private:
  PrivateData private_;
  DWORD priority_ = 0;
};

// QueryInterface for an object that answers `iids` (IUnknown always).
HRESULT AnswerQuery(IUnknown* self, REFIID riid, void** ppv, std::initializer_list<const GUID*> iids);

}  // namespace platform::d3d9
