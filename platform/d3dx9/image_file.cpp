// Image files: which kind a file is, its header checked against the bytes
// it holds, the format rule, and the readers of PPM/PGM and Radiance
// pictures.
//
// The format rule, as D3DX gives it: with alpha A8R8G8B8, without
// X8R8G8B8 (alpha reads 1), greyscale L8, greyscale with alpha A8R8G8B8;
// palettes are expanded.
#include "d3dx9/image_file.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "common/filepath.h"

// stb_image reads BMP and TGA only. PNG and JPEG have their own libraries,
// and Debian's stb mishandles damaged PPM and Radiance files (an integer
// overflow in the PPM header, 16-bit samples written past the buffer, an
// endless loop on a cut run-length line), so those are read below.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_NO_LINEAR
#define STBI_NO_STDIO
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace platform::d3dx9 {
namespace {

constexpr std::size_t kMaxFileBytes = 256u << 20;
// The longest side read, as stb_image's own limit.
constexpr std::uint64_t kMaxSide = 1u << 24;

std::uint64_t Read16(const BYTE* p) { return p[0] | (p[1] << 8); }
std::uint64_t Read16BigEndian(const BYTE* p) { return (p[0] << 8) | p[1]; }
std::uint64_t Read32(const BYTE* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint64_t>(p[3]) << 24);
}

// ---------------------------------------------------------------- BMP, TGA

// A BMP whose header stb_image can take and whose pixel rows are all in
// the file (the last row may go without its padding).
bool BmpHoldsItsPixels(const BYTE* d, std::size_t size) {
  if (size < 26) return false;
  const std::uint64_t offset = Read32(d + 10);
  const std::uint64_t headerSize = Read32(d + 14);
  std::uint64_t w, h, bits;
  if (headerSize == 12) {
    w = Read16(d + 18);
    h = Read16(d + 20);
    bits = Read16(d + 24);
  } else {
    if (headerSize < 40 || size < 14 + 40) return false;
    const auto width = static_cast<std::int32_t>(Read32(d + 18));
    const auto height = static_cast<std::int32_t>(Read32(d + 22));
    // A negative height runs top to bottom; the most negative has no
    // magnitude to take.
    if (width <= 0 || height == 0 || height == INT32_MIN) return false;
    w = static_cast<std::uint64_t>(width);
    h = static_cast<std::uint64_t>(height < 0 ? -static_cast<std::int64_t>(height) : height);
    bits = Read16(d + 28);
    const std::uint64_t compression = Read32(d + 30);
    if (compression == 1 || compression == 2) return false;  // run-length BMPs are not read
  }
  if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide) return false;
  const std::uint64_t row = (w * bits + 7) / 8;
  const std::uint64_t stride = (w * bits + 31) / 32 * 4;
  return offset + stride * (h - 1) + row <= size;
}

// A TGA whose pixels can be in the file: all of them uncompressed, or as
// few bytes as run-length packets of 128 texels can take.
bool TgaHoldsItsPixels(const BYTE* d, std::size_t size) {
  if (size < 18) return false;
  const std::uint64_t w = Read16(d + 12), h = Read16(d + 14), bytes = (d[16] + 7u) / 8;
  if (w == 0 || h == 0 || bytes == 0) return false;
  std::uint64_t start = 18 + d[0];
  if (d[1] == 1) start += Read16(d + 5) * ((d[7] + 7u) / 8);  // the colour map
  const std::uint64_t pixels = w * h;
  std::uint64_t need;
  switch (d[2]) {
    case 1:
    case 2:
    case 3:
      need = pixels * bytes;
      break;
    case 9:
    case 10:
    case 11:
      need = (pixels + 127) / 128 * (1 + bytes);
      break;
    default:
      return false;
  }
  return start + need <= size;
}

bool StbHeader(const BYTE* d, std::size_t size, ImageHeader* header) {
  int w = 0, h = 0, comp = 0;
  if (!stbi_info_from_memory(d, static_cast<int>(size), &w, &h, &comp) || w <= 0 || h <= 0) return false;
  header->width = static_cast<UINT>(w);
  header->height = static_cast<UINT>(h);
  header->channels = comp;
  return true;
}

bool DecodeWithStb(const BYTE* d, std::size_t size, Image* out) {
  int w = 0, h = 0, comp = 0;
  stbi_uc* pixels = stbi_load_from_memory(d, static_cast<int>(size), &w, &h, &comp, 4);
  if (!pixels) return false;
  out->width = static_cast<UINT>(w);
  out->height = static_cast<UINT>(h);
  try {
    out->rgba.assign(pixels, pixels + static_cast<std::size_t>(w) * h * 4);
  } catch (...) {
    stbi_image_free(pixels);
    throw;
  }
  stbi_image_free(pixels);
  return true;
}

// ---------------------------------------------------------------- PPM, PGM

bool IsSpace(BYTE c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

struct PnmHeader {
  std::uint64_t width = 0, height = 0, maxValue = 0;
  int channels = 0;
  std::size_t data = 0;  // offset of the first sample
};

// The next number of a PNM header, behind white space and "#" comments;
// false when there is none or it exceeds `limit`.
bool PnmNumber(const BYTE* d, std::size_t size, std::size_t* pos, std::uint64_t limit, std::uint64_t* out) {
  std::size_t i = *pos;
  for (;;) {
    while (i < size && IsSpace(d[i])) ++i;
    if (i >= size || d[i] != '#') break;
    while (i < size && d[i] != '\n' && d[i] != '\r') ++i;
  }
  const std::size_t first = i;
  std::uint64_t v = 0;
  for (; i < size && d[i] >= '0' && d[i] <= '9'; ++i) {
    v = v * 10 + (d[i] - '0');
    if (v > limit) return false;
  }
  *pos = i;
  *out = v;
  return i > first;
}

// Binary PGM (P5) and PPM (P6), 8 or 16 bits a sample, all samples in the file.
bool ParsePnm(const BYTE* d, std::size_t size, PnmHeader* h) {
  if (size < 3 || d[0] != 'P' || (d[1] != '5' && d[1] != '6')) return false;
  h->channels = d[1] == '5' ? 1 : 3;
  std::size_t pos = 2;
  if (!PnmNumber(d, size, &pos, kMaxSide, &h->width) || !PnmNumber(d, size, &pos, kMaxSide, &h->height) ||
      !PnmNumber(d, size, &pos, 65535, &h->maxValue)) {
    return false;
  }
  // One white-space byte ends the header.
  if (h->width == 0 || h->height == 0 || h->maxValue == 0 || pos >= size || !IsSpace(d[pos])) return false;
  h->data = pos + 1;
  const std::uint64_t need = h->width * h->height * h->channels * (h->maxValue > 255 ? 2 : 1);
  return need <= size - h->data;
}

bool DecodePnm(const BYTE* d, std::size_t size, Image* out) {
  PnmHeader h;
  if (!ParsePnm(d, size, &h)) return false;
  out->width = static_cast<UINT>(h.width);
  out->height = static_cast<UINT>(h.height);
  out->rgba.resize(h.width * h.height * 4);
  const bool wide = h.maxValue > 255;
  const BYTE* p = d + h.data;
  auto sample = [&]() -> BYTE {
    const std::uint64_t v = wide ? Read16BigEndian(p) : p[0];
    p += wide ? 2 : 1;
    return v >= h.maxValue ? 255 : static_cast<BYTE>((v * 255 + h.maxValue / 2) / h.maxValue);
  };
  for (std::size_t i = 0; i < out->rgba.size(); i += 4) {
    BYTE* t = &out->rgba[i];
    t[0] = sample();
    t[1] = h.channels == 1 ? t[0] : sample();
    t[2] = h.channels == 1 ? t[0] : sample();
    t[3] = 255;
  }
  return true;
}

// ---------------------------------------------------------------- Radiance

struct HdrHeader {
  std::uint64_t width = 0, height = 0;
  std::size_t data = 0;  // offset of the first scanline
  bool runLength = false;
};

// The header line at `pos`, without its newline.
bool HdrLine(const BYTE* d, std::size_t size, std::size_t* pos, std::string_view* line) {
  if (*pos >= size) return false;
  const void* newline = std::memchr(d + *pos, '\n', size - *pos);
  if (!newline) return false;
  const std::size_t end = static_cast<std::size_t>(static_cast<const BYTE*>(newline) - d);
  *line = std::string_view(reinterpret_cast<const char*>(d) + *pos, end - *pos);
  *pos = end + 1;
  return true;
}

bool HdrNumber(std::string_view* s, std::uint64_t* out) {
  std::uint64_t v = 0;
  std::size_t i = 0;
  for (; i < s->size() && (*s)[i] >= '0' && (*s)[i] <= '9'; ++i) {
    v = v * 10 + ((*s)[i] - '0');
    if (v > kMaxSide) return false;
  }
  s->remove_prefix(i);
  *out = v;
  return i > 0 && v > 0;
}

// An RGBE picture, rows top to bottom ("-Y h +X w"), whose scanlines can
// be in the file: flat, or run-length lines of runs of at most 127.
bool ParseHdr(const BYTE* d, std::size_t size, HdrHeader* h) {
  std::size_t pos = 0;
  std::string_view line;
  if (!HdrLine(d, size, &pos, &line) || (line != "#?RADIANCE" && line != "#?RGBE")) return false;
  bool rgbe = false;
  for (;;) {
    if (!HdrLine(d, size, &pos, &line)) return false;
    if (line.empty()) break;
    if (line == "FORMAT=32-bit_rle_rgbe") rgbe = true;
  }
  if (!rgbe || !HdrLine(d, size, &pos, &line) || line.substr(0, 3) != "-Y ") return false;
  line.remove_prefix(3);
  if (!HdrNumber(&line, &h->height)) return false;
  while (!line.empty() && line[0] == ' ') line.remove_prefix(1);
  if (line.substr(0, 3) != "+X ") return false;
  line.remove_prefix(3);
  if (!HdrNumber(&line, &h->width)) return false;
  h->data = pos;
  const BYTE* first = d + pos;
  h->runLength = h->width >= 8 && h->width < 32768 && size - pos >= 4 && first[0] == 2 && first[1] == 2 &&
                 (first[2] & 0x80) == 0;
  const std::uint64_t perLine = h->runLength ? 4 + 4 * 2 * ((h->width + 126) / 127) : 4 * h->width;
  return perLine * h->height <= size - pos;
}

// RGBE to 8 bits a channel: gamma 2.2, unit scale, alpha 1.
void RgbeToRgba(const BYTE* e, BYTE* out) {
  const float f = e[3] == 0 ? 0.0f : std::ldexp(1.0f, e[3] - 136);
  for (int k = 0; k < 3; ++k) {
    const float z = std::pow(e[k] * f, 1.0f / 2.2f) * 255.0f + 0.5f;
    out[k] = static_cast<BYTE>(std::clamp(z, 0.0f, 255.0f));
  }
  out[3] = 255;
}

bool DecodeHdr(const BYTE* d, std::size_t size, Image* out) {
  HdrHeader h;
  if (!ParseHdr(d, size, &h)) return false;
  const std::size_t w = h.width;
  out->width = static_cast<UINT>(h.width);
  out->height = static_cast<UINT>(h.height);
  out->rgba.resize(w * h.height * 4);
  std::vector<BYTE> line(w * 4);
  std::size_t pos = h.data;
  for (std::size_t y = 0; y < h.height; ++y) {
    if (!h.runLength) {
      if (size - pos < w * 4) return false;
      std::memcpy(line.data(), d + pos, w * 4);
      pos += w * 4;
    } else {
      if (size - pos < 4 || d[pos] != 2 || d[pos + 1] != 2 || Read16BigEndian(d + pos + 2) != w) return false;
      pos += 4;
      // Each channel in turn: runs (count over 128) and literal spans, none
      // empty, none past the line, every byte in the file.
      for (int c = 0; c < 4; ++c) {
        for (std::size_t x = 0; x < w;) {
          if (pos >= size) return false;
          std::size_t count = d[pos++];
          const bool run = count > 128;
          if (run) count -= 128;
          if (count == 0 || count > w - x || size - pos < (run ? 1 : count)) return false;
          for (std::size_t n = 0; n < count; ++n, ++x) line[x * 4 + c] = run ? d[pos] : d[pos + n];
          pos += run ? 1 : count;
        }
      }
    }
    for (std::size_t x = 0; x < w; ++x) RgbeToRgba(&line[x * 4], &out->rgba[(y * w + x) * 4]);
  }
  return true;
}

}  // namespace

bool ReadImageFile(const char* name, std::vector<BYTE>* bytes) {
  if (!name) return false;
  const std::string path = ResolvePath(name);
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  bool ok = std::fseek(f, 0, SEEK_END) == 0;
  const long size = ok ? std::ftell(f) : -1;
  ok = ok && size > 0 && static_cast<std::size_t>(size) <= kMaxFileBytes && std::fseek(f, 0, SEEK_SET) == 0;
  if (ok) {
    try {
      bytes->resize(static_cast<std::size_t>(size));
    } catch (...) {
      std::fclose(f);
      throw;
    }
    ok = std::fread(bytes->data(), 1, bytes->size(), f) == bytes->size();
  }
  std::fclose(f);
  return ok;
}

bool InspectImage(const BYTE* data, std::size_t size, ImageFacts* facts) {
  if (size < 8 || size > kMaxFileBytes) return false;
  D3DXIMAGE_INFO& info = facts->info;
  ImageHeader header;
  if (std::memcmp(data, "\x89PNG", 4) == 0) {
    info.ImageFileFormat = D3DXIFF_PNG;
    if (!ReadPngHeader(data, size, &header)) return false;
  } else if (data[0] == 0xFF && data[1] == 0xD8) {
    info.ImageFileFormat = D3DXIFF_JPG;
    if (!ReadJpegHeader(data, size, &header)) return false;
  } else if (data[0] == 'B' && data[1] == 'M') {
    info.ImageFileFormat = D3DXIFF_BMP;
    if (!BmpHoldsItsPixels(data, size) || !StbHeader(data, size, &header)) return false;
  } else if (data[0] == 'P' && (data[1] == '5' || data[1] == '6')) {
    info.ImageFileFormat = D3DXIFF_PPM;
    PnmHeader pnm;
    if (!ParsePnm(data, size, &pnm)) return false;
    header.width = static_cast<UINT>(pnm.width);
    header.height = static_cast<UINT>(pnm.height);
    header.channels = pnm.channels;
  } else if (std::memcmp(data, "#?", 2) == 0) {
    info.ImageFileFormat = D3DXIFF_HDR;
    HdrHeader hdr;
    if (!ParseHdr(data, size, &hdr)) return false;
    header.width = static_cast<UINT>(hdr.width);
    header.height = static_cast<UINT>(hdr.height);
    header.channels = 3;
  } else {
    // The one headerless format D3DX knows.
    info.ImageFileFormat = D3DXIFF_TGA;
    if (!TgaHoldsItsPixels(data, size) || !StbHeader(data, size, &header)) return false;
  }
  info.Width = header.width;
  info.Height = header.height;
  info.Depth = 1;
  info.MipLevels = 1;
  info.ResourceType = D3DRTYPE_TEXTURE;

  const int comp = header.channels;
  const bool alpha = comp == 2 || comp == 4;
  const bool grey = comp == 1 || comp == 2;
  D3DFORMAT fileFormat = alpha ? D3DFMT_A8R8G8B8 : grey ? D3DFMT_L8 : D3DFMT_R8G8B8;
  D3DFORMAT textureFormat = alpha ? D3DFMT_A8R8G8B8 : grey ? D3DFMT_L8 : D3DFMT_X8R8G8B8;
  if (comp == 2) fileFormat = D3DFMT_A8L8;
  if (info.ImageFileFormat == D3DXIFF_PNG && header.palette) {
    fileFormat = D3DFMT_P8;  // expanded
  } else if (info.ImageFileFormat == D3DXIFF_BMP) {
    const std::uint64_t headerSize = Read32(data + 14);
    const std::uint64_t bits = Read16(data + (headerSize == 12 ? 24 : 28));
    const std::uint64_t compression = headerSize == 12 ? 0 : Read32(data + 30);
    // 32-bit bitmaps carry alpha only with an alpha mask in a v3+ header.
    bool hasAlpha = false;
    if (bits == 32 && compression == 3 && headerSize >= 56 && size >= 14 + 56)
      hasAlpha = Read32(data + 14 + 52) != 0;
    textureFormat = hasAlpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    fileFormat = bits <= 8    ? D3DFMT_P8
                 : bits == 16 ? D3DFMT_X1R5G5B5
                 : bits == 24 ? D3DFMT_R8G8B8
                 : hasAlpha   ? D3DFMT_A8R8G8B8
                              : D3DFMT_X8R8G8B8;
  } else if (info.ImageFileFormat == D3DXIFF_JPG && !grey) {
    fileFormat = D3DFMT_X8R8G8B8;
  }
  info.Format = fileFormat;
  facts->textureFormat = textureFormat;
  return true;
}

bool DecodeImage(const BYTE* data, std::size_t size, const ImageFacts& facts, Image* out) {
  bool ok;
  switch (facts.info.ImageFileFormat) {
    case D3DXIFF_PNG:
      ok = DecodePng(data, size, out);
      break;
    case D3DXIFF_JPG:
      ok = DecodeJpeg(data, size, out);
      break;
    case D3DXIFF_PPM:
      ok = DecodePnm(data, size, out);
      break;
    case D3DXIFF_HDR:
      ok = DecodeHdr(data, size, out);
      break;
    default:
      ok = DecodeWithStb(data, size, out);
      break;
  }
  if (!ok || out->width != facts.info.Width || out->height != facts.info.Height) return false;
  // A format without alpha reads as opaque, whatever the file's fourth byte.
  if (facts.textureFormat == D3DFMT_X8R8G8B8 || facts.textureFormat == D3DFMT_L8) {
    for (std::size_t i = 3; i < out->rgba.size(); i += 4) out->rgba[i] = 255;
  }
  return true;
}

}  // namespace platform::d3dx9
