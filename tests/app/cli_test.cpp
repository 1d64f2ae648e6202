// The game's command line and scenario files given hostile input: each fails with a message that
// says what was wrong and a failure status, never a crash or a silent default.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/child_process.h"

namespace {

namespace fs = std::filesystem;

// Starts the built program as a child process and judges it only from outside, by how it ended and
// what it printed. Each test gets a scratch folder of its own, which holds the captured output and
// whatever files the case needs, and which goes when the test ends. Most tests walk a table of
// cases and look for a piece of the expected message in the output rather than the whole text.
// Where several runs share a data folder, the later ones see what the earlier ones stored, so
// their order matters.
struct Outcome {
    // Compared as a whole string in the wording of describe_exit, such as "exit status 2".
    std::string exit;
    std::string output;
};

// Both checks are EXPECTs, so even a run that failed to start or timed out yields an Outcome, and
// the caller still reports its case with the output so far.
Outcome hazardrun(const std::vector<std::string>& args, const fs::path& dir) {
    std::vector<std::string> argv{HR_HAZARDRUN_BIN};
    argv.insert(argv.end(), args.begin(), args.end());
    // Each run in a test uses this same name. The text is copied into the Outcome, so an earlier
    // result stays valid after the next run.
    const fs::path log = dir / "out.txt";
    hrtest::Child child(argv, log);
    EXPECT_TRUE(child.started());
    EXPECT_TRUE(child.wait(std::chrono::seconds(120))) << "still running after 2 minutes";
    // Read only after the wait, so the text of a run that has ended is complete.
    return {child.describe_exit(), hrtest::read_text(log)};
}

class CommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep tests that run at the same time, in one process
        // or several, out of each other's files.
        dir_ = fs::temp_directory_path() / ("hazardrun_cli_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids come round again, so a folder left by a killed run could have this name; it
        // must not leak old settings or logs into the test.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Writing the same name again replaces the earlier text. The stream is a temporary that closes
    // at the end of its statement, so the file is complete before a child is given its path.
    fs::path scenario(const std::string& name, const std::string& text) {
        const fs::path p = dir_ / name;
        std::ofstream(p) << text;
        return p;
    }

    fs::path dir_;
};

// One command line and what must come of it; the first field only labels failures.
struct Case {
    std::string what;
    std::vector<std::string> args;
    std::string exit;
    std::string message;
};

// All four fields are strings filled by position, so two swapped entries in a table would still
// compile. The text is the scenario file's whole content.
struct ScenarioCase {
    std::string what;
    std::string exit;
    std::string message;
    std::string text;
};

TEST_F(CommandLine, BadOptionsFailWithAMessage) {
    // Opening a pipe for reading normally blocks until someone opens it for writing. A program
    // that simply opened it would hang until the two-minute limit in hazardrun. The test stops
    // here if the pipe can't be made, since its case would then meet a missing file instead.
    ASSERT_EQ(::mkfifo((dir_ / "pipe.json").c_str(), 0600), 0);
    // Has to exist before the runs, or the ad inventory case would meet a missing path and not a
    // folder.
    fs::create_directories(dir_ / "inventory");
    const std::vector<Case> cases = {
        {"negative frames", {"--headless", "--frames", "-5"}, "exit status 2", "--frames: must be from 0"},
        {"negative seconds", {"--headless", "--seconds", "-1"}, "exit status 2", "--seconds: must be from 0"},
        {"seconds not a number", {"--headless", "--seconds", "nan"}, "exit status 2", "--seconds: must be from 0"},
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
    // EXPECT rather than ASSERT, so one bad case doesn't hide the results of those after it.
    for (const Case& c : cases) {
        const Outcome r = hazardrun(c.args, dir_);
        EXPECT_EQ(r.exit, c.exit) << c.what << "\n" << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.what << "\n" << r.output;
    }
}

// Counts a last line without a newline too: "a\n" is 1, "a\nb" is 1 + 1 = 2, and empty text is 0.
size_t lines(const std::string& text) {
    size_t n = 0;
    for (char c : text) n += c == '\n';
    return n + (!text.empty() && text.back() != '\n');
}

// As GNU tools do: a usage error is one line on stderr and status 2; options of the whole program
// come before or after a subcommand; --version and --help answer with status 0.
TEST_F(CommandLine, UsageAsGnuToolsHaveIt) {
    const std::string data = (dir_ / "data").string();
    const std::vector<Case> cases = {
        {"unknown option", {"--no-such-option"}, "exit status 2", "hazardrun: "},
        {"option without its value", {"--headless", "--level"}, "exit status 2", "--level"},
        {"level out of range", {"--headless", "--level", "31"}, "exit status 2", "--level"},
        {"unknown subcommand word", {"prefs"}, "exit status 2", "action"},
        {"quiet and verbose", {"--quiet", "--verbose", "--headless", "--frames", "1"}, "exit status 2", "exclude"},
    };
    for (const Case& c : cases) {
        const Outcome r = hazardrun(c.args, dir_);
        EXPECT_EQ(r.exit, c.exit) << c.what << "\n" << r.output;
        // rfind with position 0 can only match at the very start, so this is a starts-with test:
        // nothing may be printed before the program's name.
        EXPECT_EQ(r.output.rfind("hazardrun: ", 0), 0u) << c.what << "\n" << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.what << "\n" << r.output;
        EXPECT_EQ(lines(r.output), 1u) << c.what << "\n" << r.output;
    }

    const Outcome version = hazardrun({"--version"}, dir_);
    EXPECT_EQ(version.exit, "exit status 0");
    // A space follows the name here, where an error has a colon.
    EXPECT_EQ(version.output.rfind("hazardrun ", 0), 0u) << version.output;
    EXPECT_EQ(lines(version.output), 1u) << version.output;
    EXPECT_EQ(hazardrun({"--help"}, dir_).exit, "exit status 0");

    // The data folder given before or after the subcommand is the same folder.
    EXPECT_EQ(hazardrun({"--data-dir", data, "prefs", "set", "TotalCash", "int", "7"}, dir_).exit, "exit status 0");
    // A separate process reads the value back, so it must have reached the disk under the same
    // folder.
    const Outcome after = hazardrun({"prefs", "get", "TotalCash", "--data-dir", data}, dir_);
    EXPECT_EQ(after.exit, "exit status 0") << after.output;
    // An exact match: type, value and one newline, with no log lines mixed in that would break a
    // script reading it.
    EXPECT_EQ(after.output, "int 7\n");
    // Only prefs commands have used this folder, so the report must also succeed where no game has
    // been played.
    const Outcome report = hazardrun({"analytics", "report", "--json", "--data-dir", data}, dir_);
    EXPECT_EQ(report.exit, "exit status 0") << report.output;
}

// `prefs set` writes a key of the game's catalogue only with the type the game reads it as; a key
// the game never reads needs --force (a typo would otherwise be stored and silently ignored).
TEST_F(CommandLine, PrefsSetChecksTheKeyCatalogue) {
    const std::string data = (dir_ / "data").string();
    // The cases share one data folder and run in this order; the listing after the loop shows what
    // they left behind.
    const std::vector<Case> cases = {
        {"unknown key", {"prefs", "set", "Coins", "int", "100000"}, "exit status 2", "--force"},
        {"known key, wrong type", {"prefs", "set", "Volume", "string", "loud"}, "exit status 2", "float"},
        {"family member, wrong type", {"prefs", "set", "PurchasedCar2", "float", "1"}, "exit status 2", "int"},
        {"known key with --force keeps its type", {"prefs", "set", "--force", "TotalCash", "string", "x"},
         "exit status 2", "int"},
        {"known key", {"prefs", "set", "Volume", "float", "0.5"}, "exit status 0", ""},
        {"family member", {"prefs", "set", "PurchasedCar2", "int", "1"}, "exit status 0", ""},
        {"longest family wins", {"prefs", "set", "AnimationIdleGirl", "int", "1"}, "exit status 0", ""},
        {"unknown key with --force", {"prefs", "set", "Coins", "int", "5", "--force"}, "exit status 0", ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"--data-dir", data};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome r = hazardrun(args, dir_);
        EXPECT_EQ(r.exit, c.exit) << c.what << "\n" << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.what << "\n" << r.output;
    }
    // The unforced 100000 was refused and the forced 5 came last, so 5 is the value to be found.
    const Outcome list = hazardrun({"--data-dir", data, "prefs", "list"}, dir_);
    EXPECT_NE(list.output.find("Coins = int 5"), std::string::npos) << list.output;
    EXPECT_EQ(list.output.find("Volume = string"), std::string::npos) << list.output;
}

// The log of the last start is hazardrun.log, the one before it hazardrun.log.1; the tools leave
// both alone; --verbose shows debug lines on the console; --fresh takes its folder away at exit;
// without a display the game says so instead of running unseen.
TEST_F(CommandLine, LogsFreshFoldersAndNoDisplay) {
    const fs::path data = dir_ / "data";
    const std::vector<std::string> run{"--data-dir", data.string(), "--headless", "--frames", "1", "--quiet"};
    ASSERT_EQ(hazardrun(run, dir_).exit, "exit status 0");
    // A marker put in by hand, to follow this one file through the next start: it must turn up in
    // hazardrun.log.1 and be gone from the new hazardrun.log.
    std::ofstream(data / "hazardrun.log", std::ios::app) << "first start\n";
    ASSERT_EQ(hazardrun(run, dir_).exit, "exit status 0");
    EXPECT_NE(hrtest::read_text(data / "hazardrun.log.1").find("first start"), std::string::npos);
    EXPECT_EQ(hrtest::read_text(data / "hazardrun.log").find("first start"), std::string::npos);

    // Taken after the second start, when both files exist. Each tool must leave them equal to
    // these copies, byte for byte.
    const std::string log = hrtest::read_text(data / "hazardrun.log");
    const std::string previous = hrtest::read_text(data / "hazardrun.log.1");
    for (const std::vector<std::string>& tool : std::vector<std::vector<std::string>>{
             {"prefs", "list"}, {"prefs", "set", "TotalCash", "int", "3"}, {"analytics", "report"}, {"levels"}}) {
        std::vector<std::string> args{"--data-dir", data.string()};
        args.insert(args.end(), tool.begin(), tool.end());
        EXPECT_EQ(hazardrun(args, dir_).exit, "exit status 0") << tool[0];
        EXPECT_EQ(hrtest::read_text(data / "hazardrun.log"), log) << tool[0] << " touched the log";
        EXPECT_EQ(hrtest::read_text(data / "hazardrun.log.1"), previous) << tool[0] << " touched the old log";
    }

    // These are starts of the game and so move the logs on again, which is why they follow the
    // comparison with the copies. The two runs differ only in --verbose.
    const Outcome verbose = hazardrun({"--data-dir", data.string(), "--headless", "--frames", "1", "--verbose"}, dir_);
    EXPECT_NE(verbose.output.find("[debug]"), std::string::npos) << verbose.output;
    const Outcome plain = hazardrun({"--data-dir", data.string(), "--headless", "--frames", "1"}, dir_);
    EXPECT_EQ(plain.output.find("[debug]"), std::string::npos) << plain.output;

    // --fresh makes its folder under $TMPDIR; nothing of it is left once the run ends.
    const fs::path tmp = dir_ / "tmp";
    fs::create_directories(tmp);
    // Set in the test's own environment, which the child inherits, and taken back right after the
    // run. The test's folder was chosen in SetUp and doesn't move.
    setenv("TMPDIR", tmp.c_str(), 1);
    const Outcome fresh = hazardrun({"--fresh", "--headless", "--frames", "1", "--quiet"}, dir_);
    unsetenv("TMPDIR");
    EXPECT_EQ(fresh.exit, "exit status 0") << fresh.output;
    // The captured output lies one level up, so it doesn't count here. The iterator in the message
    // is read only on failure, when there is an entry to name.
    EXPECT_TRUE(fs::is_empty(tmp)) << "a --fresh run left " << fs::directory_iterator(tmp)->path();

    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) unsetenv(name);
    // Without --headless this asks for a window. The command line itself is valid, so the status
    // is 1, not the 2 of a usage error.
    const Outcome window = hazardrun({"--data-dir", data.string(), "--seconds", "1"}, dir_);
    EXPECT_EQ(window.exit, "exit status 1") << window.output;
    EXPECT_NE(window.output.find("no display"), std::string::npos) << window.output;
    EXPECT_EQ(lines(window.output), 1u) << window.output;
}

TEST_F(CommandLine, BadScenariosFailWithAMessage) {
    const std::string fixtures = std::string(HR_SOURCE_DIR) + "/tests/fixtures/runner/";
    // Balanced, valid JSON, so only its depth can be at fault: 100000 "not" objects around one
    // condition, then as many closing braces, then the ends of the step, the list and the file.
    std::string deep = R"({"steps": [{"expect": )";
    for (int i = 0; i < 100000; ++i) deep += R"({"not": )";
    deep += R"({"scene": 0})";
    for (int i = 0; i < 100000; ++i) deep += "}";
    deep += "}]}";
    // Its parent folders don't exist, so the file can't be created, whichever user runs the test.
    const std::string unwritable = (dir_ / "no" / "such" / "folder" / "dump.json").string();
    // Status 2 goes with a file refused for what it says, such as an unknown step or negative
    // frames; status 1 with a step that fails when carried out, such as loading a scene that isn't
    // there.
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
        // Each case overwrites the same file, which is fine because the run before has been waited
        // for.
        const fs::path file = scenario("case.json", c.text);
        const Outcome r = hazardrun({"--scenario", file.string(), "--quiet"}, dir_);
        EXPECT_EQ(r.exit, c.exit) << c.what << "\n" << r.output.substr(0, 2000);
        // The search covers the whole output; only the failure text is cut to 2000 characters.
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.what << "\n" << r.output.substr(0, 2000);
    }
}

}  // namespace
