// The car as a scene component on the physics service: speed cap and nitrous, fuel, reset, control
// types, being carried, the autopilot on a test course, car files and the chase camera.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/engine.h"
#include "engine/input/driving_controls.h"
#include "engine/input/input_state.h"
#include "engine/io/content_loader.h"
#include "engine/physics/scene_physics.h"
#include "engine/physics/world.h"
#include "engine/render/scene_components.h"
#include "packages/vehicle/autopilot.h"
#include "packages/vehicle/car_file.h"
#include "packages/vehicle/vehicle_controller.h"

namespace ph = engine::physics;
namespace vh = pkg::vehicle;
using engine::Object;
using engine::Quat;
using engine::Vec3;

namespace {

// An engine with physics and content loading for one test. The services are handed over as raw
// pointers while the Scene keeps ownership. Members are destroyed in reverse order, so the loader
// and the physics go before the engine they were built on.
struct Scene {
    engine::Engine engine;
    std::unique_ptr<ph::PhysicsSystem> physics;
    std::unique_ptr<engine::io::ContentLoader> loader;

    Scene() {
        // Component types are registered before any object is created, so that they are known when
        // content is instantiated or a type is looked up by name.
        ph::register_physics_types(engine.types());
        vh::register_vehicle_types(engine.types());
        physics = std::make_unique<ph::PhysicsSystem>(engine);
        engine.add_subsystem(*physics);
        engine.set_service<ph::PhysicsSystem>(physics.get());
        loader = std::make_unique<engine::io::ContentLoader>(engine, HR_CONTENT_DIR);
        engine.set_service<engine::io::ContentLoader>(loader.get());
    }
    ~Scene() {
        // Loops over a copy of the root list, as destroying an object may change the list being
        // walked. The destructor body runs before the members are destroyed, so the objects go
        // while physics and loader still exist, and the closing frame of zero length runs with
        // them in place too.
        for (Object* r : std::vector<Object*>(engine.roots())) engine.destroy(*r);
        engine.run_frame(0.0);
    }

    void seconds(double t) {
        // Frames last 0.05 s, 20 to the second, and the 0.5 rounds to the nearest count: 1.5 s is
        // 30 frames.
        for (int i = 0; i < static_cast<int>(t * 20.0 + 0.5); ++i) engine.run_frame(0.05);
    }

    // Collider sizes are full lengths, not half extents: 1 m of height centred at y = -0.5 puts
    // the top at 0.
    Object& ground(const Vec3& size = {1600, 1, 1600}) {
        Object& g = engine.create_object("Ground");
        g.set_position({0, -0.5f, 0});
        g.add_component<ph::BoxCollider>().size = size;
        return g;
    }

    // A car0 at `pos`, fields set before its hooks run.
    vh::VehicleController& car(const Vec3& pos = {0, 0.6f, 0}, const Quat& rot = engine::identity_quat(),
                               const std::function<void(vh::VehicleController&)>& setup = {},
                               Object* parent = nullptr) {
        // The batch stays open until the function returns, so pose and `setup` are in place before
        // the component's hooks read them. Fields such as the tank size or the car's name have to
        // be set this way to count from the start.
        engine::CreationBatch batch(engine);
        Object& o = engine.create_object("Car", parent);
        o.set_position(pos);
        o.set_rotation(rot);
        auto& vc = o.add_component<vh::VehicleController>();
        // The default is an empty std::function, and calling one throws std::bad_function_call.
        if (setup) setup(vc);
        return vc;
    }
};

vh::VehicleInput throttle(float t = 1.0f, float steer = 0.0f) {
    vh::VehicleInput in;
    in.throttle = t;
    in.steer = steer;
    return in;
}

// Heading in degrees, between -180 and 180. A roll about the car's length leaves it unchanged, so
// it can also be read on a car lying on its roof.
float yaw_deg(const Object& o) {
    const Vec3 f = o.forward();
    return glm::degrees(std::atan2(f.x, f.z));  // 0 along +Z, 90 along +X
}

}  // namespace

TEST(VehicleScene, ReachesAndHoldsItsMaximumSpeedAndNitrousRaisesIt) {
    Scene s;
    s.ground();
    auto& car = s.car({0, 0.6f, 0}, engine::identity_quat(), [](auto& c) { c.max_speed = 60.0f; });
    EXPECT_EQ(car.object().layer(), 9);
    // One call serves all the frames that follow, until another override takes its place.
    car.set_input_override(throttle());
    s.seconds(12.0);
    const float held = car.speed_kmh();
    EXPECT_GT(held, 54.0f);
    EXPECT_LT(held, 63.0f);
    // Total and forward speed agree when the car rolls straight ahead with hardly any sideways
    // slip.
    EXPECT_NEAR(car.forward_speed_kmh(), held, 1.0f);
    // Forward is the object's +Z, and the object keeps facing the way it drives.
    EXPECT_GT(car.object().position().z, 50.0f);
    EXPECT_NEAR(car.object().position().x, 0.0f, 1.0f);
    EXPECT_NEAR(yaw_deg(car.object()), 0.0f, 3.0f);
    EXPECT_GT(car.engine_pitch(), 0.7f);

    s.seconds(3.0);
    EXPECT_NEAR(car.speed_kmh(), held, 3.0f) << "holds the cap";

    car.set_nitrous(true);
    s.seconds(6.0);
    const float nitro_factor = car.params().nitro_factor;
    // The lower limit of 64.8 km/h lies above the 63 allowed without nitrous, so the two states
    // cannot be mistaken for each other.
    EXPECT_GT(car.speed_kmh(), 60.0f * 1.08f);
    EXPECT_LT(car.speed_kmh(), 60.0f * nitro_factor * 1.05f);

    car.set_nitrous(false);
    s.seconds(6.0);
    EXPECT_LT(car.speed_kmh(), 63.0f) << "the speed above the cap bleeds off once nitrous ends";
}

TEST(VehicleScene, BrakesStopsThenReverses) {
    Scene s;
    s.ground();
    auto& car = s.car();
    car.set_input_override(throttle());
    s.seconds(4.0);
    ASSERT_GT(car.forward_speed_kmh(), 20.0f);
    vh::VehicleInput brake;
    brake.brake = 1.0f;
    car.set_input_override(brake);
    s.seconds(4.0);
    EXPECT_LT(car.forward_speed_kmh(), -5.0f) << "held at a standstill the brake reverses";
    // Reverse speed is a limit on the size of a negative number, hence the minus sign; 10 percent
    // is left for overshoot.
    EXPECT_GE(car.forward_speed_kmh(), -car.params().reverse_speed_kmh * 1.1f);
}

TEST(VehicleScene, ChassisDragBrakesTheCarAndOutlivesARebuild) {
    Scene s;
    s.ground();
    auto& car = s.car();
    car.set_input_override(throttle());
    s.seconds(4.0);
    ASSERT_GT(car.speed_kmh(), 30.0f);
    // Empty input takes the throttle off, so the car is coasting when the drag starts to act.
    car.set_input_override(vh::VehicleInput{});
    car.set_drag(5.0f);
    s.seconds(1.5);
    EXPECT_LT(car.speed_kmh(), 3.0f) << "drag 5 stops a coasting car within a second or two";
    // Switching the component off and on rebuilds the car. The drag must be kept outside what is
    // rebuilt, or it would be lost here.
    car.set_enabled(false);
    car.set_enabled(true);
    EXPECT_FLOAT_EQ(car.get_drag(), 5.0f);
    car.set_drag(0.0f);
    car.set_input_override(throttle());
    s.seconds(3.0);
    EXPECT_GT(car.speed_kmh(), 20.0f) << "drag 0 lets it go again";
}

TEST(VehicleScene, EmptyTankStopsTheEngineAndRaisesTheEventOnce) {
    Scene s;
    s.ground();
    int raised = 0;
    auto& car = s.car({0, 0.6f, 0}, engine::identity_quat(), [&](auto& c) {
        // Half a unit at 0.5 per second is gone after about 1 s, so the rest of the 3 s run checks
        // that an empty tank does not raise the event again.
        c.fuel_capacity = 0.5f;
        c.on_out_of_fuel.add([&] { ++raised; });
    });
    car.set_input_override(throttle());
    s.seconds(3.0);  // car0 burns 0.5 per second at full throttle
    EXPECT_EQ(car.fuel(), 0.0f);
    EXPECT_FALSE(car.engine_running());
    EXPECT_EQ(raised, 1);
    car.start_engine();
    EXPECT_FALSE(car.engine_running()) << "an empty tank does not start";
    s.seconds(2.0);
    EXPECT_EQ(raised, 1);

    car.set_fuel(5.0f);
    EXPECT_FLOAT_EQ(car.fuel(), 0.5f) << "clamped to the tank";
    car.start_engine();
    EXPECT_TRUE(car.engine_running());
    // The clamped 0.5 runs dry again after about 1 s, well within this run, which brings the count
    // to 2.
    s.seconds(3.0);
    EXPECT_EQ(raised, 2) << "refuelling re-arms the event";

    // With consumption off the tank stays as it is.
    car.set_fuel(0.5f);
    car.set_fuel_consumption(false);
    // The engine went off when the tank ran dry the second time, so it needs a new start after
    // refuelling.
    car.start_engine();
    s.seconds(3.0);
    EXPECT_FLOAT_EQ(car.fuel(), 0.5f);
    EXPECT_TRUE(car.engine_running());
}

TEST(VehicleScene, EngineOffAtStartAndMethodsByName) {
    Scene s;
    s.ground();
    auto& car = s.car({0, 0.6f, 0}, engine::identity_quat(), [](auto& c) { c.engine_on_start = false; });
    car.set_input_override(throttle());
    s.seconds(2.0);
    EXPECT_FALSE(car.engine_running());
    EXPECT_LT(car.speed_kmh(), 1.0f);

    const engine::ComponentType* type = s.engine.types().find("VehicleController");
    ASSERT_NE(type, nullptr);
    // These names are looked up as strings, so renaming a method would still compile but break its
    // callers. This loop catches that.
    for (const char* m : {"start_engine", "stop_engine", "reset", "set_nitrous", "set_mobile_control_type"})
        EXPECT_NE(type->find_method(m), nullptr) << m;
    // Each method is called through its type entry, with the component as target and empty braces
    // where there is no argument. The checks below read the component itself to see that the calls
    // arrived.
    type->find_method("start_engine")->invoke(car, {});
    type->find_method("set_mobile_control_type")->invoke(car, engine::MethodArg(2));
    type->find_method("set_nitrous")->invoke(car, engine::MethodArg(true));
    EXPECT_TRUE(car.engine_running());
    EXPECT_EQ(car.mobile_control_type, 2);
    EXPECT_TRUE(car.nitrous);
    // Types run from 0 to 3. A value outside leaves the last good one, 2, in place and is not
    // clamped to 3.
    car.set_mobile_control_type(7);
    EXPECT_EQ(car.mobile_control_type, 2) << "out of range is ignored";
    s.seconds(2.0);
    // The throttle override from the beginning is still set, so it takes effect once the engine
    // has been started by name.
    EXPECT_GT(car.speed_kmh(), 10.0f);
}

TEST(VehicleScene, ResetRightsACarOnItsRoof) {
    Scene s;
    s.ground();
    // Upside down, heading along +X.
    const Quat heading = glm::angleAxis(glm::radians(90.0f), Vec3(0, 1, 0));
    // The right factor applies first: half a turn about the car's own length, then 90 degrees of
    // yaw. Forward stays +Z through the roll and becomes +X with the yaw, so yaw_deg reads 90 both
    // on the roof and after righting.
    const Quat roof = heading * glm::angleAxis(glm::pi<float>(), Vec3(0, 0, 1));
    auto& car = s.car({5, 2.0f, 3}, roof);
    s.seconds(3.0);
    ASSERT_LT(car.object().up().y, -0.5f) << "it lies on its roof";
    car.reset();
    // No frame runs between the reset and these checks, so the object's own pose has to be updated
    // within the call and not at the next frame.
    EXPECT_GT(car.object().up().y, 0.99f);
    EXPECT_NEAR(yaw_deg(car.object()), 90.0f, 5.0f) << "keeps its heading";
    EXPECT_NEAR(car.object().position().x, 5.0f, 1.0f);
    EXPECT_NEAR(car.object().position().z, 3.0f, 1.0f);
    EXPECT_LT(car.speed_kmh(), 0.1f);
    s.seconds(2.0);
    EXPECT_GT(car.object().up().y, 0.99f);
    EXPECT_LT(car.speed_kmh(), 1.0f) << "at rest on its wheels";
    EXPECT_TRUE(car.is_grounded());
}

TEST(VehicleScene, EveryControlTypeSteersThroughTheDrivingControls) {
    for (int type = 0; type < 4; ++type) {
        SCOPED_TRACE("control type " + std::to_string(type));
        Scene s;
        s.ground();
        engine::input::DrivingControls controls;
        s.engine.set_service<engine::input::DrivingControls>(&controls);
        // The type is set on the car, not on the controls. The check after the loop shows that it
        // reached the service.
        auto& car = s.car({0, 0.6f, 0}, engine::identity_quat(), [&](auto& c) { c.mobile_control_type = type; });
        engine::input::InputState in;
        engine::input::DrivingActions actions;
        actions.throttle = 0.6f;
        actions.steer = 1.0f;  // right
        in.set_scripted_actions(actions);
        for (int i = 0; i < 30; ++i) {
            // The controls go first so that the frame which follows drives with this frame's
            // actions. Thirty rounds make 1.5 s.
            controls.update(in, engine::input::CanvasMapping{}, 0.05f);
            s.engine.run_frame(0.05);
        }
        EXPECT_EQ(static_cast<int>(controls.control_type()), type);
        EXPECT_GT(car.last_input().steer, 0.5f);
        EXPECT_GT(car.object().position().x, 1.0f) << "turned towards +X, the right";
        EXPECT_GT(yaw_deg(car.object()), 20.0f);
        // Yaw wraps to negative values past 180, so the upper limit keeps the test to a turn that
        // is still short of facing back.
        EXPECT_LT(yaw_deg(car.object()), 170.0f);
    }
}

TEST(VehicleScene, CarriedCarFollowsItsParentAndDropsOnRelease) {
    Scene s;
    s.ground();
    Object& heli = s.engine.create_object("Helicopter");
    heli.set_position({0, 10, 0});
    // A plain parent must not count as a carrier: under this group the car still drops from 0.6 m
    // onto its wheels by physics.
    Object& garage = s.engine.create_object("Cars");
    auto& car = s.car({0, 0.6f, 0}, engine::identity_quat(), {}, &garage);
    s.seconds(1.0);
    EXPECT_LT(car.object().position().y, 0.6f) << "under its own group it drives as usual";
    // Placed before it is hung, 3 m below the helicopter. That offset is what the car should keep
    // from here on.
    car.place({0, 7, 0}, engine::identity_quat());
    car.object().set_parent(&heli);  // hung under the helicopter
    for (int i = 0; i < 40; ++i) {
        // Forty moves of (0.25, 0, 0.5) add up to (10, 0, 20). With the 3 m offset below y = 10
        // the car must end at (10, 7, 20).
        heli.set_position(heli.position() + Vec3(0.25f, 0.0f, 0.5f));
        s.engine.run_frame(0.05);
    }
    EXPECT_NEAR(car.object().position().x, 10.0f, 0.01f);
    EXPECT_NEAR(car.object().position().y, 7.0f, 0.01f);
    EXPECT_NEAR(car.object().position().z, 20.0f, 0.01f);
    // The ray comes down through the spot where the car should hang; the helicopter has no
    // collider to stop it. If the chassis had stayed behind, the ray would hit the ground, whose
    // centre is at z = 0, and the next check would fail.
    const ph::BodyId body = s.physics->world().raycast({10, 20, 20}, {0, -1, 0}, 30.0f)->body;
    EXPECT_NEAR(s.physics->world().position(body).z, 20.0f, 0.1f) << "the chassis went along";

    car.object().detach();
    // Free fall at 9.81 m/s² covers about 1.2 m in 0.5 s, from 7 down to about 5.8, below the
    // limit of 6.
    s.seconds(0.5);
    EXPECT_LT(car.object().position().y, 6.0f) << "falls once let go";
    // The helicopter moved 0.5 m per frame along Z, which is 10 m/s. A car that kept that speed
    // would be about 5 m further on by now.
    EXPECT_NEAR(car.object().position().z, 20.0f, 0.5f) << "from rest, where it was released";
    s.seconds(3.0);
    EXPECT_LT(car.object().position().y, 1.2f);
    EXPECT_GT(car.object().up().y, 0.95f);
    EXPECT_TRUE(car.is_grounded());
}

TEST(VehicleScene, AutopilotFinishesTheTestCourse) {
    Scene s;
    Object& course = s.loader->instantiate("test/bends");
    auto* line = course.get_component<vh::CourseLine>();
    ASSERT_NE(line, nullptr);
    auto& car = s.car({0, 0.6f, -2});
    vh::Autopilot pilot(car, *line);
    bool ready = false;
    // The callback reads the local flag by reference, so setting `ready` later releases the pilot
    // without touching it again.
    pilot.ready = [&] { return ready; };
    for (int i = 0; i < 20; ++i) {
        car.set_input_override(pilot.update(0.05f));
        s.engine.run_frame(0.05);
    }
    EXPECT_LT(car.speed_kmh(), 1.0f) << "waits while not ready";
    ready = true;
    float worst = 0.0f;
    // At most 1200 frames, 60 s. A pilot that gets stuck ends the loop and fails the at_end check
    // instead of hanging the test.
    for (int i = 0; i < 20 * 60 && !pilot.at_end(); ++i) {
        car.set_input_override(pilot.update(0.05f));
        s.engine.run_frame(0.05);
        // Distance from the line: the car keeps to it through the bends.
        float best = 1e9f;
        for (const Vec3& p : line->world_points())
            best = std::min(best, glm::length(glm::vec2(p.x, p.z) - glm::vec2(car.object().position().x,
                                                                               car.object().position().z)));
        // `best` is the distance to the nearest point of the line, measured flat with height
        // ignored, and `worst` is its maximum over the drive. Between two points it reads more
        // than the true distance to the line, so their spacing uses up part of the 8 m.
        worst = std::max(worst, best);
    }
    EXPECT_TRUE(pilot.at_end());
    EXPECT_EQ(pilot.resets(), 0);
    EXPECT_LT(worst, 8.0f);
    EXPECT_GT(car.object().up().y, 0.9f);
}

TEST(VehicleScene, AutopilotBacksOutOfAWall) {
    Scene s;
    s.ground();
    Object& wall = s.engine.create_object("Wall");
    // The wall is 1 m deep, so its near face is at z = 5.5, across a line that runs on to z = 30.
    wall.set_position({0, 1, 6});
    wall.add_component<ph::BoxCollider>().size = {30, 2, 1};
    Object& course = s.engine.create_object("Course");
    auto& line = course.add_component<vh::CourseLine>();
    line.points = {{0, 0, 0}, {0, 0, 30}};  // straight through the wall
    line.speed_kmh = 30;
    auto& car = s.car({0, 0.6f, 0});
    vh::Autopilot pilot(car, line);
    bool reversed = false;
    for (int i = 0; i < 20 * 20; ++i) {
        const vh::VehicleInput in = pilot.update(0.05f);
        // Latched, because braking may last only part of the 20 s run. The brake input is also
        // what makes a stopped car back up.
        reversed = reversed || in.brake > 0.5f;
        car.set_input_override(in);
        s.engine.run_frame(0.05);
    }
    EXPECT_TRUE(reversed);
    EXPECT_GE(pilot.resets(), 1) << "gives up backing out and resets";
    EXPECT_GT(car.object().up().y, 0.9f);
}

TEST(VehicleScene, CarFilesReadAndBadOnesNameFileAndField) {
    Scene s;
    for (int i = 0; i < 4; ++i) {
        const std::string name = "car" + std::to_string(i);
        EXPECT_NO_THROW(vh::load_car_file(*s.loader, name)) << name;
    }
    struct Case {
        const char* json;
        const char* field;
    };
    const Case cases[] = {
        {R"({"name": 3})", "'name'"},
        {R"({"price": -5})", "'price'"},
        {R"({"speed": 1})", "'speed'"},
        {R"({"params": {"mass": "heavy"}})", "'params.mass'"},
        {R"({"params": {"max_speed_kmh": -1}})", "'params.max_speed_kmh'"},
        {R"({"params": {"chassis_half_extents": [1, 2]}})", "'params.chassis_half_extents'"},
        {R"({"params": {"wings": 2}})", "'params.wings'"},
        {R"({"colour": [1, 0]})", "'colour'"},
    };
    // The texts are well-formed JSON, so each one gets past the parser and is refused for its
    // content. Only CarFileError is caught; another exception type would escape and fail the test.
    for (const Case& c : cases) {
        try {
            vh::parse_car_file(nlohmann::json::parse(c.json), "cars/bad.json");
            ADD_FAILURE() << c.json << " was accepted";
        } catch (const vh::CarFileError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find("cars/bad.json"), std::string::npos) << what;
            // The field is searched with its quotes and its full path, so a bad mass must be
            // reported as 'params.mass' and not just as mass.
            EXPECT_NE(what.find(c.field), std::string::npos) << what;
        }
    }
    EXPECT_THROW(vh::load_car_file(*s.loader, "../config/game"), vh::CarFileError) << "stays inside cars/";
    EXPECT_THROW(vh::load_car_file(*s.loader, "no_such_car"), vh::CarFileError);

    // A car whose file is missing still drives, on the default tuning.
    s.ground();
    auto& car = s.car({0, 0.6f, 0}, engine::identity_quat(), [](auto& c) { c.car = "../../etc/passwd"; });
    // A car name that cannot be loaded does not throw out of the component: creation goes through
    // and the parameters are the defaults.
    EXPECT_FLOAT_EQ(car.params().max_speed_kmh, vh::VehicleParams{}.max_speed_kmh);
    car.set_input_override(throttle());
    s.seconds(2.0);
    EXPECT_GT(car.speed_kmh(), 10.0f);
}

TEST(VehicleScene, FollowCameraChasesTheActiveCarAndPullsInAtWalls) {
    Scene s;
    s.ground();
    auto& parked = s.car({-20, 0.6f, 0});
    // This car is created first, so a camera that took the first car without looking at its active
    // state would pick it.
    parked.object().set_active(false);
    auto& car = s.car({0, 0.6f, 0});
    Object& cam_object = s.engine.create_object("Camera");
    auto& cam = cam_object.add_component<engine::render::Camera>();
    auto& follow = cam_object.add_component<vh::FollowCamera>();
    s.seconds(1.0);
    EXPECT_EQ(follow.followed_car(), &car) << "no target: the first active car";
    // The vector runs from camera to car, so a positive z means that the camera is on the tail
    // side of a car facing +Z.
    const Vec3 behind = car.object().position() - cam_object.position();
    EXPECT_GT(behind.z, follow.distance * 0.8f) << "behind the car's nose";
    EXPECT_GT(cam_object.position().y, car.object().position().y + 1.0f);
    // A dot product above 0.8 keeps the view within about 37 degrees of straight ahead.
    EXPECT_GT(glm::dot(cam_object.forward(), Vec3(0, 0, 1)), 0.8f) << "looking at the car";
    EXPECT_NEAR(cam.fov, follow.fov, 0.5f);

    car.set_input_override(throttle());
    s.seconds(6.0);
    EXPECT_GT(cam.fov, follow.fov + 3.0f) << "wider with speed";
    car.set_input_override(std::nullopt);
    vh::VehicleInput stop;
    stop.brake = 1.0f;
    car.set_input_override(stop);
    s.seconds(2.0);
    // Letting go of the brake keeps the car from backing up, and the 3 s give car and camera time
    // to settle before the wall is placed relative to them.
    car.set_input_override(vh::VehicleInput{});
    s.seconds(3.0);

    // A wall right behind the car: the camera comes in front of it.
    const Vec3 p = car.object().position();
    Object& wall = s.engine.create_object("Wall");
    // Centred 3.5 m behind the car and 0.5 m thick, so its near face is 3.25 m back. The camera
    // has to come up to about that face or closer.
    wall.set_position(p - Vec3(0, 0, 3.5f));
    wall.add_component<ph::BoxCollider>().size = {20, 10, 0.5f};
    s.seconds(0.5);
    EXPECT_GT(cam_object.position().z, p.z - 3.3f);

    // A thin post just beside the line from the car to the camera: a single ray slips past it, the
    // camera's ball does not, so the view never clips into it.
    s.engine.destroy(wall);
    vh::VehicleInput hold;
    hold.handbrake = true;  // stops without backing up
    car.set_input_override(hold);
    s.seconds(4.0);
    const Vec3 q = car.object().position();
    EXPECT_LT(cam_object.position().z, q.z - 5.0f) << "back out once the wall is gone";
    // 3 m down the boom, 0.22 m to its side: the post's near face is 0.17 m off the boom's line.
    const Vec3 look = q + Vec3(0.0f, follow.look_height, 0.0f);
    // Unit vector from the point looked at towards the camera. The post is placed along it, so
    // look height and camera must be read before the post exists.
    const Vec3 boom = glm::normalize(cam_object.position() - look);
    const Vec3 aside = glm::normalize(glm::cross(boom, Vec3(0, 1, 0)));
    Object& post = s.engine.create_object("Post");
    // Taking look.y off again lowers the post to about ground level. At 10 m tall it still reaches
    // past the boom.
    post.set_position(look + boom * 3.0f + aside * 0.22f - Vec3(0.0f, look.y, 0.0f));
    // Turns the post square to the boom, so that half its 0.1 m thickness counts sideways: 0.22 -
    // 0.05 = 0.17 m of clearance.
    post.set_rotation(engine::look_rotation(aside));
    post.add_component<ph::BoxCollider>().size = {0.1f, 10.0f, 0.1f};
    s.seconds(0.5);
    // The boom runs back towards -Z, so a larger z than the post's means the camera is on the
    // car's side of it.
    EXPECT_GT(cam_object.position().z, post.position().z) << "in front of the post";

    follow.lose_target();
    const Vec3 left = cam_object.position();
    // The car drives off so that a camera still following would move. The comparison is exact: not
    // even a remainder of smoothing may shift it.
    car.set_input_override(throttle());
    s.seconds(2.0);
    EXPECT_EQ(cam_object.position(), left) << "stays where it was";
}
