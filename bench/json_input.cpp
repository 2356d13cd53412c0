// bench/json_input.cpp - an input script of N pointer events parsed from its text, as the headless
// game reads one: the time per event stays flat as N grows (the loader is linear).
// Counters: events per parse, and the bytes of the text.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/core/json_input.h"

namespace {

std::string inputScript(long events) {
    std::string text = "[";
    for (long i = 0; i < events; ++i) {
        text += i ? ", " : "";
        text += R"({"frame": )" + std::to_string(i + 1) + R"(, "pointer": ")" + (i ? "move" : "down") +
                R"(", "x": 100.5, "y": 200.25})";
    }
    return text + "]";
}

void BM_ParseInputScript(benchmark::State& state) {
    const std::string text = inputScript(state.range(0));
    std::size_t parsed = 0;
    for (auto _ : state) {
        std::string error;
        auto doc = platform::parseJsonInput(text, error);
        if (!doc) state.SkipWithError(error.c_str());
        parsed = doc ? doc->size() : 0;
        benchmark::DoNotOptimize(doc);
    }
    state.counters["events"] = double(parsed);
    state.counters["bytes"] = double(text.size());
    state.counters["ns_per_event"] =
        benchmark::Counter(double(parsed), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ParseInputScript)->RangeMultiplier(4)->Range(10000, 640000)->Unit(benchmark::kMillisecond);

}   // namespace

BENCHMARK_MAIN();
