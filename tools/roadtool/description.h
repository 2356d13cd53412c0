// tools/roadtool/description.h - a road description file: a start point and the editing operations
// that build the path from it, with the settings to sample and draw it.
//
//   { "start": [0, 0, 0],
//     "ops": [ {"op": "AddSegmentTowards", "dir": [0, 0, 1], "length": 10, "curveExtension": 2, "curveSpread": 0.5},
//              {"op": "MovePoint", "i": 1, "pos": [0, 0, 9], "auto": true} ],
//     "sampling": {"spacing": 1, "minDeltaAngle": 1, "precision": 4},
//     "width": 6 }
//
// Arguments are named as the editing operations name them. "sampling" and "width" may be left
// out (1, 1, 4 and 6); a "comment" key is allowed at the top and in every operation.
#pragma once
#include <string>
#include <vector>

#include "platform/core/result.h"
#include "road/path.h"

namespace roadtool {

struct Sampling {
    float spacing = 1;
    float minDeltaAngle = 1;
    int precision = 4;
    // The drawn surface follows even samples no farther apart than this, however far apart the
    // runner's points are, so curves look round.
    float meshSpacing() const { return spacing < 1 ? spacing : 1.0f; }
};

struct BuiltRoad {
    road::Path path{road::Vec3(0)};
    Sampling sampling;
    float width = 6;
    // OnUpdated notifications fired by each operation, in order.
    std::vector<int> updatesPerOp;
};

// Reads the file, applies its operations to a new path and returns the result, or one line that
// names the file and the first fault: the operation's position in "ops" and the argument.
platform::Result<BuiltRoad> loadRoadDescription(const std::string& file);
platform::Result<BuiltRoad> buildRoad(const std::string& text, const std::string& fileName);

}   // namespace roadtool
