#include "d3d9/resource.h"

#include "d3d9/device.h"

namespace platform::d3d9 {

DeviceChild::DeviceChild(Device* device) : device_(device) {
  if (device_) device_->RegisterChild(this);
}

DeviceChild::~DeviceChild() {
  if (device_) device_->UnregisterChild(this);
}

HRESULT DeviceChild::GetDeviceInterface(IDirect3DDevice9** ppDevice) const {
  if (!ppDevice) return D3DERR_INVALIDCALL;
  Device* device = Owner();
  *ppDevice = device;
  if (!device) return D3DERR_INVALIDCALL;
  device->AddRef();
  return D3D_OK;
}

PrivateData::~PrivateData() {
  for (auto& [guid, entry] : entries_) {
    if (entry.object) entry.object->Release();
  }
}

HRESULT PrivateData::Set(REFGUID guid, const void* data, DWORD size, DWORD flags) {
  if (!data && size) return D3DERR_INVALIDCALL;
  Free(guid);
  Entry entry;
  if (flags & D3DSPD_IUNKNOWN) {
    if (size != sizeof(IUnknown*)) return D3DERR_INVALIDCALL;
    std::memcpy(&entry.object, data, sizeof entry.object);
    if (entry.object) entry.object->AddRef();
  } else {
    const BYTE* p = static_cast<const BYTE*>(data);
    entry.bytes.assign(p, p + size);
  }
  entries_.emplace(guid, std::move(entry));
  return D3D_OK;
}

HRESULT PrivateData::Get(REFGUID guid, void* data, DWORD* size) const {
  if (!size) return D3DERR_INVALIDCALL;
  auto it = entries_.find(guid);
  if (it == entries_.end()) return D3DERR_NOTFOUND;
  const Entry& e = it->second;
  const DWORD needed = e.object ? sizeof(IUnknown*) : static_cast<DWORD>(e.bytes.size());
  if (!data) {
    *size = needed;
    return D3D_OK;
  }
  if (*size < needed) {
    *size = needed;
    return D3DERR_MOREDATA;
  }
  if (e.object) {
    e.object->AddRef();
    std::memcpy(data, &e.object, sizeof e.object);
  } else if (needed) {
    std::memcpy(data, e.bytes.data(), needed);
  }
  *size = needed;
  return D3D_OK;
}

HRESULT PrivateData::Free(REFGUID guid) {
  auto it = entries_.find(guid);
  if (it == entries_.end()) return D3DERR_NOTFOUND;
  if (it->second.object) it->second.object->Release();
  entries_.erase(it);
  return D3D_OK;
}

HRESULT AnswerQuery(IUnknown* self, REFIID riid, void** ppv, std::initializer_list<const GUID*> iids) {
  if (!ppv) return E_POINTER;
  bool known = riid == IID_IUnknown;
  for (const GUID* iid : iids) known = known || riid == *iid;
  if (!known) {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  self->AddRef();
  *ppv = self;
  return S_OK;
}

}  // namespace platform::d3d9
