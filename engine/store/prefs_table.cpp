// How one pending record becomes a row of the store's table.
#include "engine/store/prefs_table.h"

#include <bit>
#include <cstdint>

#include <sqlite3.h>

namespace engine::prefs_table {

// The upsert is the default; the two erase kinds replace it, and erase_all binds nothing because
// its SQL has no parameters.
int apply(const Statements& statements, const PendingRecord& r) {
    sqlite3_stmt* stmt = statements.upsert;
    if (r.op == PendingRecord::Op::erase_all) {
        stmt = statements.erase_all;
    } else {
        if (r.op == PendingRecord::Op::erase) stmt = statements.erase;
        // SQLITE_STATIC makes SQLite keep the pointer rather than a copy, so the record's bytes
        // must outlive the step below.
        sqlite3_bind_text(stmt, 1, r.key.data(), static_cast<int>(r.key.size()), SQLITE_STATIC);
    }
    if (r.op == PendingRecord::Op::set_int) {
        sqlite3_bind_int(stmt, 2, stored_int);
        sqlite3_bind_int(stmt, 3, r.number);
    } else if (r.op == PendingRecord::Op::set_float) {
        sqlite3_bind_int(stmt, 2, stored_float);
        // Widened as unsigned, since read_store() skips negative float patterns: -0.0f arrives as
        // -2147483648 and is stored as 2147483648.
        sqlite3_bind_int64(stmt, 3, std::bit_cast<uint32_t>(r.number));
    } else if (r.op == PendingRecord::Op::set_string) {
        sqlite3_bind_int(stmt, 2, stored_string);
        sqlite3_bind_text(stmt, 3, r.text.data(), static_cast<int>(r.text.size()), SQLITE_STATIC);
    }
    const int step = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    // A reset alone keeps bindings, which would leave pointers into this record.
    sqlite3_clear_bindings(stmt);
    return step;
}

}  // namespace engine::prefs_table
