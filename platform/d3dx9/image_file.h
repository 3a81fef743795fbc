// Image files of the D3DX texture loaders: what a file is, from its header
// alone, and its pixels. PNG goes through libpng, JPEG through libjpeg,
// BMP and TGA through stb_image; PPM/PGM and Radiance pictures are read
// here. Every count and size a header declares is checked against the
// bytes the file holds before anything is allocated for it.
#pragma once

#include <d3dx9.h>

#include <cstddef>
#include <vector>

namespace platform::d3dx9 {

// A decoded image: RGBA, 8 bits a channel, rows top to bottom.
struct Image {
  UINT width = 0;
  UINT height = 0;
  std::vector<BYTE> rgba;
};

struct ImageFacts {
  D3DXIMAGE_INFO info{};
  // The format of the texture made when the caller leaves it to the file.
  D3DFORMAT textureFormat = D3DFMT_UNKNOWN;
};

// The whole file `name` (a Windows or Linux name); false when it is
// missing, empty or larger than any image file read.
bool ReadImageFile(const char* name, std::vector<BYTE>* bytes);

// What the file is. False for anything D3DX would not read, a damaged
// header, or one that declares more pixels than the file can hold.
bool InspectImage(const BYTE* data, std::size_t size, ImageFacts* facts);

// The pixels of a file that InspectImage took; false for damaged data.
bool DecodeImage(const BYTE* data, std::size_t size, const ImageFacts& facts, Image* out);

// The libraries' side (image_png.cpp, image_jpeg.cpp). A header gives the
// size and the channels as the format rule counts them: 1 grey, 2 grey and
// alpha, 3 colour, 4 colour and alpha.
struct ImageHeader {
  UINT width = 0;
  UINT height = 0;
  int channels = 0;
  bool palette = false;
};
bool ReadPngHeader(const BYTE* data, std::size_t size, ImageHeader* header);
bool DecodePng(const BYTE* data, std::size_t size, Image* out);
bool ReadJpegHeader(const BYTE* data, std::size_t size, ImageHeader* header);
bool DecodeJpeg(const BYTE* data, std::size_t size, Image* out);

}  // namespace platform::d3dx9
