// Shaders and vertex declarations are stored as given: the token stream of a
// shader, the elements of a declaration.
#pragma once

#include <cstdint>
#include <vector>

#include "common/com.h"
#include "d3d9/resource.h"

namespace platform::d3d9 {

// The length in DWORDs of a shader token stream, its end token included; 0
// when `tokens` does not start with a version token of `kind` (0xFFFE
// vertex, 0xFFFF pixel) or no end token follows within a sane length.
UINT ShaderTokenCount(const DWORD* tokens, DWORD kind);

class VertexShader final : public ComObject<IDirect3DVertexShader9>, public DeviceChild {
 public:
  VertexShader(Device* device, std::vector<DWORD> tokens);
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  HRESULT GetDevice(IDirect3DDevice9** ppDevice) override { return GetDeviceInterface(ppDevice); }
  HRESULT GetFunction(void* pData, UINT* pSizeOfData) override;
  const std::vector<DWORD>& tokens() const { return tokens_; }
  // Unique among all shaders made, so that a backend may cache by it.
  std::uint64_t serial() const { return serial_; }

 private:
  std::vector<DWORD> tokens_;
  std::uint64_t serial_;
};

class PixelShader final : public ComObject<IDirect3DPixelShader9>, public DeviceChild {
 public:
  PixelShader(Device* device, std::vector<DWORD> tokens);
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  HRESULT GetDevice(IDirect3DDevice9** ppDevice) override { return GetDeviceInterface(ppDevice); }
  HRESULT GetFunction(void* pData, UINT* pSizeOfData) override;
  const std::vector<DWORD>& tokens() const { return tokens_; }

 private:
  std::vector<DWORD> tokens_;
};

class VertexDeclaration final : public ComObject<IDirect3DVertexDeclaration9>, public DeviceChild {
 public:
  // `elements` ends with the D3DDECL_END element.
  VertexDeclaration(Device* device, std::vector<D3DVERTEXELEMENT9> elements);
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  HRESULT GetDevice(IDirect3DDevice9** ppDevice) override { return GetDeviceInterface(ppDevice); }
  HRESULT GetDeclaration(D3DVERTEXELEMENT9* pElement, UINT* pNumElements) override;
  const std::vector<D3DVERTEXELEMENT9>& elements() const { return elements_; }

 private:
  std::vector<D3DVERTEXELEMENT9> elements_;
};

}  // namespace platform::d3d9
