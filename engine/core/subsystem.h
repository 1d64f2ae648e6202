// A module that plugs into the frame (physics, input, audio, render, UI) without the core knowing it.
#pragma once

namespace engine {

class Engine;

class Subsystem {
public:
    virtual ~Subsystem() = default;
    // Step 2: poll devices or take scripted input.
    virtual void input(Engine&) {}
    // Step 5, once per physics step after the physics-step hooks: step the world, send callbacks.
    virtual void physics_step(Engine&, double) {}
    // After the late hooks and deferred destruction, before render (step 11).
    virtual void frame_end(Engine&) {}
    // Step 12, skipped headless.
    virtual void render(Engine&) {}
    // A scene's objects are gone (after unload) / a new scene was built.
    virtual void scene_unloaded(Engine&) {}
    virtual void scene_loaded(Engine&) {}
};

}  // namespace engine
