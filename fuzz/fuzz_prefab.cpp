// fuzz/fuzz_prefab.cpp - prefab files ({"object": {...}}) through the same checks; a bare object is
// taken as the prefab's object, so mutations of either shape reach the object builder.
#include "scene_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::registerBehaviours();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::checkSceneBytes(data, size, "fuzz.prefab.json", true);
    return 0;
}
