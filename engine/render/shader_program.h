// A compiled and linked GLSL program with cached uniform locations.
#pragma once

#include <string>
#include <unordered_map>

#include <glm/glm.hpp>

namespace engine::render {

class ShaderProgram {
public:
    ShaderProgram() = default;
    ~ShaderProgram();
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;

    // Compiles both stages behind the platform preamble; on failure `error` holds the driver's log
    // prefixed with `name` and the stage.
    bool build(const std::string& name, const std::string& vertex, const std::string& fragment, std::string& error);
    void use() const;
    unsigned id() const { return program_; }

    void set(const char* uniform, int v);
    void set(const char* uniform, float v);
    void set(const char* uniform, const glm::vec2& v);
    void set(const char* uniform, const glm::vec3& v);
    void set(const char* uniform, const glm::vec4& v);
    void set(const char* uniform, const glm::mat4& v);

private:
    int location(const char* uniform);

    unsigned program_ = 0;
    std::unordered_map<std::string, int> locations_;
};

}  // namespace engine::render
