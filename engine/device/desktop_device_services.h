// Device services on the desktop: gamepad rumble, the browser, and a chooser standing in for the phone's share sheet.
#pragma once

#include "engine/device/device_backend.h"
#include "engine/device/device_services.h"

#include <optional>

namespace engine::device {

class DesktopDeviceServices final : public DeviceServices {
public:
    // Longer requests are cut to this: a stuck rumble is worse than a short one.
    static constexpr int k_max_vibrate_ms = 5000;

    explicit DesktopDeviceServices(std::string package_identifier,
                                   DeviceBackend backend = sdl_device_backend());

    void vibrate(int duration_ms) override;
    bool open_url(std::string_view url) override;
    void request_quit() override;
    bool quit_requested() const override { return quit_requested_; }
    std::string_view package_identifier() const override { return package_identifier_; }

    void share_text(std::string_view subject, std::string_view text) override;
    const ShareChooser* pending_share() const override { return pending_ ? &*pending_ : nullptr; }
    bool choose_share_option(ShareOption option) override;
    void cancel_share() override;

private:
    std::string package_identifier_;
    DeviceBackend backend_;
    bool quit_requested_ = false;
    std::optional<ShareChooser> pending_;
};

}  // namespace engine::device
