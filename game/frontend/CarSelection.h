// The car screen: browse the cars one at a time, see each one's card and price, buy with coins,
// and pick an owned car for the levels.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/refs.h"
#include "engine/core/registration.h"
#include "engine/core/single_instance.h"
#include "game/frontend/Cars.h"

namespace engine::ui {
class Button;
class Text;
}  // namespace engine::ui

namespace game {

class CarCard;

class CarSelection : public engine::Component {
    HR_COMPONENT(CarSelection)
public:
    static constexpr double k_popup_seconds = 2.0;
    static constexpr int k_video_reward = 500;

    static inline engine::SingleInstance<CarSelection> instance;

    engine::ComponentRef<CarCard> carProperties;
    engine::ComponentRef<engine::ui::Text> CarPrice;
    std::vector<Cars> myCars;  // index 0 is the car every player owns
    int SeclectedCarIndex = 0;
    engine::ComponentRef<engine::ui::Button> buy;
    engine::ComponentRef<engine::ui::Button> select;
    engine::ComponentRef<engine::ui::Text> TotalCash;
    engine::ObjectRef notEnoughCash;
    int carIndex = 0;

    void on_create() override;
    // Once per load of the menu: opens on car 0, not on the stored "SelectedCar".
    void on_start() override;
    void on_update() override {}

    void SelectCar(int index);
    void NextCar();
    void PrevCar();
    void CarPurChaseCheck();
    void PurchaseCar();
    void HideNoEnoughCash();
    void SelectedCar();
    void WatchVideo_Call() {}
    void After_WatchVideo();

private:
    bool owned(int index) const;
    bool has_car(int index) const { return index >= 0 && index < static_cast<int>(myCars.size()); }
    void show_balance() const;
    void check_prices_against_files() const;
};

}  // namespace game
