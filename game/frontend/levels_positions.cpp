// Modes are numbered 1 training, 2 carrier, 3 time trail; any other stored value is no mode.
#include "game/frontend/levels_positions.h"

#include <spdlog/spdlog.h>

#include "engine/core/object.h"
#include "engine/core/reflection.h"
#include "game/state/prefs.h"

namespace game {

namespace {

// Maps the stored mode to the level key and the two lists that belong to it, so both hooks below
// share one lookup. on_create shows the chosen level and hides the rest of its mode; on_start
// moves the selected car to the start point with the same index. The pointers borrow the
// component's own vectors and must not outlive it.
struct ModeData {
    IntKey level_key;
    const std::vector<engine::ObjectRef>* levels;
    const std::vector<engine::ObjectRef>* starts;
};

bool mode_data(const levels_positions& p, int mode, ModeData& out) {
    switch (mode) {
        case 1: out = {keys::M1LevelNbr, &p.levelsMode1, &p.startpositionsM1}; return true;
        case 2: out = {keys::M2LevelNbr, &p.levelsMode2, &p.startpositionsM2}; return true;
        case 3: out = {keys::M3LevelNbr, &p.levelsMode3, &p.startpositionsM3}; return true;
        // out stays unfilled here, so a caller must not use it after false.
        default: return false;
    }
}

}  // namespace

void levels_positions::on_create() {
    instance.set(*this);
    ModeData m;
    if (!mode_data(*this, read(keys::Mode), m)) return;
    const int chosen = read(m.level_key);
    // An index outside the list matches no entry, so all of this mode's levels go off. With four
    // levels and 2 chosen, 0, 1 and 3 go off and 2 goes on.
    for (size_t i = 0; i < m.levels->size(); ++i)
        if (const auto& level = (*m.levels)[i]) level->set_active(static_cast<int>(i) == chosen);
}

void levels_positions::on_start() {
    ModeData m;
    if (!mode_data(*this, read(keys::Mode), m)) return;
    const int level = read(m.level_key);
    const int car = read(keys::SelectedCar);
    // A stored index past this scene's lists (an older store, or a scene without cars) moves nothing.
    if (level < 0 || level >= static_cast<int>(m.starts->size()) || !(*m.starts)[level]) {
        spdlog::warn("{}: no start point {} for {} here; no car is placed", describe(), level, m.level_key.name);
        return;
    }
    if (car < 0 || car >= static_cast<int>(Cars.size()) || !Cars[car]) {
        spdlog::warn("{}: no car {} here; no car is placed", describe(), car);
        return;
    }
    // Both references were tested above, so they can be dereferenced from here on.
    engine::Object& start = *(*m.starts)[level];
    Cars[car]->set_position(start.position());
    Cars[car]->set_rotation(start.rotation());
}

void levels_positions::register_type(engine::TypeRegistry& types) {
    types.add<Self>()
        .HR_FIELD(startpositionsM1)
        .HR_FIELD(startpositionsM2)
        .HR_FIELD(startpositionsM3)
        .HR_FIELD(levelsMode1)
        .HR_FIELD(levelsMode2)
        .HR_FIELD(levelsMode3)
        .HR_FIELD(Cars);
}

}  // namespace game
