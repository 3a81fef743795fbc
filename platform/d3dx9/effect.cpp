// ID3DXEffect over the built-in skinning technique. The effect file is read
// for what it declares: its parameters (each must be one the technique
// honours, or an object the technique makes no use of: samplers, shaders,
// strings), their initial values, and its techniques with their passes.
// Begin and BeginPass hand the parameters to the device as the skinning
// state of the vertex stage and bind "MeshTexture" to stage 0; End takes the
// state away and restores what Begin saved.
#include <d3dx9.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/com.h"
#include "common/filepath.h"
#include "d3d9/device.h"
#include "d3d9/device_internal.h"
#include "d3d9/effect_state.h"
#include "d3d9/resource.h"

namespace platform::d3dx9 {
namespace {

constexpr std::size_t kMaxEffectFile = 4u << 20;

enum class Known { LightDir, ViewProj, World, Palette, Diffuse, Ambient, Texture, NumBones };

struct KnownParameter {
  const char* name;
  Known role;
  D3DXPARAMETER_CLASS cls;
  D3DXPARAMETER_TYPE type;
};

// The parameters of the skinned-mesh drawing, the ones the technique reads.
constexpr KnownParameter kKnown[] = {
    {"lhtDir", Known::LightDir, D3DXPC_VECTOR, D3DXPT_FLOAT},
    {"mViewProj", Known::ViewProj, D3DXPC_MATRIX_ROWS, D3DXPT_FLOAT},
    {"mWorld", Known::World, D3DXPC_MATRIX_ROWS, D3DXPT_FLOAT},
    {"mWorldMatrixArray", Known::Palette, D3DXPC_MATRIX_ROWS, D3DXPT_FLOAT},
    {"MaterialDiffuse", Known::Diffuse, D3DXPC_VECTOR, D3DXPT_FLOAT},
    {"MaterialAmbient", Known::Ambient, D3DXPC_VECTOR, D3DXPT_FLOAT},
    {"MeshTexture", Known::Texture, D3DXPC_OBJECT, D3DXPT_TEXTURE},
    {"CurNumBones", Known::NumBones, D3DXPC_SCALAR, D3DXPT_INT},
};

struct Parameter {
  std::string name;
  std::string semantic;
  const KnownParameter* known = nullptr;  // null for objects the technique ignores
  D3DXPARAMETER_CLASS cls = D3DXPC_SCALAR;
  D3DXPARAMETER_TYPE type = D3DXPT_FLOAT;
  UINT rows = 1, columns = 1, elements = 0;
  // Values as floats, rows x columns per element (ints and bools too).
  std::vector<float> values;
  IDirect3DBaseTexture9* texture = nullptr;

  UINT Count() const { return std::max<UINT>(elements, 1); }
  UINT Size() const { return rows * columns; }
};

struct Technique {
  std::string name;
  std::vector<std::string> passes;
};

// --- the effect file ---------------------------------------------------------

struct Token {
  std::string text;
  int line;
};

std::vector<Token> Tokenize(const std::string& src) {
  std::vector<Token> out;
  int line = 1;
  for (std::size_t i = 0; i < src.size();) {
    const char c = src[i];
    if (c == '\n') {
      ++line;
      ++i;
    } else if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (c == '/' && i + 1 < src.size() && src[i + 1] == '/') {
      while (i < src.size() && src[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < src.size() && src[i + 1] == '*') {
      i += 2;
      while (i + 1 < src.size() && !(src[i] == '*' && src[i + 1] == '/')) line += src[i++] == '\n';
      i += 2;
    } else if (c == '#') {  // preprocessor lines declare nothing
      while (i < src.size() && src[i] != '\n') ++i;
    } else if (c == '"') {
      std::size_t j = i + 1;
      while (j < src.size() && src[j] != '"' && src[j] != '\n') ++j;
      out.push_back({src.substr(i, j + 1 - i), line});
      i = j + 1;
    } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.') {
      std::size_t j = i;
      while (j < src.size() &&
             (std::isalnum(static_cast<unsigned char>(src[j])) || src[j] == '_' || src[j] == '.'))
        ++j;
      out.push_back({src.substr(i, j - i), line});
      i = j;
    } else {
      out.push_back({std::string(1, c), line});
      ++i;
    }
  }
  return out;
}

bool IsNumber(const std::string& s) {
  return !s.empty() && (std::isdigit(static_cast<unsigned char>(s[0])) || s[0] == '.');
}

// "float4x3" and the like: rows and columns of a numeric type.
bool NumericType(const std::string& t, D3DXPARAMETER_TYPE* type, UINT* rows, UINT* cols) {
  static const struct {
    const char* base;
    D3DXPARAMETER_TYPE type;
  } kBases[] = {{"float", D3DXPT_FLOAT}, {"half", D3DXPT_FLOAT}, {"double", D3DXPT_FLOAT},
                {"int", D3DXPT_INT},     {"bool", D3DXPT_BOOL},  {"dword", D3DXPT_INT}};
  for (const auto& b : kBases) {
    const std::size_t n = std::strlen(b.base);
    if (t.compare(0, n, b.base) != 0) continue;
    const std::string rest = t.substr(n);
    *type = b.type;
    if (rest.empty()) {
      *rows = *cols = 1;
      return true;
    }
    if (rest.size() == 1 && rest[0] >= '1' && rest[0] <= '4') {
      *rows = 1;
      *cols = static_cast<UINT>(rest[0] - '0');
      return true;
    }
    if (rest.size() == 3 && rest[1] == 'x' && rest[0] >= '1' && rest[0] <= '4' && rest[2] >= '1' &&
        rest[2] <= '4') {
      *rows = static_cast<UINT>(rest[0] - '0');
      *cols = static_cast<UINT>(rest[2] - '0');
      return true;
    }
  }
  return false;
}

bool ObjectType(const std::string& t, D3DXPARAMETER_TYPE* type) {
  std::string l = t;
  for (char& c : l) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (l.rfind("texture", 0) == 0) {
    *type = D3DXPT_TEXTURE;
  } else if (l.rfind("sampler", 0) == 0) {
    *type = D3DXPT_SAMPLER;
  } else if (l == "vertexshader") {
    *type = D3DXPT_VERTEXSHADER;
  } else if (l == "pixelshader") {
    *type = D3DXPT_PIXELSHADER;
  } else if (l == "string") {
    *type = D3DXPT_STRING;
  } else {
    return false;
  }
  return true;
}

struct ParsedEffect {
  std::vector<Parameter> parameters;
  std::vector<Technique> techniques;
  std::string error;
};

// The top level of an effect file: declarations end with ';', functions,
// structures and techniques with their braces.
bool ParseEffect(const std::string& source, ParsedEffect* out) {
  const std::vector<Token> t = Tokenize(source);
  auto fail = [&](int line, const std::string& what) {
    out->error = "line " + std::to_string(line) + ": " + what;
    return false;
  };
  std::size_t i = 0;
  std::map<std::string, UINT> constants;
  // The end of a braced block starting at t[at] == "{" (one past its "}").
  auto skipBlock = [&](std::size_t at) {
    int depth = 0;
    for (std::size_t j = at; j < t.size(); ++j) {
      if (t[j].text == "{") ++depth;
      if (t[j].text == "}" && --depth == 0) return j + 1;
    }
    return t.size();
  };
  while (i < t.size()) {
    const Token& first = t[i];
    if (first.text == ";") {
      ++i;
      continue;
    }
    if (first.text == "technique" || first.text == "technique9" || first.text == "technique10") {
      Technique tech;
      std::size_t j = i + 1;
      if (j < t.size() && t[j].text != "{" && t[j].text != "<") tech.name = t[j++].text;
      while (j < t.size() && t[j].text != "{") ++j;
      if (j == t.size()) return fail(first.line, "technique without a body");
      const std::size_t end = skipBlock(j);
      int depth = 0;
      for (std::size_t k = j; k < end; ++k) {
        if (t[k].text == "{") ++depth;
        if (t[k].text == "}") --depth;
        if (depth == 1 && t[k].text == "pass") {
          const bool named = k + 1 < end && t[k + 1].text != "{" && t[k + 1].text != "<";
          tech.passes.push_back(named ? t[k + 1].text : std::string());
        }
      }
      if (tech.passes.empty()) return fail(first.line, "technique without a pass");
      out->techniques.push_back(std::move(tech));
      i = end;
      continue;
    }
    // One statement: up to ';' at depth 0, or a function body / struct.
    std::size_t j = i;
    bool function = false, assigned = false;
    while (j < t.size() && t[j].text != ";" && t[j].text != "{") {
      if (t[j].text == "=") assigned = true;
      if (t[j].text == "(" && !assigned) function = true;
      ++j;
    }
    if (j == t.size()) return fail(first.line, "unexpected end of the file");
    if (t[j].text == "{") {
      const bool structure = first.text == "struct";
      const bool initializer = !structure && !function && assigned;
      if (!initializer) {
        // A function or a structure: no parameter.
        j = skipBlock(j);
        if (structure && j < t.size() && t[j].text == ";") ++j;
        i = j;
        continue;
      }
      // "= { ... }" or "= sampler_state { ... }": the declaration ends after it.
      j = skipBlock(j);
      while (j < t.size() && t[j].text != ";") ++j;
    }
    if (function) {
      i = j + 1;
      continue;
    }
    // [uniform|extern|shared|static|const ...] type name [N] [: semantic] [<...>] [= value] ;
    std::size_t k = i;
    bool isStatic = false;
    while (k < j && (t[k].text == "uniform" || t[k].text == "extern" || t[k].text == "shared" ||
                     t[k].text == "static" || t[k].text == "const" || t[k].text == "volatile")) {
      isStatic = isStatic || t[k].text == "static";
      ++k;
    }
    if (k + 1 >= j) return fail(first.line, "a declaration without a name");
    const Token& type = t[k];
    const Token& name = t[k + 1];
    std::size_t m = k + 2;
    Parameter p;
    p.name = name.text;
    if (m < j && t[m].text == "[") {
      // A number, or a static constant of the file.
      auto size = m + 1 < j ? constants.find(t[m + 1].text) : constants.end();
      if (m + 2 >= j || t[m + 2].text != "]" || (!IsNumber(t[m + 1].text) && size == constants.end()))
        return fail(name.line, "the array size of \"" + p.name + "\"");
      p.elements = size != constants.end() ? size->second
                                           : static_cast<UINT>(std::strtoul(t[m + 1].text.c_str(), nullptr, 10));
      m += 3;
    }
    if (m + 1 < j && t[m].text == ":") {
      p.semantic = t[m + 1].text;
      m += 2;
    }
    i = j + 1;
    if (isStatic) {
      // A constant of the file, no parameter; integer ones may size arrays.
      for (std::size_t q = m; q + 1 < j; ++q)
        if (t[q].text == "=" && IsNumber(t[q + 1].text))
          constants[p.name] = static_cast<UINT>(std::strtoul(t[q + 1].text.c_str(), nullptr, 10));
      continue;
    }
    D3DXPARAMETER_TYPE objectType;
    if (NumericType(type.text, &p.type, &p.rows, &p.columns)) {
      p.cls = p.rows > 1 ? D3DXPC_MATRIX_ROWS : p.columns > 1 ? D3DXPC_VECTOR : D3DXPC_SCALAR;
    } else if (ObjectType(type.text, &objectType)) {
      p.type = objectType;
      p.cls = D3DXPC_OBJECT;
      p.rows = p.columns = 0;
    } else {
      return fail(type.line, "unknown type \"" + type.text + "\"");
    }
    for (const KnownParameter& kp : kKnown) {
      if (p.name == kp.name) p.known = &kp;
    }
    const bool ignoredObject = p.type != D3DXPT_TEXTURE && p.cls == D3DXPC_OBJECT;
    if (!ignoredObject) {
      if (!p.known)
        return fail(name.line, "the parameter \"" + p.name + "\" is not one the skinning technique honours");
      const bool fits = p.known->cls == D3DXPC_OBJECT ? p.cls == D3DXPC_OBJECT
                        : p.known->role == Known::Palette
                            ? p.rows == 4 && p.columns >= 3 && p.elements >= 1 &&
                                  p.elements <= d3d9::kEffectPaletteSize
                        : p.known->cls == D3DXPC_MATRIX_ROWS ? p.rows == 4 && p.columns == 4 && p.elements == 0
                        : p.known->cls == D3DXPC_VECTOR      ? p.rows == 1 && p.columns == 4 && p.elements == 0
                                                             : p.rows == 1 && p.columns == 1 && p.elements == 0;
      if (!fits) return fail(name.line, "the parameter \"" + p.name + "\" has a type the technique cannot take");
    } else {
      p.known = nullptr;
    }
    p.values.assign(static_cast<std::size_t>(p.Size()) * p.Count(), 0.0f);
    // Numeric initial values, in order.
    std::size_t v = 0;
    for (std::size_t q = m; q < j && p.cls != D3DXPC_OBJECT; ++q) {
      if (t[q].text != "=") continue;
      for (std::size_t r = q + 1; r < j && v < p.values.size(); ++r) {
        if (IsNumber(t[r].text)) {
          const bool negative = r > 0 && t[r - 1].text == "-";
          const float f = std::strtof(t[r].text.c_str(), nullptr);
          p.values[v++] = negative ? -f : f;
        } else if (t[r].text == "true") {
          p.values[v++] = 1.0f;
        } else if (t[r].text == "false") {
          p.values[v++] = 0.0f;
        }
      }
      break;
    }
    for (const Parameter& other : out->parameters) {
      if (other.name == p.name) return fail(name.line, "\"" + p.name + "\" is declared twice");
    }
    out->parameters.push_back(std::move(p));
  }
  if (out->techniques.empty()) {
    out->error = "no technique";
    return false;
  }
  return true;
}

// --- the effect ------------------------------------------------------------------

class Effect final : public ComObject<ID3DXEffect> {
 public:
  Effect(IDirect3DDevice9* device, ParsedEffect parsed)
      : device_(device), parameters_(std::move(parsed.parameters)), techniques_(std::move(parsed.techniques)) {
    device_->AddRef();
  }
  ~Effect() override {
    if (inBegin_) End();
    for (Parameter& p : parameters_) {
      if (p.texture) p.texture->Release();
    }
    device_->Release();
  }

  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    return d3d9::AnswerQuery(static_cast<ID3DXEffect*>(this), riid, ppv, {&IID_ID3DXEffect, &IID_ID3DXBaseEffect});
  }

  // --- ID3DXBaseEffect
  HRESULT GetDesc(D3DXEFFECT_DESC* pDesc) override {
    if (!pDesc) return D3DERR_INVALIDCALL;
    *pDesc = D3DXEFFECT_DESC{"Crimson Wingfall skinning", static_cast<UINT>(parameters_.size()),
                             static_cast<UINT>(techniques_.size()), 0};
    return D3D_OK;
  }
  HRESULT GetParameterDesc(D3DXHANDLE h, D3DXPARAMETER_DESC* pDesc) override {
    Parameter* p = Find(h);
    if (!p || !pDesc) return D3DERR_INVALIDCALL;
    *pDesc = D3DXPARAMETER_DESC{p->name.c_str(),
                                p->semantic.empty() ? nullptr : p->semantic.c_str(),
                                p->cls,
                                p->type,
                                p->rows,
                                p->columns,
                                p->elements,
                                0,
                                0,
                                0,
                                static_cast<UINT>(p->values.size() * 4)};
    return D3D_OK;
  }
  HRESULT GetTechniqueDesc(D3DXHANDLE h, D3DXTECHNIQUE_DESC* pDesc) override {
    Technique* t = FindTechnique(h);
    if (!t || !pDesc) return D3DERR_INVALIDCALL;
    *pDesc = D3DXTECHNIQUE_DESC{t->name.c_str(), static_cast<UINT>(t->passes.size()), 0};
    return D3D_OK;
  }
  HRESULT GetPassDesc(D3DXHANDLE, D3DXPASS_DESC*) override { return D3DERR_INVALIDCALL; }
  HRESULT GetFunctionDesc(D3DXHANDLE, D3DXFUNCTION_DESC*) override { return D3DERR_INVALIDCALL; }
  D3DXHANDLE GetParameter(D3DXHANDLE parent, UINT index) override {
    if (parent || index >= parameters_.size()) return nullptr;
    return parameters_[index].name.c_str();
  }
  D3DXHANDLE GetParameterByName(D3DXHANDLE parent, LPCSTR name) override {
    if (parent || !name) return nullptr;
    Parameter* p = Find(name);
    return p ? p->name.c_str() : nullptr;
  }
  D3DXHANDLE GetParameterBySemantic(D3DXHANDLE parent, LPCSTR semantic) override {
    if (parent || !semantic) return nullptr;
    for (Parameter& p : parameters_) {
      if (!p.semantic.empty() && strcasecmp(p.semantic.c_str(), semantic) == 0) return p.name.c_str();
    }
    return nullptr;
  }
  D3DXHANDLE GetParameterElement(D3DXHANDLE, UINT) override { return nullptr; }
  D3DXHANDLE GetTechnique(UINT index) override {
    return index < techniques_.size() ? Handle(techniques_[index]) : nullptr;
  }
  D3DXHANDLE GetTechniqueByName(LPCSTR name) override {
    if (!name) return nullptr;
    for (Technique& t : techniques_) {
      if (t.name == name) return Handle(t);
    }
    return nullptr;
  }
  D3DXHANDLE GetPass(D3DXHANDLE, UINT) override { return nullptr; }
  D3DXHANDLE GetPassByName(D3DXHANDLE, LPCSTR) override { return nullptr; }
  D3DXHANDLE GetFunction(UINT) override { return nullptr; }
  D3DXHANDLE GetFunctionByName(LPCSTR) override { return nullptr; }
  D3DXHANDLE GetAnnotation(D3DXHANDLE, UINT) override { return nullptr; }
  D3DXHANDLE GetAnnotationByName(D3DXHANDLE, LPCSTR) override { return nullptr; }

  HRESULT SetValue(D3DXHANDLE h, LPCVOID pData, UINT bytes) override {
    Parameter* p = Find(h);
    if (!p || !pData) return D3DERR_INVALIDCALL;
    if (p->cls == D3DXPC_OBJECT) {
      if (p->type != D3DXPT_TEXTURE || bytes < sizeof(void*)) return D3DERR_INVALIDCALL;
      IDirect3DBaseTexture9* tex = nullptr;
      std::memcpy(&tex, pData, sizeof tex);
      return SetTexture(h, tex);
    }
    if (bytes > p->values.size() * 4) return D3DERR_INVALIDCALL;
    std::memcpy(p->values.data(), pData, bytes);
    if (p->type != D3DXPT_FLOAT) {
      // Ints and bools arrive as such; keep them as floats.
      for (UINT i = 0; i < bytes / 4; ++i) {
        INT n;
        std::memcpy(&n, static_cast<const BYTE*>(pData) + i * 4, 4);
        p->values[i] = static_cast<float>(n);
      }
    }
    return D3D_OK;
  }
  HRESULT GetValue(D3DXHANDLE h, LPVOID pData, UINT bytes) override {
    Parameter* p = Find(h);
    if (!p || !pData || p->cls == D3DXPC_OBJECT || bytes > p->values.size() * 4) return D3DERR_INVALIDCALL;
    std::memcpy(pData, p->values.data(), bytes);
    return D3D_OK;
  }
  HRESULT SetBool(D3DXHANDLE h, BOOL b) override { return SetFloats(h, {b ? 1.0f : 0.0f}); }
  HRESULT GetBool(D3DXHANDLE h, BOOL* pb) override {
    float f;
    const HRESULT hr = GetScalar(h, pb ? &f : nullptr);
    if (SUCCEEDED(hr)) *pb = f != 0.0f;
    return hr;
  }
  HRESULT SetBoolArray(D3DXHANDLE h, const BOOL* pb, UINT count) override { return SetArray(h, pb, count); }
  HRESULT GetBoolArray(D3DXHANDLE, BOOL*, UINT) override { return D3DERR_INVALIDCALL; }
  HRESULT SetInt(D3DXHANDLE h, INT n) override { return SetFloats(h, {static_cast<float>(n)}); }
  HRESULT GetInt(D3DXHANDLE h, INT* pn) override { return GetScalar(h, pn); }
  HRESULT SetIntArray(D3DXHANDLE h, const INT* pn, UINT count) override { return SetArray(h, pn, count); }
  HRESULT GetIntArray(D3DXHANDLE, INT*, UINT) override { return D3DERR_INVALIDCALL; }
  HRESULT SetFloat(D3DXHANDLE h, FLOAT f) override { return SetFloats(h, {f}); }
  HRESULT GetFloat(D3DXHANDLE h, FLOAT* pf) override { return GetScalar(h, pf); }
  HRESULT SetFloatArray(D3DXHANDLE h, const FLOAT* pf, UINT count) override { return SetArray(h, pf, count); }
  HRESULT GetFloatArray(D3DXHANDLE h, FLOAT* pf, UINT count) override {
    return pf ? GetFloats(h, pf, count) : D3DERR_INVALIDCALL;
  }
  HRESULT SetVector(D3DXHANDLE h, const D3DXVECTOR4* v) override {
    if (!v) return D3DERR_INVALIDCALL;
    return SetFloats(h, {v->x, v->y, v->z, v->w});
  }
  HRESULT GetVector(D3DXHANDLE h, D3DXVECTOR4* v) override {
    return v ? GetFloats(h, &v->x, 4) : D3DERR_INVALIDCALL;
  }
  HRESULT SetVectorArray(D3DXHANDLE h, const D3DXVECTOR4* v, UINT count) override {
    if (!v) return D3DERR_INVALIDCALL;
    return SetFloats(h, std::vector<float>(&v->x, &v->x + 4 * count));
  }
  HRESULT GetVectorArray(D3DXHANDLE, D3DXVECTOR4*, UINT) override { return D3DERR_INVALIDCALL; }
  HRESULT SetMatrix(D3DXHANDLE h, const D3DXMATRIX* m) override { return m ? SetMatrices(h, m, 1) : D3DERR_INVALIDCALL; }
  HRESULT GetMatrix(D3DXHANDLE h, D3DXMATRIX* m) override {
    Parameter* p = Find(h);
    if (!p || !m || p->rows != 4 || p->columns != 4) return D3DERR_INVALIDCALL;
    std::memcpy(&m->_11, p->values.data(), 64);
    return D3D_OK;
  }
  HRESULT SetMatrixArray(D3DXHANDLE h, const D3DXMATRIX* m, UINT count) override {
    return m ? SetMatrices(h, m, count) : D3DERR_INVALIDCALL;
  }
  HRESULT GetMatrixArray(D3DXHANDLE, D3DXMATRIX*, UINT) override { return D3DERR_INVALIDCALL; }
  HRESULT SetMatrixPointerArray(D3DXHANDLE h, const D3DXMATRIX** pm, UINT count) override {
    if (!pm) return D3DERR_INVALIDCALL;
    std::vector<D3DXMATRIX> m;
    for (UINT i = 0; i < count; ++i) m.push_back(*pm[i]);
    return SetMatrices(h, m.data(), count);
  }
  HRESULT GetMatrixPointerArray(D3DXHANDLE, D3DXMATRIX**, UINT) override { return D3DERR_INVALIDCALL; }
  HRESULT SetMatrixTranspose(D3DXHANDLE h, const D3DXMATRIX* m) override {
    if (!m) return D3DERR_INVALIDCALL;
    D3DXMATRIX t;
    D3DXMatrixTranspose(&t, m);
    return SetMatrices(h, &t, 1);
  }
  HRESULT GetMatrixTranspose(D3DXHANDLE, D3DXMATRIX*) override { return D3DERR_INVALIDCALL; }
  HRESULT SetMatrixTransposeArray(D3DXHANDLE h, const D3DXMATRIX* m, UINT count) override {
    if (!m) return D3DERR_INVALIDCALL;
    std::vector<D3DXMATRIX> t(count);
    for (UINT i = 0; i < count; ++i) D3DXMatrixTranspose(&t[i], &m[i]);
    return SetMatrices(h, t.data(), count);
  }
  HRESULT GetMatrixTransposeArray(D3DXHANDLE, D3DXMATRIX*, UINT) override { return D3DERR_INVALIDCALL; }
  HRESULT SetMatrixTransposePointerArray(D3DXHANDLE, const D3DXMATRIX**, UINT) override {
    return D3DERR_INVALIDCALL;
  }
  HRESULT GetMatrixTransposePointerArray(D3DXHANDLE, D3DXMATRIX**, UINT) override { return D3DERR_INVALIDCALL; }
  HRESULT SetString(D3DXHANDLE, LPCSTR) override { return D3DERR_INVALIDCALL; }
  HRESULT GetString(D3DXHANDLE, LPCSTR*) override { return D3DERR_INVALIDCALL; }
  HRESULT SetTexture(D3DXHANDLE h, LPDIRECT3DBASETEXTURE9 tex) override {
    Parameter* p = Find(h);
    if (!p || p->type != D3DXPT_TEXTURE) return D3DERR_INVALIDCALL;
    if (tex) tex->AddRef();
    if (p->texture) p->texture->Release();
    p->texture = tex;
    return D3D_OK;
  }
  HRESULT GetTexture(D3DXHANDLE h, LPDIRECT3DBASETEXTURE9* pp) override {
    Parameter* p = Find(h);
    if (!p || !pp || p->type != D3DXPT_TEXTURE) return D3DERR_INVALIDCALL;
    *pp = p->texture;
    if (*pp) (*pp)->AddRef();
    return D3D_OK;
  }
  HRESULT GetPixelShader(D3DXHANDLE, LPDIRECT3DPIXELSHADER9* pp) override {
    if (pp) *pp = nullptr;
    return D3DERR_INVALIDCALL;
  }
  HRESULT GetVertexShader(D3DXHANDLE, LPDIRECT3DVERTEXSHADER9* pp) override {
    if (pp) *pp = nullptr;
    return D3DERR_INVALIDCALL;
  }
  HRESULT SetArrayRange(D3DXHANDLE, UINT, UINT) override { return D3D_OK; }

  // --- ID3DXEffect
  HRESULT GetPool(LPD3DXEFFECTPOOL* pp) override {
    if (!pp) return D3DERR_INVALIDCALL;
    *pp = nullptr;
    return D3D_OK;
  }
  HRESULT SetTechnique(D3DXHANDLE h) override {
    Technique* t = FindTechnique(h);
    if (!t || inBegin_) return D3DERR_INVALIDCALL;
    current_ = static_cast<std::size_t>(t - techniques_.data());
    return D3D_OK;
  }
  D3DXHANDLE GetCurrentTechnique() override { return Handle(techniques_[current_]); }
  HRESULT ValidateTechnique(D3DXHANDLE h) override { return FindTechnique(h) ? D3D_OK : D3DERR_INVALIDCALL; }
  HRESULT FindNextValidTechnique(D3DXHANDLE h, D3DXHANDLE* pNext) override {
    if (!pNext) return D3DERR_INVALIDCALL;
    std::size_t i = 0;
    if (h) {
      Technique* t = FindTechnique(h);
      if (!t) return D3DERR_INVALIDCALL;
      i = static_cast<std::size_t>(t - techniques_.data()) + 1;
    }
    *pNext = i < techniques_.size() ? Handle(techniques_[i]) : nullptr;
    return D3D_OK;
  }
  BOOL IsParameterUsed(D3DXHANDLE h, D3DXHANDLE) override {
    Parameter* p = Find(h);
    return p && p->known && p->known->role != Known::World;
  }

  HRESULT Begin(UINT* pPasses, DWORD flags) override {
    if (inBegin_) return D3DERR_INVALIDCALL;
    inBegin_ = true;
    if (pPasses) *pPasses = static_cast<UINT>(techniques_[current_].passes.size());
    if (!(flags & (D3DXFX_DONOTSAVESTATE | D3DXFX_DONOTSAVESHADERSTATE))) {
      device_->GetVertexShader(&savedShader_);
      saveShader_ = true;
    }
    if (!(flags & (D3DXFX_DONOTSAVESTATE | D3DXFX_DONOTSAVESAMPLERSTATE))) {
      device_->GetTexture(0, &savedTexture_);
      saveTexture_ = true;
    }
    return D3D_OK;
  }
  HRESULT BeginPass(UINT pass) override {
    if (!inBegin_ || inPass_ || pass >= techniques_[current_].passes.size()) return D3DERR_INVALIDCALL;
    inPass_ = true;
    Apply();
    return D3D_OK;
  }
  HRESULT CommitChanges() override {
    if (!inPass_) return D3DERR_INVALIDCALL;
    Apply();
    return D3D_OK;
  }
  HRESULT EndPass() override {
    if (!inPass_) return D3DERR_INVALIDCALL;
    inPass_ = false;
    return D3D_OK;
  }
  HRESULT End() override {
    if (!inBegin_) return D3DERR_INVALIDCALL;
    inBegin_ = inPass_ = false;
    if (d3d9::Device* d = d3d9::DeviceOf(device_)) d->SetSkinningEffect(nullptr);
    if (saveShader_) {
      device_->SetVertexShader(savedShader_);
      if (savedShader_) savedShader_->Release();
      savedShader_ = nullptr;
      saveShader_ = false;
    }
    if (saveTexture_) {
      device_->SetTexture(0, savedTexture_);
      if (savedTexture_) savedTexture_->Release();
      savedTexture_ = nullptr;
      saveTexture_ = false;
    }
    return D3D_OK;
  }
  HRESULT GetDevice(LPDIRECT3DDEVICE9* pp) override {
    if (!pp) return D3DERR_INVALIDCALL;
    device_->AddRef();
    *pp = device_;
    return D3D_OK;
  }
  HRESULT OnLostDevice() override { return D3D_OK; }
  HRESULT OnResetDevice() override { return D3D_OK; }
  HRESULT SetStateManager(LPD3DXEFFECTSTATEMANAGER) override { return D3DERR_INVALIDCALL; }
  HRESULT GetStateManager(LPD3DXEFFECTSTATEMANAGER* pp) override {
    if (!pp) return D3DERR_INVALIDCALL;
    *pp = nullptr;
    return D3D_OK;
  }
  HRESULT BeginParameterBlock() override { return D3DERR_INVALIDCALL; }
  D3DXHANDLE EndParameterBlock() override { return nullptr; }
  HRESULT ApplyParameterBlock(D3DXHANDLE) override { return D3DERR_INVALIDCALL; }
  HRESULT DeleteParameterBlock(D3DXHANDLE) override { return D3DERR_INVALIDCALL; }
  HRESULT CloneEffect(LPDIRECT3DDEVICE9, LPD3DXEFFECT* pp) override {
    if (pp) *pp = nullptr;
    return D3DERR_INVALIDCALL;
  }
  HRESULT SetRawValue(D3DXHANDLE h, LPCVOID pData, UINT offset, UINT bytes) override {
    Parameter* p = Find(h);
    if (!p || !pData || p->cls == D3DXPC_OBJECT || offset > p->values.size() * 4 ||
        bytes > p->values.size() * 4 - offset)
      return D3DERR_INVALIDCALL;
    std::memcpy(reinterpret_cast<BYTE*>(p->values.data()) + offset, pData, bytes);
    return D3D_OK;
  }

 private:
  // A handle is the address of a name the effect holds; a caller may also
  // pass any string naming the parameter.
  Parameter* Find(D3DXHANDLE h) {
    if (!h) return nullptr;
    for (Parameter& p : parameters_) {
      if (h == p.name.c_str()) return &p;
    }
    for (Parameter& p : parameters_) {
      if (p.name == h) return &p;
    }
    return nullptr;
  }
  D3DXHANDLE Handle(Technique& t) { return reinterpret_cast<D3DXHANDLE>(&t); }
  Technique* FindTechnique(D3DXHANDLE h) {
    if (!h) return nullptr;
    for (Technique& t : techniques_) {
      if (h == Handle(t)) return &t;
    }
    for (Technique& t : techniques_) {
      if (t.name == h) return &t;
    }
    return nullptr;
  }

  HRESULT SetFloats(D3DXHANDLE h, const std::vector<float>& v) {
    Parameter* p = Find(h);
    if (!p || p->cls == D3DXPC_OBJECT || v.size() > p->values.size()) return D3DERR_INVALIDCALL;
    std::copy(v.begin(), v.end(), p->values.begin());
    return D3D_OK;
  }
  template <class T>
  HRESULT SetArray(D3DXHANDLE h, const T* values, UINT count) {
    if (!values) return D3DERR_INVALIDCALL;
    return SetFloats(h, std::vector<float>(values, values + count));
  }
  template <class T>
  HRESULT GetScalar(D3DXHANDLE h, T* out) {
    float f;
    if (!out || FAILED(GetFloats(h, &f, 1))) return D3DERR_INVALIDCALL;
    *out = static_cast<T>(f);
    return D3D_OK;
  }
  HRESULT GetFloats(D3DXHANDLE h, float* out, UINT count) {
    Parameter* p = Find(h);
    if (!p || p->cls == D3DXPC_OBJECT || count > p->values.size()) return D3DERR_INVALIDCALL;
    std::copy(p->values.begin(), p->values.begin() + count, out);
    return D3D_OK;
  }
  // Matrices are stored as their rows x columns part.
  HRESULT SetMatrices(D3DXHANDLE h, const D3DXMATRIX* m, UINT count) {
    Parameter* p = Find(h);
    if (!p || p->rows != 4 || count > p->Count()) return D3DERR_INVALIDCALL;
    for (UINT e = 0; e < count; ++e) {
      for (UINT r = 0; r < 4; ++r)
        for (UINT c = 0; c < p->columns; ++c) p->values[e * p->Size() + r * p->columns + c] = m[e].m[r][c];
    }
    return D3D_OK;
  }
  const Parameter* Role(Known role) const {
    for (const Parameter& p : parameters_) {
      if (p.known && p.known->role == role) return &p;
    }
    return nullptr;
  }

  // The parameters as the device's skinning state, and "MeshTexture" on
  // stage 0.
  void Apply() {
    d3d9::SkinningEffectState s{};
    auto matrix = [](const Parameter* p, UINT element, float* out) {
      static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
      std::memcpy(out, kIdentity, sizeof kIdentity);
      if (!p) return;
      for (UINT r = 0; r < 4; ++r)
        for (UINT c = 0; c < p->columns; ++c) out[r * 4 + c] = p->values[element * p->Size() + r * p->columns + c];
    };
    auto vector = [](const Parameter* p, float* out) {
      for (int i = 0; i < 4; ++i) out[i] = p ? p->values[static_cast<std::size_t>(i)] : 0.0f;
    };
    const Parameter* palette = Role(Known::Palette);
    for (UINT i = 0; i < static_cast<UINT>(d3d9::kEffectPaletteSize); ++i)
      matrix(palette && i < palette->Count() ? palette : nullptr, i, s.palette[i]);
    matrix(Role(Known::ViewProj), 0, s.viewProj);
    matrix(Role(Known::World), 0, s.world);
    vector(Role(Known::LightDir), s.lightDir);
    vector(Role(Known::Diffuse), s.materialDiffuse);
    vector(Role(Known::Ambient), s.materialAmbient);
    const Parameter* bones = Role(Known::NumBones);
    s.influences = std::clamp(bones ? static_cast<int>(bones->values[0]) + 1 : 1, 1, 4);
    if (d3d9::Device* d = d3d9::DeviceOf(device_)) d->SetSkinningEffect(&s);
    device_->SetVertexShader(nullptr);
    if (const Parameter* tex = Role(Known::Texture)) device_->SetTexture(0, tex->texture);
  }

  IDirect3DDevice9* device_;
  std::vector<Parameter> parameters_;
  std::vector<Technique> techniques_;
  std::size_t current_ = 0;
  bool inBegin_ = false, inPass_ = false;
  IDirect3DVertexShader9* savedShader_ = nullptr;
  IDirect3DBaseTexture9* savedTexture_ = nullptr;
  bool saveShader_ = false, saveTexture_ = false;
};

void ReportErrors(const std::string& what, LPD3DXBUFFER* ppErrors) {
  if (!ppErrors) return;
  *ppErrors = nullptr;
  if (SUCCEEDED(D3DXCreateBuffer(static_cast<DWORD>(what.size() + 1), ppErrors)))
    std::memcpy((*ppErrors)->GetBufferPointer(), what.c_str(), what.size() + 1);
}

HRESULT CreateFromText(LPDIRECT3DDEVICE9 device, const std::string& text, const char* name, LPD3DXEFFECT* ppEffect,
                       LPD3DXBUFFER* ppErrors) {
  ParsedEffect parsed;
  if (!ParseEffect(text, &parsed)) {
    const std::string what = std::string(name) + "(" + parsed.error + ")";
    ReportErrors(what, ppErrors);
    return E_FAIL;
  }
  *ppEffect = new Effect(device, std::move(parsed));
  return D3D_OK;
}

}  // namespace
}  // namespace platform::d3dx9

using namespace platform;

HRESULT WINAPI D3DXCreateEffect(LPDIRECT3DDEVICE9 pDevice, LPCVOID pSrcData, UINT SrcDataLen, const D3DXMACRO*,
                                LPD3DXINCLUDE, DWORD, LPD3DXEFFECTPOOL, LPD3DXEFFECT* ppEffect,
                                LPD3DXBUFFER* ppCompilationErrors) {
  if (ppCompilationErrors) *ppCompilationErrors = nullptr;
  if (!ppEffect) return D3DERR_INVALIDCALL;
  *ppEffect = nullptr;
  if (!pDevice || !pSrcData || SrcDataLen == 0) return D3DERR_INVALIDCALL;
  const std::string text(static_cast<const char*>(pSrcData), SrcDataLen);
  return d3dx9::CreateFromText(pDevice, text, "memory", ppEffect, ppCompilationErrors);
}

HRESULT WINAPI D3DXCreateEffectFromFileA(LPDIRECT3DDEVICE9 pDevice, LPCSTR pSrcFile, const D3DXMACRO*,
                                         LPD3DXINCLUDE, DWORD, LPD3DXEFFECTPOOL, LPD3DXEFFECT* ppEffect,
                                         LPD3DXBUFFER* ppCompilationErrors) {
  if (ppCompilationErrors) *ppCompilationErrors = nullptr;
  if (!ppEffect) return D3DERR_INVALIDCALL;
  *ppEffect = nullptr;
  if (!pDevice || !pSrcFile) return D3DERR_INVALIDCALL;
  std::vector<unsigned char> bytes;
  if (!ReadWholeFile(pSrcFile, d3dx9::kMaxEffectFile, &bytes)) return D3DXERR_INVALIDDATA;
  const std::string text(bytes.begin(), bytes.end());
  return d3dx9::CreateFromText(pDevice, text, pSrcFile, ppEffect, ppCompilationErrors);
}
