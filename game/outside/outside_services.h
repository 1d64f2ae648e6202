// How the game reaches the outside services (ad networks, remote settings, Beacon, analytics): the
// app creates one set per process and hands it to the engine; game code hands every event those
// services raise on their worker threads back to the main thread before touching a game object.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/core/engine.h"

namespace pkg::ads_a {
class Network;
}
namespace pkg::ads_u {
class Network;
}
namespace pkg::remote_settings {
class Service;
}
namespace pkg::beacon {
class Platform;
}
namespace pkg::analytics {
class StandardEvents;
class Progression;
}  // namespace pkg::analytics
namespace pkg::service_support {
class AdStage;
}

namespace game {

// Owned by the app; any pointer may be null when that service is not running.
struct OutsideServices {
    pkg::ads_a::Network* network_a = nullptr;
    pkg::ads_u::Network* network_u = nullptr;
    pkg::service_support::AdStage* stage = nullptr;
    pkg::remote_settings::Service* remote = nullptr;
    pkg::beacon::Platform* beacon = nullptr;
    pkg::analytics::StandardEvents* standard = nullptr;
    pkg::analytics::Progression* progression = nullptr;
};

// The running set, or one with every pointer null.
const OutsideServices& outside_services(const engine::Engine& e);

// Made on the main thread when a component subscribes to a service's event; the service's thread
// then posts through it, and `fn` runs on the main thread at the start of the next frame unless the
// component is gone by then. Ad networks raise their events on their own threads: this is the one
// way back into the game. Copyable; touches nothing of the component off the main thread.
class MainHandoff {
public:
    explicit MainHandoff(engine::Component& self);
    void operator()(std::function<void()> fn) const;

private:
    engine::MainThreadQueue* queue_;
    std::shared_ptr<engine::ComponentLife> life_;
};

// A service call whose failure is logged with the calling component, and the game goes on.
void log_guarded_failure(const engine::Component& self, const std::exception& e);
void log_guarded_failure(const engine::Component& self, const std::string& what);

template <class Fn>
void guarded(const engine::Component& self, Fn&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        log_guarded_failure(self, e);
    } catch (...) {
        log_guarded_failure(self, std::string("unknown exception"));
    }
}

// A service the call needs is not there: the guarded block's exception.
class ServiceMissing : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

template <class T>
T& require_service(T* service, const char* what) {
    if (!service) throw ServiceMissing(std::string(what) + " is not running");
    return *service;
}

}  // namespace game
