// The path package's component type, its fields and the methods content may call.
#include "packages/path/register.h"

#include "packages/path/path_follower.h"

namespace pkg::path {

void register_path_types(engine::TypeRegistry& types) {
    types.add<PathFollower>("PathFollower")
        .field("points", &PathFollower::points)
        .field("path", &PathFollower::path)
        .field("speed", &PathFollower::speed)
        .field("loop", &PathFollower::loop)
        .field("face_path", &PathFollower::face_path)
        .field("move_on_start", &PathFollower::move_on_start)
        .field("on_finished", &PathFollower::on_finished)
        .method("start_moving", &PathFollower::start_moving)
        .method("stop_moving", &PathFollower::stop_moving)
        .method("restart", &PathFollower::restart);
}

}  // namespace pkg::path
