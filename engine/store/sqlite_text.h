// Why SQLite said no, in words that say what happened to the store's file.
#pragma once

#include <string>

struct sqlite3;

namespace engine {

// The system's reason where the disk or the file system refused (a full disk, a file-size
// limit, a read-only file), else SQLite's own message for `rc` (the connection's message only
// when it is about `rc`: after a check of our own it still says "not an error").
std::string sqlite_failure_text(sqlite3* db, int rc);

}  // namespace engine
