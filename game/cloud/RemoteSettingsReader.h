// Copies the remote settings into the ad settings record each time the remote settings service
// completes an update, so that the next placement decision uses the new values.
#pragma once

#include "engine/core/component.h"
#include "engine/core/single_instance.h"
#include "engine/core/reflection.h"

namespace game {

class RemoteSettingsReader : public engine::Component {
    HR_COMPONENT(RemoteSettingsReader)

    // Its three arguments are not used: whatever the outcome, what the service holds is copied.
    void HandleRemoteSettings(bool wasUpdatedFromServer, bool settingsChanged, int serverResponse);
    // The same copy now (scene bindings and scenarios).
    void ReadRemoteSettings() { HandleRemoteSettings(false, false, 0); }

    void on_create() override;

    static inline engine::SingleInstance<RemoteSettingsReader> Instance;
};

}  // namespace game
