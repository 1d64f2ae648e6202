// Device services for headless runs and tests: the desktop behaviour, with every call recorded and nothing leaving the process.
#pragma once

#include "engine/device/desktop_device_services.h"

#include <functional>
#include <string>
#include <vector>

namespace engine::device {

// One entry per call in the order made. Calls from the game: "vibrate", "open_url",
// "request_quit", "share_text", "choose_share", "cancel_share". What reached the platform:
// "rumble", "launch_url", "clipboard".
struct DeviceCall {
    std::string name;
    std::vector<std::string> args;
    bool result = true;

    bool operator==(const DeviceCall&) const = default;
};

class RecordingDeviceServices final : public DeviceServices {
public:
    explicit RecordingDeviceServices(std::string package_identifier = "com.example.hazardrun");
    RecordingDeviceServices(const RecordingDeviceServices&) = delete;
    RecordingDeviceServices& operator=(const RecordingDeviceServices&) = delete;

    void vibrate(int duration_ms) override;
    bool open_url(std::string_view url) override;
    void request_quit() override;
    bool quit_requested() const override { return inner_.quit_requested(); }
    std::string_view package_identifier() const override { return inner_.package_identifier(); }

    void share_text(std::string_view subject, std::string_view text) override;
    const ShareChooser* pending_share() const override { return inner_.pending_share(); }
    bool choose_share_option(ShareOption option) override;
    void cancel_share() override;

    // Whether a pretend gamepad takes rumble (off by default, like a desktop without one).
    void set_gamepad_present(bool present) { gamepad_present_ = present; }

    // Told of every call as it is recorded (the headless runs' "device" journal).
    void set_on_call(std::function<void(const DeviceCall&)> on_call) { on_call_ = std::move(on_call); }

    const std::vector<DeviceCall>& calls() const { return calls_; }
    void clear_calls() { calls_.clear(); }
    // The text last put on the pretend clipboard.
    const std::string& clipboard() const { return clipboard_; }

private:
    DeviceBackend recording_backend();
    // Records a call; `result` may still change until finish(at).
    std::size_t record(DeviceCall call);
    void finish(std::size_t at, bool result);

    std::vector<DeviceCall> calls_;
    std::function<void(const DeviceCall&)> on_call_;
    std::string clipboard_;
    bool gamepad_present_ = false;
    DesktopDeviceServices inner_;  // last: its backend records into the members above
};

}  // namespace engine::device
