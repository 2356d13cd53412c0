// web/crowd_bench.cpp - the crowd workload (bench/support/crowd_workload.h) in the page's build,
// run by node beside the native benchmark: crowd_bench [--assets DIR] [N ...] (default 1000 5000).
// Prints one line per N: the median frame in ms and the box entries per frame that prove the work.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/behaviours.h"
#include "support/crowd_workload.h"

int main(int argc, char** argv) {
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--assets" && i + 1 < argc)
            setenv("RUNNER_ASSETS", argv[++i], 1);
        else
            sizes.push_back(std::atoi(arg.c_str()));
    }
    if (sizes.empty()) sizes = {1000, 5000};
    app::registerGameBehaviours();
    for (const int n : sizes) {
        if (n <= 0) {
            std::fprintf(stderr, "crowd_bench: leaders must be a positive number\n");
            return 2;
        }
        const crowd_workload::Result r = crowd_workload::run(n);
        if (!r.error.empty()) {
            std::fprintf(stderr, "crowd_bench: %s\n", r.error.c_str());
            return 1;
        }
        std::printf("crowd N=%d frame_med_ms=%.4f entries_per_frame=%.2f skin_changes=%d dissolving=%d\n", n,
                    r.medianSeconds * 1e3, r.entriesPerFrame, r.skinChanges, r.dissolving);
    }
    return 0;
}
