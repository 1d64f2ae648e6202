// Scene loads, long-lived objects and the single-instance rule.
#include <gtest/gtest.h>

#include "tests/core/trace_component.h"

using namespace engine;
using hrtest::Tracer;

namespace {

// The single-instance pattern: the first becomes the instance and lives on; later ones go.
class Keeper : public Component {
public:
    // Shared by all engines in the process, so the fixture resets it before and after each test;
    // otherwise a pointer from an earlier engine could carry over.
    static inline Keeper* instance = nullptr;
    void on_create() override {
        // An instance already marked as destroyed does not count, so a new keeper can take its
        // place.
        if (instance && instance != this && !instance->is_destroyed()) {
            destroy_self();
            // Leaving here keeps the duplicate from replacing the instance and from being kept
            // across loads.
            return;
        }
        instance = this;
        keep_across_loads();
    }
    void on_destroy() override {
        // A duplicate runs this hook too when it goes, and must not clear the pointer to the real
        // instance.
        if (instance == this) instance = nullptr;
    }
};

class Scenes : public ::testing::Test {
protected:
    void SetUp() override {
        hrtest::g_trace = &trace;
        hrtest::register_test_types(engine.types());
        engine.types().add<Keeper>("Keeper");
        auto scene = [](const char* label, bool with_keeper) {
            // The returned builder holds its own copies of label and with_keeper, so it can run
            // long after SetUp has returned. Only "Start" builds a keeper.
            return [label, with_keeper](Engine& e, const void*) {
                auto& t = e.create_object(label).add_component<Tracer>();
                t.label = label;
                if (with_keeper) e.create_object("keeper").add_component<Keeper>();
            };
        };
        engine.set_build_list({{"Start", nullptr, scene("start", true)},
                               {"MainMenu", nullptr, scene("menu", false)},
                               {"Between", nullptr, scene("between", false)},
                               {"GamePlay", nullptr, scene("play", false)}});
        Keeper::instance = nullptr;
    }
    void TearDown() override {
        hrtest::g_trace = nullptr;
        Keeper::instance = nullptr;
    }
    hrtest::Trace trace;
    Engine engine;
};

TEST_F(Scenes, PlainLoadTakesEffectAtTheEndOfTheFrame) {
    engine.load_scene_now(0);
    engine.run_headless_frame();
    trace.lines.clear();
    engine.load_scene("MainMenu");
    EXPECT_EQ(engine.active_scene_index(), 0) << "nothing changes before the end of the frame";
    engine.run_headless_frame();
    EXPECT_EQ(engine.active_scene_name(), "MainMenu");
    // The old scene is fully taken down before the new one is created, all within one frame.
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"start:disable", "start:destroy", "menu:create", "menu:enable"}));
    trace.lines.clear();
    engine.run_headless_frame();
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"menu:start"})) << "first start in the next frame";
}

TEST_F(Scenes, UnknownSceneIsLoggedAndIgnored) {
    engine.load_scene_now(1);
    engine.load_scene("Nowhere");
    // The build list has four scenes, so 7 is past its end.
    engine.load_scene(7);
    engine.run_headless_frame();
    EXPECT_EQ(engine.active_scene_index(), 1);
}

TEST_F(Scenes, AsyncLoadHoldsAtNinetyPercentUntilAllowed) {
    engine.load_scene_now(1);
    auto op = engine.load_scene_async("GamePlay");
    op->set_allow_activation(false);
    // Thirty frames without permission leave progress at 0.9 with the old scene still active; once
    // activation is allowed, a single frame completes the switch.
    for (int i = 0; i < 30; ++i) engine.run_headless_frame();
    EXPECT_FLOAT_EQ(op->progress(), 0.9f);
    EXPECT_FALSE(op->is_done());
    EXPECT_EQ(engine.active_scene_name(), "MainMenu");
    op->set_allow_activation(true);
    engine.run_headless_frame();
    EXPECT_TRUE(op->is_done());
    EXPECT_EQ(engine.active_scene_name(), "GamePlay");
}

TEST_F(Scenes, LongLivedObjectsSurviveAndDuplicateSingleInstanceDestroysItself) {
    engine.load_scene_now(0);
    Keeper* first = Keeper::instance;
    ASSERT_NE(first, nullptr);
    engine.load_scene(1);
    engine.run_headless_frame();
    EXPECT_EQ(Keeper::instance, first) << "the long-lived object survived the load";
    EXPECT_NE(engine.find_by_name("keeper"), nullptr);
    // Back to the start scene: its keeper is a duplicate and removes its own object.
    engine.load_scene(0);
    engine.run_headless_frame();
    // The first frame carries out the load, where the duplicate asks for its own destruction in
    // on_create; the second leaves room for that to be done before the count.
    engine.run_headless_frame();
    EXPECT_EQ(Keeper::instance, first);
    int keepers = 0;
    for (Object* r : engine.roots()) keepers += r->name() == "keeper";
    EXPECT_EQ(keepers, 1);
}

}  // namespace
