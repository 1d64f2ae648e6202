// The keys and buttons screen: one button per driving action shows its keys and pad button; pressed,
// it waits for the next key or pad button and binds it (Esc or the pad's Back cancels). RESET puts
// the defaults back. Every change is stored ("KeyBindings") and drives at once.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/refs.h"
#include "engine/core/registration.h"

namespace engine::ui {
class Text;
}

namespace game {

class KeyRebinding : public engine::Component {
    HR_COMPONENT(KeyRebinding)
public:
    // One label per action, in the order throttle, brake, steer left, steer right, handbrake,
    // nitrous, back on the road.
    std::vector<engine::ComponentRef<engine::ui::Text>> labels;
    engine::ComponentRef<engine::ui::Text> hint;

    void on_enable() override;
    // Leaving the screen (Esc backs out of it too) keeps every binding as it was.
    void on_disable() override {
        listening_ = -1;
        ShowBindings();
    }
    void on_update() override;

    void Rebind(int action);
    void ResetBindings();
    void ShowBindings();

private:
    int listening_ = -1;      // the action waiting for a key, or -1
    int wait_frames_ = 0;     // the press that chose the action is not the new key
};

// The stored bindings, applied to the running input (called at start-up and after a change).
void apply_stored_bindings(engine::Engine& engine);

}  // namespace game
