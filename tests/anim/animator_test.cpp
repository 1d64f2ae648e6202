// The animator's state machine: transitions on parameters, cross-fades, normalised time, clip
// events, and holding the pose while disabled.
#include <cmath>
#include <functional>

#include "tests/anim/anim_fixture.h"

using namespace engine;
using engine::anim::Animator;
using hrtest::AnimFixture;

namespace {

// Three separate ways lead from a to b, and one way leads back. The conditions inside one
// transition must all hold, while separate transitions are alternatives. With every parameter at
// its default (girl 0, near false, speed 1.5) the way back is already open, so a test that wants
// to stay in b must hold one of its three conditions false.
const char* k_two_state_controller = R"({
  "default_state": "a",
  "parameters": [
    {"name": "girl", "type": "int"}, {"name": "near", "type": "bool"},
    {"name": "speed", "type": "float", "default": 1.5}, {"name": "go", "type": "trigger"}],
  "states": [{"name": "a", "clip": "at0"}, {"name": "b", "clip": "at10"}],
  "transitions": [
    {"from": "a", "to": "b", "conditions": [{"parameter": "girl", "op": "equals", "value": 2}]},
    {"from": "a", "to": "b", "conditions": [{"parameter": "near", "op": "true"},
                                            {"parameter": "speed", "op": "greater", "value": 3}]},
    {"from": "a", "to": "b", "conditions": [{"parameter": "go", "op": "true"}]},
    {"from": "b", "to": "a", "conditions": [{"parameter": "girl", "op": "not_equals", "value": 2},
                                            {"parameter": "near", "op": "false"},
                                            {"parameter": "speed", "op": "less", "value": 3}]}
  ]})";

}  // namespace

using AnimatorTest = AnimFixture;

TEST_F(AnimatorTest, ParametersDriveTransitions) {
    struct Case {
        const char* what;
        std::function<void(Animator&)> set;
        const char* expected;
    };
    // Each row sets parameters before a single frame and names the state expected after it. The
    // "a" rows matter as much as the "b" rows: near alone leaves speed at 1.5, which is not
    // greater than 3, and a bool written to the int girl must not count as 2.
    const std::vector<Case> cases = {
        {"nothing set", [](Animator&) {}, "a"},
        {"int equals", [](Animator& a) { a.set_integer("girl", 2); }, "b"},
        {"int other value", [](Animator& a) { a.set_integer("girl", 3); }, "a"},
        {"bool without the float", [](Animator& a) { a.set_bool("near", true); }, "a"},
        {"bool and float greater",
         [](Animator& a) {
             a.set_bool("near", true);
             a.set_float("speed", 3.5f);
         },
         "b"},
        {"trigger", [](Animator& a) { a.set_trigger("go"); }, "b"},
        {"trigger reset before the frame",
         [](Animator& a) {
             a.set_trigger("go");
             a.reset_trigger("go");
         },
         "a"},
        {"wrong type is ignored", [](Animator& a) { a.set_bool("girl", true); }, "a"},
    };
    // The same animator serves every row, so use() has to put both state and parameters back to
    // their defaults. If near and speed survived from the "bool and float greater" row, the
    // "trigger reset" row would end in b instead of a.
    for (const Case& c : cases) {
        lib = std::make_shared<anim::ClipLibrary>();
        use(hrtest::k_pose_clips, k_two_state_controller);
        c.set(*animator);
        // Exactly one frame: in the trigger row the conditions of b -> a already hold at the
        // defaults, so a second frame would allow the state to return to a before the check.
        eng.run_headless_frame();
        EXPECT_EQ(animator->current_state(), c.expected) << c.what;
    }
}

TEST_F(AnimatorTest, TriggerIsConsumedAndParametersBringTheStateBack) {
    use(hrtest::k_pose_clips, k_two_state_controller);
    // The trigger is what opens a -> b here; near, set on the next line, cannot do it alone
    // because speed is still 1.5.
    animator->set_trigger("go");
    animator->set_bool("near", true);  // keeps b -> a shut
    run_seconds(0.1);
    EXPECT_TRUE(animator->is_in_state("b"));
    // These transitions give no fade, so the pose is wholly that of at10, not a blend with at0.
    EXPECT_NEAR(root->local_position().x, 10.0f, 1e-4f);
    // Opens b -> a: girl is 0 and speed 1.5, so near was the last condition holding it shut.
    animator->set_bool("near", false);
    run_seconds(0.1);
    // Back in a, and the trigger was used up, so it stays there.
    EXPECT_TRUE(animator->is_in_state("a"));
    // Twelve more frames give a trigger that was still set the chance to reopen a -> b.
    run_seconds(0.2);
    EXPECT_TRUE(animator->is_in_state("a"));
    EXPECT_NEAR(root->local_position().x, 0.0f, 1e-4f);
}

TEST_F(AnimatorTest, AnyStateTransitionDoesNotRestartItsTarget) {
    use(hrtest::k_pose_clips, R"({
      "parameters": [{"name": "girl", "type": "int"}],
      "states": [{"name": "idle", "clip": "at0"}, {"name": "walk", "clip": "slide", "loop": true}],
      "transitions": [{"from": "any", "to": "walk", "conditions": [{"parameter": "girl", "op": "equals", "value": 2}]}]})");
    // girl stays 2 for the whole run, so the "any" transition's condition holds on every frame,
    // even once walk is the current state.
    animator->set_integer("girl", 2);
    run_seconds(0.5);
    EXPECT_TRUE(animator->is_in_state("walk"));
    // Of the 30 frames, the first takes the transition and leaves walk at time 0, so 29 frames of
    // 1/60 s advance it: 0.483. The slide lasts one second, so seconds and normalised time agree.
    // Restarting on each frame would keep the value near 0.
    EXPECT_NEAR(animator->normalized_time(), 0.5f - 1.0f / 60.0f, 1e-3f);
}

TEST_F(AnimatorTest, ExitTimeWaitsForTheEndOfTheClip) {
    // With no default_state the first state listed, taunt, is where the animator starts. The
    // transition has no conditions, so its exit time alone decides; 1.0 is normalised time, one
    // full pass of the one-second slide.
    use(hrtest::k_pose_clips, R"({
      "states": [{"name": "taunt", "clip": "slide"}, {"name": "idle", "clip": "at0"}],
      "transitions": [{"from": "taunt", "to": "idle", "exit_time": 1.0}]})");
    run_seconds(0.9);
    EXPECT_TRUE(animator->is_in_state("taunt"));
    // Brings the total to 1.1 s, a few frames past the exit time, so rounding at exactly 1.0
    // cannot decide the result.
    run_seconds(0.2);
    EXPECT_TRUE(animator->is_in_state("idle"));
}

TEST_F(AnimatorTest, CrossFadeBlendsThenSettles) {
    use(hrtest::k_pose_clips, R"({"states": [{"name": "a", "clip": "at0"}, {"name": "b", "clip": "at10"}]})");
    run_seconds(0.1);
    animator->cross_fade("b", 1.0f);
    // The new state is current at once; the pose gets there over the fade.
    EXPECT_TRUE(animator->is_in_state("b"));
    run_seconds(0.5);
    EXPECT_TRUE(animator->is_in_transition());
    // Half of a one-second fade from x = 0 to x = 10. One frame moves the blend by about 0.17, so
    // the tolerance of 0.2 allows for being a frame off.
    EXPECT_NEAR(root->local_position().x, 5.0f, 0.2f);
    // 1.1 s since the fade began, so it has ended and the pose must be exactly at10 with no trace
    // of at0 left.
    run_seconds(0.6);
    EXPECT_FALSE(animator->is_in_transition());
    EXPECT_FLOAT_EQ(root->local_position().x, 10.0f);

    // A fade cut short by another starts from the blended pose, without a jump.
    animator->cross_fade("a", 1.0f);
    run_seconds(0.5);
    const float mid = root->local_position().x;
    animator->cross_fade("b", 1.0f);
    eng.run_headless_frame();
    // mid is near 5, halfway between the two poses. A fade that began from the pure pose of a or
    // of b would land about 5 away, far outside the tolerance.
    EXPECT_NEAR(root->local_position().x, mid, 0.2f);
}

TEST_F(AnimatorTest, NormalisedTimeCountsLoopsAndFollowsSpeedAndTimeScale) {
    use(hrtest::k_pose_clips, R"({"states": [
      {"name": "spin", "clip": "at0"}, {"name": "once", "clip": "slide"}, {"name": "fast", "clip": "slide", "speed": 2}]})");
    run_seconds(2.5);
    EXPECT_NEAR(animator->normalized_time(), 2.5f, 0.02f);  // looping: past 1

    // Changing to another state starts its time from 0; carrying on from spin would read 4.0 after
    // the next run instead of 1.5.
    animator->play("once");
    run_seconds(1.5);
    EXPECT_NEAR(animator->normalized_time(), 1.5f, 0.02f);  // one-shot: grows past its end...
    EXPECT_FLOAT_EQ(root->local_position().x, 10.0f);        // ...while the pose holds the last key

    // An explicit start time moves even the current state, unlike the call without one below.
    animator->play("once", 0.5f);
    EXPECT_FLOAT_EQ(animator->normalized_time(), 0.5f);
    animator->play("once");  // already current: carries on
    EXPECT_FLOAT_EQ(animator->normalized_time(), 0.5f);

    animator->play("fast", 0.0f);
    animator->speed = 0.5f;  // cancels the state's speed of 2
    run_seconds(0.25);
    // The two speeds multiply: 2 * 0.5 = 1, so a quarter of a second covers a quarter of the
    // one-second slide.
    EXPECT_NEAR(animator->normalized_time(), 0.25f, 0.02f);
    // Frames still run at time scale 0, but the animator must follow scaled time, so the next 60
    // frames add nothing.
    eng.set_time_scale(0.0f);
    run_seconds(1.0);
    EXPECT_NEAR(animator->normalized_time(), 0.25f, 0.02f);
}

TEST_F(AnimatorTest, SamplesRotationAsQuaternionsAndActiveAsASteps) {
    // Track paths start below the animator's own object, so "Body/ArmL" is the fixture's arm. No
    // length is given; the last key, at 1 s, sets it, which makes normalised time equal to seconds
    // here.
    use(R"({"clips": [{"name": "wave", "tracks": [
          {"path": "Body/ArmL", "property": "rotation", "keys": [[0, [0, 0, 0]], [1, [0, 0, 90]]]},
          {"path": "Body/ArmL", "property": "active", "keys": [[0, true], [0.5, false]]},
          {"path": "Body", "property": "scale", "keys": [[0, [1, 1, 1]], [1, [3, 3, 3]]]}]}]})",
        R"({"states": [{"name": "wave", "clip": "wave"}]})");
    animator->play("wave", 0.25f);
    // A frame of zero length applies the pose at exactly the time given to play(), without moving
    // past it.
    eng.run_frame(0.0);
    // A quarter of the way to 90 degrees is 22.5; likewise the scale below is 1 + 0.25 * 2 = 1.5.
    EXPECT_NEAR(angle_between(arm->local_rotation(), quat_from_euler_deg({0, 0, 22.5f})), 0.0f, 0.1f);
    EXPECT_TRUE(arm->active_self());
    EXPECT_NEAR(root->find_child("Body")->local_scale().x, 1.5f, 1e-4f);
    animator->play("wave", 0.75f);
    eng.run_frame(0.0);
    EXPECT_NEAR(angle_between(arm->local_rotation(), quat_from_euler_deg({0, 0, 67.5f})), 0.0f, 0.1f);
    // Active does not blend: it holds each key's value until the next key, so it is true at 0.25
    // and false from 0.5 on.
    EXPECT_FALSE(arm->active_self());
}

TEST_F(AnimatorTest, EventsCallMethodsByNameAtTheClipTime) {
    use(R"({"clips": [{"name": "throw", "length": 1, "events": [
          {"time": 0, "method": "say", "arg": "start"},
          {"time": 0.5, "method": "Throwing"},
          {"time": 0.75, "method": "scale", "arg": 2}]}]})",
        R"({"states": [{"name": "throw", "clip": "throw"}]})");
    // 0.49 s rounds to 29 frames, or 0.483 s, which stops just short of the event at 0.5. The
    // event at time 0 must already have fired, although no frame ends exactly there.
    run_seconds(0.49);
    EXPECT_EQ(sink->calls, (std::vector<std::string>{"say start"}));
    run_seconds(2.0);  // one-shot: every event once, the int argument given to a float method
    // The sink records ten times the float it gets, so the argument 2 shows as "scale 20".
    EXPECT_EQ(sink->calls, (std::vector<std::string>{"say start", "Throwing", "scale 20"}));
    // An event fires in the frame that reaches its time, so it can be up to one frame late.
    EXPECT_NEAR(sink->times[1], 0.5, 1.0 / 60.0 + 1e-6);
}

TEST_F(AnimatorTest, ABigFrameStepFiresEveryEventItSkipsOver) {
    use(R"({"clips": [{"name": "beat", "length": 0.1, "loop": true, "events": [{"time": 0.05, "method": "hit", "arg": 7}]}]})",
        R"({"states": [{"name": "beat", "clip": "beat"}]})");
    eng.run_frame(1.0 / 3.0);  // the longest frame: 3.33 loops of the clip
    // The event repeats every 0.1 s from 0.05, so 0.05, 0.15 and 0.25 fall inside the first 0.333
    // s.
    EXPECT_EQ(sink->calls.size(), 3u);
    eng.run_frame(1.0 / 3.0);  // 0.333..0.667: events at 0.35, 0.45, 0.55, 0.65
    EXPECT_EQ(sink->calls.size(), 7u);
    EXPECT_EQ(sink->calls.front(), "hit 7");
}

TEST_F(AnimatorTest, AnEventThatChangesStateStopsTheOldClipsEvents) {
    use(R"({"clips": [
          {"name": "two", "length": 1, "events": [{"time": 0.1, "method": "hit", "arg": 1}, {"time": 0.2, "method": "hit", "arg": 2}]},
          {"name": "other", "length": 1}]})",
        R"({"states": [{"name": "a", "clip": "two"}, {"name": "b", "clip": "other"}]})");
    // Makes hit() play "b" from inside the event call, while the animator is still working through
    // this frame's events.
    sink->switch_on_hit = animator;
    // One step of 0.333 s passes both events of "two", at 0.1 and 0.2. The first changes the
    // state, so the second must be dropped though its time was reached.
    eng.run_frame(1.0 / 3.0);
    EXPECT_EQ(sink->calls, (std::vector<std::string>{"hit 1"}));
    EXPECT_TRUE(animator->is_in_state("b"));
}

TEST_F(AnimatorTest, DisabledAnimatorHoldsItsPoseAndResumes) {
    use(hrtest::k_pose_clips, R"({"states": [{"name": "s", "clip": "slide"}]})");
    run_seconds(0.5);
    const float x = root->local_position().x;
    EXPECT_NEAR(x, 5.0f, 0.2f);
    animator->set_enabled(false);
    run_seconds(0.3);
    EXPECT_FLOAT_EQ(root->local_position().x, x);
    animator->set_enabled(true);
    run_seconds(0.2);
    // The slide moves 10 units a second, so 0.2 s adds 2. If the 0.3 s spent disabled counted, the
    // pose would be 5 further on instead.
    EXPECT_NEAR(root->local_position().x, x + 2.0f, 0.2f);
}

TEST_F(AnimatorTest, CopyControllerStartsTheOtherStateSetAtItsDefault) {
    use(hrtest::k_pose_clips, R"({"default_state": "open", "states": [{"name": "shut", "clip": "at0"}, {"name": "open", "clip": "slide"}]})");
    Object& door = eng.create_object("Door");
    auto& door_anim = door.add_component<Animator>();
    // Without a controller there is no current state, and the name reads as empty.
    EXPECT_EQ(door_anim.current_state(), "");
    door_anim.copy_controller_from(*animator);
    // The start state is the default_state, "open", although "shut" is listed first.
    EXPECT_EQ(door_anim.current_state(), "open");
    run_seconds(1.1);
    EXPECT_FLOAT_EQ(door.local_position().x, 10.0f);
    EXPECT_FLOAT_EQ(animator->normalized_time() > 1.0f, true);  // the source runs on its own
}

TEST_F(AnimatorTest, ControllerFieldIsCheckedAgainstTheInstalledLibrary) {
    use(hrtest::k_pose_clips, R"({"states": [{"name": "s", "clip": "slide"}]})");
    // The controller field is given as a name, so reading it needs a library installed on the
    // engine to look the name up in.
    anim::install_clip_library(eng, lib);
    const FieldInfo* f = eng.types().find("Animator")->find_field("controller");
    ASSERT_NE(f, nullptr);
    FieldContext ctx;
    ctx.self = root;
    Object& other = eng.create_object("Other");
    auto& a = other.add_component<Animator>();
    // An unknown controller name is refused while the field is being read, before the component is
    // started.
    EXPECT_THROW(f->read(&a, Json("nope"), ctx), FieldError);
    f->read(&a, Json("test"), ctx);
    a.on_create();  // what the loader's creation hooks do once every field is set
    EXPECT_EQ(a.current_state(), "s");
}
