// ".x" files compressed as D3DX writes them ("tzip" and "bzip"), for the
// reader's tests and the fuzz seeds.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace xfile_compress {

// The file in blocks of at most `block` bytes, each a raw deflate stream
// primed with the previous block.
inline std::string Compress(const std::string& file, std::size_t block) {
  std::string header = file.substr(0, 16);
  std::memcpy(&header[8], file.compare(8, 3, "bin") == 0 ? "bzip" : "tzip", 4);
  const std::string body = file.substr(16);
  std::string out = header;
  const std::uint32_t total = static_cast<std::uint32_t>(file.size());
  out.append(reinterpret_cast<const char*>(&total), 4);
  for (std::size_t at = 0; at < body.size(); at += block) {
    const std::size_t n = std::min(block, body.size() - at);
    z_stream zs{};
    deflateInit2(&zs, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    if (at > 0) {
      deflateSetDictionary(&zs, reinterpret_cast<const Bytef*>(body.data() + at - block),
                           static_cast<uInt>(block));
    }
    std::vector<Bytef> packed(deflateBound(&zs, n) + 16);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data() + at));
    zs.avail_in = static_cast<uInt>(n);
    zs.next_out = packed.data();
    zs.avail_out = static_cast<uInt>(packed.size());
    deflate(&zs, Z_FINISH);
    const std::uint16_t sizes[2] = {static_cast<std::uint16_t>(n),
                                    static_cast<std::uint16_t>(zs.total_out + 2)};
    out.append(reinterpret_cast<const char*>(sizes), 4);
    out += "CK";
    out.append(reinterpret_cast<const char*>(packed.data()), zs.total_out);
    deflateEnd(&zs);
  }
  return out;
}

}  // namespace xfile_compress
