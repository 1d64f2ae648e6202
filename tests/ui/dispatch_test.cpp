// Pointer presses, clicks, slider drags, focus navigation and the back key.
#include <set>

#include "tests/ui/ui_fixture.h"

using namespace engine;
using namespace engine::ui;
using uitest::UiScene;

namespace {

// Two canvases of menu: the lower holds a row of buttons, the upper a popup and a locked button.
class HitTests : public UiScene {
protected:
    void SetUp() override {
        UiScene::SetUp();
        auto& menu = canvas("Menu", 0);
        auto& popup_canvas = canvas("Popups", 1);
        play = &button(menu, "Play", {200, 400});
        cars = &button(menu, "Cars", {400, 400});
        shop = &button(menu, "Shop", {600, 400});
        settings = &button(menu, "Settings", {800, 400});
        share = &button(menu, "Share", {1000, 400});
        // Later sibling panels draw over earlier ones.
        auto& lower = box(menu, "LowerPanel", {640, 200}, {300, 100}, false);
        button(lower, "LowerOk", {150, 50});
        auto& upper = box(menu, "UpperPanel", {640, 200}, {300, 100}, false);
        button(upper, "UpperOk", {150, 50});
        // A hidden panel over Play must not take its press.
        auto& hidden = box(popup_canvas, "HiddenPopup", {200, 400}, {400, 300});
        hidden.set_active(false);
        // A locked button over Cars blocks it; a panel background over Shop blocks it.
        button(popup_canvas, "Locked", {400, 400}, {40, 40}).interactable = false;
        box(popup_canvas, "Backdrop", {600, 400}, {40, 40});
        // An image that asks not to be a raycast target lets presses through to Settings.
        box(popup_canvas, "Glow", {800, 400}, {40, 40}).get_component<Image>()->raycast_target = false;
        // A raycast text on Share is part of the button.
        auto& label = engine.create_object("Label", &share->object());
        label.add_component<Text>().raycast_target = true;
    }
    Button *play, *cars, *shop, *settings, *share;
};

TEST_F(HitTests, PressReachesTheTopmostInteractableElement) {
    struct Case {
        Vec2 at;
        const char* hit;    // topmost raycast target, "" for none
        const char* reach;  // what the press reaches, "" for nothing
    };
    const Case cases[] = {
        {{200, 400}, "Play", "Play"},           // inactive panel above does not count
        {{400, 400}, "Locked", ""},             // locked button on top blocks
        {{430, 400}, "Cars", "Cars"},           // beside the locked button
        {{600, 400}, "Backdrop", ""},           // a panel background blocks
        {{800, 400}, "Settings", "Settings"},   // non-raycast image lets it through
        {{1000, 400}, "Label", "Share"},        // a label reaches its button
        {{640, 200}, "UpperOk", "UpperOk"},     // overlapping panels: the later sibling
        {{50, 50}, "", ""},
    };
    for (const Case& c : cases) {
        const PressTarget t = ui.pick(engine, px(c.at));
        EXPECT_EQ(t.hit ? t.hit->name() : "", c.hit) << c.at.x << "," << c.at.y;
        Selectable* r = ui.press_target(engine, px(c.at));
        EXPECT_EQ(r ? r->object().name() : "", c.reach) << c.at.x << "," << c.at.y;
    }
}

TEST_F(UiScene, AClickNeedsPressAndReleaseOnTheSameInteractableButton) {
    auto& root = canvas("Menu");
    auto& a = button(root, "A", {200, 200});
    auto& b = button(root, "B", {400, 200});
    int a_clicks = 0, b_clicks = 0;
    a.on_click.add([&] { ++a_clicks; });
    b.on_click.add([&] { ++b_clicks; });

    tap({200, 200});
    EXPECT_EQ(a_clicks, 1);

    // Press on A, slide to B, release: nobody clicks.
    ui.update(engine, {px({200, 200}), true, true, false}, {});
    EXPECT_TRUE(a.pressed());
    ui.update(engine, {px({400, 200}), false, true, false}, {});
    ui.update(engine, {px({400, 200}), false, false, true}, {});
    EXPECT_EQ(a_clicks, 1);
    EXPECT_EQ(b_clicks, 0);

    // Locked while held: the release does nothing.
    ui.update(engine, {px({400, 200}), true, true, false}, {});
    b.interactable = false;
    ui.update(engine, {px({400, 200}), false, false, true}, {});
    EXPECT_EQ(b_clicks, 0);
    EXPECT_EQ(b.target()->tint, b.disabled_colour);

    // Through the frame: fed input is dispatched in the input step, once.
    engine.add_subsystem(ui);
    ui.feed({px({200, 200}), true, true, true}, {});
    engine.run_headless_frame();
    engine.run_headless_frame();
    EXPECT_EQ(a_clicks, 2);
    engine.remove_subsystem(ui);
}

TEST_F(UiScene, DraggingASliderFollowsThePointerAndClampsAtTheEnds) {
    auto& root = canvas("Settings");
    auto& s = box(root, "Volume", {640, 360}, {400, 40}).add_component<Slider>();
    std::vector<float> seen;
    s.on_value_changed.add_value_handler([&](const MethodArg& v) { seen.push_back(std::get<float>(v)); });

    ui.update(engine, {px({540, 360}), true, true, false}, {});  // a quarter along
    EXPECT_FLOAT_EQ(s.value(), 0.25f);
    ui.update(engine, {px({900, 300}), false, true, false}, {});  // past the end, off the slider
    EXPECT_FLOAT_EQ(s.value(), 1.0f);
    ui.update(engine, {px({900, 300}), false, false, true}, {});
    ui.update(engine, {px({440, 360}), false, false, false}, {});  // not held: no drag
    EXPECT_EQ(seen, (std::vector<float>{0.25f, 1.0f}));
}

// A 2x3 grid of level buttons, 3 across and 2 down.
class Grid : public UiScene {
protected:
    static constexpr const char* k_names[] = {"L0", "L1", "L2", "L3", "L4", "L5"};
    void SetUp() override {
        UiScene::SetUp();
        auto& root = canvas("Levels");
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < 3; ++col) {
                const std::string name = k_names[row * 3 + col];
                cells.push_back(&button(root, name, {300.0f + 250.0f * col, 500.0f - 200.0f * row}));
                cells.back()->on_click.add([this, name] { clicked.push_back(name); });
            }
    }
    std::string focus() const { return ui.focused() ? ui.focused()->object().name() : ""; }
    std::vector<Button*> cells;
    std::vector<std::string> clicked;
};

TEST_F(Grid, ArrowsVisitEveryButtonAndEnterPressesTheFocusedOne) {
    nav({.right = true});  // the first key only shows the focus, at the top-left
    EXPECT_EQ(focus(), "L0");
    std::set<std::string> visited{focus()};
    const NavFrame route[] = {{.right = true}, {.right = true}, {.down = true}, {.left = true}, {.left = true},
                              {.up = true}};
    const char* expected[] = {"L1", "L2", "L5", "L4", "L3", "L0"};
    for (size_t i = 0; i < std::size(route); ++i) {
        nav(route[i]);
        EXPECT_EQ(focus(), expected[i]) << "step " << i;
        visited.insert(focus());
    }
    EXPECT_EQ(visited.size(), 6u);

    nav({.left = true});  // at the edge: stays
    EXPECT_EQ(focus(), "L0");
    nav({.down = true});
    nav({.submit = true});
    EXPECT_EQ(clicked, (std::vector<std::string>{"L3"}));
    EXPECT_TRUE(cells[3]->has_focus());
}

TEST_F(Grid, AMenuCanvasShowsItsFocusFromTheFirstFrameUntilThePointerIsUsed) {
    // Without the flag (an in-play canvas) nothing is focused until a key asks for it.
    ui.update(engine, {}, {});
    EXPECT_EQ(focus(), "");

    engine.find_by_name("Levels")->get_component<Canvas>()->focus_on_show = true;
    ui.update(engine, {}, {});
    EXPECT_EQ(focus(), "L0");
    nav({.right = true});  // the first key already moves
    EXPECT_EQ(focus(), "L1");

    // A tap takes the highlight away and it stays away until a key or the pad is used again.
    tap({800, 500});
    ui.update(engine, {}, {});
    EXPECT_EQ(focus(), "");
    EXPECT_EQ(clicked, (std::vector<std::string>{"L2"}));
    nav({.down = true});
    EXPECT_EQ(focus(), "L0");
}

TEST_F(Grid, AButtonMarkedToTakeTheFocusFirstBeatsTheTopLeftOne) {
    // A screen whose top-left element is its back button starts on its main action instead.
    cells[4]->focus_first = true;
    nav({.up = true});
    EXPECT_EQ(focus(), "L4");
    // Locked, it cannot take the focus: the top-left one does.
    ui.set_focus(nullptr);
    cells[4]->interactable = false;
    nav({.up = true});
    EXPECT_EQ(focus(), "L0");
}

TEST_F(Grid, NavigationSkipsLockedButtonsAndStaysOnTheTopmostCanvas) {
    cells[1]->interactable = false;
    nav({.right = true});
    nav({.right = true});
    EXPECT_EQ(focus(), "L2");

    // A popup canvas with a button of its own takes the focus away from the grid.
    auto& popup = canvas("Popup", 10);
    button(popup, "Ok", {640, 100});
    nav({.left = true});
    EXPECT_EQ(focus(), "Ok");
    nav({.up = true});
    EXPECT_EQ(focus(), "Ok");
    popup.set_active(false);
    nav({.down = true});
    EXPECT_EQ(focus(), "L0");
}

TEST_F(Grid, ArrowsAlongAFocusedSliderStepItAndAcrossItMoveOn) {
    auto& root = *engine.find_by_name("Levels");
    auto& s = box(root, "Volume", {550, 100}, {300, 30}).add_component<Slider>();
    s.set_value(0.5f);
    ui.set_focus(&s);
    nav({.right = true});
    EXPECT_FLOAT_EQ(s.value(), 0.6f);
    nav({.left = true});
    nav({.left = true});
    EXPECT_FLOAT_EQ(s.value(), 0.4f);
    nav({.up = true});
    EXPECT_EQ(focus(), "L4");
}

TEST_F(UiScene, BackGoesToTheTopmostShowingPanelWithABackAction) {
    auto& menu = canvas("Menu");
    auto& popups = canvas("Popups", 1);
    std::vector<std::string> backs;
    auto panel = [&](Object& parent, const std::string& name) -> Object& {
        auto& o = engine.create_object(name, &parent);
        o.add_component<BackAction>().on_back.add([&backs, name] { backs.push_back(name); });
        return o;
    };
    panel(menu, "CarScreen");
    auto& settings = panel(menu, "SettingsScreen");
    auto& quit = panel(popups, "QuitPopup");
    ui.on_back().add([&] { backs.push_back("system"); });

    nav({.back = true});
    quit.set_active(false);
    nav({.back = true});
    settings.set_active(false);
    nav({.back = true});
    menu.set_active(false);
    nav({.back = true});
    EXPECT_EQ(backs, (std::vector<std::string>{"QuitPopup", "SettingsScreen", "CarScreen", "system"}));
}

}  // namespace
