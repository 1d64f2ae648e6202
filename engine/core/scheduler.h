// Delayed calls: a component's registered method run by name after a delay in game seconds,
// optionally repeating. Heaps ordered by (due time, scheduling order): one for the calls due soon,
// one for those far off.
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
    // Queue entries held, cancelled ones included until they are compacted away (at most about
    // twice the pending calls).
    size_t queued_count() const { return near_.size() + far_.size(); }

private:
    static constexpr uint32_t k_none = UINT32_MAX;
    struct OwnerCalls {
        uint32_t head = k_none;
        uint32_t count = 0;
    };
    struct Call {
        const void* owner = nullptr;
        const MethodInfo* method = nullptr;
        std::function<void()> run;
        OwnerCalls* owner_calls = nullptr;  // map nodes stay put, so this survives rehashing
        uint32_t prev = k_none, next = k_none;  // the owner's other pending calls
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
    // `queued`: the call still has an entry in the heap, which is now stale.
    void release(uint32_t slot, bool queued);
    void compact_if_mostly_stale();
    // Four-way heaps: half the depth of binary ones, and a node's children share a cache line or two.
    static constexpr size_t k_arity = 4;
    // Calls due within this many game seconds of now sit in the near heap; the rest in the far one.
    static constexpr double k_near_window = 1.0;
    void push(Entry e);
    static void push_to(std::vector<Entry>& heap, Entry e);
    static Entry pop_from(std::vector<Entry>& heap);
    void advance_horizon(double now);
    void rebuild_heap(std::vector<Entry>& heap);
    bool stale(const Entry& e) const { return !calls_[e.slot].live || calls_[e.slot].generation != e.generation; }

    std::vector<Call> calls_;
    std::vector<uint32_t> free_;
    std::vector<Entry> near_, far_;  // every entry of near_ is due before horizon_, of far_ at or after it
    double horizon_ = 0.0;
    size_t stale_ = 0;  // heap entries of cancelled calls
    std::unordered_map<const void*, OwnerCalls> by_owner_;
    std::vector<Entry> deferred_;  // scratch of tick()
    std::vector<uint32_t> ran_;
    uint64_t next_seq_ = 0;
    size_t live_ = 0;
};

}  // namespace engine
