// A service's own worker thread: tasks run in order of due time (then of posting), one at a time,
// until the worker is stopped. Loads, fetches and uploads run here, never on the main thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pkg::service_support {

class Worker {
public:
    using Clock = std::chrono::steady_clock;

    explicit Worker(std::string name);
    // Stops the thread; tasks not yet due are dropped, and the one running is asked to stop.
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    void post(std::function<void()> task) { post_at(Clock::now(), std::move(task)); }
    void post_after(double seconds, std::function<void()> task);
    void post_at(Clock::time_point due, std::function<void()> task);
    // Waits until every task due by now has run (tests, shutdown of a writer).
    void drain();
    void stop();

    // Set once stop() is called: a task's transfer in flight watches it and ends early.
    const std::atomic<bool>* cancel_flag() const { return &cancel_; }

    bool on_worker_thread() const { return std::this_thread::get_id() == thread_.get_id(); }
    const std::string& name() const { return name_; }

private:
    struct Task {
        Clock::time_point due;
        uint64_t order;
        std::function<void()> fn;
    };
    void run();

    std::string name_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Task> tasks_;  // a heap ordered by (due, order)
    uint64_t next_order_ = 0;
    bool running_task_ = false;
    bool stopping_ = false;
    std::atomic<bool> cancel_{false};
    std::thread thread_;
};

}  // namespace pkg::service_support
