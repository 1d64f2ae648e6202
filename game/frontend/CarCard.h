// The showroom's properties card: the car's name and its top speed, acceleration, grip, weight
// and nitrous as bars.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/refs.h"
#include "engine/core/registration.h"

namespace engine::ui {
class Image;
class Text;
}  // namespace engine::ui

namespace game {

class CarCard : public engine::Component {
    HR_COMPONENT(CarCard)
public:
    engine::ComponentRef<engine::ui::Text> carName;
    engine::ComponentRef<engine::ui::Image> speedBar;
    engine::ComponentRef<engine::ui::Image> handlingBar;
    engine::ComponentRef<engine::ui::Image> nitrousBar;
    engine::ComponentRef<engine::ui::Image> accelerationBar;
    engine::ComponentRef<engine::ui::Image> weightBar;

    // `car` names a car file ("car0"). A car file that cannot be read leaves the bars empty.
    void show(const std::string& car);
};

}  // namespace game
