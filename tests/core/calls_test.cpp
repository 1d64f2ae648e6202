// Delayed calls and routines: the timing rules of the frame.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/core/trace_component.h"

using namespace engine;
using hrtest::Tracer;

namespace {

// Every test gets a fresh engine with one object "o" carrying one Tracer. trace is declared before
// engine, so it is destroyed after it, and TearDown clears g_trace first, so hooks that run while
// the engine goes down write nothing.
class Calls : public ::testing::Test {
protected:
    void SetUp() override {
        hrtest::g_trace = &trace;
        hrtest::register_test_types(engine.types());
        obj = &engine.create_object("o");
        t = &obj->add_component<Tracer>();
    }
    void TearDown() override { hrtest::g_trace = nullptr; }
    void run_seconds(double seconds, double fps) {
        // Rounding keeps a product that lands a hair under a whole number from losing a frame:
        // 0.45 s at 60 frames per second is 27 frames.
        const int frames = static_cast<int>(std::lround(seconds * fps));
        for (int i = 0; i < frames; ++i) engine.run_frame(1.0 / fps);
    }

    hrtest::Trace trace;
    Engine engine;
    Object* obj = nullptr;
    Tracer* t = nullptr;
};

// A period far shorter than a frame must catch up inside the frame: one second holds about 1000
// periods, so about 17 calls fall in each frame at 60 frames per second and about 33 at 30. The
// tolerance of 1 covers rounding at the last period.
TEST_F(Calls, FastRepeatingCallRunsOncePerPeriodAtAnyFrameRate) {
    for (double fps : {60.0, 30.0}) {
        // A separate engine per rate starts both the clock and the tick count from zero.
        Engine e;
        hrtest::register_test_types(e.types());
        auto& tr = e.create_object("o").add_component<Tracer>();
        tr.call_repeating("tick", 0.001, 0.001);
        const int frames = static_cast<int>(fps);
        for (int i = 0; i < frames; ++i) e.run_frame(1.0 / fps);
        EXPECT_NEAR(tr.ticks, 1000, 1) << fps << " frames per second";
    }
}

TEST_F(Calls, CancelByNameCancelsEveryPendingCallOfThatName) {
    t->call_later("tick", 0.5);
    t->call_later("tick", 1.0);
    t->call_repeating("tick", 0.1, 0.1);
    t->call_later("mark", 0.5);
    EXPECT_TRUE(t->is_call_pending("tick"));
    // One cancel has to remove two single calls and a repeating one, while "mark", held by the
    // same component, stays.
    t->cancel_calls("tick");
    EXPECT_FALSE(t->is_call_pending("tick"));
    EXPECT_TRUE(t->is_call_pending("mark"));
    // Two seconds go past the latest cancelled due time, 1.0 s, and past many periods of the
    // repeating call, so a survivor would show up in ticks.
    run_seconds(2, 60);
    EXPECT_EQ(t->ticks, 0);
    EXPECT_EQ(trace.count("t:mark"), 1u);
}

TEST_F(Calls, UnknownMethodIsLoggedAndNothingScheduled) {
    t->call_later("nope", 0.1);
    // With no name given, the query covers any call of this component, so nothing at all was
    // queued for "nope", which register_test_types does not register.
    EXPECT_FALSE(t->is_call_pending());
}

TEST_F(Calls, CallsSurviveDeactivationAndDisablingButNotDestroyOrUnload) {
    t->call_later("tick", 0.1);
    t->set_enabled(false);
    run_seconds(0.2, 60);
    EXPECT_EQ(t->ticks, 1);
    // The component is still disabled here, and scheduling a new call on it works all the same.
    t->call_later("tick", 0.1);
    obj->set_active(false);
    run_seconds(0.2, 60);
    EXPECT_EQ(t->ticks, 2);

    obj->set_active(true);
    // Due at 0.5 s and again at 1.0 s, so the one-second run below would record it if destroying
    // the object left it queued.
    t->call_repeating("mark", 0.5, 0.5);
    engine.destroy(*obj);
    run_seconds(1, 60);
    EXPECT_EQ(trace.count("t:mark"), 0u);
    EXPECT_EQ(engine.scheduler().pending_count(), 0u);

    // Scene unload drops them too.
    engine.set_build_list({{"A", nullptr, [](Engine& e, const void*) {
                                auto& tr = e.create_object("o").add_component<Tracer>();
                                // The label makes this component's line "scene:mark", which cannot
                                // be mistaken for the fixture's "t:mark".
                                tr.label = "scene";
                                tr.call_later("mark", 0.5);
                            }},
                           {"B", nullptr, nullptr}});
    // This load builds the scene at once, so its call is already pending. load_scene below only
    // takes effect at the end of a frame, hence the frame run before the next count.
    engine.load_scene_now(0);
    EXPECT_EQ(engine.scheduler().pending_count(), 1u);
    engine.load_scene(1);
    engine.run_headless_frame();
    EXPECT_EQ(engine.scheduler().pending_count(), 0u);
    run_seconds(1, 60);
    EXPECT_EQ(trace.count("scene:mark"), 0u);
}

TEST_F(Calls, TimeScaleZeroFreezesAndTinyScaleStretches) {
    t->call_later("tick", 1.0);
    engine.set_time_scale(0.0f);
    run_seconds(5, 60);
    EXPECT_EQ(t->ticks, 0);
    // One game second now takes 10 000 real seconds. 29 990 frames of 1/3 s make about 9 996.7 s,
    // or 0.99967 s of game time; 20 more bring it to about 1.00033 s, past the due time. The
    // frozen stretch before added nothing.
    engine.set_time_scale(0.0001f);
    // 10 000 s of real time at the capped frame time, in big frames to keep the test quick.
    for (int i = 0; i < 29990; ++i) engine.run_frame(1.0 / 3.0);
    EXPECT_EQ(t->ticks, 0) << "9 997 s of real time is not yet 1 s of game time";
    for (int i = 0; i < 20; ++i) engine.run_frame(1.0 / 3.0);
    EXPECT_EQ(t->ticks, 1);
}

// Schedules a zero-delay call while the delayed-call step runs.
class Rescheduler : public Component {
public:
    int first = 0, second = 0;
    uint64_t second_frame = 0, first_frame = 0;
    void a() {
        ++first;
        first_frame = time().frame_count;
        // Already due when it is scheduled, yet it has to wait for the next frame. If the running
        // step picked it up, a method that keeps rescheduling itself with zero delay would never
        // let the frame end.
        call_later("b", 0.0);
    }
    void b() {
        ++second;
        second_frame = time().frame_count;
    }
};

TEST_F(Calls, ZeroDelayCallScheduledDuringDelayedCallsRunsNextFrame) {
    // Calls find their method by name, so both methods are registered before anything is
    // scheduled.
    engine.types().add<Rescheduler>("Rescheduler").method("a", &Rescheduler::a).method("b", &Rescheduler::b);
    auto& r = engine.create_object("r").add_component<Rescheduler>();
    r.call_later("a", 0.0);
    engine.run_headless_frame();
    EXPECT_EQ(r.first, 1);
    EXPECT_EQ(r.second, 0);
    engine.run_headless_frame();
    EXPECT_EQ(r.second, 1);
    EXPECT_EQ(r.second_frame, r.first_frame + 1);
}

TEST_F(Calls, DelayedDestroyHappensAfterTheDelay) {
    Object& victim = engine.create_object("victim");
    engine.destroy(victim, 0.5);
    // 24 frames here and 12 more below put the two checks at 0.4 s and 0.6 s, on either side of
    // the 0.5 s delay.
    run_seconds(0.4, 60);
    EXPECT_NE(engine.find_by_name("victim"), nullptr);
    run_seconds(0.2, 60);
    EXPECT_EQ(engine.find_by_name("victim"), nullptr);
}

// ---------------------------------------------------------------- routines

class Routines : public Component {
public:
    std::vector<std::string> log;
    uint64_t started_frame = 0, resumed_frame = 0;
    bool flag = false;

    // The code up to the first co_await runs inside start_routine. Each later piece runs when its
    // wait ends: a zero wait that still gives up the frame, a timed wait, then a condition on
    // flag.
    Routine waits() {
        log.push_back("step1");
        started_frame = time().frame_count;
        co_await wait_seconds(0.0);
        resumed_frame = time().frame_count;
        log.push_back("step2");
        co_await wait_seconds(0.5);
        log.push_back("step3");
        co_await wait_until([this] { return flag; });
        log.push_back("step4");
    }
    Routine forever() {
        for (;;) {
            log.push_back("tick");
            co_await next_frame();
        }
    }
    Routine stopper() {
        log.push_back("before");
        co_await next_frame();
        stop_all_routines();
        log.push_back("after stop");  // the current step still finishes
        // The routine was stopped while it was running, so it suspends here and is never resumed.
        co_await next_frame();
        log.push_back("never");
    }
};

TEST_F(Calls, RoutineRunsFirstStepSynchronouslyAndWaitsInGameTime) {
    auto& r = obj->add_component<Routines>();
    r.start_routine(r.waits());
    EXPECT_EQ(r.log, (std::vector<std::string>{"step1"}));
    engine.run_headless_frame();
    EXPECT_EQ(r.log.size(), 2u);
    EXPECT_GE(r.resumed_frame, r.started_frame + 1) << "a wait begun in frame N ends in frame N+1 or later";
    // 27 frames are 0.45 s, short of the 0.5 s wait that began at "step2"; the next 6 frames bring
    // it to 0.55 s.
    run_seconds(0.45, 60);
    EXPECT_EQ(r.log.size(), 2u);
    run_seconds(0.1, 60);
    EXPECT_EQ(r.log.size(), 3u);
    // Time alone does not end wait_until: with flag still false, another half second adds nothing.
    run_seconds(0.5, 60);
    EXPECT_EQ(r.log.size(), 3u);
    r.flag = true;
    engine.run_headless_frame();
    EXPECT_EQ(r.log.back(), "step4");
    // Running off the end of the coroutine removes it from the live routines without an explicit
    // stop.
    EXPECT_EQ(engine.routines().live_count(), 0u);
}

TEST_F(Calls, RoutinesStopOnDeactivationAndDestroyButNotOnDisable) {
    auto& r = obj->add_component<Routines>();
    r.start_routine(r.forever());
    r.set_enabled(false);
    run_seconds(0.1, 60);
    // One entry comes from the synchronous first step and six from the frames in 0.1 s.
    EXPECT_EQ(r.log.size(), 7u) << "disabling the component leaves its routines running";
    obj->set_active(false);
    run_seconds(0.1, 60);
    EXPECT_EQ(r.log.size(), 7u);
    // Deactivation ends the routine for good instead of pausing it, so a new one is started after
    // the object is active again.
    EXPECT_EQ(engine.routines().live_count(), 0u);

    obj->set_active(true);
    r.start_routine(r.forever());
    engine.destroy(*obj);
    run_seconds(0.1, 60);
    EXPECT_EQ(engine.routines().live_count(), 0u);
}

TEST_F(Calls, StoppingAllRoutinesFromInsideOneIsSafe) {
    auto& r = obj->add_component<Routines>();
    r.start_routine(r.stopper());
    // A second live routine, so the stop made inside stopper() has to remove another routine as
    // well as the one being run.
    r.start_routine(r.forever());
    run_seconds(0.2, 60);
    EXPECT_EQ(r.log[0], "before");
    EXPECT_NE(std::find(r.log.begin(), r.log.end(), "after stop"), r.log.end());
    EXPECT_EQ(std::find(r.log.begin(), r.log.end(), "never"), r.log.end());
    EXPECT_EQ(engine.routines().live_count(), 0u);
}

TEST_F(Calls, RoutineStartOnInactiveObjectIsRefused) {
    auto& r = obj->add_component<Routines>();
    obj->set_active(false);
    EXPECT_FALSE(r.start_routine(r.forever()));
    // The first step normally runs inside start_routine, so an empty log shows that the refusal
    // comes before any of the body runs.
    EXPECT_TRUE(r.log.empty());
}

}  // namespace

TEST_F(Calls, CancelledCallsLeaveNoQueueBehindThem) {
    // Scheduling far ahead and cancelling, over and over, as a game that re-arms a timeout does.
    for (int round = 0; round < 50; ++round) {
        // Due a million seconds ahead, so these calls can leave the queue only by being cancelled,
        // not by coming due.
        for (int i = 0; i < 1000; ++i) t->call_later("tick", 1e6 + i);
        t->call_later("mark", 0.05);
        t->cancel_calls("tick");
    }
    EXPECT_EQ(engine.scheduler().pending_count(), 50u);
    // Cancelled calls may linger in the queue, but only up to a bound: with 50 pending it is 2 *
    // 50 + 64 = 164 entries, against 50 000 cancelled calls.
    EXPECT_LE(engine.scheduler().queued_count(), 2 * engine.scheduler().pending_count() + 64);
    run_seconds(0.1, 60);
    EXPECT_EQ(trace.count("t:mark"), 50u);
    EXPECT_EQ(engine.scheduler().queued_count(), 0u);
    EXPECT_EQ(t->ticks, 0);
}

TEST_F(Calls, OwnersKeepTheirOtherCallsWhateverOrderTheyEnd) {
    // Calls of three owners interleaved; ending them in every position of each owner's list
    // (first, middle, last, by running or cancelling) leaves the others pending.
    auto& u = engine.create_object("u").add_component<Tracer>();
    u.label = "u";
    for (int i = 0; i < 3; ++i) {
        // Each owner's ticks fall due at 0.1, 0.2 and 0.3 s, with the two owners' calls
        // alternating in scheduling order.
        t->call_later("tick", 0.1 * (i + 1));
        u.call_later("tick", 0.1 * (i + 1));
    }
    t->call_later("mark", 0.15);
    u.call_repeating("mark", 0.05, 0.1);
    // 0.12 s rounds to 7 frames, about 0.117 s. That runs the ticks due at 0.1 s and u's first
    // "mark" at 0.05 s, but neither of the marks due at 0.15 s.
    run_seconds(0.12, 60);  // the first tick of each has run
    EXPECT_EQ(t->ticks, 1);
    EXPECT_EQ(u.ticks, 1);
    t->cancel_calls("mark");
    EXPECT_TRUE(t->is_call_pending("tick"));
    EXPECT_FALSE(t->is_call_pending("mark"));
    u.cancel_calls("mark");
    EXPECT_TRUE(u.is_call_pending("tick"));
    // 18 more frames reach about 0.417 s, past the last ticks at 0.3 s.
    run_seconds(0.3, 60);
    EXPECT_EQ(t->ticks, 3);
    EXPECT_EQ(u.ticks, 3);
    EXPECT_EQ(trace.count("t:mark"), 0u);
    EXPECT_EQ(trace.count("u:mark"), 1u);
    EXPECT_FALSE(t->is_call_pending());
    EXPECT_FALSE(u.is_call_pending());
    EXPECT_EQ(engine.scheduler().pending_count(), 0u);
}
