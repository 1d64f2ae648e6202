// The store's one table as both of its connections (the game's and the worker's) write it: the
// statements, the type column's values, and how one pending record becomes a row.
#pragma once

#include "engine/store/pending_log.h"

struct sqlite3_stmt;

namespace engine::prefs_table {

constexpr const char* upsert_sql =
    "INSERT INTO prefs(key, type, value) VALUES(?1, ?2, ?3) "
    "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value";
constexpr const char* delete_sql = "DELETE FROM prefs WHERE key = ?1";
constexpr const char* delete_all_sql = "DELETE FROM prefs";

// The type column, so that a key keeps the type it was written with.
enum StoredType : int { stored_int = 0, stored_float = 1, stored_string = 2 };

// A connection's prepared forms of the three statements above.
struct Statements {
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* erase = nullptr;
    sqlite3_stmt* erase_all = nullptr;
};

// Runs the statement that `record` stands for; SQLite's result of the step (SQLITE_DONE when it
// went through). The statement is reset and its bindings cleared either way.
int apply(const Statements& statements, const PendingRecord& record);

}  // namespace engine::prefs_table
