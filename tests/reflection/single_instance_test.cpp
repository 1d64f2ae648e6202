// The single-instance helper: a scene-bound instance empties with its object; a long-lived one
// survives loads and a later duplicate destroys its own object.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/single_instance.h"

namespace {

class LevelBoard : public engine::Component {
public:
    // Static, so the instance is shared by every test in the program and the fixture has to clear
    // it.
    static inline engine::SingleInstance<LevelBoard> instance;
    void on_create() override { instance.set(*this); }
};

class AdsKeeper : public engine::Component {
public:
    static inline engine::SingleInstance<AdsKeeper> Instance;
    bool kept = false;
    // Keeps the result of the claim, which the tests expect to be true for the keeper that becomes
    // the instance.
    void on_create() override { kept = Instance.set_long_lived(*this); }
};

struct SingleInstances : ::testing::Test {
    void SetUp() override {
        // The instances are static while the engine belongs to one test, so they are emptied here
        // and again in TearDown, which runs before the engine member is destroyed.
        LevelBoard::instance = {};
        AdsKeeper::Instance = {};
        auto scene = [](bool board, bool keeper) {
            // Captures by value because the builder is called long after scene() has returned and
            // its parameters are gone.
            return [board, keeper](engine::Engine& e, const void*) {
                if (board) e.create_object("board").add_component<LevelBoard>();
                if (keeper) e.create_object("keeper").add_component<AdsKeeper>();
            };
        };
        // Tests load by position: 0 has a keeper, 1 a board, 2 neither, 3 both.
        engine.set_build_list({{"Start", nullptr, scene(false, true)},
                               {"MainMenu", nullptr, scene(true, false)},
                               {"Between", nullptr, scene(false, false)},
                               {"GamePlay", nullptr, scene(true, true)}});
    }
    void TearDown() override {
        LevelBoard::instance = {};
        AdsKeeper::Instance = {};
    }
    // Looks at root objects only, adding one for each whose name matches.
    int count(std::string_view name) {
        int n = 0;
        for (engine::Object* r : engine.roots()) n += r->name() == name;
        return n;
    }
    // Runs two frames after asking for the load, so that the switch and any deferred destruction
    // are finished before a test looks.
    void load(int index) {
        engine.load_scene(index);
        engine.run_headless_frame();
        engine.run_headless_frame();
    }
    engine::Engine engine;
};

TEST_F(SingleInstances, SceneBoundInstanceGoesWithItsScene) {
    engine.load_scene_now(1);
    LevelBoard* first = LevelBoard::instance;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(&first->object(), engine.find_by_name("board"));
    load(2);
    EXPECT_EQ(LevelBoard::instance.get(), nullptr) << "nothing reaches the old scene's board";
    load(1);
    EXPECT_NE(LevelBoard::instance.get(), nullptr) << "the new scene's board is the instance";

    // The pointer must still be set straight after this call and empty only once a frame has run.
    engine.destroy(*engine.find_by_name("board"));
    EXPECT_NE(LevelBoard::instance.get(), nullptr) << "destruction is deferred to the end of the frame";
    engine.run_headless_frame();
    EXPECT_EQ(LevelBoard::instance.get(), nullptr);
}

TEST_F(SingleInstances, LongLivedInstanceSurvivesAndDuplicatesGo) {
    engine.load_scene_now(0);
    AdsKeeper* first = AdsKeeper::Instance;
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->kept);
    load(1);
    EXPECT_EQ(AdsKeeper::Instance.get(), first) << "kept across the load";
    // Each of these loads creates another keeper while the first still holds the instance, so the
    // counts below must come back to one keeper.
    load(0);  // the start scene again: its keeper is a duplicate
    load(3);  // and so is the gameplay scene's
    EXPECT_EQ(AdsKeeper::Instance.get(), first);
    EXPECT_EQ(count("keeper"), 1);
    EXPECT_EQ(count("board"), 1) << "the duplicate takes only its own object with it";

    // Destroying the holder itself empties the instance, which lets the keeper made by the next
    // load claim it.
    engine.destroy(first->object());
    engine.run_headless_frame();
    EXPECT_EQ(AdsKeeper::Instance.get(), nullptr);
    load(0);
    ASSERT_NE(AdsKeeper::Instance.get(), nullptr) << "once the first is gone, the next one takes over";
    EXPECT_TRUE(AdsKeeper::Instance->kept);
}

}  // namespace
