// The analytics command as a designer runs it: the JSON report's keys, the tail, usage errors.
#include <sstream>

#include <gtest/gtest.h>

#include "app/services_cli.h"
#include "packages/analytics/event_queue.h"
#include "packages/analytics/schema.h"
#include "packages/analytics/sinks.h"
#include "tests/services/service_test_support.h"

namespace {

TEST(AnalyticsCommand, ReportsPerLevelAndTailsTheLatestEvents) {
    services_test::TempDir dir;
    {
        std::string error;
        auto q = pkg::analytics::EventQueue::open({dir / pkg::analytics::queue_file_name}, error);
        ASSERT_TRUE(q) << error;
        pkg::analytics::StandardEvents standard(*q, nullptr);
        standard.custom_event("LevelStart", {{"Level", 3}});
        standard.custom_event("LevelStart", {{"Level", 3}});
        standard.custom_event("LevelCompleted", {{"Level", 3}, {"Tries", 2}});
        q->flush();
    }
    std::ostringstream out, err;
    ASSERT_EQ(app::run_analytics_command({"report", "--json"}, dir.path(), out, err), 0) << err.str();
    EXPECT_EQ(nlohmann::json::parse(out.str()),
              nlohmann::json::parse(R"([{"level": 3, "starts": 2, "completions": 1, "failures": 0,
                                         "tries_at_completion": 2, "completion_rate": 0.5}])"));
    out.str("");
    ASSERT_EQ(app::run_analytics_command({"tail", "2"}, dir.path(), out, err), 0);
    const std::string tail = out.str();
    EXPECT_EQ(std::count(tail.begin(), tail.end(), '\n'), 2);
    EXPECT_NE(tail.find("standard  LevelCompleted  {\"Level\":3,\"Tries\":2}  local"), std::string::npos) << tail;

    out.str("");
    ASSERT_EQ(app::run_analytics_command({"report", "--csv"}, dir.path(), out, err), 0);
    EXPECT_EQ(out.str(), "level,starts,completions,failures,tries_at_completion,completion_rate\n3,2,1,0,2,0.5000\n");

    // The ClickHouse schema, a statement a line, as the uploader itself would send it.
    out.str("");
    ASSERT_EQ(app::run_analytics_command({"schema"}, dir.path(), out, err), 0);
    std::vector<std::string> lines;
    std::istringstream text(out.str());
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    EXPECT_EQ(lines, pkg::analytics::clickhouse_schema("hazardrun.events"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "CREATE DATABASE IF NOT EXISTS hazardrun");
    EXPECT_NE(lines[1].find("install_id String DEFAULT ''"), std::string::npos) << lines[1];

    for (const auto& bad : std::vector<std::vector<std::string>>{
             {}, {"report", "--xml"}, {"report", "--csv", "--json"}, {"tail", "0"}, {"tail", "x"}, {"upload"}, {"schema", "x"}})
        EXPECT_EQ(app::run_analytics_command(bad, dir.path(), out, err), 2);
}

}  // namespace
