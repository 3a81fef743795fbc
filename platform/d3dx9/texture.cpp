// D3DX texture files: textures made from the images of image_file.cpp.
//
// As D3DX does: width/height 0 or D3DX_DEFAULT take the file's size rounded
// up to a power of two and resample the image to fill it (a triangle filter
// by default); D3DX_DEFAULT_NONPOW2 and D3DX_FROM_FILE keep the size; sizes
// beyond the device's largest texture are cut to it. Mip levels 0 or
// D3DX_DEFAULT give the full chain (box-filtered). The format comes from
// the file (image_file.h). A colour key of 0 is none (with a key, a file
// without alpha gets A8R8G8B8). On failure the out pointer is left alone.
#include <d3dx9.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "d3d9/state.h"
#include "d3dx9/image_file.h"

namespace platform::d3dx9 {
namespace {

constexpr UINT kMaxTextureSize = 4096;
// An image may hold this many times the texels of the device's largest
// texture (it is scaled down to fit); beyond that it is refused before its
// pixels are decoded, as a file no texture could show.
constexpr std::uint64_t kMaxImageTextures = 2;

UINT NextPowerOfTwo(UINT v) {
  UINT p = 1;
  while (p < v && p < (1u << 31)) p <<= 1;
  return p;
}

// Texel index `i` of an axis of `n` texels, off the edge as D3DX filters
// do: wrapped, or mirrored when asked.
int EdgeIndex(int i, int n, bool mirror) {
  if (mirror) {
    const int period = 2 * n;
    int m = ((i % period) + period) % period;
    return m < n ? m : period - 1 - m;
  }
  return ((i % n) + n) % n;
}

float StoreAs(float v, float*) { return v; }
BYTE StoreAs(float v, BYTE*) { return static_cast<BYTE>(std::clamp(std::lround(v), 0L, 255L)); }

// One axis of a separable resample of RGBA rows, from the image's bytes or
// the floats of the first pass, into floats or (the last pass) bytes:
// `lines` runs of `srcLen` pixels become runs of `dstLen`.
template <typename In, typename Out>
void ResampleAxis(const In* src, Out* dst, int srcLen, int dstLen, int lines, bool horizontal, bool point,
                  bool mirror) {
  const double scale = static_cast<double>(srcLen) / dstLen;
  const double support = std::max(1.0, scale);
  for (int d = 0; d < dstLen; ++d) {
    const double center = (d + 0.5) * scale - 0.5;
    struct Tap {
      int index;
      float weight;
    };
    std::vector<Tap> taps;
    if (point) {
      taps.push_back({EdgeIndex(static_cast<int>(std::floor((d + 0.5) * scale)), srcLen, mirror), 1.0f});
    } else {
      const int first = static_cast<int>(std::floor(center - support)) + 1;
      const int last = static_cast<int>(std::ceil(center + support)) - 1;
      double total = 0.0;
      for (int i = first; i <= last; ++i) {
        const double w = 1.0 - std::fabs(i - center) / support;
        if (w <= 0.0) continue;
        taps.push_back({EdgeIndex(i, srcLen, mirror), static_cast<float>(w)});
        total += w;
      }
      if (taps.empty())
        taps.push_back({EdgeIndex(static_cast<int>(std::lround(center)), srcLen, mirror), 1.0f});
      if (total > 0.0) {
        for (Tap& t : taps) t.weight = static_cast<float>(t.weight / total);
      }
    }
    for (int line = 0; line < lines; ++line) {
      float acc[4] = {0, 0, 0, 0};
      for (const Tap& t : taps) {
        const std::size_t at = horizontal ? (static_cast<std::size_t>(line) * srcLen + t.index) * 4
                                          : (static_cast<std::size_t>(t.index) * lines + line) * 4;
        for (int c = 0; c < 4; ++c) acc[c] += static_cast<float>(src[at + c]) * t.weight;
      }
      const std::size_t out = horizontal ? (static_cast<std::size_t>(line) * dstLen + d) * 4
                                         : (static_cast<std::size_t>(d) * lines + line) * 4;
      for (int c = 0; c < 4; ++c) dst[out + c] = StoreAs(acc[c], dst);
    }
  }
}

Image Resample(const Image& src, UINT width, UINT height, DWORD filter) {
  if (src.width == width && src.height == height) return src;
  Image out;
  out.width = width;
  out.height = height;
  out.rgba.assign(static_cast<std::size_t>(width) * height * 4, 0);
  const DWORD kind = filter & 0xFFFF;
  if (kind == D3DX_FILTER_NONE) {
    // No filter: the image sits in the top-left corner, cut or padded.
    const UINT w = std::min(width, src.width), h = std::min(height, src.height);
    for (UINT y = 0; y < h; ++y) {
      std::memcpy(out.rgba.data() + static_cast<std::size_t>(y) * width * 4,
                  src.rgba.data() + static_cast<std::size_t>(y) * src.width * 4,
                  static_cast<std::size_t>(w) * 4);
    }
    return out;
  }
  const bool point = kind == D3DX_FILTER_POINT;
  std::vector<float> across(static_cast<std::size_t>(width) * src.height * 4);
  ResampleAxis(src.rgba.data(), across.data(), static_cast<int>(src.width), static_cast<int>(width),
               static_cast<int>(src.height), true, point, (filter & D3DX_FILTER_MIRROR_U) != 0);
  ResampleAxis(across.data(), out.rgba.data(), static_cast<int>(src.height), static_cast<int>(height),
               static_cast<int>(width), false, point, (filter & D3DX_FILTER_MIRROR_V) != 0);
  return out;
}

// The next mip level: each texel the mean of (up to) 2 x 2 of the last.
Image HalfSize(const Image& src) {
  Image out;
  out.width = std::max(1u, src.width / 2);
  out.height = std::max(1u, src.height / 2);
  out.rgba.resize(static_cast<std::size_t>(out.width) * out.height * 4);
  for (UINT y = 0; y < out.height; ++y) {
    for (UINT x = 0; x < out.width; ++x) {
      const UINT x0 = std::min(2 * x, src.width - 1), x1 = std::min(2 * x + 1, src.width - 1);
      const UINT y0 = std::min(2 * y, src.height - 1), y1 = std::min(2 * y + 1, src.height - 1);
      for (int c = 0; c < 4; ++c) {
        auto at = [&](UINT xx, UINT yy) {
          return src.rgba[(static_cast<std::size_t>(yy) * src.width + xx) * 4 + c];
        };
        out.rgba[(static_cast<std::size_t>(y) * out.width + x) * 4 + c] =
            static_cast<BYTE>((at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1) + 2) / 4);
      }
    }
  }
  return out;
}

bool CanStore(D3DFORMAT f) {
  switch (f) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8:
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_L8:
    case D3DFMT_A8:
    case D3DFMT_A8L8:
      return true;
    default:
      return false;
  }
}

// One RGBA texel in `format`, little-endian as the format's DWORD/WORD.
void StoreTexel(const BYTE* rgba, D3DFORMAT format, BYTE* out) {
  const UINT r = rgba[0], g = rgba[1], b = rgba[2], a = rgba[3];
  auto put16 = [out](UINT v) {
    out[0] = static_cast<BYTE>(v);
    out[1] = static_cast<BYTE>(v >> 8);
  };
  switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
      out[0] = static_cast<BYTE>(b);
      out[1] = static_cast<BYTE>(g);
      out[2] = static_cast<BYTE>(r);
      out[3] = static_cast<BYTE>(format == D3DFMT_X8R8G8B8 ? 255 : a);
      break;
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8:
      out[0] = static_cast<BYTE>(r);
      out[1] = static_cast<BYTE>(g);
      out[2] = static_cast<BYTE>(b);
      out[3] = static_cast<BYTE>(format == D3DFMT_X8B8G8R8 ? 255 : a);
      break;
    case D3DFMT_R5G6B5:
      put16(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
      break;
    case D3DFMT_X1R5G5B5:
      put16(0x8000 | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
      break;
    case D3DFMT_A1R5G5B5:
      put16(((a >= 128) << 15) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
      break;
    case D3DFMT_A4R4G4B4:
      put16(((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4));
      break;
    case D3DFMT_X4R4G4B4:
      put16(0xF000 | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4));
      break;
    case D3DFMT_L8:
      out[0] = static_cast<BYTE>((r * 77 + g * 150 + b * 29 + 128) >> 8);
      break;
    case D3DFMT_A8:
      out[0] = static_cast<BYTE>(a);
      break;
    case D3DFMT_A8L8:
      out[0] = static_cast<BYTE>((r * 77 + g * 150 + b * 29 + 128) >> 8);
      out[1] = static_cast<BYTE>(a);
      break;
    default:
      break;
  }
}

UINT ResolveSize(UINT requested, UINT fromFile, UINT largest) {
  if (requested == 0 || requested == D3DX_DEFAULT) return std::min(NextPowerOfTwo(fromFile), largest);
  if (requested == D3DX_DEFAULT_NONPOW2 || requested == D3DX_FROM_FILE) return std::min(fromFile, largest);
  return std::min(requested, largest);
}

UINT FullChain(UINT w, UINT h) {
  UINT levels = 1;
  while (w > 1 || h > 1) {
    w = std::max(1u, w / 2);
    h = std::max(1u, h / 2);
    ++levels;
  }
  return levels;
}

HRESULT CreateFromMemory(IDirect3DDevice9* device, const BYTE* data, std::size_t size, UINT width,
                         UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                         DWORD filter, DWORD mipFilter, D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo,
                         IDirect3DTexture9** out) {
  if (!device || !out || !data) return D3DERR_INVALIDCALL;
  ImageFacts facts;
  if (!InspectImage(data, size, &facts)) return D3DXERR_INVALIDDATA;
  D3DCAPS9 caps{};
  if (FAILED(device->GetDeviceCaps(&caps)) || caps.MaxTextureWidth == 0 || caps.MaxTextureHeight == 0) {
    caps.MaxTextureWidth = caps.MaxTextureHeight = kMaxTextureSize;
  }
  const std::uint64_t pixels = std::uint64_t{facts.info.Width} * facts.info.Height;
  if (pixels > kMaxImageTextures * caps.MaxTextureWidth * caps.MaxTextureHeight) return D3DXERR_INVALIDDATA;
  if (format == D3DFMT_UNKNOWN || format == D3DFMT_FROM_FILE) {
    format = facts.textureFormat;
    // Keyed texels turn transparent, so a keyed image needs an alpha channel.
    if (colorKey != 0 && (format == D3DFMT_X8R8G8B8 || format == D3DFMT_L8)) format = D3DFMT_A8R8G8B8;
  }
  if (!CanStore(format)) return D3DERR_NOTAVAILABLE;

  Image image;
  if (!DecodeImage(data, size, facts, &image)) return D3DXERR_INVALIDDATA;
  if (colorKey != 0) {
    // Texels of exactly the key colour become transparent black.
    for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
      const BYTE* p = &image.rgba[i];
      const D3DCOLOR argb = D3DCOLOR_ARGB(p[3], p[0], p[1], p[2]);
      if (argb == colorKey) std::memset(&image.rgba[i], 0, 4);
    }
  }

  const UINT w = ResolveSize(width, image.width, caps.MaxTextureWidth);
  const UINT h = ResolveSize(height, image.height, caps.MaxTextureHeight);
  UINT levels = FullChain(w, h);
  if (mipLevels != 0 && mipLevels != D3DX_DEFAULT) {
    levels = mipLevels == D3DX_FROM_FILE ? 1 : std::min(mipLevels, levels);
  }
  if (filter == D3DX_DEFAULT) filter = D3DX_FILTER_TRIANGLE | D3DX_FILTER_DITHER;
  if (mipFilter == D3DX_DEFAULT) mipFilter = D3DX_FILTER_BOX;

  IDirect3DTexture9* texture = nullptr;
  HRESULT hr = device->CreateTexture(w, h, levels, usage, format, pool, &texture, nullptr);
  if (FAILED(hr)) return hr;

  Image level = Resample(image, w, h, filter);
  const UINT bpp = d3d9::FormatBytes(format);
  for (UINT i = 0; i < levels; ++i) {
    if (i > 0) {
      // Without a mip filter the lower levels stay as they were made.
      if ((mipFilter & 0xFFFF) == D3DX_FILTER_NONE) break;
      level = HalfSize(level);
    }
    D3DLOCKED_RECT locked;
    hr = texture->LockRect(i, &locked, nullptr, 0);
    if (FAILED(hr)) {
      texture->Release();
      return hr;
    }
    for (UINT y = 0; y < level.height; ++y) {
      BYTE* row = static_cast<BYTE*>(locked.pBits) + static_cast<std::size_t>(y) * locked.Pitch;
      const BYTE* src = level.rgba.data() + static_cast<std::size_t>(y) * level.width * 4;
      for (UINT x = 0; x < level.width; ++x) StoreTexel(src + x * 4, format, row + x * bpp);
    }
    texture->UnlockRect(i);
  }
  if (srcInfo) *srcInfo = facts.info;
  *out = texture;
  return D3D_OK;
}

}  // namespace
}  // namespace platform::d3dx9

using platform::d3dx9::CreateFromMemory;

HRESULT WINAPI D3DXGetImageInfoFromFileInMemory(LPCVOID pSrcData, UINT SrcDataSize,
                                                D3DXIMAGE_INFO* pSrcInfo) {
  if (!pSrcData || !pSrcInfo) return D3DERR_INVALIDCALL;
  platform::d3dx9::ImageFacts facts;
  if (!platform::d3dx9::InspectImage(static_cast<const BYTE*>(pSrcData), SrcDataSize, &facts))
    return D3DXERR_INVALIDDATA;
  *pSrcInfo = facts.info;
  return D3D_OK;
}

HRESULT WINAPI D3DXGetImageInfoFromFileA(LPCSTR pSrcFile, D3DXIMAGE_INFO* pSrcInfo) {
  if (!pSrcFile || !pSrcInfo) return D3DERR_INVALIDCALL;
  std::vector<BYTE> bytes;
  try {
    if (!platform::d3dx9::ReadImageFile(pSrcFile, &bytes)) return D3DXERR_INVALIDDATA;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return D3DXGetImageInfoFromFileInMemory(bytes.data(), static_cast<UINT>(bytes.size()), pSrcInfo);
}

HRESULT WINAPI D3DXCreateTextureFromFileInMemoryEx(LPDIRECT3DDEVICE9 pDevice, LPCVOID pSrcData,
                                                   UINT SrcDataSize, UINT Width, UINT Height, UINT MipLevels,
                                                   DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, DWORD Filter,
                                                   DWORD MipFilter, D3DCOLOR ColorKey,
                                                   D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY*,
                                                   LPDIRECT3DTEXTURE9* ppTexture) {
  try {
    return CreateFromMemory(pDevice, static_cast<const BYTE*>(pSrcData), SrcDataSize, Width, Height,
                            MipLevels, Usage, Format, Pool, Filter, MipFilter, ColorKey, pSrcInfo, ppTexture);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT WINAPI D3DXCreateTextureFromFileInMemory(LPDIRECT3DDEVICE9 pDevice, LPCVOID pSrcData,
                                                 UINT SrcDataSize, LPDIRECT3DTEXTURE9* ppTexture) {
  return D3DXCreateTextureFromFileInMemoryEx(pDevice, pSrcData, SrcDataSize, D3DX_DEFAULT, D3DX_DEFAULT,
                                             D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                             D3DX_DEFAULT, 0, nullptr, nullptr, ppTexture);
}

HRESULT WINAPI D3DXCreateTextureFromFileExA(LPDIRECT3DDEVICE9 pDevice, LPCSTR pSrcFile, UINT Width,
                                            UINT Height, UINT MipLevels, DWORD Usage, D3DFORMAT Format,
                                            D3DPOOL Pool, DWORD Filter, DWORD MipFilter, D3DCOLOR ColorKey,
                                            D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY* pPalette,
                                            LPDIRECT3DTEXTURE9* ppTexture) {
  if (!pDevice || !pSrcFile || !ppTexture) return D3DERR_INVALIDCALL;
  std::vector<BYTE> bytes;
  try {
    if (!platform::d3dx9::ReadImageFile(pSrcFile, &bytes)) return D3DXERR_INVALIDDATA;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return D3DXCreateTextureFromFileInMemoryEx(pDevice, bytes.data(), static_cast<UINT>(bytes.size()), Width,
                                             Height, MipLevels, Usage, Format, Pool, Filter, MipFilter,
                                             ColorKey, pSrcInfo, pPalette, ppTexture);
}

HRESULT WINAPI D3DXCreateTextureFromFileA(LPDIRECT3DDEVICE9 pDevice, LPCSTR pSrcFile,
                                          LPDIRECT3DTEXTURE9* ppTexture) {
  return D3DXCreateTextureFromFileExA(pDevice, pSrcFile, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                      D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr,
                                      nullptr, ppTexture);
}
