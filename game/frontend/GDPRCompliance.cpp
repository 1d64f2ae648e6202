// The consent and splash screen of the start scene.
#include "game/frontend/GDPRCompliance.h"

#include <spdlog/spdlog.h>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/device/device_services.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "game/ads/AdsController.h"
#include "game/ads/AdsStarter.h"
#include "game/outside/outside_services.h"
#include "game/frontend/SplashVideo.h"
#include "game/state/prefs.h"
#include "packages/ads_u/orbit.h"

namespace game {

namespace {
constexpr int k_start_scene = 0;

void set_active(const engine::ObjectRef& o, bool active) {
    if (o) o->set_active(active);
}
}  // namespace


GDPRCompliance::GDPRCompliance() {
    // Shown just below the company name, so the two read as one sentence.
    ConsentText =
        "collects data about you to run the core gameplay of its games, to tailor and improve them, and to "
        "provide customer service.\n\n"
        "May we collect and share data about your play with our advertising partners, so that the ads you see "
        "are personalised and their reach can be measured?  ";
}

void GDPRCompliance::on_create() {
    engine().set_time_scale(1.0f);
    Instance.set(*this);
    // The UI's event dispatcher (pointer presses, focus) is part of the engine and always runs, so
    // the panel's buttons work without one in the scene.
}

void GDPRCompliance::on_start() {
    if (headingTextObj) headingTextObj->set_text(headingText);
    if (CompanyNameTextObj) CompanyNameTextObj->set_text(companyName);
    if (consentTextObj) consentTextObj->set_text(ConsentText);
    if (consentOkay) consentOkay->on_click.add([this] { ConsentGiven(); });
    StartGame();
}

void GDPRCompliance::StartGame() {
    // The networks start on every start of the screen, before consent is looked at.
    try {
        if (AdsStarter::Instance) AdsStarter::Instance->InitAds();
    } catch (...) {
    }
    const int privacy = read(keys::Privacy);
    if (privacy == 0) {
        set_active(gdprPanel, true);
        set_active(splashPanel, false);
        set_active(loadingPanel, false);
        write(keys::ControlSelected, 1);
    } else if (privacy == 1) {
        start_routine(Loading());
    }
}

void GDPRCompliance::ConsentGiven() {
    // Stored before the splash starts: a player who quits during the video is not asked again.
    write(keys::Privacy, 1);
    start_routine(Loading());
    SendConsentToNetworkU();
}

void GDPRCompliance::ConsentWithDrawn() {
    write(keys::Privacy, 0);
    SendWithdrawalToNetworkU();
    engine().load_scene(k_start_scene);
}

void GDPRCompliance::send_to_network_u(const char* consent) {
    try {
        pkg::ads_u::Network& u = require_service(outside_services(engine()).network_u, "ad network U");
        pkg::ads_u::MetaData gdpr("gdpr");
        gdpr.set("consent", consent);
        u.set_metadata(gdpr);
    } catch (const std::exception& e) {
        log_guarded_failure(*this, e);
    }
}

void GDPRCompliance::SendConsentToNetworkU() { send_to_network_u("true"); }

void GDPRCompliance::SendWithdrawalToNetworkU() { send_to_network_u("false"); }

void GDPRCompliance::LoadingAds() {
    try {
        if (AdsController::Instance) AdsController::Instance->ShowSplashLoadingAds();
    } catch (...) {
    }
}

void GDPRCompliance::OpenURL(std::string url) {
    if (auto* device = engine().service<engine::device::DeviceServices>()) device->open_url(url);
}

engine::Routine GDPRCompliance::Loading() {
    set_active(gdprPanel, false);
    set_active(splashPanel, true);
    SplashVideo* video = splashVideo.get();
    if (video) video->Play();
    // A first frame reported as 0 is waited past; a clip that cannot play ends at once.
    co_await engine::wait_until([this] {
        SplashVideo* v = splashVideo.get();
        return !v || v->frame() > 0 || v->finished();
    });
    co_await engine::wait_until([this] {
        SplashVideo* v = splashVideo.get();
        return !v || !v->isPlaying();
    });
    set_active(splashPanel, false);
    set_active(loadingPanel, true);
}

void GDPRCompliance::register_type(engine::TypeRegistry& types) {
    types.add<Self>(type_name)
        .HR_FIELD(splashPanel)
        .HR_FIELD(gdprPanel)
        .HR_FIELD(loadingPanel)
        .HR_FIELD(consentOkay)
        .HR_FIELD(splashVideo)
        .HR_FIELD(companyName)
        .HR_FIELD(headingTextObj)
        .HR_FIELD(CompanyNameTextObj)
        .HR_FIELD(consentTextObj)
        .HR_FIELD(headingText)
        .HR_FIELD(ConsentText)
        .HR_METHOD(StartGame)
        .HR_METHOD(ConsentGiven)
        .HR_METHOD(ConsentWithDrawn)
        .HR_METHOD(SendConsentToNetworkU)
        .HR_METHOD(SendWithdrawalToNetworkU)
        .HR_METHOD(LoadingAds)
        .HR_METHOD(OpenURL);
}

}  // namespace game
