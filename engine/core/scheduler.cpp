// Delayed-call dispatch with the frame rules the game relies on: calls scheduled while the step
// runs wait for a later frame, a repeating call runs once for every period that elapsed.
#include "engine/core/scheduler.h"

#include <algorithm>

#include <spdlog/spdlog.h>

#include "engine/core/reflection.h"

namespace engine {

uint64_t Scheduler::schedule(const void* owner, const MethodInfo* method, std::function<void()> run, double now,
                             double delay, double period, bool repeating) {
    uint32_t slot;
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
    } else {
        slot = static_cast<uint32_t>(calls_.size());
        calls_.emplace_back();
    }
    Call& c = calls_[slot];
    c.owner = owner;
    c.method = method;
    c.run = std::move(run);
    c.period = period;
    c.repeating = repeating;
    c.live = true;
    c.runs_this_frame = 0;
    c.warned = false;
    ++live_;
    by_owner_[owner].push_back(slot);
    const uint64_t seq = next_seq_++;
    push(Entry{now + std::max(0.0, delay), seq, slot, c.generation});
    return seq;
}

void Scheduler::push(Entry e) {
    heap_.push_back(e);
    std::push_heap(heap_.begin(), heap_.end(), Later{});
}

Scheduler::Entry Scheduler::pop() {
    std::pop_heap(heap_.begin(), heap_.end(), Later{});
    Entry e = heap_.back();
    heap_.pop_back();
    return e;
}

void Scheduler::release(uint32_t slot) {
    Call& c = calls_[slot];
    if (!c.live) return;
    auto it = by_owner_.find(c.owner);
    if (it != by_owner_.end()) {
        auto& v = it->second;
        v.erase(std::find(v.begin(), v.end(), slot));
        if (v.empty()) by_owner_.erase(it);
    }
    c.live = false;
    c.run = nullptr;
    ++c.generation;  // stale heap entries of this slot are skipped when popped
    free_.push_back(slot);
    --live_;
}

void Scheduler::cancel(const void* owner, std::string_view method_name) {
    auto it = by_owner_.find(owner);
    if (it == by_owner_.end()) return;
    const std::vector<uint32_t> slots = it->second;
    for (uint32_t s : slots)
        if (calls_[s].method && calls_[s].method->name == method_name) release(s);
}

void Scheduler::cancel_all(const void* owner) {
    auto it = by_owner_.find(owner);
    if (it == by_owner_.end()) return;
    const std::vector<uint32_t> slots = it->second;
    for (uint32_t s : slots) release(s);
}

bool Scheduler::is_pending(const void* owner, std::string_view method_name) const {
    auto it = by_owner_.find(owner);
    if (it == by_owner_.end()) return false;
    return std::any_of(it->second.begin(), it->second.end(), [&](uint32_t s) {
        return calls_[s].method && calls_[s].method->name == method_name;
    });
}

bool Scheduler::is_pending(const void* owner) const { return by_owner_.count(owner) != 0; }

void Scheduler::tick(double now, const std::function<bool(const void*)>& skip) {
    // Anything scheduled from here on has a sequence number at or past the limit and waits for a
    // later frame, even with delay 0.
    const uint64_t limit = next_seq_;
    std::vector<Entry> deferred;
    std::vector<uint32_t> ran;
    while (!heap_.empty() && heap_.front().due <= now) {
        Entry e = pop();
        Call* c = &calls_[e.slot];
        if (!c->live || c->generation != e.generation) continue;
        if (e.seq >= limit) {
            deferred.push_back(e);
            continue;
        }
        if (skip && skip(c->owner)) {
            // A destroyed owner's calls are dropped with it at the end of the frame.
            deferred.push_back(e);
            continue;
        }
        if (c->repeating) {
            if (c->runs_this_frame == 0) ran.push_back(e.slot);
            ++c->runs_this_frame;
        } else {
            // A one-shot call is no longer pending while it runs, so it may schedule itself again.
            auto run = std::move(c->run);
            release(e.slot);
            run();
            continue;
        }
        const double period = c->period;
        const uint32_t gen = c->generation;
        const int runs = c->runs_this_frame;
        // Keep a copy: the call may cancel itself (or schedule others, growing calls_).
        auto run = c->run;
        run();
        c = &calls_[e.slot];
        if (!c->live || c->generation != gen) continue;
        if (period <= 0.0) {
            deferred.push_back(Entry{now, e.seq, e.slot, gen});
        } else if (runs >= k_max_runs_per_frame) {
            if (!c->warned) {
                spdlog::warn("repeating call {} ran {} times in one frame; skipping ahead",
                             c->method ? c->method->name : std::string("<internal>"), runs);
                c->warned = true;
            }
            deferred.push_back(Entry{now + period, e.seq, e.slot, gen});
        } else {
            push(Entry{e.due + period, e.seq, e.slot, gen});
        }
    }
    for (const Entry& e : deferred) push(e);
    for (uint32_t s : ran) calls_[s].runs_this_frame = 0;
}

}  // namespace engine
