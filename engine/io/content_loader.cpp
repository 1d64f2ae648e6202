// Scene and prefab loading in two passes: first every object and component is created, then
// fields are set and references resolved, so a field may point anywhere in the file.
#include "engine/io/content_loader.h"

#include <algorithm>

#include "engine/io/json_file.h"

#include <spdlog/spdlog.h>

namespace engine::io {

namespace {

// Joins only the parts that are filled in, so a file "prefabs/a.json" with object "/A" and field
// "tag" reads "prefabs/a.json: object /A: field tag". An empty file name reads "<content>".
std::string describe(const ContentLocation& w) {
    std::string s = w.file.empty() ? std::string("<content>") : w.file;
    if (!w.object.empty()) s += ": object " + w.object;
    if (!w.component.empty()) s += ": component " + w.component;
    if (!w.field.empty()) s += ": field " + w.field;
    return s;
}

// Lets notes stand among the keys of objects, overrides and components. An empty key is not a
// note, so build_object rejects it as unknown.
bool is_comment_key(const std::string& k) { return !k.empty() && (k[0] == '_' || k.rfind("//", 0) == 0); }

// A scene file's prefab instance that starts inactive and is named where it is placed (a level
// of the GamePlay scene, a car of the menu): its content is built when it is first needed, so a
// scene pays for what is played, not for everything it holds.
bool is_deferrable(const Json& j) {
    if (!j.is_object()) return false;
    const auto prefab = j.find("prefab");
    const auto name = j.find("name");
    const auto active = j.find("active");
    // The name has to be in the scene file itself because the deferred branch of build_object
    // names the object without opening the prefab. A missing "active" counts as active, so the
    // instance is built at once.
    return prefab != j.end() && prefab->is_string() && name != j.end() && name->is_string() &&
           !name->get_ref<const std::string&>().empty() && active != j.end() && active->is_boolean() &&
           !active->get<bool>();
}

// build_object refuses any key that is neither listed here nor a note. A new object property
// therefore needs an entry here, one in k_property_keys and a branch in apply_object_key.
const char* const k_object_keys[] = {"name",  "tag",      "layer",      "active",    "position", "rotation",
                                     "euler", "scale",    "components", "children", "prefab",   "overrides"};

}  // namespace

// what() carries the location in front while detail_ keeps the bare message, so build_object can
// rethrow a prefab's read error under the object that placed it without two locations in one line.
ContentError::ContentError(const ContentLocation& where, const std::string& what)
    : std::runtime_error(describe(where) + ": " + what), where_(where), detail_(what) {}

// One set of fields waiting for the second pass. The pointer to the JSON does not own it: the
// document must stay alive until set_fields has run, which the caller's reference or
// BuildState::keep ensures.
struct ContentLoader::Pending {
    Component* component;
    const ComponentType* type;
    const Json* fields;  // the component's JSON (all keys but type/enabled are fields), or an override's "fields"
    ContentLocation where;
    // Where "/..." paths in these fields start: the prefab's root for parts written in a prefab
    // file, or null to look among the scene's roots.
    Object* file_root;
};

// Working data of one build call, shared by all the recursive build_object calls and then read by
// set_fields. It is dropped when the build ends, so nothing may keep pointers into it.
struct ContentLoader::BuildState {
    std::vector<Object*> roots;  // the scene file's roots, for "/Root/..." paths
    // Parentless objects made by this build, each listed once; they are what gets destroyed when
    // the build fails.
    std::vector<Object*> created;
    std::vector<Pending> pending;
    std::vector<std::shared_ptr<const Json>> keep;  // prefab documents the pending JSON points into
    // Names of the prefabs being expanded right now, outermost first. A name that turns up again
    // while it is still here is a prefab containing itself.
    std::vector<std::string> prefab_stack;
    // Compared with the file an object is written in, so instances nested in prefab files are
    // built at once. Left empty by instantiate and build_deferred, which therefore defer nothing.
    std::string defer_in;  // the scene file whose inactive prefab instances wait to be built
};

ContentLoader::ContentLoader(Engine& engine, std::filesystem::path content_root)
    : engine_(engine), root_(std::move(content_root)), alive_(std::make_shared<Alive>(Alive{this})) {}

// Deferred-content callbacks hold their own share of alive_ and may run after the loader is gone.
// The null tells them to make a temporary loader instead of using this one.
ContentLoader::~ContentLoader() { alive_->loader = nullptr; }

// Gives "scenes/menu" and "scenes/menu.json" the same cache key. The length is tested first
// because size() - 5 would wrap around for a shorter string and make substr throw.
std::string ContentLoader::normalise(const std::string& relative) const {
    std::string r = relative;
    if (r.size() < 5 || r.substr(r.size() - 5) != ".json") r += ".json";
    return r;
}

// Returns the parsed document from the cache, or loads and caches it. The lock is not held while
// parsing, so two threads may parse the same file; the later result replaces the earlier, and both
// callers keep a valid document through their shared pointer. A failed read is not cached, so the
// next call tries again.
std::shared_ptr<const Json> ContentLoader::read(const std::string& relative) const {
    const std::string rel = normalise(relative);
    {
        std::lock_guard lock(cache_mutex_);
        if (auto it = cache_.find(rel); it != cache_.end()) return it->second;
    }
    // Content paths come from content files: keep them inside the content root. Whole path
    // components are compared, so "content-old/..." is not inside "content".
    std::error_code ec;
    std::filesystem::path root = std::filesystem::absolute(root_, ec);
    // If the absolute path cannot be worked out, the root is used as it was given. Normalising
    // both sides matters because the comparison below is by path text, component by component.
    root = (ec ? root_ : root).lexically_normal();
    if (root.filename().empty()) root = root.parent_path();  // "content/" and "content" alike
    // Joining with an absolute path discards the root, so "/other/x.json" stays as it is and fails
    // the comparison below.
    const std::filesystem::path p = (root / rel).lexically_normal();
    // With root "/g/content" and path "/g/content/scenes/a.json", in_root reaches the end and in_p
    // stops at "scenes", so the path is accepted. If in_root stops early, the path lies elsewhere;
    // if in_p is at its end, nothing is named below the root.
    const auto [in_root, in_p] = std::mismatch(root.begin(), root.end(), p.begin(), p.end());
    // Two dots are refused wherever they stand, even inside a file name such as "a..b".
    if (rel.find("..") != std::string::npos || in_root != root.end() || in_p == p.end())
        throw ContentError({rel, "", "", ""}, "content paths may not leave the content folder");
    auto doc = std::make_shared<Json>();
    try {
        *doc = read_json_file(p);
    } catch (const JsonError& e) {
        // Turned into a ContentError so that callers have one type to catch. Only the file is
        // known at this point; build_object adds the object when a prefab fails.
        throw ContentError({rel, "", "", ""}, e.what());
    }
    std::lock_guard lock(cache_mutex_);
    cache_[rel] = doc;
    return doc;
}

// Appends the prefab names found under "objects" and "children", duplicates included. Arrays and
// objects each count as a level, so one step down the object tree uses two of the allowed depth.
void ContentLoader::collect_prefabs(const Json& j, std::vector<std::string>& out, int depth, bool in_scene_file) const {
    // Checked before going deeper: a file nested past the limit is reported when it is built.
    if (depth > max_json_depth) return;
    if (j.is_object()) {
        // Returning here also skips the instance's own children, which are likewise built later.
        if (in_scene_file && is_deferrable(j)) return;  // read when it is built
        if (auto it = j.find("prefab"); it != j.end() && it->is_string()) out.push_back(it->get<std::string>());
        for (const char* key : {"objects", "children"})
            if (auto it = j.find(key); it != j.end()) collect_prefabs(*it, out, depth + 1, in_scene_file);
    } else if (j.is_array()) {
        for (const auto& x : j) collect_prefabs(x, out, depth + 1, in_scene_file);
    }
}

// Does the reading ahead of the build and touches only the cache, not the engine's objects. An
// unreadable scene file throws. The result is the scene document with its type hidden, which the
// build callback in scene_entry casts back to Json.
std::shared_ptr<const void> ContentLoader::prepare_scene(const std::string& relative) const {
    auto doc = read(relative);
    // Warm the cache with every prefab the scene uses, nested ones included.
    std::vector<std::string> todo;
    collect_prefabs(*doc, todo, 0, true);
    std::vector<std::string> seen;
    while (!todo.empty()) {
        std::string p = todo.back();
        todo.pop_back();
        // Each prefab is scanned once. This also ends the loop when prefabs name each other: with
        // a holding b and b holding a, the second a is dropped here.
        if (std::find(seen.begin(), seen.end(), p) != seen.end()) continue;
        seen.push_back(p);
        try {
            collect_prefabs(*read("prefabs/" + p), todo);
        } catch (const ContentError&) {
            // Reported with its object path when the scene is built.
        }
    }
    return doc;
}

std::vector<Object*> ContentLoader::build_scene(const std::string& relative) {
    auto doc = read(relative);
    // The local doc keeps the document alive while the overload and its pending entries refer to
    // it.
    return build_scene(relative, *doc);
}

// Runs both passes: every object in the file is created first, then all fields are set. The scene
// JSON must outlive the call because pending entries point into it; deferred instances take their
// own copy.
std::vector<Object*> ContentLoader::build_scene(const std::string& relative, const Json& scene) {
    const std::string file = normalise(relative);
    BuildState st;
    st.defer_in = file;
    // Declared outside the try so that the batch is still open when the catch block destroys the
    // objects.
    CreationBatch batch(engine_);
    try {
        if (!scene.is_object() || !scene.contains("objects") || !scene["objects"].is_array())
            throw ContentError({file, "", "", ""}, "a scene file is {\"scene\": name, \"objects\": [...]}");
        for (const auto& j : scene["objects"]) {
            Object& o = build_object(st, j, nullptr, file, "", nullptr, 0);
            st.roots.push_back(&o);
        }
        set_fields(st);
    } catch (const ContentError&) {
        // All or nothing: the objects never had a hook and go at the end of the frame.
        for (Object* o : st.created) engine_.destroy(*o);
        throw;
    }
    return st.roots;
}

// Wraps the name in a one-key instance and sends it through build_object, so a prefab made at run
// time follows the same rules as one placed in a scene. Inactive instances inside it are built
// too, and a bad prefab throws ContentError to the caller.
Object& ContentLoader::instantiate(const std::string& prefab, Object* parent) {
    BuildState st;
    Object* made = nullptr;
    {
        // The inner scope closes the batch before the object is handed back.
        CreationBatch batch(engine_);
        try {
            Json j = {{"prefab", prefab}};
            made = &build_object(st, j, parent, "<runtime>", "", nullptr, 0);
            set_fields(st);
        } catch (const ContentError&) {
            for (Object* o : st.created) engine_.destroy(*o);
            throw;
        }
    }
    return *made;
}

SceneEntry ContentLoader::scene_entry(std::string name, std::string relative) {
    SceneEntry e;
    e.name = std::move(name);
    // Both callbacks hold a plain pointer to this loader, so the loader must outlive any use of
    // the entry.
    e.prepare = [this, relative]() -> std::shared_ptr<const void> {
        try {
            return prepare_scene(relative);
        } catch (const ContentError& err) {
            spdlog::error("{}", err.what());
            return nullptr;
        }
    };
    e.build = [this, relative](Engine&, const void* prepared) {
        try {
            // A null document means that prepare failed and logged. The scene is then read once
            // more here, and a second failure is logged as a scene that was not loaded.
            if (prepared)
                build_scene(relative, *static_cast<const Json*>(prepared));
            else
                build_scene(relative);
        } catch (const ContentError& err) {
            spdlog::error("scene not loaded: {}", err.what());
        }
    };
    return e;
}

// Paths come back relative to the content root, such as "scenes/menu.json", ready to pass to
// build_scene. A missing folder gives an empty list, and the sort is needed because directory
// iteration has no fixed order.
std::vector<std::string> ContentLoader::scene_files() const {
    std::vector<std::string> out;
    const auto dir = root_ / "scenes";
    if (!std::filesystem::exists(dir)) return out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
        if (e.is_regular_file() && e.path().extension() == ".json")
            out.push_back(std::filesystem::relative(e.path(), root_).string());
    std::sort(out.begin(), out.end());
    return out;
}

namespace {

// An object's own keys go through the same codecs as component fields, so a value is checked, and
// a mistake worded, the same way wherever it stands ("object /A: field tag: expected a string").
template <class T>
T read_key(const Json& j, ContentLocation w, std::string_view key) {
    T v{};
    // The context has no resolvers, so this suits plain values and not fields that refer to
    // objects.
    FieldContext ctx;
    w.field = std::string(key);
    try {
        FieldCodec<T>::read(v, j, ctx);
    } catch (const FieldError& e) {
        throw ContentError(w, e.what());
    }
    return v;
}

// Position, euler and scale also take one number for all three axes.
Vec3 read_axes(const Json& j, const ContentLocation& w, std::string_view key) {
    if (j.is_number()) return Vec3(read_key<float>(j, w, key));
    return read_key<Vec3>(j, w, key);
}

// The keys of an object itself, in the order they are applied: a rotation given as a quaternion
// wins over euler angles.
const char* const k_property_keys[] = {"tag", "layer", "active", "position", "euler", "rotation", "scale"};

}  // namespace

// First pass for one object and everything below it. It takes one of three ways: a deferred
// instance gets a bare object and a callback, a prefab instance builds the prefab's document and
// then lays its own keys over the result, and a plain object is created directly. Component fields
// are only queued in st.pending. A non-null into is an existing object to fill instead of creating
// one.
Object& ContentLoader::build_object(BuildState& st, const Json& j, Object* parent, const std::string& file,
                                    const std::string& parent_path, Object* file_root, int depth, bool prefab_top,
                                    Object* into) {
    // Stands in for the name in messages until the real one is known; an unnamed prefab instance
    // under "/A" is reported as "/A/?".
    std::string guess = "?";
    if (j.is_object() && j.contains("name") && j["name"].is_string()) guess = j["name"].get<std::string>();
    ContentLocation where{file, parent_path + "/" + guess, "", ""};
    if (!j.is_object()) throw ContentError(where, "an object must be a JSON object, found " + json_preview(j));
    // Expanding a prefab uses a level as well: an instance at depth 3 builds the prefab's root at
    // depth 4. Depth 64 is still accepted and 65 is refused.
    if (depth > 64) throw ContentError(where, "objects nested more than 64 deep");
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (is_comment_key(it.key())) continue;
        if (std::find(std::begin(k_object_keys), std::end(k_object_keys), it.key()) == std::end(k_object_keys))
            throw ContentError(where, "unknown key \"" + it.key() + "\"");
    }

    Object* obj = nullptr;
    std::string path;
    // Content being built into an existing object must not be deferred again, although its JSON
    // still says inactive.
    const bool defer = !into && !st.defer_in.empty() && file == st.defer_in && is_deferrable(j);
    if (defer) {
        // The instance's own object now, with the properties the scene gives it; the prefab and
        // whatever the instance adds or overrides come when it is built (build_deferred).
        const std::string name = j["name"].get<std::string>();
        // A '/' in a name would be taken as a separator when paths are looked up.
        if (name.find('/') != std::string::npos || name.find('#') != std::string::npos)
            throw ContentError(where, "object names may not contain '/' or '#'");
        // The prefab file is not opened here, so a missing or broken prefab shows up only when the
        // content is built.
        obj = &engine_.create_object(name, parent);
        path = parent_path + "/" + name;
    } else if (auto pf = j.find("prefab"); pf != j.end()) {
        if (!pf->is_string()) throw ContentError(where, "\"prefab\" must be a prefab name such as \"props/barrel\"");
        const std::string name = pf->get<std::string>();
        const std::string pfile = normalise("prefabs/" + name);
        // Checked before the file is read: while b is expanded inside a, the stack is [a, b], and
        // another a below it is refused. The same prefab used twice side by side is fine, because
        // its name is popped after each use.
        if (std::find(st.prefab_stack.begin(), st.prefab_stack.end(), name) != st.prefab_stack.end())
            throw ContentError(where, "prefab \"" + name + "\" contains itself");
        std::shared_ptr<const Json> doc;
        try {
            doc = read("prefabs/" + name);
        } catch (const ContentError& e) {
            // Uses the bare detail because the location is replaced by the object that asked for
            // the prefab.
            throw ContentError(where, "prefab \"" + name + "\": " + e.detail());
        }
        // Pending entries will point into this document, and the cache may replace its own copy
        // before set_fields runs.
        st.keep.push_back(doc);
        st.prefab_stack.push_back(name);
        // The parent path starts empty, so messages from inside the prefab name its own file and a
        // path from its own root. Passing into on lets the prefab's root fill the object that
        // already exists.
        obj = &build_object(st, *doc, parent, pfile, "", nullptr, depth + 1, /*prefab_top=*/true, into);
        st.prefab_stack.pop_back();
        path = parent_path + "/" + obj->name();
    } else {
        if (!j.contains("name") || !j["name"].is_string() || j["name"].get<std::string>().empty())
            throw ContentError(where, "every object needs a \"name\"");
        const std::string name = j["name"].get<std::string>();
        if (name.find('/') != std::string::npos || name.find('#') != std::string::npos)
            throw ContentError(where, "object names may not contain '/' or '#'");
        path = parent_path + "/" + name;
        obj = into ? into : &engine_.create_object(name, parent);
        if (!parent && !into) st.created.push_back(obj);
    }
    // Catches deferred instances, which have not been listed yet. A prefab's root was already
    // listed by the inner call, and the search keeps it from being listed, and later destroyed,
    // twice.
    if (parent == nullptr && !into && std::find(st.created.begin(), st.created.end(), obj) == st.created.end())
        st.created.push_back(obj);
    // A prefab file's own root is the root its "/..." paths start from; an instance's own
    // components, children and overrides belong to the file that places it.
    Object* own_root = prefab_top ? obj : file_root;
    where.object = path;

    // Instance (or plain) properties.
    if (auto it = j.find("name"); it != j.end() && j.contains("prefab")) {
        // The prefab was built under its own root's name; the instance's name replaces it now, and
        // the path follows so that later messages show the new name.
        if (!it->is_string()) throw ContentError(where, "\"name\" must be a string");
        obj->set_name(it->get<std::string>());
        path = parent_path + "/" + obj->name();
        where.object = path;
    }
    // Follows the table's order, not the file's. For a prefab instance the inner call has already
    // applied the prefab's values, so those given here replace them.
    for (const char* key : k_property_keys) {
        // Content built on activation keeps the active flag it is being activated with.
        if (obj == into && std::string_view(key) == "active") continue;
        if (auto it = j.find(key); it != j.end()) apply_object_key(*obj, key, *it, where);
    }

    if (defer) {
        // A copy, because the scene document may be gone by the time the callback runs.
        auto instance = std::make_shared<const Json>(j);
        engine_.defer_content(*obj, [alive = alive_, content = root_, instance, file, parent_path](Object& root) {
            if (alive->loader) {
                alive->loader->build_deferred(root, *instance, file, parent_path);
            } else {
                // The temporary loader has the same content root but an empty cache, so it reads
                // the prefabs from disk again.
                ContentLoader own(root.engine(), content);
                own.build_deferred(root, *instance, file, parent_path);
            }
        });
        return *obj;
    }

    if (auto it = j.find("components"); it != j.end()) {
        if (!it->is_array()) throw ContentError(where, "\"components\" must be a list");
        for (const auto& cj : *it) {
            ContentLocation cw = where;
            if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string())
                throw ContentError(cw, "a component is {\"type\": \"Name\", fields...}");
            const std::string type_name = cj["type"].get<std::string>();
            cw.component = type_name;
            // The registered type supplies both the factory used here and the field list that
            // set_fields checks names against.
            const ComponentType* type = engine_.types().find(type_name);
            if (!type) throw ContentError(cw, "unknown component type");
            if (!type->create) throw ContentError(cw, "this component type cannot be created from content");
            auto comp = type->create();
            if (auto en = cj.find("enabled"); en != cj.end()) {
                if (!en->is_boolean()) throw ContentError(cw, "\"enabled\" must be true or false");
                comp->set_enabled(en->get<bool>());
            }
            Component& added = obj->add_component(std::move(comp), type);
            // The entry points at the component's JSON inside the document. Its fields wait
            // because they may refer to objects that come later in the file.
            st.pending.push_back(Pending{&added, type, &cj, cw, own_root});
        }
    }
    if (auto it = j.find("children"); it != j.end()) {
        if (!it->is_array()) throw ContentError(where, "\"children\" must be a list");
        // Children get own_root, so inside a prefab their "/..." paths start at the prefab's root,
        // while children added by an instance keep the root of the file that places it.
        for (const auto& cj : *it) build_object(st, cj, obj, file, path, own_root, depth + 1);
    }
    // Comes last for two reasons: override paths can reach everything built above, and override
    // fields are queued after the prefab's own. Since set_fields works through the queue in order,
    // the override's value is the one that stays; with nested prefabs the outermost wins.
    if (auto it = j.find("overrides"); it != j.end()) {
        if (!j.contains("prefab")) throw ContentError(where, "\"overrides\" only apply to prefab instances");
        apply_overrides(st, *it, *obj, file, path);
    }
    return *obj;
}

// Sets one property on the object. Keys it does not know are passed over silently, so callers
// check them first.
void ContentLoader::apply_object_key(Object& obj, std::string_view key, const Json& value,
                                     const ContentLocation& where) const {
    if (key == "tag") {
        obj.set_tag(read_key<std::string>(value, where, key));
    } else if (key == "layer") {
        // A layer by number or by the name config/physics.json gives it.
        const int layer =
            value.is_string() ? engine_.layer_index(value.get<std::string>()) : read_key<int>(value, where, key);
        // Covers both a number outside 0 to 31 and a negative index from the name lookup.
        if (layer < 0 || layer > 31) throw ContentError(where, "unknown layer " + json_preview(value));
        obj.set_layer(layer);
    } else if (key == "active") {
        obj.set_active(read_key<bool>(value, where, key));
    } else if (key == "position") {
        obj.set_local_position(read_axes(value, where, key));
    } else if (key == "euler") {
        obj.set_local_euler(read_axes(value, where, key));
    } else if (key == "rotation") {
        obj.set_local_rotation(read_key<Quat>(value, where, key));
    } else if (key == "scale") {
        obj.set_local_scale(read_axes(value, where, key));
    }
}

// {"path": "Child/Sub", "active": false, "component": "Type", "fields": {...}}, relative to the instance.
void ContentLoader::apply_overrides(BuildState& st, const Json& overrides, Object& instance, const std::string& file,
                                    const std::string& in_path) {
    ContentLocation where{file, in_path, "", ""};
    if (!overrides.is_array()) throw ContentError(where, "\"overrides\" must be a list");
    for (const auto& o : overrides) {
        if (!o.is_object()) throw ContentError(where, "an override must be a JSON object");
        const std::string rel = o.value("path", std::string());
        // Without a path the override applies to the instance's own root.
        Object* target = rel.empty() ? &instance : instance.find_descendant(rel);
        ContentLocation w = where;
        w.object = in_path + (rel.empty() ? "" : "/" + rel);
        if (!target) throw ContentError(w, "override: no object at \"" + rel + "\" in the prefab");
        // Properties take effect at once, while "fields" is only queued below. Keys outside the
        // accepted set end in an error, "layer" and "rotation" among them; a turn is overridden
        // with "euler".
        for (auto it = o.begin(); it != o.end(); ++it) {
            const std::string& k = it.key();
            if (k == "path" || k == "component" || k == "fields" || is_comment_key(k)) continue;
            if (k == "active" || k == "position" || k == "euler" || k == "scale" || k == "tag") {
                apply_object_key(*target, k, *it, w);
            } else if (k == "name") {
                // The new name holds immediately, so later overrides in the same list must use it
                // in their paths.
                target->set_name(read_key<std::string>(*it, w, "name"));
            } else {
                throw ContentError(w, "override: unknown or mistyped key \"" + k + "\"");
            }
        }
        if (o.contains("fields")) {
            if (!o.contains("component") || !o["component"].is_string())
                throw ContentError(w, "override: \"fields\" needs \"component\"");
            w.component = o["component"].get<std::string>();
            Component* c = target->get_component_by_type_name(w.component);
            // A component without type information is refused too, since set_fields finds fields
            // through its type.
            if (!c || !c->type()) throw ContentError(w, "override: the object has no such component");
            if (!o["fields"].is_object()) throw ContentError(w, "override: \"fields\" must be a JSON object");
            st.pending.push_back(Pending{c, c->type(), &o["fields"], w, nullptr});
        }
    }
}

// Fills the bare object that build_object left behind, using the saved instance JSON. Errors are
// logged here and not passed on to whoever triggered the build.
void ContentLoader::build_deferred(Object& root, const Json& instance, const std::string& file,
                                   const std::string& parent_path) {
    // A fresh state has no scene roots, so "/Root/..." paths that belong to the scene are looked
    // up among the engine's objects instead.
    BuildState st;
    // The root may already have children and components that did not come from this content. The
    // counts mark where the new ones begin, so a failed build removes only those.
    const size_t kids_before = root.children().size();
    const size_t components_before = root.components().size();
    CreationBatch batch(engine_);
    try {
        build_object(st, instance, root.parent(), file, parent_path, nullptr, 0, /*prefab_top=*/false, &root);
        // References that resolve_later handed out for this root are claimed after its objects
        // exist and before their fields are set.
        engine_.claim_references(root);
        set_fields(st);
    } catch (const ContentError& e) {
        // As with a scene: what was made goes before any hook ran, and the root stays empty.
        spdlog::error("{}", e.what());
        // Copied first, so that destroying a child cannot disturb the list being walked.
        const std::vector<Object*> kids(root.children().begin() + static_cast<std::ptrdiff_t>(kids_before),
                                        root.children().end());
        for (Object* k : kids) engine_.destroy(*k);
        for (size_t i = components_before; i < root.components().size(); ++i) engine_.destroy(*root.components()[i]);
    }
}

// Follows a path as resolve does, but stops at the first object whose content is still deferred
// and returns a reference that waits for the rest. For "/Levels/City/Spawn/Left" with City
// deferred, that is a reference into City for "Spawn/Left". Null means there is nothing to wait
// for.
std::shared_ptr<ObjectLife> ContentLoader::resolve_later(const BuildState& st, const Object& self, Object* file_root,
                                                         std::string_view path, const ContentLocation& where) const {
    if (path.empty() || engine_.deferred_part_count() == 0) return nullptr;
    const Object* cur = &self;
    std::string_view rest = path;
    if (path.front() == '/') {
        rest = path.substr(1);
        if (file_root) {
            cur = file_root;
        } else {
            const size_t slash = rest.find('/');
            // A root's name alone points at the root itself and not at anything inside it.
            if (slash == std::string_view::npos) return nullptr;
            const std::string_view first = rest.substr(0, slash);
            cur = nullptr;
            // This build's own roots come before those already in the engine, the same order as in
            // resolve, so that a scene prefers its own objects.
            for (Object* r : st.roots)
                if (r->name() == first) {
                    cur = r;
                    break;
                }
            if (!cur)
                for (Object* r : engine_.roots())
                    if (r->name() == first && !r->is_destroyed()) {
                        cur = r;
                        break;
                    }
            if (!cur) return nullptr;
            rest = rest.substr(slash + 1);
        }
    }
    while (!rest.empty()) {
        const size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        const std::string_view after = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        // Empty parts and "." are skipped, so "A//B" and "A/./B" both mean "A/B".
        if (part.empty() || part == ".") {
            rest = after;
            continue;
        }
        if (cur->content_deferred()) {
            // The rest names objects not built yet: a reference that waits for them, unless the
            // path climbs back out, which only the built tree can answer.
            std::string inside;
            for (std::string_view r = rest; !r.empty();) {
                const size_t s = r.find('/');
                const std::string_view p = r.substr(0, s);
                if (p == "..") return nullptr;
                if (!p.empty() && p != ".") inside += (inside.empty() ? "" : "/") + std::string(p);
                r = s == std::string_view::npos ? std::string_view() : r.substr(s + 1);
            }
            if (inside.empty()) return nullptr;
            // The cast is needed because the walk starts from a const object. The location text
            // lets the waiting reference be traced to the field that asked for it.
            return engine_.reference_into(const_cast<Object&>(*cur), inside, describe(where));
        }
        // Climbing above a root gives null, which ends the search on the next line.
        cur = part == ".." ? cur->parent() : cur->find_child(part);
        if (!cur) return nullptr;
        rest = after;
    }
    return nullptr;
}

// Finds an object that exists now, or null. A path without a leading '/' starts at the object
// holding the component. With a file_root the search stays inside that prefab, and "/" alone means
// its root.
Object* ContentLoader::resolve(const BuildState& st, const Object& self, Object* file_root,
                               std::string_view path) const {
    if (path.empty()) return nullptr;
    if (path.front() != '/') return self.find_descendant(path);
    std::string_view rest = path.substr(1);
    if (file_root) return rest.empty() ? file_root : file_root->find_descendant(rest);
    const size_t slash = rest.find('/');
    const std::string_view first = rest.substr(0, slash);
    for (Object* r : st.roots) {
        if (r->name() != first) continue;
        if (slash == std::string_view::npos) return r;
        // Roots may share a name: if the first match lacks the rest of the path, the next one is
        // tried.
        if (Object* o = r->find_descendant(rest.substr(slash + 1))) return o;
    }
    // Long-lived objects of earlier scenes can be referenced too.
    return engine_.find_by_path(path);
}

// Second pass, run when every object of the build exists. Entries are handled in the order they
// were queued, which is what lets overrides win, and the first bad field ends the build with a
// ContentError.
void ContentLoader::set_fields(BuildState& st) {
    for (const Pending& p : st.pending) {
        FieldContext ctx;
        ctx.self = &p.component->object();
        ctx.types = &engine_.types();
        // The resolvers refer to locals of this loop, so they are valid only while this entry's
        // fields are being read.
        ctx.resolve = [&](std::string_view path) { return resolve(st, *ctx.self, p.file_root, path); };
        ctx.resolve_id = [this](uint64_t id) { return engine_.find_by_id(id); };
        // Declared outside the key loop because resolve_later refers to it: at the time of a call
        // it holds the location of the field being read.
        ContentLocation w;
        ctx.resolve_later = [&](std::string_view path) { return resolve_later(st, *ctx.self, p.file_root, path, w); };
        for (auto it = p.fields->begin(); it != p.fields->end(); ++it) {
            const std::string& key = it.key();
            // The type and the enabled flag were already used when the component was created.
            if (key == "type" || key == "enabled" || is_comment_key(key)) continue;
            w = p.where;
            w.field = key;
            const FieldInfo* f = p.type->find_field(key);
            if (!f) {
                std::string known;
                // Lists what the type does accept, so a misspelt "mas" might be answered with
                // "unknown field (fields: mass, drag)".
                for (const FieldInfo* x : p.type->all_fields()) known += (known.empty() ? "" : ", ") + x->name;
                throw ContentError(w, "unknown field (fields: " + (known.empty() ? std::string("none") : known) + ")");
            }
            // Errors from the codec and from the JSON library both become ContentError, the type
            // that the callers catch to undo a failed build.
            try {
                f->read(p.component, it.value(), ctx);
            } catch (const FieldError& e) {
                throw ContentError(w, e.what());
            } catch (const Json::exception& e) {
                throw ContentError(w, e.what());
            }
        }
    }
}

}  // namespace engine::io
