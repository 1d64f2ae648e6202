// Gives tests and tools a display: the one in DISPLAY, or a private Xvfb started for the process.
#pragma once

#include <memory>
#include <string>

#include <sys/types.h>

namespace hrtest {

class XvfbDisplay {
public:
    // Uses DISPLAY if set; otherwise starts `Xvfb :N` on the first free N. nullptr with `error`
    // set if none could be had.
    static std::unique_ptr<XvfbDisplay> ensure(std::string& error);
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    const std::string& name() const { return name_; }

private:
    XvfbDisplay() = default;
    std::string name_;
    pid_t server_ = -1;
};

}  // namespace hrtest
