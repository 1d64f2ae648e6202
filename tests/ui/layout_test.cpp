// Canvas scaling, anchored layout at several screen sizes, and the draw order of UI elements.
#include <cmath>

#include "engine/ui/reserved_edges.h"
#include "engine/ui/ui_layout.h"
#include "tests/ui/ui_fixture.h"

using namespace engine;
using namespace engine::ui;
using uitest::UiScene;

namespace {

// Checks how canvas units become screen pixels and in what order elements are drawn. The first
// test asks a bare Canvas for its scale; the others build a small object tree with the UiScene
// helpers, hand it with a screen size to UiLayout::build, and look up boxes and ranks by object.
// Boxes from find() are in canvas units with y up, while screen_box() gives pixels with y down, so
// the two differ in vertical direction as well as in scale.
TEST(CanvasScale, FollowsTheScreenBlendingWidthAndHeight) {
    struct Case {
        Vec2 screen;
        float match;
        float scale;
    };
    // At match 0.5 the scale is the geometric mean of width / 1280 and height / 720. For 720x1280
    // that is sqrt(0.5625 * 1.778) = 1, where a plain average would give about 1.17.
    const Case cases[] = {
        {{1280, 720}, 0.5f, 1.0f},
        {{1920, 1080}, 0.5f, 1.5f},
        {{720, 1280}, 0.5f, 1.0f},               // portrait: width halves as much as height grows
        {{2560, 720}, 0.5f, std::sqrt(2.0f)},    // ultra-wide: half way in log space
        {{2560, 720}, 0.0f, 2.0f},               // match width only
        {{2560, 720}, 1.0f, 1.0f},               // match height only
        {{0, 0}, 0.5f, 1.0f},                    // minimised window: no inf or NaN
    };
    for (const Case& c : cases) {
        Canvas canvas;
        canvas.match_width_or_height = c.match;
        // A NaN or infinite scale fails here too, because its difference from the expected value
        // is never within the tolerance.
        EXPECT_NEAR(canvas.scale_for(c.screen), c.scale, 1e-4f) << c.screen.x << "x" << c.screen.y << " match " << c.match;
    }
}

TEST_F(UiScene, CornerElementsStickToTheirCornersAtEveryScreenSize) {
    auto& hud = canvas("Hud");
    // Top-right coin counter 20 units in from both edges, bottom-left pedal 10 units in.
    auto& coins = engine.create_object("Coins", &hud);
    auto& cr = coins.add_component<Rect>();
    // With anchor and pivot on the same corner, anchored_position is the offset between the
    // parent's corner and the element's own, so negative values move it inwards from the top
    // right.
    cr.anchor_min = cr.anchor_max = cr.pivot = Vec2(1.0f);
    cr.anchored_position = {-20.0f, -20.0f};
    cr.size = {100.0f, 50.0f};
    auto& pedal = engine.create_object("Pedal", &hud);
    auto& pr = pedal.add_component<Rect>();
    pr.anchor_min = pr.anchor_max = pr.pivot = Vec2(0.0f);
    pr.anchored_position = {10.0f, 10.0f};
    pr.size = {80.0f, 120.0f};

    struct Case {
        Vec2 screen;
        float scale;
    };
    // At 1920x1080 the margins grow with the scale: the coin box ends at x = 1920 - 30 = 1890 and
    // is 150 pixels wide.
    for (const Case& c : {Case{{1280, 720}, 1.0f}, Case{{1920, 1080}, 1.5f}, Case{{720, 1280}, 1.0f}}) {
        SCOPED_TRACE(testing::Message() << c.screen.x << "x" << c.screen.y);
        const UiLayout layout = UiLayout::build(engine, c.screen);
        const UiBox coin_px = layout.screen_box(*layout.find(coins));
        EXPECT_NEAR(coin_px.max.x, c.screen.x - 20.0f * c.scale, 1e-3f);
        // Pixel y runs downwards, so the top margin shows up in min.y, and the pedal's bottom
        // margin in max.y.
        EXPECT_NEAR(coin_px.min.y, 20.0f * c.scale, 1e-3f);
        EXPECT_NEAR(coin_px.size().x, 100.0f * c.scale, 1e-3f);
        EXPECT_NEAR(coin_px.size().y, 50.0f * c.scale, 1e-3f);
        const UiBox pedal_px = layout.screen_box(*layout.find(pedal));
        EXPECT_NEAR(pedal_px.min.x, 10.0f * c.scale, 1e-3f);
        EXPECT_NEAR(pedal_px.max.y, c.screen.y - 10.0f * c.scale, 1e-3f);
        EXPECT_NEAR(pedal_px.size().y, 120.0f * c.scale, 1e-3f);
    }
}

TEST_F(UiScene, StretchedRectsInsetFromTheParentAndObjectsWithoutRectFillIt) {
    auto& root = canvas("Menu");
    auto& panel = engine.create_object("Panel", &root);
    auto& r = panel.add_component<Rect>();
    r.anchor_min = Vec2(0.0f);
    r.anchor_max = Vec2(1.0f);
    // Between spread anchors, size is added to the parent's extent: 1280 - 40 = 1240 wide and 720
    // - 20 = 700 high, shared evenly between opposite sides.
    r.size = {-40.0f, -20.0f};  // 20 in from the sides, 10 from top and bottom
    auto& plain = engine.create_object("Plain", &panel);
    auto& bar = engine.create_object("Bar", &plain);
    auto& br = bar.add_component<Rect>();
    br.anchor_min = {0.0f, 0.0f};
    // Half of Panel's 1240 units is 620, so Bar runs from x = 20 to 640. It gets Panel's extent
    // through Plain, which has no Rect of its own.
    br.anchor_max = {0.5f, 0.0f};
    br.pivot = {0.0f, 0.0f};
    br.size = {0.0f, 30.0f};

    const UiLayout layout = UiLayout::build(engine, {1920, 1080});  // canvas is 1280x720 units
    const UiBox p = layout.find(panel)->box;
    EXPECT_EQ(p.min, Vec2(20.0f, 10.0f));
    EXPECT_EQ(p.max, Vec2(1260.0f, 710.0f));
    EXPECT_EQ(layout.find(plain)->box.min, p.min);
    EXPECT_EQ(layout.find(plain)->box.max, p.max);
    const UiBox b = layout.find(bar)->box;
    EXPECT_EQ(b.min, Vec2(20.0f, 10.0f));
    EXPECT_EQ(b.max, Vec2(640.0f, 40.0f));
}

TEST_F(UiScene, DrawOrderIsCanvasSortOrderThenParentsBeforeChildrenThenSiblingOrder) {
    auto& top = canvas("Top", 5);
    auto& bottom = canvas("Bottom", -1);  // created later but drawn first
    auto& a = engine.create_object("A", &bottom);
    auto& a1 = engine.create_object("A1", &a);
    auto& b = engine.create_object("B", &bottom);
    auto& hidden = engine.create_object("Hidden", &bottom);
    hidden.set_active(false);
    auto& t = engine.create_object("T", &top);
    auto& off = canvas("Disabled", 9);
    // The highest sort order would put this canvas last, but a disabled Canvas component keeps its
    // object out of the list although the object itself is active.
    off.get_component<Canvas>()->set_enabled(false);

    const UiLayout layout = UiLayout::build(engine, {1280, 720});
    std::vector<std::string> order;
    for (const UiElement& e : layout.elements()) order.push_back(e.object->name());
    EXPECT_EQ(order, (std::vector<std::string>{"Bottom", "A", "A1", "B", "Top", "T"}));
    EXPECT_LT(layout.rank(a1), layout.rank(b));
    // Ranks run on across canvases, so elements of different canvases can be compared directly.
    EXPECT_LT(layout.rank(b), layout.rank(t));
    // An inactive object is not laid out, and its rank of -1 says so.
    EXPECT_EQ(layout.rank(hidden), -1);
}

}  // namespace

namespace {

// A banner keeps a strip of the screen: a canvas lays its screens out between the strips, so a
// screen's bottom row sits above a bottom banner and its title below a top one; a canvas that
// opts out, and one squeezed by strips larger than half the screen, keep their sense.
TEST_F(UiScene, ScreensLayThemselvesOutBetweenTheStripsTheBannersKeep) {
    ReservedEdges edges;
    engine.set_service<ReservedEdges>(&edges);
    auto& menu = canvas("Menu");
    auto& row = engine.create_object("BottomRow", &menu);
    auto& rr = row.add_component<Rect>();
    rr.anchor_min = rr.anchor_max = {0.5f, 0.0f};
    rr.pivot = {0.5f, 0.0f};
    rr.size = {200.0f, 60.0f};
    auto& title = engine.create_object("Title", &menu);
    auto& tr = title.add_component<Rect>();
    tr.anchor_min = tr.anchor_max = {0.5f, 1.0f};
    tr.pivot = {0.5f, 1.0f};
    tr.size = {400.0f, 70.0f};

    struct Case {
        float top, bottom;
        bool keep_clear;
        float row_bottom_px, title_top_px;  // screen pixels, y down, on 1920x1080 (scale 1.5)
    };
    const Case cases[] = {
        {0, 0, true, 1080, 0},
        {0, 180, true, 900, 0},       // an adaptive banner at the bottom
        {150, 0, true, 1080, 150},    // a small one at the top
        {0, 180, false, 1080, 0},     // a canvas that draws under banners on purpose
        {900, 900, true, 540, 540},   // never more than half the screen to each strip
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.top << "/" << c.bottom << (c.keep_clear ? "" : " opted out"));
        edges = {c.top, c.bottom};
        menu.get_component<Canvas>()->keep_clear_of_reserved_edges = c.keep_clear;
        const UiLayout layout = UiLayout::build(engine, {1920, 1080});
        EXPECT_NEAR(layout.screen_box(*layout.find(row)).max.y, c.row_bottom_px, 1e-3f);
        EXPECT_NEAR(layout.screen_box(*layout.find(title)).min.y, c.title_top_px, 1e-3f);
    }
    engine.set_service<ReservedEdges>(nullptr);
}

}  // namespace
