// The worker's loop: sleep until the earliest task is due, run it outside the lock.
#include "packages/service_support/worker.h"

#include <algorithm>

#include <spdlog/spdlog.h>

namespace pkg::service_support {

namespace {

// Runs posted tasks one at a time on a single thread, earliest due first. Posting pushes onto a
// heap under mutex_ and wakes the loop in run(), which pops the front task and releases the lock
// while it executes. The loop and drain() wait on the same condition variable, so wake-ups use
// notify_all. stop() ends the loop and discards what is still queued.
struct Later {
    template <class T>
    bool operator()(const T& a, const T& b) const {
        // The heap functions keep the greatest element in front, so a later due time must compare
        // as smaller: of 3 and 5 the 3 comes out first, and equal times go by posting order.
        return a.due != b.due ? a.due > b.due : a.order > b.order;
    }
};

}  // namespace

Worker::Worker(std::string name) : name_(std::move(name)), thread_([this] { run(); }) {}

Worker::~Worker() { stop(); }

void Worker::post_after(double seconds, std::function<void()> task) {
    const auto delay = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(std::max(0.0, seconds)));
    post_at(Clock::now() + delay, std::move(task));
}

void Worker::post_at(Clock::time_point due, std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        tasks_.push_back({due, next_order_++, std::move(task)});
        std::push_heap(tasks_.begin(), tasks_.end(), Later{});
    }
    wake_.notify_all();
}

void Worker::drain() {
    if (on_worker_thread()) return;  // a task waiting for itself would never return
    std::unique_lock lock(mutex_);
    // Fixed once, so a task that keeps reposting itself for later cannot hold drain() up.
    const auto now = Clock::now();
    wake_.wait(lock, [&] {
        if (stopping_) return true;
        if (running_task_) return false;
        return tasks_.empty() || tasks_.front().due > now;
    });
}

void Worker::stop() {
    {
        std::lock_guard lock(mutex_);
        if (stopping_ && !thread_.joinable()) return;
        stopping_ = true;
    }
    cancel_.store(true);
    wake_.notify_all();
    // A task may call stop(), but a thread cannot join itself; the loop then ends once that task
    // returns.
    if (thread_.joinable() && !on_worker_thread()) thread_.join();
}

void Worker::run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (tasks_.empty()) {
            wake_.wait(lock);
            continue;
        }
        if (tasks_.front().due > Clock::now()) {
            const Clock::time_point due = tasks_.front().due;  // a post may reallocate tasks_ while we wait
            wake_.wait_until(lock, due);
            continue;
        }
        std::pop_heap(tasks_.begin(), tasks_.end(), Later{});
        Task task = std::move(tasks_.back());
        tasks_.pop_back();
        running_task_ = true;
        // Unlocked so that the task can itself post without deadlocking on mutex_.
        lock.unlock();
        try {
            task.fn();
        } catch (const std::exception& e) {
            spdlog::error("{}: a task failed: {}", name_, e.what());
        } catch (...) {
            spdlog::error("{}: a task failed", name_);
        }
        lock.lock();
        running_task_ = false;
        wake_.notify_all();
    }
    tasks_.clear();
    wake_.notify_all();
}

}  // namespace pkg::service_support
