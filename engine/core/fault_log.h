// Run-time scene faults of one component, each logged once: an empty reference, a part that is not
// there, a car that is missing. The scene keeps running past such a fault (the step is skipped), and
// one met every frame would otherwise fill the log. A component keeps one FaultLog as a member and
// reports through it from its updates, routines and callbacks alike, so one fault of one object is
// one line however many of its paths meet it.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>

#include <spdlog/common.h>

namespace engine {

class Component;
class Object;

class FaultLog {
public:
    // Logs "<object path>#<Type>: <fault>" the first time this log meets `fault`, and returns true
    // then. The fault's text names the field or the part that is missing, so it is also the key.
    bool report(const Component& who, std::string_view fault, spdlog::level::level_enum level = spdlog::level::err);
    // "field '<field>' is empty".
    bool report_empty(const Component& who, std::string_view field);
    // "'<field>' (<path of the object it names>) has no <component>".
    bool report_lacking(const Component& who, std::string_view field, const Object& named, std::string_view component);

    bool has_reported(std::string_view fault) const { return seen_.find(fault) != seen_.end(); }

private:
    std::set<std::string, std::less<>> seen_;
};

}  // namespace engine
