#include "d3d9/gl/gl_shader.h"

#include <mojoshader.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <regex>

namespace platform::d3d9::gl {

GLuint CompileShader(GLenum type, const std::string& source) {
  const GLuint s = glCreateShader(type);
  const char* text = source.c_str();
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  GLint ok = GL_FALSE;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(s, sizeof log - 1, nullptr, log);
    std::fprintf(stderr, "OpenGL device: a generated shader does not compile:\n%s\n%s\n", log, text);
    glDeleteShader(s);
    return 0;
  }
  return s;
}

GLuint LinkProgram(GLuint vertex, GLuint fragment, const std::vector<std::pair<std::string, GLuint>>& attributes) {
  if (!vertex || !fragment) return 0;
  const GLuint prog = glCreateProgram();
  glAttachShader(prog, vertex);
  glAttachShader(prog, fragment);
  for (const auto& [name, location] : attributes) glBindAttribLocation(prog, location, name.c_str());
  glBindFragDataLocation(prog, 0, "oColor");
  glLinkProgram(prog);
  GLint ok = GL_FALSE;
  glGetProgramiv(prog, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(prog, sizeof log - 1, nullptr, log);
    std::fprintf(stderr, "OpenGL device: a generated program does not link:\n%s\n", log);
    glDeleteProgram(prog);
    return 0;
  }
  return prog;
}

namespace {

std::string N(int i) { return std::to_string(i); }

// The outputs the generated pixel stage reads, and the registers a vertex
// stage writes them from.
std::string OutputDeclarations(const FfKey& key) {
  const std::string flat = key.flat ? "flat " : "";
  std::string v = flat + "out vec4 vDiffuse;\n" + flat + "out vec4 vSpecular;\nout float vFog;\n";
  // As the pixel stage declares them: four components only where projected.
  for (int st = 0; st < kMaxStages; ++st)
    v += std::string(key.stages[st].projected ? "out vec4" : "out vec2") + " vTex" + N(st) + ";\n";
  v += "vec4 wf_oD0 = vec4(1.0);\nvec4 wf_oD1 = vec4(0.0);\nvec4 wf_oT[8];\nfloat wf_oFog = 1.0;\n";
  return v;
}

// The end of main(): D3D's clip space into this device's (targets stored
// top row first, z over [-1, 1] without clip control), colours clamped as
// D3D clamps vertex colour outputs, fog and texture coordinates per stage.
std::string Epilogue(const FfKey& key, const char* clip, const std::string& fog) {
  std::string v = "  vec4 clip = " + std::string(clip) + ";\n";
  v += "  vDiffuse = clamp(wf_oD0, 0.0, 1.0);\n  vSpecular = clamp(wf_oD1, 0.0, 1.0);\n";
  if (key.fog >= FogKind::TableLinear && key.fog <= FogKind::TableExp2) {
    v += key.fogFromZ ? "  vFog = clip.w != 0.0 ? clip.z / clip.w : clip.z;\n" : "  vFog = clip.w;\n";
  } else {
    v += "  vFog = " + fog + ";\n";
  }
  for (int st = 0; st < kMaxStages; ++st) {
    v += "  vTex" + N(st) + " = wf_oT[" + N(key.stages[st].texCoordSet) + "]" +
         (key.stages[st].projected ? "" : ".xy") + ";\n";
  }
  if (!key.clipControl) v += "  clip.z = clip.z * 2.0 - clip.w;\n";
  v += "  clip.y = -clip.y;\n  gl_Position = clip;\n";
  return v;
}

// Attribute locations by declaration usage, as the layouts place them.
int AttributeSlot(int usage, int index) {
  switch (usage) {
    case MOJOSHADER_USAGE_POSITION:
      return index == 0 ? kAttribPosition : -1;
    case MOJOSHADER_USAGE_BLENDWEIGHT:
      return index == 0 ? kAttribBlendWeight : -1;
    case MOJOSHADER_USAGE_BLENDINDICES:
      return index == 0 ? kAttribBlendIndices : -1;
    case MOJOSHADER_USAGE_NORMAL:
      return index == 0 ? kAttribNormal : -1;
    case MOJOSHADER_USAGE_POINTSIZE:
      return index == 0 ? kAttribPointSize : -1;
    case MOJOSHADER_USAGE_COLOR:
      return index == 0 ? kAttribDiffuse : index == 1 ? kAttribSpecular : -1;
    case MOJOSHADER_USAGE_TEXCOORD:
      return index >= 0 && index < 8 ? kAttribTexCoord0 + index : -1;
    default:
      return -1;
  }
}

}  // namespace

bool TranslateVertexShader(const DWORD* tokens, UINT count, const FfKey& key, TranslatedShader* out,
                           std::string* error) {
  const MOJOSHADER_parseData* r =
      MOJOSHADER_parse(MOJOSHADER_PROFILE_GLSL120, "wf_vs_main", reinterpret_cast<const unsigned char*>(tokens),
                       count * 4, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr);
  if (r->error_count > 0 || !r->output || r->shader_type != MOJOSHADER_TYPE_VERTEX) {
    *error = r->error_count > 0 && r->errors[0].error ? r->errors[0].error : "not a vertex shader";
    MOJOSHADER_freeParseData(r);
    return false;
  }
  std::string glsl = r->output;
  for (int i = 0; i < r->attribute_count; ++i) {
    const MOJOSHADER_attribute& a = r->attributes[i];
    out->attributes.emplace_back(static_cast<int>(a.usage), a.index, a.name ? a.name : "");
  }
  for (int i = 0; i < r->uniform_count; ++i) {
    const MOJOSHADER_uniform& u = r->uniforms[i];
    std::vector<int>& regs = u.type == MOJOSHADER_UNIFORM_FLOAT ? out->floatRegisters
                             : u.type == MOJOSHADER_UNIFORM_INT ? out->intRegisters
                                                                : out->boolRegisters;
    for (int k = 0; k < std::max(1, u.array_count); ++k) regs.push_back(u.index + k);
  }
  MOJOSHADER_freeParseData(r);

  // GLSL 1.20 as 3.30 core: inputs for attributes, the fixed outputs as the
  // registers the epilogue reads, and moves into the address register
  // rounded down as vs_1_x does (the translation assigns the float as is).
  const std::size_t eol = glsl.find('\n');
  if (glsl.compare(0, 8, "#version") == 0 && eol != std::string::npos) glsl.erase(0, eol + 1);
  glsl = std::regex_replace(glsl, std::regex("(^|\n)attribute "), "$1in ");
  glsl = std::regex_replace(glsl, std::regex("gl_FrontSecondaryColor"), "wf_oD1");
  glsl = std::regex_replace(glsl, std::regex("gl_FrontColor"), "wf_oD0");
  glsl = std::regex_replace(glsl, std::regex("gl_TexCoord\\["), "wf_oT[");
  glsl = std::regex_replace(glsl, std::regex("gl_FogFragCoord"), "wf_oFog");
  glsl = std::regex_replace(glsl, std::regex("(vs_a0\\.[xyzw]) = (?!int\\(|ivec)(.*);"), "$1 = int(floor($2));");
  glsl = std::regex_replace(glsl, std::regex("(vs_a0\\.[xyzw]{2,4}) = (?!int\\(|ivec)(.*);"),
                            "$1 = ivec4(floor($2));");
  if (glsl.find("wf_vs_main") == std::string::npos) {
    const std::size_t m = glsl.find("void main()");
    if (m == std::string::npos) {
      *error = "no main function";
      return false;
    }
    glsl.replace(m, 11, "void wf_vs_main()");
  }
  out->source = "#version 330 core\n" + OutputDeclarations(key) + glsl + "\nvoid main() {\n  wf_vs_main();\n" +
                Epilogue(key, "gl_Position", "wf_oFog") + "}\n";
  return true;
}

std::string SkinningVertexSource(const FfKey& key, int influences, bool indicesAsColor) {
  std::string v = "#version 330 core\n";
  v += "layout(location = 0) in vec4 aPosition;\nlayout(location = 1) in vec4 aWeight;\n"
       "layout(location = 2) in vec4 aIndices;\nlayout(location = 3) in vec3 aNormal;\n"
       "layout(location = 7) in vec4 aTex0;\n";
  v += "uniform mat4 uPalette[" + N(kEffectPaletteSize) + "];\nuniform mat4 uViewProj;\n"
       "uniform vec4 uLightDir, uMatDiffuse, uMatAmbient;\n";
  v += OutputDeclarations(key);
  v += "void main() {\n";
  // Colour bytes come as B, G, R, A: swizzled back to the bytes' order.
  v += indicesAsColor ? "  ivec4 idx = ivec4(aIndices.zyxw * 255.001953);\n" : "  ivec4 idx = ivec4(aIndices + 0.5);\n";
  v += "  vec4 p = vec4(aPosition.xyz, 1.0);\n  vec3 pos = vec3(0.0), nrm = vec3(0.0);\n  float last = 1.0;\n";
  for (int i = 0; i < influences; ++i) {
    const std::string w = i + 1 < influences ? "aWeight[" + N(i) + "]" : "last";
    v += "  {\n    mat4 m = uPalette[clamp(idx[" + N(i) + "], 0, " + N(kEffectPaletteSize - 1) + ")];\n";
    if (i + 1 < influences) v += "    last -= " + w + ";\n";
    v += "    pos += (m * p).xyz * " + w + ";\n    nrm += mat3(m) * aNormal * " + w + ";\n  }\n";
  }
  v += "  float len = length(nrm);\n  if (len > 0.0) nrm /= len;\n";
  v += "  wf_oD0 = vec4(uMatAmbient.rgb + max(0.0, dot(nrm, uLightDir.xyz)) * uMatDiffuse.rgb, 1.0);\n";
  v += "  wf_oT[0] = aTex0;\n  for (int i = 1; i < 8; ++i) wf_oT[i] = vec4(0.0, 0.0, 0.0, 1.0);\n";
  v += Epilogue(key, "uViewProj * vec4(pos, 1.0)", "1.0");
  v += "}\n";
  return v;
}

// ---------------------------------------------------------------- programs

void ShaderPrograms::Destroy() {
  for (auto* cache : {&shaders_, &effects_}) {
    for (auto& [k, p] : *cache) {
      if (p && p->name) glDeleteProgram(p->name);
    }
    cache->clear();
  }
}

std::unique_ptr<ShaderProgram> ShaderPrograms::Make(const std::string& vertex, const FfKey& key,
                                                    const std::vector<std::pair<std::string, GLuint>>& attributes) {
  auto p = std::make_unique<ShaderProgram>();
  const GLuint vs = CompileShader(GL_VERTEX_SHADER, vertex);
  const GLuint fs = vs ? CompileShader(GL_FRAGMENT_SHADER, GenerateShaders(key).fragment) : 0;
  p->name = LinkProgram(vs, fs, attributes);
  if (vs) glDeleteShader(vs);
  if (fs) glDeleteShader(fs);
  if (!p->name) return p;
  const GLuint n = p->name;
  auto loc = [n](const char* name) { return glGetUniformLocation(n, name); };
  p->floats = loc("vs_uniforms_vec4");
  p->ints = loc("vs_uniforms_ivec4");
  p->bools = loc("vs_uniforms_bool");
  p->palette = loc("uPalette");
  p->viewProj = loc("uViewProj");
  p->lightDir = loc("uLightDir");
  p->matDiffuse = loc("uMatDiffuse");
  p->matAmbient = loc("uMatAmbient");
  p->textureFactor = loc("uTextureFactor");
  p->constant = loc("uConstant");
  p->fogColor = loc("uFogColor");
  p->fogParams = loc("uFogParams");
  GLint current = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &current);
  glUseProgram(n);
  for (int st = 0; st < kMaxStages; ++st) {
    const GLint l = loc(("uSampler" + N(st)).c_str());
    if (l >= 0) glUniform1i(l, st);
  }
  glUseProgram(static_cast<GLuint>(current));
  return p;
}

namespace {
std::string Bytes(const void* p, std::size_t n) { return std::string(static_cast<const char*>(p), n); }
}  // namespace

ShaderProgram* ShaderPrograms::ForVertexShader(const DrawCall::Shader& shader, const FfKey& key) {
  const std::string k = Bytes(&shader.serial, sizeof shader.serial) + Bytes(&key, sizeof key);
  auto it = shaders_.find(k);
  if (it == shaders_.end()) {
    TranslatedShader t;
    std::string error;
    std::unique_ptr<ShaderProgram> p;
    if (TranslateVertexShader(shader.tokens, shader.tokenCount, key, &t, &error)) {
      std::vector<std::pair<std::string, GLuint>> attributes;
      for (const auto& [usage, index, name] : t.attributes) {
        const int slot = AttributeSlot(usage, index);
        if (slot >= 0) attributes.emplace_back(name, static_cast<GLuint>(slot));
      }
      p = Make(t.source, key, attributes);
      p->floatRegisters = std::move(t.floatRegisters);
      p->intRegisters = std::move(t.intRegisters);
      p->boolRegisters = std::move(t.boolRegisters);
    } else {
      std::fprintf(stderr, "OpenGL device: a vertex shader cannot be translated: %s\n", error.c_str());
      p = std::make_unique<ShaderProgram>();
    }
    it = shaders_.emplace(k, std::move(p)).first;
  }
  return it->second->name ? it->second.get() : nullptr;
}

ShaderProgram* ShaderPrograms::ForEffect(const SkinningEffectState& effect, const VertexLayout& layout,
                                         const FfKey& key) {
  const int influences = std::clamp(effect.influences, 1, 4);
  const bool color = layout.attribs[kAttribBlendIndices].type == AttribType::Color;
  const std::string k = Bytes(&influences, sizeof influences) + Bytes(&color, 1) + Bytes(&key, sizeof key);
  auto it = effects_.find(k);
  if (it == effects_.end()) it = effects_.emplace(k, Make(SkinningVertexSource(key, influences, color), key, {})).first;
  return it->second->name ? it->second.get() : nullptr;
}

void ShaderPrograms::Upload(ShaderProgram& p, const DeviceState& s, const DrawCall& call) {
  if (call.effect) {
    const SkinningEffectState& e = *call.effect;
    if (p.palette >= 0) glUniformMatrix4fv(p.palette, kEffectPaletteSize, GL_FALSE, e.palette[0]);
    if (p.viewProj >= 0) glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, e.viewProj);
    if (p.lightDir >= 0) glUniform4fv(p.lightDir, 1, e.lightDir);
    if (p.matDiffuse >= 0) glUniform4fv(p.matDiffuse, 1, e.materialDiffuse);
    if (p.matAmbient >= 0) glUniform4fv(p.matAmbient, 1, e.materialAmbient);
  } else {
    std::vector<float> f;
    if (p.floats >= 0 && !p.floatRegisters.empty()) {
      f.reserve(p.floatRegisters.size() * 4);
      for (int r : p.floatRegisters) {
        const float* c = r >= 0 && r < static_cast<int>(kVsConstF) ? s.vsConstF[r] : nullptr;
        for (int i = 0; i < 4; ++i) f.push_back(c ? c[i] : 0.0f);
      }
      glUniform4fv(p.floats, static_cast<GLsizei>(p.floatRegisters.size()), f.data());
    }
    if (p.ints >= 0 && !p.intRegisters.empty()) {
      std::vector<GLint> n;
      for (int r : p.intRegisters)
        for (int i = 0; i < 4; ++i) n.push_back(r >= 0 && r < static_cast<int>(kVsConstI) ? s.vsConstI[r][i] : 0);
      glUniform4iv(p.ints, static_cast<GLsizei>(p.intRegisters.size()), n.data());
    }
    if (p.bools >= 0 && !p.boolRegisters.empty()) {
      std::vector<GLint> b;
      for (int r : p.boolRegisters) b.push_back(r >= 0 && r < static_cast<int>(kVsConstB) ? s.vsConstB[r] != 0 : 0);
      glUniform1iv(p.bools, static_cast<GLsizei>(b.size()), b.data());
    }
  }
  PixelBlock pixel;
  ComputePixel(s, &pixel);
  if (!p.havePixel || std::memcmp(&pixel, &p.pixel, sizeof pixel) != 0) {
    if (p.textureFactor >= 0) glUniform4fv(p.textureFactor, 1, pixel.textureFactor);
    if (p.constant >= 0) glUniform4fv(p.constant, kMaxStages, pixel.constants[0]);
    if (p.fogColor >= 0) glUniform4fv(p.fogColor, 1, pixel.fogColor);
    if (p.fogParams >= 0) glUniform4fv(p.fogParams, 1, pixel.fog);
    p.pixel = pixel;
    p.havePixel = true;
  }
}

// ---------------------------------------------------------------- indexed blending

void PaletteBuffer::Destroy() {
  if (texture_) glDeleteTextures(1, &texture_);
  if (buffer_) glDeleteBuffers(1, &buffer_);
  texture_ = buffer_ = 0;
  locations_.clear();
}

void PaletteBuffer::Upload(const DeviceState& s, const VertexLayout& layout, const DrawCall& call, GLuint program) {
  // Only the matrices the vertices name go to GL.
  const AttribFormat& a = layout.attribs[kAttribBlendIndices];
  int highest = 0;
  if (a.offset + 4 <= call.stride) {
    for (UINT v = 0; v < call.vertexCount; ++v) {
      const BYTE* b = call.vertices + static_cast<std::size_t>(v) * call.stride + a.offset;
      highest = std::max({highest, static_cast<int>(b[0]), static_cast<int>(b[1]), static_cast<int>(b[2]),
                          static_cast<int>(b[3])});
    }
  }
  const int count = std::min(highest + 1, static_cast<int>(kWorldMatrixCount));
  data_.resize(static_cast<std::size_t>(count) * kPaletteTexels * 4);
  ComputePalette(s, count, data_.data());
  if (!buffer_) {
    glGenBuffers(1, &buffer_);
    glGenTextures(1, &texture_);
  }
  glBindBuffer(GL_TEXTURE_BUFFER, buffer_);
  glBufferData(GL_TEXTURE_BUFFER, static_cast<GLsizeiptr>(data_.size() * sizeof(float)), data_.data(),
               GL_STREAM_DRAW);
  glActiveTexture(GL_TEXTURE0 + kPaletteUnit);
  glBindTexture(GL_TEXTURE_BUFFER, texture_);
  glTexBuffer(GL_TEXTURE_BUFFER, GL_RGBA32F, buffer_);
  glActiveTexture(GL_TEXTURE0);
  glBindBuffer(GL_TEXTURE_BUFFER, 0);
  auto it = locations_.find(program);
  if (it == locations_.end()) {
    const GLint l = glGetUniformLocation(program, "uPalette");
    if (l >= 0) glUniform1i(l, kPaletteUnit);
    it = locations_.emplace(program, l).first;
  }
}

}  // namespace platform::d3d9::gl
