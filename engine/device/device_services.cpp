// The phone and desktop services the game calls: vibration, links, quitting, its identity, sharing.
#include "engine/device/device_services.h"

namespace engine::device {

std::string_view share_option_label(ShareOption option) {
    switch (option) {
        case ShareOption::copy_to_clipboard: return "Copy to clipboard";
        case ShareOption::email: return "E-mail";
    }
    return "?";
}

}  // namespace engine::device
