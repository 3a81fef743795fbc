// What the plain OpenGL yardsticks of the benchmarks share.
#pragma once

#include <epoxy/gl.h>

// Compiles and links a vertex and a fragment shader and makes the program
// current (the yardsticks' shaders are fixed texts that compile).
inline GLuint UsePlainProgram(const char* vs, const char* fs) {
  auto compile = [](GLenum type, const char* src) {
    const GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    return s;
  };
  const GLuint program = glCreateProgram();
  glAttachShader(program, compile(GL_VERTEX_SHADER, vs));
  glAttachShader(program, compile(GL_FRAGMENT_SHADER, fs));
  glLinkProgram(program);
  glUseProgram(program);
  return program;
}
