// A small engine with an animated object, children to pose and a component that records clip events.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/anim/clip_library.h"
#include "engine/anim/register.h"
#include "engine/core/engine.h"

namespace hrtest {

// Receives the methods clips call by name.
class EventSink : public engine::Component {
public:
    std::vector<std::string> calls;
    std::vector<double> times;
    engine::anim::Animator* switch_on_hit = nullptr;  // plays "b" from inside an event when set

    void note(const std::string& what) {
        calls.push_back(what);
        times.push_back(time().time);
    }
    void Throwing() { note("Throwing"); }
    void hit(int n) {
        note("hit " + std::to_string(n));
        if (switch_on_hit) switch_on_hit->play("b");
    }
    void say(std::string s) { note("say " + s); }
    void scale(float f) { note("scale " + std::to_string(static_cast<int>(f * 10.0f))); }
};

class AnimFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::anim::register_anim_types(eng.types());
        eng.types()
            .add<EventSink>("EventSink")
            .method("Throwing", &EventSink::Throwing)
            .method("hit", &EventSink::hit)
            .method("say", &EventSink::say)
            .method("scale", &EventSink::scale);
        root = &eng.create_object("Figure");
        arm = &eng.create_object("ArmL", &eng.create_object("Body", root));
        sink = &root->add_component<EventSink>();
        animator = &root->add_component<engine::anim::Animator>();
    }

    // Adds clip files and one controller (given as JSON text) and starts the animator on it.
    void use(const std::string& clips_json, const std::string& controller_json) {
        lib->add_clips(nlohmann::json::parse(clips_json), "test_clips.json");
        lib->add_controller(nlohmann::json::parse(controller_json), "test", "test_controller.json");
        animator->set_controller(lib->controller("test"), lib);
    }
    void run_seconds(double seconds, double fps = 60.0) {
        const int frames = static_cast<int>(std::lround(seconds * fps));
        for (int i = 0; i < frames; ++i) eng.run_frame(1.0 / fps);
    }

    engine::Engine eng;
    std::shared_ptr<engine::anim::ClipLibrary> lib = std::make_shared<engine::anim::ClipLibrary>();
    engine::Object* root = nullptr;
    engine::Object* arm = nullptr;
    EventSink* sink = nullptr;
    engine::anim::Animator* animator = nullptr;
};

// Two constant poses, "at0" (x = 0) and "at10" (x = 10), and a one-second slide from 0 to 10.
inline const char* k_pose_clips = R"({"clips": [
  {"name": "at0", "length": 1, "loop": true, "tracks": [{"property": "position", "keys": [[0, [0, 0, 0]]]}]},
  {"name": "at10", "length": 1, "loop": true, "tracks": [{"property": "position", "keys": [[0, [10, 0, 0]]]}]},
  {"name": "slide", "tracks": [{"property": "position", "keys": [[0, [0, 0, 0]], [1, [10, 0, 0]]]}]}
]})";

}  // namespace hrtest
