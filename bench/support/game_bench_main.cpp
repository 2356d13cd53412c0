// bench/support/game_bench_main.cpp - main() of the benchmarks that play the game's scenes.
#include <benchmark/benchmark.h>

#include "app/behaviours.h"

int main(int argc, char** argv) {
    app::registerGameBehaviours();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
