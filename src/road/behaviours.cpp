// src/road/behaviours.cpp
#include "road/behaviours.h"

#include "platform/scene/registry.h"
#include "road/mesh_data_holder.h"

namespace road {

// Registers the road's behaviour with the scene registry under the string "MeshDataHolder".
void registerBehaviours() {
    using platform::Registry;
    Registry::registerType<MeshDataHolder>("MeshDataHolder");
}

}   // namespace road
