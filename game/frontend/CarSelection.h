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
class Image;
class Text;
}  // namespace engine::ui

namespace game {

class CarCard;

class CarSelection : public engine::Component {
    HR_COMPONENT(CarSelection)
public:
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
    // How the buttons read (optional, set in the scene): BUY shows the price and greys out while
    // the balance is short of it; SELECT says SELECTED, with its mark, on the car the levels use.
    engine::ComponentRef<engine::ui::Text> buyLabel;
    engine::ComponentRef<engine::ui::Image> buyImage;
    engine::ComponentRef<engine::ui::Text> selectLabel;
    engine::ObjectRef selectedMark;
    // The coin beside the price: hidden on an owned car, whose tag says "Ready" and not a price.
    engine::ObjectRef priceIcon;

    void on_create() override;
    // Once per load of the menu: opens on car 0, not on the stored "SelectedCar".
    void on_start() override;
    void on_update() override {}
    // Leaving the screen takes a not-enough-coins message with it.
    void on_disable() override { HideNoEnoughCash(); }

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
    void show_buttons() const;
    void check_prices_against_files() const;
};

}  // namespace game
