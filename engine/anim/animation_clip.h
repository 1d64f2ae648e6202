// A keyframe clip: tracks that pose the animator's object and its descendants, and timed events.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/math.h"
#include "engine/core/reflection.h"

namespace engine::anim {

// A clip or controller file that does not hold together; the message names file, clip and track.
class AnimContentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class TrackProperty { Position, Rotation, Scale, Active };
std::string_view property_name(TrackProperty p);

// One property of one object over time. Keys are sorted by time; equal times make a step.
struct Track {
    std::string path;  // relative to the animator's object, "" for the object itself
    TrackProperty property = TrackProperty::Position;
    std::vector<float> times;
    std::vector<Vec3> vectors;    // position and scale keys
    std::vector<Quat> rotations;  // rotation keys, authored as Euler degrees
    std::vector<uint8_t> flags;   // active keys

    Vec3 sample_vector(float t) const;
    Quat sample_rotation(float t) const;
    bool sample_flag(float t) const;
};

// Calls a method by name on the animator object's components when the clip passes `time`.
struct ClipEvent {
    float time = 0.0f;
    std::string method;
    MethodArg arg;  // empty, int, float or string
};

struct AnimationClip {
    std::string name;
    float length = 0.0f;
    bool loop = false;
    std::vector<Track> tracks;
    std::vector<ClipEvent> events;  // sorted by time

    // Reads one clip; throws AnimContentError naming the clip, track and key at fault.
    static AnimationClip from_json(const nlohmann::json& j);
    // Time within the clip for an elapsed time that may run past the end.
    float local_time(double elapsed) const;
};

}  // namespace engine::anim
