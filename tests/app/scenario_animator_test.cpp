// The scenario conditions on an animator read each kind of parameter, the state and its time, on
// an animator whose controller the test builds (the shipped controllers have no parameters).
#include <gtest/gtest.h>

#include "app/game_app.h"
#include "app/scenario/scenario_runner.h"
#include "engine/anim/animator.h"

namespace app {
namespace {

using Json = nlohmann::json;

// Plays a JSON scenario against an animator built in code, so that the scenario's conditions are
// tested without any content files. The script first reads the starting values, then changes the
// animator through its own methods, lets frames pass and reads it again, and last switches the
// component off.
TEST(ScenarioAnimator, ConditionsReadParametersStateAndTime) {
    AppOptions options;
    options.in_memory_store = true;
    options.quiet = true;
    GameApp game(options);
    ScenarioRunner runner(game);

    auto ctl = std::make_shared<engine::anim::AnimatorController>();
    ctl->name = "test_door";
    ctl->states = {{"closed", "", 1.0f, true}, {"open", "", 1.0f, true}};
    using engine::anim::ParamType;
    // Each type's starting value has its own place: int, then float, then bool. The zeros before
    // 1.5 and true only fill the places ahead of them.
    ctl->parameters = {{"Step", ParamType::Int, 3}, {"Speed", ParamType::Float, 0, 1.5f},
                       {"Open", ParamType::Bool, 0, 0.0f, true}, {"Knock", ParamType::Trigger}};
    engine::Object& door = game.engine().create_object("Door");
    auto& animator = door.add_component<engine::anim::Animator>();
    animator.set_controller(ctl, nullptr);

    // No transitions are set up to use the trigger, so Knock is still set after the frames. At 60
    // frames a second, 30 frames make the 0.5 expected of the time.
    const Json scenario = Json::parse(R"([
      {"expect": [{"animator_param": "/Door", "name": "Step", "is": 3},
                  {"animator_param": "/Door", "name": "Speed", "is": {"near": 1.5}},
                  {"animator_param": "/Door", "name": "Open", "is": true},
                  {"animator_param": "/Door", "name": "Knock", "is": false},
                  {"animator_state": "/Door", "is": "closed"}, {"animator_enabled": "/Door"}]},
      {"call": "/Door", "method": "set_trigger", "arg": "Knock"},
      {"call": "/Door", "method": "play", "arg": "open"},
      {"frames": 30},
      {"expect": [{"animator_param": "/Door", "name": "Knock"}, {"animator_state": "/Door", "is": "open"},
                  {"animator_time": "/Door", "is": {"near": 0.5, "within": 0.05}}]},
      {"enable": "/Door", "component": "Animator", "enabled": false},
      {"expect": {"animator_enabled": "/Door", "is": false}}
    ])");
    // A single failed condition in the script is enough to make this result nonzero.
    EXPECT_EQ(runner.run(scenario, "animator"), 0);
}

}  // namespace
}  // namespace app
