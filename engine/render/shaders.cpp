// Shader sources: lit, unlit, road, emissive and water surfaces in one program switched by kind,
// the shadow depth pass, the sky gradient, particles and trails.
#include "engine/render/shaders.h"

namespace engine::render::shaders {

// Per-vertex attributes 0-3, per-instance 4-9 (model matrix columns, tint, params).
const char* const scene_vertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_colour;
layout(location = 4) in vec4 i_model0;
layout(location = 5) in vec4 i_model1;
layout(location = 6) in vec4 i_model2;
layout(location = 7) in vec4 i_model3;
layout(location = 8) in vec4 i_tint;
layout(location = 9) in vec4 i_params;

uniform mat4 u_view_projection;
uniform mat4 u_light_view_projection;
uniform int u_kind;
uniform float u_time;

out vec3 v_world;
out vec3 v_normal;
out vec2 v_uv;
out vec4 v_colour;
out vec4 v_light_space;
out float v_shininess;

const int KIND_WATER = 2;

float wave_height(vec2 p, float t) {
    return 0.12 * sin(dot(p, vec2(0.21, 0.13)) + t * 1.3)
         + 0.07 * sin(dot(p, vec2(-0.17, 0.29)) + t * 1.9)
         + 0.04 * sin(dot(p, vec2(0.53, -0.41)) + t * 2.7);
}

void main() {
    mat4 model = mat4(i_model0, i_model1, i_model2, i_model3);
    vec4 world = model * vec4(a_position, 1.0);
    // The cofactor matrix is the inverse transpose up to scale: right normals under any scaling,
    // and the determinant's sign keeps them outward when a model is mirrored.
    mat3 m = mat3(model);
    mat3 cofactor = mat3(cross(m[1], m[2]), cross(m[2], m[0]), cross(m[0], m[1]));
    float det = dot(m[0], cross(m[1], m[2]));
    vec3 n = cofactor * a_normal * (det < 0.0 ? -1.0 : 1.0);
    if (u_kind == KIND_WATER) world.y += wave_height(world.xz, u_time);
    v_world = world.xyz;
    v_normal = n;
    v_uv = a_uv;
    v_colour = a_colour * i_tint;
    v_shininess = i_params.x;
    v_light_space = u_light_view_projection * world;
    gl_Position = u_view_projection * world;
}
)";

// The KIND numbers must equal the MaterialKind values, here and in scene_vertex. Unlit and
// emissive return before any lighting. The first three terms of each slope in water_normal are
// derivatives of wave_height, so 0.12 * sin(0.21 x) becomes 0.12 * 0.21 * cos; change both
// together. Water reflects 0.04 seen head-on and rises to 1 at a grazing view, and it is the only
// kind that writes alpha below one. Sunlight averages nine shadow samples, and points outside the
// map count as lit. Fog from 100 to 300 is half mixed at distance 200; an empty range disables it.
const char* const scene_fragment = R"(
in vec3 v_world;
in vec3 v_normal;
in vec2 v_uv;
in vec4 v_colour;
in vec4 v_light_space;
in float v_shininess;

uniform int u_kind;
uniform float u_time;
uniform vec3 u_camera_position;
uniform vec3 u_to_light;
uniform vec3 u_light_colour;
uniform vec3 u_ambient_sky;
uniform vec3 u_ambient_ground;
uniform vec3 u_fog_colour;
uniform vec2 u_fog_range;
uniform vec3 u_sky_horizon;
uniform vec3 u_sky_top;
uniform int u_shadows;
uniform float u_shadow_texel;
uniform highp sampler2DShadow u_shadow_map;

layout(location = 0) out vec4 o_colour;

const int KIND_LIT = 0;
const int KIND_UNLIT = 1;
const int KIND_WATER = 2;
const int KIND_ROAD = 3;
const int KIND_EMISSIVE = 4;

float hash(vec2 p) {
    return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453);
}

float sunlight(vec3 n) {
    if (u_shadows == 0) return 1.0;
    vec3 p = v_light_space.xyz / v_light_space.w * 0.5 + 0.5;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    // Slope-scaled bias: surfaces at a grazing angle to the sun need more to avoid acne.
    float bias = u_shadow_texel * (1.0 + 2.5 * (1.0 - clamp(dot(n, u_to_light), 0.0, 1.0)));
    float lit = 0.0;
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x)
            lit += texture(u_shadow_map, vec3(p.xy + vec2(float(x), float(y)) * u_shadow_texel, p.z - bias));
    return lit / 9.0;
}

vec3 apply_fog(vec3 colour) {
    if (u_fog_range.y <= u_fog_range.x) return colour;
    float d = length(v_world - u_camera_position);
    return mix(colour, u_fog_colour, clamp((d - u_fog_range.x) / (u_fog_range.y - u_fog_range.x), 0.0, 1.0));
}

vec3 water_normal(vec2 p, float t) {
    // Slopes of the vertex waves plus finer ripples the mesh is too coarse to carry.
    float dx = 0.12 * 0.21 * cos(dot(p, vec2(0.21, 0.13)) + t * 1.3)
             - 0.07 * 0.17 * cos(dot(p, vec2(-0.17, 0.29)) + t * 1.9)
             + 0.04 * 0.53 * cos(dot(p, vec2(0.53, -0.41)) + t * 2.7)
             + 0.03 * cos(p.x * 1.7 + p.y * 0.6 + t * 3.1);
    float dz = 0.12 * 0.13 * cos(dot(p, vec2(0.21, 0.13)) + t * 1.3)
             + 0.07 * 0.29 * cos(dot(p, vec2(-0.17, 0.29)) + t * 1.9)
             - 0.04 * 0.41 * cos(dot(p, vec2(0.53, -0.41)) + t * 2.7)
             + 0.03 * cos(p.y * 1.9 - p.x * 0.8 + t * 2.3);
    return normalize(vec3(-dx, 1.0, -dz));
}

void main() {
    vec3 base = v_colour.rgb;
    if (u_kind == KIND_UNLIT) {
        o_colour = vec4(apply_fog(base), 1.0);
        return;
    }
    if (u_kind == KIND_EMISSIVE) {
        o_colour = vec4(apply_fog(base * (1.0 + v_shininess)), 1.0);
        return;
    }
    vec3 view_dir = normalize(u_camera_position - v_world);
    vec3 n = normalize(v_normal);
    float shininess = v_shininess;
    if (u_kind == KIND_WATER) {
        n = water_normal(v_world.xz, u_time);
        float fresnel = 0.04 + 0.96 * pow(1.0 - max(dot(n, view_dir), 0.0), 4.0);
        vec3 reflected = mix(u_sky_horizon, u_sky_top, clamp(reflect(-view_dir, n).y, 0.0, 1.0));
        vec3 deep = base * (u_ambient_sky * 0.6 + u_light_colour * 0.4 * max(dot(n, u_to_light), 0.0));
        vec3 h = normalize(view_dir + u_to_light);
        float glint = pow(max(dot(n, h), 0.0), 180.0) * 2.0 * sunlight(n);
        vec3 colour = mix(deep, reflected, fresnel) + u_light_colour * glint;
        o_colour = vec4(apply_fog(colour), mix(v_colour.a, 1.0, fresnel));
        return;
    }
    if (u_kind == KIND_ROAD) {
        // Grain in the asphalt, in 12 cm cells, so a long road does not read as a flat slab.
        float grain = hash(floor(v_world.xz * 8.0));
        base *= 0.9 + 0.2 * grain;
        shininess = max(shininess, 0.15);
    }
    float diffuse = max(dot(n, u_to_light), 0.0);
    float shade = diffuse > 0.0 ? sunlight(n) : 0.0;
    vec3 ambient = mix(u_ambient_ground, u_ambient_sky, n.y * 0.5 + 0.5);
    vec3 h = normalize(view_dir + u_to_light);
    float specular = shininess > 0.0 ? pow(max(dot(n, h), 0.0), mix(8.0, 96.0, shininess)) * shininess : 0.0;
    vec3 colour = base * (ambient + u_light_colour * diffuse * shade) + u_light_colour * specular * shade;
    o_colour = vec4(apply_fog(colour), 1.0);
}
)";

// Draws casters as the sun sees them, using positions only. Attribute locations 0 and 4 to 7
// repeat those of scene_vertex, so the same vertex layout serves both programs. The light matrix
// must be the one scene_vertex receives, or the shadow lookups in scene_fragment would compare
// against depths from another projection. No wave is added here, so a water surface drawn with
// this program stays flat.
const char* const depth_vertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 4) in vec4 i_model0;
layout(location = 5) in vec4 i_model1;
layout(location = 6) in vec4 i_model2;
layout(location = 7) in vec4 i_model3;
uniform mat4 u_light_view_projection;
void main() {
    gl_Position = u_light_view_projection * mat4(i_model0, i_model1, i_model2, i_model3) * vec4(a_position, 1.0);
}
)";

// Depth is written by the pipeline itself, so there is no colour to output. The empty main is
// still needed because ShaderProgram::build compiles and links a fragment stage for each program.
const char* const depth_fragment = R"(
void main() {}
)";

// One triangle that covers the screen; the view ray of each pixel picks the sky colour.
const char* const sky_vertex = R"(
out vec2 v_ndc;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    v_ndc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Subtracting the unprojected near point from the far one gives the view direction whatever the
// camera's position; both need their divide by w first. At dir.y 0 both gradients give the horizon
// colour, so there is no seam. Above it the power 0.6 brings the top colour in early: dir.y 0.5 is
// already 0.66 of the way. Below it the ground colour is reached at dir.y -1/6, about 10 degrees
// down. The sun is a tight disc plus a wide glow: 5 degrees off centre the 900th power has fallen
// to about 0.03, while the 12th is still near 0.95.
const char* const sky_fragment = R"(
in vec2 v_ndc;
uniform mat4 u_inverse_view_projection;
uniform vec3 u_sky_top;
uniform vec3 u_sky_horizon;
uniform vec3 u_sky_below;
uniform vec3 u_to_light;
uniform vec3 u_light_colour;
layout(location = 0) out vec4 o_colour;
void main() {
    vec4 far_point = u_inverse_view_projection * vec4(v_ndc, 1.0, 1.0);
    vec4 near_point = u_inverse_view_projection * vec4(v_ndc, -1.0, 1.0);
    vec3 dir = normalize(far_point.xyz / far_point.w - near_point.xyz / near_point.w);
    vec3 colour = dir.y >= 0.0 ? mix(u_sky_horizon, u_sky_top, pow(dir.y, 0.6))
                               : mix(u_sky_horizon, u_sky_below, clamp(-dir.y * 6.0, 0.0, 1.0));
    float sun = max(dot(dir, u_to_light), 0.0);
    colour += u_light_colour * (pow(sun, 900.0) * 1.5 + pow(sun, 12.0) * 0.12);
    o_colour = vec4(colour, 1.0);
}
)";

// Blending is premultiplied (one, one minus source alpha): alpha 0 adds light, alpha a covers,
// so glowing and smoky particles share one draw.
const char* const particle_vertex = R"(
layout(location = 0) in vec2 a_corner;
layout(location = 1) in vec4 i_position_size;
layout(location = 2) in vec4 i_colour;
layout(location = 3) in vec2 i_rotation_additive;
uniform mat4 u_view_projection;
uniform vec3 u_camera_right;
uniform vec3 u_camera_up;
out vec2 v_corner;
out vec4 v_colour;
out float v_additive;
void main() {
    float c = cos(i_rotation_additive.x), s = sin(i_rotation_additive.x);
    vec2 r = vec2(c * a_corner.x - s * a_corner.y, s * a_corner.x + c * a_corner.y) * i_position_size.w;
    vec3 world = i_position_size.xyz + u_camera_right * r.x + u_camera_up * r.y;
    v_corner = a_corner * 2.0;
    v_colour = i_colour;
    v_additive = i_rotation_additive.y;
    gl_Position = u_view_projection * vec4(world, 1.0);
}
)";

// Cuts the quad to a soft disc: full strength up to length 0.55, half at 0.775 and nothing from 1
// outwards. The colour is multiplied by the faded alpha here because the blending expects it
// premultiplied. With red 1 and a 0.5, both sorts output red 0.5; an additive particle writes
// alpha 0 and leaves the background whole, while a covering one writes 0.5 and keeps half of it.
// Nearly invisible pixels are discarded, which skips their blending.
const char* const particle_fragment = R"(
in vec2 v_corner;
in vec4 v_colour;
in float v_additive;
layout(location = 0) out vec4 o_colour;
void main() {
    float a = v_colour.a * (1.0 - smoothstep(0.55, 1.0, length(v_corner)));
    if (a <= 0.002) discard;
    o_colour = vec4(v_colour.rgb * a, v_additive > 0.5 ? 0.0 : a);
}
)";

// There is no model matrix and no camera-facing expansion, unlike in particle_vertex. Positions
// must therefore arrive in world space with the trail's width already built into the vertices. The
// colour is interpolated between vertices, so a fade along the trail comes from the vertex colours
// alone.
const char* const trail_vertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec4 a_colour;
uniform mat4 u_view_projection;
out vec4 v_colour;
void main() {
    v_colour = a_colour;
    gl_Position = u_view_projection * vec4(a_position, 1.0);
}
)";

// The colour goes out exactly as interpolated, with no fog or lighting. Unlike particle_fragment
// it does not multiply by alpha, so under the same premultiplied blending the vertex colours must
// already carry that factor: white at half cover is (0.5, 0.5, 0.5, 0.5), and the same colour with
// alpha 0 only adds light.
const char* const trail_fragment = R"(
in vec4 v_colour;
layout(location = 0) out vec4 o_colour;
void main() {
    o_colour = v_colour;
}
)";

}  // namespace engine::render::shaders
