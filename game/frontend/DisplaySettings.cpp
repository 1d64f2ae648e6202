// Flips the stored display keys; the labels read them back, so they show what the window applies.
#include "game/frontend/DisplaySettings.h"

#include <string>

#include "engine/core/reflection.h"
#include "engine/ui/text.h"
#include "game/state/prefs.h"

namespace game {

namespace {
// Each toggle flips one stored key between 0 and 1, then redraws all five labels from the store,
// so the component keeps no copy of the settings. A stored 0 becomes 1 and any other value becomes
// 0, so a 2 also turns to 0.
void flip(IntKey key) { write(key, read(key) == 0 ? 1 : 0); }
void label(const engine::ComponentRef<engine::ui::Text>& text, const std::string& value) {
    if (text) text->set_text(value);
}
}  // namespace

// The flip must come first, because ShowSettings reads the key back.
void DisplaySettings::ToggleFullScreen() {
    flip(keys::FullScreen);
    ShowSettings();
}
void DisplaySettings::ToggleVSync() {
    flip(keys::VSync);
    ShowSettings();
}
void DisplaySettings::ToggleQuality() {
    flip(keys::GraphicsQuality);
    ShowSettings();
}
void DisplaySettings::ToggleTextSize() {
    flip(keys::TextSize);
    ShowSettings();
}
void DisplaySettings::TogglePauseOnFocusLoss() {
    flip(keys::PauseOnFocusLoss);
    ShowSettings();
}

// Also runs when the screen is enabled, which picks up keys changed elsewhere meanwhile.
void DisplaySettings::ShowSettings() {
    // Only 1 counts as on here and for the text size, while the other three labels test for zero;
    // both tests agree on the 0 and 1 that flip writes.
    label(fullScreenLabel, read(keys::FullScreen) == 1 ? "FULL SCREEN: ON" : "FULL SCREEN: OFF");
    label(vsyncLabel, read(keys::VSync) != 0 ? "VSYNC: ON" : "VSYNC: OFF");
    label(qualityLabel, read(keys::GraphicsQuality) == 0 ? "GRAPHICS: FAST" : "GRAPHICS: FULL");
    label(textSizeLabel, read(keys::TextSize) == 1 ? "TEXT: LARGE" : "TEXT: NORMAL");
    label(focusPauseLabel, read(keys::PauseOnFocusLoss) != 0 ? "PAUSE ON ALT-TAB: ON" : "PAUSE ON ALT-TAB: OFF");
}

void DisplaySettings::register_type(engine::TypeRegistry& types) {
    types.add<Self>()
        .HR_FIELD(fullScreenLabel)
        .HR_FIELD(vsyncLabel)
        .HR_FIELD(qualityLabel)
        .HR_FIELD(textSizeLabel)
        .HR_FIELD(focusPauseLabel)
        .HR_METHOD(ToggleFullScreen)
        .HR_METHOD(ToggleVSync)
        .HR_METHOD(ToggleQuality)
        .HR_METHOD(ToggleTextSize)
        .HR_METHOD(TogglePauseOnFocusLoss)
        .HR_METHOD(ShowSettings);
}

}  // namespace game
