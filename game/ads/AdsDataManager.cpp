// The ad settings record: its single instance and its scene values from the configuration file.
#include "game/ads/AdsDataManager.h"

#include <spdlog/spdlog.h>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/io/content_loader.h"

namespace game {


// Keeps one settings record alive and lays the values of a JSON file over those of the scene. Once
// the instance is accepted, read_config walks the file's keys and writes the matching ones through
// the field table built in register_type, so that table decides what the file may set. A failure
// leaves the scene's values in place: for the whole record if the file cannot be used, for a
// single field if only its entry is bad.
void AdsDataManager::on_create() {
    // A reload of the first scene brings a second record: the first, with its remote values, stays.
    if (!Instance.set_long_lived(*this)) return;
    read_config();
}

// With no file named, or no content loader running, this returns without logging and the scene's
// values stand.
void AdsDataManager::read_config() {
    if (configFile.empty()) return;
    auto* loader = engine().service<engine::io::ContentLoader>();
    if (!loader) return;
    std::shared_ptr<const engine::Json> doc;
    try {
        doc = loader->read(configFile);
    } catch (const std::exception& e) {
        spdlog::error("{}: {}; the scene's ad settings stand", describe(), e.what());
        return;
    }
    if (!doc->is_object()) {
        spdlog::error("{}: {}: expected an object of the record's fields; the scene's ad settings stand", describe(),
                      configFile);
        return;
    }
    const engine::ComponentType* t = type();
    engine::FieldContext ctx;
    ctx.self = &object();
    ctx.types = &engine().types();
    // The registered fields are strings, switches, numbers, positions and a list of ids. None of
    // them refers to a scene object, so both resolvers can answer null.
    ctx.resolve = [](std::string_view) -> engine::Object* { return nullptr; };
    ctx.resolve_id = [](uint64_t) -> engine::Object* { return nullptr; };
    for (const auto& [key, value] : doc->items()) {
        // Lets the file carry notes: keys that begin with // and the _about key are passed over
        // without an error.
        if (key.rfind("//", 0) == 0 || key == "_about") continue;
        const engine::FieldInfo* field = t ? t->find_field(key) : nullptr;
        // configFile is a registered field but is refused here, so the file cannot change its own
        // name, which the messages in this loop still print.
        if (!field || key == "configFile") {
            spdlog::error("{}: {}: field \"{}\": AdsDataManager has no such field; skipped", describe(), configFile, key);
            continue;
        }
        // The try sits inside the loop so that a bad value costs only its own field: if
        // smallBannerWidth cannot be read, a smallBannerHeight entry after it still is.
        try {
            field->read(static_cast<engine::Component*>(this), value, ctx);
        } catch (const std::exception& e) {
            spdlog::error("{}: {}: field \"{}\": {}; the scene's value stands", describe(), configFile, key, e.what());
        }
    }
}

// A field has to be listed here before the file can set it. The live banners and interstitials are
// left out, so a key such as smallBanner is logged and skipped.
void AdsDataManager::register_type(engine::TypeRegistry& types) {
    types.add<Self>(type_name)
        .HR_FIELD(kestrelAppID)
        .HR_FIELD(orbitAppID)
        .HR_FIELD(kestrelTestMode_TestAdUnits)
        .HR_FIELD(kestrelTestMode_RealAdUnits)
        .HR_FIELD(orbitTestMode)
        .HR_FIELD(gameTestMode)
        .HR_FIELD(testDeviceIDs)
        .HR_FIELD(SmallBannerAdsOnOff)
        .HR_FIELD(smallBannerID)
        .HR_FIELD(MediumBannerAdsOnOff)
        .HR_FIELD(mediumBannerID)
        .HR_FIELD(LargeBannerAdsOnOff)
        .HR_FIELD(largeBannerID)
        .HR_FIELD(AdaptiveBannerAdsOnOff)
        .HR_FIELD(adaptiveBannerID)
        .HR_FIELD(SplashLoadingAdsOnOff)
        .HR_FIELD(splashInterstitialID)
        .HR_FIELD(LevelLoadingAdsOnOff)
        .HR_FIELD(levelLoadingInterstitialID)
        .HR_FIELD(FailAdsOnOff)
        .HR_FIELD(failPanelInterstitialID)
        .HR_FIELD(CompleteAdsOnOff)
        .HR_FIELD(completePanelInterstitialID)
        .HR_FIELD(PauseAdsOnOff)
        .HR_FIELD(pausePanelInterstitialID)
        .HR_FIELD(orbitImageID)
        .HR_FIELD(orbitVideoID)
        .HR_FIELD(KestrelRewardedID)
        .HR_FIELD(orbitRewardedID)
        .HR_FIELD(SplashLoadingAds)
        .HR_FIELD(LevelLoadingAds)
        .HR_FIELD(FailAds)
        .HR_FIELD(CompleteAds)
        .HR_FIELD(PauseAds)
        .HR_FIELD(RewardedAds)
        .HR_FIELD(RewardedAdsOnOff)
        .HR_FIELD(smallBannerPosition)
        .HR_FIELD(mediumBannerPosition)
        .HR_FIELD(largeBannerPosition)
        .HR_FIELD(adaptiveBannerPosition)
        .HR_FIELD(AutoAnalyticsForProgression)
        .HR_FIELD(MorethanOneMode)
        .HR_FIELD(LevelString)
        .HR_FIELD(ModeString)
        .HR_FIELD(smallBannerWidth)
        .HR_FIELD(smallBannerHeight)
        .HR_FIELD(mediumBannerWidth)
        .HR_FIELD(mediumBannerHeight)
        .HR_FIELD(largeBannerWidth)
        .HR_FIELD(largeBannerHeight)
        .HR_FIELD(kestrelTestAppId)
        .HR_FIELD(kestrelBannerTestId)
        .HR_FIELD(kestrelInterTestId)
        .HR_FIELD(kestrelRewardedTestId)
        .HR_FIELD(nativeTestId)
        .HR_FIELD(configFile);
}

}  // namespace game
