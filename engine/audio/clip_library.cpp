// The set of sounds the game can play, looked up by name or by id.
#include "engine/audio/clip_library.h"

#include "engine/audio/clip_synth.h"

namespace engine::audio {

// Waits without collecting the result, so an exception from the synthesis isn't rethrown here;
// after `settle()` has called `get()` the future is no longer valid and there is nothing to wait
// for.
ClipLibrary::~ClipLibrary() {
    if (synthesis_.valid()) synthesis_.wait();
}

void ClipLibrary::settle() const {
    if (!synthesising_.load(std::memory_order_acquire)) return;
    std::lock_guard lock(settle_mutex_);
    // Another thread may have settled while this one waited for the mutex; the future gives its
    // result only once.
    if (!synthesising_.load(std::memory_order_relaxed)) return;
    std::vector<AudioClip> made;
    try {
        made = synthesis_.get();
    } catch (...) {
        synthesising_.store(false, std::memory_order_release);  // asked once; not asked again
        throw;
    }
    // `add()` would call `settle()` again and lock the mutex this thread already holds, hence
    // `add_now()`. The flag drops only after the last clip is in, so callers on the fast path find
    // them all.
    for (auto& clip : made) const_cast<ClipLibrary*>(this)->add_now(std::move(clip));
    synthesising_.store(false, std::memory_order_release);
}

ClipId ClipLibrary::add(AudioClip clip) {
    settle();
    return add_now(std::move(clip));
}

// A known name keeps its id: with ids 0 to 2 in use, re-adding the name at 1 returns 1, while a
// new name gets 3. Pointers handed out earlier keep the old clip alive.
ClipId ClipLibrary::add_now(AudioClip clip) {
    auto shared = std::make_shared<const AudioClip>(std::move(clip));
    if (auto existing = find_now(shared->name)) {
        clips_[*existing] = std::move(shared);
        return *existing;
    }
    clips_.push_back(std::move(shared));
    return static_cast<ClipId>(clips_.size() - 1);
}

void ClipLibrary::add_builtin_clips() {
    for (auto& clip : synth::builtin_clips()) add(std::move(clip));
}

void ClipLibrary::add_builtin_clips_in_background() {
    settle();  // one synthesis at a time, in the order asked
    synthesis_ = std::async(std::launch::async, [] { return synth::builtin_clips(); });
    // Raised after the future is stored, so whoever sees the flag set has a result to collect.
    synthesising_.store(true, std::memory_order_release);
}

std::optional<ClipId> ClipLibrary::find(std::string_view name) const {
    settle();
    return find_now(name);
}

std::optional<ClipId> ClipLibrary::find_now(std::string_view name) const {
    for (std::size_t i = 0; i < clips_.size(); ++i) {
        if (clips_[i]->name == name) return static_cast<ClipId>(i);
    }
    return std::nullopt;
}

std::shared_ptr<const AudioClip> ClipLibrary::get(ClipId id) const {
    settle();
    return id < clips_.size() ? clips_[id] : nullptr;
}

std::shared_ptr<const AudioClip> ClipLibrary::get(std::string_view name) const {
    auto id = find(name);  // settles
    return id ? clips_[*id] : nullptr;
}

// Listed in id order.
std::vector<std::string> ClipLibrary::names() const {
    settle();
    std::vector<std::string> out;
    out.reserve(clips_.size());
    for (const auto& clip : clips_) out.push_back(clip->name);
    return out;
}

}  // namespace engine::audio
