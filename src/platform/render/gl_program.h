// src/platform/render/gl_program.h - the renderer's shader programs: compiled and linked from
// their sources with one error line naming the shader, and the uniforms it sets by name.
#pragma once
#include <string>

#include <GLES3/gl3.h>

#include "platform/core/math.h"

namespace platform::render {

// 0 and `error` set when the source does not compile.
GLuint compileShader(GLenum type, const char* source, std::string& error);
// The program of a vertex and a fragment shader; 0 and `error` ("the <name> shader does not
// compile / link: ...") when it cannot be made.
GLuint linkProgram(const char* vs, const char* fs, const char* name, std::string& error);
void setVec3(GLuint program, const char* name, Vec3 v);
void setColor3(GLuint program, const char* name, Color c);
void setMat4(GLuint program, const char* name, const Mat4& m);

}   // namespace platform::render
