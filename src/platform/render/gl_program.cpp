// src/platform/render/gl_program.cpp
#include "platform/render/gl_program.h"

#include <glm/gtc/type_ptr.hpp>

namespace platform::render {

// Turns GLSL source into a linked program, reporting failure as 0 plus an error text, and sets
// uniforms by name. linkProgram() compiles both stages through compileShader() and leaves no
// shader or program object behind when it fails. The setters look a location up in the given
// program, but glUniform writes to the one in use, so that program has to be bound first.
GLuint compileShader(GLenum type, const char* source, std::string& error) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

GLuint linkProgram(const char* vs, const char* fs, const char* name, std::string& error) {
    std::string e;
    GLuint v = compileShader(GL_VERTEX_SHADER, vs, e);
    // Skipped if the vertex shader failed, so `e` keeps the first error.
    GLuint f = v ? compileShader(GL_FRAGMENT_SHADER, fs, e) : 0;
    if (!v || !f) {
        error = std::string("renderer: the ") + name + " shader does not compile: " + e;
        if (v) glDeleteShader(v);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // Attached shaders are only marked here; GL frees them together with the program.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        error = std::string("renderer: the ") + name + " shader does not link: " + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// A name the program lacks gives location -1, which glUniform ignores silently.
void setVec3(GLuint program, const char* name, Vec3 v) {
    glUniform3f(glGetUniformLocation(program, name), v.x, v.y, v.z);
}
void setColor3(GLuint program, const char* name, Color c) {
    glUniform3f(glGetUniformLocation(program, name), c.r, c.g, c.b);
}
void setMat4(GLuint program, const char* name, const Mat4& m) {
    // GL_FALSE: glm already stores matrices column by column, as GL expects.
    glUniformMatrix4fv(glGetUniformLocation(program, name), 1, GL_FALSE, glm::value_ptr(m));
}

}   // namespace platform::render
