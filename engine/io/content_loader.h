// Builds scene objects from JSON content files: scenes, prefabs (levels and cars are prefabs),
// components with their fields, references by path and event bindings. See docs/content.md.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/engine.h"
#include "engine/io/content_error.h"
#include "engine/io/json_file.h"

namespace engine::io {

class ContentLoader {
public:
    ContentLoader(Engine& engine, std::filesystem::path content_root);
    ~ContentLoader();
    ContentLoader(const ContentLoader&) = delete;
    ContentLoader& operator=(const ContentLoader&) = delete;

    const std::filesystem::path& root() const { return root_; }

    // Parses a content file (relative to the content root, ".json" optional). Cached; safe to call
    // from a worker thread. Throws ContentError naming the file.
    std::shared_ptr<const Json> read(const std::string& relative) const;

    // Parses a scene file and every prefab it uses, ahead of building (a scene load's prepare step).
    std::shared_ptr<const void> prepare_scene(const std::string& relative) const;

    // Creates the objects of a parsed scene file. All or nothing: on a ContentError the objects
    // made so far are removed before any hook ran. Runs inside a creation batch.
    std::vector<Object*> build_scene(const std::string& relative, const Json& scene);
    std::vector<Object*> build_scene(const std::string& relative);

    // Places a prefab at run time (hooks run when the batch ends, i.e. before this returns).
    Object& instantiate(const std::string& prefab, Object* parent = nullptr);

    // A build-list entry that loads `relative`; errors are logged and leave the scene empty.
    SceneEntry scene_entry(std::string name, std::string relative);

    // Every file under the content root's scenes/ folder, for the check that loads them all.
    std::vector<std::string> scene_files() const;

private:
    struct Pending;
    struct BuildState;
    // `prefab_top`: `j` is the top object of a prefab file, the object its "/..." paths start from.
    Object& build_object(BuildState& st, const Json& j, Object* parent, const std::string& file,
                         const std::string& file_path, Object* file_root, int depth, bool prefab_top = false,
                         Object* into = nullptr);
    void apply_object_key(Object& obj, std::string_view key, const Json& value, const ContentLocation& where) const;
    void build_deferred(Object& root, const Json& instance, const std::string& file, const std::string& parent_path);
    std::shared_ptr<ObjectLife> resolve_later(const BuildState& st, const Object& self, Object* file_root,
                                              std::string_view path, const ContentLocation& where) const;
    void apply_overrides(BuildState& st, const Json& overrides, Object& instance, const std::string& file,
                         const std::string& in_path);
    void set_fields(BuildState& st);
    Object* resolve(const BuildState& st, const Object& self, Object* file_root, std::string_view path) const;
    std::string normalise(const std::string& relative) const;
    void collect_prefabs(const Json& j, std::vector<std::string>& out, int depth = 0, bool in_scene_file = false) const;

    // What a deferred part's build reaches the loader through: cleared when the loader goes, so a
    // part built later reads its files with a loader of its own.
    struct Alive {
        ContentLoader* loader;
    };
    Engine& engine_;
    std::filesystem::path root_;
    std::shared_ptr<Alive> alive_;
    mutable std::mutex cache_mutex_;
    mutable std::unordered_map<std::string, std::shared_ptr<const Json>> cache_;
};

}  // namespace engine::io
