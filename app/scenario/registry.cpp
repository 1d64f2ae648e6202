// Looking a step or a condition up by the keys it carries.
#include "app/scenario/registry.h"

#include <algorithm>

namespace app {

namespace {

template <class Kind>
void add_or_replace(std::vector<Kind>& list, Kind kind) {
    auto it = std::find_if(list.begin(), list.end(), [&](const Kind& k) { return k.name == kind.name; });
    if (it != list.end()) *it = std::move(kind);
    else list.push_back(std::move(kind));
}

// Of the kinds whose name is a key of `j`, the one that is not an option of another candidate.
template <class Kind>
const Kind* named_in(const std::vector<Kind>& list, const nlohmann::json& j) {
    if (!j.is_object()) return nullptr;
    std::vector<const Kind*> found;
    for (const Kind& k : list)
        if (j.contains(k.name)) found.push_back(&k);
    for (const Kind* k : found) {
        const bool option_of_other = std::any_of(found.begin(), found.end(), [&](const Kind* other) {
            return other != k && std::find(other->options.begin(), other->options.end(), k->name) != other->options.end();
        });
        if (!option_of_other) return k;
    }
    return found.empty() ? nullptr : found.front();
}

}  // namespace

void ScenarioRegistry::add_step(std::string name, std::vector<std::string> options, StepHandler run) {
    add_or_replace(steps_, StepKind{std::move(name), std::move(options), std::move(run)});
}

void ScenarioRegistry::add_subject(SubjectKind kind) { add_or_replace(subjects_, std::move(kind)); }

const StepKind* ScenarioRegistry::step_for(const nlohmann::json& step) const { return named_in(steps_, step); }

const SubjectKind* ScenarioRegistry::subject_for(const nlohmann::json& condition) const {
    return named_in(subjects_, condition);
}

}  // namespace app
