// A process killed at a random moment loses no settings write that had returned.
#include "engine/store/keys.h"
#include "engine/store/settings_store.h"

#include "tests/store/temp_dir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cstring>
#include <map>
#include <random>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using engine::SettingsStore;
using store_test::TempDir;

constexpr int key_count = 30;              // ints, floats and strings, ten of each
constexpr uint32_t writes_per_round = 100000;
constexpr int rounds = 120;

// What the writer tells the parent after each write returned.
struct Ack {
    uint32_t key;
    uint32_t seq;
};

std::string key_of(uint32_t k) {
    static const char* prefixes[] = {"Tries", "Volume", "Animation"};
    return engine::composite_key(prefixes[k % 3], static_cast<int>(k));
}

// The stored value encodes its sequence number, whatever the key's type. Sequence numbers stay
// below 2^24, so the float holds them exactly.
uint32_t seq_of(const SettingsStore& store, uint32_t k) {
    const std::string key = key_of(k);
    switch (k % 3) {
        case 0: return static_cast<uint32_t>(store.get_int(key, -1));
        case 1: return static_cast<uint32_t>(store.get_float(key, -1.0f));
        default: return static_cast<uint32_t>(std::stoul("0" + store.get_string(key)));
    }
}

[[noreturn]] void write_until_killed(const fs::path& file, int fd, uint32_t base) {
    auto store = SettingsStore::open(file);
    for (uint32_t n = 0; n < writes_per_round; ++n) {
        const uint32_t seq = base + n;
        const uint32_t k = seq % key_count;
        const std::string key = key_of(k);
        switch (k % 3) {
            case 0: store->set_int(key, static_cast<int32_t>(seq)); break;
            case 1: store->set_float(key, static_cast<float>(seq)); break;
            // Varying lengths, so pages split and fill while the process dies.
            default: store->set_string(key, std::to_string(seq) + std::string(seq % 500, ' '));
        }
        const Ack ack{k, seq};
        if (write(fd, &ack, sizeof ack) != static_cast<ssize_t>(sizeof ack)) _exit(2);
    }
    _exit(0);
}

using Clock = std::chrono::steady_clock;

// Reads acks until the deadline, or until the writer's end of the pipe is closed; with
// `until_first`, returns as soon as anything arrived.
void read_acks(int fd, std::string& buffer, Clock::time_point deadline, bool until_first = false) {
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(std::max<int64_t>(0, left))) <= 0) return;
        char chunk[4096];
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got <= 0) return;
        buffer.append(chunk, static_cast<size_t>(got));
        if (until_first) return;
    }
}

std::string integrity_of(const fs::path& file) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_stmt* stmt = nullptr;
    std::string verdict = "no answer";
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
        verdict = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return verdict;
}

TEST(SettingsStoreKill, EveryAcknowledgedWriteSurvivesSigkill) {
    TempDir dir;
    const fs::path file = dir / "settings.db";
    std::mt19937 rng(std::random_device{}());
    std::map<uint32_t, uint32_t> acked;  // key -> last acknowledged sequence number
    int rounds_with_acks = 0;

    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const uint32_t base = static_cast<uint32_t>(round) * writes_per_round + 1;
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            write_until_killed(file, fds[1], base);
        }
        close(fds[1]);

        // Mostly kill while writes stream; sometimes while the store is still being opened.
        std::string buffer;
        if (rng() % 5 == 0) {
            read_acks(fds[0], buffer, Clock::now() + std::chrono::microseconds(rng() % 3000));
        } else {
            read_acks(fds[0], buffer, Clock::now() + std::chrono::seconds(5), true);
            read_acks(fds[0], buffer, Clock::now() + std::chrono::microseconds(rng() % 8000));
        }
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended on its own: " << status;
        read_acks(fds[0], buffer, Clock::now() + std::chrono::seconds(5));  // what is left
        close(fds[0]);

        const size_t count = buffer.size() / sizeof(Ack);
        for (size_t i = 0; i < count; ++i) {
            Ack ack;
            std::memcpy(&ack, buffer.data() + i * sizeof ack, sizeof ack);
            acked[ack.key] = ack.seq;
        }
        if (count > 0) ++rounds_with_acks;

        ASSERT_EQ(integrity_of(file), "ok");
        auto store = SettingsStore::open(file);
        ASSERT_FALSE(store->open_report().moved_aside) << store->open_report().reason;
        ASSERT_FALSE(store->open_report().in_memory) << store->open_report().reason;
        for (const auto& [k, seq] : acked) {
            // The last acknowledged value, or a later one that was in flight when killed.
            const uint32_t stored = seq_of(*store, k);
            ASSERT_GE(stored, seq) << key_of(k);
            ASSERT_LT(stored, base + writes_per_round) << key_of(k);
        }
    }
    EXPECT_GE(rounds_with_acks, rounds / 2) << "most rounds must kill a writer mid-stream";
}

}  // namespace
