#include "d3d9/buffer.h"

namespace platform::d3d9 {
namespace {

// Lock arithmetic shared by both buffers: size 0 means "to the end".
HRESULT LockRange(std::vector<BYTE>& data, UINT offset, UINT size, void** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (offset > data.size()) return D3DERR_INVALIDCALL;
  if (size == 0) size = static_cast<UINT>(data.size()) - offset;
  if (size > data.size() - offset) return D3DERR_INVALIDCALL;
  *out = data.data() + offset;
  return D3D_OK;
}

}  // namespace

VertexBuffer::VertexBuffer(Device* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool)
    : Resource(device),
      data_(length, 0),
      desc_{D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, usage, pool, length, fvf} {}

HRESULT VertexBuffer::QueryInterface(REFIID riid, void** ppv) {
  return AnswerQuery(static_cast<IDirect3DVertexBuffer9*>(this), riid, ppv,
                     {&IID_IDirect3DResource9, &IID_IDirect3DVertexBuffer9});
}

HRESULT VertexBuffer::Lock(UINT OffsetToLock, UINT SizeToLock, void** ppbData, DWORD) {
  const HRESULT hr = LockRange(data_, OffsetToLock, SizeToLock, ppbData);
  if (SUCCEEDED(hr)) ++locks_;
  return hr;
}

HRESULT VertexBuffer::Unlock() {
  // Locks nest; an unlock without a lock is harmless, as on Windows.
  if (locks_) --locks_;
  return D3D_OK;
}

HRESULT VertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* pDesc) {
  if (!pDesc) return D3DERR_INVALIDCALL;
  *pDesc = desc_;
  return D3D_OK;
}

IndexBuffer::IndexBuffer(Device* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : Resource(device), data_(length, 0), desc_{format, D3DRTYPE_INDEXBUFFER, usage, pool, length} {}

HRESULT IndexBuffer::QueryInterface(REFIID riid, void** ppv) {
  return AnswerQuery(static_cast<IDirect3DIndexBuffer9*>(this), riid, ppv,
                     {&IID_IDirect3DResource9, &IID_IDirect3DIndexBuffer9});
}

HRESULT IndexBuffer::Lock(UINT OffsetToLock, UINT SizeToLock, void** ppbData, DWORD) {
  const HRESULT hr = LockRange(data_, OffsetToLock, SizeToLock, ppbData);
  if (SUCCEEDED(hr)) ++locks_;
  return hr;
}

HRESULT IndexBuffer::Unlock() {
  if (locks_) --locks_;
  return D3D_OK;
}

HRESULT IndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* pDesc) {
  if (!pDesc) return D3DERR_INVALIDCALL;
  *pDesc = desc_;
  return D3D_OK;
}

}  // namespace platform::d3d9
