// Vertex and index buffers live in system memory; draws hand their bytes to
// the backend.
#pragma once

#include <vector>

#include "d3d9/resource.h"

namespace platform::d3d9 {

class VertexBuffer final : public Resource<IDirect3DVertexBuffer9> {
 public:
  VertexBuffer(Device* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);

  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
  HRESULT Lock(UINT OffsetToLock, UINT SizeToLock, void** ppbData, DWORD Flags) override;
  HRESULT Unlock() override;
  HRESULT GetDesc(D3DVERTEXBUFFER_DESC* pDesc) override;

  const std::vector<BYTE>& data() const { return data_; }

 private:
  std::vector<BYTE> data_;
  D3DVERTEXBUFFER_DESC desc_;
  UINT locks_ = 0;
};

class IndexBuffer final : public Resource<IDirect3DIndexBuffer9> {
 public:
  IndexBuffer(Device* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool);

  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_INDEXBUFFER; }
  HRESULT Lock(UINT OffsetToLock, UINT SizeToLock, void** ppbData, DWORD Flags) override;
  HRESULT Unlock() override;
  HRESULT GetDesc(D3DINDEXBUFFER_DESC* pDesc) override;

  const std::vector<BYTE>& data() const { return data_; }
  D3DFORMAT format() const { return desc_.Format; }

 private:
  std::vector<BYTE> data_;
  D3DINDEXBUFFER_DESC desc_;
  UINT locks_ = 0;
};

}  // namespace platform::d3d9
