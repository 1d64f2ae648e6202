// Pins the frame order and object lifecycle that game code relies on.
#include <gtest/gtest.h>

#include "tests/core/trace_component.h"

using namespace engine;
using hrtest::Tracer;

namespace {

// Checks in which order the engine runs component hooks as objects are created, switched, cloned,
// deferred and destroyed, and that queries agree with that order. Tracer components write
// "label:hook" lines into one shared trace, reached through the global pointer that SetUp installs
// and TearDown clears. A typical test builds objects, clears the trace, performs one action or
// frame, and compares the lines that appeared. Creation order is the thread through most of it: it
// decides hook order within a pass and which match a query returns first.
class Lifecycle : public ::testing::Test {
protected:
    void SetUp() override {
        hrtest::g_trace = &trace;
        hrtest::register_test_types(engine.types());
    }
    void TearDown() override { hrtest::g_trace = nullptr; }

    // The batch holds the hooks back until this function returns, so the create hook already sees
    // the label, the active flag and the frame switch. With `frames` left false the trace shows no
    // physics, update or late lines, which keeps the expected lists short.
    Tracer& make(const std::string& label, Object* parent = nullptr, bool active = true, bool frames = false) {
        CreationBatch batch(engine);
        Object& o = engine.create_object(label, parent);
        o.set_active(active);
        auto& t = o.add_component<Tracer>();
        t.label = label;
        t.trace_frames = frames;
        return t;
    }

    // Declared before the engine and therefore destroyed after it. TearDown has cleared the global
    // pointer by then, so nothing is recorded while the engine goes away.
    hrtest::Trace trace;
    Engine engine;
};

TEST_F(Lifecycle, BatchRunsCreationAndEnableAfterAllFieldsThenStartsNextFrame) {
    {
        CreationBatch batch(engine);
        Object& a = engine.create_object("a");
        auto& ta = a.add_component<Tracer>();
        // Set after the component is added, yet the expected line reads "a:create": the hook has
        // to wait for the end of the batch to see this label.
        ta.label = "a";
        Object& b = engine.create_object("b", &a);
        auto& tb = b.add_component<Tracer>();
        tb.label = "b";
        Object& c = engine.create_object("c");
        c.set_active(false);
        c.add_component<Tracer>().label = "c";
        EXPECT_TRUE(trace.lines.empty()) << "no hook may run before the batch ends";
    }
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"a:create", "a:enable", "b:create", "b:enable"}));
    trace.lines.clear();
    engine.run_headless_frame();
    // Only the start lines appear, as these tracers leave frame tracing off; "c" is absent because
    // it is still inactive.
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"a:start", "b:start"}));

    // The inactive object gets its creation hooks when first activated.
    trace.lines.clear();
    // The second argument makes the search include inactive objects; without it "c" would not be
    // found and the call would go through a null pointer.
    engine.find_by_name("c", true)->set_active(true);
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"c:create", "c:enable"}));
}

TEST_F(Lifecycle, OneFrameRunsHooksInContractOrder) {
    make("x", nullptr, true, true);
    engine.run_headless_frame();  // 1/60 s: one physics step of 0.01 s, 0.0067 s carried over
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"x:create", "x:enable", "x:start", "x:physics", "x:update",
                                                      "x:late"}));
    trace.lines.clear();
    engine.run_headless_frame();  // 0.0233 s in the accumulator: two steps
    // No start line this time, since start runs once per component. After the two steps about
    // 0.0033 s stay in the accumulator.
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"x:physics", "x:physics", "x:update", "x:late"}));
}

TEST_F(Lifecycle, DeactivateDisablesDescendantsAndReactivateEnablesWithoutSecondCreate) {
    Tracer& p = make("p");
    make("k", &p.object());
    engine.run_headless_frame();
    trace.lines.clear();
    p.object().set_active(false);
    // The parent's hook runs before the child's, the reverse of the order used for destruction.
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"p:disable", "k:disable"}));
    EXPECT_EQ(engine.find_by_name("k"), nullptr) << "queries see active objects only";
    EXPECT_NE(engine.find_by_name("k", true), nullptr);
    trace.lines.clear();
    p.object().set_active(true);
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"p:enable", "k:enable"}));
}

TEST_F(Lifecycle, DisabledComponentSkipsFrameHooksAndIsNotStarted) {
    Tracer& t = make("d", nullptr, true, true);
    t.set_enabled(false);
    engine.run_headless_frame();
    // Creation had already enabled the component, so switching it off adds a disable line at once.
    // Start is not lost but waits for the first frame in which the component is enabled.
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"d:create", "d:enable", "d:disable"}));
    trace.lines.clear();
    t.set_enabled(true);
    engine.run_headless_frame();
    // Two physics steps although this is the component's first active frame: the accumulator
    // belongs to the engine and kept the 0.0067 s left over from the frame it sat out.
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"d:enable", "d:start", "d:physics", "d:physics", "d:update",
                                                      "d:late"}));
}

// An object cloned by a per-frame hook is created at once and started in the next frame.
class Spawner : public Component {
public:
    ObjectRef prefab;
    ObjectRef made;
    bool done = false;
    void on_update() override {
        if (done) return;
        // Makes the spawner clone once only; the test clears the flag when it wants the clone to
        // happen.
        done = true;
        if (hrtest::g_trace) hrtest::g_trace->add("spawned");
        made = &engine().clone(*prefab, Vec3(1, 2, 3), identity_quat());
    }
};

// Destroys its target in the middle of the frame.
class Killer : public Component {
public:
    ObjectRef target;
    void on_update() override {
        if (target) {
            engine().destroy(*target);
            // Written after destroy() has returned, so its place ahead of the disable and destroy
            // lines proves that those hooks do not run inside the call.
            if (hrtest::g_trace) hrtest::g_trace->add("destroy requested");
            // Without this the request would be repeated if the target were still readable in a
            // later frame.
            target = nullptr;
        }
    }
};

TEST_F(Lifecycle, CloneMidFrameAndDestroyMidFrame) {
    engine.types().add<Spawner>("Spawner").field("prefab", &Spawner::prefab);
    Tracer& proto = make("proto");
    Tracer& child = make("protochild", &proto.object());
    proto.object().set_active(false);
    Object& s = engine.create_object("spawner");
    auto& sp = s.add_component<Spawner>();
    sp.prefab = &proto.object();
    // Holds the spawner back during the set-up frame, in which the prototype and its child get
    // their own start out of the way.
    sp.done = true;
    proto.object().set_active(true);  // the clone copies the active flag
    engine.run_headless_frame();
    trace.lines.clear();
    (void)child;

    sp.done = false;
    engine.run_headless_frame();
    auto lines = trace.lines;
    // The checks below read five elements by index and iterator, so a shorter trace must end the
    // test here.
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], "spawned");
    // Creation hooks of the copy ran inside the clone call, start waits for the next frame.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.begin() + 5),
              (std::vector<std::string>{"proto:create", "proto:enable", "protochild:create", "protochild:enable"}));
    ASSERT_TRUE(sp.made);
    EXPECT_EQ(sp.made->name(), "proto(Clone)");
    EXPECT_EQ(sp.made->position(), Vec3(1, 2, 3));
    EXPECT_EQ(sp.made->child_count(), 1u);
    trace.lines.clear();
    engine.run_headless_frame();
    // The prototype started in the set-up frame, so these two lines can only come from the copy,
    // whose components carry the same labels.
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"proto:start", "protochild:start"}));

    // Destroy mid-frame: hooks run at the end of the frame, children first; the object takes part
    // in nothing after the call.
    Object& k = engine.create_object("killer");
    auto& killer = k.add_component<Killer>();
    killer.target = sp.made;
    // A separate reference is needed because the killer empties its own target, which would say
    // nothing about whether the object is gone.
    ObjectRef victim = sp.made;
    trace.lines.clear();
    engine.run_headless_frame();
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"destroy requested", "protochild:disable", "protochild:destroy",
                                                      "proto:disable", "proto:destroy"}));
    EXPECT_FALSE(victim) << "references read empty once the object is gone";
}

TEST_F(Lifecycle, QueriesFollowCreationOrderAndSkipInactive) {
    Tracer& a = make("a");
    a.object().set_tag("Playercar");
    Tracer& b = make("b");
    b.object().set_tag("Playercar");
    Tracer& c = make("c", nullptr, false);
    c.object().set_tag("Playercar");
    EXPECT_EQ(engine.find_by_tag("Playercar"), &a.object());
    // Two of the three tagged objects, as "c" is inactive.
    EXPECT_EQ(engine.find_all_by_tag("Playercar").size(), 2u);
    EXPECT_EQ(engine.find_components<Tracer>().size(), 2u);
    EXPECT_EQ(engine.find_components<Tracer>(true).size(), 3u);
    b.set_enabled(false);
    EXPECT_EQ(engine.find_components<Tracer>().size(), 2u) << "disabled components of active objects count";
    EXPECT_EQ(engine.find_by_path("/a"), &a.object());
    EXPECT_EQ(engine.find_by_path("/c"), &c.object()) << "paths include inactive objects";
}

// The indexes behind the queries follow renames, retags, destruction and content built later,
// which takes the place in creation order it would have had if built at once.
TEST_F(Lifecycle, QueriesByTagNameAndTypeFollowChangesAndContentBuiltLater) {
    Tracer& a = make("a");
    a.object().set_tag("car");
    Tracer& b = make("b");
    b.object().set_tag("car");
    a.object().set_tag("wreck");
    EXPECT_EQ(engine.find_by_tag("car"), &b.object());
    EXPECT_EQ(engine.find_by_tag("wreck"), &a.object());
    b.object().set_name("a");
    EXPECT_EQ(engine.find_by_name("a"), &a.object()) << "first in creation order";
    a.object().set_name("x");
    EXPECT_EQ(engine.find_by_name("a"), &b.object());
    // Both objects made so far carry a tag of their own, so nothing is left under the default one.
    EXPECT_EQ(engine.find_by_tag("Untagged"), nullptr);

    Object& part = engine.create_object("part");
    part.set_active(false);
    // The callback is stored and not run here. The root has to be inactive already, because
    // activating it is what triggers the build below.
    engine.defer_content(part, [](Object& root) {
        CreationBatch batch(root.engine());
        Object& inner = root.engine().create_object("inner", &root);
        inner.set_tag("car");
        inner.add_component<Tracer>().label = "inner";
    });
    Tracer& late = make("late");
    late.object().set_tag("car");
    // Listing the children does not trigger the build, and neither does the search by name that
    // follows.
    EXPECT_TRUE(part.children().empty());
    EXPECT_EQ(engine.find_by_name("inner", true), nullptr) << "not built yet";
    trace.lines.clear();
    part.set_active(true);
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"inner:create", "inner:enable"}));
    engine.destroy(b.object());
    // "b" was destroyed just above and drops out of queries before the frame ends. The next car is
    // "inner": it takes its place from "part", which was created before "late".
    EXPECT_EQ(engine.find_by_tag("car")->name(), "inner") << "built later, made before \"late\"";
    const auto types = engine.find_components_by_type_name("Tracer");
    ASSERT_EQ(types.size(), 3u) << "a destroyed object takes part in nothing";
    EXPECT_EQ(types[1]->object().name(), "inner");
    EXPECT_EQ(engine.find_components<Tracer>()[1]->label, "inner");
    engine.run_headless_frame();
    // Only "b" still had this name after the renames, and it is gone.
    EXPECT_EQ(engine.find_by_name("a"), nullptr);
    EXPECT_EQ(engine.find_all_by_tag("car").size(), 2u);
    // "part" never received a tag and is active by now, so it is the object found under the
    // default tag, which matched nothing earlier.
    EXPECT_EQ(engine.find_by_tag("Untagged"), &part);
    trace.lines.clear();
    engine.run_headless_frame();
    EXPECT_EQ(trace.with("inner:start").size(), 0u) << "started in the frame before";
}

// A reference taken before its part was built builds it when read, and reads empty once the part
// is gone unbuilt.
TEST_F(Lifecycle, ReferencesIntoContentNotBuiltYetWaitForIt) {
    // Makes an inactive root whose "SpawnPoint" child exists only as a stored callback. Two such
    // roots let the test read one reference and leave the other unread until its root is
    // destroyed.
    auto deferred = [&](const std::string& name) -> Object& {
        Object& root = engine.create_object(name);
        root.set_active(false);
        engine.defer_content(root, [](Object& r) {
            CreationBatch batch(r.engine());
            r.engine().create_object("SpawnPoint", &r).set_local_position({1.0f, 2.0f, 3.0f});
        });
        return root;
    };
    Object& one = deferred("one");
    Object& two = deferred("two");
    const ObjectRef spawn = ObjectRef::from_life(engine.reference_into(one, "SpawnPoint", "test"));
    const ObjectRef gone = ObjectRef::from_life(engine.reference_into(two, "SpawnPoint", "test"));
    // Taking the references has built nothing yet.
    EXPECT_TRUE(one.content_deferred());
    // This check is itself the read that builds the content, so its place between the two
    // content_deferred() checks matters.
    ASSERT_TRUE(spawn);
    EXPECT_FALSE(one.content_deferred());
    EXPECT_EQ(spawn.get(), one.find_child("SpawnPoint"));
    EXPECT_FALSE(one.active_self()) << "a read builds the part, it does not activate it";
    engine.destroy(two);
    engine.run_headless_frame();
    // The root was destroyed unbuilt, so this first read has nothing to build and yields an empty
    // reference.
    EXPECT_FALSE(gone);
    engine.destroy(one);
    engine.run_headless_frame();
    EXPECT_FALSE(spawn) << "the object took over the reference's life";
}

TEST_F(Lifecycle, ReparentKeepsWorldPose) {
    Object& p = engine.create_object("p");
    p.set_position(Vec3(10, 0, 0));
    p.set_euler(Vec3(0, 90, 0));
    p.set_local_scale(Vec3(2));
    Object& c = engine.create_object("c");
    c.set_position(Vec3(1, 2, 3));
    c.set_euler(Vec3(0, 45, 0));
    // The child's local values are recalculated so that its world pose stays put. Under a parent
    // scaled by 2 its local scale has to become 0.5.
    c.set_parent(&p);
    EXPECT_NEAR(glm::distance(c.position(), Vec3(1, 2, 3)), 0.0f, 1e-4f);
    EXPECT_NEAR(angle_between(c.rotation(), quat_from_euler_deg(Vec3(0, 45, 0))), 0.0f, 0.05f);
    p.set_position(Vec3(20, 0, 0));
    // The parent moved from x = 10 to x = 20 and carries the child along, from 1 to 11.
    EXPECT_NEAR(c.position().x, 11.0f, 1e-4f);
    c.detach();
    EXPECT_EQ(c.parent(), nullptr);
    EXPECT_NEAR(c.position().x, 11.0f, 1e-4f);
    // The world scale was 2 * 0.5 = 1 under the parent, and detaching must keep that and not the
    // local 0.5.
    EXPECT_NEAR(c.lossy_scale().x, 1.0f, 1e-4f);
}

TEST_F(Lifecycle, EulerRoundTripsAndLookRotationFacesTarget) {
    const Vec3 cases[] = {{0, 0, 0}, {30, 45, 60}, {10, 200, 350}, {-20, 90, 5}};
    for (const Vec3& e : cases) {
        const Quat q = quat_from_euler_deg(e);
        // Rotations are compared, not angles, because several angle triples describe one rotation:
        // -20 degrees may come back as 340.
        const Quat back = quat_from_euler_deg(euler_deg_from_quat(q));
        EXPECT_NEAR(angle_between(q, back), 0.0f, 0.05f) << e.x << "," << e.y << "," << e.z;
    }
    const Quat yaw90 = quat_from_euler_deg(Vec3(0, 90, 0));
    EXPECT_NEAR(glm::distance(yaw90 * k_forward, Vec3(1, 0, 0)), 0.0f, 1e-5f);
    // The direction has length 5 on purpose: the result must still be a pure rotation that turns
    // forward into a unit vector.
    const Quat look = look_rotation(Vec3(0, 0, -5));
    EXPECT_NEAR(glm::distance(look * k_forward, Vec3(0, 0, -1)), 0.0f, 1e-5f);
}

TEST_F(Lifecycle, ThrowingHookIsLoggedAndTheFrameGoesOn) {
    struct Thrower : Component {
        void on_update() override { throw std::runtime_error("boom"); }
    };
    // Created before "ok", so its exception is thrown earlier in the same update pass that must
    // still reach "ok".
    engine.create_object("bad").add_component<Thrower>();
    Tracer& t = make("ok", nullptr, true, true);
    engine.run_headless_frame();
    EXPECT_EQ(trace.count("ok:update"), 1u);
    (void)t;
}

}  // namespace

namespace {

// Enables or activates another component's object from its own per-frame hook.
class Switcher : public Component {
public:
    Component* enable = nullptr;
    Object* activate = nullptr;
    void on_update() override {
        if (hrtest::g_trace) hrtest::g_trace->add("switch");
        if (enable) enable->set_enabled(true);
        if (activate) activate->set_active(true);
        // Both requests are cleared after use, so each one acts in a single frame.
        enable = nullptr;
        activate = nullptr;
    }
};

// Only reacts to triggers: never walked by the per-frame passes.
class Quiet : public Component {};

}  // namespace

TEST_F(Lifecycle, PerFrameHooksKeepCreationOrderThroughActivationAndEnabling) {
    Tracer& a = make("a", nullptr, true, true);
    Tracer& b = make("b", nullptr, true, true);
    Tracer& c = make("c", nullptr, true, true);
    engine.run_headless_frame();
    // Leaving and coming back (object, then component) puts nobody at the end of the line.
    b.object().set_active(false);
    a.set_enabled(false);
    // A frame with both of them out, so that the passes really run without them before they
    // return.
    engine.run_headless_frame();
    // "b" returns before "a", the opposite of creation order, so appending returning components to
    // the end of a list would give the wrong sequence.
    b.object().set_active(true);
    a.set_enabled(true);
    trace.lines.clear();
    engine.run_headless_frame();
    EXPECT_EQ(trace.with("a:update").size() + trace.with("b:update").size() + trace.with("c:update").size(), 3u);
    std::vector<std::string> updates;
    for (const auto& l : trace.lines)
        if (l.find(":update") != std::string::npos) updates.push_back(l);
    EXPECT_EQ(updates, (std::vector<std::string>{"a:update", "b:update", "c:update"}));
    (void)c;
}

TEST_F(Lifecycle, EnabledDuringThePassRunsNowIfLaterInCreationOrderElseNextFrame) {
    // Creation order is early, switcher, late, hidden, and the whole test rests on it: "early" has
    // its turn before the switcher, the other two after it.
    Tracer& early = make("early", nullptr, true, true);
    Object& s = engine.create_object("switcher");
    auto& sw = s.add_component<Switcher>();
    Tracer& late = make("late", nullptr, true, true);
    Tracer& hidden = make("hidden", nullptr, false, true);
    // Gets "early" and "late" started, so that enabling them later is not held up by a pending
    // start.
    engine.run_headless_frame();
    early.set_enabled(false);
    late.set_enabled(false);
    engine.run_headless_frame();
    early.set_enabled(false);
    sw.enable = &late;
    trace.lines.clear();
    engine.run_headless_frame();  // late: enabled mid-pass after its turn has not come yet
    EXPECT_EQ(trace.count("late:update"), 1u);

    late.set_enabled(false);
    engine.run_headless_frame();
    sw.enable = &early;
    trace.lines.clear();
    engine.run_headless_frame();  // early: its turn has passed
    EXPECT_EQ(trace.count("early:update"), 0u);
    // This is the late hook of the component labelled "early". The late pass comes after the whole
    // update pass, so its turn there had not yet passed.
    EXPECT_EQ(trace.count("early:late"), 1u);
    trace.lines.clear();
    engine.run_headless_frame();
    EXPECT_EQ(trace.count("early:update"), 1u);

    // An object first activated mid-pass is created at once and starts in the next frame's start pass.
    sw.activate = &hidden.object();
    trace.lines.clear();
    engine.run_headless_frame();
    EXPECT_EQ(trace.count("hidden:create"), 1u);
    // "hidden" comes after the switcher, as "late" did, but it has never been started, and no
    // update may run before start.
    EXPECT_EQ(trace.count("hidden:update"), 0u);
    trace.lines.clear();
    engine.run_headless_frame();
    EXPECT_EQ(trace.with("hidden:").front(), "hidden:start");
    EXPECT_EQ(trace.count("hidden:update"), 1u);
}

TEST_F(Lifecycle, ComponentsDestroyedOrNeverHookedLeaveThePassesSafely) {
    // Thousands of components without per-frame hooks next to a few with them, on objects that
    // come and go: the passes keep working on freed and reused memory (the sanitizer run checks).
    std::vector<Object*> objects;
    for (int i = 0; i < 2000; ++i) {
        Object& o = engine.create_object("q" + std::to_string(i));
        o.add_component<Quiet>();
        if (i % 100 == 0) o.add_component<Tracer>().label = "t" + std::to_string(i);
        objects.push_back(&o);
    }
    engine.run_headless_frame();
    for (size_t i = 0; i < objects.size(); i += 3) objects[i]->set_active(false);
    // Destroys the even indices, 1000 of the 2000 objects, including some that were deactivated
    // just above.
    for (size_t i = 0; i < objects.size(); i += 2) engine.destroy(*objects[i]);
    engine.run_headless_frame();
    // Odd indices only: the pointers at even ones dangle once the frame above has removed their
    // objects.
    for (size_t i = 1; i < objects.size(); i += 2) objects[i]->set_active(true);
    Tracer& fresh = make("fresh", nullptr, true, true);
    engine.run_headless_frame();
    trace.lines.clear();
    engine.run_headless_frame();
    EXPECT_EQ(trace.count("fresh:update"), 1u);
    EXPECT_EQ(trace.count("fresh:late"), 1u);
    // The earlier tracers sat on multiples of 100, all even and so all destroyed, which leaves
    // "fresh" as the only source of lines.
    EXPECT_EQ(trace.with("fresh:").size(), trace.lines.size());
    // The 1000 objects at odd indices plus "fresh".
    EXPECT_EQ(engine.object_count(), 1001u);
    (void)fresh;
}
