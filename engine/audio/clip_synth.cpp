// Synthesis of the game's built-in sounds, so the game ships without audio files.
#include "engine/audio/clip_synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace engine::audio::synth {
namespace {

constexpr double k_rate = k_mix_rate;
constexpr double k_two_pi = 6.283185307179586;

std::size_t frames_for(double seconds) { return static_cast<std::size_t>(seconds * k_rate); }

// Seeded per clip so every start-up sounds the same and tests can rely on it.
class Noise {
public:
    explicit Noise(std::uint32_t seed) : state_(seed ? seed : 1u) {}
    float next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<float>(state_) * (2.0f / 4294967295.0f) - 1.0f;
    }

private:
    std::uint32_t state_;
};

// A table sine: the music alone needs millions of oscillator samples, and std::sin for each
// would take most of the start-up budget.
class SineTable {
public:
    static constexpr std::size_t k_size = 4096;
    SineTable() {
        for (std::size_t i = 0; i <= k_size; ++i) table_[i] = static_cast<float>(std::sin(k_two_pi * i / k_size));
    }
    // `phase` in cycles; any value, only the fraction counts.
    float operator()(double phase) const { return at(phase - std::floor(phase)); }
    // `cycles` already within 0..1.
    float at(double cycles) const {
        const double position = cycles * k_size;
        // Rounding can land a phase a hair under 1 on the table's end.
        const auto i = std::min(static_cast<std::size_t>(position), k_size - 1);
        const float frac = static_cast<float>(position - static_cast<double>(i));
        return table_[i] + (table_[i + 1] - table_[i]) * frac;
    }

    // A whole turn is 2^32, so phases wrap for free and the harmonics are plain multiples.
    float at_fixed(std::uint32_t phase) const {
        const std::uint32_t i = phase >> 20;
        const float frac = static_cast<float>(phase & 0xFFFFFu) * (1.0f / 1048576.0f);
        return table_[i] + (table_[i + 1] - table_[i]) * frac;
    }

private:
    std::array<float, k_size + 1> table_{};
};

const SineTable& sine() {
    static const SineTable table;
    return table;
}

// One-pole low-pass; coefficient for a cut-off in Hz.
float one_pole(double cutoff_hz) {
    return static_cast<float>(1.0 - std::exp(-k_two_pi * cutoff_hz / k_rate));
}

// Sweeps retune their filters once per this many samples: far below hearing, far cheaper.
constexpr std::size_t k_control_frames = 32;

// exp(-rate * t), advanced one sample at a time by multiplying.
struct Decay {
    explicit Decay(double rate_per_s) : factor(std::exp(-rate_per_s / k_rate)) {}
    void step() { value *= factor; }
    double value = 1.0;
    double factor;
};

// Chamberlin state-variable filter, used for the swept band-pass of the whoosh and splash.
struct StateVariable {
    float low = 0.0f;
    float band = 0.0f;
    float f = 0.0f;
    void tune(double centre_hz) {
        f = static_cast<float>(2.0 * std::sin(3.141592653589793 * std::min(centre_hz, k_rate / 6.0) / k_rate));
    }
    float band_pass(float in, float damping) {
        low += f * band;
        const float high = in - low - damping * band;
        band += f * high;
        return band;
    }
};

// Every effect plays at one loudness, so a beep never shouts over the engine: its loudest 50 ms
// (its momentary loudness) is brought to k_loudness RMS, unless that would push a peak past
// k_peak_limit. The music is brought to k_music_rms over its whole length. A silent clip is left alone.
constexpr double k_loudness_window_s = 0.05;

void scale_to(std::vector<float>& samples, double rms, float target) {
    float peak = 0.0f;
    for (float v : samples) peak = std::max(peak, std::fabs(v));
    if (rms <= 0.0 || peak <= 0.0f) return;
    const float gain = std::min(static_cast<float>(target / rms), k_peak_limit / peak);
    for (float& s : samples) s *= gain;
}

void normalise(std::vector<float>& samples) {
    if (samples.empty()) return;
    const std::size_t window = std::clamp<std::size_t>(frames_for(k_loudness_window_s), 1, samples.size());
    double sum = 0.0, loudest_sum = 0.0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        sum += static_cast<double>(samples[i]) * samples[i];
        if (i >= window) sum -= static_cast<double>(samples[i - window]) * samples[i - window];
        if (i + 1 >= window) loudest_sum = std::max(loudest_sum, sum);
    }
    scale_to(samples, std::sqrt(std::max(0.0, loudest_sum) / static_cast<double>(window)), k_loudness);
}

void normalise_music(std::vector<float>& samples) {
    double sum = 0.0;
    for (float v : samples) sum += static_cast<double>(v) * v;
    if (!samples.empty()) scale_to(samples, std::sqrt(sum / static_cast<double>(samples.size())), k_music_rms);
}

// Short linear fades so one-shots neither start nor stop with a click.
void fade_edges(std::vector<float>& samples, double fade_in_s, double fade_out_s) {
    const std::size_t in = std::min(samples.size(), frames_for(fade_in_s));
    const std::size_t out = std::min(samples.size(), frames_for(fade_out_s));
    for (std::size_t i = 0; i < in; ++i) samples[i] *= static_cast<float>(i) / static_cast<float>(in);
    for (std::size_t i = 0; i < out; ++i) samples[samples.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(out);
}

AudioClip finish(const char* name, std::vector<float> samples, bool loopable = false) {
    normalise(samples);
    if (!loopable) fade_edges(samples, 0.002, 0.01);
    AudioClip clip;
    clip.name = name;
    clip.samples = std::move(samples);
    clip.loopable = loopable;
    return clip;
}

// A sine tone with a few harmonics, an attack and an exponential decay.
std::vector<float> bell(double seconds, double hz, double decay_per_s,
                        std::initializer_list<std::pair<double, double>> partials) {
    std::vector<float> out(frames_for(seconds));
    const auto& sin_of = sine();
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = i / k_rate;
        double s = 0.0;
        for (auto [ratio, gain] : partials) s += gain * sin_of(hz * ratio * t);
        const double attack = std::min(1.0, t / 0.003);
        out[i] = static_cast<float>(s * attack * std::exp(-decay_per_s * t));
    }
    return out;
}

double note_hz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

}  // namespace

AudioClip blast() {
    std::vector<float> out(frames_for(1.4));
    Noise noise(0xB1A57u);
    float low = 0.0f;
    float cutoff_coefficient = 0.0f;
    double thump_phase = 0.0;
    Decay darken(5.0), sweep(8.0), roar(3.2), thump(6.0);
    const auto& sin_of = sine();
    for (std::size_t i = 0; i < out.size(); ++i) {
        // The roar darkens as it dies away: the cut-off falls with the level.
        if (i % k_control_frames == 0) cutoff_coefficient = one_pole(200.0 + 3800.0 * darken.value);
        low += cutoff_coefficient * (noise.next() - low);
        thump_phase += (35.0 + 45.0 * sweep.value) / k_rate;
        out[i] = static_cast<float>(low * roar.value + 0.8 * sin_of(thump_phase) * thump.value);
        for (Decay* d : {&darken, &sweep, &roar, &thump}) d->step();
    }
    return finish("blast", std::move(out));
}

AudioClip collision_thud() {
    std::vector<float> out(frames_for(0.35));
    Noise noise(0x7A0Du);
    float low = 0.0f;
    double phase = 0.0;
    const auto& sin_of = sine();
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = i / k_rate;
        low += one_pole(900.0) * (noise.next() - low);
        phase += (45.0 + 60.0 * std::exp(-25.0 * t)) / k_rate;
        out[i] = static_cast<float>(sin_of(phase) * std::exp(-12.0 * t) + 0.6 * low * std::exp(-40.0 * t));
    }
    return finish("colision", std::move(out));
}

AudioClip pickup_chime() {
    // Two bright notes a fifth apart, the second entering a beat after the first.
    auto first = bell(0.45, note_hz(88), 7.0, {{1.0, 1.0}, {2.0, 0.3}, {3.0, 0.12}});
    auto second = bell(0.37, note_hz(95), 7.0, {{1.0, 1.0}, {2.0, 0.3}, {3.0, 0.12}});
    const std::size_t offset = frames_for(0.08);
    first.resize(offset + second.size(), 0.0f);
    for (std::size_t i = 0; i < second.size(); ++i) first[offset + i] += second[i];
    return finish("pickup", std::move(first));
}

namespace {
// The count-down's beeps: a soft square-ish tone held, then released.
std::vector<float> beep_tone(double seconds, double hz) {
    std::vector<float> out(frames_for(seconds));
    const auto& sin_of = sine();
    const double release_start = seconds - 0.04;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = i / k_rate;
        const double tone = sin_of(hz * t) + sin_of(3.0 * hz * t) / 3.0 + sin_of(5.0 * hz * t) / 5.0;
        const double attack = std::min(1.0, t / 0.005);
        const double release = t > release_start ? std::max(0.0, (seconds - t) / 0.04) : 1.0;
        out[i] = static_cast<float>(tone * attack * release);
    }
    return out;
}
}  // namespace

AudioClip countdown_beep() { return finish("beep", beep_tone(0.2, 880.0)); }

AudioClip go_beep() { return finish("go", beep_tone(0.55, 1760.0)); }

AudioClip coin_tick() {
    return finish("coin", bell(0.07, 2500.0, 60.0, {{1.0, 1.0}, {1.48, 0.5}}));
}

AudioClip boost_whoosh() {
    constexpr double seconds = 1.1;
    std::vector<float> out(frames_for(seconds));
    Noise noise(0xB0057u);
    StateVariable filter;
    float envelope = 0.0f;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (i % k_control_frames == 0) {
            const double u = i / k_rate / seconds;
            // Rises fast and tails off, the centre sweeping up from a rumble to a hiss.
            filter.tune(250.0 * std::pow(14.0, u));
            envelope = static_cast<float>(std::sin(3.141592653589793 * std::pow(u, 0.35)));
        }
        out[i] = filter.band_pass(noise.next(), 0.5f) * envelope;
    }
    return finish("boost", std::move(out));
}

AudioClip engine_hum() {
    // One second with every partial and the firing pulse on whole hertz, so each completes
    // whole cycles and the loop point has no seam.
    std::vector<float> out(frames_for(1.0));
    const auto& sin_of = sine();
    constexpr double base = 56.0;
    constexpr std::array<std::pair<double, double>, 6> partials{
        {{1.0, 1.0}, {2.0, 0.55}, {3.0, 0.35}, {4.0, 0.2}, {6.0, 0.1}, {8.0, 0.05}}};
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = i / k_rate;
        double s = 0.0;
        for (auto [ratio, gain] : partials) s += gain * sin_of(base * ratio * t);
        const double pulse = 0.8 + 0.2 * sin_of(base * 0.5 * t + 0.25);
        const double rumble = 0.15 * sin_of(base * 0.25 * t);
        out[i] = static_cast<float>(s * pulse + rumble);
    }
    return finish("engine", std::move(out), true);
}

AudioClip water_splash() {
    constexpr double seconds = 0.9;
    std::vector<float> out(frames_for(seconds));
    Noise noise(0x5B1A5u);
    StateVariable filter;
    const auto& sin_of = sine();
    double bubble_phase = 0.0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = i / k_rate;
        if (i % k_control_frames == 0) filter.tune(1800.0 - 1200.0 * t / seconds);
        const double hiss = filter.band_pass(noise.next(), 0.9f);
        // A few rising bubble chirps after the first impact.
        const double chirp_t = std::fmod(t, 0.13);
        bubble_phase += (400.0 + 2500.0 * chirp_t) / k_rate;
        const double bubble = t > 0.1 ? 0.25 * sin_of(bubble_phase) * std::exp(-30.0 * chirp_t) : 0.0;
        out[i] = static_cast<float>(hiss * std::exp(-4.0 * t) * std::min(1.0, t / 0.01) + bubble * std::exp(-3.0 * t));
    }
    return finish("splash", std::move(out));
}

AudioClip ui_click() {
    return finish("click", bell(0.03, 1500.0, 180.0, {{1.0, 1.0}, {2.7, 0.4}}));
}

AudioClip menu_music() {
    // 34 bars at 120 beats a minute (68 s): an eight-bar verse, a chorus on the relative minor, the
    // verse again an octave-step higher, a bridge, and a two-bar turnaround that leads back to the
    // top. A plucked chord on every beat, a bass on beats one and three, an eighth-note melody
    // walking over the chord tones; every note dies out inside its own slot, so the last bar runs
    // cleanly back into the first.
    constexpr double beat = 0.5;
    constexpr int beats_per_bar = 4;
    using Chord = std::array<int, 3>;
    const Chord C{60, 64, 67}, G{59, 62, 67}, Am{60, 64, 69}, F{60, 65, 69}, Em{59, 64, 67}, Dm{62, 65, 69};
    struct Bar {
        Chord chord;
        int bass;
        int lift;  // melody octave-step for this section
    };
    std::vector<Bar> bars;
    auto section = [&](std::initializer_list<std::pair<Chord, int>> chords, int lift, int times) {
        for (int t = 0; t < times; ++t)
            for (const auto& [chord, bass] : chords) bars.push_back({chord, bass, lift});
    };
    section({{C, 48}, {G, 43}, {Am, 45}, {F, 41}}, 0, 2);   // verse
    section({{Am, 45}, {F, 41}, {C, 48}, {G, 43}}, 0, 2);   // chorus
    section({{C, 48}, {G, 43}, {Am, 45}, {F, 41}}, 5, 2);   // verse, higher
    section({{F, 41}, {G, 43}, {Em, 40}, {Am, 45}, {Dm, 38}, {G, 43}, {C, 48}, {C, 48}}, 0, 1);  // bridge
    section({{F, 41}, {G, 43}}, 0, 1);                      // turnaround
    const double seconds = static_cast<double>(bars.size() * beats_per_bar) * beat;
    std::vector<float> out(frames_for(seconds), 0.0f);
    const auto& sin_of = sine();

    auto add_note = [&](double start_s, double length_s, int midi, double gain, double decay) {
        const auto step = static_cast<std::uint32_t>(note_hz(midi) / k_rate * 4294967296.0);
        const std::size_t first = frames_for(start_s);
        if (first >= out.size()) return;
        const std::size_t count = std::min(frames_for(length_s), out.size() - first);
        const std::size_t attack_frames = frames_for(0.004);
        const std::size_t tail_frames = std::min(count, frames_for(0.02));
        const std::size_t tail_from = count - tail_frames;
        // Running products and phases in place of exp and sin per sample: this loop does most
        // of the start-up synthesis work.
        const float fall = static_cast<float>(std::exp(-decay / k_rate));
        float level = static_cast<float>(gain);
        std::uint32_t phase = 0;
        float* dest = out.data() + first;
        for (std::size_t i = 0; i < count; ++i) {
            float shape = level;
            if (i < attack_frames) shape *= static_cast<float>(i) / static_cast<float>(attack_frames);
            // Reaches zero by the slot's end.
            if (i >= tail_from) shape *= static_cast<float>(count - i) / static_cast<float>(tail_frames);
            dest[i] += shape * (sin_of.at_fixed(phase) + 0.25f * sin_of.at_fixed(phase * 2u));
            level *= fall;
            phase += step;
        }
    };

    // The melody walks the bar's chord tones (two octaves up) with passing notes of the scale,
    // drawn from a seeded generator so every start-up plays the same tune; a bar's pattern comes
    // back in the next bar of the same chord, so phrases repeat as a listener expects.
    constexpr std::array<int, 7> scale{0, 2, 4, 5, 7, 9, 11};
    auto in_scale = [&](int midi) {
        return std::find(scale.begin(), scale.end(), ((midi % 12) + 12) % 12) != scale.end();
    };
    Noise pick(0x70E5u);
    int note = 76;
    for (std::size_t b = 0; b < bars.size(); ++b) {
        const Bar& bar = bars[b];
        const double bar_start = static_cast<double>(b * beats_per_bar) * beat;
        for (int i = 0; i < beats_per_bar; ++i)
            for (int n : bar.chord) add_note(bar_start + i * beat, beat, n, 0.16, 5.0);
        for (int i = 0; i < beats_per_bar; i += 2) add_note(bar_start + i * beat, 2.0 * beat, bar.bass, 0.35, 1.5);
        if (b + 2 >= bars.size()) {
            // The turnaround: a line in quarter notes that leads back to the first bar's E.
            constexpr std::array<int, 8> run{72, 74, 76, 77, 79, 77, 74, 71};
            const std::size_t k = b + 2 - bars.size();
            for (int i = 0; i < beats_per_bar; ++i)
                add_note(bar_start + i * beat, beat, run[k * beats_per_bar + static_cast<std::size_t>(i)], 0.26, 3.0);
            note = 76;
            continue;
        }
        for (int e = 0; e < 2 * beats_per_bar; ++e) {
            const float r = pick.next();
            // On the beat a chord tone near the last note; off the beat a step of the scale.
            if (e % 2 == 0) {
                int best = note, best_distance = 99;
                for (int n : bar.chord)
                    for (int octave : {12, 24}) {
                        const int candidate = n + octave + bar.lift;
                        const int distance = std::abs(candidate - note) + (r > 0.3f && candidate == note ? 3 : 0);
                        if (distance < best_distance) best = candidate, best_distance = distance;
                    }
                note = best;
            } else {
                int step = r > 0.0f ? 1 : -1;
                int next = note + step;
                while (!in_scale(next)) next += step;
                note = std::clamp(next, 69 + bar.lift, 86 + bar.lift);
            }
            if (r > 0.8f && e % 2 == 1) continue;  // a rest now and then
            add_note(bar_start + e * beat / 2.0, beat / 2.0, note, 0.28, 4.0);
        }
    }
    normalise_music(out);
    AudioClip clip;
    clip.name = "music";
    clip.samples = std::move(out);
    clip.loopable = true;
    return clip;
}

std::vector<AudioClip> builtin_clips() {
    std::vector<AudioClip> clips;
    clips.reserve(11);
    clips.push_back(blast());
    clips.push_back(collision_thud());
    clips.push_back(pickup_chime());
    clips.push_back(countdown_beep());
    clips.push_back(go_beep());
    clips.push_back(coin_tick());
    clips.push_back(boost_whoosh());
    clips.push_back(engine_hum());
    clips.push_back(water_splash());
    clips.push_back(ui_click());
    clips.push_back(menu_music());
    return clips;
}

}  // namespace engine::audio::synth
