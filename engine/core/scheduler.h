// Delayed calls: a component's registered method run by name after a delay in game seconds,
// optionally repeating. A binary heap ordered by (due time, scheduling order).
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

class Component;
struct MethodInfo;

class Scheduler {
public:
    // Past this many runs of one repeating call in a frame its due time moves to now + period.
    static constexpr int k_max_runs_per_frame = 10000;

    // `owner` keys cancellation and dropping; `run` does the work (checked for liveness by the engine).
    uint64_t schedule(const void* owner, const MethodInfo* method, std::function<void()> run, double now,
                      double delay, double period, bool repeating);
    void cancel(const void* owner, std::string_view method_name);
    void cancel_all(const void* owner);
    bool is_pending(const void* owner, std::string_view method_name) const;
    bool is_pending(const void* owner) const;
    // Step 8 of the frame. `skip(owner)` tells whether an owner takes part in nothing any more.
    void tick(double now, const std::function<bool(const void*)>& skip);
    size_t pending_count() const { return live_; }

private:
    struct Call {
        const void* owner = nullptr;
        const MethodInfo* method = nullptr;
        std::function<void()> run;
        double period = 0.0;
        bool repeating = false;
        bool live = false;
        uint32_t generation = 0;
        int runs_this_frame = 0;
        bool warned = false;
    };
    struct Entry {
        double due;
        uint64_t seq;
        uint32_t slot;
        uint32_t generation;
    };
    struct Later {
        bool operator()(const Entry& a, const Entry& b) const {
            return a.due != b.due ? a.due > b.due : a.seq > b.seq;
        }
    };
    void release(uint32_t slot);
    void push(Entry e);
    Entry pop();

    std::vector<Call> calls_;
    std::vector<uint32_t> free_;
    std::vector<Entry> heap_;
    std::unordered_map<const void*, std::vector<uint32_t>> by_owner_;
    uint64_t next_seq_ = 0;
    size_t live_ = 0;
};

}  // namespace engine
