// The ".x" reader: header, the text and binary token streams, templates,
// data objects and references. See xfile.h.
#include "d3dx9/xfile.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <unordered_map>

#include "common/filepath.h"

namespace platform::xfile {
namespace {

// The templates D3DX registers before it reads a file: the retained-mode
// set, the skinning and animation additions and the vertex-data extensions.
constexpr const char kStandardTemplates[] = R"(
template Header { <3D82AB43-62DA-11cf-AB39-0020AF71E433> WORD major; WORD minor; DWORD flags; }
template Vector { <3D82AB5E-62DA-11cf-AB39-0020AF71E433> FLOAT x; FLOAT y; FLOAT z; }
template Coords2d { <F6F23F44-7686-11cf-8F52-0040333594A3> FLOAT u; FLOAT v; }
template Matrix4x4 { <F6F23F45-7686-11cf-8F52-0040333594A3> array FLOAT matrix[16]; }
template ColorRGBA { <35FF44E0-6C7C-11cf-8F52-0040333594A3> FLOAT red; FLOAT green; FLOAT blue; FLOAT alpha; }
template ColorRGB { <D3E16E81-7835-11cf-8F52-0040333594A3> FLOAT red; FLOAT green; FLOAT blue; }
template IndexedColor { <1630B820-7842-11cf-8F52-0040333594A3> DWORD index; ColorRGBA indexColor; }
template Boolean { <4885AE61-78E8-11cf-8F52-0040333594A3> WORD truefalse; }
template Boolean2d { <4885AE63-78E8-11cf-8F52-0040333594A3> Boolean u; Boolean v; }
template MaterialWrap { <4885AE60-78E8-11cf-8F52-0040333594A3> Boolean u; Boolean v; }
template TextureFilename { <A42790E1-7810-11cf-8F52-0040333594A3> STRING filename; }
template Material { <3D82AB4D-62DA-11cf-AB39-0020AF71E433> ColorRGBA faceColor; FLOAT power; ColorRGB specularColor; ColorRGB emissiveColor; [...] }
template MeshFace { <3D82AB5F-62DA-11cf-AB39-0020AF71E433> DWORD nFaceVertexIndices; array DWORD faceVertexIndices[nFaceVertexIndices]; }
template MeshFaceWraps { <4885AE62-78E8-11cf-8F52-0040333594A3> DWORD nFaceWrapValues; array Boolean2d faceWrapValues[nFaceWrapValues]; }
template MeshTextureCoords { <F6F23F40-7686-11cf-8F52-0040333594A3> DWORD nTextureCoords; array Coords2d textureCoords[nTextureCoords]; }
template MeshMaterialList { <F6F23F42-7686-11cf-8F52-0040333594A3> DWORD nMaterials; DWORD nFaceIndexes; array DWORD faceIndexes[nFaceIndexes]; [Material] }
template MeshNormals { <F6F23F43-7686-11cf-8F52-0040333594A3> DWORD nNormals; array Vector normals[nNormals]; DWORD nFaceNormals; array MeshFace faceNormals[nFaceNormals]; }
template MeshVertexColors { <1630B821-7842-11cf-8F52-0040333594A3> DWORD nVertexColors; array IndexedColor vertexColors[nVertexColors]; }
template Mesh { <3D82AB44-62DA-11cf-AB39-0020AF71E433> DWORD nVertices; array Vector vertices[nVertices]; DWORD nFaces; array MeshFace faces[nFaces]; [...] }
template FrameTransformMatrix { <F6F23F41-7686-11cf-8F52-0040333594A3> Matrix4x4 frameMatrix; }
template Frame { <3D82AB46-62DA-11cf-AB39-0020AF71E433> [...] }
template FloatKeys { <10DD46A9-775B-11cf-8F52-0040333594A3> DWORD nValues; array FLOAT values[nValues]; }
template TimedFloatKeys { <F406B180-7B3B-11cf-8F52-0040333594A3> DWORD time; FloatKeys tfkeys; }
template AnimationKey { <10DD46A8-775B-11cf-8F52-0040333594A3> DWORD keyType; DWORD nKeys; array TimedFloatKeys keys[nKeys]; }
template AnimationOptions { <E2BF56C0-840F-11cf-8F52-0040333594A3> DWORD openclosed; DWORD positionquality; }
template Animation { <3D82AB4F-62DA-11cf-AB39-0020AF71E433> [...] }
template AnimationSet { <3D82AB50-62DA-11cf-AB39-0020AF71E433> [Animation] }
template AnimTicksPerSecond { <9E415A43-7BA6-4a73-8743-B73D47E88476> DWORD AnimTicksPerSecond; }
template XSkinMeshHeader { <3CF169CE-FF7C-44ab-93C0-F78F62D172E2> WORD nMaxSkinWeightsPerVertex; WORD nMaxSkinWeightsPerFace; WORD nBones; }
template VertexDuplicationIndices { <B8D65549-D7C9-4995-89CF-53A9A8B031E3> DWORD nIndices; DWORD nOriginalVertices; array DWORD indices[nIndices]; }
template FaceAdjacency { <A64C844A-E282-4756-8B80-250CDE04398C> DWORD nIndices; array DWORD indices[nIndices]; }
template SkinWeights { <6F0D123B-BAD2-4167-A0D0-80224F25FABB> STRING transformNodeName; DWORD nWeights; array DWORD vertexIndices[nWeights]; array FLOAT weights[nWeights]; Matrix4x4 matrixOffset; }
template FVFData { <B6E70A0E-8EF9-4e83-94AD-ECC8B0C04897> DWORD dwFVF; DWORD nDWords; array DWORD data[nDWords]; }
template VertexElement { <F752461C-1E23-48f6-B9F8-8350850F336F> DWORD Type; DWORD Method; DWORD Usage; DWORD UsageIndex; }
template DeclData { <BF22E553-292C-4781-9FEA-62BD554BDD93> DWORD nElements; array VertexElement Elements[nElements]; DWORD nDWords; array DWORD data[nDWords]; }
template EffectFloats { <F1CFE2B3-0DE3-4e28-AFA1-155A750A282D> DWORD nFloats; array FLOAT Floats[nFloats]; }
template EffectString { <D55B097E-BDB6-4c52-B03D-6051C89D0E42> STRING Value; }
template EffectDWord { <622C0ED0-956E-4da9-908A-2AF94F3CE716> DWORD Value; }
template EffectParamFloats { <3014B9A0-62F5-478c-9B86-E4AC9F4E418B> STRING ParamName; DWORD nFloats; array FLOAT Floats[nFloats]; }
template EffectParamString { <1DBC4C88-94C1-46ee-9076-2C28818C9481> STRING ParamName; STRING Value; }
template EffectParamDWord { <E13963BC-AE51-4c5d-B00F-CFA3A9D97CE5> STRING ParamName; DWORD Value; }
template EffectInstance { <E331F7E4-0559-4cc2-8E99-1CEC1657928F> STRING EffectFilename; [...] }
template Guid { <A42790E0-7810-11cf-8F52-0040333594A3> DWORD data1; WORD data2; WORD data3; array UCHAR data4[8]; }
template StringProperty { <7F0F21E0-BFE1-11d1-82C0-00A0C9697271> STRING key; STRING value; }
template PropertyBag { <7F0F21E1-BFE1-11d1-82C0-00A0C9697271> [StringProperty] }
template RightHanded { <7F5D5EA0-D53A-11d1-82C0-00A0C9697271> DWORD bRightHanded; }
)";

// Nested objects deeper than this are refused rather than recursed into.
constexpr int kMaxDepth = 128;
// Files larger than this are refused (the game's largest are a few MB).
constexpr long kMaxFileSize = 256L << 20;

enum class Tok {
  End,
  Error,
  Name,
  String,
  Integer,
  Float,
  Guid,
  IntList,
  FloatList,
  OBrace,
  CBrace,
  OParen,
  CParen,
  OBracket,
  CBracket,
  OAngle,
  CAngle,
  Dot,
  Comma,
  Semicolon,
};

struct Token {
  Tok kind = Tok::End;
  std::string_view text;   // Name, String
  double number = 0.0;     // Integer, Float
  std::uint32_t bits = 0;  // Integer
  GUID guid{};
  const std::uint8_t* list = nullptr;  // IntList, FloatList: raw little-endian items
  std::uint32_t count = 0;
};

std::uint16_t ReadU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t ReadU32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
float ReadF32(const std::uint8_t* p) {
  const std::uint32_t u = ReadU32(p);
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}
double ReadF64(const std::uint8_t* p) {
  const std::uint64_t u = ReadU32(p) | (static_cast<std::uint64_t>(ReadU32(p + 4)) << 32);
  double d;
  std::memcpy(&d, &u, 8);
  return d;
}

bool IsCp932Lead(std::uint8_t c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" (36 characters).
bool ParseGuidText(const char* s, GUID* out) {
  static constexpr int kDash[] = {8, 13, 18, 23};
  std::uint8_t bytes[16];
  int n = 0;
  for (int i = 0; i < 36; ++i) {
    if (i == kDash[0] || i == kDash[1] || i == kDash[2] || i == kDash[3]) {
      if (s[i] != '-') return false;
      continue;
    }
    const int hi = HexDigit(s[i]);
    const int lo = HexDigit(s[i + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes[n++] = static_cast<std::uint8_t>(hi * 16 + lo);
    ++i;
  }
  out->Data1 = (static_cast<DWORD>(bytes[0]) << 24) | (bytes[1] << 16) | (bytes[2] << 8) | bytes[3];
  out->Data2 = static_cast<WORD>((bytes[4] << 8) | bytes[5]);
  out->Data3 = static_cast<WORD>((bytes[6] << 8) | bytes[7]);
  std::memcpy(out->Data4, bytes + 8, 8);
  return true;
}

// The token source over one encoding, with a few tokens of lookahead.
class Lexer {
 public:
  Lexer(const std::uint8_t* data, std::size_t size, bool binary, bool doubles)
      : p_(data), end_(data + size), binary_(binary), doubles_(doubles) {}

  const Token& Peek(int k = 0) {
    while (count_ <= k) {
      ahead_[(head_ + count_) % kAhead] = binary_ ? NextBinary() : NextText();
      ++count_;
    }
    return ahead_[(head_ + k) % kAhead];
  }
  Token Take() {
    Token t = Peek();
    head_ = (head_ + 1) % kAhead;
    --count_;
    return t;
  }
  HRESULT error() const { return error_; }
  bool doubles() const { return doubles_; }

 private:
  static constexpr int kAhead = 4;

  Token Fail(HRESULT hr) {
    if (error_ == S_OK) error_ = hr;
    p_ = end_;
    Token t;
    t.kind = Tok::Error;
    return t;
  }
  static Token Punct(Tok k) {
    Token t;
    t.kind = k;
    return t;
  }

  static bool IsDelimiter(std::uint8_t c) {
    return c <= ' ' || c == '{' || c == '}' || c == '(' || c == ')' || c == '[' || c == ']' || c == '<' ||
           c == '>' || c == ',' || c == ';' || c == '"';
  }

  Token NextText() {
    // Whitespace and comments ("//" and "#" to the end of the line).
    for (;;) {
      while (p_ < end_ && *p_ <= ' ') ++p_;
      if (p_ >= end_) return Punct(Tok::End);
      if (*p_ == '#' || (*p_ == '/' && p_ + 1 < end_ && p_[1] == '/')) {
        while (p_ < end_ && *p_ != '\n') ++p_;
        continue;
      }
      break;
    }
    const std::uint8_t c = *p_;
    switch (c) {
      case '{':
        ++p_;
        return Punct(Tok::OBrace);
      case '}':
        ++p_;
        return Punct(Tok::CBrace);
      case '(':
        ++p_;
        return Punct(Tok::OParen);
      case ')':
        ++p_;
        return Punct(Tok::CParen);
      case '[':
        ++p_;
        return Punct(Tok::OBracket);
      case ']':
        ++p_;
        return Punct(Tok::CBracket);
      case ',':
        ++p_;
        return Punct(Tok::Comma);
      case ';':
        ++p_;
        return Punct(Tok::Semicolon);
      case '>':
        return Fail(D3DXFERR_PARSEERROR);
      case '<': {
        Token t;
        if (end_ - p_ < 38 || p_[37] != '>' ||
            !ParseGuidText(reinterpret_cast<const char*>(p_ + 1), &t.guid)) {
          return Fail(D3DXFERR_PARSEERROR);
        }
        p_ += 38;
        t.kind = Tok::Guid;
        return t;
      }
      case '"': {
        const std::uint8_t* s = ++p_;
        while (p_ < end_ && *p_ != '"') p_ += (IsCp932Lead(*p_) && p_ + 1 < end_) ? 2 : 1;
        if (p_ >= end_) return Fail(D3DXFERR_PARSEERROR);
        Token t;
        t.kind = Tok::String;
        t.text = std::string_view(reinterpret_cast<const char*>(s), static_cast<std::size_t>(p_ - s));
        ++p_;
        return t;
      }
      default:
        break;
    }
    if (c == '.' && !(p_ + 1 < end_ && std::isdigit(p_[1]))) {
      ++p_;
      return Punct(Tok::Dot);
    }
    const bool numeric = std::isdigit(c) || c == '-' || c == '+' || c == '.';
    const std::uint8_t* s = p_;
    while (p_ < end_) {
      if (IsCp932Lead(*p_) && p_ + 1 < end_) {
        p_ += 2;  // the trail byte may look like a delimiter
        continue;
      }
      if (IsDelimiter(*p_) || (*p_ == '#' && !numeric)) break;
      ++p_;
    }
    std::string_view run(reinterpret_cast<const char*>(s), static_cast<std::size_t>(p_ - s));
    if (numeric) {
      Token t;
      if (ParseNumber(run, &t)) return t;
      if (!std::isdigit(c)) return Fail(D3DXFERR_PARSEERROR);
    }
    Token t;
    t.kind = Tok::Name;
    t.text = run;
    return t;
  }

  static bool ParseNumber(std::string_view run, Token* t) {
    std::string_view body = run;
    if (!body.empty() && body[0] == '+') body.remove_prefix(1);
    if (body.empty()) return false;
    const bool isFloat = body.find_first_of(".eE#") != std::string_view::npos;
    const char* first = body.data();
    const char* last = body.data() + body.size();
    if (!isFloat) {
      long long v = 0;
      auto r = std::from_chars(first, last, v);
      if (r.ec == std::errc() && r.ptr == last) {
        t->kind = Tok::Integer;
        t->number = static_cast<double>(v);
        t->bits = static_cast<std::uint32_t>(static_cast<unsigned long long>(v));
        return true;
      }
    }
    double d = 0.0;
    auto r = std::from_chars(first, last, d);
    if (r.ec != std::errc()) return false;
    // Values printed as "1.#QNAN0" or "-1.#IND00" keep their numeric prefix.
    if (r.ptr != last && *r.ptr != '#') return false;
    t->kind = Tok::Float;
    t->number = d;
    return true;
  }

  bool Need(std::size_t n) const { return static_cast<std::size_t>(end_ - p_) >= n; }

  Token NextBinary() {
    if (p_ >= end_) return Punct(Tok::End);
    if (!Need(2)) return Fail(D3DXFERR_PARSEERROR);
    const std::uint16_t code = ReadU16(p_);
    p_ += 2;
    Token t;
    switch (code) {
      case 1:    // TOKEN_NAME: count, bytes
      case 2: {  // TOKEN_STRING: count, bytes; its terminator follows as a token
        if (!Need(4)) return Fail(D3DXFERR_PARSEERROR);
        const std::uint32_t n = ReadU32(p_);
        p_ += 4;
        if (!Need(n)) return Fail(D3DXFERR_PARSEERROR);
        t.kind = code == 1 ? Tok::Name : Tok::String;
        std::size_t len = n;
        while (len > 0 && p_[len - 1] == 0) --len;  // some writers count the terminator
        t.text = std::string_view(reinterpret_cast<const char*>(p_), len);
        p_ += n;
        return t;
      }
      case 3:  // TOKEN_INTEGER
        if (!Need(4)) return Fail(D3DXFERR_PARSEERROR);
        t.kind = Tok::Integer;
        t.bits = ReadU32(p_);
        t.number = t.bits;
        p_ += 4;
        return t;
      case 5:  // TOKEN_GUID
        if (!Need(16)) return Fail(D3DXFERR_PARSEERROR);
        t.kind = Tok::Guid;
        t.guid.Data1 = ReadU32(p_);
        t.guid.Data2 = ReadU16(p_ + 4);
        t.guid.Data3 = ReadU16(p_ + 6);
        std::memcpy(t.guid.Data4, p_ + 8, 8);
        p_ += 16;
        return t;
      case 6:    // TOKEN_INTEGER_LIST
      case 7: {  // TOKEN_FLOAT_LIST
        if (!Need(4)) return Fail(D3DXFERR_PARSEERROR);
        const std::uint32_t n = ReadU32(p_);
        p_ += 4;
        const std::size_t item = code == 6 ? 4 : (doubles_ ? 8 : 4);
        if (static_cast<std::uint64_t>(n) * item > static_cast<std::uint64_t>(end_ - p_)) {
          return Fail(D3DXFERR_PARSEERROR);
        }
        t.kind = code == 6 ? Tok::IntList : Tok::FloatList;
        t.list = p_;
        t.count = n;
        p_ += static_cast<std::size_t>(n) * item;
        return t;
      }
      case 10:
        return Punct(Tok::OBrace);
      case 11:
        return Punct(Tok::CBrace);
      case 12:
        return Punct(Tok::OParen);
      case 13:
        return Punct(Tok::CParen);
      case 14:
        return Punct(Tok::OBracket);
      case 15:
        return Punct(Tok::CBracket);
      case 16:
        return Punct(Tok::OAngle);
      case 17:
        return Punct(Tok::CAngle);
      case 18:
        return Punct(Tok::Dot);
      case 19:
        return Punct(Tok::Comma);
      case 20:
        return Punct(Tok::Semicolon);
      default:
        break;
    }
    // Keywords read as the names the text encoding spells.
    static constexpr std::pair<std::uint16_t, const char*> kKeywords[] = {
        {31, "template"}, {40, "WORD"},    {41, "DWORD"},   {42, "FLOAT"},  {43, "DOUBLE"},
        {44, "CHAR"},     {45, "UCHAR"},   {46, "SWORD"},   {47, "SDWORD"}, {48, "VOID"},
        {49, "LPSTR"},    {50, "UNICODE"}, {51, "CSTRING"}, {52, "array"},
    };
    for (const auto& [k, name] : kKeywords) {
      if (k == code) {
        t.kind = Tok::Name;
        t.text = name;
        return t;
      }
    }
    return Fail(D3DXFERR_PARSEERROR);
  }

  const std::uint8_t* p_;
  const std::uint8_t* end_;
  bool binary_;
  bool doubles_;
  HRESULT error_ = S_OK;
  std::array<Token, kAhead> ahead_{};
  int head_ = 0;
  int count_ = 0;
};

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// The primitive member types, by their canonical spelling.
constexpr const char* kPrimitives[] = {"WORD",    "DWORD",   "FLOAT", "DOUBLE",   "CHAR",
                                       "UCHAR",   "BYTE",    "SWORD", "SDWORD",   "STRING",
                                       "CSTRING", "UNICODE", "LPSTR", "ULONGLONG"};

const char* CanonicalPrimitive(std::string_view name) {
  for (const char* p : kPrimitives) {
    if (EqualsNoCase(name, p)) return p;
  }
  return nullptr;
}
bool IsStringType(const std::string& t) {
  return t == "STRING" || t == "CSTRING" || t == "UNICODE" || t == "LPSTR";
}

class Parser {
 public:
  Parser(Lexer& lex, Document& doc) : lex_(lex), doc_(doc) {}

  HRESULT Run() {
    for (;;) {
      const Token& t = lex_.Peek();
      if (t.kind == Tok::End) return S_OK;
      if (t.kind == Tok::Error) return Err(D3DXFERR_PARSEERROR);
      if (t.kind == Tok::Comma || t.kind == Tok::Semicolon) {
        lex_.Take();
        continue;
      }
      if (t.kind != Tok::Name) return Err(D3DXFERR_PARSEERROR);
      if (t.text == "template") {
        lex_.Take();
        if (HRESULT hr = ParseTemplate(); FAILED(hr)) return hr;
        continue;
      }
      Object* obj = nullptr;
      if (HRESULT hr = ParseObject(0, &obj); FAILED(hr)) return hr;
      doc_.top.push_back(obj);
    }
  }

 private:
  HRESULT Err(HRESULT hr) const { return FAILED(lex_.error()) ? lex_.error() : hr; }

  void SkipSeparators() {
    while (lex_.Peek().kind == Tok::Comma || lex_.Peek().kind == Tok::Semicolon) lex_.Take();
  }

  HRESULT ParseTemplate() {
    auto tmpl = std::make_unique<Template>();
    Token name = lex_.Take();
    if (name.kind != Tok::Name) return Err(D3DXFERR_PARSEERROR);
    tmpl->name.assign(name.text);
    if (lex_.Take().kind != Tok::OBrace) return Err(D3DXFERR_PARSEERROR);
    if (lex_.Peek().kind == Tok::Guid) tmpl->id = lex_.Take().guid;
    for (;;) {
      SkipSeparators();
      Token t = lex_.Take();
      if (t.kind == Tok::CBrace) break;
      if (t.kind == Tok::OBracket) {
        if (HRESULT hr = ParseRestriction(tmpl.get()); FAILED(hr)) return hr;
        continue;
      }
      if (t.kind != Tok::Name) return Err(D3DXFERR_PARSEERROR);
      TemplateMember m;
      if (t.text == "array") {
        m.array = true;
        t = lex_.Take();
        if (t.kind != Tok::Name) return Err(D3DXFERR_PARSEERROR);
      }
      const char* prim = CanonicalPrimitive(t.text);
      m.type = prim ? std::string(prim) : std::string(t.text);
      if (lex_.Peek().kind == Tok::Name) m.name.assign(lex_.Take().text);
      while (m.array && lex_.Peek().kind == Tok::OBracket) {
        lex_.Take();
        Token d = lex_.Take();
        TemplateMember::Dim dim;
        if (d.kind == Tok::Integer) {
          dim.size = d.bits;
        } else if (d.kind == Tok::Name) {
          dim.member.assign(d.text);
        } else {
          return Err(D3DXFERR_PARSEERROR);
        }
        if (lex_.Take().kind != Tok::CBracket) return Err(D3DXFERR_PARSEERROR);
        m.dims.push_back(std::move(dim));
      }
      if (m.array && m.dims.empty()) return Err(D3DXFERR_PARSEERROR);
      tmpl->members.push_back(std::move(m));
    }
    doc_.templates.push_back(std::move(tmpl));
    return S_OK;
  }

  // After "[": "...", or template names (each may carry its GUID).
  HRESULT ParseRestriction(Template* tmpl) {
    if (lex_.Peek().kind == Tok::Dot) {
      for (int i = 0; i < 3; ++i) {
        if (lex_.Take().kind != Tok::Dot) return Err(D3DXFERR_PARSEERROR);
      }
      if (lex_.Take().kind != Tok::CBracket) return Err(D3DXFERR_PARSEERROR);
      tmpl->open = true;
      return S_OK;
    }
    for (;;) {
      Token t = lex_.Take();
      if (t.kind == Tok::CBracket) return S_OK;
      if (t.kind == Tok::Comma || t.kind == Tok::Guid) continue;
      if (t.kind != Tok::Name) return Err(D3DXFERR_PARSEERROR);
      tmpl->restricted.emplace_back(t.text);
    }
  }

  // At a name that starts a data object: Template [name] { [<guid>] ... }
  HRESULT ParseObject(int depth, Object** out) {
    if (depth > kMaxDepth) return Err(D3DXFERR_PARSEERROR);
    auto owned = std::make_unique<Object>();
    Object* obj = owned.get();
    doc_.objects.push_back(std::move(owned));
    *out = obj;
    obj->templateName.assign(lex_.Take().text);
    obj->tmpl = doc_.FindTemplate(obj->templateName);
    if (lex_.Peek().kind == Tok::Name) obj->name.assign(lex_.Take().text);
    if (lex_.Peek().kind == Tok::Guid) {  // some writers put the GUID before the brace
      obj->id = lex_.Take().guid;
      obj->hasId = true;
    }
    if (lex_.Take().kind != Tok::OBrace) return Err(D3DXFERR_PARSEERROR);
    if (lex_.Peek().kind == Tok::Guid) {
      obj->id = lex_.Take().guid;
      obj->hasId = true;
    }
    for (;;) {
      const Token& t = lex_.Peek();
      switch (t.kind) {
        case Tok::CBrace:
          lex_.Take();
          return S_OK;
        case Tok::Comma:
        case Tok::Semicolon:
          lex_.Take();
          break;
        case Tok::Integer:
        case Tok::Float: {
          Value v;
          v.kind = t.kind == Tok::Integer ? ValueKind::Integer : ValueKind::Float;
          v.number = t.number;
          v.bits = t.bits;
          obj->values.push_back(v);
          lex_.Take();
          break;
        }
        case Tok::String: {
          Value v;
          v.kind = ValueKind::String;
          v.bits = static_cast<std::uint32_t>(doc_.strings.size());
          doc_.strings.emplace_back(t.text);
          obj->values.push_back(v);
          lex_.Take();
          break;
        }
        case Tok::IntList:
        case Tok::FloatList: {
          const Token list = lex_.Take();
          const std::size_t item = list.kind == Tok::IntList ? 4 : (lex_.doubles() ? 8 : 4);
          obj->values.reserve(obj->values.size() + list.count);
          for (std::uint32_t i = 0; i < list.count; ++i) {
            const std::uint8_t* p = list.list + i * item;
            Value v;
            if (list.kind == Tok::IntList) {
              v.kind = ValueKind::Integer;
              v.bits = ReadU32(p);
              v.number = v.bits;
            } else {
              v.kind = ValueKind::Float;
              v.number = item == 8 ? ReadF64(p) : ReadF32(p);
            }
            obj->values.push_back(v);
          }
          break;
        }
        case Tok::Name: {
          // A nested object: Template [name] {
          const Token& n1 = lex_.Peek(1);
          const bool opens =
              n1.kind == Tok::OBrace || n1.kind == Tok::Guid ||
              (n1.kind == Tok::Name && (lex_.Peek(2).kind == Tok::OBrace || lex_.Peek(2).kind == Tok::Guid));
          if (!opens) return Err(D3DXFERR_PARSEERROR);
          Object* child = nullptr;
          if (HRESULT hr = ParseObject(depth + 1, &child); FAILED(hr)) return hr;
          obj->children.push_back(Child{child, false, {}});
          break;
        }
        case Tok::OBrace: {
          // A reference: { name [<guid>] } or { <guid> }
          lex_.Take();
          Child ref;
          ref.reference = true;
          Token r = lex_.Take();
          GUID id{};
          bool hasId = false;
          if (r.kind == Tok::Name) {
            ref.refName.assign(r.text);
            if (lex_.Peek().kind == Tok::Guid) {
              id = lex_.Take().guid;
              hasId = true;
            }
          } else if (r.kind == Tok::Guid) {
            id = r.guid;
            hasId = true;
          } else {
            return Err(D3DXFERR_PARSEERROR);
          }
          if (lex_.Take().kind != Tok::CBrace) return Err(D3DXFERR_PARSEERROR);
          pending_.push_back(Pending{obj, obj->children.size(), id, hasId});
          obj->children.push_back(std::move(ref));
          break;
        }
        default:
          return Err(D3DXFERR_PARSEERROR);  // end of data inside an object, stray tokens
      }
    }
  }

 public:
  struct Pending {
    Object* owner;
    std::size_t child;
    GUID id;
    bool hasId;
  };
  std::vector<Pending> pending_;

 private:
  Lexer& lex_;
  Document& doc_;
};

bool IsIntegerPrimitive(const std::string& t) {
  return t == "WORD" || t == "DWORD" || t == "CHAR" || t == "UCHAR" || t == "BYTE" || t == "SWORD" ||
         t == "SDWORD" || t == "ULONGLONG";
}

// Checks that an object's scalars fill its template exactly: array sizes
// from the members they name, every scalar of the expected kind.
class LayoutCheck {
 public:
  LayoutCheck(const Document& doc, const std::vector<Value>& values) : doc_(doc), values_(values) {}

  HRESULT Run(const Template& t) {
    if (HRESULT hr = Consume(t, 0); FAILED(hr)) return hr;
    return pos_ == values_.size() ? S_OK : D3DXFERR_PARSEERROR;
  }

 private:
  HRESULT Consume(const Template& t, int depth) {
    if (depth > 16) return D3DXFERR_BADTYPE;
    std::vector<std::pair<const std::string*, std::uint32_t>> scalars;
    for (const TemplateMember& m : t.members) {
      std::uint64_t count = 1;
      if (m.array) {
        for (const TemplateMember::Dim& d : m.dims) {
          std::uint64_t n = d.size;
          if (!d.member.empty()) {
            bool found = false;
            for (const auto& [name, value] : scalars) {
              if (*name == d.member) {
                n = value;
                found = true;
              }
            }
            if (!found) return D3DXFERR_BADARRAYSIZE;
          }
          count *= n;
          if (count > values_.size()) count = values_.size() + 1;  // cannot fit: caught below
        }
      }
      const bool prim = CanonicalPrimitive(m.type) != nullptr;
      if (prim) {
        if (count > values_.size() - pos_) return D3DXFERR_BADARRAYSIZE;
        const bool wantString = IsStringType(m.type);
        for (std::uint64_t i = 0; i < count; ++i) {
          const bool isString = values_[pos_ + i].kind == ValueKind::String;
          if (isString != wantString) return D3DXFERR_BADVALUE;
        }
        if (!m.array && IsIntegerPrimitive(m.type)) scalars.emplace_back(&m.name, values_[pos_].bits);
        pos_ += count;
        continue;
      }
      const Template* sub = doc_.FindTemplate(m.type);
      if (!sub) return D3DXFERR_BADTYPE;
      for (std::uint64_t i = 0; i < count; ++i) {
        const std::size_t before = pos_;
        if (HRESULT hr = Consume(*sub, depth + 1); FAILED(hr)) return hr;
        if (pos_ == before) break;  // an element of no scalars: the rest read nothing either
      }
    }
    return S_OK;
  }

  const Document& doc_;
  const std::vector<Value>& values_;
  std::size_t pos_ = 0;
};

HRESULT ParseBody(const std::uint8_t* data, std::size_t size, bool binary, Document* doc) {
  Lexer lex(data, size, binary, doc->doubles);
  Parser parser(lex, *doc);
  if (HRESULT hr = parser.Run(); FAILED(hr)) return hr;
  if (FAILED(lex.error())) return lex.error();
  for (const auto& obj : doc->objects) {
    if (!obj->tmpl) continue;
    if (HRESULT hr = LayoutCheck(*doc, obj->values).Run(*obj->tmpl); FAILED(hr)) return hr;
  }
  std::unordered_map<std::string, Object*> byName;
  for (const auto& obj : doc->objects) {
    if (!obj->name.empty()) byName.emplace(obj->name, obj.get());
  }
  for (const Parser::Pending& p : parser.pending_) {
    Child& c = p.owner->children[p.child];
    if (!c.refName.empty()) {
      auto it = byName.find(c.refName);
      if (it != byName.end()) c.object = it->second;
    }
    if (!c.object && p.hasId) c.object = const_cast<Object*>(doc->FindById(p.id));
    if (!c.object) return D3DXFERR_BADDATAREFERENCE;
  }
  return S_OK;
}

HRESULT LoadStandardTemplates(Document* doc) {
  return ParseBody(reinterpret_cast<const std::uint8_t*>(kStandardTemplates), sizeof(kStandardTemplates) - 1,
                   false, doc);
}

}  // namespace

const Template* Document::FindTemplate(const std::string& name) const {
  for (auto it = templates.rbegin(); it != templates.rend(); ++it) {
    if ((*it)->name == name) return it->get();
  }
  return nullptr;
}

const Object* Document::FindByName(const std::string& name, const char* templateName) const {
  for (const auto& obj : objects) {
    if (obj->name == name && (!templateName || obj->templateName == templateName)) return obj.get();
  }
  return nullptr;
}

const Object* Document::FindById(const GUID& id) const {
  for (const auto& obj : objects) {
    if (obj->hasId && obj->id == id) return obj.get();
  }
  return nullptr;
}

HRESULT ParseMemory(const void* data, std::size_t size, Document* doc) {
  *doc = Document();
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  if (!bytes || size < 16 || std::memcmp(bytes, "xof ", 4) != 0) return D3DXFERR_BADFILETYPE;
  if (std::memcmp(bytes + 4, "0302", 4) != 0 && std::memcmp(bytes + 4, "0303", 4) != 0) {
    return D3DXFERR_BADFILEVERSION;
  }
  const char* format = reinterpret_cast<const char*>(bytes + 8);
  const bool text = std::memcmp(format, "txt ", 4) == 0;
  const bool binary = std::memcmp(format, "bin ", 4) == 0;
  const bool tzip = std::memcmp(format, "tzip", 4) == 0;
  const bool bzip = std::memcmp(format, "bzip", 4) == 0;
  if (!text && !binary && !tzip && !bzip) return D3DXFERR_BADFILETYPE;
  if (std::memcmp(bytes + 12, "0032", 4) == 0) {
    doc->doubles = false;
  } else if (std::memcmp(bytes + 12, "0064", 4) == 0) {
    doc->doubles = true;
  } else {
    return D3DXFERR_BADFILEFLOATSIZE;
  }
  doc->binary = binary || bzip;
  if (HRESULT hr = LoadStandardTemplates(doc); FAILED(hr)) return hr;
  // The standard templates were read as a (text) file of their own.
  doc->objects.clear();
  doc->top.clear();
  doc->strings.clear();

  HRESULT hr;
  if (tzip || bzip) {
    std::vector<std::uint8_t> body;
    hr = InflateMsZip(bytes + 16, size - 16, &body);
    if (SUCCEEDED(hr)) hr = ParseBody(body.data(), body.size(), bzip, doc);
  } else {
    hr = ParseBody(bytes + 16, size - 16, binary, doc);
  }
  if (FAILED(hr)) {
    *doc = Document();
    return hr;
  }
  return S_OK;
}

HRESULT ParseFile(const char* windowsName, Document* doc) {
  *doc = Document();
  if (!windowsName) return D3DXFERR_FILENOTFOUND;
  if (!std::filesystem::exists(ResolvePath(windowsName))) return D3DXFERR_FILENOTFOUND;
  std::vector<std::uint8_t> bytes;
  if (!ReadWholeFile(windowsName, kMaxFileSize, &bytes)) return D3DXFERR_BADFILE;
  return ParseMemory(bytes.data(), bytes.size(), doc);
}

bool ValueReader::Dword(std::uint32_t* out) {
  if (pos_ >= values_.size()) return false;
  const Value& v = values_[pos_];
  if (v.kind == ValueKind::String) return false;
  if (v.kind == ValueKind::Integer) {
    *out = v.bits;
  } else {
    if (!std::isfinite(v.number) || v.number < -2147483648.0 || v.number > 4294967295.0) return false;
    *out = v.number < 0 ? static_cast<std::uint32_t>(static_cast<std::int64_t>(v.number))
                        : static_cast<std::uint32_t>(v.number);
  }
  ++pos_;
  return true;
}

bool ValueReader::Float(float* out) {
  if (pos_ >= values_.size() || values_[pos_].kind == ValueKind::String) return false;
  *out = static_cast<float>(values_[pos_].number);
  ++pos_;
  return true;
}

bool ValueReader::Floats(float* out, std::size_t count) {
  if (count > Left()) return false;
  for (std::size_t i = 0; i < count; ++i) {
    if (!Float(out + i)) return false;
  }
  return true;
}

bool ValueReader::String(std::string* out) {
  if (pos_ >= values_.size() || values_[pos_].kind != ValueKind::String) return false;
  const std::uint32_t index = values_[pos_].bits;
  if (index >= doc_.strings.size()) return false;
  *out = doc_.strings[index];
  ++pos_;
  return true;
}

}  // namespace platform::xfile
