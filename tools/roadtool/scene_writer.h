// tools/roadtool/scene_writer.h - storing a built road in a scene file's MeshDataHolder.
#pragma once
#include <string>

#include "platform/core/result.h"
#include "road/stored_road.h"

namespace roadtool {

// Sets the stored-road fields of the MeshDataHolder on the object with id `objectId` (searched
// through every object and its children) and lays the scene out in the level-file form. Every
// other object, component, field and key order stays as it was. Returns whether the file differed
// from that; it is rewritten only then, and only with `rewrite`. On any fault it is left untouched.
platform::Result<bool> writeRoadIntoScene(const std::string& sceneFile, const std::string& objectId,
                                          const road::StoredRoad& road, bool rewrite);

}   // namespace roadtool
