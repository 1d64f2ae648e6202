// A child process for end-to-end tests: the real game or a tool, its output in a file, killed if
// it outlives the test.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace hrtest {

class Child {
public:
    // args[0] is the program's path; stdout and stderr both go to `log`.
    Child(const std::vector<std::string>& args, const std::filesystem::path& log);
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return pid_ > 0; }
    bool running();
    // Waits for the exit; false if it did not come within `limit` (the child is then killed).
    bool wait(std::chrono::seconds limit);
    bool exited_cleanly() const;
    std::string describe_exit() const;
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    bool exited_ = false;
    int status_ = 0;
};

// The whole file as text (empty when it cannot be read).
std::string read_text(const std::filesystem::path& path);

}  // namespace hrtest
