// PNG files through libpng, read from memory, with its messages kept off
// the console. Pixels come out as RGBA8: 16-bit samples keep their high
// byte, low-depth grey is scaled to 8 bits, palettes are expanded (with the
// alpha of a tRNS chunk); the transparent colour of a grey or colour image
// is not applied, as the format rule counts no alpha for it.
#include <png.h>

#include <cstring>

#include "d3dx9/image_file.h"

namespace platform::d3dx9 {
namespace {

struct PngReader {
  const BYTE* data = nullptr;
  std::size_t size = 0;
  std::size_t pos = 0;
  png_structp png = nullptr;
  png_infop info = nullptr;
};

void Fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void Quiet(png_structp, png_const_charp) {}

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
  auto* r = static_cast<PngReader*>(png_get_io_ptr(png));
  if (count > r->size - r->pos) png_error(png, "the file ends");
  std::memcpy(out, r->data + r->pos, count);
  r->pos += count;
}

// A reader on the bytes, or false when they are no PNG.
bool Open(PngReader* r, const BYTE* data, std::size_t size) {
  if (size < 8 || png_sig_cmp(data, 0, 8) != 0) return false;
  r->data = data;
  r->size = size;
  r->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Quiet);
  if (r->png == nullptr) return false;
  r->info = png_create_info_struct(r->png);
  if (r->info == nullptr) return false;
  png_set_read_fn(r->png, r, ReadFromMemory);
  return true;
}

void Close(PngReader* r) {
  if (r->png != nullptr) png_destroy_read_struct(&r->png, r->info != nullptr ? &r->info : nullptr, nullptr);
}

// The header chunks, up to the first IDAT. libpng's errors land here, so
// nothing with a destructor lives in these two functions.
bool ReadInfo(PngReader* r, ImageHeader* header) {
  if (setjmp(png_jmpbuf(r->png))) return false;
  png_read_info(r->png, r->info);
  header->width = png_get_image_width(r->png, r->info);
  header->height = png_get_image_height(r->png, r->info);
  const int colour = png_get_color_type(r->png, r->info);
  header->palette = colour == PNG_COLOR_TYPE_PALETTE;
  if (header->palette) {
    header->channels = png_get_valid(r->png, r->info, PNG_INFO_tRNS) ? 4 : 3;
  } else {
    header->channels = ((colour & PNG_COLOR_MASK_COLOR) ? 3 : 1) + ((colour & PNG_COLOR_MASK_ALPHA) ? 1 : 0);
  }
  return header->width > 0 && header->height > 0;
}

bool ReadPixels(PngReader* r, Image* out) {
  if (setjmp(png_jmpbuf(r->png))) return false;
  png_structp png = r->png;
  png_read_info(png, r->info);
  const int colour = png_get_color_type(png, r->info);
  const int depth = png_get_bit_depth(png, r->info);
  bool alpha = (colour & PNG_COLOR_MASK_ALPHA) != 0;
  if (depth == 16) png_set_strip_16(png);
  if (colour == PNG_COLOR_TYPE_PALETTE) {
    png_set_palette_to_rgb(png);
    alpha = png_get_valid(png, r->info, PNG_INFO_tRNS) != 0;
  }
  if ((colour & PNG_COLOR_MASK_COLOR) == 0) {
    if (depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    png_set_gray_to_rgb(png);
  }
  if (!alpha) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, r->info);
  const std::size_t w = png_get_image_width(png, r->info);
  const std::size_t h = png_get_image_height(png, r->info);
  if (png_get_rowbytes(png, r->info) != w * 4) return false;
  out->width = static_cast<UINT>(w);
  out->height = static_cast<UINT>(h);
  out->rgba.resize(w * h * 4);
  // Row by row, pass by pass: each pass fills in the rows of the last.
  for (int pass = 0; pass < passes; ++pass) {
    for (std::size_t y = 0; y < h; ++y) png_read_row(png, out->rgba.data() + y * w * 4, nullptr);
  }
  return true;
}

}  // namespace

bool ReadPngHeader(const BYTE* data, std::size_t size, ImageHeader* header) {
  PngReader r;
  const bool ok = Open(&r, data, size) && ReadInfo(&r, header);
  Close(&r);
  return ok;
}

bool DecodePng(const BYTE* data, std::size_t size, Image* out) {
  PngReader r;
  bool ok = false;
  try {
    ok = Open(&r, data, size) && ReadPixels(&r, out);
  } catch (...) {  // no room for the pixels
    Close(&r);
    throw;
  }
  Close(&r);
  return ok;
}

}  // namespace platform::d3dx9
