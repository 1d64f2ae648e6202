// Every operation here is a button or slider handler of the menu scene.
#include "game/frontend/MenuController.h"

#include <spdlog/spdlog.h>

#include "engine/audio/audio_components.h"
#include "engine/core/engine.h"
#include "engine/core/reflection.h"
#include "engine/device/device_services.h"
#include "engine/input/driving_controls.h"
#include "engine/io/content_loader.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "game/state/prefs.h"

namespace game {

void MenuController::on_start() {
    engine::audio::set_master_volume(engine(), read(keys::Volume));
    SetSlider();
    show_balance();
    if (auto* controls = engine().service<engine::input::DrivingControls>())
        mark_control_type(static_cast<int>(controls->control_type()));
}

void MenuController::SetSlider() {
    if (!volumeSlider) {
        spdlog::error("{}: volumeSlider is not set", describe());
        return;
    }
    // Without notifying: showing the stored value is not a change to store again.
    volumeSlider->set_value_without_notify(read(keys::Volume));
}

void MenuController::AdjustVolume() {
    if (!volumeSlider) {
        spdlog::error("{}: volumeSlider is not set", describe());
        return;
    }
    const float v = volumeSlider->value();
    engine::audio::set_master_volume(engine(), v);
    write(keys::Volume, v);
}

void MenuController::SetScreens(int index) {
    // A button bound to a screen that is not in the list would leave the player on an empty menu
    // with no way back: keep what shows and say which binding is wrong.
    if (index < 0 || index >= static_cast<int>(allScreens.size())) {
        spdlog::error("{}: SetScreens({}) is outside allScreens (0..{}); the menu stays as it is", describe(), index,
                      static_cast<int>(allScreens.size()) - 1);
        return;
    }
    for (size_t i = 0; i < allScreens.size(); ++i) {
        if (!allScreens[i]) continue;
        allScreens[i]->set_active(static_cast<int>(i) == index);
    }
    // The car screen spends coins: the main screen's balance must not show the old amount.
    show_balance();
}

void MenuController::SetMobileController(int index) {
    if (index < 0 || index > 3) return;
    if (auto* controls = engine().service<engine::input::DrivingControls>()) controls->set_control_type(index);
    // Only the touch buttons and the steering wheel are remembered for the next level; gyro and
    // joystick last until the level controller applies the stored choice.
    if (index == 0 || index == 2) write(keys::control, index);
    mark_control_type(index);
}

void MenuController::EixtGame() {
    if (auto* device = engine().service<engine::device::DeviceServices>()) device->request_quit();
}

void MenuController::MoreGame() {
    const std::string url = configured_url("maker_page");
    if (url.empty()) return;
    if (auto* device = engine().service<engine::device::DeviceServices>()) device->open_url(url);
}

void MenuController::RateUs() {
    auto* device = engine().service<engine::device::DeviceServices>();
    if (!device) return;
    const std::string prefix = configured_url("store_page_prefix");
    if (prefix.empty()) return;
    device->open_url(prefix + std::string(device->package_identifier()));
}

void MenuController::show_balance() const {
    if (coinBalance) coinBalance->set_text(std::to_string(read(keys::TotalCash)));
}

void MenuController::mark_control_type(int type) const {
    for (size_t i = 0; i < controlMarks.size(); ++i)
        if (controlMarks[i]) controlMarks[i]->set_active(static_cast<int>(i) == type);
}

std::string MenuController::configured_url(const char* key) const {
    auto* loader = engine().service<engine::io::ContentLoader>();
    if (!loader) {
        spdlog::error("{}: no content to read {} from", describe(), k_config_file);
        return {};
    }
    try {
        const auto config = loader->read(k_config_file);
        const auto urls = config->find("urls");
        if (urls != config->end() && urls->is_object()) {
            const auto it = urls->find(key);
            if (it != urls->end() && it->is_string() && !it->get<std::string>().empty()) return it->get<std::string>();
        }
        spdlog::error("{}: urls.{} is missing from {}", describe(), key, k_config_file);
    } catch (const engine::io::ContentError& e) {
        spdlog::error("{}: {}", describe(), e.what());
    }
    return {};
}

void MenuController::register_type(engine::TypeRegistry& types) {
    types.add<Self>()
        .HR_FIELD(allScreens)
        .HR_FIELD(volumeSlider)
        .HR_FIELD(coinBalance)
        .HR_FIELD(controlMarks)
        .HR_METHOD(SetSlider)
        .HR_METHOD(AdjustVolume)
        .HR_METHOD(SetScreens)
        .HR_METHOD(SetMobileController)
        .HR_METHOD(EixtGame)
        .HR_METHOD(MoreGame)
        .HR_METHOD(RateUs);
}

}  // namespace game
