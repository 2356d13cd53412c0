// fuzz/fuzz_scene.cpp - scene files through the checks `runner --check` makes: any bytes give a
// clean result or one error line, never a crash, a hang or a sanitizer report.
#include "scene_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::registerBehaviours();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::checkSceneBytes(data, size, "fuzz.json", false);
    return 0;
}
