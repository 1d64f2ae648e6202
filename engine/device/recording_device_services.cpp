// Device services for headless runs and tests: the desktop behaviour, with every call recorded and nothing leaving the process.
#include "engine/device/recording_device_services.h"

namespace engine::device {

RecordingDeviceServices::RecordingDeviceServices(std::string package_identifier)
    : inner_(std::move(package_identifier), recording_backend()) {}

DeviceBackend RecordingDeviceServices::recording_backend() {
    return DeviceBackend{
        [this](std::uint32_t ms) {
            calls_.push_back({"rumble", {std::to_string(ms)}, gamepad_present_});
            return gamepad_present_;
        },
        [this](const std::string& url) {
            calls_.push_back({"launch_url", {url}, true});
            return true;
        },
        [this](const std::string& text) {
            clipboard_ = text;
            calls_.push_back({"clipboard", {text}, true});
            return true;
        },
    };
}

void RecordingDeviceServices::vibrate(int duration_ms) {
    calls_.push_back({"vibrate", {std::to_string(duration_ms)}, true});
    inner_.vibrate(duration_ms);
}

bool RecordingDeviceServices::open_url(std::string_view url) {
    const std::size_t at = calls_.size();
    calls_.push_back({"open_url", {std::string(url)}, false});
    const bool opened = inner_.open_url(url);
    calls_[at].result = opened;
    return opened;
}

void RecordingDeviceServices::request_quit() {
    calls_.push_back({"request_quit", {}, true});
    inner_.request_quit();
}

void RecordingDeviceServices::share_text(std::string_view subject, std::string_view text) {
    calls_.push_back({"share_text", {std::string(subject), std::string(text)}, true});
    inner_.share_text(subject, text);
}

bool RecordingDeviceServices::choose_share_option(ShareOption option) {
    const std::size_t at = calls_.size();
    calls_.push_back({"choose_share", {std::string(share_option_label(option))}, false});
    const bool sent = inner_.choose_share_option(option);
    calls_[at].result = sent;
    return sent;
}

void RecordingDeviceServices::cancel_share() {
    calls_.push_back({"cancel_share", {}, true});
    inner_.cancel_share();
}

}  // namespace engine::device
