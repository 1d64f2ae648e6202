// Content loading: references, prefabs with overrides, bindings, and the error for each kind of mistake.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "engine/io/content_loader.h"

using namespace engine;
using engine::io::ContentError;
using engine::io::ContentLoader;

namespace {

// Writes small JSON scenes and prefabs into a temporary folder, has ContentLoader build them in an
// Engine, and checks either the objects that result or the text of the error. The fixture
// registers a test component under the names the JSON uses, and that component has fields of the
// kinds the loader must decode, from numbers to references and event lists. Most tests hand an
// object list to load, which wraps it in scene.json and builds it, or to error_of, which turns a
// ContentError into a string to compare. Tests that need other files, root folders or calls write
// the files first and make their own loader.
class Widget : public Component {
public:
    int count = 0;
    float speed = 1.0f;
    std::string label;
    Vec3 offset{0.0f};
    Quat turn = identity_quat();
    ObjectRef target;
    std::vector<ObjectRef> list;
    // Accepts two spellings in JSON: "/B#Widget" names the component, and a bare object path such
    // as "/A" picks the component of the field's own type on that object.
    ComponentRef<Widget> buddy;
    EventList on_press;
    // Not registered as a field, so it changes only through set_got. The start value -1 tells a
    // listener that never ran from one that passed a number.
    int got = -1;
    std::string said;

    // The int parameter decides what "arg" may hold: 5 is accepted, while "x" is refused when the
    // scene loads, before the event is ever invoked.
    void set_got(int v) { got = v; }
    void say(std::string s) { said = std::move(s); }
};

// Counts how often the engine runs the creation hook. The count has to outlive the instances,
// because the test that uses it expects no instance to remain.
struct Counter : Component {
    // Static, so it keeps its value between tests in one process; a test must set it to 0 before
    // it loads.
    static inline int created = 0;
    void on_create() override { ++created; }
};

// GoogleTest makes a new fixture object for each test, so each one starts with its own Engine and
// its own folder.
class LoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test name is part of the folder name, so two tests of this fixture don't write over
        // each other's scene.json.
        dir = std::filesystem::temp_directory_path() /
              ("hr_loader_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what a run that stopped before TearDown may have left; a folder that doesn't
        // exist is no error here.
        std::filesystem::remove_all(dir);
        // Creates the parent folders too. This must come before the first write, since opening an
        // output file does not create its folder.
        std::filesystem::create_directories(dir / "prefabs" / "props");
        // The strings are the keys that scenes use, and they are independent of the C++ names.
        // Registration must come before any load, because an unknown component type or field is an
        // error.
        engine.types()
            .add<Widget>("Widget")
            .field("count", &Widget::count)
            .field("speed", &Widget::speed)
            .field("label", &Widget::label)
            .field("offset", &Widget::offset)
            .field("turn", &Widget::turn)
            .field("target", &Widget::target)
            .field("list", &Widget::list)
            .field("buddy", &Widget::buddy)
            .field("on_press", &Widget::on_press)
            .method("set_got", &Widget::set_got)
            .method("say", &Widget::say);
        // The shared prefab: a root and its child Lid each carry a Widget, and the root's target
        // is "/Lid". Tests use that inner reference to see whether an instance or a copy points
        // into itself.
        write("prefabs/props/crate.json", R"({"name": "Crate", "tag": "prop", "components": [
            {"type": "Widget", "label": "crate", "target": "/Lid"}],
            "children": [{"name": "Lid", "components": [{"type": "Widget", "label": "lid"}]}]})");
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // The path is relative to the test folder, and an existing file is replaced. The stream is a
    // temporary that closes at the end of the statement, so the text is on disk before a loader
    // reads it.
    void write(const std::string& rel, const std::string& text) {
        std::ofstream(dir / rel) << text;
    }
    // Takes the text of the object list alone and returns the roots in file order. The loader is
    // gone when this returns, so a prefab instance whose building was put off is built later
    // without this ContentLoader object.
    std::vector<Object*> load(const std::string& objects) {
        write("scene.json", R"({"scene": "Test", "objects": )" + objects + "}");
        ContentLoader loader(engine, dir);
        return loader.build_scene("scene.json");
    }
    // Catches only ContentError; an exception of another type goes on to GoogleTest and fails the
    // test.
    std::string error_of(const std::string& objects) {
        try {
            load(objects);
        } catch (const ContentError& e) {
            return e.what();
        }
        return "<no error>";
    }

    std::filesystem::path dir;
    Engine engine;
};

// A's fields name B and B's child C, which stand later in the file, so references can be resolved
// only after the objects exist.
TEST_F(LoaderTest, FieldsReferencesAndBindingsResolveAcrossTheFile) {
    auto roots = load(R"([
      {"name": "A", "position": [1, 2, 3], "euler": [0, 90, 0], "components": [
        {"type": "Widget", "count": 7, "speed": 2.5, "label": "hi", "offset": [1, 0, 0],
         "turn": {"euler": [0, 180, 0]}, "target": "/B/C", "list": ["/B", "/B/C", "."],
         "buddy": "/B#Widget",
         "on_press": [{"object": "/B", "method": "set_got", "arg": 5},
                      {"object": "/B", "component": "Widget", "method": "say", "arg": "go"}]}]},
      {"name": "B", "active": false, "tag": "water", "layer": "Particle",
       "components": [{"type": "Widget", "enabled": false}],
       "children": [{"name": "C"}]}
    ])");
    // Stops the test here if the count is wrong, since the next lines index the vector.
    ASSERT_EQ(roots.size(), 2u);
    Object& a = *roots[0];
    Object& b = *roots[1];
    auto* w = a.get_component<Widget>();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->count, 7);
    EXPECT_FLOAT_EQ(w->speed, 2.5f);
    EXPECT_EQ(w->label, "hi");
    EXPECT_EQ(w->target.get(), b.find_child("C"));
    ASSERT_EQ(w->list.size(), 3u);
    // The path "." means the object that holds the component, here A.
    EXPECT_EQ(w->list[2].get(), &a);
    EXPECT_EQ(w->buddy.get(), b.get_component<Widget>());
    EXPECT_NEAR(a.position().y, 2.0f, 1e-6f);
    EXPECT_FALSE(b.active_self());
    EXPECT_EQ(b.tag(), "water");
    // The file gives the layer by name, and "Particle" maps to number 8.
    EXPECT_EQ(b.layer(), 8);
    // "enabled" belongs to the component and "active" to the object; B has both switched off, and
    // they are read separately.
    EXPECT_FALSE(b.get_component<Widget>()->enabled());
    // Listener 0 gives no component, so set_got is found by searching B; listener 1 names Widget.
    // Both run although B is inactive and its Widget disabled.
    w->on_press.invoke();
    EXPECT_EQ(b.get_component<Widget>()->got, 5);
    EXPECT_EQ(b.get_component<Widget>()->said, "go");
}

// Override paths start at the instance's root without a leading slash: "Lid" is the child and ""
// the root itself.
TEST_F(LoaderTest, PrefabInstancesTakeOverridesAndKeepTheirInnerReferences) {
    auto roots = load(R"([
      {"prefab": "props/crate", "name": "Crate1", "position": [5, 0, 0],
       "overrides": [{"path": "Lid", "active": false},
                     {"path": "", "component": "Widget", "fields": {"label": "first", "count": 3}}]},
      {"prefab": "props/crate", "name": "Crate2"}
    ])");
    ASSERT_EQ(roots.size(), 2u);
    auto* w1 = roots[0]->get_component<Widget>();
    auto* w2 = roots[1]->get_component<Widget>();
    // The instance's name replaces the prefab's "Crate", while the tag, which the instance leaves
    // out, still comes from the prefab.
    EXPECT_EQ(roots[0]->name(), "Crate1");
    EXPECT_EQ(roots[0]->tag(), "prop");
    EXPECT_EQ(w1->label, "first");
    EXPECT_EQ(w1->count, 3);
    // The second instance has no overrides and must show the prefab's own label, so overrides for
    // the first may not alter prefab data that both share.
    EXPECT_EQ(w2->label, "crate");
    EXPECT_EQ(w1->target.get(), roots[0]->find_child("Lid")) << "\"/Lid\" in a prefab starts at its own root";
    EXPECT_EQ(w2->target.get(), roots[1]->find_child("Lid"));
    EXPECT_FALSE(roots[0]->find_child("Lid")->active_self());
    EXPECT_NEAR(roots[0]->position().x, 5.0f, 1e-6f);
}

// A scene's inactive, named prefab instance is built when first needed (the GamePlay scene's
// levels): what the scene gives the instance is there at once, the prefab and the instance's own
// overrides when it is built, and object fields that point into it wait for it.
TEST_F(LoaderTest, InactiveNamedPrefabInstancesOfASceneAreBuiltWhenFirstNeeded) {
    auto roots = load(R"([
      {"name": "Holder", "components": [{"type": "Widget", "target": "/Levels/L1/Lid", "list": ["/Levels/L2/Lid"]}]},
      {"name": "Levels", "children": [
        {"prefab": "props/crate", "name": "L1", "active": false, "tag": "level", "position": [4, 0, 0]},
        {"prefab": "props/crate", "name": "L2", "active": false,
         "overrides": [{"path": "", "component": "Widget", "fields": {"label": "second"}}]}]},
      {"name": "After", "components": [{"type": "Widget", "label": "after"}]}
    ])");
    Object* l1 = engine.find_by_path("/Levels/L1");
    Object* l2 = engine.find_by_path("/Levels/L2");
    ASSERT_TRUE(l1 && l2);
    // Must be checked before any read of holder's references, because such a read builds the
    // instance it points into.
    EXPECT_TRUE(l1->content_deferred() && l2->content_deferred());
    EXPECT_EQ(l1->tag(), "level");
    EXPECT_NEAR(l1->position().x, 4.0f, 1e-6f);
    auto* holder = roots[0]->get_component<Widget>();
    ASSERT_TRUE(holder->target) << "reading the reference builds L1";
    EXPECT_EQ(holder->target->path(), "/Levels/L1/Lid");
    EXPECT_EQ(l1->tag(), "level") << "the instance's tag wins over the prefab's";
    EXPECT_EQ(l1->get_component<Widget>()->target.get(), l1->find_child("Lid"));
    // Building L1 leaves L2 alone. Holder's list also points into L2, but that entry has not been
    // read yet.
    EXPECT_TRUE(l2->content_deferred());
    // Activation is the second way to trigger building; the instance's override must be applied by
    // the time this call returns.
    l2->set_active(true);
    EXPECT_EQ(l2->get_component<Widget>()->label, "second");
    EXPECT_EQ(holder->list[0].get(), l2->find_child("Lid"));
    // Four, not six: Holder, L2's root and Lid, and After. L1 has been built but is still
    // inactive, so its two widgets are not listed. L2 was built last, yet its widgets come before
    // After's, as in the file.
    const auto widgets = engine.find_components<Widget>();
    ASSERT_EQ(widgets.size(), 4u);
    EXPECT_EQ(widgets[1]->label, "second") << "in the creation order of a scene built at once";
    EXPECT_EQ(widgets[3]->label, "after");

    // A path into a part that does not hold it is reported, naming where it was written, when built.
    set_log_capture(true);
    // The load itself succeeds, since P is inactive and its content unknown so far. Capture is
    // switched on first so that the later message is caught.
    auto more = load(R"([{"name": "H", "components": [{"type": "Widget", "target": "/P/Nope"}]},
                         {"prefab": "props/crate", "name": "P", "active": false}])");
    // This read builds P, finds no Nope in it and yields null. It must come before the captured
    // lines are taken, because it is what writes the message.
    EXPECT_FALSE(more[0]->get_component<Widget>()->target);
    bool reported = false;
    for (const auto& line : take_captured_log())
        reported |= line.find("scene.json: object /H: component Widget: field target: no object at \"/P/Nope\"") !=
                    std::string::npos;
    set_log_capture(false);
    EXPECT_TRUE(reported);
}

// Each case is loaded by itself and its message compared. Misspelt keys such as "cuont" and
// "postion" are the mistakes under test and must stay as they are.
TEST_F(LoaderTest, EachKindOfMistakeNamesFileObjectComponentAndField) {
    // A prefab whose root is an instance of itself; the loader must notice the cycle instead of
    // expanding it without end.
    write("prefabs/loop.json", R"({"prefab": "loop"})");
    struct Case {
        const char* objects;
        // A part of the message that must appear, so a case may leave out the leading file and
        // object. An empty string means the load must succeed.
        const char* expected;
    };
    // The cases that must succeed mark what the readers accept: a component reference without
    // "#Widget", a single number for position or scale, and a layer given as a number.
    const Case cases[] = {
        {R"([{"name": "A", "components": [{"type": "Nope"}]}])", "scene.json: object /A: component Nope: unknown component type"},
        {R"([{"name": "A", "components": [{"type": "Widget", "cuont": 1}]}])",
         "scene.json: object /A: component Widget: field cuont: unknown field"},
        {R"([{"name": "A", "components": [{"type": "Widget", "count": "many"}]}])",
         "scene.json: object /A: component Widget: field count: expected a whole number"},
        {R"([{"name": "A", "components": [{"type": "Widget", "count": 3.5}]}])", "field count: expected a whole number"},
        {R"([{"name": "A", "children": [{"name": "B", "components": [{"type": "Widget", "target": "/A/Missing"}]}]}])",
         "scene.json: object /A/B: component Widget: field target: no object at \"/A/Missing\""},
        {R"([{"name": "A", "components": [{"type": "Widget", "buddy": "/A"}]}, {"name": "X"}])", ""},
        {R"([{"name": "A", "components": [{"type": "Widget", "buddy": "/X"}]}, {"name": "X"}])",
         "field buddy: object \"/X\" has no component Widget"},
        {R"([{"name": "A", "components": [{"type": "Widget", "on_press": [{"object": "/A", "method": "fly"}]}]}])",
         "field on_press: listener 0: no method \"fly\" on /A"},
        {R"([{"name": "A", "components": [{"type": "Widget", "on_press": [{"object": "/A", "method": "set_got", "arg": "x"}]}]}])",
         "field on_press: listener 0: set_got: argument: expected a whole number"},
        {R"([{"name": "A", "components": [{"type": "Widget", "offset": [1, 2]}]}])",
         "field offset: expected a list of 3 numbers"},
        {R"([{"prefab": "props/none"}])", "prefab \"props/none\": cannot open"},
        {R"([{"prefab": "loop"}])", "prefab \"loop\" contains itself"},
        {R"([{"prefab": "../../etc/passwd"}])", "may not leave the content folder"},
        {R"([{"tag": "x"}])", "every object needs a \"name\""},
        {R"([{"name": "A", "postion": [0, 0, 0]}])", "object /A: unknown key \"postion\""},
        {R"([{"name": "A", "layer": "Nowhere"}])", "unknown layer"},
        // An object's own keys are read by the component fields' codecs, and worded the same way.
        {R"([{"name": "A", "tag": 3}])", "object /A: field tag: expected a string"},
        {R"([{"name": "A", "active": "yes"}])", "object /A: field active: expected true or false"},
        {R"([{"name": "A", "layer": 2.5}])", "object /A: field layer: expected a whole number"},
        {R"([{"name": "A", "scale": [1, 2]}])", "object /A: field scale: expected a list of 3 numbers"},
        {R"([{"name": "A", "rotation": "up"}])", "object /A: field rotation:"},
        {R"([{"name": "A", "position": 2, "scale": 0.5, "layer": 9}])", ""},
        {R"([{"name": "A", "prefab": "props/crate", "overrides": [{"active": 1}]}])",
         "field active: expected true or false"},
        {R"([{"name": "A", "prefab": "props/crate", "overrides": [{"path": "Nope", "active": false}]}])",
         "override: no object at \"Nope\""},
    };
    for (const Case& c : cases) {
        const std::string err = error_of(c.objects);
        if (std::string(c.expected).empty()) {
            EXPECT_EQ(err, "<no error>") << c.objects;
        } else {
            EXPECT_NE(err.find(c.expected), std::string::npos) << "for " << c.objects << "\n got: " << err;
        }
    }
    // Broken syntax, and a number too large for any type (the parser reports it as out of range).
    write("broken.json", "{ not json");
    write("huge.json", R"({"scene": 1e999999})");
    ContentLoader loader(engine, dir);
    for (const char* file : {"broken.json", "huge.json"}) {
        try {
            loader.build_scene(file);
            // FAIL returns from the test at once, so the second file is not tried if the first one
            // loads.
            FAIL() << "no error for " << file;
        } catch (const ContentError& e) {
            EXPECT_NE(std::string(e.what()).find(std::string(file) + ": not valid JSON"), std::string::npos) << e.what();
        }
    }
}

// A is valid and B's reference is not, so the error turns up in a file that also holds a good
// component. No creation hook may run before the whole file has resolved.
TEST_F(LoaderTest, FailedLoadLeavesNothingBehindAndRunsNoHook) {
    engine.types().add<Counter>("Counter");
    Counter::created = 0;
    EXPECT_THROW(load(R"([{"name": "A", "components": [{"type": "Counter"}]},
                          {"name": "B", "components": [{"type": "Widget", "target": "/Nope"}]}])"),
                 ContentError);
    EXPECT_EQ(Counter::created, 0);
    // The count is read after a full frame, so the test allows the removal of objects to wait for
    // that frame.
    engine.run_headless_frame();
    EXPECT_EQ(engine.object_count(), 0u);
}

TEST_F(LoaderTest, ClonesCopyFieldsAndRemapInnerReferences) {
    auto roots = load(R"([{"prefab": "props/crate", "name": "Orig"}, {"name": "Far"}])");
    auto* w = roots[0]->get_component<Widget>();
    // Far lies outside the tree being cloned, which gives one reference that must stay beside the
    // inner one to Lid that must be remapped.
    w->list = {ObjectRef(roots[1])};
    Object& copy = engine.clone(*roots[0], Vec3(0, 5, 0), identity_quat());
    auto* cw = copy.get_component<Widget>();
    ASSERT_NE(cw, nullptr);
    EXPECT_EQ(cw->label, "crate");
    EXPECT_EQ(cw->target.get(), copy.find_child("Lid")) << "a reference inside the copy points into the copy";
    ASSERT_EQ(cw->list.size(), 1u);
    EXPECT_EQ(cw->list[0].get(), roots[1]) << "a reference outside stays";
}

// Joins n copies of s, reserving the full length first because the tests ask for 100000 copies. n
// must not be negative: the cast would turn it into a huge size.
std::string repeat(const std::string& s, int n) {
    std::string out;
    out.reserve(s.size() * static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Hostile nesting must fail with a content error naming the file, never by exhausting the stack
// in a reader, in the prefab look-ahead of a scene load, or in the message that shows a value.
TEST_F(LoaderTest, DeeplyNestedFilesFailCleanly) {
    const int deep = 100000;
    struct Case {
        const char* what;
        std::string objects;
        const char* expected;
    };
    // The fourth case sits between two limits. Its 100 objects each add an object and a list,
    // which with the outer list and the scene object makes 202 JSON levels, under 256, but 100
    // nested objects exceed 64.
    const Case cases[] = {
        {"lists in place of an object", repeat("[", deep) + repeat("]", deep), "nested more than 256 deep"},
        {"children within children",
         "[" + repeat(R"({"name": "A", "children": [)", deep) + repeat("]}", deep) + "]", "nested more than 256 deep"},
        {"a deep field value",
         R"([{"name": "A", "components": [{"type": "Widget", "label": )" + repeat("[", deep) + repeat("]", deep) + "}]}]",
         "nested more than 256 deep"},
        {"objects nested past the object limit, within the JSON limit",
         "[" + repeat(R"({"name": "A", "children": [)", 100) + repeat("]}", 100) + "]", "objects nested more than 64 deep"},
        {"a long list shown in a message",
         "[[" + repeat("1, ", deep) + "1]]", "an object must be a JSON object, found [1, 1, 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write("scene.json", R"({"scene": "Test", "objects": )" + c.objects + "}");
        ContentLoader loader(engine, dir);
        std::string err = "<no error>";
        try {
            // Runs the look-ahead first, as a scene load may, so either call can be the one that
            // meets the nesting; the first to throw ends the attempt.
            loader.prepare_scene("scene.json");
            loader.build_scene("scene.json");
        } catch (const ContentError& e) {
            err = e.what();
        }
        // A search limited to position 0 is a starts-with test: the message must open with the
        // file name.
        EXPECT_EQ(err.rfind("scene.json", 0), 0u) << err;
        EXPECT_NE(err.find(c.expected), std::string::npos) << err.substr(0, 300);
        // The long list alone is about 300000 characters of JSON, so the message has to cut the
        // value it shows.
        EXPECT_LT(err.size(), 300u);
    }
    // A prefab that a scene uses, nested too deep itself.
    write("prefabs/deep.json", repeat(R"({"name": "A", "children": [)", deep) + repeat("]}", deep));
    // Here the message must name the prefab, since the scene file itself is shallow.
    const std::string err = error_of(R"([{"prefab": "deep"}])");
    EXPECT_NE(err.find("prefab \"deep\": lists and objects nested more than 256 deep"), std::string::npos) << err;
}

// The containment check compares whole path components: a folder beside the content folder
// whose name starts with the same letters is outside it.
TEST_F(LoaderTest, PathsIntoAFolderBesideTheContentFolderAreRefused) {
    // Shares the whole text of the content folder's path and adds "-old", so a plain comparison of
    // leading characters would take it for a path inside.
    const auto sibling = std::filesystem::path(dir.string() + "-old");
    std::filesystem::create_directories(sibling);
    // A valid scene that does exist, so the refusal can't come from a missing or broken file.
    std::ofstream(sibling / "scene.json") << R"({"scene": "Elsewhere", "objects": [{"name": "Outside"}]})";
    write("inside.json", R"({"scene": "Inside", "objects": [{"name": "In"}]})");
    // The same folder with and without a trailing slash. The slash gives the path an empty last
    // component, which must not upset a comparison by components.
    for (const auto& root : {dir, std::filesystem::path(dir.string() + "/")}) {
        ContentLoader loader(engine, root);
        SCOPED_TRACE(root.string());
        try {
            loader.build_scene((sibling / "scene.json").string());
            // Records the failure but goes on, so the remaining checks and the removal of the
            // sibling folder still run.
            ADD_FAILURE() << "loaded a scene from outside the content folder";
        } catch (const ContentError& e) {
            EXPECT_NE(std::string(e.what()).find("may not leave the content folder"), std::string::npos) << e.what();
        }
        EXPECT_EQ(loader.build_scene((dir / "inside.json").string()).size(), 1u) << "an absolute path inside is fine";
        EXPECT_EQ(loader.build_scene("inside.json").size(), 1u);
    }
    // The sibling lies beside the test folder, not in it, so TearDown doesn't remove it.
    std::filesystem::remove_all(sibling);
}

}  // namespace
