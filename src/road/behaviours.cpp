// src/road/behaviours.cpp
#include "road/behaviours.h"

#include "road/mesh_data_holder.h"

namespace road {

void registerBehaviours() {
    using platform::Registry;
    Registry::registerType<MeshDataHolder>("MeshDataHolder");
}

}   // namespace road
