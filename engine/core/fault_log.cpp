// The once-only log of a component's run-time scene faults.
#include "engine/core/fault_log.h"

#include <spdlog/spdlog.h>

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace engine {

bool FaultLog::report(const Component& who, std::string_view fault, spdlog::level::level_enum level) {
    // The text alone is the key, so a repeat at another level is dropped too.
    if (has_reported(fault)) return false;
    // The set keeps its own copy, since the view may point into a temporary string built by the
    // two helpers below.
    seen_.emplace(fault);
    spdlog::log(level, "{}: {}", who.describe(), fault);
    return true;
}

bool FaultLog::report_empty(const Component& who, std::string_view field) {
    return report(who, "field '" + std::string(field) + "' is empty");
}

// The path is part of the key, so the same field naming an object at another path logs again.
bool FaultLog::report_lacking(const Component& who, std::string_view field, const Object& named,
                              std::string_view component) {
    return report(who, "'" + std::string(field) + "' (" + named.path() + ") has no " + std::string(component));
}

}  // namespace engine
