// Particle systems: emission rate and bursts at any frame rate, stopping, one-shot effects,
// reproducible runs, world and local simulation, and settings from content.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <set>
#include <tuple>

#include "engine/core/engine.h"
#include "engine/fx/particle_settings.h"
#include "engine/fx/particle_system.h"
#include "engine/fx/register.h"
#include "engine/fx/unwatched.h"

using namespace engine;
using engine::fx::ParticleSystem;

namespace {

const std::filesystem::path k_shipped_presets = std::filesystem::path(HR_CONTENT_DIR) / "config/particle_presets.json";
// The shipped presets, as the game loads them at start.
const bool presets_loaded = fx::load_particle_presets_file(k_shipped_presets);

// Steps whole frames of 1 / fps and rounds their number: 3.4 s at 3 fps is 10.2, so 10 frames run
// and 3.33 s pass.
void run_seconds(Engine& e, double seconds, double fps = 60.0) {
    const int frames = static_cast<int>(std::lround(seconds * fps));
    for (int i = 0; i < frames; ++i) e.run_frame(1.0 / fps);
}

// A long-lived, gravity-free emitter, so counts show exactly what was emitted.
ParticleSystem& plain_emitter(Engine& e, float rate) {
    // A 100 s lifetime outlasts these runs and the cycle is 1 s long, so burst times read as
    // fractions of a second. Tests that need shorter lives change the settings after this returns.
    auto& ps = e.create_object("Fx").add_component<ParticleSystem>();
    ps.settings.emission_rate = rate;
    ps.settings.lifetime = 100.0f;
    ps.settings.duration = 1.0f;
    ps.play();
    return ps;
}

}  // namespace

TEST(ParticleSystem, EmitsAtTheRateAndBurstsOncePerCycleAtAnyFrameRate) {
    for (double fps : {60.0, 30.0, 3.0}) {
        Engine e;
        auto& ps = plain_emitter(e, 10.0f);
        run_seconds(e, 2.0, fps);
        EXPECT_NEAR(static_cast<double>(ps.particles().size()), 20.0, 1.0) << fps << " fps";

        Engine e2;
        auto& bursts = plain_emitter(e2, 0.0f);
        bursts.settings.bursts = {{0.0f, 5}, {0.5f, 1}};
        run_seconds(e2, 3.4, fps);  // cycles start at 0, 1, 2, 3
        // Four bursts of 5 at 0, 1, 2 and 3 s, and three of 1 at 0.5, 1.5 and 2.5 s, make 23. The
        // next, at 3.5 s, lies past the end at each rate. At 3 fps the half-second bursts fall
        // inside a frame, so they must fire when their time is crossed, not hit exactly.
        EXPECT_EQ(bursts.particles().size(), 4u * 5u + 3u) << fps << " fps";
    }
}

TEST(ParticleSystem, StopLetsLiveParticlesFinish) {
    Engine e;
    auto& ps = plain_emitter(e, 20.0f);
    ps.settings.lifetime = 1.0f;
    run_seconds(e, 1.0);
    const size_t live = ps.particles().size();
    ASSERT_GT(live, 15u);
    ps.stop();
    EXPECT_FALSE(ps.is_playing());
    run_seconds(e, 0.5);
    EXPECT_GT(ps.particles().size(), 0u);
    EXPECT_LT(ps.particles().size(), live);  // none new, the oldest gone
    EXPECT_TRUE(ps.is_alive());
    // 1.1 s after stop() even a particle born in the last emitting frame is past its 1 s lifetime.
    run_seconds(e, 0.6);
    EXPECT_TRUE(ps.particles().empty());
    EXPECT_FALSE(ps.is_alive());
}

TEST(ParticleSystem, OneShotPlaysUntilItsLastParticleDies) {
    Engine e;
    fx::register_fx_types(e.types());
    auto& ps = e.create_object("Blast").add_component<ParticleSystem>();
    ps.settings = *fx::particle_preset("blast");
    ps.play();
    run_seconds(e, 0.2);
    EXPECT_EQ(ps.particles().size(), 110u);  // both bursts
    run_seconds(e, 1.0);                      // past the cycle: emitting over, particles still alive
    EXPECT_FALSE(ps.is_emitting());
    // A cycle that ends by itself leaves the system playing while particles live, unlike stop(),
    // after which is_playing() is false at once.
    EXPECT_TRUE(ps.is_playing());
    run_seconds(e, 0.5);
    EXPECT_FALSE(ps.is_playing());
    EXPECT_TRUE(ps.particles().empty());
}

TEST(ParticleSystem, PlayOnAwakeAndDeactivation) {
    Engine e;
    Object& o = e.create_object("Fire");
    {
        CreationBatch batch(e);
        Object& idle = e.create_object("Kept off");
        auto& off = idle.add_component<ParticleSystem>();
        // Cleared only after add_component has returned, so the test relies on the flag being read
        // later than that; the other system keeps the default and starts without a play() call.
        off.play_on_awake = false;
        o.add_component<ParticleSystem>();
    }
    run_seconds(e, 0.5);
    auto* on = o.get_component<ParticleSystem>();
    EXPECT_TRUE(on->is_playing());
    EXPECT_FALSE(e.find_by_name("Kept off")->get_component<ParticleSystem>()->is_playing());
    // Deactivating drops the particles at once, with no frame run, and reactivating starts the
    // system again.
    o.set_active(false);
    EXPECT_TRUE(on->particles().empty());
    o.set_active(true);
    EXPECT_TRUE(on->is_playing());
}

TEST(ParticleSystem, SameSeedSameParticles) {
    auto run = [](uint64_t seed) {
        Engine e(EngineConfig{true, seed});
        auto& ps = e.create_object("Sparks").add_component<ParticleSystem>();
        ps.settings = *fx::particle_preset("sparks");
        ps.play();
        run_seconds(e, 0.5);
        std::vector<Vec3> out;
        for (const auto& p : ps.live_particles()) out.push_back(p.position);
        return out;
    };
    const auto a = run(42);
    // Two empty runs would compare equal and prove nothing.
    ASSERT_FALSE(a.empty());
    // Positions are compared exactly, so both runs must draw the same random values in the same
    // order.
    EXPECT_EQ(a, run(42));
    EXPECT_NE(a, run(43));
}

// Nobody watching skips only the motion: what game code can read (counts, playing, the random
// draws that later game logic shares) goes exactly as when the effect is drawn.
TEST(ParticleSystem, UnwatchedKeepsCountsPlayingAndTheRandomStream) {
    struct Frame {
        size_t count;
        bool playing;
        bool operator==(const Frame&) const = default;
    };
    auto run = [](bool watched) {
        Engine e(EngineConfig{true, 7});
        fx::Unwatched unwatched;
        if (!watched) e.set_service(&unwatched);
        auto& ps = e.create_object("Sparks").add_component<ParticleSystem>();
        ps.settings = *fx::particle_preset("sparks");
        ps.settings.looping = false;
        ps.settings.duration = 1.0f;
        ps.settings.max_particles = 12;  // the room left decides how many draws an emission makes
        ps.settings.emission_rate = 200.0f;
        ps.settings.lifetime = 0.3f;
        ps.play();
        std::vector<Frame> frames;
        for (int i = 0; i < 150; ++i) {
            e.run_frame(1.0 / 60.0);
            frames.push_back({ps.particles().size(), ps.is_playing()});
        }
        return std::make_pair(frames, e.random().value());
    };
    const auto drawn = run(true);
    EXPECT_EQ(drawn, run(false));
    EXPECT_FALSE(drawn.first.back().playing);  // the one-shot ended within the run
}

TEST(ParticleSystem, WorldParticlesStayBehindAMovingEmitterAndFall) {
    for (bool world : {true, false}) {
        Engine e;
        auto& ps = e.create_object("Fx").add_component<ParticleSystem>();
        ps.settings.world_space = world;
        ps.settings.shape = fx::EmitterShape::Point;
        // With a point shape, no start speed and no emission, the single particle from emit(1)
        // moves only by gravity and, in local space, with its emitter.
        ps.settings.start_speed = 0.0f;
        ps.settings.gravity = 1.0f;
        ps.settings.lifetime = 10.0f;
        ps.settings.emission_rate = 0.0f;
        ps.play();
        e.run_headless_frame();
        ps.emit(1);
        ps.object().set_position({100.0f, 0.0f, 0.0f});
        run_seconds(e, 1.0);
        const Vec3 p = ps.live_particles().at(0).position;
        EXPECT_FLOAT_EQ(p.x, world ? 0.0f : 100.0f) << (world ? "world" : "local");
        // The exact fall is 4.905 m; stepping speed and position at 60 fps misses it by about
        // 0.08, inside the tolerance.
        EXPECT_NEAR(p.y, -0.5f * 9.81f, 0.2f);  // half g t squared, stepped per frame
    }
}

TEST(ParticleSystem, LiveParticlesFollowTheirLifeCurves) {
    Engine e;
    auto& ps = plain_emitter(e, 0.0f);
    ps.settings.lifetime = 2.0f;
    ps.settings.start_size = 2.0f;
    ps.settings.size_over_life = {{0.0f, 1.0f}, {1.0f, 0.0f}};
    ps.settings.colour_over_life = {{0.0f, {1, 1, 1, 1}}, {1.0f, {1, 0, 0, 0}}};
    ps.emit(1);
    run_seconds(e, 1.0);
    const auto v = ps.live_particles().at(0);
    // Halfway through a 2 s life the size curve gives 0.5, times the start size of 2 is 1. Green
    // and alpha fall from 1 to 0, so both are near 0.5.
    EXPECT_NEAR(v.size, 1.0f, 0.05f);
    EXPECT_NEAR(v.colour.g, 0.5f, 0.02f);
    EXPECT_NEAR(v.colour.a, 0.5f, 0.02f);
    ps.settings.max_particles = 3;
    // One particle is still alive, so the ten asked for can add only two under the cap of 3.
    ps.emit(10);
    EXPECT_EQ(ps.particles().size(), 3u);
}

// Confetti: a burst born at one instant still shows every colour of the list, each piece keeping
// its own colour through its life; a system without a list draws all in start_colour.
TEST(ParticleSystem, EachParticleIsBornWithOneOfTheStartColours) {
    Engine e;
    auto& ps = plain_emitter(e, 0.0f);
    ps.settings.start_colour = {0.5f, 0.5f, 0.5f, 1.0f};
    ps.settings.colour_over_life = {{0.0f, {1, 1, 1, 1}}, {1.0f, {1, 1, 1, 0}}};
    ps.emit(20);
    for (const auto& v : ps.live_particles()) EXPECT_EQ(v.colour, Vec4(0.5f, 0.5f, 0.5f, 1.0f));

    const std::vector<Vec4> colours{{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    ps.clear();
    ps.settings.start_colours = colours;
    ps.emit(60);
    run_seconds(e, 50.0);  // half way through the life: the curve halves alpha, the colour stays
    std::set<std::tuple<float, float, float>> seen;
    for (const auto& v : ps.live_particles()) {
        EXPECT_NE(std::find_if(colours.begin(), colours.end(), [&](const Vec4& c) { return Vec3(c) == Vec3(v.colour); }),
                  colours.end());
        EXPECT_NEAR(v.colour.a, 0.5f, 0.02f);
        seen.insert({v.colour.r, v.colour.g, v.colour.b});
    }
    EXPECT_EQ(seen.size(), colours.size());

    ASSERT_TRUE(presets_loaded);
    EXPECT_GE(fx::particle_preset("confetti")->start_colours.size(), 3u) << "confetti comes in several colours";
}

TEST(ParticleSystem, SettingsFromContentStartFromThePreset) {
    Engine e;
    fx::register_fx_types(e.types());
    auto& ps = e.create_object("Fire").add_component<ParticleSystem>();
    const FieldInfo* f = e.types().find("ParticleSystem")->find_field("settings");
    FieldContext ctx;
    // Keys beside the preset override it, and lifetime, which is not given, keeps the preset's
    // value.
    f->read(&ps, Json::parse(R"({"preset": "fire", "emission_rate": 99, "shape": "sphere"})"), ctx);
    EXPECT_EQ(ps.settings.emission_rate, 99.0f);
    EXPECT_EQ(ps.settings.shape, fx::EmitterShape::Sphere);
    EXPECT_EQ(ps.settings.lifetime, fx::particle_preset("fire")->lifetime);

    struct Bad {
        const char* json;
        // Text the error message must contain, so that the author of the content can find the
        // mistake.
        const char* mentions;
    };
    // An unknown preset, an unknown shape, a duration of zero, a misspelt key and a list where an
    // object belongs.
    for (const Bad& b : std::vector<Bad>{{R"({"preset": "lava"})", "one of: blast, boost, confetti"},
                                         {R"({"shape": "cube"})", "cube"},
                                         {R"({"duration": 0})", "duration"},
                                         {R"({"emision_rate": 3})", "unknown field \"emision_rate\""},
                                         {R"([[1, 2], {"a": [3]}])", "found a list"}}) {
        try {
            f->read(&ps, Json::parse(b.json), ctx);
            ADD_FAILURE() << b.json << " was accepted";
        } catch (const FieldError& err) {
            EXPECT_NE(std::string(err.what()).find(b.mentions), std::string::npos) << err.what();
        }
    }
    EXPECT_EQ(ps.settings.emission_rate, 99.0f);  // a rejected value leaves the settings alone
}

// The presets file is read as scenes are: a bad preset is logged with the file and its name and left
// out, the good ones stay usable.
TEST(ParticleSystem, PresetsComeFromTheContentFile) {
    ASSERT_TRUE(presets_loaded);
    EXPECT_EQ(fx::particle_preset_names(),
              (std::vector<std::string>{"blast", "boost", "confetti", "fire", "smoke", "sparks", "splash"}));
    EXPECT_EQ(fx::particle_preset("splash")->bursts.size(), 1u);
    EXPECT_EQ(fx::particle_preset("splash")->preset, "splash");

    fx::load_particle_presets(Json::parse(R"({"presets": {"glow": {"lifetime": 2},
        "lava": {"lifetime": -1}, "ember": {"preset": "glow"}, "ash": {"colour": 3}}})"), "test presets");
    EXPECT_EQ(fx::particle_preset_names(), std::vector<std::string>{"glow"});
    EXPECT_EQ(fx::particle_preset("glow")->lifetime, 2.0f);
    EXPECT_EQ(fx::particle_preset("glow")->emission_rate, fx::ParticleSettings{}.emission_rate);

    ASSERT_TRUE(fx::load_particle_presets_file(k_shipped_presets));
    EXPECT_FALSE(fx::load_particle_presets_file(k_shipped_presets.parent_path() / "no_such_presets.json"));
    EXPECT_NE(fx::particle_preset("fire"), nullptr) << "a file that cannot be read keeps the presets";
}

// A scenario may set any time scale: a frame then covers millions of emission cycles, which must
// cost no more than filling the system once.
TEST(ParticleSystem, AHugeTimeScaleFillsTheSystemWithoutLoopingThroughEveryCycle) {
    // At 1e6 one frame spans about 16,667 cycles; from 1e30 on the count no longer fits a 64-bit
    // integer, and infinity gives no finite time at all.
    for (float scale : {1e6f, 1e30f, std::numeric_limits<float>::max(), std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(scale);
        Engine e;
        auto& ps = plain_emitter(e, 50.0f);
        ps.settings.bursts = {{0.5f, 20}};
        ps.settings.max_particles = 300;
        e.set_time_scale(scale);
        for (int i = 0; i < 3; ++i) e.run_frame(1.0 / 60.0);
        EXPECT_LE(ps.particles().size(), 300u);
        EXPECT_TRUE(ps.is_emitting());
        e.set_time_scale(1.0f);
        ps.clear();
        ps.play();
        run_seconds(e, 1.0);  // back to normal: the rate and the burst as before
        // 50 from the rate plus the burst of 20 at 0.5 s. Time or owed particles carried over from
        // the huge frames would push the count off 70.
        EXPECT_NEAR(static_cast<double>(ps.particles().size()), 70.0, 1.0);
    }
}
