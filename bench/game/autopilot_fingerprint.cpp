// The exact end state of each level's autopilot run, to check that a change meant only to make the
// game faster leaves every run as it was: the run summary, its figures to the last bit, and a hash
// of the world pose, active flag and name of every object the run could have touched when it ended.
// A subtree that was never active (a level not played, a panel never shown) counts by its root
// only: it holds what content put there, and the game may build such parts only when they are
// first shown, so whether they exist says nothing about the run.
// With --all-built every level's content is built as the scene loads, as if the game built it all
// at once: the output must be the same as without, which shows that building only the played
// level changes nothing in the run.
//   build/release/bench/game/autopilot_fingerprint [--all-built] [LEVEL...]   (no level: all thirty)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/autopilot_run.h"
#include "app/game_app.h"
#include "engine/core/engine.h"
#include "engine/core/subsystem.h"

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

void hash_tree(const engine::Object& o, Fnv& f, size_t& count) {
    ++count;
    f.bytes(o.name().data(), o.name().size());
    const engine::Vec3 p = o.position();
    const engine::Quat q = o.rotation();
    f.value(p.x), f.value(p.y), f.value(p.z);
    f.value(q.w), f.value(q.x), f.value(q.y), f.value(q.z);
    f.value(o.active_in_hierarchy());
    if (!o.active_in_hierarchy() && !o.has_been_active()) return;
    for (const engine::Object* c : o.children()) hash_tree(*c, f, count);
}

struct BuildEverything : engine::Subsystem {
    void scene_loaded(engine::Engine& e) override { e.build_deferred_parts(); }
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> levels;
    bool all_built = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--all-built") == 0)
            all_built = true;
        else
            levels.push_back(std::atoi(argv[i]));
    }
    if (levels.empty())
        for (int n = 1; n <= 30; ++n) levels.push_back(n);
    for (int level : levels) {
        BuildEverything everything;  // outlives the game, which calls it when it shuts down
        app::GameApp game(app::AppOptions::headless_run(HR_CONTENT_DIR));
        if (all_built) game.engine().add_subsystem(everything);
        const app::AutopilotReport r = app::run_autopilot(game, level, 600.0);
        Fnv f;
        size_t count = 0;
        for (const engine::Object* root : game.engine().roots()) hash_tree(*root, f, count);
        std::printf("%s\n  exact: seconds %a intro %a health %a objects %zu poses %016llx\n", app::describe(r).c_str(),
                    r.seconds, r.intro_seconds, static_cast<double>(r.health), count,
                    static_cast<unsigned long long>(f.h));
    }
    return 0;
}
