#include "d3d9/shader.h"

#include <cstring>

namespace platform::d3d9 {

UINT ShaderTokenCount(const DWORD* tokens, DWORD kind) {
  if (!tokens || (tokens[0] >> 16) != kind) return 0;
  // Instruction tokens have bit 31 clear, parameter tokens set, so neither
  // is taken for the end token or a comment by mistake.
  constexpr UINT kLimit = 1u << 20;
  for (UINT i = 1; i < kLimit;) {
    const DWORD t = tokens[i];
    if (t == 0x0000FFFF) return i + 1;
    if ((t & 0x8000FFFF) == 0xFFFE) {
      i += 1 + ((t >> 16) & 0x7FFF);
    } else {
      ++i;
    }
  }
  return 0;
}

namespace {

HRESULT CopyFunction(const std::vector<DWORD>& tokens, void* pData, UINT* pSizeOfData) {
  if (!pSizeOfData) return D3DERR_INVALIDCALL;
  const UINT bytes = static_cast<UINT>(tokens.size() * sizeof(DWORD));
  if (!pData) {
    *pSizeOfData = bytes;
    return D3D_OK;
  }
  if (*pSizeOfData < bytes) return D3DERR_INVALIDCALL;
  std::memcpy(pData, tokens.data(), bytes);
  *pSizeOfData = bytes;
  return D3D_OK;
}

}  // namespace

VertexShader::VertexShader(Device* device, std::vector<DWORD> tokens)
    : DeviceChild(device), tokens_(std::move(tokens)) {
  static std::uint64_t next = 0;
  serial_ = ++next;
}

HRESULT VertexShader::QueryInterface(REFIID riid, void** ppv) {
  return AnswerQuery(static_cast<IDirect3DVertexShader9*>(this), riid, ppv, {&IID_IDirect3DVertexShader9});
}

HRESULT VertexShader::GetFunction(void* pData, UINT* pSizeOfData) {
  return CopyFunction(tokens_, pData, pSizeOfData);
}

PixelShader::PixelShader(Device* device, std::vector<DWORD> tokens)
    : DeviceChild(device), tokens_(std::move(tokens)) {}

HRESULT PixelShader::QueryInterface(REFIID riid, void** ppv) {
  return AnswerQuery(static_cast<IDirect3DPixelShader9*>(this), riid, ppv, {&IID_IDirect3DPixelShader9});
}

HRESULT PixelShader::GetFunction(void* pData, UINT* pSizeOfData) {
  return CopyFunction(tokens_, pData, pSizeOfData);
}

VertexDeclaration::VertexDeclaration(Device* device, std::vector<D3DVERTEXELEMENT9> elements)
    : DeviceChild(device), elements_(std::move(elements)) {}

HRESULT VertexDeclaration::QueryInterface(REFIID riid, void** ppv) {
  return AnswerQuery(static_cast<IDirect3DVertexDeclaration9*>(this), riid, ppv,
                     {&IID_IDirect3DVertexDeclaration9});
}

HRESULT VertexDeclaration::GetDeclaration(D3DVERTEXELEMENT9* pElement, UINT* pNumElements) {
  if (!pNumElements) return D3DERR_INVALIDCALL;
  const UINT n = static_cast<UINT>(elements_.size());
  if (pElement) std::memcpy(pElement, elements_.data(), n * sizeof(D3DVERTEXELEMENT9));
  *pNumElements = n;
  return D3D_OK;
}

}  // namespace platform::d3d9
