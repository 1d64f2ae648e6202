// The tables a scenario's steps and conditions are looked up in. The runner fills them with its own
// vocabulary; a module adds its steps and conditions by name with a handler, as the driving hooks do.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace app {

class ScenarioRunner;

// Thrown by a handler: the step fails with this message. A message that starts with "bad step"
// means the scenario file itself is wrong (exit 2); any other is an expectation that failed (exit 1).
struct ScenarioError {
    std::string message;
};

[[noreturn]] inline void fail_step(std::string message) { throw ScenarioError{std::move(message)}; }
[[noreturn]] inline void bad_step(std::string message) { throw ScenarioError{"bad step: " + std::move(message)}; }

// Runs one step: `step` is the whole step object.
using StepHandler = std::function<void(ScenarioRunner&, const nlohmann::json& step)>;
// Reads a condition's subject as it is now; `what` names the subject in a failure message.
using SubjectReader =
    std::function<nlohmann::json(ScenarioRunner&, const nlohmann::json& condition, std::string& what)>;

struct StepKind {
    std::string name;
    std::vector<std::string> options;  // the other keys it reads
    StepHandler run;
};

struct SubjectKind {
    std::string name;
    std::vector<std::string> options;  // the other keys it reads ("is" is every subject's)
    SubjectReader read;
    // The subject's own value is the expected one when there is no "is": {"scene": "GamePlay"}.
    bool self_expected = false;
    // Degrees: "near" compares each angle the short way round.
    bool angles = false;
};

class ScenarioRegistry {
public:
    // A later entry of the same name replaces the earlier one in its place.
    void add_step(std::string name, std::vector<std::string> options, StepHandler run);
    void add_subject(SubjectKind kind);

    // The step a step object names: of its keys that name steps, the one that is not an option of
    // another ({"drive": ..., "seconds": 2} is a drive); between several, the first added. Null
    // when it names none.
    const StepKind* step_for(const nlohmann::json& step) const;
    const SubjectKind* subject_for(const nlohmann::json& condition) const;

    const std::vector<StepKind>& steps() const { return steps_; }
    const std::vector<SubjectKind>& subjects() const { return subjects_; }

private:
    std::vector<StepKind> steps_;
    std::vector<SubjectKind> subjects_;
};

// The runner's own vocabulary, by theme (app/scenario/*.cpp).
void add_core_steps(ScenarioRegistry& r);
void add_input_steps(ScenarioRegistry& r);
void add_core_subjects(ScenarioRegistry& r);
void add_object_subjects(ScenarioRegistry& r);

}  // namespace app
