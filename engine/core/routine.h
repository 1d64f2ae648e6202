// Timed routines: C++20 coroutines owned by a component that wait in game time, on a condition or
// for one frame. The engine resumes them once per frame, after delayed calls.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace engine {

class Component;
class RoutineRunner;

enum class WaitKind { None, Seconds, Until, Frame };

class Routine {
public:
    struct promise_type {
        RoutineRunner* runner = nullptr;
        WaitKind wait = WaitKind::None;
        double wake_at = 0.0;
        uint64_t suspended_frame = 0;
        std::function<bool()> condition;
        std::exception_ptr error;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& other) noexcept : handle_(other.handle_) { other.handle_ = {}; }
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    Handle release() {
        Handle h = handle_;
        handle_ = {};
        return h;
    }

private:
    Handle handle_;
};

// Awaitables. `co_await wait_seconds(1.5)`: game seconds (0 or less ends at the next frame);
// `co_await wait_until([&] { return ready; })`: checked once per frame; `co_await next_frame()`.
struct WaitAwaiter {
    WaitKind kind;
    double seconds = 0.0;
    std::function<bool()> condition;

    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};

inline WaitAwaiter wait_seconds(double seconds) { return WaitAwaiter{WaitKind::Seconds, seconds, {}}; }
inline WaitAwaiter wait_until(std::function<bool()> condition) {
    return WaitAwaiter{WaitKind::Until, 0.0, std::move(condition)};
}
inline WaitAwaiter wait_while(std::function<bool()> condition) {
    return WaitAwaiter{WaitKind::Until, 0.0, [c = std::move(condition)] { return !c(); }};
}
inline WaitAwaiter next_frame() { return WaitAwaiter{WaitKind::Frame, 0.0, {}}; }

struct RoutineHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
};

class RoutineRunner {
public:
    RoutineRunner() = default;
    ~RoutineRunner();
    RoutineRunner(const RoutineRunner&) = delete;
    RoutineRunner& operator=(const RoutineRunner&) = delete;

    RoutineHandle start(Component& owner, Routine routine);
    void stop(RoutineHandle handle);
    void stop_all(const Component& owner);
    // Step 9 of the frame: resume every routine whose wait is over.
    void tick(double clock, uint64_t frame);
    size_t live_count() const;
    // Drops every routine without running it further (engine teardown).
    void clear();
    bool has_routines(const Component& owner) const;

    double clock() const { return clock_; }
    uint64_t frame() const { return frame_; }
    // Only for the engine's frame counter between ticks.
    void set_time(double clock, uint64_t frame) {
        clock_ = clock;
        frame_ = frame;
    }

private:
    struct Record {
        uint64_t id;
        Routine::Handle handle;
        Component* owner;
        bool running = false;
        bool dead = false;
    };
    void resume(Record& r);
    void kill(Record& r);
    void compact();

    std::vector<std::unique_ptr<Record>> records_;
    std::unordered_map<const Component*, std::vector<Record*>> by_owner_;
    uint64_t next_id_ = 1;
    double clock_ = 0.0;
    uint64_t frame_ = 0;
    bool ticking_ = false;
    size_t dead_count_ = 0;
};

}  // namespace engine
