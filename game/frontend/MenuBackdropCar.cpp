// Switches the backdrop's car looks so exactly one, the selected car's, is active.
#include "game/frontend/MenuBackdropCar.h"

#include "engine/core/object.h"
#include "engine/core/reflection.h"
#include "game/state/prefs.h"

namespace game {

void MenuBackdropCar::show() {
    int want = read(keys::SelectedCar);
    if (want < 0 || want >= static_cast<int>(cars.size()) || !cars[static_cast<size_t>(want)]) want = 0;
    if (want == shown_) return;
    shown_ = want;
    for (size_t i = 0; i < cars.size(); ++i)
        if (engine::Object* car = cars[i].get()) car->set_active(static_cast<int>(i) == want);
}

void MenuBackdropCar::register_type(engine::TypeRegistry& types) { types.add<Self>().HR_FIELD(cars); }

}  // namespace game
