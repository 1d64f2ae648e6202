// Shader compilation with readable errors, and the per-platform GLSL preamble.
#include "engine/render/shader_program.h"

#include <vector>

#include <glm/gtc/type_ptr.hpp>

#include "engine/render/gl.h"

namespace engine::render {

// Compiles and links GLSL programs, and sets their uniforms through a cache of locations. build()
// puts this preamble before both stage sources, links them, and leaves program_ non-zero only on
// success. The order of use is build(), then use(), then set(), because glUniform calls write to
// the program currently in use.
const char* glsl_preamble() {
#if HR_GLES
    return "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2DShadow;\n";
#else
    return "#version 330 core\n";
#endif
}

// The bare version line, without newline or precision statements. Keep its version equal to the
// one in glsl_preamble().
const char* glsl_version_string() {
#if HR_GLES
    return "#version 300 es";
#else
    return "#version 330 core";
#endif
}

namespace {

unsigned compile(GLenum stage, const std::string& body, std::string& log) {
    // GLSL requires #version before anything else, so the bodies must not carry their own.
    const std::string source = std::string(glsl_preamble()) + body;
    const char* text = source.c_str();
    const unsigned shader = glCreateShader(stage);
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        // The reported length includes the terminator. If it is 0, the one zeroed byte still makes
        // a valid empty string.
        std::vector<char> buffer(static_cast<std::size_t>(std::max(length, 1)));
        glGetShaderInfoLog(shader, length, nullptr, buffer.data());
        log = buffer.data();
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

ShaderProgram::~ShaderProgram() {
    if (program_) glDeleteProgram(program_);
}

bool ShaderProgram::build(const std::string& name, const std::string& vertex, const std::string& fragment,
                          std::string& error) {
    std::string log;
    const unsigned vs = compile(GL_VERTEX_SHADER, vertex, log);
    if (!vs) {
        error = "shader '" + name + "', vertex stage: " + log;
        return false;
    }
    const unsigned fs = compile(GL_FRAGMENT_SHADER, fragment, log);
    if (!fs) {
        // The vertex shader already exists at this point and no program owns it yet.
        glDeleteShader(vs);
        error = "shader '" + name + "', fragment stage: " + log;
        return false;
    }
    program_ = glCreateProgram();
    glAttachShader(program_, vs);
    glAttachShader(program_, fs);
    glLinkProgram(program_);
    // GL only flags an attached shader for deletion and frees it along with the program, so this
    // is right whether or not linking worked.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program_, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetProgramiv(program_, GL_INFO_LOG_LENGTH, &length);
        std::vector<char> buffer(static_cast<std::size_t>(std::max(length, 1)));
        glGetProgramInfoLog(program_, length, nullptr, buffer.data());
        error = "shader '" + name + "', link: " + buffer.data();
        glDeleteProgram(program_);
        // Keeps the destructor from deleting the same program again.
        program_ = 0;
        return false;
    }
    return true;
}

void ShaderProgram::use() const { glUseProgram(program_); }

// A uniform the linker dropped or that doesn't exist yields -1, which is cached like any other
// result; glUniform calls silently ignore it. Locations belong to the linked program, so look them
// up only after build() succeeds.
int ShaderProgram::location(const char* uniform) {
    const auto it = locations_.find(uniform);
    if (it != locations_.end()) return it->second;
    const int loc = glGetUniformLocation(program_, uniform);
    locations_.emplace(uniform, loc);
    return loc;
}

void ShaderProgram::set(const char* u, int v) { glUniform1i(location(u), v); }
void ShaderProgram::set(const char* u, float v) { glUniform1f(location(u), v); }
void ShaderProgram::set(const char* u, const glm::vec2& v) { glUniform2fv(location(u), 1, glm::value_ptr(v)); }
void ShaderProgram::set(const char* u, const glm::vec3& v) { glUniform3fv(location(u), 1, glm::value_ptr(v)); }
void ShaderProgram::set(const char* u, const glm::vec4& v) { glUniform4fv(location(u), 1, glm::value_ptr(v)); }
// glm stores matrices by column as GL expects, hence no transpose.
void ShaderProgram::set(const char* u, const glm::mat4& v) { glUniformMatrix4fv(location(u), 1, GL_FALSE, glm::value_ptr(v)); }

}  // namespace engine::render
