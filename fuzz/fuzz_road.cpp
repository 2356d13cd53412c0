// fuzz/fuzz_road.cpp - road descriptions as `roadtool sample` reads them, sampled by both samplers.
// Descriptions over a small step budget are checked for their refusal only, to keep runs fast; the
// limit itself is pinned by the road tests.
#include <cstddef>
#include <cstdint>
#include <string>

#include "description.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    auto built = roadtool::buildRoad(text, "fuzz.road.json");
    if (!built) {
        fuzz::expectOneLine(built.error());
        return 0;
    }
    const roadtool::BuiltRoad& road = built.value();
    if (road.path.NumberOfSegs() == 0) return 0;
    const roadtool::Sampling& s = road.sampling;
    const bool small = road::samplingSteps(road.path, s.spacing) <= 20000 &&
                       road::samplingSteps(road.path, s.meshSpacing()) <= 20000 && s.precision <= 64;
    float length = 0;
    try {
        if (small) {
            road.path.PathToVertexSplineOpti(s.spacing, s.minDeltaAngle, length, s.precision);
            road.path.PathToVertexSpline(s.meshSpacing(), length);
        } else if (road::samplingSteps(road.path, s.spacing) > road::kMaxSamplingSteps) {
            road.path.PathToVertexSpline(s.spacing, length);   // must refuse at once
            __builtin_trap();
        }
    } catch (const road::SamplingLimit& e) {
        fuzz::expectOneLine(e.what());
    }
    return 0;
}
