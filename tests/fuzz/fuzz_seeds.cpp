// Writes the seed corpus of every fuzz target: small files of each format,
// from the test fixtures, the test writers and the data tree the build
// makes. Usage: fuzz_seeds OUTPUT FIXTURES TREE E2E (tests/fixtures, the
// data tree, tests/e2e); OUTPUT/<target>/ holds each target's seeds.
#include <stb_image_write.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/ogg_encode.h"
#include "support/skinned_model.h"
#include "support/xfile_compress.h"

namespace {

namespace fs = std::filesystem;

fs::path g_output;
int g_failures = 0;

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "fuzz_seeds: cannot read %s\n", p.c_str());
    ++g_failures;
  }
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void Seed(const char* target, const std::string& name, const std::string& bytes) {
  const fs::path dir = g_output / target;
  fs::create_directories(dir);
  std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "fuzz_seeds: cannot write %s\n", (dir / name).c_str());
    ++g_failures;
  }
}

template <class T>
void Put(std::string& s, T v) {
  s.append(reinterpret_cast<const char*>(&v), sizeof v);
}

std::string Chunk(const char* id, const std::string& body) {
  std::string s(id, 4);
  Put<std::uint32_t>(s, static_cast<std::uint32_t>(body.size()));
  s += body;
  if (body.size() % 2) s += '\0';
  return s;
}

std::string Format(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                   const std::string& extra) {
  std::string f;
  Put(f, tag);
  Put(f, channels);
  Put(f, rate);
  Put<std::uint32_t>(f, rate * channels * bits / 8);
  Put<std::uint16_t>(f, static_cast<std::uint16_t>(channels * bits / 8));
  Put(f, bits);
  if (tag != 1) {
    Put<std::uint16_t>(f, static_cast<std::uint16_t>(extra.size()));
    f += extra;
  }
  return f;
}

std::string Riff(const std::string& chunks) {
  std::string s = "RIFF";
  Put<std::uint32_t>(s, static_cast<std::uint32_t>(chunks.size() + 4));
  return s + "WAVE" + chunks;
}

void WaveSeeds(const fs::path& fixtures, const fs::path& tree) {
  Seed("wave", "silence.wav", ReadAll(fixtures / "sound/silence.wav"));
  Seed("wave", "hit1.wav", ReadAll(tree / "system/SE/Hit1.wav"));
  std::string pcm16;
  for (int i = 0; i < 16; ++i) Put<std::int16_t>(pcm16, static_cast<std::int16_t>(i * 2000 - 16000));
  Seed("wave", "mono16.wav", Riff(Chunk("fmt ", Format(1, 1, 8000, 16, "")) + Chunk("data", pcm16)));
  Seed("wave", "stereo8_odd.wav", Riff(Chunk("fmt ", Format(1, 2, 11025, 8, "")) + Chunk("data", "\x80\x7f\x90")));
  // Other chunks first, the data before the format, an extended format.
  Seed("wave", "chunks.wav",
       Riff(Chunk("LIST", "INFOISFT\x04\0\0\0test") + Chunk("data", pcm16) + Chunk("fact", "\x10\0\0\0") +
            Chunk("fmt ", Format(0xFFFE, 1, 22050, 16, std::string(22, '\x01')))));
}

void OggSeeds() {
  auto tone = [](long frame, int channel) {
    return 0.5f * std::sin(static_cast<float>(frame) * (0.05f + 0.02f * static_cast<float>(channel)));
  };
  std::string mono, stereo, chained;
  if (AppendOggVorbis(&mono, 1, 8000, 400, 0.1f, 1, tone)) Seed("ogg", "mono.ogg", mono);
  if (AppendOggVorbis(&stereo, 2, 22050, 1200, 0.1f, 2, tone)) Seed("ogg", "stereo.ogg", stereo);
  if (AppendOggVorbis(&chained, 1, 8000, 300, 0.1f, 3, tone) &&
      AppendOggVorbis(&chained, 2, 11025, 300, 0.1f, 4, tone)) {
    Seed("ogg", "chained.ogg", chained);
  }
  if (mono.empty() || stereo.empty() || chained.empty()) {
    std::fprintf(stderr, "fuzz_seeds: the Ogg Vorbis encoder refused a stream\n");
    ++g_failures;
  }
}

void XSeeds(const fs::path& fixtures, const fs::path& tree) {
  const char* cubes[] = {"test_cube_text.x", "test_cube_binary.x", "test_cube_compressed.x",
                         "kwxport_test_cubewithvcolors.x"};
  for (const char* name : cubes) {
    const std::string bytes = ReadAll(fixtures / "xfile" / name);
    Seed("xmesh", name, bytes);
    Seed("xhierarchy", name, bytes);
  }
  const std::string hit = ReadAll(tree / "system/x/Hit.x");
  Seed("xmesh", "hit.x", hit);
  Seed("xmesh", "hit_tzip.x", xfile_compress::Compress(hit, 700));
  Seed("xmesh", "cube_bzip.x", xfile_compress::Compress(ReadAll(fixtures / "xfile/test_cube_binary.x"), 500));

  skinned::ModelSpec small;
  small.bones = 3;
  small.rings = 4;
  small.sides = 4;
  const std::string character = skinned::MakeCharacter(small);
  Seed("xhierarchy", "character.x", character);
  Seed("xhierarchy", "character_tzip.x", xfile_compress::Compress(character, 1024));
  skinned::ModelSpec bare = small;
  bare.materials = false;
  bare.animation = false;
  bare.influences = 1;
  Seed("xhierarchy", "bare.x", skinned::MakeCharacter(bare));
}

void Append(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

void ImageSeeds(const fs::path& tree) {
  const int w = 6, h = 5;
  std::vector<unsigned char> rgba(w * h * 4);
  for (int i = 0; i < w * h * 4; ++i) rgba[i] = static_cast<unsigned char>(i * 37);
  struct {
    const char* name;
    int kind, channels;
  } images[] = {{"rgba.png", 0, 4}, {"grey.png", 0, 1}, {"grey_alpha.png", 0, 2}, {"rgb.bmp", 1, 3},
                {"rgba.tga", 2, 4}, {"rgb.jpg", 3, 3},  {"grey.jpg", 3, 1}};
  for (const auto& im : images) {
    std::string out;
    std::vector<unsigned char> px(w * h * im.channels);
    for (std::size_t i = 0; i < px.size(); ++i) px[i] = rgba[i % rgba.size()];
    if (im.kind == 0) stbi_write_png_to_func(Append, &out, w, h, im.channels, px.data(), w * im.channels);
    if (im.kind == 1) stbi_write_bmp_to_func(Append, &out, w, h, im.channels, px.data());
    if (im.kind == 2) stbi_write_tga_to_func(Append, &out, w, h, im.channels, px.data());
    if (im.kind == 3) stbi_write_jpg_to_func(Append, &out, w, h, im.channels, px.data(), 80);
    Seed("image", im.name, out);
  }
  Seed("image", "grey.pgm", std::string("P5\n3 2\n255\n") + std::string("\x10\x20\x30\x40\x50\x60", 6));
  Seed("image", "colour.ppm", std::string("P6 2 1 255 ") + std::string("\xff\0\0\0\xff\0", 6));
  Seed("image", "tiny.hdr",
       std::string("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 2\n") + std::string("\x80\x40\x20\x81\x10\x10\x10\x80", 8));
  Seed("image", "window.png", ReadAll(tree / "system/img/ollwindow/ollwindow_002.png"));
  Seed("image", "bullet.png", ReadAll(tree / "system/img/Bullet/03_0022.png"));
}

void ScriptSeeds(const fs::path& tree) {
  for (const char* name : {"Avg_00.txt", "Avg_01.txt", "Avg_02.txt", "Avg_03.txt", "Avg_11.txt", "Avg_12.txt",
                           "Avg_13.txt"}) {
    Seed("avgscript", name, ReadAll(tree / "system/Text" / name));
  }
  // Every command: portraits sliding in, both speakers with an escaped line
  // break and a double-byte name, a comment, a code, side by side commands.
  Seed("avgscript", "commands.txt",
       "C\nR\n# a comment\nP(\x83\x5c\x83\x41)\"first\\nsecond\"\nA\nE(\x95\x5c)\"\x82\xa0\"\nS0001\nAW\nQ\n");
  Seed("avgscript", "unclosed.txt", "P(name)\"never closed");
}

void KeySeeds(const fs::path& e2e) {
  Seed("keyscript", "scenes.keys", ReadAll(e2e / "scenes.keys"));
  Seed("keyscript", "forms.keys", "\xEF\xBB\xBF# codes and names\n5 down 0x1C\n6 up 28\n7 down 05\n9 up 5\n"
                                  "12 down LSHIFT\n12 down F10\n13 up LSHIFT\n\n20 up F10 # done\n");
}

void ShaderSeeds(const fs::path& shaders) {
  for (const char* name : {"skinmesh1.vsh", "skinmesh2.vsh", "skinmesh3.vsh", "skinmesh4.vsh"})
    Seed("shader", name, ReadAll(shaders / name));
  Seed("effect", "Skinned.fx", ReadAll(shaders / "Skinned.fx"));
}

void TextSeeds() {
  Seed("text", "question.txt",
       "\x81\x75\x82\xcd\x82\xa2\x81\x76\t\t\x83\x74\x83\x8b\x83\x58\x83\x4e\x83\x8a\x81\x5b\x83\x93\n"
       "\x81\x75\x82\xa2\x82\xa2\x82\xa6\x81\x76\t\t\x83\x45\x83\x42\x83\x93\x83\x68\x83\x45");
  Seed("text", "ascii.txt", "60 fps \n1234\n3");
  Seed("text", "halfwidth.txt", "\xb1\xb2\xb3 \x87\x40\xed\x40\xfa\x40 \x81");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s OUTPUT FIXTURES TREE E2E\n", argv[0]);
    return 2;
  }
  g_output = argv[1];
  const fs::path fixtures = argv[2], tree = argv[3], e2e = argv[4];
  WaveSeeds(fixtures, tree);
  OggSeeds();
  XSeeds(fixtures, tree);
  ImageSeeds(tree);
  ScriptSeeds(tree);
  KeySeeds(e2e);
  TextSeeds();
  ShaderSeeds(fs::path(SHADER_DIR));
  return g_failures ? 1 : 0;
}
