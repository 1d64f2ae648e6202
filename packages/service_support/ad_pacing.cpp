// Frequency cap of a stand-in network: the in-session clock is the steady one; the record in the
// data folder holds wall-clock seconds, so the interval carries over a quick restart.
#include "packages/service_support/ad_pacing.h"

#include <spdlog/spdlog.h>

#include <nlohmann/json.hpp>

#include "packages/service_support/files.h"

namespace pkg::service_support {

namespace {

// Whole wall-clock seconds, used only for the record: steady-clock readings cannot be compared
// across restarts of the device.
long long unix_now() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

double seconds_since(AdPacing::Clock::time_point t) {
    return std::chrono::duration<double>(AdPacing::Clock::now() - t).count();
}

}  // namespace

AdPacing::AdPacing(FrequencyCap cap, std::string network_name) : cap_(cap), name_(std::move(network_name)) {}

void AdPacing::start_session(const std::filesystem::path& state_file) {
    std::lock_guard lock(mutex_);
    if (started_) return;
    started_ = true;
    session_start_ = Clock::now();
    file_ = state_file;
    // first_session_ stays false here, so the first-session grace does not apply, and
    // save_locked() does nothing for an empty path.
    if (file_.empty()) return;  // no record to keep: only the interval applies

    std::string text, error;
    std::error_code ec;
    // The error_code form does not throw and returns false on an error, so a path that cannot be
    // examined also counts as a first session.
    first_session_ = !std::filesystem::exists(file_, ec);
    if (!first_session_) {
        nlohmann::json doc;
        if (read_file(file_, text, error)) doc = nlohmann::json::parse(text, nullptr, false);
        // `doc` is null after a failed read and discarded after malformed JSON. is_object() must
        // come first, since value() throws on anything but an object.
        const bool sound = doc.is_object() && doc.value("first_session_unix", nlohmann::json()).is_number_integer() &&
                           doc.value("sessions", nlohmann::json()).is_number_integer();
        if (!sound) {
            std::filesystem::path aside = file_;
            aside += ".corrupt";
            std::filesystem::rename(file_, aside, ec);
            spdlog::warn("network {}: the ad pacing record {} could not be read{}; moved aside to {}", name_,
                         file_.string(), error.empty() ? "" : " (" + error + ")", aside.string());
            first_session_ = true;
        } else {
            first_session_unix_ = doc["first_session_unix"].get<long long>();
            sessions_ = doc["sessions"].get<long long>();
            if (doc.value("last_full_screen_unix", nlohmann::json()).is_number_integer()) {
                // Turns the stored wall time into a steady time point. With a record of 1000 and a
                // clock at 1030, `ago` is 30 and the ad counts as shown 30 s before this session,
                // so a 90 s interval has 60 s left.
                const long long ago = unix_now() - doc["last_full_screen_unix"].get<long long>();
                // A clock set back makes `ago` negative: count the ad as just shown.
                last_shown_ = session_start_ - std::chrono::duration_cast<Clock::duration>(
                                                   std::chrono::seconds(std::max(0LL, ago)));
            }
        }
    }
    // Saved at once, so the next start finds a record even if no ad shows in this session.
    if (first_session_) first_session_unix_ = unix_now();
    ++sessions_;
    save_locked();
}

// With no cap, everything is allowed, the first session included. Otherwise the grace is tested
// before the interval, so `why` names the grace when both apply.
bool AdPacing::allows(std::string* why) const {
    std::lock_guard lock(mutex_);
    if (!cap_) return true;
    if (first_session_ && seconds_since(session_start_) < cap_->first_session_grace_s) {
        if (why) *why = "no full-screen ads in the first minutes of a first session";
        return false;
    }
    if (last_shown_ && seconds_since(*last_shown_) < cap_->min_interval_s) {
        if (why) *why = "frequency cap: the last full-screen ad was less than " + std::to_string(int(cap_->min_interval_s)) + " s ago";
        return false;
    }
    return true;
}

void AdPacing::shown() {
    std::lock_guard lock(mutex_);
    // The interval counts from the start of an ad, not from its end.
    last_shown_ = Clock::now();
    save_locked();
}

// Past times are kept, so the new cap is measured against the last ad already shown.
void AdPacing::set_cap(std::optional<FrequencyCap> cap) {
    std::lock_guard lock(mutex_);
    cap_ = cap;
}

std::optional<FrequencyCap> AdPacing::cap() const {
    std::lock_guard lock(mutex_);
    return cap_;
}

bool AdPacing::first_session() const {
    std::lock_guard lock(mutex_);
    return first_session_;
}

// The caller must hold mutex_, which is not recursive. A failed write is only logged; pacing goes
// on from memory.
void AdPacing::save_locked() const {
    if (file_.empty()) return;
    nlohmann::json doc = {{"first_session_unix", first_session_unix_}, {"sessions", sessions_}};
    if (last_shown_) {
        // The reverse of the conversion in start_session(): shown 30 s ago at wall time 1030 is
        // stored as 1000.
        const long long ago = static_cast<long long>(seconds_since(*last_shown_));
        doc["last_full_screen_unix"] = unix_now() - ago;
    }
    std::string error;
    if (!write_file_atomically(file_, doc.dump(), error))
        spdlog::warn("network {}: could not keep the ad pacing record: {}", name_, error);
}

}  // namespace pkg::service_support
