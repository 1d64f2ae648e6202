// One row per event as the local queue holds it. The uploader sends each event at least once, so
// the same id may arrive twice: ReplacingMergeTree keyed by id folds such duplicates when parts
// merge (count exactly with count(DISTINCT id) or SELECT ... FINAL). install_id, session_id and
// game_version came later: their DEFAULT '' keeps older rows readable.
#include "packages/analytics/schema.h"

namespace pkg::analytics {

std::vector<std::string> clickhouse_schema(const std::string& table) {
    std::vector<std::string> statements;
    if (const size_t dot = table.find('.'); dot != std::string::npos)
        statements.push_back("CREATE DATABASE IF NOT EXISTS " + table.substr(0, dot));
    statements.push_back("CREATE TABLE IF NOT EXISTS " + table +
                         " (id String, time_ms UInt64, sink String, name String, params String, "
                         "install_id String DEFAULT '', session_id String DEFAULT '', game_version String DEFAULT '') "
                         "ENGINE = ReplacingMergeTree() ORDER BY id");
    return statements;
}

}  // namespace pkg::analytics
