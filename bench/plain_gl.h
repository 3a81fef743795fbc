// What the plain OpenGL yardsticks of the benchmarks share.
#pragma once

#include <epoxy/gl.h>

#include <vector>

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

// A vertex array for vertices of a position (three floats), a BGRA colour
// and one pair of texture coordinates, with its vertex buffer bound (the
// caller fills it) and the indices uploaded.
struct PlainBuffers {
  GLuint vao = 0, vbo = 0, ibo = 0;
};
inline PlainBuffers MakePlainBuffers(const std::vector<GLuint>& indices, GLsizei stride) {
  PlainBuffers b;
  glGenVertexArrays(1, &b.vao);
  glBindVertexArray(b.vao);
  glGenBuffers(1, &b.vbo);
  glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
  glGenBuffers(1, &b.ibo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLuint)), indices.data(),
               GL_STATIC_DRAW);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
  glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(12));
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(16));
  for (GLuint i = 0; i < 3; ++i) glEnableVertexAttribArray(i);
  return b;
}
