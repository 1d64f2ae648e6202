// The levels report: course length and component counts per level with prefabs resolved, its JSON
// form, a broken file named, and the placement rules of the set pieces on the shipped levels.
#include "app/levels_report.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Checks the summary and the printed report of the levels, first on 30 small made-up level files
// and then on the content folder given by HR_CONTENT_DIR. The fixture writes the made-up files
// before each test, all with the same course and with zero, one or two copies of a nested prefab
// in turn, so expected numbers follow from a level's index. Tests then read the results directly,
// or first replace or delete a file. The last test uses no fixture and only reads the content.
class TinyContent : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("hr_levels_report_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "prefabs/levels");
        fs::create_directories(dir_ / "prefabs/setpieces");
        // One drop brings one rocks, one BoxCollider and, through its two rock children, two
        // Rigidbody components, so a count is right only if prefabs inside prefabs are followed.
        write("prefabs/setpieces/drop.json",
              R"({"name": "Drop", "components": [{"type": "rocks"}, {"type": "BoxCollider"}],
                  "children": [{"prefab": "setpieces/rock"}, {"prefab": "setpieces/rock"}]})");
        write("prefabs/setpieces/rock.json", R"({"name": "Rock", "components": [{"type": "Rigidbody"}]})");
        for (int i = 0; i < 30; ++i) {
            // The second stretch of the course runs 40 across and 30 along, a 3-4-5 triangle of
            // length 50, so the whole course measures 80.
            json level = {{"name", "Level"},
                          {"children",
                           {{{"name", "Course"},
                             {"components",
                              {{{"type", "CourseLine"}, {"points", {{0, 0, 0}, {0, 0, 30}, {40, 0, 60}}}}}}}}}};
            // An explicit empty array is needed for levels without a drop; otherwise their
            // "children" would be written as null.
            json extras = {{"name", "Extras"}, {"children", json::array()}};
            // The index i starts at 0, so levels 1, 2 and 3 get zero, one and two drops, and the
            // pattern repeats.
            for (int k = 0; k < i % 3; ++k)
                extras["children"].push_back({{"prefab", "setpieces/drop"}, {"name", "Drop" + std::to_string(k)}});
            // push_back stores a copy, so extras must be filled before it is added.
            level["children"].push_back(extras);
            char name[64];
            // Two digits, counted from 0: level00.json is reported as level 1.
            std::snprintf(name, sizeof name, "prefabs/levels/level%02d.json", i);
            write(name, level.dump());
        }
    }
    void TearDown() override { fs::remove_all(dir_); }
    void write(const std::string& rel, const std::string& text) { std::ofstream(dir_ / rel) << text; }

    fs::path dir_;
};

TEST_F(TinyContent, CountsComponentsThroughNestedPrefabsAndMeasuresTheCourse) {
    const auto levels = app::summarise_levels(dir_);
    ASSERT_EQ(levels.size(), 30u);
    EXPECT_EQ(levels[0].level, 1);
    EXPECT_DOUBLE_EQ(levels[0].length, 80.0);  // 30 + 50
    // Uses count, since a component that a level lacks has no entry in the map and at would throw.
    EXPECT_EQ(levels[0].components.count("rocks"), 0u);
    EXPECT_EQ(levels[2].components.at("rocks"), 2);
    // Index 2 has two drops with two rocks each, hence four.
    EXPECT_EQ(levels[2].components.at("Rigidbody"), 4);
    EXPECT_EQ(levels[2].components.at("CourseLine"), 1);
}

TEST_F(TinyContent, JsonIsAnArrayOfLevelLengthAndComponents) {
    std::ostringstream out;
    ASSERT_EQ(app::run_levels_report(dir_, true, out), 0);
    const json doc = json::parse(out.str());
    ASSERT_TRUE(doc.is_array());
    ASSERT_EQ(doc.size(), 30u);
    EXPECT_EQ(doc[4]["level"], 5);
    EXPECT_DOUBLE_EQ(doc[4]["length"].get<double>(), 80.0);
    // Index 4 is level 5, and 4 % 3 leaves one drop.
    EXPECT_EQ(doc[4]["components"]["rocks"], 1);
    EXPECT_EQ(doc[4]["components"]["BoxCollider"], 1);

    std::ostringstream table;
    ASSERT_EQ(app::run_levels_report(dir_, false, table), 0);
    EXPECT_NE(table.str().find("Level  5    80 m"), std::string::npos) << table.str();
}

TEST_F(TinyContent, ThemeShapeHeightRangeAndTheAutopilotsTime) {
    // Replaces the first level only. Its heights are 1, 4 and -0.5, so the range is highest minus
    // lowest, 4.5, not the 1.5 between the first and last points.
    write("prefabs/levels/level00.json",
          R"({"_theme": "Meadow", "_course": "meander", "name": "Level00", "children": [{"name": "Course",
              "components": [{"type": "CourseLine", "points": [[0, 1, 0], [0, 4, 0], [0, -0.5, 10]]}]}]})");
    std::ostringstream out;
    // The times are matched to levels by index. 41.26 comes out as 41.3, rounded to one decimal.
    ASSERT_EQ(app::run_levels_report(dir_, true, out, {41.26, -1.0}), 0);
    const json doc = json::parse(out.str());
    EXPECT_EQ(doc[0]["theme"], "Meadow");
    EXPECT_EQ(doc[0]["shape"], "meander");
    EXPECT_DOUBLE_EQ(doc[0]["height_range"].get<double>(), 4.5);
    EXPECT_DOUBLE_EQ(doc[0]["autopilot_seconds"].get<double>(), 41.3);
    // Not finished (negative) and not driven at all (past the end of the list) are both null.
    EXPECT_TRUE(doc[1]["autopilot_seconds"].is_null());
    EXPECT_TRUE(doc[2]["autopilot_seconds"].is_null());
    EXPECT_DOUBLE_EQ(doc[2]["height_range"].get<double>(), 0.0);
    // A level without the theme key gets an empty string, not null.
    EXPECT_EQ(doc[2]["theme"], "");
}

TEST_F(TinyContent, AMissingOrBrokenFileIsNamedAndFails) {
    // The first level has no drops and never reaches this prefab. The second, level01, is the
    // first to do so, and the error must name it along with the broken file.
    write("prefabs/setpieces/rock.json", "{ not json");
    try {
        app::summarise_levels(dir_);
        FAIL() << "expected an error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("prefabs/setpieces/rock.json"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("levels/level01"), std::string::npos) << e.what();
    }
    fs::remove(dir_ / "prefabs/levels/level17.json");
    std::ostringstream out;
    // The report returns 1 instead of throwing and leaves the stream empty, so a reader of the
    // output never gets half a JSON document.
    EXPECT_EQ(app::run_levels_report(dir_, true, out), 1);
    EXPECT_TRUE(out.str().empty());
}

// The shipped levels keep the set pieces' placement rules.
TEST(ShippedLevels, EverySetPieceInTwoLevelsThreeFromLevelFourAndEscortsWithTheirHelicopter) {
    // These are compared with component type names exactly, so case and spelling must match the
    // content.
    const std::set<std::string> pieces = {
        "rocks", "helicarhurd", "helicopterhurd", "boxgravity", "boxblast", "blocktrigger", "crane",
        "spritesactive", "tiretrigger", "tirerotate", "trucktriigger", "cargobox", "particlefire", "carblastgola",
        "HeliMoveWithCar", "pngmovewithcar", "pngmovewithcar1", "pngmovewithcar2", "fireballhit", "fireballhit1",
        "fireballhit2", "AnimationScript", "WaypointRider", "Waypoint", "WaypointManager", "MovePlane",
        "ObjectSpawner", "TriangleExplosion"};
    const auto levels = app::summarise_levels(HR_CONTENT_DIR);
    // Indexing adds a zero for a missing name, so a piece that no level uses fails the check below
    // under its own name.
    std::map<std::string, int> levels_with;
    double early = 0, late = 0;
    for (const auto& l : levels) {
        // kinds counts different pieces, count all their copies: three cranes and one rocks make 2
        // and 4.
        int kinds = 0, count = 0;
        for (const auto& [name, n] : l.components)
            if (pieces.count(name)) {
                ++kinds;
                count += n;
                // Each component name occurs once in a level's map, so this counts levels, not
                // copies.
                ++levels_with[name];
            }
        if (l.level >= 4) {
            EXPECT_GE(kinds, 3) << "level " << l.level;
        }
        if (l.level >= 4 && l.level <= 10) early += count;
        if (l.level >= 21) late += count;
        // The listed shots may appear only in a level that also holds the helicopter component; a
        // helicopter without shots is allowed.
        const bool escort = l.components.count("HeliMoveWithCar") > 0;
        for (const char* shot : {"fireballhit", "fireballhit1", "fireballhit2", "pngmovewithcar"})
            if (l.components.count(shot)) {
                EXPECT_TRUE(escort) << shot << " without a helicopter in level " << l.level;
            }
        EXPECT_GT(l.length, 0.0);
    }
    for (const auto& p : pieces) EXPECT_GE(levels_with[p], 2) << p;
    // Courses grow and climb: none shorter than the one five before it, most rising 8 m or more.
    int climbing = 0;
    for (size_t i = 0; i < levels.size(); ++i) {
        // The first five levels have no level five places before them to compare with.
        if (i >= 5) {
            EXPECT_GE(levels[i].length, levels[i - 5].length) << "level " << levels[i].level;
        }
        climbing += levels[i].height_range >= 8.0;
    }
    EXPECT_GE(climbing, 20);
    // Averages per level, because levels 4 to 10 are seven and 21 to 30 are ten. Totals of 35 and
    // 50 would both give 5 and fail; 51 late pieces would pass.
    EXPECT_GT(late / 10.0, early / 7.0) << "the mix should grow with the level number";
}

}  // namespace
