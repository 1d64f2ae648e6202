// Reads the ad inventory. Every field is optional (the defaults of the structs hold); a field of
// the wrong type is an error naming the file, the network, the entry and the field.
#include "packages/service_support/ad_inventory.h"

#include "engine/core/outside_input.h"

namespace pkg::service_support {

namespace {

// Passed to engine::printable for the text fields only. Creative names, unit ids and test ids are
// stored exactly as read, because they are lookup keys.
constexpr std::size_t k_max_text_bytes = 500;

// Holds references to the caller's strings, so a Reader must not outlive the parse call that made
// it. Each field method returns true for an absent key and leaves the target alone, so the
// struct's default stands. A wrong value sets `error` and returns false, and the && chains below
// stop there, so the error names the first bad field.
struct Reader {
    const std::string& origin;
    std::string& error;

    // Returns false in every case, so a caller can report and leave with one `return fail(...)`.
    // `origin` is copied as given; load() makes it printable beforehand.
    bool fail(const std::string& where, const std::string& what) {
        // Entry names come from the file: printable before they reach the log.
        error = origin + ": " + engine::printable(where) + ": " + what;
        return false;
    }
    // Both bounds are inclusive, and `out` is written only after the type and the range have
    // passed.
    bool number(const nlohmann::json& o, const char* key, double& out, const std::string& where, double lo, double hi) {
        if (!o.contains(key)) return true;
        const auto& v = o[key];
        if (!v.is_number()) return fail(where + "." + key, "expected a number");
        const double d = v.get<double>();
        // The test is negated on purpose: comparisons with NaN are false, so NaN fails here, while
        // `d < lo || d > hi` would let it through.
        if (!(d >= lo && d <= hi)) return fail(where + "." + key, "out of range");
        out = d;
        return true;
    }
    bool text(const nlohmann::json& o, const char* key, std::string& out, const std::string& where) {
        if (!o.contains(key)) return true;
        if (!o[key].is_string()) return fail(where + "." + key, "expected a string");
        // Shown on screen and written to the journal: one printable line of sensible length.
        out = engine::printable(o[key].get<std::string>(), k_max_text_bytes);
        return true;
    }
    // Only JSON true and false pass; 1 or "true" is an error.
    bool flag(const nlohmann::json& o, const char* key, bool& out, const std::string& where) {
        if (!o.contains(key)) return true;
        if (!o[key].is_boolean()) return fail(where + "." + key, "expected true or false");
        out = o[key].get<bool>();
        return true;
    }
    bool colour(const nlohmann::json& o, const char* key, uint32_t& out, const std::string& where) {
        std::string hex;
        if (!o.contains(key)) return true;
        if (!text(o, key, hex, where)) return false;
        // The digits are checked before std::stoul runs, because stoul throws on text that is no
        // number and accepts a sign or a "0x" prefix. Six hex digits always fit 32 bits.
        if (hex.size() != 7 || hex[0] != '#' || hex.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
            return fail(where + "." + key, "expected a colour \"#RRGGBB\"");
        const uint32_t rgb = static_cast<uint32_t>(std::stoul(hex.substr(1), nullptr, 16));
        // Swaps red and blue and sets full alpha, to get ImGui's order. "#FFB02F" is read as
        // 0xFFB02F and becomes 0xff2fb0ff, the default accent.
        out = 0xff000000u | ((rgb & 0xff) << 16) | (rgb & 0xff00) | ((rgb >> 16) & 0xff);
        return true;
    }
    // On failure `u` may be half filled; network() reads into a local entry and drops it.
    bool unit(const nlohmann::json& o, UnitEntry& u, const std::string& where) {
        if (!o.is_object()) return fail(where, "expected an object");
        return flag(o, "fill", u.fill, where) && number(o, "probability", u.probability, where, 0.0, 1.0) &&
               number(o, "latency_s", u.latency_s, where, 0.0, 600.0) && text(o, "failure", u.failure, where) &&
               text(o, "creative", u.creative, where) && flag(o, "rewarded", u.rewarded, where) &&
               text(o, "reward_type", u.reward_type, where) &&
               number(o, "reward_amount", u.reward_amount, where, 0.0, 1e9);
    }
    // The lower bound of -1 for skip_after_s lets a document state "cannot be skipped" openly,
    // since a negative value means that.
    bool creative(const nlohmann::json& o, Creative& c, const std::string& where) {
        if (!o.is_object()) return fail(where, "expected an object");
        return text(o, "title", c.title, where) && text(o, "body", c.body, where) &&
               text(o, "call_to_action", c.call_to_action, where) && colour(o, "background", c.background, where) &&
               colour(o, "accent", c.accent, where) && number(o, "length_s", c.length_s, where, 0.0, 600.0) &&
               number(o, "skip_after_s", c.skip_after_s, where, -1.0, 600.0) && flag(o, "video", c.video, where);
    }
    // Creatives are read before units because each unit's creative name is checked against
    // n.creatives. With the order reversed, a valid name would be rejected. As in unit(), a
    // failure leaves `n` partly filled, which parse() hides from its caller.
    bool network(const nlohmann::json& o, NetworkInventory& n, const std::string& where) {
        if (!o.is_object()) return fail(where, "expected an object");
        if (!number(o, "init_latency_s", n.init_latency_s, where, 0.0, 600.0)) return false;
        if (o.contains("frequency_cap")) {
            const auto& f = o["frequency_cap"];
            const std::string at = where + ".frequency_cap";
            if (!f.is_object()) return fail(at, "expected an object");
            if (!number(f, "min_interval_s", n.frequency_cap.min_interval_s, at, 0.0, 86400.0) ||
                !number(f, "first_session_grace_s", n.frequency_cap.first_session_grace_s, at, 0.0, 86400.0))
                return false;
        }
        if (o.contains("test_ids")) {
            if (!o["test_ids"].is_array()) return fail(where + ".test_ids", "expected a list of strings");
            for (const auto& id : o["test_ids"]) {
                if (!id.is_string()) return fail(where + ".test_ids", "expected a list of strings");
                n.test_ids.push_back(id.get<std::string>());
            }
        }
        if (o.contains("creatives")) {
            if (!o["creatives"].is_object()) return fail(where + ".creatives", "expected an object");
            for (const auto& [name, c] : o["creatives"].items()) {
                // Starts from the struct's defaults for each entry, so nothing carries over from
                // the creative before it.
                Creative cr;
                cr.name = name;
                if (!creative(c, cr, where + ".creatives." + name)) return false;
                n.creatives[name] = cr;
            }
        }
        if (o.contains("units")) {
            if (!o["units"].is_object()) return fail(where + ".units", "expected an object");
            for (const auto& [id, u] : o["units"].items()) {
                UnitEntry entry;
                if (!unit(u, entry, where + ".units." + id)) return false;
                // An empty name is allowed and leaves the choice to creative_for(). A name that
                // matches nothing is an error at load time rather than a wrong picture later.
                if (!entry.creative.empty() && !n.creatives.count(entry.creative))
                    return fail(where + ".units." + id + ".creative", "no creative named \"" + entry.creative + "\"");
                // The "*" entry is kept out of `units`, so entry_for() finds it only through
                // has_fallback.
                if (id == "*") {
                    n.has_fallback = true;
                    n.fallback = entry;
                } else {
                    n.units[id] = entry;
                }
            }
        }
        return true;
    }
};

}  // namespace

bool NetworkInventory::is_test_id(const std::string& id) const {
    for (const std::string& t : test_ids)
        if (t == id) return true;
    return false;
}

// Works on a copy, so the test-id adjustment at the end never changes the stored inventory.
UnitEntry NetworkInventory::entry_for(const std::string& id) const {
    UnitEntry entry;
    if (auto it = units.find(id); it != units.end()) {
        entry = it->second;
    } else if (has_fallback) {
        entry = fallback;
    } else {
        entry.fill = false;
        entry.failure = "Unknown ad unit.";
    }
    // Applied last, so a test id fills even when its entry says `fill: false` or when it is not
    // listed at all. Latency, creative and reward stay those of the entry found above.
    if (is_test_id(id)) {
        entry.fill = true;
        entry.probability = 1.0;
    }
    return entry;
}

// Falls back in steps: the named creative, then the first by name (the map is sorted), then the
// built-in defaults. A caller therefore gets something to show even from an empty inventory.
Creative NetworkInventory::creative_for(const UnitEntry& entry) const {
    if (auto it = creatives.find(entry.creative); it != creatives.end()) return it->second;
    if (!creatives.empty()) return creatives.begin()->second;
    return Creative{};
}

FillDecider::Decision FillDecider::decide(const std::string& unit) {
    Decision d;
    // inventory_ is const after construction, so these two lookups need no lock. The mutex guards
    // the generator and the overrides.
    d.entry = inventory_.entry_for(unit);
    d.creative = inventory_.creative_for(d.entry);
    std::lock_guard lock(mutex_);
    // Drawn even when an override decides the outcome, so forcing one unit does not shift the
    // draws that later loads get from the same seed.
    const double draw = std::uniform_real_distribution<double>(0.0, 1.0)(rng_);
    FillOverride how = FillOverride::inventory;
    if (auto it = overrides_.find(unit); it != overrides_.end()) how = it->second;
    switch (how) {
    case FillOverride::fill: d.filled = true; break;
    case FillOverride::fail: d.filled = false; break;
    // The draw comes from [0, 1). With a probability of 0.25, a draw of 0.2 fills and 0.3 does
    // not; a probability of 0 never fills.
    case FillOverride::inventory: d.filled = d.entry.fill && draw < d.entry.probability; break;
    }
    if (!d.filled) d.failure = d.entry.failure.empty() ? "No fill." : d.entry.failure;
    return d;
}

// Storing `inventory` would mean the same as having no entry, so the override is erased instead.
void FillDecider::set_override(const std::string& unit, FillOverride how) {
    std::lock_guard lock(mutex_);
    if (how == FillOverride::inventory)
        overrides_.erase(unit);
    else
        overrides_[unit] = how;
}

// Fills a local inventory and moves it to `out` only on success, so a bad document leaves the
// caller's inventory as it was. A missing "A" or "U" is no error: that network keeps its defaults,
// with no units and no fallback.
bool AdInventory::parse(const nlohmann::json& doc, const std::string& origin, AdInventory& out, std::string& error) {
    Reader r{origin, error};
    if (!doc.is_object()) return r.fail("(top)", "expected an object with \"A\" and \"U\"");
    AdInventory inv;
    if (doc.contains("A") && !r.network(doc["A"], inv.a, "A")) return false;
    if (doc.contains("U") && !r.network(doc["U"], inv.u, "U")) return false;
    out = std::move(inv);
    return true;
}

bool AdInventory::load(const std::filesystem::path& file, AdInventory& out, std::string& error) {
    std::string text;
    if (const engine::FileRead read = engine::read_regular_file(file, text); !read.ok()) {
        error = engine::printable(read.error);
        return false;
    }
    // The false argument turns exceptions off; malformed text gives a discarded value, tested
    // next.
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded()) {
        error = engine::printable(file.string()) + ": not valid JSON";
        return false;
    }
    return parse(doc, engine::printable(file.string()), out, error);
}

}  // namespace pkg::service_support
