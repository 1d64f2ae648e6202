// The settings store's pending log: what a later start reads back from it, and what it refuses.
#include "engine/store/pending_log.h"

#include "tests/store/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using engine::PendingLog;
using engine::PendingRecord;
using store_test::TempDir;

PendingRecord text_record(const std::string& key, const std::string& text) {
    PendingRecord r;
    r.op = PendingRecord::Op::set_string;
    r.key = key;
    r.text = text;
    return r;
}

// "key=text" for every record a fresh reader finds past the applied mark.
std::vector<std::string> read_back(const fs::path& file) {
    std::vector<std::string> out;
    PendingLog::read(file, [&](const PendingRecord& r) { out.push_back(std::string(r.key) + "=" + std::string(r.text)); });
    return out;
}

// Round after round of writes and applied marks laps a small ring many times; only the records
// past the mark come back, in order, never one left from an earlier lap.
TEST(PendingLog, AReaderFindsOnlyWhatIsPastTheAppliedMarkAcrossLaps) {
    TempDir dir;
    const fs::path file = dir / "settings.db-pending";
    std::string error;
    auto log = PendingLog::open(file, error, 1024);
    ASSERT_TRUE(log) << error;
    int n = 0;
    for (int round = 0; round < 40; ++round) {
        for (int i = 0; i < 3; ++i, ++n) {
            ASSERT_TRUE(log->append(text_record("Key" + std::to_string(n % 7), std::string(n % 40, 'x') + std::to_string(n))));
        }
        log->mark_applied(log->head());
    }
    const std::string last = "Key" + std::to_string(n % 7) + "=" + std::to_string(n);
    ASSERT_TRUE(log->append(text_record("Key" + std::to_string(n % 7), std::to_string(n))));
    EXPECT_EQ(read_back(file), std::vector<std::string>{last});

    // A full ring refuses a record rather than overwrite one not yet applied.
    int taken = 0;
    while (log->append(text_record("Fill", std::string(100, 'f')))) ++taken;
    EXPECT_GT(taken, 0);
    EXPECT_EQ(read_back(file).size(), static_cast<size_t>(taken) + 1);
}

// A record whose bytes changed (torn by a power cut) ends the read: it and what follows are not
// taken for writes.
TEST(PendingLog, ADamagedRecordEndsTheRead) {
    TempDir dir;
    const fs::path file = dir / "settings.db-pending";
    std::string error;
    auto log = PendingLog::open(file, error);
    ASSERT_TRUE(log) << error;
    ASSERT_TRUE(log->append(text_record("TotalCash", "first")));
    const uint64_t second_at = log->head();
    ASSERT_TRUE(log->append(text_record("CurrentLevel", "second")));
    ASSERT_TRUE(log->append(text_record("SelectedCar", "third")));
    log.reset();

    const int fd = ::open(file.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    const char flipped = 'Z';
    // The ring starts after the one-page header; byte 34 of the record is inside its key.
    ASSERT_EQ(::pwrite(fd, &flipped, 1, static_cast<off_t>(4096 + second_at + 34)), 1);
    ::close(fd);
    EXPECT_EQ(read_back(file), std::vector<std::string>{"TotalCash=first"});
}

}  // namespace
