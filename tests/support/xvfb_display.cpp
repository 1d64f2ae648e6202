// Starts and stops a private virtual X server for GL tests on machines without a display.
#include "tests/support/xvfb_display.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace hrtest {

std::unique_ptr<XvfbDisplay> XvfbDisplay::ensure(std::string& error) {
    std::unique_ptr<XvfbDisplay> d(new XvfbDisplay());
    if (const char* existing = std::getenv("DISPLAY"); existing && *existing) {
        d->name_ = existing;
        return d;
    }
    namespace fs = std::filesystem;
    // Start well above the numbers desktops and CI runners use; skip any number with a lock or socket.
    for (int n = 90 + static_cast<int>(getpid() % 50); n < 400; ++n) {
        const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
        if (fs::exists(lock) || fs::exists(socket)) continue;
        // Appended rather than `":" + std::to_string(n)`, which GCC 12 at -O2 and above wrongly
        // reports as an overlapping copy (-Wrestrict).
        std::string display = ":";
        display += std::to_string(n);
        const char* argv[] = {"Xvfb", display.c_str(), "-screen", "0", "1280x720x24", "-nolisten", "tcp", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        const int rc = posix_spawnp(&pid, "Xvfb", &actions, nullptr, const_cast<char* const*>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) {
            error = "cannot start Xvfb (is the xvfb package installed?): errno " + std::to_string(rc);
            return nullptr;
        }
        // Wait for its socket; if it exits first, another process took the number: try the next.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        bool up = false, exited = false;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                exited = true;
                break;
            }
            if (fs::exists(socket)) {
                up = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (exited) continue;
        if (!up) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
            error = "Xvfb " + display + " did not come up within 10 s";
            return nullptr;
        }
        d->server_ = pid;
        d->name_ = display;
        setenv("DISPLAY", display.c_str(), 1);
        return d;
    }
    error = "no free X display number for Xvfb";
    return nullptr;
}

XvfbDisplay::~XvfbDisplay() {
    if (server_ <= 0) return;
    unsetenv("DISPLAY");
    kill(server_, SIGTERM);
    waitpid(server_, nullptr, 0);
}

}  // namespace hrtest
