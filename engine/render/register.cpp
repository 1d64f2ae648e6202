// Registers the render components with their content fields.
#include "engine/render/register.h"

#include "engine/render/atmosphere.h"
#include "engine/render/light.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/onscreen_controls.h"
#include "engine/render/scene_camera.h"

namespace engine::render {

void register_render_types(TypeRegistry& types) {
    types.add<Camera>("Camera")
        .field("priority", &Camera::priority)
        .field("fov", &Camera::fov)
        .field("near_plane", &Camera::near_plane)
        .field("far_plane", &Camera::far_plane);
    types.add<Light>("Light")
        .field("colour", &Light::colour)
        .field("intensity", &Light::intensity)
        .field("shadows", &Light::shadows);
    auto filter = types.add<MeshFilter>("MeshFilter").field("shape", &MeshFilter::shape);
    {
        // A misspelt shape is a content error at load time, not a box discovered in play. The
        // builder owns the type it made, so tightening the field's reader here is safe.
        FieldInfo& shape = const_cast<ComponentType&>(filter.type()).fields.back();
        shape.read = [plain = shape.read](void* owner, const Json& j, FieldContext& ctx) {
            if (j.is_string() && !is_known_shape(j.get<std::string>()))
                throw FieldError("unknown shape " + j.dump() + " (one of: " + known_shapes_list() + ")");
            plain(owner, j, ctx);
        };
    }
    filter.field("size", &MeshFilter::size).field("colour", &MeshFilter::colour).field("seed", &MeshFilter::seed);
    types.add<MeshRenderer>("MeshRenderer")
        .field("tint", &MeshRenderer::tint)
        .field("shininess", &MeshRenderer::shininess)
        .field("material", &MeshRenderer::material)
        .field("cast_shadows", &MeshRenderer::cast_shadows);
    types.add<OnScreenControls>("OnScreenControls").field("opacity", &OnScreenControls::opacity);
    engine::register_types<Atmosphere>(types);
}

}  // namespace engine::render
