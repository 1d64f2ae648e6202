// Owned cars are stored keys "PurchasedCar" + index; car 0 is marked owned every time the screen starts.
#include "game/frontend/CarSelection.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include <spdlog/spdlog.h>

#include "engine/core/object.h"
#include "engine/core/reflection.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/frontend/car_file.h"
#include "game/frontend/CarCard.h"
#include "game/state/prefs.h"

namespace game {

namespace {
const engine::Vec4 k_buy_ready{0.25f, 0.78f, 0.35f, 1.0f};
const engine::Vec4 k_buy_out_of_reach{0.34f, 0.36f, 0.40f, 1.0f};
const engine::Vec4 k_buy_short_label{0.80f, 0.82f, 0.86f, 1.0f};
}  // namespace

void CarSelection::on_create() { instance.set(*this); }

void CarSelection::on_start() {
    write(keys::PurchasedCar(0), 1);
    SelectCar(0);
    show_balance();
    check_prices_against_files();
}

void CarSelection::SelectCar(int index) {
    if (!has_car(index)) {
        spdlog::error("{}: no car {} in myCars ({} cars)", describe(), index, myCars.size());
        return;
    }
    SeclectedCarIndex = index;
    HideNoEnoughCash();  // the message was about the car the player moved away from
    for (size_t i = 0; i < myCars.size(); ++i)
        if (myCars[i].Car) myCars[i].Car->set_active(static_cast<int>(i) == index);
    CarPurChaseCheck();
}

void CarSelection::NextCar() {
    carIndex = carIndex >= static_cast<int>(myCars.size()) - 1 ? 0 : carIndex + 1;
    SelectCar(carIndex);
}

void CarSelection::PrevCar() {
    carIndex = carIndex <= 0 ? static_cast<int>(myCars.size()) - 1 : carIndex - 1;
    SelectCar(carIndex);
}

void CarSelection::CarPurChaseCheck() {
    if (!has_car(SeclectedCarIndex)) return;
    const Cars& car = myCars[SeclectedCarIndex];
    const bool is_owned = owned(SeclectedCarIndex);
    if (select) select->set_interactable(is_owned);
    if (buy) buy->set_interactable(!is_owned);
    if (carProperties) carProperties->show(car.CarProperties);
    if (CarPrice) CarPrice->set_text(is_owned ? std::string("Ready") : std::to_string(car.carPrice));
    if (priceIcon) priceIcon->set_active(!is_owned);
    show_buttons();
}

void CarSelection::show_buttons() const {
    const Cars& car = myCars[SeclectedCarIndex];
    const bool is_owned = owned(SeclectedCarIndex);
    const bool affordable = read(keys::TotalCash) >= car.carPrice;
    if (buyLabel) buyLabel->set_text(is_owned ? std::string("OWNED") : "BUY  " + std::to_string(car.carPrice));
    // Short of coins the button still answers (with the message), but it looks out of reach.
    if (buyImage) buyImage->colour = is_owned || !affordable ? k_buy_out_of_reach : k_buy_ready;
    if (buyLabel) buyLabel->colour = is_owned || affordable ? engine::Vec4(1.0f) : k_buy_short_label;
    const bool in_use = is_owned && read(keys::SelectedCar) == SeclectedCarIndex;
    if (selectLabel) selectLabel->set_text(in_use ? "SELECTED" : "SELECT");
    if (selectedMark) selectedMark->set_active(in_use);
}

void CarSelection::PurchaseCar() {
    if (!has_car(SeclectedCarIndex)) return;
    Cars& car = myCars[SeclectedCarIndex];
    // The buy button is locked on an owned car; a second press in the same frame must not pay twice.
    if (owned(SeclectedCarIndex)) return;
    if (car.carPrice < 0) {
        spdlog::error("{}: car {} has a negative price {}; not sold", describe(), SeclectedCarIndex, car.carPrice);
        return;
    }
    const int cash = read(keys::TotalCash);
    if (cash < car.carPrice) {
        // It stays until the player moves on (another car, BACK, leaving the screen): a message
        // that goes by itself is easily missed.
        if (notEnoughCash) notEnoughCash->set_active(true);
        return;
    }
    write(keys::TotalCash, cash - car.carPrice);
    write(keys::PurchasedCar(SeclectedCarIndex), 1);
    car.isPurchased = true;
    show_balance();
    CarPurChaseCheck();
}

void CarSelection::HideNoEnoughCash() {
    if (notEnoughCash) notEnoughCash->set_active(false);
    // Every pending hide goes: a second failed buy closes with the first one's time.
    cancel_calls("HideNoEnoughCash");
}

void CarSelection::SelectedCar() {
    write(keys::SelectedCar, SeclectedCarIndex);
    if (has_car(SeclectedCarIndex)) show_buttons();
}

void CarSelection::After_WatchVideo() {
    write(keys::coin, 1);
    // A balance at the top of the range stays there rather than wrapping to a debt.
    const int64_t sum = int64_t{read(keys::TotalCash)} + k_video_reward;
    write(keys::TotalCash, static_cast<int32_t>(std::min<int64_t>(sum, std::numeric_limits<int32_t>::max())));
    show_balance();
    if (has_car(SeclectedCarIndex)) show_buttons();
}

bool CarSelection::owned(int index) const { return read(keys::PurchasedCar(index)) == 1; }

void CarSelection::show_balance() const {
    if (TotalCash) TotalCash->set_text(std::to_string(read(keys::TotalCash)));
}

void CarSelection::check_prices_against_files() const {
    // The scene's prices are what the player pays; the car files are what the rest of the game
    // and the docs quote. Say so when the two drift apart.
    for (size_t i = 0; i < myCars.size(); ++i) {
        const auto info = read_car_file(engine(), myCars[i].CarProperties);
        if (info && info->price != myCars[i].carPrice)
            spdlog::warn("{}: myCars[{}] costs {} but cars/{}.json says {}", describe(), i, myCars[i].carPrice,
                         myCars[i].CarProperties, info->price);
    }
}

void CarSelection::register_type(engine::TypeRegistry& types) {
    types.add<Self>()
        .HR_FIELD(carProperties)
        .HR_FIELD(CarPrice)
        .HR_FIELD(myCars)
        .HR_FIELD(SeclectedCarIndex)
        .HR_FIELD(buy)
        .HR_FIELD(select)
        .HR_FIELD(TotalCash)
        .HR_FIELD(notEnoughCash)
        .HR_FIELD(carIndex)
        .HR_FIELD(buyLabel)
        .HR_FIELD(buyImage)
        .HR_FIELD(selectLabel)
        .HR_FIELD(selectedMark)
        .HR_FIELD(priceIcon)
        .HR_METHOD(SelectCar)
        .HR_METHOD(NextCar)
        .HR_METHOD(PrevCar)
        .HR_METHOD(CarPurChaseCheck)
        .HR_METHOD(PurchaseCar)
        .HR_METHOD(HideNoEnoughCash)
        .HR_METHOD(SelectedCar)
        .HR_METHOD(WatchVideo_Call)
        .HR_METHOD(After_WatchVideo);
}

}  // namespace game
