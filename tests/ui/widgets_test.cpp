// Image fills, slider values and the handlers that content binds to buttons and sliders.
#include <cmath>
#include <limits>

#include "engine/ui/ui_state.h"
#include "tests/ui/ui_fixture.h"

using namespace engine;
using namespace engine::ui;
using uitest::Recorder;
using uitest::UiScene;

namespace {

// Checks the values images and sliders hold, the handlers attached to buttons and sliders, and the
// lists that report UI state. Values arrive in two ways: through setters, as game code writes
// them, and through read_field, which fills a reflected field from JSON as the content loader
// does. Handlers likewise come from JSON, resolved by object path and method name, or from lambdas
// added at run time. Recorder stands at the receiving end and keeps its calls in order, so the
// tests can compare both the arguments and the sequence.
TEST_F(UiScene, FillAmountStaysWithinZeroAndOneHoweverItIsWritten) {
    auto& img = engine.create_object("Bar").add_component<Image>();
    struct Case {
        float in, out;
    };
    // NaN needs its own rule, as ordinary comparisons with it are false and a simple clamp can let
    // it through; here it becomes 0.
    const Case cases[] = {{-0.5f, 0.0f}, {0.0f, 0.0f}, {0.25f, 0.25f}, {1.0f, 1.0f}, {1.7f, 1.0f},
                          {std::numeric_limits<float>::quiet_NaN(), 0.0f},
                          {std::numeric_limits<float>::infinity(), 1.0f}};
    for (const Case& c : cases) {
        img.set_fill_amount(c.in);
        // Exact equality also catches a NaN result, because NaN is not equal to anything.
        EXPECT_EQ(img.fill_amount(), c.out) << c.in;
    }
    // Content and clones write the field directly; the value still reads clamped.
    read_field(img, "fill_amount", 3.0);
    EXPECT_EQ(img.fill_amount(), 1.0f);
    // A JSON integer this time, which a float field has to accept as well.
    read_field(img, "fill_amount", -2);
    EXPECT_EQ(img.fill_amount(), 0.0f);
}

TEST_F(UiScene, SliderValueIsClampedToItsRangeOnEveryWrite) {
    struct Case {
        float min, max;
        bool whole;
        float in, out;
    };
    // Rounding must not leave the range: in 0.2..0.8 the value 0.5 could only round to 0 or 1,
    // both outside, so it stays 0.5. With min 1 and max 0 the limits swap roles, so 2 becomes 1
    // and 0.3 is kept.
    const Case cases[] = {
        {0, 1, false, 0.5f, 0.5f}, {0, 1, false, -1, 0},     {0, 1, false, 2, 1},
        {0, 10, true, 3.4f, 3},    {0, 10, true, 3.6f, 4},   {0, 10, true, 12, 10},
        {-5, 5, true, -7.2f, -5},  {1, 0, false, 0.3f, 0.3f}, {1, 0, false, 2, 1},  // reversed range
        {0.2f, 0.8f, true, 0.5f, 0.5f},                                           // no whole number inside
        {3, 3, false, 7, 3},
    };
    auto& s = engine.create_object("Volume").add_component<Slider>();
    for (const Case& c : cases) {
        // The same slider serves every row, so the whole range is rewritten before the value.
        s.min_value = c.min;
        s.max_value = c.max;
        s.whole_numbers = c.whole;
        s.set_value(c.in);
        EXPECT_FLOAT_EQ(s.value(), c.out) << c.min << ".." << c.max << (c.whole ? " whole " : " ") << c.in;
    }
    const float before = s.value();
    // The last row left the value at 3. A NaN write is ignored and keeps it, unlike the fill
    // amount, where NaN turns into 0.
    s.set_value(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(s.value(), before);
}

TEST_F(UiScene, SliderFieldsFromContentInAnyOrderStillGiveAValueInRange) {
    auto& s = engine.create_object("Health").add_component<Slider>();
    // The loader sets fields in the file's key order: here the value lands before the range.
    read_field(s, "value", 150.0);
    // The raw 150 has to survive until the range is known. Clamped on arrival to the default
    // maximum of 1, it would still be 1 after this line instead of 100.
    read_field(s, "max_value", 100.0);
    read_field(s, "whole_numbers", true);
    EXPECT_EQ(s.value(), 100.0f);
    EXPECT_EQ(s.normalized_value(), 1.0f);
}

TEST_F(UiScene, ClickHandlersBoundInContentFireWithTheirArgumentAndRunTimeHandlersToo) {
    auto& root = canvas("Menu");
    auto& rec = engine.create_object("Controller").add_component<Recorder>();
    auto& b = button(root, "Level3", {100, 100});
    // Both listeners are found by absolute path. The first carries a fixed argument, and the
    // second also names the component that owns the method.
    read_field(b, "on_click", Json::parse(R"([
        {"object": "/Controller", "method": "got_int", "arg": 3},
        {"object": "/Controller", "component": "Recorder", "method": "clicked"}])"));
    int runtime = 0;
    // Added after the content handlers and fired along with them, so neither kind replaces the
    // other.
    b.on_click.add([&] { ++runtime; });

    EXPECT_TRUE(b.click());
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"int 3", "clicked"}));
    EXPECT_EQ(runtime, 1);

    // Scenarios click by method name; a locked button runs nothing.
    b.interactable = false;
    // The call through reflection takes the same path as a direct click, so the lock holds there
    // too; the unchanged counts below show it.
    engine.types().find("Button")->find_method("click")->invoke(b, {});
    EXPECT_FALSE(b.click());
    EXPECT_EQ(rec.calls.size(), 2u);
    EXPECT_EQ(runtime, 1);
}

TEST_F(UiScene, SliderChangeHandlersGetTheNewValue) {
    auto& rec = engine.create_object("Menu").add_component<Recorder>();
    auto& s = engine.create_object("Volume").add_component<Slider>();
    // A listener without "arg" on a method that takes one is dynamic: it gets the raised value.
    read_field(s, "on_value_changed", Json::parse(R"([{"object": "/Menu", "method": "got_float"}])"));
    std::vector<float> seen;
    // The raised value comes as a variant, and std::get throws if it holds anything but a float.
    s.on_value_changed.add_value_handler([&](const MethodArg& v) { seen.push_back(std::get<float>(v)); });

    s.set_value(0.25f);
    s.set_value(0.25f);  // unchanged: no event
    s.set_value(4.0f);   // handlers see the clamped value
    // The value changes to 0.5 but no handler runs, so both lists below end with the clamped 1.
    s.set_value_without_notify(0.5f);
    EXPECT_EQ(seen, (std::vector<float>{0.25f, 1.0f}));
    // The six decimals come from std::to_string in Recorder::got_float.
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"float 0.250000", "float 1.000000"}));
    EXPECT_EQ(s.value(), 0.5f);
}

TEST_F(UiScene, ContentErrorsNameWhatIsWrong) {
    auto& b = engine.create_object("Buy").add_component<Button>();
    engine.create_object("Shop").add_component<Recorder>();
    auto& img = b.object().add_component<Image>();
    struct Case {
        Component* c;
        const char* field;
        const char* json;
        const char* message;
    };
    const Case cases[] = {
        {&b, "on_click", R"([{"object": "/Shop", "method": "Purchase"}])", "no method \"Purchase\""},
        {&b, "on_click", R"([{"object": "/Nowhere", "method": "clicked"}])", "no object at \"/Nowhere\""},
        {&img, "sprite", R"("coins")", "unknown value \"coins\""},
        {&img, "fill_method", R"("diagonal")", "one of: none, horizontal, vertical, radial"},
    };
    for (const Case& c : cases) {
        try {
            read_field(*c.c, c.field, Json::parse(c.json));
            // Reached only when the read raised no error, which means bad content was accepted.
            ADD_FAILURE() << c.field << " accepted " << c.json;
        } catch (const FieldError& e) {
            // Only a part of the message is compared, so the wording around it may change.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    read_field(img, "sprite", "coin");
    EXPECT_EQ(img.sprite, Sprite::coin);
    // The setter reports an unknown name by returning false instead of throwing, and keeps the
    // current sprite.
    EXPECT_FALSE(img.set_sprite("coins"));
    EXPECT_EQ(img.sprite, Sprite::coin);
}

TEST_F(UiScene, SliderFillAndHandleFollowTheValue) {
    auto& root = canvas("Hud");
    auto& bar = box(root, "Health", {640, 360}, {200, 20});
    auto& s = bar.add_component<Slider>();
    auto& fill = box(bar, "Fill", {0, 0}, {0, 0});
    auto& handle = box(bar, "Handle", {0, 0}, {10, 0});
    // Both parts are children of the bar, so their anchors are fractions of its length and moving
    // an anchor is enough to follow the value.
    s.fill_rect = &fill;
    s.handle_rect = &handle;
    s.min_value = 0;
    s.max_value = 100;
    s.set_value(25);
    // 25 in a range of 0..100 is 0.25, which a float holds exactly, so plain equality works.
    EXPECT_EQ(fill.get_component<Rect>()->anchor_max.x, 0.25f);
    EXPECT_EQ(handle.get_component<Rect>()->anchor_min.x, 0.25f);
    s.direction = SliderDirection::right_to_left;
    s.set_value(75);
    // Filling from the right, 75 of 100 covers the last three quarters: the left anchor is 1 -
    // 0.75 = 0.25 and the right one stays at 1.
    EXPECT_EQ(fill.get_component<Rect>()->anchor_min.x, 0.25f);
    EXPECT_EQ(fill.get_component<Rect>()->anchor_max.x, 1.0f);
}

TEST_F(UiScene, StateListsShowActiveUiByPath) {
    auto& root = canvas("Hud");
    auto& coins = engine.create_object("Coins", &root).add_component<Text>();
    coins.text = "5000";
    auto& bar = *box(root, "Loading", {0, 0}, {10, 10}).get_component<Image>();
    bar.fill_method = FillMethod::horizontal;
    bar.set_fill_amount(0.5f);
    box(root, "Backdrop", {0, 0}, {10, 10});  // a plain image: no fill to report
    auto& b = button(root, "Next", {0, 0});
    b.interactable = false;
    engine.create_object("Volume", &root).add_component<Slider>().set_value(0.75f);
    auto& pause = engine.create_object("Pause", &root);
    pause.add_component<Text>().text = "Paused";
    // An inactive object drops out of the lists, so "Paused" must not appear and the text count
    // below stays at 1.
    pause.set_active(false);

    EXPECT_EQ(list_texts(engine), (PathValues<std::string>{{"/Hud/Coins", "5000"}}));
    EXPECT_EQ(list_fill_amounts(engine), (PathValues<float>{{"/Hud/Loading", 0.5f}}));
    // The flag is whether the button can be pressed, so a locked button is listed with false
    // rather than left out.
    EXPECT_EQ(list_button_flags(engine), (PathValues<bool>{{"/Hud/Next", false}}));
    const Json j = ui_state_json(engine);
    EXPECT_EQ(j["sliders"]["/Hud/Volume"], 0.75f);
    EXPECT_EQ(j["texts"].size(), 1u);
}

}  // namespace
