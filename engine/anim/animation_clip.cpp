// Reading and sampling keyframe clips.
#include "engine/anim/animation_clip.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace engine::anim {

using Json = nlohmann::json;

// Turns JSON clip descriptions into keyframe tracks and timed events, then reads values back out
// of the tracks at a given time. Loading goes from the clip to its tracks and events through the
// read helpers, which throw AnimContentError with a text naming the clip and the spot at fault.
// Sampling relies on what loading enforces: key times that never decrease, at least one key per
// track, and one value stored per time. A caller first maps elapsed time into the clip with
// local_time, then samples tracks at the result.
std::string_view property_name(TrackProperty p) {
    switch (p) {
        case TrackProperty::Position: return "position";
        case TrackProperty::Rotation: return "rotation";
        case TrackProperty::Scale: return "scale";
        case TrackProperty::Active: return "active";
    }
    // Reached just for a value outside the four enumerators, for instance one made by a cast.
    return "?";
}

namespace {

// The key pair around `t`: i0, i1 and the blend between them. Times are sorted, so upper_bound
// lands past a run of equal times, which is what makes two keys at one time a step.
struct Segment {
    size_t i0 = 0, i1 = 0;
    float f = 0.0f;
};

// Times at or outside the ends give one key twice with blend 0, so values hold there and are not
// extrapolated.
Segment find_segment(const std::vector<float>& times, float t) {
    const size_t n = times.size();
    if (n == 0 || t <= times.front()) return {0, 0, 0.0f};
    if (t >= times.back()) return {n - 1, n - 1, 0.0f};
    // The two returns above leave t strictly between the first and last times, so i1 lies in
    // 1..n-1 and i0 is valid.
    const size_t i1 = static_cast<size_t>(std::upper_bound(times.begin(), times.end(), t) - times.begin());
    const size_t i0 = i1 - 1;
    // upper_bound makes times[i1] greater than t and times[i0] at most t, so the divisor is above
    // zero even with repeated times. With times 0, 1, 1, 3, t = 1 gives keys 2 and 3 with blend 0,
    // and t = 2 gives the same pair with blend 0.5.
    return {i0, i1, (t - times[i0]) / (times[i1] - times[i0])};
}

// Rejecting unknown keys makes a misspelt optional key, such as "lop" for "loop", an error instead
// of a silently used default.
void check_keys(const Json& j, const std::string& where, std::initializer_list<const char*> allowed) {
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (it.key().rfind("//", 0) == 0) continue;  // comments in content
        if (std::find_if(allowed.begin(), allowed.end(), [&](const char* a) { return it.key() == a; }) ==
            allowed.end())
            throw AnimContentError(where + ": unknown key \"" + it.key() + "\"");
    }
}

// The value is checked as a double before it is narrowed, and negative times are refused, so clip
// time starts at 0.
float read_time(const Json& j, const std::string& where) {
    if (!j.is_number()) throw AnimContentError(where + ": time must be a number, found " + j.dump());
    const double t = j.get<double>();
    if (!std::isfinite(t) || t < 0.0) throw AnimContentError(where + ": time must be 0 or more, found " + j.dump());
    return static_cast<float>(t);
}

// The offending JSON is cut to 60 characters so that a large misplaced value doesn't swamp the
// message.
Vec3 read_vec3(const Json& j, const std::string& where) {
    if (!j.is_array() || j.size() != 3)
        throw AnimContentError(where + ": expected [x, y, z], found " + j.dump().substr(0, 60));
    Vec3 v{0.0f};
    for (int i = 0; i < 3; ++i) {
        if (!j[static_cast<size_t>(i)].is_number() || !std::isfinite(j[static_cast<size_t>(i)].get<double>()))
            throw AnimContentError(where + ": expected [x, y, z] numbers, found " + j.dump().substr(0, 60));
        v[i] = j[static_cast<size_t>(i)].get<float>();
    }
    return v;
}

// The property is settled before the keys are read because it decides both how a key's value is
// parsed and which array receives it. Just one of vectors, rotations and flags is filled, index
// for index with times.
Track read_track(const Json& j, const std::string& where) {
    if (!j.is_object()) throw AnimContentError(where + ": a track is {\"path\", \"property\", \"keys\"}");
    check_keys(j, where, {"path", "property", "keys"});
    Track t;
    if (j.contains("path")) {
        if (!j["path"].is_string()) throw AnimContentError(where + ": \"path\" must be a string");
        t.path = j["path"].get<std::string>();
    }
    if (!j.contains("property") || !j["property"].is_string())
        throw AnimContentError(where + ": \"property\" must be one of position, rotation, scale, active");
    const std::string prop = j["property"].get<std::string>();
    if (prop == "position") t.property = TrackProperty::Position;
    else if (prop == "rotation") t.property = TrackProperty::Rotation;
    else if (prop == "scale") t.property = TrackProperty::Scale;
    else if (prop == "active") t.property = TrackProperty::Active;
    else throw AnimContentError(where + ": unknown property \"" + prop + "\" (position, rotation, scale, active)");

    if (!j.contains("keys") || !j["keys"].is_array() || j["keys"].empty())
        throw AnimContentError(where + ": \"keys\" must be a non-empty list of [time, value]");
    const Json& keys = j["keys"];
    for (size_t i = 0; i < keys.size(); ++i) {
        const std::string kw = where + ": key " + std::to_string(i);
        const Json& k = keys[i];
        if (!k.is_array() || k.size() != 2) throw AnimContentError(kw + ": expected [time, value]");
        const float time = read_time(k[0], kw);
        // Equal times pass, since two keys at one time form a step; a smaller time would break the
        // binary search in sampling.
        if (!t.times.empty() && time < t.times.back())
            throw AnimContentError(kw + ": time " + k[0].dump() + " is before the previous key's");
        t.times.push_back(time);
        switch (t.property) {
            case TrackProperty::Position:
            case TrackProperty::Scale: t.vectors.push_back(read_vec3(k[1], kw)); break;
            // Rotations are written in content as Euler angles in degrees and converted once here,
            // so sampling works on quaternions alone.
            case TrackProperty::Rotation: t.rotations.push_back(quat_from_euler_deg(read_vec3(k[1], kw))); break;
            case TrackProperty::Active:
                if (!k[1].is_boolean()) throw AnimContentError(kw + ": an active key holds true or false");
                t.flags.push_back(k[1].get<bool>() ? 1 : 0);
                break;
        }
    }
    return t;
}

ClipEvent read_event(const Json& j, const std::string& where) {
    if (!j.is_object()) throw AnimContentError(where + ": an event is {\"time\", \"method\", \"arg\"}");
    check_keys(j, where, {"time", "method", "arg"});
    ClipEvent e;
    if (!j.contains("time")) throw AnimContentError(where + ": \"time\" is missing");
    e.time = read_time(j["time"], where);
    if (!j.contains("method") || !j["method"].is_string() || j["method"].get<std::string>().empty())
        throw AnimContentError(where + ": \"method\" must be a method name");
    e.method = j["method"].get<std::string>();
    if (j.contains("arg")) {
        const Json& a = j["arg"];
        // The integer test comes first, so 3 is stored as an int and 3.0 as a float. Booleans,
        // null, lists and objects are refused; leaving "arg" out keeps the event's default.
        if (a.is_number_integer()) e.arg = a.get<int>();
        else if (a.is_number_float()) e.arg = a.get<float>();
        else if (a.is_string()) e.arg = a.get<std::string>();
        else throw AnimContentError(where + ": \"arg\" must be a whole number, a number or a string");
    }
    return e;
}

}  // namespace

Vec3 Track::sample_vector(float t) const {
    const Segment s = find_segment(times, t);
    return engine::lerp(vectors[s.i0], vectors[s.i1], s.f);
}

Quat Track::sample_rotation(float t) const {
    const Segment s = find_segment(times, t);
    // Outside the keyed range both indices are equal, so the stored key is returned exactly,
    // without a slerp.
    return s.i0 == s.i1 ? rotations[s.i0] : engine::slerp(rotations[s.i0], rotations[s.i1], s.f);
}

bool Track::sample_flag(float t) const {
    // A step: the last key at or before t holds.
    const auto it = std::upper_bound(times.begin(), times.end(), t);
    // Before the first key, the first key's flag applies. With times 1 and 2, t = 0.5 and t = 1
    // both give key 0, and t = 2 gives key 1.
    const size_t i = it == times.begin() ? 0 : static_cast<size_t>(it - times.begin()) - 1;
    return flags[i] != 0;
}

// A clip that doesn't loop stops at its length, while a looping one wraps: with length 2, elapsed
// 5 gives 1 and elapsed 4 gives 0. The early return also keeps a zero length away from fmod.
float AnimationClip::local_time(double elapsed) const {
    if (elapsed <= 0.0 || length <= 0.0f) return 0.0f;
    if (!loop) return static_cast<float>(std::min<double>(elapsed, length));
    return static_cast<float>(std::fmod(elapsed, static_cast<double>(length)));
}

AnimationClip AnimationClip::from_json(const Json& j) {
    if (!j.is_object() || !j.contains("name") || !j["name"].is_string() || j["name"].get<std::string>().empty())
        throw AnimContentError("a clip is {\"name\", \"length\", \"loop\", \"tracks\", \"events\"} with a name");
    AnimationClip c;
    c.name = j["name"].get<std::string>();
    const std::string where = "clip \"" + c.name + "\"";
    check_keys(j, where, {"name", "length", "loop", "tracks", "events"});

    // A stated length, even 0, is a limit that keys and events may reach but not pass. Without
    // one, the length grows to the latest key or event: a last key at 1.5 and an event at 2 give
    // length 2.
    bool has_length = false;
    if (j.contains("length")) {
        c.length = read_time(j["length"], where + ": length");
        has_length = true;
    }
    if (j.contains("loop")) {
        if (!j["loop"].is_boolean()) throw AnimContentError(where + ": \"loop\" must be true or false");
        c.loop = j["loop"].get<bool>();
    }
    if (j.contains("tracks")) {
        if (!j["tracks"].is_array()) throw AnimContentError(where + ": \"tracks\" must be a list");
        std::set<std::pair<std::string, TrackProperty>> seen;
        for (size_t i = 0; i < j["tracks"].size(); ++i) {
            const Json& tj = j["tracks"][i];
            std::string tw = where + ": track " + std::to_string(i);
            // The path is added before read_track has validated anything, hence the type checks,
            // so that errors raised inside it name the object too.
            if (tj.is_object() && tj.contains("path") && tj["path"].is_string())
                tw += " (\"" + tj["path"].get<std::string>() + "\")";
            Track t = read_track(tj, tw);
            // One object may have several tracks as long as their properties differ; two for the
            // same property would compete for one value.
            if (!seen.insert({t.path, t.property}).second)
                throw AnimContentError(tw + ": a second " + std::string(property_name(t.property)) +
                                       " track for the same object");
            // Keys are in time order and never empty here, so the last one is the latest and
            // checking it covers the whole track.
            if (has_length && t.times.back() > c.length)
                throw AnimContentError(tw + ": key time " + std::to_string(t.times.back()) +
                                       " is past the clip length " + std::to_string(c.length));
            if (!has_length) c.length = std::max(c.length, t.times.back());
            c.tracks.push_back(std::move(t));
        }
    }
    if (j.contains("events")) {
        if (!j["events"].is_array()) throw AnimContentError(where + ": \"events\" must be a list");
        for (size_t i = 0; i < j["events"].size(); ++i) {
            const std::string ew = where + ": event " + std::to_string(i);
            ClipEvent e = read_event(j["events"][i], ew);
            if (has_length && e.time > c.length)
                throw AnimContentError(ew + ": time is past the clip length " + std::to_string(c.length));
            if (!has_length) c.length = std::max(c.length, e.time);
            c.events.push_back(std::move(e));
        }
        // Events, unlike keys, may be listed in any order. The stable sort keeps those sharing a
        // time in their listed order.
        std::stable_sort(c.events.begin(), c.events.end(),
                         [](const ClipEvent& a, const ClipEvent& b) { return a.time < b.time; });
    }
    // Checked last because a length that wasn't stated is known only after the tracks and events
    // are read.
    if (c.loop && c.length <= 0.0f) throw AnimContentError(where + ": a looping clip needs a length above 0");
    return c;
}

}  // namespace engine::anim
