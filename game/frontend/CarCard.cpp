// The bars are fill amounts of horizontal-fill images; see car_file.h for the scales.
#include "game/frontend/CarCard.h"

#include "engine/core/reflection.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/frontend/car_file.h"

namespace game {

// Reads the named car's file again on each call and spreads its values over the name text and the
// five bars. If the read gives nothing, the name becomes "?" and the bars drop to 0, so the
// previous car's values don't linger. An unset widget is skipped.
void CarCard::show(const std::string& car) {
    const auto info = read_car_file(engine(), car);
    if (carName) carName->set_text(info ? info->name : std::string("?"));
    // The file's values are passed on as they are, with no scaling or clamping here.
    if (speedBar) speedBar->set_fill_amount(info ? info->speed : 0.0f);
    if (handlingBar) handlingBar->set_fill_amount(info ? info->handling : 0.0f);
    if (nitrousBar) nitrousBar->set_fill_amount(info ? info->nitrous : 0.0f);
    if (accelerationBar) accelerationBar->set_fill_amount(info ? info->acceleration : 0.0f);
    if (weightBar) weightBar->set_fill_amount(info ? info->weight : 0.0f);
}

void CarCard::register_type(engine::TypeRegistry& types) {
    types.add<Self>()
        .HR_FIELD(carName)
        .HR_FIELD(speedBar)
        .HR_FIELD(handlingBar)
        .HR_FIELD(nitrousBar)
        .HR_FIELD(accelerationBar)
        .HR_FIELD(weightBar)
        .HR_METHOD(show);
}

}  // namespace game
