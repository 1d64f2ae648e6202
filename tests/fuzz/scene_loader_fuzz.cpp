// Fuzzes the scene loader: any bytes as a scene file (or, by the first byte, as a prefab the scene
// places, or as any JSON document) must load or fail with a content error, however deep they nest.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "engine/core/engine.h"
#include "engine/io/content_loader.h"
#include "engine/io/json_file.h"

namespace {

class Probe : public engine::Component {
public:
    int n = 0;
    float f = 0;
    std::string s;
    engine::ObjectRef ref;
    std::vector<engine::ObjectRef> refs;
    engine::EventList on_event;
    void poke() {}
    void poke_int(int) {}
};

void write_file(const std::filesystem::path& file, std::string_view bytes) {
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// What readers do with a parsed value, each recursive over it: copy, compare, print, preview.
void handle_json(std::string_view text) {
    for (bool comments : {false, true}) {
        try {
            const engine::io::Json value = engine::io::parse_json(text, {comments});
            const engine::io::Json copy = value;
            if (copy != value) std::abort();  // JSON text holds no NaN, the one value unequal to itself
            (void)value.dump(-1, ' ', false, engine::io::Json::error_handler_t::replace);
            if (engine::io::json_preview(value).size() > 60) std::abort();
        } catch (const engine::io::JsonError&) {
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("hr_scene_fuzz_" + std::to_string(::getpid()));
        std::filesystem::create_directories(d / "prefabs");
        std::ofstream(d / "prefabs" / "p.json") << R"({"name": "P", "children": [{"name": "C"}]})";
        return d;
    }();
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (!input.empty() && input[0] == 'J') {
        handle_json(input.substr(1));
        return 0;
    }
    if (!input.empty() && input[0] == 'P') {
        write_file(dir / "prefabs" / "fz.json", input.substr(1));
        write_file(dir / "scene.json", R"({"scene": "S", "objects": [{"prefab": "fz"},
            {"prefab": "fz", "name": "B", "overrides": [{"path": "", "active": false}]}]})");
    } else {
        write_file(dir / "scene.json", input);
    }
    engine::Engine eng;
    eng.types()
        .add<Probe>("Probe")
        .field("n", &Probe::n)
        .field("f", &Probe::f)
        .field("s", &Probe::s)
        .field("ref", &Probe::ref)
        .field("refs", &Probe::refs)
        .field("on_event", &Probe::on_event)
        .method("poke", &Probe::poke)
        .method("poke_int", &Probe::poke_int);
    engine::io::ContentLoader loader(eng, dir);
    try {
        // The scene load's look-ahead over every prefab, then the build.
        loader.prepare_scene("scene.json");
        loader.build_scene("scene.json");
    } catch (const engine::io::ContentError&) {
    }
    for (auto* p : eng.find_components<Probe>(true)) p->on_event.invoke();
    eng.run_headless_frame();
    return 0;
}
