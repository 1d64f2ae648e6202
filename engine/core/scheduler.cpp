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
    OwnerCalls& list = by_owner_[owner];
    Call& c = calls_[slot];
    c.owner = owner;
    c.method = method;
    c.run = std::move(run);
    c.period = period;
    c.repeating = repeating;
    c.live = true;
    c.runs_this_frame = 0;
    c.warned = false;
    c.owner_calls = &list;
    c.prev = k_none;
    c.next = list.head;
    if (list.head != k_none) calls_[list.head].prev = slot;
    list.head = slot;
    ++list.count;
    ++live_;
    const uint64_t seq = next_seq_++;
    push(Entry{now + std::max(0.0, delay), seq, slot, c.generation});
    return seq;
}

void Scheduler::push(Entry e) {
    // Calls due beyond the horizon wait in the far heap, so the frame's own pops work on a heap
    // of the calls due soon: a game with thousands of far-off timeouts pays for them once each,
    // when they come near, not on every dispatch.
    push_to(e.due < horizon_ ? near_ : far_, e);
}

void Scheduler::push_to(std::vector<Entry>& heap, Entry e) {
    heap.push_back(e);
    size_t i = heap.size() - 1;
    while (i > 0) {
        const size_t parent = (i - 1) / k_arity;
        if (!Later{}(heap[parent], e)) break;
        heap[i] = heap[parent];
        i = parent;
    }
    heap[i] = e;
}

Scheduler::Entry Scheduler::pop_from(std::vector<Entry>& heap) {
    const Entry top = heap.front();
    const Entry last = heap.back();
    heap.pop_back();
    const size_t n = heap.size();
    if (n == 0) return top;
    size_t i = 0;
    for (;;) {
        const size_t first = i * k_arity + 1;
        if (first >= n) break;
        size_t best = first;
        const size_t end = std::min(first + k_arity, n);
        for (size_t c = first + 1; c < end; ++c)
            if (Later{}(heap[best], heap[c])) best = c;
        if (!Later{}(last, heap[best])) break;
        heap[i] = heap[best];
        i = best;
    }
    heap[i] = last;
    return top;
}

void Scheduler::advance_horizon(double now) {
    if (now + k_near_window <= horizon_) return;
    horizon_ = now + k_near_window;
    while (!far_.empty() && far_.front().due < horizon_) {
        const Entry e = pop_from(far_);
        if (stale(e)) {
            --stale_;
            continue;
        }
        push_to(near_, e);
    }
}

void Scheduler::rebuild_heap(std::vector<Entry>& heap) {
    std::erase_if(heap, [&](const Entry& e) { return stale(e); });
    std::sort(heap.begin(), heap.end(), [](const Entry& a, const Entry& b) { return Later{}(b, a); });
    // (A sorted array is a heap of any arity.)
    if (heap.capacity() > 4 * heap.size() + 1024) heap.shrink_to_fit();
}

void Scheduler::release(uint32_t slot, bool queued) {
    Call& c = calls_[slot];
    if (!c.live) return;
    // Unlinking from the owner's list costs the same however many calls the owner has pending.
    OwnerCalls& list = *c.owner_calls;
    if (c.prev != k_none) calls_[c.prev].next = c.next;
    else list.head = c.next;
    if (c.next != k_none) calls_[c.next].prev = c.prev;
    if (--list.count == 0) by_owner_.erase(c.owner);
    c.owner_calls = nullptr;
    c.prev = c.next = k_none;
    c.live = false;
    c.run = nullptr;
    ++c.generation;  // stale heap entries of this slot are skipped when popped
    free_.push_back(slot);
    --live_;
    if (queued) ++stale_;
}

void Scheduler::compact_if_mostly_stale() {
    // Cancelled calls leave stale entries behind; once they outnumber the live ones the heap is
    // rebuilt without them, so cancelling costs amortised constant time and keeps no memory.
    if (stale_ < 64 || stale_ * 2 < near_.size() + far_.size()) return;
    rebuild_heap(near_);
    rebuild_heap(far_);
    stale_ = 0;
}

void Scheduler::cancel(const void* owner, std::string_view method_name) {
    auto it = by_owner_.find(owner);
    if (it == by_owner_.end()) return;
    // Released calls unlink themselves (and the last one erases the owner's entry): step ahead first.
    for (uint32_t s = it->second.head; s != k_none;) {
        const uint32_t next = calls_[s].next;
        if (calls_[s].method && calls_[s].method->name == method_name) release(s, true);
        s = next;
    }
    compact_if_mostly_stale();
}

void Scheduler::cancel_all(const void* owner) {
    auto it = by_owner_.find(owner);
    if (it == by_owner_.end()) return;
    for (uint32_t s = it->second.head; s != k_none;) {
        const uint32_t next = calls_[s].next;
        release(s, true);
        s = next;
    }
    compact_if_mostly_stale();
}

bool Scheduler::is_pending(const void* owner, std::string_view method_name) const {
    auto it = by_owner_.find(owner);
    if (it == by_owner_.end()) return false;
    for (uint32_t s = it->second.head; s != k_none; s = calls_[s].next)
        if (calls_[s].method && calls_[s].method->name == method_name) return true;
    return false;
}

bool Scheduler::is_pending(const void* owner) const { return by_owner_.count(owner) != 0; }

void Scheduler::tick(double now, const std::function<bool(const void*)>& skip) {
    // Anything scheduled from here on has a sequence number at or past the limit and waits for a
    // later frame, even with delay 0.
    const uint64_t limit = next_seq_;
    std::vector<Entry>& deferred = deferred_;
    std::vector<uint32_t>& ran = ran_;
    deferred.clear();
    ran.clear();
    advance_horizon(now);
    while (!near_.empty() && near_.front().due <= now) {
        Entry e = pop_from(near_);
        if (stale(e)) {
            --stale_;
            continue;
        }
        Call* c = &calls_[e.slot];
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
            release(e.slot, false);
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
    compact_if_mostly_stale();
}

}  // namespace engine
