#pragma once
// The render model: what the window backend draws in 3D (meshes, cameras,
// light, sky and fog) and the effects drawn with it (lines, particles,
// animations).

#include "platform/data/registry.hpp"
#include "platform/render/effects.hpp"
#include "platform/render/scene_render.hpp"

namespace sw {

// MeshRenderer, Camera, DirectionalLight, SkyMaterial, Environment and the
// effects types.
void register_render_types(TypeRegistry& registry);

}  // namespace sw
