// src/road/behaviours.cpp
#include "road/behaviours.h"

#include "platform/scene/registry.h"
#include "road/mesh_data_holder.h"
#include "road/surface_texture.h"

namespace road {

// Makes the road's behaviour type and its surface texture available under fixed names.
void registerBehaviours() {
    using platform::Registry;
    Registry::registerType<MeshDataHolder>("MeshDataHolder");
    using platform::render::TextureLibrary;
    // A texture already registered as "road" is kept, and surfaceTexture() then does not run.
    if (!TextureLibrary::named("road"))
        TextureLibrary::add("road", std::make_shared<platform::render::TexturePixels>(surfaceTexture()));
}

}   // namespace road
