// A class that registers itself with HR_COMPONENT: names written once, explicit ones where they
// differ, a base that lends its fields, and enumerations named without the JSON library.
#include <gtest/gtest.h>

#include "engine/core/component.h"
#include "engine/core/reflection.h"

namespace {

// The order matters: HR_ENUM_NAMES below lists the names in the same order, so 0 reads as Left.
enum class Lane { Left, Middle, Right };

// HR_COMPONENT supplies the declaration of register_type, which is defined further down, and the
// Self alias used there.
class Barrier : public engine::Component {
    HR_COMPONENT(Barrier)
public:
    int height = 1;
    void Raise() { ++raised; }
    int raised = 0;
};

class DropTruck : public Barrier {
    HR_COMPONENT(DropTruck)
public:
    Lane lane = Lane::Middle;
    float speed_ = 0.0f;  // stored as "Speed"
    void dropingbarrel10() { ++dropped; }
    void drop(int n) { dropped += n; }
    void drop() { ++dropped; }
    int dropped = 0;
};

}  // namespace

// Stands at global scope, between two parts of the unnamed namespace, whose Lane is still visible
// here without qualification.
HR_ENUM_NAMES(Lane, "Left", "Middle", "Right");

namespace {

void Barrier::register_type(engine::TypeRegistry& types) { types.add<Self>().HR_FIELD(height).HR_METHOD(Raise); }

// Naming Barrier as the base is what lends height and Raise to this type. drop is overloaded, so
// the cast picks the int version; the one without arguments is not registered.
void DropTruck::register_type(engine::TypeRegistry& types) {
    types.add<Self, Barrier>()
        .HR_FIELD(lane)
        .field("Speed", &Self::speed_)
        .HR_METHOD(dropingbarrel10)
        .method("dropmany", static_cast<void (Self::*)(int)>(&Self::drop));
}

// gtest builds a new fixture for each test, so each one starts with its own registry.
struct Registered : ::testing::Test {
    void SetUp() override { engine::register_types<Barrier, DropTruck>(types); }

    // type_of looks up the object's real type, so a plain Component reference is enough. A failed
    // ASSERT_NE leaves this helper but not the calling test.
    void read(engine::Component& c, std::string_view field, const engine::Json& value) {
        const auto* f = types.type_of(c)->find_field(field);
        ASSERT_NE(f, nullptr) << field;
        engine::FieldContext ctx;
        ctx.types = &types;
        f->read(&c, value, ctx);
    }
    engine::TypeRegistry types;
};

TEST_F(Registered, NamesComeFromTheClassAndItsMembers) {
    const engine::ComponentType* t = types.find("DropTruck");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(types.find("Barrier"), t->base);
    EXPECT_TRUE(t->is_a(types.find("Barrier")));
    for (const char* field : {"lane", "Speed", "height"}) EXPECT_NE(t->find_field(field), nullptr) << field;
    for (const char* method : {"dropingbarrel10", "dropmany", "Raise"}) EXPECT_NE(t->find_method(method), nullptr) << method;
    EXPECT_EQ(t->find_field("speed_"), nullptr) << "a field stored under another name has only that name";
    EXPECT_EQ(t->find_method("drop"), nullptr);
}

TEST_F(Registered, FieldsAndMethodsWork) {
    DropTruck c;
    read(c, "Speed", 2.5);
    read(c, "height", 4);
    EXPECT_FLOAT_EQ(c.speed_, 2.5f);
    EXPECT_EQ(c.height, 4);
    const engine::ComponentType* t = types.find("DropTruck");
    t->find_method("dropingbarrel10")->invoke(c, {});
    t->find_method("dropmany")->invoke(c, engine::MethodArg(3));
    t->find_method("Raise")->invoke(c, {});
    // One from dropingbarrel10 plus three from dropmany.
    EXPECT_EQ(c.dropped, 4);
    EXPECT_EQ(c.raised, 1);
}

TEST_F(Registered, EnumerationsReadAndWriteByName) {
    DropTruck c;
    read(c, "lane", "Right");
    EXPECT_EQ(c.lane, Lane::Right);
    read(c, "lane", 0);
    EXPECT_EQ(c.lane, Lane::Left);
    // The value was read as the number 0 but is written back as its name.
    EXPECT_EQ(types.find("DropTruck")->find_field("lane")->write(&c), engine::Json("Left"));
    EXPECT_EQ(engine::enum_name(Lane::Middle), "Middle");
    // 7 matches no enumerator, and the result is an empty name, not a failure.
    EXPECT_EQ(engine::enum_name(static_cast<Lane>(7)), "");
    try {
        read(c, "lane", "Centre");
        FAIL() << "an unknown name is a content error";
    } catch (const engine::FieldError& e) {
        // The error has to list the accepted names, so that whoever edits the content can correct
        // it.
        EXPECT_NE(std::string(e.what()).find("Left, Middle, Right"), std::string::npos) << e.what();
    }
}

}  // namespace
