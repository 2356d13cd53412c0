// tools/roadtool/scene_writer.h - storing a built road in a scene file's MeshDataHolder.
#pragma once
#include <string>

#include "platform/core/result.h"
#include "road/stored_road.h"

namespace roadtool {

// Sets the stored-road fields of the MeshDataHolder on the object with id `objectId` (searched
// through every object and its children) and rewrites the file. Every other object, component,
// field and key order stays as it was. On any fault the file is left untouched.
platform::Result<void> writeRoadIntoScene(const std::string& sceneFile, const std::string& objectId,
                                          const road::StoredRoad& road);

}   // namespace roadtool
