// JPEG files through libjpeg(-turbo), read from memory, with its messages
// kept off the console. Baseline and progressive files of one (grey), three
// (colour) or four (CMYK, YCCK) components come out as RGBA8 with alpha 1;
// arithmetic-coded files are refused, as Windows' JPEG codec has no decoder
// for them.
#include <stdio.h>  // jpeglib.h needs FILE and size_t first

#include <jpeglib.h>

#include <csetjmp>

#include "d3dx9/image_file.h"

namespace platform::d3dx9 {
namespace {

// More scans than any encoder writes: a damaged file of many tiny scans
// would otherwise decode the whole image again for each.
constexpr int kMaxScans = 1000;

struct JpegReader {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  jpeg_progress_mgr progress;
  std::jmp_buf jump;
};

[[noreturn]] void Fail(j_common_ptr c) { std::longjmp(static_cast<JpegReader*>(c->client_data)->jump, 1); }
void Quiet(j_common_ptr) {}
void CountScans(j_common_ptr c) {
  if (reinterpret_cast<j_decompress_ptr>(c)->input_scan_number > kMaxScans) Fail(c);
}

// Set-up and header; false for a file that is no JPEG we read. libjpeg's
// errors land in the caller's setjmp.
bool Start(JpegReader* r, const BYTE* data, std::size_t size, ImageHeader* header) {
  r->cinfo.err = jpeg_std_error(&r->err);
  r->err.error_exit = Fail;
  r->err.output_message = Quiet;
  r->cinfo.client_data = r;
  jpeg_create_decompress(&r->cinfo);
  r->progress.progress_monitor = CountScans;
  r->cinfo.progress = &r->progress;
  jpeg_mem_src(&r->cinfo, data, static_cast<unsigned long>(size));
  if (jpeg_read_header(&r->cinfo, TRUE) != JPEG_HEADER_OK || r->cinfo.arith_code) return false;
  const int components = r->cinfo.num_components;
  if (components != 1 && components != 3 && components != 4) return false;
  header->width = r->cinfo.image_width;
  header->height = r->cinfo.image_height;
  header->channels = components == 1 ? 1 : 3;
  return header->width > 0 && header->height > 0;
}

bool ReadInfo(JpegReader* r, const BYTE* data, std::size_t size, ImageHeader* header) {
  if (setjmp(r->jump)) return false;
  return Start(r, data, size, header);
}

// x * y / 255, rounded.
BYTE Scale(unsigned x, unsigned y) {
  const unsigned t = x * y + 128;
  return static_cast<BYTE>((t + (t >> 8)) >> 8);
}

bool ReadPixels(JpegReader* r, const BYTE* data, std::size_t size, ImageHeader* header, Image* out) {
  if (setjmp(r->jump)) return false;
  if (!Start(r, data, size, header)) return false;
  jpeg_decompress_struct& c = r->cinfo;
  const J_COLOR_SPACE in = c.jpeg_color_space;
  const bool cmyk = in == JCS_CMYK || in == JCS_YCCK;
  c.out_color_space = c.num_components == 1 ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_EXT_RGBA;
  jpeg_start_decompress(&c);
  const std::size_t w = c.output_width;
  out->width = c.output_width;
  out->height = c.output_height;
  out->rgba.resize(w * c.output_height * 4);
  while (c.output_scanline < c.output_height) {
    BYTE* row = out->rgba.data() + c.output_scanline * w * 4;
    JSAMPROW rows[1] = {row};
    if (jpeg_read_scanlines(&c, rows, 1) != 1) return false;
    if (c.out_color_space == JCS_GRAYSCALE) {
      // w grey bytes at the front become w RGBA texels, from the back.
      for (std::size_t x = w; x-- > 0;) {
        const BYTE v = row[x];
        row[4 * x] = row[4 * x + 1] = row[4 * x + 2] = v;
        row[4 * x + 3] = 255;
      }
    } else if (cmyk) {
      // Adobe's inverted CMYK: each colour is its ink times the black.
      for (std::size_t x = 0; x < w; ++x) {
        BYTE* p = row + 4 * x;
        p[0] = Scale(p[0], p[3]);
        p[1] = Scale(p[1], p[3]);
        p[2] = Scale(p[2], p[3]);
        p[3] = 255;
      }
    }
  }
  return true;
}

}  // namespace

bool ReadJpegHeader(const BYTE* data, std::size_t size, ImageHeader* header) {
  if (size < 2 || data[0] != 0xFF || data[1] != 0xD8) return false;
  JpegReader r{};
  const bool ok = ReadInfo(&r, data, size, header);
  jpeg_destroy_decompress(&r.cinfo);
  return ok;
}

bool DecodeJpeg(const BYTE* data, std::size_t size, Image* out) {
  if (size < 2 || data[0] != 0xFF || data[1] != 0xD8) return false;
  JpegReader r{};
  ImageHeader header;
  bool ok = false;
  try {
    ok = ReadPixels(&r, data, size, &header, out);
  } catch (...) {  // no room for the pixels
    jpeg_destroy_decompress(&r.cinfo);
    throw;
  }
  jpeg_destroy_decompress(&r.cinfo);
  return ok;
}

}  // namespace platform::d3dx9
