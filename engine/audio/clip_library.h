// The set of sounds the game can play, looked up by name or by id.
#pragma once

#include "engine/audio/audio_clip.h"

#include <atomic>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::audio {

using ClipId = std::uint32_t;

class ClipLibrary {
public:
    ClipLibrary() = default;
    ~ClipLibrary();  // waits for a synthesis still running
    ClipLibrary(const ClipLibrary&) = delete;
    ClipLibrary& operator=(const ClipLibrary&) = delete;

    // Adds a clip, or replaces the clip of the same name (keeping its id). Voices already
    // playing the old data go on with it until they end.
    ClipId add(AudioClip clip);

    // Synthesises the game's own sounds: "blast", "colision", "pickup", "beep", "go", "coin",
    // "boost", "engine", "splash", "click" and "music".
    void add_builtin_clips();
    // The same clips, synthesised on a thread of their own while the game opens its window; the
    // first look-up or addition waits for them, so ids and contents are those of add_builtin_clips.
    void add_builtin_clips_in_background();

    std::optional<ClipId> find(std::string_view name) const;
    // Null for an id that was never handed out.
    std::shared_ptr<const AudioClip> get(ClipId id) const;
    std::shared_ptr<const AudioClip> get(std::string_view name) const;

    std::size_t size() const {
        settle();
        return clips_.size();
    }
    std::vector<std::string> names() const;

private:
    ClipId add_now(AudioClip clip);
    std::optional<ClipId> find_now(std::string_view name) const;
    // Takes in the background synthesis, once it is done; a no-op once it was taken.
    void settle() const;

    // Filled in by settle() on the first look-up: the clips were asked for at start-up and only
    // their arrival is late, so the const look-ups may complete them.
    mutable std::vector<std::shared_ptr<const AudioClip>> clips_;
    mutable std::future<std::vector<AudioClip>> synthesis_;
    mutable std::atomic<bool> synthesising_{false};
    mutable std::mutex settle_mutex_;
};

}  // namespace engine::audio
