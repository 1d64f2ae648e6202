// The exact end state of each level's autopilot run, to check that a change meant only to make the
// game faster leaves every run as it was: the run summary, its figures to the last bit, and a hash
// of every object's world pose, active flag and name when the run ended.
//   build/release/bench/game/autopilot_fingerprint [LEVEL...]   (no level: all thirty)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/autopilot_run.h"
#include "app/game_app.h"
#include "engine/core/engine.h"

namespace {

struct Fnv {
    uint64_t h = 1469598103934665603ull;
    void bytes(const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    template <class T>
    void value(const T& v) {
        bytes(&v, sizeof v);
    }
};

void hash_tree(const engine::Object& o, Fnv& f) {
    f.bytes(o.name().data(), o.name().size());
    const engine::Vec3 p = o.position();
    const engine::Quat q = o.rotation();
    f.value(p.x), f.value(p.y), f.value(p.z);
    f.value(q.w), f.value(q.x), f.value(q.y), f.value(q.z);
    f.value(o.active_in_hierarchy());
    for (const engine::Object* c : o.children()) hash_tree(*c, f);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> levels;
    for (int i = 1; i < argc; ++i) levels.push_back(std::atoi(argv[i]));
    if (levels.empty())
        for (int n = 1; n <= 30; ++n) levels.push_back(n);
    for (int level : levels) {
        app::GameApp game(app::AppOptions::headless_run(HR_CONTENT_DIR));
        const app::AutopilotReport r = app::run_autopilot(game, level, 600.0);
        Fnv f;
        for (const engine::Object* root : game.engine().roots()) hash_tree(*root, f);
        std::printf("%s\n  exact: seconds %a intro %a health %a objects %zu poses %016llx\n", app::describe(r).c_str(),
                    r.seconds, r.intro_seconds, static_cast<double>(r.health), game.engine().object_count(),
                    static_cast<unsigned long long>(f.h));
    }
    return 0;
}
