// Fuzzes the scene loader: any bytes as a scene file must load or fail with a content error.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/engine.h"
#include "engine/io/content_loader.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("hr_scene_fuzz_" + std::to_string(::getpid()));
        std::filesystem::create_directories(d / "prefabs");
        std::ofstream(d / "prefabs" / "p.json") << R"({"name": "P", "children": [{"name": "C"}]})";
        return d;
    }();
    std::ofstream(dir / "scene.json", std::ios::binary).write(reinterpret_cast<const char*>(data),
                                                              static_cast<std::streamsize>(size));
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
        loader.build_scene("scene.json");
    } catch (const engine::io::ContentError&) {
    }
    for (auto* p : eng.find_components<Probe>(true)) p->on_event.invoke();
    eng.run_headless_frame();
    return 0;
}
