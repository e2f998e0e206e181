/*
 * Registers the scene components, the cutscene player and the effects types with one registry in a
 * single call.
 */
#include "platform/render/cutscene.hpp"
#include "platform/render/render.hpp"

namespace sw {

void register_render_types(TypeRegistry& registry) {
    registry.add<MeshRenderer>();
    registry.add<Camera>();
    registry.add<DirectionalLight>();
    registry.add<SkyMaterial>();
    registry.add<Environment>();
    registry.add<CutscenePlayer>();
    register_effects_types(registry);
}

}  // namespace sw
