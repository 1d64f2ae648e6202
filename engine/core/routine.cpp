// Routine bookkeeping: start, wake-up checks once per frame, stopping from anywhere (even inside).
#include "engine/core/routine.h"

#include <algorithm>

#include <spdlog/spdlog.h>

#include "engine/core/component.h"
#include "engine/core/log.h"

namespace engine {

Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        // Whatever frame this object still owns is destroyed first, or it would leak. The
        // self-check above keeps a self-move from destroying the very frame it is about to keep.
        if (handle_) handle_.destroy();
        handle_ = other.handle_;
        other.handle_ = {};
    }
    return *this;
}

Routine::~Routine() {
    if (handle_) handle_.destroy();
}

void WaitAwaiter::await_suspend(Routine::Handle h) {
    auto& p = h.promise();
    p.wait = kind;
    p.condition = std::move(condition);
    p.suspended_frame = p.runner ? p.runner->frame() : 0;
    // The deadline is absolute game time: at clock 10.0, a wait of 1.5 gives 11.5, and the first
    // later tick with clock >= 11.5 resumes the routine.
    p.wake_at = (p.runner ? p.runner->clock() : 0.0) + seconds;
}

RoutineRunner::~RoutineRunner() {
    for (auto& r : records_)
        if (r->handle) r->handle.destroy();
}

RoutineHandle RoutineRunner::start(Component& owner, Routine routine) {
    // From here the runner owns the coroutine frame and must destroy it. An empty routine yields a
    // handle with id 0, which tests false.
    Routine::Handle h = routine.release();
    if (!h) return {};
    auto rec = std::make_unique<Record>(Record{next_id_++, h, &owner});
    Record& r = *rec;
    // Must be set before the first resume, because await_suspend reads the clock and frame through
    // it.
    h.promise().runner = this;
    records_.push_back(std::move(rec));
    by_owner_[&owner].push_back(&r);
    // The first step runs now, synchronously, up to the first wait.
    resume(r);
    return RoutineHandle{r.id};
}

void RoutineRunner::resume(Record& r) {
    // While this is set, kill() only marks the record dead, so the frame outlives its own
    // execution and the promise can still be read below.
    r.running = true;
    r.handle.resume();
    r.running = false;
    auto& p = r.handle.promise();
    if (p.error) {
        try {
            std::rethrow_exception(p.error);
        } catch (const std::exception& e) {
            spdlog::error("routine of {} threw: {}", r.owner->describe(), e.what());
        } catch (...) {
            spdlog::error("routine of {} threw an unknown exception", r.owner->describe());
        }
        p.error = nullptr;
        kill(r);
        return;
    }
    // Covers a routine that finished and one stopped while running; for the latter this second
    // kill() destroys the frame without counting it again.
    if (r.dead || r.handle.done()) kill(r);
}

void RoutineRunner::kill(Record& r) {
    if (!r.dead) {
        r.dead = true;
        ++dead_count_;
    }
    // A routine that stops itself (directly or by deactivating its object) is still on the stack:
    // its frame goes once it has suspended.
    if (r.running || !r.handle) return;
    r.handle.destroy();
    r.handle = {};
    auto it = by_owner_.find(r.owner);
    if (it != by_owner_.end()) {
        auto& v = it->second;
        v.erase(std::remove(v.begin(), v.end(), &r), v.end());
        if (v.empty()) by_owner_.erase(it);
    }
}

// Ids start at 1, so an empty handle matches nothing. The record itself stays in records_ until
// the next compact().
void RoutineRunner::stop(RoutineHandle handle) {
    for (auto& r : records_)
        if (r->id == handle.id && !r->dead) {
            kill(*r);
            break;
        }
}

void RoutineRunner::stop_all(const Component& owner) {
    auto it = by_owner_.find(&owner);
    if (it == by_owner_.end()) return;
    // Copy: kill() edits the owner's list.
    std::vector<Record*> list = it->second;
    for (Record* r : list) kill(*r);
    // tick() walks records_ by index, so erasing during it would shift entries; it compacts by
    // itself at the end.
    if (!ticking_) compact();
}

bool RoutineRunner::has_routines(const Component& owner) const {
    auto it = by_owner_.find(&owner);
    if (it == by_owner_.end()) return false;
    return std::any_of(it->second.begin(), it->second.end(), [](const Record* r) { return !r->dead; });
}

void RoutineRunner::tick(double clock, uint64_t frame) {
    clock_ = clock;
    frame_ = frame;
    ticking_ = true;
    // Routines started during this pass are appended; their waits began this frame, so the
    // frame check below leaves them for later frames.
    for (size_t i = 0; i < records_.size(); ++i) {
        // Binds to the heap-allocated Record, not the vector slot, so it survives records_ growing
        // when a resumed routine starts another.
        Record& r = *records_[i];
        if (r.dead) continue;
        auto& p = r.handle.promise();
        // A routine suspended in frame 7 is passed over by the tick of frame 7 and first
        // considered in frame 8.
        if (p.suspended_frame >= frame) continue;
        bool ready = false;
        switch (p.wait) {
            case WaitKind::Frame:
            case WaitKind::None: ready = true; break;
            case WaitKind::Seconds: ready = clock >= p.wake_at; break;
            case WaitKind::Until:
                ready = true;
                // A condition that throws skips the assignment and leaves ready true; an empty one
                // also counts as met.
                guarded(r.owner->describe(), [&] { ready = !p.condition || p.condition(); });
                break;
        }
        if (ready) resume(r);
    }
    ticking_ = false;
    compact();
}

void RoutineRunner::compact() {
    if (dead_count_ == 0) return;
    for (auto& r : records_)
        if (r->dead && r->handle && !r->running) kill(*r);
    auto keep = std::remove_if(records_.begin(), records_.end(),
                               [](const std::unique_ptr<Record>& r) { return r->dead && !r->handle; });
    // Dead records that are still running keep their handle and stay, so only the removed ones are
    // subtracted.
    dead_count_ -= static_cast<size_t>(records_.end() - keep);
    records_.erase(keep, records_.end());
}

void RoutineRunner::clear() {
    for (auto& r : records_)
        if (r->handle && !r->running) r->handle.destroy();
    records_.clear();
    by_owner_.clear();
    dead_count_ = 0;
}

size_t RoutineRunner::live_count() const { return records_.size() - dead_count_; }

}  // namespace engine
