// src/platform/scene/scene_schema.h - a JSON Schema of scene and prefab files, made from the
// registry: every component type with its fields, their types and the values an enum takes, so an
// editor can validate and complete a level file as it is written.
#pragma once
#include <nlohmann/json_fwd.hpp>

namespace platform {

// Draft 2020-12. A document is a scene ({"objects": [...]}) or a prefab ({"object": {...}}).
nlohmann::json sceneSchema();

}   // namespace platform
