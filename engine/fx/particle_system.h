// A particle effect on a scene object: emits, moves and ages particles in game time, and hands the
// live ones to the renderer.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/fx/particle_settings.h"

namespace engine::fx {

struct Particle {
    Vec3 position{0.0f};  // world space, or the emitter's local space (see ParticleSettings::world_space)
    Vec3 velocity{0.0f};
    float age = 0.0f;
    float lifetime = 1.0f;
    float size = 1.0f;
    float rotation = 0.0f;  // degrees about the view axis
    float spin = 0.0f;
    Vec4 colour{1.0f};  // the colour it was born with, before its life curve
};

// What the renderer draws for one particle.
struct ParticleView {
    Vec3 position{0.0f};  // world space
    float size = 1.0f;
    Vec4 colour{1.0f};
    float rotation = 0.0f;
};

// Draws come from the engine's one random generator, so a run with the same seed emits the same
// particles. play_on_awake plays when the component is enabled; disabling it (or deactivating the
// object) removes every particle.
class ParticleSystem : public Component {
public:
    ParticleSettings settings;
    bool play_on_awake = true;

    void on_enable() override;
    void on_disable() override;
    void on_update() override;

    // Starts a new emission cycle; does nothing while already emitting.
    void play();
    // Stops emitting; live particles go on to the end of their life.
    void stop();
    // Stops and removes every particle at once.
    void clear();
    // From play() until stop(), or for a one-shot effect until its cycle ended and its last particle died.
    bool is_playing() const { return playing_; }
    bool is_emitting() const { return emitting_; }
    // Playing or with particles still alive.
    bool is_alive() const { return playing_ || !particles_.empty(); }

    // Emits `count` particles now, within max_particles (and at most k_max_emitted_per_frame
    // at a time); returns how many were emitted.
    int emit(int count);

    // Bounds on one frame's emission, whatever the time scale or the settings ask for.
    static constexpr int k_max_cycles_per_frame = 64;
    static constexpr int k_max_emitted_per_frame = 10000;
    const std::vector<Particle>& particles() const { return particles_; }
    std::vector<ParticleView> live_particles() const;

private:
    // Ages the particles and drops the dead; `moving` also moves them (not when nobody watches).
    void simulate(float dt, bool moving);
    void run_emission(float dt);

    std::vector<Particle> particles_;
    bool playing_ = false;
    bool emitting_ = false;
    double cycle_time_ = 0.0;
    double emit_carry_ = 0.0;  // fraction of a particle owed from earlier frames
};

}  // namespace engine::fx
