// Opens the carrier and time-trail mode buttons once their stored keys say so; training is always open.
#pragma once

#include "engine/core/component.h"
#include "engine/core/refs.h"
#include "engine/core/registration.h"

namespace game {

class ModeSelection : public engine::Component {
    HR_COMPONENT(ModeSelection)
public:
    engine::ObjectRef lockCarrierMode;
    engine::ObjectRef LockTimeTrai;
    engine::ObjectRef ButtonCarrierMode;
    engine::ObjectRef ButtonTimeTrailMode;

    // Each time the mode screen is shown. It only ever opens: the locked look is the scene's.
    void on_enable() override;

private:
    void open(engine::ObjectRef& lock, engine::ObjectRef& button, const char* what) const;
};

}  // namespace game
