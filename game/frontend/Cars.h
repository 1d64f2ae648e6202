// One entry of the showroom's car list, filled by the menu scene.
#pragma once

#include <string>

#include "engine/core/reflection.h"
#include "engine/core/refs.h"

namespace game {

struct Cars {
    std::string CarName;
    engine::ObjectRef Car;       // the car's model on the showroom stand
    std::string CarProperties;   // the car file the properties card is drawn from ("car0")
    int carPrice = 0;            // coins; keep equal to the car file's "price"
    bool isPurchased = false;

    static void describe(engine::RecordBuilder<Cars>& b) {
        b.field("CarName", &Cars::CarName)
            .field("Car", &Cars::Car)
            .field("CarProperties", &Cars::CarProperties)
            .field("carPrice", &Cars::carPrice)
            .field("isPurchased", &Cars::isPurchased);
    }
};

}  // namespace game
