// A taunter's scene faults reach the log once per figure, whichever of its paths meets them first.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/store/settings_store.h"
#include "game/characters/CharacterAITaunters.h"
#include "game/characters/register.h"
#include "game/state/prefs.h"

namespace {

int lines_containing(const std::vector<std::string>& log, const std::string& text) {
    int n = 0;
    for (const auto& line : log) n += line.find(text) != std::string::npos;
    return n;
}

// The car comes into taunting range at once: the routine picks a taunt as it reacts, and so does
// the first follow tick. An empty list is one fault of one field, so one line.
TEST(TaunterFaults, AnEmptyTauntListIsReportedOnce) {
    auto store = engine::SettingsStore::open_in_memory();
    game::set_prefs(store.get());
    engine::Engine eng(engine::EngineConfig{true, 7});
    game::register_characters_types(eng.types());
    auto& car = eng.create_object("Car");
    car.set_tag("Player");
    auto& figure = eng.create_object("Taunter");
    figure.set_position({0.0f, 0.0f, 12.0f});  // inside the reactive range, outside the attacking one
    auto& t = figure.add_component<game::CharacterAITaunters>();
    t.idleAnimations = {"idle"};

    engine::set_log_capture(true);
    (void)engine::take_captured_log();
    for (int i = 0; i < 240; ++i) eng.run_headless_frame();
    const auto log = engine::take_captured_log();
    engine::set_log_capture(false);

    EXPECT_EQ(lines_containing(log, "'tauntAnimations' holds no animation name"), 1);
    EXPECT_EQ(lines_containing(log, "has no Animator"), 1) << "the figure has no Animator either";
    game::set_prefs(nullptr);
}

}  // namespace
