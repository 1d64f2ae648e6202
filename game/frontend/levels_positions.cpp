// Modes are numbered 1 training, 2 carrier, 3 time trail; any other stored value is no mode.
#include "game/frontend/levels_positions.h"

#include <spdlog/spdlog.h>

#include "engine/core/object.h"
#include "game/state/prefs.h"

namespace game {

levels_positions* levels_positions::instance = nullptr;

namespace {

struct ModeData {
    const char* level_key;
    const std::vector<engine::ObjectRef>* levels;
    const std::vector<engine::ObjectRef>* starts;
};

bool mode_data(const levels_positions& p, int mode, ModeData& out) {
    switch (mode) {
        case 1: out = {"M1LevelNbr", &p.levelsMode1, &p.startpositionsM1}; return true;
        case 2: out = {"M2LevelNbr", &p.levelsMode2, &p.startpositionsM2}; return true;
        case 3: out = {"M3LevelNbr", &p.levelsMode3, &p.startpositionsM3}; return true;
        default: return false;
    }
}

}  // namespace

void levels_positions::on_create() {
    instance = this;
    ModeData m;
    if (!mode_data(*this, prefs().get_int("Mode", 0), m)) return;
    const int chosen = prefs().get_int(m.level_key, 0);
    for (size_t i = 0; i < m.levels->size(); ++i)
        if (const auto& level = (*m.levels)[i]) level->set_active(static_cast<int>(i) == chosen);
}

void levels_positions::on_start() {
    ModeData m;
    if (!mode_data(*this, prefs().get_int("Mode", 0), m)) return;
    const int level = prefs().get_int(m.level_key, 0);
    const int car = prefs().get_int("SelectedCar", 0);
    // A stored index past this scene's lists (an older store, or a scene without cars) moves nothing.
    if (level < 0 || level >= static_cast<int>(m.starts->size()) || !(*m.starts)[level]) {
        spdlog::warn("{}: no start point {} for {} here; no car is placed", describe(), level, m.level_key);
        return;
    }
    if (car < 0 || car >= static_cast<int>(Cars.size()) || !Cars[car]) {
        spdlog::warn("{}: no car {} here; no car is placed", describe(), car);
        return;
    }
    engine::Object& start = *(*m.starts)[level];
    Cars[car]->set_position(start.position());
    Cars[car]->set_rotation(start.rotation());
}

void levels_positions::on_destroy() {
    if (instance == this) instance = nullptr;
}

}  // namespace game
