// The animation clips and animator controllers of the game's content, looked up by name.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/anim/animation_clip.h"
#include "engine/anim/animator_controller.h"

namespace engine {
class Engine;
}

namespace engine::anim {

// Clip files are content/anim/*.json, each {"clips": [...]}; controller files are
// content/anim/controllers/<name>.json, one controller each, named after the file.
class ClipLibrary {
public:
    // Loads every clip file of `folder`, then every controller file of `folder`/controllers. A bad
    // file adds nothing; its error (file, clip or controller, track or state) is logged and returned.
    std::vector<std::string> load_folder(const std::filesystem::path& folder);

    // One clip file's JSON; all or nothing. Throws AnimContentError prefixed with `file`.
    void add_clips(const nlohmann::json& file_json, const std::string& file);
    // One controller; its clips must already be in the library.
    void add_controller(const nlohmann::json& controller_json, const std::string& name, const std::string& file);
    void add_clip(AnimationClip clip);

    std::shared_ptr<const AnimationClip> clip(std::string_view name) const;
    std::shared_ptr<const AnimatorController> controller(std::string_view name) const;
    std::vector<std::string> clip_names() const;
    std::vector<std::string> controller_names() const;

private:
    std::map<std::string, std::shared_ptr<const AnimationClip>, std::less<>> clips_;
    std::map<std::string, std::string, std::less<>> clip_files_;  // where each clip came from
    std::map<std::string, std::shared_ptr<const AnimatorController>, std::less<>> controllers_;
};

// Makes `library` the one animators of this engine find their controllers in. It lives on a hidden
// long-lived object, so it outlasts scene loads and goes with the engine.
void install_clip_library(Engine& engine, std::shared_ptr<const ClipLibrary> library);
// Null until one is installed.
std::shared_ptr<const ClipLibrary> installed_clip_library(const Engine& engine);

}  // namespace engine::anim
