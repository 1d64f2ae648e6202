// Every shipped scene and prefab loads with the game's own types: a content mistake fails here,
// naming file, object, component and field, rather than in a player's hands.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/game_app.h"
#include "engine/core/log.h"
#include "engine/fx/particle_system.h"
#include "engine/io/content_error.h"

namespace {

app::AppOptions options() {
    return app::AppOptions::headless_run(HR_CONTENT_DIR);
}

// Takes the captured lines and keeps those that begin with a failing level; rfind with position 0
// matches at the start of the line and nowhere else.
std::vector<std::string> errors_logged() {
    std::vector<std::string> out;
    for (auto& line : engine::take_captured_log())
        if (line.rfind("error", 0) == 0 || line.rfind("critical", 0) == 0) out.push_back(line);
    return out;
}

TEST(ShippedContent, EveryBuildListSceneLoadsAndRunsWithoutErrors) {
    app::GameApp game(options());
    engine::set_log_capture(true);
    const auto& list = game.config().at("build_list");
    // Fatal, because the loop below indexes four entries whatever the size.
    ASSERT_EQ(list.size(), 4u) << "the build list holds exactly the four scenes";
    for (int index = 0; index < 4; ++index) {
        SCOPED_TRACE(list[index].dump());
        const std::string file = list[index].at("file").get<std::string>();
        try {
            (void)game.loader().prepare_scene(file);
        } catch (const engine::io::ContentError& e) {
            ADD_FAILURE() << e.what();
            // A scene that cannot be prepared is reported once and not loaded, and the remaining
            // scenes still get their turn.
            continue;
        }
        // The result is dropped on purpose: lines logged before this point must not count against
        // the load and run that follow.
        errors_logged();
        game.engine().load_scene_now(index);
        EXPECT_EQ(game.engine().active_scene_index(), index);
        game.run_frames(30);
        for (const auto& e : errors_logged()) ADD_FAILURE() << e;
    }
    engine::set_log_capture(false);
}

TEST(ShippedContent, EveryPrefabInstantiates) {
    app::GameApp game(options());
    const std::filesystem::path prefabs = std::filesystem::path(HR_CONTENT_DIR) / "prefabs";
    int count = 0;
    for (const auto& f : std::filesystem::recursive_directory_iterator(prefabs)) {
        if (!f.is_regular_file() || f.path().extension() != ".json") continue;
        std::string name = std::filesystem::relative(f.path(), prefabs).replace_extension().generic_string();
        SCOPED_TRACE(name);
        try {
            engine::Object& o = game.loader().instantiate(name);
            // An effect with no preset draws the engine's bare default, a lasting plume of big
            // white discs: every shipped one starts from a named look.
            for (const auto* ps : o.get_components_in_children<engine::fx::ParticleSystem>(true))
                EXPECT_FALSE(ps->settings.preset.empty()) << ps->object().name() << ": its effect names no preset";
            game.engine().destroy(o);
            game.frame();
            ++count;
        } catch (const engine::io::ContentError& e) {
            ADD_FAILURE() << e.what();
        }
    }
    EXPECT_GT(count, 0);
}

}  // namespace
