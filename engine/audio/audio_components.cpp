#include "engine/audio/audio_components.h"

#include "engine/core/reflection.h"

namespace engine::audio {

void register_audio_types(TypeRegistry&) {}

}  // namespace engine::audio
