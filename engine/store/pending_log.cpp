// The settings store's mapped log of writes not yet in the database.
#include "engine/store/pending_log.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {

constexpr char k_magic[8] = {'H', 'R', 'P', 'E', 'N', 'D', '1', '\0'};
constexpr size_t k_header_size = 4096;  // one page, so the ring starts page-aligned

// Every record starts with this; key and value bytes follow, the whole padded to 8 bytes.
struct RecordHead {
    uint32_t size;      // of the whole record, padding included
    uint32_t check;     // FNV-1a of everything after this field, and of `size`
    uint64_t position;  // where it starts, counted from the log's creation
    uint32_t key_size;
    uint32_t value_size;
    uint8_t op;
    uint8_t pad[7];
};
static_assert(sizeof(RecordHead) == 32);
constexpr uint8_t k_wrap = 0xff;  // fills the rest of a lap; the next record starts the next one

uint64_t padded(uint64_t n) { return (n + 7) & ~uint64_t{7}; }

uint32_t checksum(const unsigned char* record, uint32_t size) {
    uint32_t h = 2166136261u;
    auto mix = [&](const unsigned char* p, size_t n) {
        for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
    };
    mix(reinterpret_cast<const unsigned char*>(&size), sizeof size);
    mix(record + 8, size - 8);
    return h;
}

}  // namespace

struct PendingLog::Header {
    char magic[8];
    uint32_t capacity;
    uint32_t reserved;
    uint64_t applied;  // written by the consumer only; one aligned store, so never torn by a kill
};

std::unique_ptr<PendingLog> PendingLog::open(const std::filesystem::path& file, std::string& error,
                                             uint32_t capacity) {
    capacity = static_cast<uint32_t>(padded(capacity));
    std::unique_ptr<PendingLog> log(new PendingLog());
    log->fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (log->fd_ < 0) {
        error = std::string("cannot open ") + file.string() + ": " + std::strerror(errno);
        return nullptr;
    }
    // One game per store: a second process appending to the same ring would corrupt it.
    if (::flock(log->fd_, LOCK_EX | LOCK_NB) != 0) {
        error = file.string() + " is in use by another store of the same file";
        return nullptr;
    }
    struct stat st {};
    if (::fstat(log->fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = file.string() + " is not a regular file";
        return nullptr;
    }
    const size_t size = k_header_size + capacity;
    bool fresh = static_cast<size_t>(st.st_size) < k_header_size;
    if (!fresh) {
        Header existing{};
        if (::pread(log->fd_, &existing, sizeof existing, 0) != static_cast<ssize_t>(sizeof existing) ||
            std::memcmp(existing.magic, k_magic, sizeof k_magic) != 0) {
            error = file.string() + " is not a pending-writes log of this game";
            return nullptr;
        }
        capacity = existing.capacity;
    }
    const size_t want = k_header_size + capacity;
    // Blocks reserved now: a later copy into the map cannot meet a full disk (which would end the
    // process with SIGBUS).
    if (const int rc = ::posix_fallocate(log->fd_, 0, static_cast<off_t>(want)); rc != 0) {
        error = std::string("cannot reserve ") + file.string() + ": " + std::strerror(rc);
        return nullptr;
    }
    (void)size;
    void* map = ::mmap(nullptr, want, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, log->fd_, 0);
    if (map == MAP_FAILED) {
        error = std::string("cannot map ") + file.string() + ": " + std::strerror(errno);
        return nullptr;
    }
    log->map_ = static_cast<unsigned char*>(map);
    log->map_size_ = want;
    // Kept in memory where allowed, so a write never waits for a page to be read back in.
    (void)::mlock(map, want);
    log->capacity_ = capacity;
    log->header_ = reinterpret_cast<Header*>(log->map_);
    log->ring_ = log->map_ + k_header_size;
    if (fresh) {
        std::memset(log->map_, 0, want);
        log->header_->capacity = capacity;
        log->header_->applied = 0;
        std::memcpy(log->header_->magic, k_magic, sizeof k_magic);
    }
    const uint64_t applied = log->header_->applied;
    log->applied_.store(applied);
    log->head_.store(log->scan_end());
    return log;
}

bool PendingLog::read(const std::filesystem::path& file, const std::function<void(const PendingRecord&)>& each) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    Header header{};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
              ::pread(fd, &header, sizeof header, 0) == static_cast<ssize_t>(sizeof header) &&
              std::memcmp(header.magic, k_magic, sizeof k_magic) == 0 &&
              static_cast<uint64_t>(st.st_size) >= k_header_size + header.capacity;
    void* map = MAP_FAILED;
    if (ok) map = ::mmap(nullptr, k_header_size + header.capacity, PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED) return false;
    PendingLog view;
    view.map_ = static_cast<unsigned char*>(map);
    view.map_size_ = k_header_size + header.capacity;
    view.capacity_ = header.capacity;
    view.header_ = reinterpret_cast<Header*>(view.map_);
    view.ring_ = view.map_ + k_header_size;
    view.applied_.store(header.applied);
    view.visit(view.scan_end(), each);
    return true;  // the view's destructor unmaps
}

PendingLog::~PendingLog() {
    if (map_) ::munmap(map_, map_size_);
    if (fd_ >= 0) ::close(fd_);
}

bool PendingLog::append(const PendingRecord& record) {
    const bool is_text = record.op == PendingRecord::Op::set_string;
    const bool has_number = record.op == PendingRecord::Op::set_int || record.op == PendingRecord::Op::set_float;
    const size_t value_size = is_text ? record.text.size() : has_number ? sizeof(int32_t) : 0;
    const uint64_t size = padded(sizeof(RecordHead) + record.key.size() + value_size);
    if (size > capacity_ / 4) return false;

    uint64_t at = head_.load(std::memory_order_relaxed);
    uint64_t offset = at % capacity_;
    uint64_t skip = 0;  // the rest of this lap, when the record does not fit in it
    if (offset + size > capacity_) skip = capacity_ - offset;
    if (at + skip + size - applied_.load(std::memory_order_acquire) > capacity_) return false;

    if (skip >= sizeof(RecordHead)) {
        RecordHead wrap{};
        wrap.size = static_cast<uint32_t>(skip);
        wrap.position = at;
        wrap.op = k_wrap;
        unsigned char* p = ring_ + offset;
        std::memcpy(p, &wrap, sizeof wrap);
        wrap.check = checksum(p, wrap.size);
        std::memcpy(p, &wrap, sizeof wrap);
    }
    at += skip;
    offset = at % capacity_;

    unsigned char* p = ring_ + offset;
    RecordHead head{};
    head.size = static_cast<uint32_t>(size);
    head.position = at;
    head.op = static_cast<uint8_t>(record.op);
    head.key_size = static_cast<uint32_t>(record.key.size());
    head.value_size = static_cast<uint32_t>(value_size);
    std::memcpy(p, &head, sizeof head);
    // An empty key or text may have no storage at all: copy only what is there.
    if (!record.key.empty()) std::memcpy(p + sizeof head, record.key.data(), record.key.size());
    unsigned char* value = p + sizeof head + record.key.size();
    if (is_text) {
        if (!record.text.empty()) std::memcpy(value, record.text.data(), record.text.size());
    } else if (has_number) {
        std::memcpy(value, &record.number, sizeof record.number);
    }
    const size_t used = sizeof head + record.key.size() + value_size;
    std::memset(p + used, 0, size - used);
    head.check = checksum(p, head.size);
    std::memcpy(p, &head, sizeof head);
    head_.store(at + size, std::memory_order_release);
    return true;
}

uint64_t PendingLog::visit(uint64_t until, const std::function<void(const PendingRecord&)>& each) const {
    uint64_t at = applied_.load(std::memory_order_acquire);
    while (at < until) {
        const uint64_t offset = at % capacity_;
        if (capacity_ - offset < sizeof(RecordHead)) {  // too little left in the lap for a record
            at += capacity_ - offset;
            continue;
        }
        const unsigned char* p = ring_ + offset;
        RecordHead head;
        std::memcpy(&head, p, sizeof head);
        if (head.position != at || head.size < sizeof head || head.size % 8 != 0 ||
            head.size > capacity_ - offset || checksum(p, head.size) != head.check) {
            break;
        }
        if (head.op != k_wrap) {
            if (head.key_size > head.size - sizeof head ||
                head.value_size > head.size - sizeof head - head.key_size) {
                break;
            }
            PendingRecord r;
            r.op = static_cast<PendingRecord::Op>(head.op);
            r.key = std::string_view(reinterpret_cast<const char*>(p + sizeof head), head.key_size);
            const unsigned char* value = p + sizeof head + head.key_size;
            switch (r.op) {
                case PendingRecord::Op::set_int:
                case PendingRecord::Op::set_float:
                    if (head.value_size != sizeof r.number) return at;
                    std::memcpy(&r.number, value, sizeof r.number);
                    break;
                case PendingRecord::Op::set_string:
                    r.text = std::string_view(reinterpret_cast<const char*>(value), head.value_size);
                    break;
                case PendingRecord::Op::erase:
                case PendingRecord::Op::erase_all: break;
                default: return at;  // a kind this game does not write: stop, as at damage
            }
            if (each) each(r);
        }
        at += head.size;
    }
    return at;
}

uint64_t PendingLog::scan_end() const { return visit(~uint64_t{0} >> 1, nullptr); }

void PendingLog::mark_applied(uint64_t position) {
    __atomic_store_n(&header_->applied, position, __ATOMIC_RELEASE);
    {
        std::lock_guard lock(room_mutex_);
        applied_.store(position, std::memory_order_release);
    }
    room_.notify_all();
}

void PendingLog::arm_ahead(size_t bytes) const {
    constexpr size_t page = 4096;
    const uint64_t from = head();
    for (uint64_t at = from - from % page; at < from + bytes; at += page) {
        // Atomic, so a record the writer copies into the same word meanwhile stays as written.
        auto* word = reinterpret_cast<uint64_t*>(ring_ + at % capacity_);
        __atomic_fetch_or(word, uint64_t{0}, __ATOMIC_RELAXED);
    }
}

void PendingLog::wait_for_room(std::chrono::milliseconds limit) {
    std::unique_lock lock(room_mutex_);
    const uint64_t seen = applied_.load(std::memory_order_acquire);
    room_.wait_for(lock, limit, [&] { return applied_.load(std::memory_order_acquire) != seen; });
}

}  // namespace engine
