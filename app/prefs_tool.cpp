// Typed reads and writes of stored keys; values are parsed strictly so a typo is not stored.
#include "app/prefs_tool.h"

#include <charconv>
#include <cmath>
#include <iostream>

namespace app {
namespace {

// Carries out one action against the settings store and turns the outcome into an exit status: 0
// for success, 1 when a key cannot be read or erased or a change is not saved, 2 for a malformed
// command. Values go to standard output and complaints to standard error, so a script can capture
// the first alone. Each change is made in the store first and then confirmed by saved_or_failed,
// which decides the final status.
std::string show(const engine::SettingsStore::Value& v) {
    if (const auto* i = std::get_if<int32_t>(&v)) return "int " + std::to_string(*i);
    if (const auto* f = std::get_if<float>(&v)) {
        char buf[32];
        // With no precision given, to_chars writes the shortest digits that read back as the same
        // float, so 0.1f shows as 0.1. It adds no terminating zero, hence the string is built up
        // to r.ptr.
        auto r = std::to_chars(buf, buf + sizeof buf, *f);
        return "float " + std::string(buf, r.ptr);
    }
    return "string " + std::get<std::string>(v);
}

// A change that did not reach the store's file is no success for a tool run from a shell.
int saved_or_failed(engine::SettingsStore& store) {
    if (store.retry_saving()) return 0;
    std::cerr << "not saved: " << store.write_failure() << "\n";
    return 1;
}

}  // namespace

int run_prefs_tool(engine::SettingsStore& store, const std::string& action, const std::vector<std::string>& args) {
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
        const std::string& key = args[0];
        const std::string& type = args[1];
        const std::string& text = args[2];
        if (type == "int") {
            int32_t v = 0;
            auto r = std::from_chars(text.data(), text.data() + text.size(), v);
            // from_chars succeeds on a leading number and stops there: "12abc" yields 12 with
            // r.ptr at the "a". Only the end check rejects that; an empty text or 3000000000
            // already fails through r.ec.
            if (r.ec != std::errc() || r.ptr != text.data() + text.size()) {
                std::cerr << "\"" << text << "\" is not a 32-bit whole number\n";
                return 2;
            }
            store.set_int(key, v);
        } else if (type == "float") {
            float v = 0;
            auto r = std::from_chars(text.data(), text.data() + text.size(), v);
            // "inf" and "nan" parse without an error, so they need the isfinite test.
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
        if (!store.erase(args[0])) return 1;
        return saved_or_failed(store);
    }
    if (action == "reset") {
        store.reset();
        // The success message waits until the empty store has been saved.
        if (saved_or_failed(store) != 0) return 1;
        std::cout << "all stored keys erased\n";
        return 0;
    }
    std::cerr << "unknown prefs action \"" << action << "\" (list, get, set, erase, reset)\n";
    return 2;
}

}  // namespace app
