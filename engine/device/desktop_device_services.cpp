// Device services on the desktop: gamepad rumble, the browser, and a chooser standing in for the phone's share sheet.
#include "engine/device/desktop_device_services.h"

#include "engine/device/url_rules.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstdio>

namespace engine::device {
namespace {

// A refused link can hold anything, so the log gets it escaped and cut short.
std::string printable(std::string_view text) {
    // The limit counts bytes of the link, not of the output: each may grow to four characters, so
    // the log gets at most 640 characters and the dots.
    constexpr std::size_t k_most = 160;
    std::string out;
    for (char c : text.substr(0, k_most)) {
        const auto byte = static_cast<unsigned char>(c);
        // The backslash is escaped too, as \x5C, so a link that spells out "\x0A" reads
        // differently in the log from one holding a real newline byte.
        if (byte >= 0x20 && byte < 0x7F && c != '\\') {
            out.push_back(c);
        } else {
            // Room for four characters and the terminating null. The unsigned byte matters: a
            // negative char would print as more than two hex digits.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            out += escaped;
        }
    }
    if (text.size() > k_most) out += "...";
    return out;
}

}  // namespace

DesktopDeviceServices::DesktopDeviceServices(std::string package_identifier, DeviceBackend backend)
    : package_identifier_(std::move(package_identifier)), backend_(std::move(backend)) {
    if (package_identifier_.empty()) spdlog::warn("device: no package identifier configured");
}

void DesktopDeviceServices::vibrate(int duration_ms) {
    if (duration_ms <= 0) {
        spdlog::warn("device: vibrate for {} ms ignored", duration_ms);
        return;
    }
    // Zero and negative values have returned above, so the cast to unsigned cannot wrap; 9000
    // becomes 5000.
    const auto ms = static_cast<std::uint32_t>(std::min(duration_ms, k_max_vibrate_ms));
    if (backend_.rumble && backend_.rumble(ms)) return;
    spdlog::info("device: vibrate {} ms (no gamepad to rumble)", ms);
}

bool DesktopDeviceServices::open_url(std::string_view url) {
    const auto parsed = parse_web_url(url);
    if (!parsed) {
        spdlog::warn("device: refused to open \"{}\": only plain http and https links are opened", printable(url));
        return false;
    }
    // Calling an empty std::function throws, so a missing one is tested for first and reported as
    // false.
    if (!backend_.launch_url) return false;
    // The parsed text holds only visible ASCII, so unlike a refused link it needs no escaping
    // here.
    spdlog::info("device: opening {}", parsed->text);
    return backend_.launch_url(parsed->text);
}

void DesktopDeviceServices::request_quit() {
    if (!quit_requested_) spdlog::info("device: quit requested");
    quit_requested_ = true;
}

void DesktopDeviceServices::share_text(std::string_view subject, std::string_view text) {
    pending_ = ShareChooser{"Share Via", std::string(subject), std::string(text),
                            {ShareOption::copy_to_clipboard, ShareOption::email}};
}

bool DesktopDeviceServices::choose_share_option(ShareOption option) {
    if (!pending_) return false;
    // Taken out and cleared before the backend runs, so the chooser is closed on every path below.
    // The reset is needed because a moved-from optional still counts as holding a value.
    const ShareChooser share = std::move(*pending_);
    pending_.reset();
    if (std::find(share.options.begin(), share.options.end(), option) == share.options.end()) return false;

    switch (option) {
        case ShareOption::copy_to_clipboard:
            return backend_.set_clipboard && backend_.set_clipboard(share.text);
        case ShareOption::email:
            // Built here from encoded parts, never taken from outside, so it may skip the
            // http-only rule that open_url applies.
            return backend_.launch_url && backend_.launch_url(mailto_url(share.subject, share.text));
    }
    return false;
}

void DesktopDeviceServices::cancel_share() { pending_.reset(); }

}  // namespace engine::device
