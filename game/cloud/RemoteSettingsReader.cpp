// The 39 remote keys of the ad settings record, in the order they are copied.
#include "game/cloud/RemoteSettingsReader.h"

#include <memory>

#include "engine/core/object.h"
#include "game/ads/AdsDataManager.h"
#include "game/outside/outside_services.h"
#include "packages/remote_settings/remote_settings.h"

namespace game {


// Copies the remote settings into the ad settings record each time the service reports an update.
// on_create subscribes once for the instance that is kept, and the callback forwards each event to
// HandleRemoteSettings, which rewrites the record field by field through two small helpers, one
// for text and one for flags. Without a remote service nothing is subscribed and the record keeps
// the values it has.
void RemoteSettingsReader::on_create() {
    // Subscribed for the whole run: the reader is kept across loads, and a reload's duplicate goes.
    if (!Instance.set_long_lived(*this)) return;
    pkg::remote_settings::Service* remote = outside_services(engine()).remote;
    if (!remote) return;
    // The service raises its event on the main thread; the life check keeps a gone reader out.
    std::shared_ptr<engine::ComponentLife> life = this->life();
    // The callback captures the shared life record and not the component, because the subscription
    // can outlast the reader; a raw pointer could then dangle.
    remote->subscribe_update_completed([life](bool from_server, bool changed, int response) {
        // The cast holds because this life record was taken from a RemoteSettingsReader.
        if (life && life->component && !life->component->is_destroyed())
            static_cast<RemoteSettingsReader*>(life->component)->HandleRemoteSettings(from_server, changed, response);
    });
}

// The three arguments are ignored, so every event copies all the keys again, even one that reports
// no change.
void RemoteSettingsReader::HandleRemoteSettings(bool, bool, int) {
    guarded(*this, [&] {
        // The record is looked up on each event, not kept from on_create, so it may be created or
        // replaced after the reader subscribes. Both references are taken before the first field
        // is written.
        AdsDataManager& r = require_service(AdsDataManager::Instance.get(), "the ad settings record");
        const pkg::remote_settings::Service& s =
            require_service(outside_services(engine()).remote, "the remote settings service");
        // An absent key keeps the field's value; an empty string is a value like any other.
        auto str = [&](const char* key, std::string& field) { field = s.get_string(key, field); };
        // The default is the field's present value, not a fixed one. If one update sets a flag to
        // false and the next lacks the key, the flag stays false.
        auto flag = [&](const char* key, bool& field) { field = s.get_bool(key, field); };

        // Each key is a literal that repeats its field's name. Renaming a field does not rename
        // its key, and a key that no longer matches the remote side quietly leaves the field as it
        // was.
        str("kestrelAppID", r.kestrelAppID);
        str("orbitAppID", r.orbitAppID);

        flag("kestrelTestMode_RealAdUnits", r.kestrelTestMode_RealAdUnits);
        flag("kestrelTestMode_TestAdUnits", r.kestrelTestMode_TestAdUnits);
        flag("orbitTestMode", r.orbitTestMode);
        flag("gameTestMode", r.gameTestMode);
        flag("SmallBannerAdsOnOff", r.SmallBannerAdsOnOff);
        flag("MediumBannerAdsOnOff", r.MediumBannerAdsOnOff);
        flag("LargeBannerAdsOnOff", r.LargeBannerAdsOnOff);
        flag("AdaptiveBannerAdsOnOff", r.AdaptiveBannerAdsOnOff);
        flag("SplashLoadingAdsOnOff", r.SplashLoadingAdsOnOff);
        flag("LevelLoadingAdsOnOff", r.LevelLoadingAdsOnOff);
        flag("FailAdsOnOff", r.FailAdsOnOff);
        flag("CompleteAdsOnOff", r.CompleteAdsOnOff);
        flag("PauseAdsOnOff", r.PauseAdsOnOff);
        flag("RewardedAdsOnOff", r.RewardedAdsOnOff);
        flag("AutoAnalyticsForProgression", r.AutoAnalyticsForProgression);
        flag("MorethanOneMode", r.MorethanOneMode);

        str("smallBannerID", r.smallBannerID);
        str("mediumBannerID", r.mediumBannerID);
        str("largeBannerID", r.largeBannerID);
        str("adaptiveBannerID", r.adaptiveBannerID);
        str("splashInterstitialID", r.splashInterstitialID);
        str("levelLoadingInterstitialID", r.levelLoadingInterstitialID);
        str("failPanelInterstitialID", r.failPanelInterstitialID);
        str("completePanelInterstitialID", r.completePanelInterstitialID);
        str("pausePanelInterstitialID", r.pausePanelInterstitialID);
        str("orbitImageID", r.orbitImageID);
        str("orbitVideoID", r.orbitVideoID);
        // Key spelling counts: this one starts with a capital, unlike the other ID keys around it.
        str("KestrelRewardedID", r.KestrelRewardedID);
        str("orbitRewardedID", r.orbitRewardedID);
        str("LevelString", r.LevelString);
        str("ModeString", r.ModeString);
        // These texts are separate from the switches with similar names above: "SplashLoadingAds"
        // fills a string and "SplashLoadingAdsOnOff" a bool, and an update may carry one without
        // the other.
        str("SplashLoadingAds", r.SplashLoadingAds);
        str("LevelLoadingAds", r.LevelLoadingAds);
        str("FailAds", r.FailAds);
        str("PauseAds", r.PauseAds);
        str("CompleteAds", r.CompleteAds);
        str("RewardedAds", r.RewardedAds);
    });
}

void RemoteSettingsReader::register_type(engine::TypeRegistry& types) {
    types.add<Self>(type_name).HR_METHOD(ReadRemoteSettings);
}

}  // namespace game
