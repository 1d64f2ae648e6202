// Typed reads and writes of stored keys; values are parsed strictly so a typo is not stored.
#include "app/prefs_tool.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iostream>
#include <optional>
#include <string_view>
#include <type_traits>

#include "game/state/keys.h"

namespace app {
namespace {

// The leading word is spelled as `prefs set` expects its TYPE, so a printed value shows how to
// write it back. The last case assumes a string: a new type in the variant would need its own
// branch, or std::get throws.
std::string show(const engine::SettingsStore::Value& v) {
    if (const auto* i = std::get_if<int32_t>(&v)) return "int " + std::to_string(*i);
    if (const auto* f = std::get_if<float>(&v)) {
        char buf[32];
        // Without a precision, to_chars writes the shortest text that reads back as the same
        // float: 0.1f prints as 0.1 and not 0.100000001. Such text fits well within 32 characters,
        // so the result's error code is not checked.
        auto r = std::to_chars(buf, buf + sizeof buf, *f);
        return "float " + std::string(buf, r.ptr);
    }
    return "string " + std::get<std::string>(v);
}

// A change that did not reach the store's file is no success for a tool run from a shell.
int saved_or_failed(engine::SettingsStore& store) {
    // Setting, erasing and resetting all end here, so the exit status reflects whether the file
    // was written and not just whether the value in memory changed.
    if (store.retry_saving()) return 0;
    std::cerr << "not saved: " << store.write_failure() << "\n";
    return 1;
}

// The type a catalogued key holds, as the tool spells it.
template <class T>
constexpr std::string_view type_name() {
    // Every type other than int32_t and float is reported as "string", so a key of a new value
    // type needs a branch here before it is listed in the catalogue.
    if constexpr (std::is_same_v<T, int32_t>) return "int";
    else if constexpr (std::is_same_v<T, float>) return "float";
    else return "string";
}

struct CatalogueEntry {
    // Views, not copies: the catalogue is static, so the key constants it points to must live as
    // long as the program.
    std::string_view name;  // the key, or a family's prefix
    std::string_view type;
    bool family = false;
};
template <class T>
CatalogueEntry entry(const game::StoredKey<T>& key) { return {key.name, type_name<T>()}; }
// Overload resolution picks this one for families and sets the flag, so single keys and families
// can stand side by side in the table.
template <class T>
CatalogueEntry entry(const game::KeyFamily<T>& family) { return {family.prefix, type_name<T>(), true}; }

// Every key of game/state/keys.h, so `prefs set` writes a known key only with the type its readers
// expect. The ad placements' keys are named by the ad settings and are not listed: they need --force.
std::optional<std::string_view> catalogued_type(std::string_view key) {
    namespace k = game::keys;
    static const CatalogueEntry catalogue[] = {
        entry(k::CurrentLevel), entry(k::UnlockLevel), entry(k::Mode), entry(k::CurrentLevel_TrainingMode),
        entry(k::CurrentLevel_CarrierMode), entry(k::CurrentLevel_TimeTrail), entry(k::M1LevelNbr),
        entry(k::M2LevelNbr), entry(k::M3LevelNbr), entry(k::TimeTraimMode), entry(k::CarriermMode),
        entry(k::UnlockLevel_TrainigMode), entry(k::TotalCash), entry(k::PurchasedCar), entry(k::SelectedCar),
        entry(k::coin), entry(k::ReSpawn), entry(k::CheckPoint), entry(k::Fail), entry(k::gun), entry(k::time),
        entry(k::Refill), entry(k::Volume), entry(k::control), entry(k::Privacy), entry(k::ControlSelected),
        entry(k::Reward), entry(k::Rewarded), entry(k::Tries), entry(k::AnimationIdle),
        entry(k::TauntAnimation), entry(k::Animation),
    };
    // A family member is its prefix and a suffix; the longest matching prefix wins ("AnimationIdle"
    // before "Animation").
    const CatalogueEntry* best = nullptr;
    // A key such as "AnimationIdle3" starts with both prefixes; 13 characters beat 9, whatever the
    // order in the table. A family also matches its bare prefix. An exact match is as long as the
    // key itself, so no prefix can be longer than it.
    for (const auto& e : catalogue) {
        const bool match = e.family ? key.starts_with(e.name) : key == e.name;
        if (match && (!best || e.name.size() > best->name.size())) best = &e;
    }
    if (!best) return std::nullopt;
    return best->type;
}

}  // namespace

// Results go to stdout and complaints to stderr. Status 1 means the request was well formed but
// could not be carried out, such as a key that is absent or a failed save.
int run_prefs_tool(engine::SettingsStore& store, const std::string& action, const std::vector<std::string>& args,
                   bool force) {
    if (action == "list") {
        for (const auto& [k, v] : store.entries()) std::cout << k << " = " << show(v) << "\n";
        return 0;
    }
    if (action == "get") {
        if (args.size() != 1) {
            std::cerr << "usage: hazardrun prefs get KEY\n";
            return 2;
        }
        auto v = store.get(args[0]);
        if (!v) {
            std::cerr << "no key \"" << args[0] << "\"\n";
            return 1;
        }
        std::cout << show(*v) << "\n";
        return 0;
    }
    if (action == "set") {
        if (args.size() != 3) {
            std::cerr << "usage: hazardrun prefs set KEY int|float|string VALUE\n";
            return 2;
        }
        // All checks run before the store is touched: the type word, then the catalogue, then the
        // value. A refused command therefore leaves the stored value as it was.
        const std::string& key = args[0];
        const std::string& type = args[1];
        const std::string& text = args[2];
        if (type != "int" && type != "float" && type != "string") {
            std::cerr << "type must be int, float or string\n";
            return 2;
        }
        // The force flag is looked at only for keys outside the catalogue, so --force cannot give
        // a known key another type.
        if (const auto known = catalogued_type(key)) {
            if (*known != type) {
                std::cerr << "\"" << key << "\" holds " << *known << " values, not " << type << "\n";
                return 2;
            }
        } else if (!force) {
            std::cerr << "\"" << key << "\" is not a key the game uses; --force stores it anyway\n";
            return 2;
        }
        if (type == "int") {
            int32_t v = 0;
            // Both the error code and the end position matter: "12x" parses as 12 but stops at the
            // x, and 3000000000 is out of range for 32 bits. Empty text, leading spaces and a
            // leading plus sign are refused too, while "-5" is accepted.
            auto r = std::from_chars(text.data(), text.data() + text.size(), v);
            if (r.ec != std::errc() || r.ptr != text.data() + text.size()) {
                std::cerr << "\"" << text << "\" is not a 32-bit whole number\n";
                return 2;
            }
            store.set_int(key, v);
        } else if (type == "float") {
            float v = 0;
            auto r = std::from_chars(text.data(), text.data() + text.size(), v);
            // from_chars accepts "inf" and "nan" as floats, so they are ruled out by isfinite.
            // "1e50" is out of range for a float, and "1,5" stops at the comma.
            if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(v)) {
                std::cerr << "\"" << text << "\" is not a number\n";
                return 2;
            }
            store.set_float(key, v);
        } else if (type == "string") {
            store.set_string(key, text);
        } else {
            std::cerr << "type must be int, float or string\n";
            return 2;
        }
        return saved_or_failed(store);
    }
    if (action == "erase") {
        if (args.size() != 1) {
            std::cerr << "usage: hazardrun prefs erase KEY\n";
            return 2;
        }
        // When erase reports false, the command ends with status 1 and no save is attempted.
        if (!store.erase(args[0])) return 1;
        return saved_or_failed(store);
    }
    if (action == "reset") {
        store.reset();
        // The confirmation is printed only once the emptied store has reached its file.
        if (saved_or_failed(store) != 0) return 1;
        std::cout << "all stored keys erased\n";
        return 0;
    }
    std::cerr << "unknown prefs action \"" << action << "\" (list, get, set, erase, reset)\n";
    return 2;
}

}  // namespace app
