// A multicast event of an SDK object: handlers subscribe from the main thread, the service raises
// it from its worker thread. Raising copies the handler list, so a handler may subscribe others.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace pkg::service_support {

template <class... Args>
class Signal {
public:
    using Handler = std::function<void(Args...)>;

    void subscribe(Handler handler) {
        std::lock_guard lock(mutex_);
        handlers_.push_back(std::make_shared<Handler>(std::move(handler)));
    }
    Signal& operator+=(Handler handler) {
        subscribe(std::move(handler));
        return *this;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        handlers_.clear();
    }
    size_t size() const {
        std::lock_guard lock(mutex_);
        return handlers_.size();
    }
    void raise(Args... args) const {
        std::vector<std::shared_ptr<Handler>> copy;
        {
            std::lock_guard lock(mutex_);
            copy = handlers_;
        }
        for (const auto& h : copy) (*h)(args...);
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Handler>> handlers_;
};

}  // namespace pkg::service_support
