// The one live instance of a component class that others reach through a static: set when the
// component is created, empty again as soon as it is destroyed.
#pragma once

#include <spdlog/spdlog.h>

#include "engine/core/component.h"
#include "engine/core/refs.h"

namespace engine {

// Declared as a static member under the name the class needs:
//
//     static inline engine::SingleInstance<GameController> instance;
//     void GameController::on_create() { instance.set(*this); ... }
//
// It reads like a pointer (`if (GameController::instance) GameController::instance->set_hud(true);`)
// and needs no clearing: it holds a weak reference, so it reads as empty once its component is
// destroyed (with its object, or with its scene).
template <class T>
class SingleInstance {
public:
    T* get() const { return ref_.get(); }
    operator T*() const { return get(); }  // NOLINT(google-explicit-constructor): reads like the pointer it was
    T* operator->() const { return get(); }

    // Scene-bound: the newest one created is the instance.
    void set(T& self) { ref_ = ComponentRef<T>(&self); }

    // Long-lived: the first one created becomes the instance and keeps its object across scene
    // loads; a later duplicate (its scene loaded again) destroys its own object and returns false.
    bool set_long_lived(T& self) {
        T* live = get();
        if (live && live != &self) {
            spdlog::debug("{}: {} already exists; this copy goes", self.describe(), live->describe());
            self.destroy_self();
            return false;
        }
        ref_ = ComponentRef<T>(&self);
        self.keep_across_loads();
        return true;
    }

private:
    ComponentRef<T> ref_;
};

}  // namespace engine
