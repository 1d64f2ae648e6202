// One place that names every component of game/ads for content files.
#include "game/ads/register.h"

#include "game/ads/AdsController.h"
#include "game/ads/AdsDataManager.h"
#include "game/ads/AdsStarter.h"
#include "game/ads/BannerTransformer.h"
#include "game/ads/PanelAdsController.h"
#include "game/ads/RewardedVideoButton.h"
#include "game/ads/RewardedVideoController.h"
#include "game/ads/RewardedVideoManager.h"

namespace game {

void register_ads_types(engine::TypeRegistry& types) {
    engine::register_types<AdsDataManager, AdsStarter, AdsController, PanelAdsController, BannerTransformer,
                           RewardedVideoManager, RewardedVideoController, RewardedVideoButton>(types);
}

}  // namespace game
