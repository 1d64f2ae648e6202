// The ClickHouse table the uploader's "clickhouse" format writes to, as statements one can send
// one at a time (clickhouse-client, or the HTTP interface, which takes one statement a request).
#pragma once

#include <string>
#include <vector>

namespace pkg::analytics {

// CREATE DATABASE and CREATE TABLE for `table` ([db.]name, checked with valid_table_name first),
// each statement on one line, without a trailing semicolon. docs/analytics_schema.sql explains them.
std::vector<std::string> clickhouse_schema(const std::string& table);

}  // namespace pkg::analytics
