// Test components that write every hook they receive into a shared trace.
#pragma once

#include <string>
#include <vector>

#include "engine/core/engine.h"

namespace hrtest {

// Holds one "label:hook" line per hook, in the order received, so tests can compare whole
// sequences.
struct Trace {
    std::vector<std::string> lines;
    void add(const std::string& s) { lines.push_back(s); }
    // Lines that start with `prefix`, in order.
    std::vector<std::string> with(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& l : lines)
            if (l.rfind(prefix, 0) == 0) out.push_back(l);
        return out;
    }
    // Matches whole lines only, unlike with(), so "a:update" does not count "aa:update".
    size_t count(const std::string& line) const {
        size_t n = 0;
        for (const auto& l : lines) n += l == line;
        return n;
    }
};

// Points to the running test's trace without owning it. While it is null, Tracer::log drops its
// lines.
inline Trace* g_trace = nullptr;

class Tracer : public engine::Component {
public:
    std::string label = "t";
    bool trace_frames = false;  // per-frame hooks are noisy; only traced when asked
    int ticks = 0;

    void log(const std::string& what) {
        if (g_trace) g_trace->add(label + ":" + what);
    }
    void on_create() override { log("create"); }
    void on_enable() override { log("enable"); }
    void on_start() override { log("start"); }
    void on_physics_step() override {
        if (trace_frames) log("physics");
    }
    void on_update() override {
        if (trace_frames) log("update");
    }
    void on_late_update() override {
        if (trace_frames) log("late");
    }
    void on_disable() override { log("disable"); }
    void on_destroy() override { log("destroy"); }
    void on_trigger_enter(const engine::Contact& c) override { log("trigger_enter " + c.other->name()); }
    // Only counts, so a call repeated a thousand times does not fill the trace; mark() is the one
    // that leaves a line.
    void tick() { ++ticks; }
    void mark() { log("mark"); }
};

// Needed once per engine, since each has its own registry. The method names are the strings that
// call_later and cancel_calls take.
inline void register_test_types(engine::TypeRegistry& types) {
    types.add<Tracer>("Tracer")
        .field("label", &Tracer::label)
        .field("trace_frames", &Tracer::trace_frames)
        .method("tick", &Tracer::tick)
        .method("mark", &Tracer::mark);
}

}  // namespace hrtest
