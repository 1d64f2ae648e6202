// Settings writes on their way into the store's database: a ring of records in a file mapped
// into memory, so that a write is safe from a killed process the moment it is copied in.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace engine {

// One write as the log holds it.
struct PendingRecord {
    enum class Op : uint8_t { set_int = 1, set_float = 2, set_string = 3, erase = 4, erase_all = 5 };
    Op op = Op::set_int;
    std::string_view key;
    int32_t number = 0;        // set_int; set_float as its bit pattern
    std::string_view text;     // set_string
};

// The pages of the mapped file belong to the kernel, not to the process: what the game copied
// into them survives the process being killed exactly as a write() that had returned would, and
// copying costs no system call, so a write never waits for the disk. A worker thread moves the
// records into the database and then marks them applied in the file's header; at the next open,
// records past that mark (the process died first) are read back in order. Each record carries
// its absolute position and a checksum, so a record from an earlier lap of the ring, or one torn
// by a power cut, ends the read instead of being taken for a write.
//
// Threading: append() on the writer's thread only; records_since_applied() and mark_applied()
// on one consumer thread at a time.
class PendingLog {
public:
    static constexpr uint32_t default_capacity = 252 * 1024;

    // Maps (creating and preallocating it when missing) the log at `file`. nullptr when the file
    // cannot be made or mapped; `error` says why. Preallocation means a full disk can never make
    // a copy into the map fail.
    static std::unique_ptr<PendingLog> open(const std::filesystem::path& file, std::string& error,
                                            uint32_t capacity = default_capacity);
    // Reads the records a log at `file` holds past its applied mark without changing anything.
    // False when there is no readable log there (no records then).
    static bool read(const std::filesystem::path& file, const std::function<void(const PendingRecord&)>& each);

    ~PendingLog();
    PendingLog(const PendingLog&) = delete;
    PendingLog& operator=(const PendingLog&) = delete;

    // Copies one record in. False when the ring has no room for it now (the worker is behind or
    // failing) or it is too large for the ring; nothing was written then.
    bool append(const PendingRecord& record);

    // Positions: everything before applied() is in the database, everything up to head() is
    // in the log.
    uint64_t head() const { return head_.load(std::memory_order_acquire); }
    uint64_t applied() const { return applied_.load(std::memory_order_acquire); }
    bool empty() const { return head() == applied(); }

    // Visits the records from the applied mark to `until` in order; returns where it stopped
    // (the end of the last good record).
    uint64_t visit(uint64_t until, const std::function<void(const PendingRecord&)>& each) const;
    // Everything before `position` is in the database.
    void mark_applied(uint64_t position);

    // Writes to the pages the next records will go to without changing a byte (an atomic OR of
    // zero), so that the kernel's fault on a page it has just written back (which can wait for
    // the file system's journal on a busy disk) is taken on the calling thread, not the writer's.
    void arm_ahead(size_t bytes) const;

    // Blocks until the applied mark moves (or `limit` passes).
    void wait_for_room(std::chrono::milliseconds limit);

private:
    struct Header;
    PendingLog() = default;
    uint64_t scan_end() const;  // where the good records past the applied mark end

    int fd_ = -1;
    unsigned char* map_ = nullptr;
    size_t map_size_ = 0;
    uint32_t capacity_ = 0;
    Header* header_ = nullptr;
    unsigned char* ring_ = nullptr;
    std::atomic<uint64_t> head_{0};
    std::atomic<uint64_t> applied_{0};
    std::mutex room_mutex_;
    std::condition_variable room_;
};

}  // namespace engine
