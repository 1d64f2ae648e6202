// Regular-file reads with a cap, and escaping of outside text.
#include "engine/core/outside_input.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {

const char* kind_of(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a pipe";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "not a regular file";
}

// Length of the well-formed UTF-8 sequence at `s` (no overlongs, no surrogates), or 0.
std::size_t utf8_length(std::string_view s) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    // The first byte is read before any size check, so `s` must not be empty; `printable` calls
    // this only while a byte is left.
    const unsigned char c = b(0);
    std::size_t n = 0;
    if (c >= 0xC2 && c <= 0xDF) n = 2;
    else if (c >= 0xE0 && c <= 0xEF) n = 3;
    else if (c >= 0xF0 && c <= 0xF4) n = 4;
    else return 0;
    if (s.size() < n) return 0;
    for (std::size_t i = 1; i < n; ++i)
        if ((b(i) & 0xC0) != 0x80) return 0;
    // The second byte narrows what the first allows: E0 80 80 would be an overlong form, ED A0 80
    // the surrogate U+D800, F0 80 80 80 overlong again, and F4 90 80 80 the value U+110000, past
    // the last code point.
    if (c == 0xE0 && b(1) < 0xA0) return 0;
    if (c == 0xED && b(1) >= 0xA0) return 0;
    if (c == 0xF0 && b(1) < 0x90) return 0;
    if (c == 0xF4 && b(1) >= 0x90) return 0;
    if (c == 0xC2 && b(1) < 0xA0) return 0;  // U+0080..U+009F: control characters too
    return n;
}

FileRead fail(FileRead& r, const std::string& name, std::string reason) {
    r.reason = std::move(reason);
    r.error = name + ": " + r.reason;
    return r;
}

std::string too_large(std::size_t max_bytes) {
    return "it is larger than " + std::to_string(max_bytes) + " bytes, more than a file of this kind holds; not read";
}

}  // namespace

FileRead read_regular_file(const std::filesystem::path& file, std::string& out, std::size_t max_bytes) {
    FileRead r;
    const std::string name = file.string();
    // Non-blocking, so that opening a pipe with no writer returns at once instead of waiting.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        r.status = errno == ENOENT ? FileReadStatus::missing : FileReadStatus::unreadable;
        return fail(r, name, std::strerror(errno));
    }
    struct stat st {};
    // Asked of the open descriptor, not the path, so the answer is about the very file read below
    // even if the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        r.status = FileReadStatus::not_a_file;
        ::close(fd);
        return fail(r, name, std::string("it is ") + kind_of(st.st_mode) + ", not a file");
    }
    if (static_cast<unsigned long long>(st.st_size) > max_bytes) {
        r.status = FileReadStatus::too_large;
        ::close(fd);
        return fail(r, name, too_large(max_bytes));
    }
    std::string text;
    text.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    // One byte past the size seen: a file that grows while read still stops at the cap.
    char extra = 0;
    for (;;) {
        // Fills `text` up to the size fstat gave, then probes one byte at a time into `extra`.
        // With a size of 100, a probe that returns 0 confirms the end; one that returns a byte
        // means the file grew, and the byte is appended while `text` is below the cap. A file of
        // exactly `max_bytes` passes, since its probe finds nothing.
        char* into = done < text.size() ? text.data() + done : &extra;
        const std::size_t want = done < text.size() ? text.size() - done : 1;
        const ssize_t n = ::read(fd, into, want);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // close may change errno, so the error of the read is kept first. The status stays at
            // its default, unreadable.
            const int e = errno;
            ::close(fd);
            return fail(r, name, std::strerror(e));
        }
        if (n == 0) break;
        if (into == &extra) {
            if (text.size() >= max_bytes) {
                r.status = FileReadStatus::too_large;
                ::close(fd);
                return fail(r, name, too_large(max_bytes));
            }
            text.push_back(extra);
        }
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // A file that shrank meanwhile ends early: 60 bytes of an expected 100 leave 40 zero bytes to
    // cut off.
    text.resize(std::min(done, text.size()));
    // Assigned only on success; after a failure `out` still holds what the caller had in it.
    out = std::move(text);
    r.status = FileReadStatus::ok;
    return r;
}

std::string printable(std::string_view text, std::size_t max_chars) {
    std::string out;
    out.reserve(std::min(text.size(), max_chars) + 8);
    std::size_t i = 0;
    while (i < text.size() && i < max_chars) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The backslash is escaped too, so a literal \x0A in the input cannot be mistaken for an
        // escaped newline.
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        if (c >= 0x80) {
            const std::size_t n = utf8_length(text.substr(i));
            // The cap counts input bytes. With a cap of 200, a two-byte character at i = 199 would
            // end at 201, so the loop stops and both bytes join the count of what is left.
            if (n > 0 && i + n <= max_chars) {
                out.append(text.substr(i, n));
                i += n;
                continue;
            }
            if (n > 0) break;  // a character cut by the cap is left out whole
        }
        char escaped[5];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
        out += escaped;
        ++i;
    }
    if (i < text.size()) out += "... (" + std::to_string(text.size() - i) + " more bytes)";
    return out;
}

}  // namespace engine
