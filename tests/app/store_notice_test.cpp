// The player is told once per spell of failed saving, on a store under a file-size limit (as on a
// full disk, and as root too), and saving comes back on its own once the limit is lifted.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/store_notice.h"
#include "engine/core/engine.h"
#include "engine/store/settings_store.h"
#include "tests/store/temp_dir.h"

namespace {

// Runs `body` in a forked child, so the file-size limit stays there; returns what it wrote.
std::string in_child(const std::function<void(std::string&)>& body) {
    int fds[2];
    if (pipe(fds) != 0) return "no pipe";
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        std::string out;
        body(out);
        if (write(fds[1], out.data(), out.size()) < 0) _exit(3);
        _exit(0);
    }
    close(fds[1]);
    std::string out;
    char buf[512];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) out += " child-failed";
    return out;
}

void limit_file_size(bool on) {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = on ? 0 : limit.rlim_max;
    setrlimit(RLIMIT_FSIZE, &limit);
}

int store_entries(engine::Engine& e) {
    int n = 0;
    for (const auto& entry : e.journal().peek()) n += entry.channel == "store";
    return n;
}

void run_seconds(engine::Engine& e, double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60.0); ++i) e.run_headless_frame();
}

struct Case {
    const char* what;
    bool headless;
};

TEST(StoreNotice, ShownOncePerSpellAndSavingResumes) {
    for (const Case& c : {Case{"headless", true}, Case{"with a window", false}}) {
        SCOPED_TRACE(c.what);
        store_test::TempDir dir;
        const auto file = dir / "settings.db";
        engine::SettingsStore::open(file)->set_int("TotalCash", 10000);

        const std::string out = in_child([&](std::string& report) {
            std::signal(SIGXFSZ, SIG_IGN);  // writes past the limit fail instead of ending the process
            limit_file_size(true);
            auto store = engine::SettingsStore::open(file);
            store->set_retry_interval(std::chrono::milliseconds(0));
            engine::Engine e(engine::EngineConfig{c.headless});
            app::install_store_notice(e, *store);
            app::install_store_notice(e, *store);  // a second install adds no second notice
            report += " read_only=" + std::to_string(store->open_report().read_only);
            report += " cash=" + std::to_string(store->get_int("TotalCash"));
            report += " at_start=" + std::to_string(store_entries(e));
            const auto* notice = e.journal().peek().empty() ? nullptr : &e.journal().peek().back();
            report += " names_failure=" +
                   std::to_string(notice && notice->params.value("message", "").find("cannot be saved") != std::string::npos);
            store->set_int("TotalCash", 12000);  // still failing: the same spell
            run_seconds(e, 10.0);
            report += " after_10s=" + std::to_string(store_entries(e));

            limit_file_size(false);
            run_seconds(e, 4.0);  // a poll retries without waiting for the game's next write
            report += " saved=" + std::to_string(store->write_failure().empty());

            limit_file_size(true);
            store->set_int("TotalCash", 13000);  // a new spell
            // Saved in the background: headless frames take no real time, so let the store's
            // worker meet the limit before game time moves on.
            store->flush();
            run_seconds(e, 4.0);
            report += " new_spell=" + std::to_string(store_entries(e));
            limit_file_size(false);
            report += " ";
        });
        for (const char* expected : {" read_only=1 ", " cash=10000 ", " at_start=1 ", " names_failure=1 ",
                                     " after_10s=1 ", " saved=1 ", " new_spell=2 "})
            EXPECT_NE(out.find(expected), std::string::npos) << expected << " in" << out;
        EXPECT_EQ(engine::SettingsStore::open(file)->get_int("TotalCash"), 13000);
    }
}

// With a window the notice is a toast over the game that goes by itself; headless there is none.
TEST(StoreNotice, ToastShowsAndGoes) {
    for (const Case& c : {Case{"headless", true}, Case{"with a window", false}}) {
        SCOPED_TRACE(c.what);
        store_test::TempDir dir;
        const auto file = dir / "settings.db";
        engine::SettingsStore::open(file)->set_int("UnlockLevel", 4);
        const std::string out = in_child([&](std::string& report) {
            std::signal(SIGXFSZ, SIG_IGN);
            limit_file_size(true);
            auto store = engine::SettingsStore::open(file);
            engine::Engine e(engine::EngineConfig{c.headless});
            app::StoreNotice notice(e, *store);
            e.run_headless_frame();
            report += " shown=" + std::to_string(!notice.toast_text().empty());
            run_seconds(e, app::StoreNotice::k_toast_seconds + 1.0);
            report += " gone=" + std::to_string(notice.toast_text().empty()) + " ";
            limit_file_size(false);
        });
        EXPECT_NE(out.find(c.headless ? " shown=0 " : " shown=1 "), std::string::npos) << out;
        EXPECT_NE(out.find(" gone=1 "), std::string::npos) << out;
    }
}

}  // namespace
