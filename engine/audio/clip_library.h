// The set of sounds the game can play, looked up by name or by id.
#pragma once

#include "engine/audio/audio_clip.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::audio {

using ClipId = std::uint32_t;

class ClipLibrary {
public:
    // Adds a clip, or replaces the clip of the same name (keeping its id). Voices already
    // playing the old data go on with it until they end.
    ClipId add(AudioClip clip);

    // Synthesises the game's own sounds: "blast", "colision", "pickup", "beep", "go", "coin",
    // "boost", "engine", "splash", "click" and "music".
    void add_builtin_clips();

    std::optional<ClipId> find(std::string_view name) const;
    // Null for an id that was never handed out.
    std::shared_ptr<const AudioClip> get(ClipId id) const;
    std::shared_ptr<const AudioClip> get(std::string_view name) const;

    std::size_t size() const { return clips_.size(); }
    std::vector<std::string> names() const;

private:
    std::vector<std::shared_ptr<const AudioClip>> clips_;
};

}  // namespace engine::audio
