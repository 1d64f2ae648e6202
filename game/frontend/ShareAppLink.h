// The menu's share button: offers a plain-text message through the system's "Share Via" chooser.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/reflection.h"
#include "engine/core/refs.h"

namespace game {

class ShareAppLink : public engine::Component {
    HR_COMPONENT(ShareAppLink)

    std::string subject = "eg. subject";
    std::string body = "eg. body text";

    // The button handler. The game does not learn whether or where the message went.
    void shareText();

    void on_update() override;

private:
    // "Link copied" for a moment at the top right of the menu (desktop).
    void show_notice(const std::string& text);

    engine::ObjectRef notice_;
    double hide_notice_at_ = -1.0;
};

}  // namespace game
