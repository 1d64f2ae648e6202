// What the back key (Esc, gamepad B, Android back) does while this panel is the topmost one showing.
#pragma once

#include "engine/core/component.h"
#include "engine/core/reflection.h"

namespace engine::ui {

class BackAction : public Component {
public:
    EventList on_back;

    void invoke() const { on_back.invoke(); }

    static void register_type(TypeRegistry& types);
};

}  // namespace engine::ui
