// SQLite's failures told as what happened to the file.
#include "engine/store/sqlite_text.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>

namespace engine {
// Turns a result code into a sentence, preferring the operating system's errno for file-related
// codes and falling back to SQLite's own message.
std::string sqlite_failure_text(sqlite3* db, int rc) {
    // Extended codes keep the primary code in the low byte: SQLITE_IOERR_WRITE, 778, becomes 10,
    // SQLITE_IOERR.
    const int code = rc & 0xff;
    // The connection describes its latest call, so its errno and message count only when the
    // primary codes match; a null `db` never does.
    const bool about_rc = db && (sqlite3_errcode(db) & 0xff) == code;
    const int system = about_rc ? sqlite3_system_errno(db) : 0;
    const bool from_system = code == SQLITE_IOERR || code == SQLITE_FULL || code == SQLITE_CANTOPEN ||
                             code == SQLITE_READONLY || code == SQLITE_PERM;
    if (from_system) {
        switch (system) {
            case EFBIG: return "a file-size limit stops the write (" + std::string(std::strerror(system)) + ")";
            case ENOSPC:
            case EDQUOT: return "the disk is full (" + std::string(std::strerror(system)) + ")";
            case EROFS: return "the file system is read-only (" + std::string(std::strerror(system)) + ")";
            case EACCES:
            case EPERM: return "no permission (" + std::string(std::strerror(system)) + ")";
            default: break;
        }
    }
    // sqlite3_errstr needs no connection, so it also serves a null `db`.
    std::string text = about_rc ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    if (from_system && system != 0) text += " (" + std::string(std::strerror(system)) + ")";
    return text;
}

}  // namespace engine
