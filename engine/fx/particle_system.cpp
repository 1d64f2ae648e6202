// Particle emission and simulation.
#include "engine/fx/particle_system.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/fx/unwatched.h"

namespace engine::fx {

namespace {

// Moves and ages the live particles by the frame's game time, then emits new ones, so a particle
// born in run_emission first moves on the next update. run_emission turns elapsed time into bursts
// plus a steady rate, and emit creates the particles for both. playing_ outlasts emitting_ in a
// one-shot effect, whose last particles still have to die. live_particles converts the stored
// state to world space and applies the over-life curves.
constexpr float k_gravity = 9.81f;

// Drawing the height evenly and then an angle gives equal areas of the sphere equal chances; two
// evenly drawn angles would crowd the poles. The max keeps rounding from passing sqrt a negative
// number.
Vec3 random_unit(Random& r) {
    const float z = r.range(-1.0f, 1.0f);
    const float phi = r.range(0.0f, glm::two_pi<float>());
    const float s = std::sqrt(std::max(0.0f, 1.0f - z * z));
    return {s * std::cos(phi), s * std::sin(phi), z};
}

}  // namespace

void ParticleSystem::on_enable() {
    if (play_on_awake) play();
}

void ParticleSystem::on_disable() { clear(); }

void ParticleSystem::play() {
    // Without this return, a repeated call would restart the cycle and fire its early bursts
    // again.
    if (emitting_) return;
    playing_ = true;
    emitting_ = true;
    cycle_time_ = 0.0;
    emit_carry_ = 0.0;
}

void ParticleSystem::stop() {
    playing_ = false;
    emitting_ = false;
}

void ParticleSystem::clear() {
    stop();
    particles_.clear();
}

void ParticleSystem::on_update() {
    const float dt = time().delta_time;
    if (dt <= 0.0f) return;
    simulate(dt, engine().service<Unwatched>() == nullptr);
    if (emitting_) run_emission(dt);
    if (!emitting_ && particles_.empty()) playing_ = false;
}

void ParticleSystem::simulate(float dt, bool moving) {
    particles_.erase(std::remove_if(particles_.begin(), particles_.end(),
                                    [dt](Particle& p) {
                                        p.age += dt;
                                        return p.age >= p.lifetime;
                                    }),
                     particles_.end());
    if (!moving) return;  // only the renderer reads where they are
    Vec3 down(0.0f, -k_gravity * settings.gravity, 0.0f);
    // Local particles feel the world's gravity turned into the emitter's frame.
    if (!settings.world_space) down = glm::inverse(object().rotation()) * down;
    for (Particle& p : particles_) {
        p.velocity += down * dt;
        p.position += p.velocity * dt;
        p.rotation += p.spin * dt;
    }
}

void ParticleSystem::run_emission(float dt) {
    const double duration = std::max(settings.duration, 1e-3f);
    double remaining = dt;
    int cycles = 0;
    int emitted = 0;
    // One pass per emission cycle the frame covers, so bursts fire once per cycle at any frame rate.
    while (remaining > 0.0 && emitting_) {
        // Every particle emitted in a frame starts at age 0, so once a looping effect has filled
        // the system (or this frame's budget, or gone round many cycles), further cycles would
        // emit nothing that shows: a huge time scale skips to where the cycle ends up instead of
        // looping through millions of them.
        if (++cycles > 1 && (cycles > k_max_cycles_per_frame || emitted >= k_max_emitted_per_frame ||
                             static_cast<int>(particles_.size()) >= settings.max_particles)) {
            cycle_time_ = std::isfinite(remaining) ? std::fmod(cycle_time_ + remaining, duration) : 0.0;
            break;
        }
        // Ends at the frame's or the cycle's end, whichever comes first: at 4.9 of a 5 second
        // cycle, a 0.3 second frame splits into 0.1 and then 0.2 of the next cycle.
        const double seg = std::min(remaining, duration - cycle_time_);
        const double from = cycle_time_;
        const double to = cycle_time_ + seg;
        // The interval is half-open, so a burst exactly between two frames fires in the later one
        // and not twice.
        for (const Burst& b : settings.bursts)
            if (b.time >= from && b.time < to) emitted += emit(b.count);
        emit_carry_ += settings.emission_rate * seg;
        // At 10 per second and 0.04 second frames the carry reads 0.4, 0.8, 1.2: the third frame
        // emits one and keeps 0.2.
        const double whole = std::floor(emit_carry_);
        emit_carry_ -= whole;
        // Clamped before the cast: a rate of 1e30 must not overflow the count.
        emitted += emit(static_cast<int>(std::clamp(whole, 0.0, static_cast<double>(k_max_emitted_per_frame))));
        cycle_time_ = to;
        remaining -= seg;
        // The tolerance absorbs rounding that could leave the cycle a sliver short of its end.
        if (cycle_time_ >= duration - 1e-9) {
            if (settings.looping) cycle_time_ = 0.0;
            else emitting_ = false;
        }
        if (seg <= 0.0) break;  // guards a cycle that cannot advance
    }
}

int ParticleSystem::emit(int count) {
    if (count <= 0) return 0;
    Random& r = engine().random();
    const auto room = static_cast<int>(std::max(0, settings.max_particles) - static_cast<int>(particles_.size()));
    count = std::min({count, std::max(0, room), k_max_emitted_per_frame});
    for (int i = 0; i < count; ++i) {
        Vec3 pos(0.0f);
        Vec3 dir(0.0f, 1.0f, 0.0f);
        switch (settings.shape) {
            case EmitterShape::Point: dir = random_unit(r); break;
            case EmitterShape::Sphere:
                dir = random_unit(r);
                pos = dir * (settings.radius * std::cbrt(r.value()));
                break;
            case EmitterShape::Cone: {
                const float cos_max = std::cos(glm::radians(std::clamp(settings.cone_angle, 0.0f, 90.0f)));
                const float c = r.range(cos_max, 1.0f);
                const float s = std::sqrt(std::max(0.0f, 1.0f - c * c));
                const float phi = r.range(0.0f, glm::two_pi<float>());
                dir = {s * std::cos(phi), c, s * std::sin(phi)};
                const float rr = settings.radius * std::sqrt(r.value());
                const float a = r.range(0.0f, glm::two_pi<float>());
                pos = {rr * std::cos(a), 0.0f, rr * std::sin(a)};
                break;
            }
        }
        Particle p;
        p.position = pos;
        p.velocity = dir * settings.start_speed;
        if (settings.world_space) {
            p.position = object().transform_point(pos);
            p.velocity = object().transform_direction(p.velocity);
        }
        p.lifetime = settings.lifetime;
        p.size = settings.start_size;
        p.rotation = r.range(0.0f, 360.0f);
        p.spin = settings.spin != 0.0f ? r.range(-settings.spin, settings.spin) : 0.0f;
        // One colour needs no draw, so systems without a list keep their random stream.
        p.colour = settings.start_colour;
        if (settings.start_colours.size() == 1) p.colour = settings.start_colours.front();
        if (settings.start_colours.size() > 1)
            p.colour = settings.start_colours[static_cast<size_t>(
                std::max(0, r.range(0, static_cast<int>(settings.start_colours.size()))))];
        particles_.push_back(p);
    }
    return count;
}

std::vector<ParticleView> ParticleSystem::live_particles() const {
    std::vector<ParticleView> out;
    out.reserve(particles_.size());
    for (const Particle& p : particles_) {
        const float life = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
        ParticleView v;
        v.position = settings.world_space ? p.position : object().transform_point(p.position);
        v.size = p.size * settings.size_factor(life);
        v.colour = p.colour * settings.life_colour(life);
        v.rotation = p.rotation;
        out.push_back(v);
    }
    return out;
}

}  // namespace engine::fx
