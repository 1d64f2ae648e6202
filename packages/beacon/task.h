// Beacon's asynchronous result: completed, faulted (with a message) or cancelled, and continuations.
// A continuation runs on the service's worker thread (continue_with) or, posted through the
// engine's main-thread queue, on the main thread (continue_with_on_main_thread).
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/main_thread_queue.h"

namespace pkg::beacon {

// Provides a result shared between the service that finishes it and the callers that wait for it.
// Copies of a Task point to one State, whose mutex guards the ending, the value, the error and the
// waiting continuations. The first complete, fault or cancel settles it, wakes waiters and hands
// the continuations to the executor; one added later goes to the executor directly. Nothing is the
// value type for tasks that have no result.
struct Nothing {};

template <class T>
class Task {
public:
    using Executor = std::function<void(std::function<void()>)>;
    enum class End { running, completed, faulted, canceled };

    // A running task whose continuations go through `executor` (the worker's post).
    static Task make(Executor executor) {
        Task t;
        t.state_ = std::make_shared<State>();
        t.state_->executor = std::move(executor);
        return t;
    }

    bool is_completed() const { return end() == End::completed; }
    bool is_faulted() const { return end() == End::faulted; }
    bool is_canceled() const { return end() == End::canceled; }
    bool is_done() const { return end() != End::running; }
    End end() const {
        std::lock_guard lock(state_->mutex);
        return state_->end;
    }
    // Gives T{} while running, faulted or canceled, so a false from a Task<bool> means something
    // only once is_completed() holds.
    T result() const {
        std::lock_guard lock(state_->mutex);
        return state_->value.value_or(T{});
    }
    std::string exception() const {
        std::lock_guard lock(state_->mutex);
        return state_->error;
    }
    // Returns true for any ending, faults included, and false on timeout.
    bool wait(double seconds) const {
        std::unique_lock lock(state_->mutex);
        return state_->done_cv.wait_for(lock, std::chrono::duration<double>(seconds),
                                        [&] { return state_->end != End::running; });
    }

    void continue_with(std::function<void(const Task&)> fn) const {
        // The captured copy keeps the state alive until the continuation has run, even if the
        // caller drops its task.
        Task self = *this;
        add([self, fn = std::move(fn)] { fn(self); });
    }
    void continue_with_on_main_thread(engine::MainThreadQueue& main_queue, std::function<void(const Task&)> fn) const {
        Task self = *this;
        engine::MainThreadQueue* q = &main_queue;
        // Two hops: the executor runs the outer function, which then posts the real one to
        // main_queue, so the queue must outlive the pending task.
        add([self, q, fn = std::move(fn)] { q->post([self, fn] { fn(self); }); });
    }

    // The service's side.
    void complete(T value) const { finish(End::completed, std::move(value), {}); }
    void fault(std::string message) const { finish(End::faulted, std::nullopt, std::move(message)); }
    void cancel() const { finish(End::canceled, std::nullopt, {}); }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable done_cv;
        End end = End::running;
        std::optional<T> value;
        std::string error;
        Executor executor;
        std::vector<std::function<void()>> continuations;
    };

    void add(std::function<void()> run) const {
        std::unique_lock lock(state_->mutex);
        // Tested under the same mutex that finish() holds while it swaps the list out, so a
        // continuation is either in that list or sees the task as done; none is lost between.
        if (state_->end == End::running) {
            state_->continuations.push_back(std::move(run));
            return;
        }
        lock.unlock();
        state_->executor(std::move(run));  // already done: still on the worker, never inline
    }
    void finish(End end, std::optional<T> value, std::string error) const {
        std::vector<std::function<void()>> runs;
        {
            std::lock_guard lock(state_->mutex);
            // The first ending wins; later calls change nothing and run nothing.
            if (state_->end != End::running) return;
            state_->end = end;
            state_->value = std::move(value);
            state_->error = std::move(error);
            runs.swap(state_->continuations);
        }
        state_->done_cv.notify_all();
        // Handed over after the mutex is released, because a continuation may call back into this
        // task, for example result().
        for (auto& r : runs) state_->executor(std::move(r));
    }

    std::shared_ptr<State> state_;
};

}  // namespace pkg::beacon
