// The interface the frame loop reads input through, whether it comes from devices or from a script.
#pragma once

#include "engine/input/input_state.h"

namespace engine::input {

class InputSource {
public:
    virtual ~InputSource() = default;
    // Opens a frame: what happened "this frame" is forgotten, what is held stays held.
    virtual void begin_frame() = 0;
    // Closes the frame's input; the state is then read by the rest of the frame.
    virtual void end_frame() = 0;
    virtual const InputState& state() const = 0;
    // The player's key and button choices, kept with the state they read.
    virtual void set_bindings(const Bindings& bindings) = 0;
};

}  // namespace engine::input
