// tools/roadtool/preview.h - a top-down picture of a road for the level designer.
#pragma once
#include <string>

#include "description.h"
#include "platform/core/result.h"

namespace roadtool {

// Draws the road seen from above (+x to the right, +z up the picture): its surface and edges, the
// segment ends, the curve controllers on their arms and the spline points the runner follows,
// scaled so the longer side of the picture is `size` pixels. Writes a PNG.
platform::Result<void> writePreview(const BuiltRoad& road, const std::string& pngFile, int size = 1024);

}   // namespace roadtool
