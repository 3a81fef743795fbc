// Programs for draws whose vertex stage is not the fixed-function one: a
// vertex shader (its tokens translated to GLSL by MojoShader) or an effect
// pass's built-in skinning. The pixel stage stays the generated
// fixed-function one, so texture stages, fog and the alpha test behave as
// for every other draw.
#pragma once

#include <epoxy/gl.h>

#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "d3d9/backend.h"
#include "d3d9/gl/gl_ffp.h"

namespace platform::d3d9::gl {

// A shader object from source; 0 (with the log on standard error) when it
// does not compile.
GLuint CompileShader(GLenum type, const std::string& source);
// A linked program; `attributes` binds names to locations first. 0 when it
// does not link.
GLuint LinkProgram(GLuint vertex, GLuint fragment,
                   const std::vector<std::pair<std::string, GLuint>>& attributes = {});

// A vertex shader's token stream as GLSL 3.30 whose main() writes the
// outputs the generated pixel stage reads. False (with the reason in
// *error) when MojoShader cannot translate it.
struct TranslatedShader {
  std::string source;
  // Attribute names by declaration usage and index.
  std::vector<std::tuple<int, int, std::string>> attributes;
  // The float, int and bool registers each element of the uniform arrays
  // holds, in array order.
  std::vector<int> floatRegisters, intRegisters, boolRegisters;
};
bool TranslateVertexShader(const DWORD* tokens, UINT count, const FfKey& key, TranslatedShader* out,
                           std::string* error);

// The vertex stage of the effect's built-in skinning.
std::string SkinningVertexSource(const FfKey& key, int influences, bool indicesAsColor);

struct ShaderProgram {
  GLuint name = 0;
  // Vertex shaders: the register arrays.
  GLint floats = -1, ints = -1, bools = -1;
  std::vector<int> floatRegisters, intRegisters, boolRegisters;
  // The effect.
  GLint palette = -1, viewProj = -1, lightDir = -1, matDiffuse = -1, matAmbient = -1;
  // The pixel stage.
  GLint textureFactor = -1, constant = -1, fogColor = -1, fogParams = -1;
  PixelBlock pixel{};
  bool havePixel = false;
};

// The programs made so far, by what they were made from.
class ShaderPrograms {
 public:
  // Needs the context current.
  void Destroy();
  ShaderProgram* ForVertexShader(const DrawCall::Shader& shader, const FfKey& key);
  ShaderProgram* ForEffect(const SkinningEffectState& effect, const VertexLayout& layout, const FfKey& key);
  // Sends what the draw needs (the program in use).
  void Upload(ShaderProgram& p, const DeviceState& s, const DrawCall& call);
  std::size_t Count() const { return shaders_.size() + effects_.size(); }

 private:
  std::unique_ptr<ShaderProgram> Make(const std::string& vertex, const FfKey& key,
                                      const std::vector<std::pair<std::string, GLuint>>& attributes);

  // Keyed by the bytes of what made them.
  std::unordered_map<std::string, std::unique_ptr<ShaderProgram>> shaders_;
  std::unordered_map<std::string, std::unique_ptr<ShaderProgram>> effects_;
};

// The world matrices of indexed vertex blending, as a buffer texture on
// texture unit kPaletteUnit (the fixed-function programs' "uPalette").
inline constexpr int kPaletteUnit = 15;
class PaletteBuffer {
 public:
  // Needs the context current.
  void Destroy();
  // Sends the matrices the draw's vertices index, for `program` in use.
  void Upload(const DeviceState& s, const VertexLayout& layout, const DrawCall& call, GLuint program);

 private:
  GLuint buffer_ = 0, texture_ = 0;
  std::vector<float> data_;
  std::unordered_map<GLuint, GLint> locations_;
};

}  // namespace platform::d3d9::gl
