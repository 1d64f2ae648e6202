// The path package's component types for content files.
#include "packages/path/register.h"

#include "engine/core/reflection.h"
#include "packages/path/path_follower.h"

namespace pkg::path {

void register_path_types(engine::TypeRegistry& types) {
    engine::register_types<PathFollower>(types);
}

}  // namespace pkg::path
