// The game's command line and scenario files given hostile input: each fails with a message that
// says what was wrong and a failure status, never a crash or a silent default.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/child_process.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
    std::string exit;
    std::string output;
};

Outcome hazardrun(const std::vector<std::string>& args, const fs::path& dir) {
    std::vector<std::string> argv{HR_HAZARDRUN_BIN};
    argv.insert(argv.end(), args.begin(), args.end());
    const fs::path log = dir / "out.txt";
    hrtest::Child child(argv, log);
    EXPECT_TRUE(child.started());
    EXPECT_TRUE(child.wait(std::chrono::seconds(120))) << "still running after 2 minutes";
    return {child.describe_exit(), hrtest::read_text(log)};
}

class CommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("hazardrun_cli_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path scenario(const std::string& name, const std::string& text) {
        const fs::path p = dir_ / name;
        std::ofstream(p) << text;
        return p;
    }

    fs::path dir_;
};

struct Case {
    std::string what;
    std::vector<std::string> args;
    std::string exit;
    std::string message;
};

struct ScenarioCase {
    std::string what;
    std::string exit;
    std::string message;
    std::string text;
};

TEST_F(CommandLine, BadOptionsFailWithAMessage) {
    ASSERT_EQ(::mkfifo((dir_ / "pipe.json").c_str(), 0600), 0);
    fs::create_directories(dir_ / "inventory");
    const std::vector<Case> cases = {
        {"negative frames", {"--headless", "--frames", "-5"}, "exit status 105", "--frames: must be from 0"},
        {"negative seconds", {"--headless", "--seconds", "-1"}, "exit status 105", "--seconds: must be from 0"},
        {"seconds not a number", {"--headless", "--seconds", "nan"}, "exit status 105", "--seconds: must be from 0"},
        {"scene number past int", {"--headless", "--frames", "1", "--scene", "99999999999"}, "exit status 2",
         "no scene \"99999999999\""},
        {"scene number past the list", {"--headless", "--frames", "1", "--scene", "7"}, "exit status 2", "no scene \"7\""},
        {"a folder as the scenario", {"--scenario", dir_.string()}, "exit status 2", "it is a folder"},
        {"a missing scenario", {"--scenario", (dir_ / "none.json").string()}, "exit status 2", "cannot open"},
        // Neither is waited on: a pipe with no writer and an endless device end at once.
        {"a pipe as the scenario", {"--scenario", (dir_ / "pipe.json").string()}, "exit status 2",
         (dir_ / "pipe.json").string() + ": it is a pipe, not a file"},
        {"a device as the scenario", {"--scenario", "/dev/zero"}, "exit status 2", "/dev/zero: it is a device, not a file"},
        // The game goes on without the ads, as with a missing inventory.
        {"a folder as the ad inventory", {"--headless", "--frames", "1", "--ad-inventory", (dir_ / "inventory").string()},
         "exit status 0", (dir_ / "inventory").string() + ": it is a folder, not a file"},
    };
    for (const Case& c : cases) {
        const Outcome r = hazardrun(c.args, dir_);
        EXPECT_EQ(r.exit, c.exit) << c.what << "\n" << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.what << "\n" << r.output;
    }
}

TEST_F(CommandLine, BadScenariosFailWithAMessage) {
    const std::string fixtures = std::string(HR_SOURCE_DIR) + "/tests/fixtures/runner/";
    std::string deep = R"({"steps": [{"expect": )";
    for (int i = 0; i < 100000; ++i) deep += R"({"not": )";
    deep += R"({"scene": 0})";
    for (int i = 0; i < 100000; ++i) deep += "}";
    deep += "}]}";
    const std::string unwritable = (dir_ / "no" / "such" / "folder" / "dump.json").string();
    const std::vector<ScenarioCase> cases = {
        {"nested 100000 deep", "exit status 2", "nested more than 256", deep},
        {"scene number past int", "exit status 1", "no scene 99999999999", R"([{"load": 99999999999}])"},
        {"scene name of digits past int", "exit status 1", "no scene \"99999999999\"", R"([{"load": "99999999999"}])"},
        {"dump it cannot write", "exit status 1", "cannot write the dump to " + unwritable,
         R"([{"load": "Start"}, {"dump": ")" + unwritable + R"("}])"},
        {"scene file with an unknown component", "exit status 1", "component NoSuchComponent: unknown component type",
         R"([{"load": {"file": ")" + fixtures + R"(broken_scene.json"}}])"},
        {"a folder as a scene file", "exit status 1", "it is a folder", R"([{"load": {"file": "."}}])"},
        {"a prefab that is not there", "exit status 1", "prefab \"none/such\"",
         R"([{"load": "Start"}, {"spawn": "none/such"}])"},
        {"an animator parameter that is not there", "exit status 1", "has no parameter \"Speed\"",
         R"([{"load": "Start"}, {"spawn": "cars/car0", "name": "Car"},
             {"expect": {"animator_param": "/Car", "name": "Speed"}}])"},
        {"a kept value never kept", "exit status 2", "no kept value \"x\"",
         R"([{"expect": {"clock": {"at_least": {"kept": "x"}}}}])"},
        {"an unknown step", "exit status 2", "unknown step", R"([{"jump": 1}])"},
        {"negative frames", "exit status 2", "\"frames\" is a number, 0 or more", R"([{"frames": -3}])"},
    };
    for (const ScenarioCase& c : cases) {
        const fs::path file = scenario("case.json", c.text);
        const Outcome r = hazardrun({"--scenario", file.string(), "--quiet"}, dir_);
        EXPECT_EQ(r.exit, c.exit) << c.what << "\n" << r.output.substr(0, 2000);
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.what << "\n" << r.output.substr(0, 2000);
    }
}

}  // namespace
