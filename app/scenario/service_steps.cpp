// The outside services' scenario steps and conditions (docs/ads.md lists them).
#include "app/scenario/service_steps.h"

#include <chrono>
#include <fstream>
#include <thread>

#include "app/game_app.h"
#include "app/scenario/scenario_runner.h"
#include "game/ads/AdsDataManager.h"
#include "game/ads/RewardedVideoController.h"
#include "packages/ads_a/kestrel.h"
#include "packages/ads_u/orbit.h"
#include "packages/remote_settings/remote_settings.h"
#include "packages/service_support/ad_stage.h"

namespace app {

using Json = nlohmann::json;

namespace {

// Gives scenarios control over the ad networks and the remote settings, and lets conditions read
// back what came of it. install_service_steps is the entry: it lifts both networks' caps, then
// fills the runner's registry with handlers, most holding a plain pointer to the game, so the game
// must outlive them. A step's JSON goes through the small parsers here to a network, the ad stage
// or the settings service, while subjects return a value for the runner to compare. Mistakes in a
// step's text end in bad_step, a game state that does not allow the step in fail_step; neither
// returns.
pkg::service_support::FillOverride fill_of(const Json& s) {
    const std::string how = s.value("how", std::string("fill"));
    if (how == "fill") return pkg::service_support::FillOverride::fill;
    if (how == "fail") return pkg::service_support::FillOverride::fail;
    if (how == "inventory") return pkg::service_support::FillOverride::inventory;
    bad_step("\"how\" is \"fill\", \"fail\" or \"inventory\"");
}

pkg::service_support::AdEnd end_of(const Json& v) {
    // A value that is not a string matches none of the four names, so it gets the same message as
    // a misspelt one instead of a JSON type error.
    const std::string how = v.is_string() ? v.get<std::string>() : std::string();
    if (how == "closed") return pkg::service_support::AdEnd::closed;
    if (how == "skipped") return pkg::service_support::AdEnd::skipped;
    if (how == "finished") return pkg::service_support::AdEnd::finished;
    if (how == "failed") return pkg::service_support::AdEnd::failed;
    bad_step("\"end_ad\" is \"closed\", \"skipped\", \"finished\" or \"failed\"");
}

// The services answer on their own threads in wall time: frames here are paced like a phone's,
// one per 1/60 s, so a load's latency passes as it would in play. Bounded by `seconds`.
bool run_realtime(ScenarioRunner& r, double seconds, const Json* until) {
    // The deadline is fixed once on the steady clock, which changes to the system time do not
    // move. With 0 seconds the loop is skipped and the condition gets only the check at the end.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    std::string why;
    while (std::chrono::steady_clock::now() < end) {
        r.collect_log();
        if (until && r.check(*until, why)) return true;
        r.run_frames(1);
        // The sleep comes on top of the frame's own work, so 1 s of wall time gives at most about
        // 60 frames, and fewer when frames are slow.
        std::this_thread::sleep_for(std::chrono::microseconds(16667));
    }
    r.collect_log();
    // The last frame may have met the condition after its check, so it is tested once more.
    // Without a condition, letting the time pass is the success.
    return until ? r.check(*until, why) : true;
}

// Slot names are matched exactly as spelled here. The pointer returned may be empty, so test it
// before use.
std::shared_ptr<pkg::ads_a::InterstitialAd> interstitial(const std::string& slot) {
    game::AdsDataManager* d = game::AdsDataManager::Instance.get();
    if (!d) fail_step("no ad settings record is running");
    if (slot == "SplashLoadingInterstitial") return d->SplashLoadingInterstitial;
    if (slot == "LevelLoadingInterstitial") return d->LevelLoadingInterstitial;
    if (slot == "FailInterstitial") return d->FailInterstitial;
    if (slot == "PasueInterstitial") return d->PasueInterstitial;
    if (slot == "CompleteInterstitial") return d->CompleteInterstitial;
    bad_step("\"ad_loaded\" names a slot of the ad settings record");
}

}  // namespace

void install_service_steps(GameApp& game, ScenarioRunner& runner) {
    ScenarioRegistry& reg = runner.registry();
    GameApp* g = &game;

    // Scenarios pin where and when the game asks for ads; the networks' own pacing would hide
    // that, so a scenario runs without it unless an "ad_cap" step sets one.
    g->network_a().pacing().set_cap(std::nullopt);
    g->network_u().pacing().set_cap(std::nullopt);
    reg.add_step("ad_cap", {"min_interval_s", "first_session_grace_s"}, [g](ScenarioRunner&, const Json& s) {
        const std::string network = s["ad_cap"].is_string() ? s["ad_cap"].get<std::string>() : "";
        pkg::service_support::AdPacing* pacing = network == "A" ? &g->network_a().pacing()
                                     : network == "U" ? &g->network_u().pacing()
                                                      : nullptr;
        if (!pacing) bad_step("\"ad_cap\" is \"A\" or \"U\"");
        // Starts from the cap's default values, so an option left out keeps its default:
        // "min_interval_s": 30 alone changes the interval and not the grace. The cap is replaced
        // as a whole, so nothing carries over from an earlier ad_cap step.
        pkg::service_support::FrequencyCap cap;
        for (const char* field : {"min_interval_s", "first_session_grace_s"})
            if (s.contains(field) && (!s[field].is_number() || s[field].get<double>() < 0))
                bad_step(std::string("\"") + field + "\" is a number of seconds, 0 or more");
        cap.min_interval_s = s.value("min_interval_s", cap.min_interval_s);
        cap.first_session_grace_s = s.value("first_session_grace_s", cap.first_session_grace_s);
        pacing->set_cap(cap);
    });

    reg.add_step("ad_fill", {"network", "how"}, [g](ScenarioRunner&, const Json& s) {
        if (!s["ad_fill"].is_string()) bad_step("\"ad_fill\" is a unit or placement id");
        const std::string network = s.value("network", std::string("A"));
        if (network == "A") g->network_a().set_fill_override(s["ad_fill"], fill_of(s));
        else if (network == "U") g->network_u().set_fill_override(s["ad_fill"], fill_of(s));
        else bad_step("\"network\" is \"A\" or \"U\"");
    });
    reg.add_step("placement_ready", {"ready"}, [g](ScenarioRunner&, const Json& s) {
        if (!s["placement_ready"].is_string()) bad_step("\"placement_ready\" is a network U placement id");
        g->network_u().set_placement_ready(s["placement_ready"], s.value("ready", true));
    });
    reg.add_step("end_ad", {}, [g](ScenarioRunner&, const Json& s) {
        // end_of is evaluated first, so a wrong word is reported even when no ad is showing.
        if (!g->ad_stage().end_current(end_of(s["end_ad"]))) fail_step("no full-screen ad is showing");
    });
    reg.add_step("realtime", {"until"}, [](ScenarioRunner& r, const Json& s) {
        if (!s["realtime"].is_number() || s["realtime"].get<double>() < 0 || s["realtime"].get<double>() > 120)
            bad_step("\"realtime\" is a number of wall seconds, 0 to 120");
        const Json* until = s.contains("until") ? &s["until"] : nullptr;
        // run_realtime returns false only when it was given a condition, so until is not null in
        // the message.
        if (!run_realtime(r, s["realtime"].get<double>(), until))
            fail_step("still not " + until->dump() + " after " + s["realtime"].dump() + " s");
    });
    reg.add_step("remote", {}, [g](ScenarioRunner& r, const Json& s) {
        if (!s["remote"].is_object()) bad_step("\"remote\" is the remote settings document, an object");
        pkg::remote_settings::Service& remote = g->remote_settings();
        if (g->scenario_remote_file().empty()) fail_step("this run has a remote settings source of its own");
        // The temporary stream is destroyed at the end of this statement, which closes the file,
        // so the document is written out before the fetch is asked for.
        std::ofstream(g->scenario_remote_file()) << s["remote"].dump() << "\n";
        // Read before the fetch, so an update that arrives at once still shows as a change in the
        // count.
        const int before = remote.updates_delivered();
        remote.fetch_now();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (remote.updates_delivered() == before && std::chrono::steady_clock::now() < end) {
            r.run_frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Decided by the count and not by the clock, so an update delivered in the last pass still
        // counts.
        if (remote.updates_delivered() == before) fail_step("the remote settings update did not arrive");
    });

    auto subject = [&reg](std::string name, std::vector<std::string> options, SubjectReader read) {
        SubjectKind k;
        k.name = std::move(name);
        k.options = std::move(options);
        k.read = std::move(read);
        reg.add_subject(std::move(k));
    };
    // "A kestrel/inter-fail", "U video"; null when no full-screen ad shows.
    subject("ad_showing", {}, [g](ScenarioRunner&, const Json&, std::string& what) -> Json {
        what = "the full-screen ad";
        auto s = g->ad_stage().showing();
        return s ? Json(s->network + " " + s->unit) : Json();
    });
    subject("banners_visible", {}, [g](ScenarioRunner&, const Json&, std::string& what) -> Json {
        what = "visible banners";
        return g->ad_stage().visible_banner_count();
    });
    // A slot of the ad settings record, "rewardBasedVideoAd" or the controller's "whichAd": loaded?
    subject("ad_loaded", {}, [](ScenarioRunner&, const Json& c, std::string& what) -> Json {
        if (!c["ad_loaded"].is_string()) bad_step("\"ad_loaded\" names an ad slot");
        const std::string slot = c["ad_loaded"];
        what = slot;
        if (slot == "rewardBasedVideoAd") {
            game::AdsDataManager* d = game::AdsDataManager::Instance.get();
            // With no record or no ad this reads false, whereas an interstitial slot below fails
            // the step when the record is missing.
            return d && d->rewardBasedVideoAd && d->rewardBasedVideoAd->is_loaded();
        }
        if (slot == "whichAd") {
            game::RewardedVideoController* c2 = game::RewardedVideoController::Instance.get();
            return c2 && c2->whichAd && c2->whichAd->is_loaded();
        }
        auto ad = interstitial(slot);
        return ad && ad->is_loaded();
    });
    // The last value network U was given for a metadata key ("gdpr.consent"); null if never.
    subject("ad_metadata", {}, [g](ScenarioRunner&, const Json& c, std::string& what) -> Json {
        if (!c["ad_metadata"].is_string()) bad_step("\"ad_metadata\" is \"category.key\"");
        const std::string name = c["ad_metadata"];
        what = "network U metadata " + name;
        // Split at the first dot: "gdpr.consent" gives category "gdpr" and key "consent", and
        // "a.b.c" gives "a" and "b.c".
        const auto dot = name.find('.');
        if (dot == std::string::npos) bad_step("\"ad_metadata\" is \"category.key\"");
        Json out;
        // The loop runs to the end without a break, so a later entry replaces an earlier one, and
        // out stays null when none matches.
        for (const auto& m : g->network_u().metadata())
            if (m.category() == name.substr(0, dot))
                if (auto it = m.entries().find(name.substr(dot + 1)); it != m.entries().end()) out = it->second;
        return out;
    });
}

}  // namespace app
