// Loading clip and controller files, and the engine's installed library.
#include "engine/anim/clip_library.h"

#include <algorithm>

#include <spdlog/spdlog.h>

#include "engine/core/engine.h"
#include "engine/io/json_file.h"

namespace engine::anim {

using Json = nlohmann::json;

namespace {

// Clip files are written by hand, so they may carry comments; nesting is limited like every
// other file the game reads.
Json read_clip_json(const std::filesystem::path& path) {
    io::JsonOptions options;
    options.allow_comments = true;
    try {
        return io::read_json_file(path, options);
    } catch (const io::JsonError& e) {
        // The loader below catches only AnimContentError, so a failed read is rethrown as that
        // type; the caller puts the path in front.
        throw AnimContentError(e.what());
    }
}

// Looks at the folder's own entries only, so the controllers subfolder is not read as clip files.
// A missing folder gives an empty list, which makes that subfolder optional.
std::vector<std::filesystem::path> json_files(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) return out;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".json") out.push_back(entry.path());
    std::sort(out.begin(), out.end());  // a stable order, so the same error comes first every run
    return out;
}

// Holds the installed library on a hidden object that survives scene loads.
class ClipLibraryHost : public Component {
public:
    std::shared_ptr<const ClipLibrary> library;
};

constexpr const char* k_host_name = "[animation clips]";

}  // namespace

// Unlike add_clips, this replaces a clip of the same name without complaint. The empty origin
// marks a clip that came from code, and a file that defines the name later is still refused as a
// duplicate.
void ClipLibrary::add_clip(AnimationClip clip) {
    clip_files_[clip.name] = "";
    // The key is copied out first, as clip.name can't be relied on once the clip has been moved
    // from.
    auto name = clip.name;
    clips_[name] = std::make_shared<const AnimationClip>(std::move(clip));
}

void ClipLibrary::add_clips(const Json& j, const std::string& file) {
    if (!j.is_object() || !j.contains("clips") || !j["clips"].is_array())
        throw AnimContentError(file + ": a clip file is {\"clips\": [...]}");
    // Every entry is parsed and checked here before the maps change, so a throw at the last clip
    // leaves the library as it was.
    std::vector<AnimationClip> read;
    for (size_t i = 0; i < j["clips"].size(); ++i) {
        try {
            read.push_back(AnimationClip::from_json(j["clips"][i]));
        } catch (const AnimContentError& e) {
            // The index counts from zero: a fault in the third entry is reported as "clip 2".
            throw AnimContentError(file + ": clip " + std::to_string(i) + ": " + e.what());
        }
        const std::string& name = read.back().name;
        // Stops one short of the end, where the clip just read sits, so it is not compared with
        // itself.
        for (size_t k = 0; k + 1 < read.size(); ++k)
            if (read[k].name == name) throw AnimContentError(file + ": clip \"" + name + "\" is defined twice");
        if (auto it = clip_files_.find(name); it != clip_files_.end())
            throw AnimContentError(file + ": clip \"" + name + "\" is already defined" +
                                   (it->second.empty() ? std::string() : " in " + it->second));
    }
    for (AnimationClip& c : read) {
        clip_files_[c.name] = file;
        auto name = c.name;
        clips_[name] = std::make_shared<const AnimationClip>(std::move(c));
    }
}

void ClipLibrary::add_controller(const Json& j, const std::string& name, const std::string& file) {
    try {
        // Thrown inside the try so that this message gets the file prefix too.
        if (controllers_.count(name)) throw AnimContentError("controller \"" + name + "\" is already defined");
        // The check sees the clips loaded so far, which is why clips have to come before the
        // controllers that use them.
        auto c = AnimatorController::from_json(j, name, [this](std::string_view clip) { return clips_.count(clip) > 0; });
        // Reached only once from_json has succeeded, so a bad controller leaves no entry behind.
        controllers_[name] = std::make_shared<const AnimatorController>(std::move(c));
    } catch (const AnimContentError& e) {
        throw AnimContentError(file + ": " + e.what());
    }
}

// Content errors are collected per file and loading goes on, so one run reports the faults of
// several files. An empty result means that every file found was added.
std::vector<std::string> ClipLibrary::load_folder(const std::filesystem::path& folder) {
    std::vector<std::string> errors;
    auto fail = [&](const std::string& message) {
        spdlog::error("animation content: {}", message);
        errors.push_back(message);
    };
    if (!std::filesystem::is_directory(folder)) {
        fail(folder.string() + ": no such folder");
        return errors;
    }
    for (const auto& path : json_files(folder)) {
        try {
            Json j;
            try {
                j = read_clip_json(path);
            } catch (const AnimContentError& e) {
                // Only the read step needs the path added here; add_clips prefixes its own
                // messages, and doing it further out would name the file twice.
                throw AnimContentError(path.string() + ": " + e.what());
            }
            add_clips(j, path.string());
        } catch (const AnimContentError& e) {
            fail(e.what());
        }
    }
    // Runs after all clip files, as a controller may use clips from any of them. When a clip file
    // was rejected, controllers naming its clips can fail here as well.
    for (const auto& path : json_files(folder / "controllers")) {
        try {
            Json j;
            try {
                j = read_clip_json(path);
            } catch (const AnimContentError& e) {
                throw AnimContentError(path.string() + ": " + e.what());
            }
            // The stem is the controller's name: controllers/hero.json is looked up as "hero".
            add_controller(j, path.stem().string(), path.string());
        } catch (const AnimContentError& e) {
            fail(e.what());
        }
    }
    return errors;
}

std::shared_ptr<const AnimationClip> ClipLibrary::clip(std::string_view name) const {
    auto it = clips_.find(name);
    return it == clips_.end() ? nullptr : it->second;
}

std::shared_ptr<const AnimatorController> ClipLibrary::controller(std::string_view name) const {
    auto it = controllers_.find(name);
    return it == controllers_.end() ? nullptr : it->second;
}

// The names come out sorted, as the map is ordered by key.
std::vector<std::string> ClipLibrary::clip_names() const {
    std::vector<std::string> out;
    for (const auto& [name, c] : clips_) out.push_back(name);
    return out;
}

std::vector<std::string> ClipLibrary::controller_names() const {
    std::vector<std::string> out;
    for (const auto& [name, c] : controllers_) out.push_back(name);
    return out;
}

void install_clip_library(Engine& engine, std::shared_ptr<const ClipLibrary> library) {
    // A second install swaps the library on the existing host, so there is one host per engine.
    // Anyone still holding the old shared pointer keeps that library alive.
    if (auto* host = engine.find_component<ClipLibraryHost>(true)) {
        host->library = std::move(library);
        return;
    }
    Object& o = engine.create_object(k_host_name);
    // Inactive: queries, state dumps and the frame leave it alone.
    o.set_active(false);
    o.add_component<ClipLibraryHost>().library = std::move(library);
    engine.keep_across_loads(o);
}

std::shared_ptr<const ClipLibrary> installed_clip_library(const Engine& engine) {
    const auto* host = engine.find_component<ClipLibraryHost>(true);
    return host ? host->library : nullptr;
}

}  // namespace engine::anim
