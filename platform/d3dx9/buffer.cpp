// ID3DXBuffer: a block of bytes handed out by D3DX calls.
#include <d3dx9.h>

#include <new>
#include <vector>

#include "common/com.h"
#include "d3d9/resource.h"

namespace platform::d3dx9 {
namespace {

class Buffer final : public ComObject<ID3DXBuffer> {
 public:
  explicit Buffer(DWORD size) : bytes_(size) {}
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    return d3d9::AnswerQuery(static_cast<ID3DXBuffer*>(this), riid, ppv, {&IID_ID3DXBuffer});
  }
  LPVOID GetBufferPointer() override { return bytes_.empty() ? nullptr : bytes_.data(); }
  DWORD GetBufferSize() override { return static_cast<DWORD>(bytes_.size()); }

 private:
  std::vector<BYTE> bytes_;
};

}  // namespace
}  // namespace platform::d3dx9

HRESULT WINAPI D3DXCreateBuffer(DWORD NumBytes, LPD3DXBUFFER* ppBuffer) {
  if (!ppBuffer) return D3DERR_INVALIDCALL;
  *ppBuffer = nullptr;
  try {
    *ppBuffer = new platform::d3dx9::Buffer(NumBytes);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}
