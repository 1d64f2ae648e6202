// The set of sounds the game can play, looked up by name or by id.
#include "engine/audio/clip_library.h"

#include "engine/audio/clip_synth.h"

namespace engine::audio {

// An id is the clip's index in clips_. Replacing reuses the slot and nothing is ever removed, so
// ids stay valid for the library's lifetime.
ClipId ClipLibrary::add(AudioClip clip) {
    auto shared = std::make_shared<const AudioClip>(std::move(clip));
    if (auto existing = find(shared->name)) {
        clips_[*existing] = std::move(shared);
        return *existing;
    }
    clips_.push_back(std::move(shared));
    return static_cast<ClipId>(clips_.size() - 1);
}

void ClipLibrary::add_builtin_clips() {
    for (auto& clip : synth::builtin_clips()) add(std::move(clip));
}

// Searches from the front; add() keeps names unique, so the first match is the only one.
std::optional<ClipId> ClipLibrary::find(std::string_view name) const {
    for (std::size_t i = 0; i < clips_.size(); ++i) {
        if (clips_[i]->name == name) return static_cast<ClipId>(i);
    }
    return std::nullopt;
}

std::shared_ptr<const AudioClip> ClipLibrary::get(ClipId id) const {
    // With 11 clips the valid ids are 0 to 10, and 11 gives null.
    return id < clips_.size() ? clips_[id] : nullptr;
}

std::shared_ptr<const AudioClip> ClipLibrary::get(std::string_view name) const {
    auto id = find(name);
    return id ? clips_[*id] : nullptr;
}

// Listed in id order, so the name at index 3 belongs to id 3.
std::vector<std::string> ClipLibrary::names() const {
    std::vector<std::string> out;
    out.reserve(clips_.size());
    for (const auto& clip : clips_) out.push_back(clip->name);
    return out;
}

}  // namespace engine::audio
