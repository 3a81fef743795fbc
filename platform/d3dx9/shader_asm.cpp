// D3DXAssembleShader over MojoShader's assembler. Two of its limits are
// worked around here: it encodes relative addressing of vs_1_x shaders in
// the vs_2_0 way (an address token after the source) and then rejects its
// own output, and its translators refuse relative addressing without a
// constant table. So a vs_1_x text is assembled as vs_2_0 with a table
// naming all 256 float constants, and the tokens are then rewritten into
// the vs_1_x form (no instruction lengths, no address tokens). Every vertex
// shader gets the table, so that relative addressing translates.
#include <d3dx9.h>
#include <mojoshader.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/filepath.h"

namespace platform::d3dx9 {
namespace {

constexpr std::size_t kMaxShaderFile = 1u << 20;
constexpr DWORD kRelative = 1u << 13;
// Opcodes whose parameters are no register reads.
constexpr DWORD kDcl = 0x1F;
constexpr DWORD kDef = 0x51;

// Where the version statement stands (after comments and blank space), and
// which vs_1_x it names (-1 for anything else).
int FindVersion(const std::string& s, std::size_t* begin, std::size_t* end) {
  std::size_t i = 0;
  while (i < s.size()) {
    if (std::isspace(static_cast<unsigned char>(s[i]))) {
      ++i;
    } else if (s[i] == ';' || (s[i] == '/' && i + 1 < s.size() && s[i + 1] == '/')) {
      while (i < s.size() && s[i] != '\n') ++i;
    } else if (s[i] == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      const std::size_t close = s.find("*/", i + 2);
      i = close == std::string::npos ? s.size() : close + 2;
    } else {
      break;
    }
  }
  std::size_t j = i;
  while (j < s.size() && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '.' || s[j] == '_')) ++j;
  *begin = i;
  *end = j;
  std::string v = s.substr(i, j - i);
  for (char& c : v) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (v == "vs.1.0" || v == "vs_1_0") return 0;
  if (v == "vs.1.1" || v == "vs_1_1") return 1;
  return -1;
}

// MojoShader's preprocessor expands a macro whose body names it again
// without end, allocating as it goes ("#define xyz , r5.xyz" and a later
// "r4.xyz"). What one assembly allocates is held to a budget: the
// skinning shaders take some 20 KB, a file of the largest size read, all
// instructions, some 9 MB. Past it the assembler fails as out of memory, as
// it does when the system has none left.
constexpr std::size_t kAssemblyBudget = 32u << 20;

void* MOJOSHADERCALL BudgetMalloc(int bytes, void* data) {
  std::size_t& left = *static_cast<std::size_t*>(data);
  if (bytes < 0 || static_cast<std::size_t>(bytes) > left) return nullptr;
  left -= static_cast<std::size_t>(bytes);
  return std::malloc(static_cast<std::size_t>(bytes));
}

void MOJOSHADERCALL BudgetFree(void* p, void*) { std::free(p); }

// The first line (counted from 1) that ends inside a quote, outside
// comments, or 0. MojoShader's preprocessor never returns from a quote left
// open at the end of what it reads, and a macro's body is read on its own:
// "#define y c0.'x" hangs it wherever y is used.
long OpenQuoteLine(const std::string& s) {
  long line = 1;
  char quote = 0;
  bool block = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    const char next = i + 1 < s.size() ? s[i + 1] : '\0';
    if (c == '\n') {
      if (quote) return line;
      ++line;
    } else if (block) {
      if (c == '*' && next == '/') block = false, ++i;
    } else if (quote) {
      if (c == '\\' && next != '\n') ++i;
      else if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '/' && next == '*') {
      block = true, ++i;
    } else if (c == ';' || (c == '/' && next == '/')) {
      while (i + 1 < s.size() && s[i + 1] != '\n') ++i;
    }
  }
  return quote ? line : 0;
}

// The first line (counted from 1) of a preprocessor directive that divides,
// when the text has a condition (#if, #elif) that could evaluate it, or 0.
// MojoShader's preprocessor evaluates conditions in integers without a
// check for a zero divisor ("#if 1/0", or a macro that divides), which
// ends the process; the game's shaders use no conditions.
long DividingDirectiveLine(const std::string& s) {
  bool condition = false;
  long first = 0;
  long line = 1;
  bool directive = false, lineStart = true;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    const char next = i + 1 < s.size() ? s[i + 1] : '\0';
    if (c == '\n') {
      // A directive goes on past a line that ends in a backslash.
      if (!(directive && i > 0 && s[i - 1] == '\\')) directive = false;
      lineStart = true;
      ++line;
      continue;
    }
    if (lineStart && (c == ' ' || c == '\t')) continue;
    if (lineStart && c == '#') {
      directive = true;
      std::size_t j = i + 1;
      while (j < s.size() && (s[j] == ' ' || s[j] == '\t')) ++j;
      if (s.compare(j, 2, "if") == 0 || s.compare(j, 4, "elif") == 0) condition = true;
    }
    lineStart = false;
    if (!directive) continue;
    if (c == '/' && next == '/') {
      while (i + 1 < s.size() && s[i + 1] != '\n') ++i;
    } else if (c == '/' && next == '*') {
      const std::size_t end = s.find("*/", i + 2);
      const std::size_t stop = end == std::string::npos ? s.size() : end + 2;
      line += static_cast<long>(std::count(s.begin() + static_cast<long>(i), s.begin() + static_cast<long>(stop), '\n'));
      i = stop - 1;
    } else if ((c == '/' || c == '%') && first == 0) {
      first = line;
    }
  }
  return condition ? first : 0;
}

// Whether a version statement names a shader version at all ("vs_" or
// "ps_", or with dots, and then anything), and whether it is one that
// Direct3D 9 knows. MojoShader's assembler takes any numbers there and then
// reads past its own buffers checking what it made of them.
bool LooksLikeVersion(const std::string& v) {
  return v.size() >= 3 && (v[0] == 'v' || v[0] == 'p') && v[1] == 's' && (v[2] == '_' || v[2] == '.');
}

bool KnownVersion(std::string v) {
  for (char& c : v) c = c == '.' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  static const char* const kVersions[] = {"vs_1_0", "vs_1_1", "vs_2_0", "vs_2_x", "vs_2_sw", "vs_3_0", "vs_3_sw",
                                          "ps_1_1", "ps_1_2", "ps_1_3", "ps_1_4", "ps_2_0", "ps_2_x", "ps_2_sw",
                                          "ps_3_0", "ps_3_sw"};
  for (const char* k : kVersions) {
    if (v == k) return true;
  }
  return false;
}

// vs_2_0 tokens as the vs_1_x shader they were assembled from.
std::vector<DWORD> ToVersion1(const DWORD* in, std::size_t count, DWORD minor) {
  std::vector<DWORD> out;
  out.push_back(0xFFFE0100u | minor);
  std::size_t i = 1;
  while (i < count) {
    const DWORD t = in[i];
    if (t == 0x0000FFFFu) {
      out.push_back(t);
      break;
    }
    if ((t & 0xFFFFu) == 0xFFFEu) {  // a comment: the constant table among them
      const std::size_t len = (t >> 16) & 0x7FFFu;
      const std::size_t first = out.size();
      for (std::size_t k = 0; k <= len && i + k < count; ++k) out.push_back(in[i + k]);
      // The table names the version it was made for.
      if (len >= 4 && out[first + 1] == 0x42415443u && (out[first + 4] >> 16) == 0xFFFEu)
        out[first + 4] = 0xFFFE0100u | minor;
      i += len + 1;
      continue;
    }
    const std::size_t len = (t >> 24) & 0xFu;
    const DWORD op = t & 0xFFFFu;
    out.push_back(t & ~0x0F000000u);
    const std::size_t end = i + 1 + len;
    std::size_t j = i + 1;
    if (op == kDcl || op == kDef) {
      while (j < end && j < count) out.push_back(in[j++]);
    } else {
      // The destination first, then the sources, each followed by an
      // address token when it is addressed relatively.
      bool dest = true;
      while (j < end && j < count) {
        const DWORD p = in[j++];
        out.push_back(p);
        if (!dest && (p & kRelative)) ++j;
        dest = false;
      }
    }
    i = end;
  }
  return out;
}

// The message goes into the error buffer and to the debugger output, as
// D3DX reports it: a damaged shader file of the data tree is no news for
// the player.
HRESULT Fail(const std::string& message, LPD3DXBUFFER* ppErrors) {
  OutputDebugStringA((message + "\n").c_str());
  if (ppErrors && SUCCEEDED(D3DXCreateBuffer(static_cast<DWORD>(message.size() + 1), ppErrors)))
    std::memcpy((*ppErrors)->GetBufferPointer(), message.c_str(), message.size() + 1);
  return D3DXERR_INVALIDDATA;
}

HRESULT Assemble(const char* name, std::string text, const D3DXMACRO* defines, LPD3DXBUFFER* ppShader,
                 LPD3DXBUFFER* ppErrors) {
  // MojoShader's preprocessor never returns from a quote left open at the
  // very end of its input (a damaged file); a last line break ends such a
  // quote where its line ends, as on every other line.
  if (text.empty() || text.back() != '\n') text += '\n';
  std::size_t vb = 0, ve = 0;
  if (const long open = OpenQuoteLine(text)) {
    return Fail("D3DXAssembleShader: " + std::string(name) + "(" + std::to_string(open) +
                    "): error: newline in constant",
                ppErrors);
  }
  if (const long divides = DividingDirectiveLine(text)) {
    return Fail("D3DXAssembleShader: " + std::string(name) + "(" + std::to_string(divides) +
                    "): error: division in a preprocessor expression",
                ppErrors);
  }
  const int minor = FindVersion(text, &vb, &ve);
  const std::string version = text.substr(vb, ve - vb);
  if (LooksLikeVersion(version) && !KnownVersion(version)) {
    const long line = 1 + static_cast<long>(std::count(text.begin(), text.begin() + static_cast<long>(vb), '\n'));
    return Fail("D3DXAssembleShader: " + std::string(name) + "(" + std::to_string(line) +
                    "): error: unknown shader version " + version,
                ppErrors);
  }
  const bool vertex = ve > vb + 1 && (text[vb] == 'v' || text[vb] == 'V') && (text[vb + 1] == 's' || text[vb + 1] == 'S');
  if (minor >= 0) text.replace(vb, ve - vb, "vs_2_0");

  std::vector<MOJOSHADER_preprocessorDefine> defs;
  for (const D3DXMACRO* d = defines; d && d->Name; ++d) defs.push_back({d->Name, d->Definition ? d->Definition : ""});
  MOJOSHADER_symbol table{};
  table.name = "c";
  table.register_set = MOJOSHADER_SYMREGSET_FLOAT4;
  table.register_index = 0;
  table.register_count = 256;
  table.info.parameter_class = MOJOSHADER_SYMCLASS_VECTOR;
  table.info.parameter_type = MOJOSHADER_SYMTYPE_FLOAT;
  table.info.rows = 1;
  table.info.columns = 4;
  table.info.elements = 256;
  std::size_t budget = kAssemblyBudget;
  const MOJOSHADER_parseData* r =
      MOJOSHADER_assemble(name, text.data(), static_cast<unsigned int>(text.size()), nullptr, 0,
                          vertex ? &table : nullptr, vertex ? 1 : 0, defs.empty() ? nullptr : defs.data(),
                          static_cast<unsigned int>(defs.size()), nullptr, nullptr, BudgetMalloc, BudgetFree, &budget);
  if (r->error_count > 0 || !r->output || r->output_len < 8) {
    std::string message;
    for (int i = 0; i < r->error_count; ++i) {
      const MOJOSHADER_error& e = r->errors[i];
      if (!message.empty()) message += "\n";
      message += std::string(e.filename ? e.filename : name);
      if (e.error_position >= 0) message += "(" + std::to_string(e.error_position) + ")";
      message += ": error: " + std::string(e.error ? e.error : "cannot assemble");
    }
    if (message.empty()) message = std::string(name) + ": error: cannot assemble";
    MOJOSHADER_freeParseData(r);
    return Fail("D3DXAssembleShader: " + message, ppErrors);
  }
  std::vector<DWORD> tokens(static_cast<std::size_t>(r->output_len) / 4);
  std::memcpy(tokens.data(), r->output, tokens.size() * 4);
  MOJOSHADER_freeParseData(r);
  if (minor >= 0) tokens = ToVersion1(tokens.data(), tokens.size(), static_cast<DWORD>(minor));
  if (!ppShader) return D3D_OK;
  const HRESULT hr = D3DXCreateBuffer(static_cast<DWORD>(tokens.size() * 4), ppShader);
  if (FAILED(hr)) return hr;
  std::memcpy((*ppShader)->GetBufferPointer(), tokens.data(), tokens.size() * 4);
  return D3D_OK;
}

}  // namespace
}  // namespace platform::d3dx9

using namespace platform;

HRESULT WINAPI D3DXAssembleShader(LPCSTR pSrcData, UINT SrcDataLen, const D3DXMACRO* pDefines, LPD3DXINCLUDE,
                                  DWORD, LPD3DXBUFFER* ppShader, LPD3DXBUFFER* ppErrorMsgs) {
  if (ppShader) *ppShader = nullptr;
  if (ppErrorMsgs) *ppErrorMsgs = nullptr;
  if (!pSrcData || SrcDataLen == 0) return D3DERR_INVALIDCALL;
  return d3dx9::Assemble("memory", std::string(pSrcData, SrcDataLen), pDefines, ppShader, ppErrorMsgs);
}

HRESULT WINAPI D3DXAssembleShaderFromFileA(LPCSTR pSrcFile, const D3DXMACRO* pDefines, LPD3DXINCLUDE, DWORD,
                                           LPD3DXBUFFER* ppShader, LPD3DXBUFFER* ppErrorMsgs) {
  if (ppShader) *ppShader = nullptr;
  if (ppErrorMsgs) *ppErrorMsgs = nullptr;
  if (!pSrcFile) return D3DERR_INVALIDCALL;
  std::vector<unsigned char> bytes;
  if (!ReadWholeFile(pSrcFile, d3dx9::kMaxShaderFile, &bytes) || bytes.empty())
    return d3dx9::Fail(std::string("D3DXAssembleShader: cannot read ") + pSrcFile, ppErrorMsgs);
  return d3dx9::Assemble(pSrcFile, std::string(bytes.begin(), bytes.end()), pDefines, ppShader, ppErrorMsgs);
}

DWORD WINAPI D3DXGetShaderVersion(const DWORD* pFunction) {
  if (!pFunction) return 0;
  const DWORD kind = pFunction[0] >> 16;
  return kind == 0xFFFE || kind == 0xFFFF ? pFunction[0] : 0;
}
