// A panel's banner: which of the four shows, and where.
#include "game/ads/BannerTransformer.h"

#include <utility>

#include "engine/core/object.h"
#include "game/outside/outside_services.h"
#include "packages/remote_settings/remote_settings.h"

namespace game {

// Puts the right banner on screen when a panel is enabled. targetBanner selects one of the four
// views in AdsDataManager, GetBannerPositions may update its position from the remote settings,
// and the view is then placed and shown while the others are hidden. NoBanner hides all four
// instead. The views must already have been created by AdsStarter; an empty slot is skipped.
void BannerTransformer::on_enable() {
    if (targetBanner == TargetBanner::NoBanner) {
        try {
            if (AdsDataManager* r = AdsDataManager::Instance.get()) {
                for (auto* b : {&r->smallBanner, &r->mediumBanner, &r->largeBanner, &r->adaptiveBanner})
                    if (*b) (*b)->hide();
            }
        } catch (...) {
            // Hiding banners that are not there is no failure worth a log line.
        }
        return;
    }
    guarded(*this, [&] {
        // Has to run before set_position, because it may overwrite adPosition.
        GetBannerPositions();
        AdsDataManager& r = require_service(AdsDataManager::Instance.get(), "the ad settings record");
        // targetBanner indexes this table, so its order must match the enum and the two arrays in
        // GetBannerPositions.
        const std::pair<bool, std::shared_ptr<pkg::ads_a::BannerView>*> views[] = {
            {r.SmallBannerAdsOnOff, &r.smallBanner},
            {r.MediumBannerAdsOnOff, &r.mediumBanner},
            {r.LargeBannerAdsOnOff, &r.largeBanner},
            {r.AdaptiveBannerAdsOnOff, &r.adaptiveBanner}};
        const auto target = static_cast<size_t>(targetBanner);
        // Leaving here, or on an empty slot below, keeps the other banners as they were.
        if (target >= 4 || !views[target].first) return;
        auto& view = *views[target].second;
        if (!view) return;
        view->set_position(adPosition);
        view->show();
        for (size_t i = 0; i < 4; ++i)
            if (i != target && *views[i].second) (*views[i].second)->hide();
    });
}

void BannerTransformer::GetBannerPositions() {
    static constexpr const char* k_prefixes[] = {"smallBannerPos", "mediumBannerPos", "largeBannerPos",
                                                 "adaptiveBannerPos"};
    const auto target = static_cast<size_t>(targetBanner);
    if (target >= 4) return;
    pkg::remote_settings::Service& remote =
        require_service(outside_services(engine()).remote, "the remote settings service");
    std::string* fields[] = {&smallBannerPos, &mediumBannerPos, &largeBannerPos, &adaptiveBannerPos};
    std::string& value = *fields[target];
    // The key joins the prefix and the object's name: the first target on an object named "Pause"
    // reads "smallBannerPosPause". Renaming the object therefore changes the key.
    value = remote.get_string(std::string(k_prefixes[target]) + object().name());
    if (value.empty()) return;
    static const std::pair<const char*, pkg::ads_a::AdPosition> k_positions[] = {
        {"topLeft", pkg::ads_a::AdPosition::top_left},       {"topRight", pkg::ads_a::AdPosition::top_right},
        {"topCenter", pkg::ads_a::AdPosition::top},          {"bottomLeft", pkg::ads_a::AdPosition::bottom_left},
        {"bottomRight", pkg::ads_a::AdPosition::bottom_right}, {"bottomCenter", pkg::ads_a::AdPosition::bottom},
        {"center", pkg::ads_a::AdPosition::center}};
    // The match is exact and case-sensitive; unknown text, like an empty value, leaves adPosition
    // as it was.
    for (const auto& [name, position] : k_positions)
        if (value == name) adPosition = position;
}

void BannerTransformer::register_type(engine::TypeRegistry& types) {
    types.add<Self>(type_name)
        .HR_FIELD(targetBanner)
        .HR_FIELD(adPosition)
        .HR_FIELD(smallBannerPos)
        .HR_FIELD(mediumBannerPos)
        .HR_FIELD(largeBannerPos)
        .HR_FIELD(adaptiveBannerPos)
        .HR_METHOD(GetBannerPositions);
}

}  // namespace game
