// Closures posted by worker threads (ad networks, remote settings, fetches), run on the main
// thread at the start of the next frame. Nothing else may touch objects off the main thread.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace engine {

class MainThreadQueue {
public:
    void post(std::function<void()> fn) {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(fn));
    }
    // Runs what was posted before the call; closures posted meanwhile wait for the next drain.
    size_t drain();

private:
    std::mutex mutex_;
    std::vector<std::function<void()>> queue_;
};

}  // namespace engine
