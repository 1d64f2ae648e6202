// Every delayed call in the game's sources names a method its class registers: call_later and
// call_repeating take the method by name, and a typo would only be logged when the call comes due.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "app/game_app.h"
#include "engine/core/engine.h"
#include "engine/core/reflection.h"

namespace {

struct DelayedCall {
    std::string file;
    int line = 0;
    std::string owner;   // the class whose member function makes the call
    std::string method;  // the name it asks for
};

// The calls of one source: the owner is the class of the member function definition the call sits
// in (sources define one class's functions each, at the start of a line).
std::vector<DelayedCall> calls_in(const std::filesystem::path& file) {
    static const std::regex definition(R"(^[A-Za-z_][\w:<>,*& ]*?\b(\w+)::~?\w+\([^;]*$)");
    static const std::regex call(R"re(\bcall_(?:later|repeating)\("(\w+)")re");
    std::vector<DelayedCall> out;
    std::ifstream in(file);
    std::string line, owner = file.stem().string();
    for (int n = 1; std::getline(in, line); ++n) {
        std::smatch m;
        if (std::regex_search(line, m, definition)) owner = m[1];
        for (auto it = std::sregex_iterator(line.begin(), line.end(), call); it != std::sregex_iterator(); ++it)
            out.push_back({file.string(), n, owner, (*it)[1]});
    }
    return out;
}

TEST(DelayedCalls, EveryNamedMethodIsRegisteredByItsClass) {
    app::GameApp game(app::AppOptions::headless_run(HR_CONTENT_DIR));
    const engine::TypeRegistry& types = game.engine().types();
    int checked = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::filesystem::path(HR_SOURCE_DIR) / "game")) {
        if (entry.path().extension() != ".cpp" && entry.path().extension() != ".h") continue;
        for (const DelayedCall& c : calls_in(entry.path())) {
            ++checked;
            const engine::ComponentType* type = types.find(c.owner);
            if (!type) {
                ADD_FAILURE() << c.file << ":" << c.line << ": \"" << c.method << "\" is called on " << c.owner
                              << ", which is not a registered component";
                continue;
            }
            EXPECT_NE(type->find_method(c.method), nullptr)
                << c.file << ":" << c.line << ": " << c.owner << " registers no method \"" << c.method << "\"";
        }
    }
    // The scan itself works: the game makes dozens of such calls.
    EXPECT_GT(checked, 30);
}

}  // namespace
