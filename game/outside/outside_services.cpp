// The hand-over of service events to the main thread and the log line of a guarded block.
#include "game/outside/outside_services.h"

#include <spdlog/spdlog.h>

#include "engine/core/object.h"

namespace game {

const OutsideServices& outside_services(const engine::Engine& e) {
    static const OutsideServices none;
    const auto* s = e.service<OutsideServices>();
    return s ? *s : none;
}

MainHandoff::MainHandoff(engine::Component& self) : queue_(&self.engine().main_queue()), life_(self.life()) {}

void MainHandoff::operator()(std::function<void()> fn) const {
    queue_->post([life = life_, fn = std::move(fn)] {
        if (life && life->component && !life->component->is_destroyed()) fn();
    });
}

void log_guarded_failure(const engine::Component& self, const std::exception& e) {
    // A long-lived ad object or a service missing is what a run opened straight into a later scene
    // looks like (--level, --scene): the start scene that makes them never ran. The game goes on
    // without ads there, so it is worth a warning, not an error.
    if (dynamic_cast<const ServiceMissing*>(&e)) spdlog::warn("{}: {}", self.describe(), e.what());
    else spdlog::error("{}: {}", self.describe(), e.what());
}

void log_guarded_failure(const engine::Component& self, const std::string& what) {
    spdlog::error("{}: {}", self.describe(), what);
}

}  // namespace game
