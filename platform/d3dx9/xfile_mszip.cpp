// MSZIP, the compression of "tzip" and "bzip" ".x" files: after the header, a
// 32-bit size of the whole uncompressed file (header included), then blocks
// of {16-bit uncompressed size, 16-bit compressed size, "CK", raw deflate
// data}. Each block may refer back into the previous block's output, so that
// output is the dictionary of the next one.
#include <zlib.h>

#include <cstring>

#include "d3dx9/xfile.h"

namespace platform::xfile {
namespace {

constexpr std::size_t kWindow = 32768;
// Refused beyond this: deflate expands up to about a thousandfold.
constexpr std::size_t kMaxOutput = std::size_t{256} << 20;

bool InflateBlock(const std::uint8_t* in, std::size_t inSize, const std::uint8_t* dict, std::size_t dictSize,
                  std::uint8_t* out, std::size_t outSize) {
  z_stream zs{};
  if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) return false;
  bool ok = dictSize == 0 || inflateSetDictionary(&zs, dict, static_cast<uInt>(dictSize)) == Z_OK;
  if (ok) {
    zs.next_in = const_cast<Bytef*>(in);
    zs.avail_in = static_cast<uInt>(inSize);
    zs.next_out = out;
    zs.avail_out = static_cast<uInt>(outSize);
    const int rc = inflate(&zs, Z_FINISH);
    // The block must fill exactly its stated size.
    ok = (rc == Z_STREAM_END || (rc == Z_BUF_ERROR && zs.avail_out == 0) || rc == Z_OK) && zs.avail_out == 0;
  }
  inflateEnd(&zs);
  return ok;
}

}  // namespace

HRESULT InflateMsZip(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>* out) {
  out->clear();
  if (size < 4) return D3DXFERR_BADFILE;
  const std::uint32_t total = static_cast<std::uint32_t>(data[0] | (data[1] << 8) | (data[2] << 16)) |
                              (static_cast<std::uint32_t>(data[3]) << 24);
  if (total < 16) return D3DXFERR_BADFILE;
  const std::size_t want = total - 16;
  if (want > kMaxOutput) return D3DXFERR_BADFILE;
  std::size_t pos = 4;
  std::size_t prevStart = 0;
  std::size_t prevSize = 0;
  while (out->size() < want) {
    if (size - pos < 6) return D3DXFERR_BADFILE;
    const std::size_t blockSize = data[pos] | (data[pos + 1] << 8);
    const std::size_t packed = data[pos + 2] | (data[pos + 3] << 8);
    pos += 4;
    if (packed < 2 || packed > size - pos || data[pos] != 'C' || data[pos + 1] != 'K')
      return D3DXFERR_BADFILE;
    // The stated total bounds the output, so a hostile size cannot make it grow without data behind it.
    if (blockSize == 0 || blockSize > want - out->size()) return D3DXFERR_BADFILE;
    const std::size_t start = out->size();
    out->resize(start + blockSize);
    const std::size_t dictSize = prevSize < kWindow ? prevSize : kWindow;
    const std::uint8_t* dict = out->data() + prevStart + prevSize - dictSize;
    if (!InflateBlock(data + pos + 2, packed - 2, dict, dictSize, out->data() + start, blockSize)) {
      out->clear();
      return D3DXFERR_BADFILE;
    }
    pos += packed;
    prevStart = start;
    prevSize = blockSize;
  }
  return S_OK;
}

}  // namespace platform::xfile
