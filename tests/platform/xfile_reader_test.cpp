// The ".x" reader: the three encodings of one file agree, the standard
// templates come out as the scene, and malformed input fails with an error.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <initializer_list>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "d3dx9/xfile_scene.h"
#include "support/fixture.h"
#include "support/xfile_compress.h"

namespace {

using platform::xfile::Scene;

std::string ReadFixture(const char* name) { return fixture::ReadXFile(name); }

// Bytes of a literal that holds zeros.
template <std::size_t N>
std::string Bytes(const char (&s)[N]) {
  return std::string(s, N - 1);
}

HRESULT Load(const std::string& bytes, Scene* scene) {
  return platform::xfile::LoadSceneFromMemory(bytes.data(), bytes.size(), scene);
}

HRESULT LoadText(const std::string& body, Scene* scene) { return Load("xof 0303txt 0032" + body, scene); }

using xfile_compress::Compress;

void ExpectSameMesh(const platform::xfile::Mesh& a, const platform::xfile::Mesh& b) {
  EXPECT_EQ(a.name, b.name);
  EXPECT_EQ(a.positions, b.positions);
  EXPECT_EQ(a.faceSizes, b.faceSizes);
  EXPECT_EQ(a.faceIndices, b.faceIndices);
  EXPECT_EQ(a.normals, b.normals);
  EXPECT_EQ(a.normalIndices, b.normalIndices);
  EXPECT_EQ(a.texCoords, b.texCoords);
  EXPECT_EQ(a.faceMaterials, b.faceMaterials);
  ASSERT_EQ(a.materials.size(), b.materials.size());
  for (std::size_t i = 0; i < a.materials.size(); ++i) {
    // The text file prints its colours to six places, the binary file keeps them whole.
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(a.materials[i].diffuse[k], b.materials[i].diffuse[k], 1e-6);
    EXPECT_NEAR(a.materials[i].power, b.materials[i].power, 1e-4);
  }
  ASSERT_EQ(a.skin.size(), b.skin.size());
  for (std::size_t i = 0; i < a.skin.size(); ++i) {
    EXPECT_EQ(a.skin[i].boneName, b.skin[i].boneName);
    EXPECT_EQ(a.skin[i].vertices, b.skin[i].vertices);
    EXPECT_EQ(a.skin[i].weights, b.skin[i].weights);
    EXPECT_EQ(a.skin[i].offset, b.skin[i].offset);
  }
  EXPECT_EQ(a.duplication, b.duplication);
}

const platform::xfile::Mesh& CubeMesh(const Scene& s) {
  return s.root.children.at(0).children.at(0).meshes.at(0);
}

TEST(XFileReader, TheThreeEncodingsOfTheCubeAgree) {
  Scene text, binary, compressed;
  ASSERT_EQ(S_OK, Load(ReadFixture("test_cube_text.x"), &text));
  ASSERT_EQ(S_OK, Load(ReadFixture("test_cube_binary.x"), &binary));
  ASSERT_EQ(S_OK, Load(ReadFixture("test_cube_compressed.x"), &compressed));

  // Frame Root { Frame Cube { Mesh Cube } }, with skin weights and 24 ticks a second.
  ASSERT_EQ(1u, text.root.children.size());
  const auto& root = text.root.children[0];
  EXPECT_EQ("Root", root.name);
  ASSERT_EQ(1u, root.children.size());
  EXPECT_EQ("Cube", root.children[0].name);
  const auto& mesh = CubeMesh(text);
  EXPECT_EQ(24u, mesh.VertexCount());
  EXPECT_EQ(12u, mesh.FaceCount());
  EXPECT_TRUE(mesh.hasNormals && mesh.hasTexCoords && mesh.hasMaterialList && mesh.hasSkinHeader);
  ASSERT_EQ(1u, mesh.materials.size());
  EXPECT_FLOAT_EQ(0.639216f, mesh.materials[0].diffuse[0]);
  EXPECT_FLOAT_EQ(96.07843f, mesh.materials[0].power);
  ASSERT_EQ(1u, mesh.skin.size());
  EXPECT_EQ("Cube", mesh.skin[0].boneName);
  EXPECT_TRUE(text.hasTicksPerSecond);
  EXPECT_EQ(24u, text.ticksPerSecond);

  for (const Scene* other : {&binary, &compressed}) {
    ASSERT_EQ(1u, other->root.children.size());
    EXPECT_EQ(root.transform, other->root.children[0].transform);
    EXPECT_EQ(root.children[0].transform, other->root.children[0].children.at(0).transform);
    ExpectSameMesh(mesh, CubeMesh(*other));
    EXPECT_EQ(text.ticksPerSecond, other->ticksPerSecond);
  }
}

TEST(XFileReader, VertexColoursDeclDataAndTexturedMaterials) {
  Scene s;
  ASSERT_EQ(S_OK, Load(ReadFixture("kwxport_test_cubewithvcolors.x"), &s));
  const auto& mesh = s.root.children.at(0).meshes.at(0);
  ASSERT_TRUE(mesh.hasColors);
  EXPECT_EQ(0xFFFF0000u, mesh.colors[0]);  // 0; 1, 0, 0, 1
  EXPECT_EQ(0xFF00FF00u, mesh.colors[6]);
  EXPECT_TRUE(mesh.hasDeclData);
  EXPECT_EQ(2u, mesh.declElements.size());
  ASSERT_EQ(3u, mesh.materials.size());
  EXPECT_EQ("C:\\\\code\\\\sourceforge\\\\kwxport\\\\trunkMerged\\\\test\\\\data\\\\top.tga",
            mesh.materials[1].textureFilename);
  EXPECT_EQ((std::vector<std::uint32_t>{0, 0, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2}), mesh.faceMaterials);
  EXPECT_FLOAT_EQ(-0.492126f, s.root.children[0].transform[13]);
}

TEST(XFileReader, CompressedFilesOfManyBlocksUseThePreviousBlockAsDictionary) {
  const std::string text = ReadFixture("test_cube_text.x");
  const std::string binary = ReadFixture("test_cube_binary.x");
  Scene expectText, expectBinary, got;
  ASSERT_EQ(S_OK, Load(text, &expectText));
  ASSERT_EQ(S_OK, Load(binary, &expectBinary));
  // Small blocks make every block after the first lean on its predecessor.
  ASSERT_EQ(S_OK, Load(Compress(text, 512), &got));
  ExpectSameMesh(CubeMesh(expectText), CubeMesh(got));
  ASSERT_EQ(S_OK, Load(Compress(binary, 300), &got));
  ExpectSameMesh(CubeMesh(expectBinary), CubeMesh(got));
}

// A binary token stream, written as the tokens go.
struct BinaryWriter {
  std::string out;
  void Word(std::uint16_t w) { out.append(reinterpret_cast<const char*>(&w), 2); }
  void Dword(std::uint32_t d) { out.append(reinterpret_cast<const char*>(&d), 4); }
  void Name(const std::string& n) {
    Word(1);
    Dword(static_cast<std::uint32_t>(n.size()));
    out += n;
  }
  void Ints(std::initializer_list<std::uint32_t> v) {
    Word(6);
    Dword(static_cast<std::uint32_t>(v.size()));
    for (std::uint32_t d : v) Dword(d);
  }
  void Doubles(std::initializer_list<double> v) {
    Word(7);
    Dword(static_cast<std::uint32_t>(v.size()));
    for (double d : v) out.append(reinterpret_cast<const char*>(&d), 8);
  }
};

TEST(XFileReader, BinaryFilesWithDoubles) {
  BinaryWriter w;
  w.out = "xof 0303bin 0064";
  w.Name("Mesh");
  w.Name("Tri");
  w.Word(10);  // {
  w.Ints({3});
  w.Doubles({0, 0, 0, 1.5, 0, 0, 0, 2.25, 0});
  w.Ints({1, 3, 0, 1, 2});
  w.Word(11);  // }
  Scene s;
  ASSERT_EQ(S_OK, Load(w.out, &s));
  const auto& mesh = s.root.meshes.at(0);
  EXPECT_EQ("Tri", mesh.name);
  EXPECT_EQ((std::vector<float>{0, 0, 0, 1.5f, 0, 0, 0, 2.25f, 0}), mesh.positions);
  // The same stream read with 32-bit floats does not fit the template.
  std::memcpy(&w.out[12], "0032", 4);
  EXPECT_TRUE(FAILED(Load(w.out, &s)));
}

TEST(XFileReader, TextSeparatorsAreLenientAndCommentsAndNamesAreRead) {
  // Doubled, missing and mixed separators, comments, a CP932 frame name, a
  // GUID on the object, 64-bit float size.
  const std::string body =
      "# comment\n"
      "Frame \x83\x74\x83\x8c\x81\x5b\x83\x80 {  // frame\n"
      " FrameTransformMatrix { 1 0 0 0, 0 1 0 0; 0 0 1 0;; 5 6 7 1;;; }\n"
      " Mesh <12345678-1234-1234-1234-111111111111> { 3 0.0 0.0 0.0, 1.0;0;0,,0;1;0;;; 1; 3; 0 1 2;;\n"
      "   MeshMaterialList { 1 1 0 Material Red { 1;0;0;1;; 5; 0;0;0;; 0;0;0;; TextureFilename { \"red.png\" "
      "} } }\n"
      " }\n"
      "}\n";
  Scene s;
  ASSERT_EQ(S_OK, Load("xof 0302txt 0064" + body, &s));
  const auto& frame = s.root.children.at(0);
  EXPECT_EQ("\x83\x74\x83\x8c\x81\x5b\x83\x80", frame.name);
  EXPECT_FLOAT_EQ(6.0f, frame.transform[13]);
  const auto& mesh = frame.meshes.at(0);
  EXPECT_EQ((std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0}), mesh.positions);
  ASSERT_EQ(1u, mesh.materials.size());
  EXPECT_EQ("Red", mesh.materials[0].name);
  EXPECT_EQ("red.png", mesh.materials[0].textureFilename);
}

TEST(XFileReader, ReferencesByNameAndGuidAndTheFrameTransformOrder) {
  const std::string body =
      "Material Shared <11111111-2222-3333-4444-555555555555> { 0;0;1;1;; 2; 0;0;0;; 0;0;0;; }\n"
      "Frame F {\n"
      " Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 2; 3; 0,1,2;, 3; 2,1,0;;\n"
      "  MeshMaterialList { 2; 2; 0, 1;; { Shared } { <11111111-2222-3333-4444-555555555555> } } }\n"
      " FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,2,1;; }\n"
      " FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,3,1;; }\n"
      "}\n"
      "AnimationSet Walk { Animation { { F } AnimationKey { 2; 2; 0; 3; 0,0,0;;, 10; 3; 1,2,3;;; } } }\n";
  Scene s;
  ASSERT_EQ(S_OK, LoadText(body, &s));
  const auto& frame = s.root.children.at(0);
  EXPECT_FLOAT_EQ(3.0f, frame.transform[14]);  // the last one is the frame's matrix
  ASSERT_EQ(2u, frame.transforms.size());
  ASSERT_EQ(3u, frame.order.size());
  EXPECT_EQ(platform::xfile::Frame::Kind::Mesh, frame.order[0].kind);
  const auto& mesh = frame.meshes.at(0);
  ASSERT_EQ(2u, mesh.materials.size());
  EXPECT_EQ("Shared", mesh.materials[1].name);
  ASSERT_EQ(1u, s.animationSets.size());
  const auto& anim = s.animationSets[0].animations.at(0);
  EXPECT_EQ("F", anim.frameName);
  ASSERT_EQ(1u, anim.keys.size());
  EXPECT_EQ((std::vector<std::uint32_t>{0, 10}), anim.keys[0].times);
  EXPECT_EQ((std::vector<float>{0, 0, 0, 1, 2, 3}), anim.keys[0].values);
}

TEST(XFileReader, UnusedTemplatesAreSkippedAndDeclaredOnesChecked) {
  const std::string ok =
      "template Extra { <12345678-1234-1234-1234-111111111111> DWORD n; array FLOAT f[n]; [...] }\n"
      "Extra E1 { 2; 1.0, 2.0;; Extra { 0;; } }\n"
      "Undeclared Thing { 1, \"x\", { E1 } }\n"
      "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;; Unknown { 7; } }\n";
  Scene s;
  EXPECT_EQ(S_OK, LoadText(ok, &s));
  EXPECT_EQ(1u, s.root.meshes.size());
}

struct BadCase {
  const char* what;
  std::string file;
};

TEST(XFileReader, MalformedFilesFail) {
  const std::string tri = "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;;";
  const std::vector<BadCase> cases = {
      {"empty", ""},
      {"short header", "xof 0303txt"},
      {"magic", "xob 0303txt 0032" + tri + "}"},
      {"version", "xof 0304txt 0032" + tri + "}"},
      {"format", "xof 0303abc 0032" + tri + "}"},
      {"float size", "xof 0303txt 0016" + tri + "}"},
      {"unclosed object", "xof 0303txt 0032" + tri},
      {"extra brace", "xof 0303txt 0032" + tri + "}}"},
      {"face index out of range", "xof 0303txt 0032Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,3;; }"},
      {"face of two corners", "xof 0303txt 0032Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 2; 0,1;; }"},
      {"too few vertices", "xof 0303txt 0032Mesh { 4; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;; }"},
      {"too many values", "xof 0303txt 0032Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;, 9;; 1; 3; 0,1,2;; }"},
      {"huge vertex count", "xof 0303txt 0032Mesh { 4294967295; 0;0;0;; 1; 3; 0,1,2;; }"},
      {"negative face count", "xof 0303txt 0032Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; -1; 3; 0,1,2;; }"},
      {"string for a number", "xof 0303txt 0032Mesh { \"3\"; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;; }"},
      {"normal index out of range", "xof 0303txt 0032" + tri + " MeshNormals { 1; 0;0;1;; 1; 3; 0,0,1;; } }"},
      {"normal faces differ", "xof 0303txt 0032" + tri + " MeshNormals { 1; 0;0;1;; 1; 4; 0,0,0,0;; } }"},
      {"texture coordinate count", "xof 0303txt 0032" + tri + " MeshTextureCoords { 2; 0;0;, 1;1;; } }"},
      {"colour index out of range", "xof 0303txt 0032" + tri + " MeshVertexColors { 1; 3; 1;1;1;1;;; } }"},
      {"material index out of range",
       "xof 0303txt 0032" + tri +
           " MeshMaterialList { 1; 1; 1;; Material { 1;1;1;1;; 1; 0;0;0;; 0;0;0;; } } }"},
      {"missing material", "xof 0303txt 0032" + tri +
                               " MeshMaterialList { 2; 1; 1;; Material { 1;1;1;1;; 1; 0;0;0;; 0;0;0;; } } }"},
      {"skin vertex out of range",
       "xof 0303txt 0032" + tri + " SkinWeights { \"b\"; 1; 3; 1.0; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; } }"},
      {"dangling reference", "xof 0303txt 0032" + tri + " MeshMaterialList { 1; 1; 0;; { Nowhere } } }"},
      {"unterminated string", "xof 0303txt 0032TextureFilename { \"abc }"},
      {"bad guid", "xof 0303txt 0032Frame { <1234> }"},
      {"stray identifier", "xof 0303txt 0032Frame { Foo }"},
      {"undeclared member type",
       "xof 0303txt 0032template T { <12345678-1234-1234-1234-111111111111> Nope x; } T { 1; }"},
      {"array dimensions overflow",
       "xof 0303txt 0032template T { <12345678-1234-1234-1234-111111111111> DWORD n; array DWORD x[n][n]; } "
       "T { 65536; 1; }"},
      {"array size names no member",
       "xof 0303txt 0032template T { <12345678-1234-1234-1234-111111111111> array DWORD x[n]; } T { 1; }"},
      {"nesting bomb", "xof 0303txt 0032" +
                           [] {
                             std::string s;
                             for (int i = 0; i < 5000; ++i) s += "Frame {";
                             return s;
                           }()},
      {"binary list past the end",
       Bytes("xof 0303bin 0032\x01\x00\x04\x00\x00\x00Mesh\x0a\x00\x06\x00\xff\xff\xff\x0f\x01\x00")},
      {"binary name past the end", Bytes("xof 0303bin 0032\x01\x00\xff\xff\xff\xff")},
      {"binary unknown token", Bytes("xof 0303bin 0032\x63\x00")},
      {"compressed without blocks", Bytes("xof 0303tzip0032\x20\x00\x00\x00")},
      {"compressed block without signature",
       Bytes("xof 0303tzip0032\x20\x00\x00\x00\x10\x00\x04\x00XX\x03\x00")},
  };
  for (const BadCase& c : cases) {
    Scene s;
    EXPECT_TRUE(FAILED(Load(c.file, &s))) << c.what;
  }
}

TEST(XFileReader, TruncatedFixturesFailWithoutReadingPastTheEnd) {
  struct Fixture {
    const char* name;
    std::string lastObject;  // a cut after this offset leaves the last object open
  };
  const Fixture fixtures[] = {
      {"test_cube_text.x", "Frame Root"},
      {"test_cube_binary.x", Bytes("\x01\x00\x05\x00\x00\x00"
                                   "Frame\x01\x00\x04\x00\x00\x00Root")},
      {"test_cube_compressed.x", "xof "},
      {"kwxport_test_cubewithvcolors.x", "Frame Box01"},
  };
  for (const Fixture& f : fixtures) {
    const std::string whole = ReadFixture(f.name);
    const std::size_t from = whole.find(f.lastObject);
    ASSERT_NE(std::string::npos, from) << f.name;
    std::size_t end = whole.size();
    while (end > 0 && std::isspace(static_cast<unsigned char>(whole[end - 1]))) --end;
    for (std::size_t cut = from + 1; cut + 1 < end; cut += 1 + cut % 7) {
      // A copy of exactly `cut` bytes, so that a read past it is caught by the sanitizers.
      std::vector<char> part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
      Scene s;
      EXPECT_TRUE(FAILED(platform::xfile::LoadSceneFromMemory(part.data(), part.size(), &s)))
          << f.name << " cut at " << cut;
    }
  }
}

TEST(XFileReader, CorruptedBytesNeverCrash) {
  // Whatever a damaged byte turns into, the reader answers (the sanitizer
  // builds watch for reads past the end).
  for (const char* name : {"test_cube_text.x", "test_cube_binary.x", "test_cube_compressed.x"}) {
    const std::string whole = ReadFixture(name);
    for (std::size_t at = 16; at < whole.size(); at += 3) {
      for (char value : {'\x00', '\xff', '{'}) {
        std::string bad = whole;
        bad[at] = value;
        Scene s;
        Load(bad, &s);
      }
    }
  }
}

TEST(XFileReader, MissingFileFails) {
  Scene s;
  EXPECT_EQ(D3DXFERR_FILENOTFOUND, platform::xfile::LoadScene("no/such/file.x", &s));
}

}  // namespace
