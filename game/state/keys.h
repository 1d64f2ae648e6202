// Every key the game keeps in the settings store: its name, letter for letter as stored data has
// it (misspellings included), the type it holds and the value its readers get while it is unset.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace game {

// One stored key. Text keys hold a string (their fallback is a view of a literal).
template <class T>
struct StoredKey {
    std::string_view name;
    T fallback{};
};
using IntKey = StoredKey<int32_t>;
using FloatKey = StoredKey<float>;
using TextKey = StoredKey<std::string_view>;

// A key whose name is built at run time: a family member below, or a name that content or the
// ad settings hold. It reads and writes like a StoredKey while it lives.
template <class T>
struct BuiltKey {
    std::string name;
    T fallback{};
    operator StoredKey<T>() const { return {name, fallback}; }  // NOLINT(google-explicit-constructor)
};

// The one way to build a composite key: a fixed prefix followed directly by a decimal number (no
// separator, no leading zeros) or by a scene object's name exactly as the scene names it.
template <class T>
struct KeyFamily {
    std::string_view prefix;
    T fallback{};
    BuiltKey<T> operator()(int number) const;
    BuiltKey<T> operator()(std::string_view object_name) const;
};

std::string composite_key_name(std::string_view prefix, int number);
std::string composite_key_name(std::string_view prefix, std::string_view object_name);

template <class T>
BuiltKey<T> KeyFamily<T>::operator()(int number) const {
    return {composite_key_name(prefix, number), fallback};
}
template <class T>
BuiltKey<T> KeyFamily<T>::operator()(std::string_view object_name) const {
    return {composite_key_name(prefix, object_name), fallback};
}

namespace keys {

// Progress and level choice.
inline constexpr IntKey CurrentLevel{"CurrentLevel", 0};  // level index 0..29
inline constexpr IntKey UnlockLevel{"UnlockLevel", 0};    // highest level index that may be started
inline constexpr IntKey Mode{"Mode", 0};                  // 1 training, 2 carrier, 3 time trail; else no mode
inline constexpr IntKey CurrentLevel_TrainingMode{"CurrentLevel_TrainingMode", 0};
inline constexpr IntKey CurrentLevel_CarrierMode{"CurrentLevel_CarrierMode", 0};
inline constexpr IntKey CurrentLevel_TimeTrail{"CurrentLevel_TimeTrail", 0};
inline constexpr IntKey M1LevelNbr{"M1LevelNbr", 0};
inline constexpr IntKey M2LevelNbr{"M2LevelNbr", 0};
inline constexpr IntKey M3LevelNbr{"M3LevelNbr", 0};
inline constexpr IntKey TimeTraimMode{"TimeTraimMode", 0};  // 1 opens the time-trail mode
inline constexpr IntKey CarriermMode{"CarriermMode", 0};    // 1 opens the carrier mode
inline constexpr IntKey UnlockLevel_TrainigMode{"UnlockLevel_TrainigMode", 0};

// Coins and cars.
inline constexpr IntKey TotalCash{"TotalCash", 0};
inline constexpr KeyFamily<int32_t> PurchasedCar{"PurchasedCar", 0};  // + car index: 1 when owned
inline constexpr IntKey SelectedCar{"SelectedCar", 0};
inline constexpr IntKey coin{"coin", 0};  // written by the car screen's video reward, read by nobody

// Run flags.
inline constexpr IntKey ReSpawn{"ReSpawn", 0};  // 1: the gameplay scene resumes at the respawn pose
inline constexpr IntKey CheckPoint{"CheckPoint", 0};
inline constexpr IntKey IntroSeen{"IntroSeen", 0};  // 1: the level-1 opening has played; a replay starts at the count-down
inline constexpr IntKey Fail{"Fail", 0};
inline constexpr IntKey gun{"gun", 0};        // written on every level start, read by nobody
inline constexpr IntKey time{"time", 0};      // written by the extra-time video button, read by nobody
inline constexpr IntKey Refill{"Refill", 0};  // written by the refuel video button, read by nobody

// Options.
inline constexpr FloatKey Volume{"Volume", 1.0f};  // master volume 0..1
inline constexpr IntKey control{"control", 0};     // 0 touch buttons, 1 gyro, 2 steering wheel, 3 joystick
// The desktop's settings screen and window (app/window_loop.cpp applies them).
inline constexpr IntKey FullScreen{"FullScreen", 0};
inline constexpr IntKey WindowWidth{"WindowWidth", 0};    // 0: the command line's or the default size
inline constexpr IntKey WindowHeight{"WindowHeight", 0};
inline constexpr IntKey VSync{"VSync", 1};
inline constexpr IntKey GraphicsQuality{"GraphicsQuality", 1};  // 0 fast (no shadows, shorter view), 1 full
inline constexpr IntKey TextSize{"TextSize", 0};                // 0 normal, 1 large
inline constexpr IntKey PauseOnFocusLoss{"PauseOnFocusLoss", 1};
inline constexpr TextKey KeyBindings{"KeyBindings", ""};  // engine::input::Bindings::to_text(); "": defaults

// Consent.
inline constexpr IntKey Privacy{"Privacy", 0};  // 1: the player agreed
inline constexpr IntKey ControlSelected{"ControlSelected", 0};

// Rewarded video. "Reward" holds the reward of the video manager ("Respawn" is acted on; "dozen",
// "Car" and "ModeUnlock" are tested for); "Rewarded" that of the video controller.
inline constexpr TextKey Reward{"Reward", ""};
inline constexpr TextKey Rewarded{"Rewarded", ""};

// Analytics: + level number (CurrentLevel + 1), how often it was started.
inline constexpr KeyFamily<int32_t> Tries{"Tries", 0};

// Spectators, one set per character: + the character's scene object name.
inline constexpr KeyFamily<int32_t> AnimationIdle{"AnimationIdle", 0};
inline constexpr KeyFamily<int32_t> TauntAnimation{"TauntAnimation", 0};
inline constexpr KeyFamily<std::string_view> Animation{"Animation", ""};  // "", "idle" or "taunt"

// The ad placements' level and mode keys are named by the ad settings (LevelString, ModeString):
// read them through BuiltKey<int32_t>{name, 0} and BuiltKey<std::string_view>{name, ""}.

}  // namespace keys
}  // namespace game
