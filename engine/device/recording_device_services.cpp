// Device services for headless runs and tests: the desktop behaviour, with every call recorded and nothing leaving the process.
#include "engine/device/recording_device_services.h"

namespace engine::device {

RecordingDeviceServices::RecordingDeviceServices(std::string package_identifier)
    : inner_(std::move(package_identifier), recording_backend()) {}

std::size_t RecordingDeviceServices::record(DeviceCall call) {
    calls_.push_back(std::move(call));
    return calls_.size() - 1;
}

// A call whose outcome is known only after the desktop behaviour ran is reported then, so that
// listeners see what it did; the platform's own steps inside it are reported first.
void RecordingDeviceServices::finish(std::size_t at, bool result) {
    calls_[at].result = result;
    if (on_call_) on_call_(calls_[at]);
}

DeviceBackend RecordingDeviceServices::recording_backend() {
    return DeviceBackend{
        [this](std::uint32_t ms) {
            finish(record({"rumble", {std::to_string(ms)}, gamepad_present_}), gamepad_present_);
            return gamepad_present_;
        },
        [this](const std::string& url) {
            finish(record({"launch_url", {url}, true}), true);
            return true;
        },
        [this](const std::string& text) {
            clipboard_ = text;
            finish(record({"clipboard", {text}, true}), true);
            return true;
        },
    };
}

void RecordingDeviceServices::vibrate(int duration_ms) {
    const std::size_t at = record({"vibrate", {std::to_string(duration_ms)}, true});
    inner_.vibrate(duration_ms);
    finish(at, true);
}

bool RecordingDeviceServices::open_url(std::string_view url) {
    const std::size_t at = record({"open_url", {std::string(url)}, false});
    const bool opened = inner_.open_url(url);
    finish(at, opened);
    return opened;
}

void RecordingDeviceServices::request_quit() {
    const std::size_t at = record({"request_quit", {}, true});
    inner_.request_quit();
    finish(at, true);
}

void RecordingDeviceServices::share_text(std::string_view subject, std::string_view text) {
    const std::size_t at = record({"share_text", {std::string(subject), std::string(text)}, true});
    inner_.share_text(subject, text);
    finish(at, true);
}

bool RecordingDeviceServices::choose_share_option(ShareOption option) {
    const std::size_t at = record({"choose_share", {std::string(share_option_label(option))}, false});
    const bool sent = inner_.choose_share_option(option);
    finish(at, sent);
    return sent;
}

void RecordingDeviceServices::cancel_share() {
    const std::size_t at = record({"cancel_share", {}, true});
    inner_.cancel_share();
    finish(at, true);
}

}  // namespace engine::device
