// The phone and desktop services the game calls: vibration, links, quitting, its identity, sharing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine::device {

enum class ShareOption { copy_to_clipboard, email };

// The words on the chooser's buttons.
std::string_view share_option_label(ShareOption option);

// A share that waits for the player to pick where it goes (the desktop's stand-in for the
// phone's own "Share Via" sheet). The UI layer draws it while pending_share() returns one.
struct ShareChooser {
    std::string title;
    std::string subject;
    std::string text;
    std::vector<ShareOption> options;
};

class DeviceServices {
public:
    virtual ~DeviceServices() = default;

    // Rumbles the gamepad where one is open; elsewhere the request is only logged.
    virtual void vibrate(int duration_ms) = 0;
    // Opens an http or https link in the browser; anything else is refused, logged, and false.
    virtual bool open_url(std::string_view url) = 0;

    virtual void request_quit() = 0;
    virtual bool quit_requested() const = 0;

    virtual std::string_view package_identifier() const = 0;

    // Offers `text` to the platform's share targets. A later share replaces a pending one.
    virtual void share_text(std::string_view subject, std::string_view text) = 0;
    // Null when nothing waits for a choice.
    virtual const ShareChooser* pending_share() const = 0;
    // Sends the pending share where the player picked; false when none is pending, the option
    // is not offered, or the platform could not take it. The chooser closes either way.
    virtual bool choose_share_option(ShareOption option) = 0;
    virtual void cancel_share() = 0;
};

}  // namespace engine::device
