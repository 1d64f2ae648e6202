// On a UI panel: each time the panel is enabled it shows one of network A's pre-loaded banners at
// a remote-configured position and hides the other three, or hides all four.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/reflection.h"
#include "game/ads/AdsDataManager.h"

namespace game {

enum class TargetBanner { smallBanner = 0, mediumBanner = 1, largeBanner = 2, adaptiveBanner = 3, NoBanner = 4 };

}  // namespace game

template <>
struct engine::EnumNames<game::TargetBanner> {
    static constexpr std::array<std::string_view, 5> names{"smallBanner", "mediumBanner", "largeBanner",
                                                           "adaptiveBanner", "NoBanner"};
};

namespace game {

class BannerTransformer : public engine::Component {
    HR_COMPONENT(BannerTransformer)

    TargetBanner targetBanner = TargetBanner::NoBanner;
    pkg::ads_a::AdPosition adPosition = pkg::ads_a::AdPosition::top;
    std::string smallBannerPos, mediumBannerPos, largeBannerPos, adaptiveBannerPos;

    void GetBannerPositions();

    void on_enable() override;
};

}  // namespace game
