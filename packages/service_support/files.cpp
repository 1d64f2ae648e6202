// POSIX write + fsync + rename: the cache of a remote document must never be half written.
#include "packages/service_support/files.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "engine/core/outside_input.h"

namespace pkg::service_support {

// Reads whole files through the engine's bounded reader and replaces files by way of a temporary
// neighbour. Both functions return false and fill the error text on failure, and leave that text
// untouched on success. A replacement becomes visible only at its last step, the rename.
bool read_file(const std::filesystem::path& path, std::string& out, std::string& error, std::size_t max_bytes) {
    const engine::FileRead read = engine::read_regular_file(path, out, max_bytes);
    if (!read.ok()) error = read.error;
    return read.ok();
}

bool write_file_atomically(const std::filesystem::path& path, const std::string& text, std::string& error) {
    const std::filesystem::path tmp = path.string() + ".tmp";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot write " + tmp.string() + ": " + std::strerror(errno);
        return false;
    }
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        // A signal interrupted the call before any byte was taken, so the same range is tried
        // again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = "cannot write " + tmp.string() + ": " + std::strerror(errno);
            ::close(fd);
            return false;
        }
        // A write may take fewer bytes than offered; the next pass continues from here.
        done += static_cast<size_t>(n);
    }
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    // The sync comes before the rename, so the new name never points at data still unwritten.
    if (!synced || ::rename(tmp.c_str(), path.c_str()) != 0) {
        error = "cannot replace " + path.string() + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace pkg::service_support
