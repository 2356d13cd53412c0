// bench/road_samplers.cpp - both road samplers on a long road, and a runner's walk over its points.
#include <benchmark/benchmark.h>

#include <random>

#include "road/path.h"

namespace {

using road::Path;
using road::Vec3;

// A 200-segment road of bends left and right, built by the editing operations as a designer would.
Path longRoad() {
    Path p(Vec3(0));
    std::mt19937 random(7);
    std::uniform_real_distribution<float> turn(-0.9f, 0.9f), length(6, 20);
    p.AddSegmentTowards(Vec3(0, 0, 1), 10, 0, 0);
    while (p.NumberOfSegs() < 200) {
        float a = turn(random);
        p.AddSegmentTowards(Vec3(std::sin(a), 0, std::cos(a)), length(random), 6, 0.6f);
    }
    return p;
}

void EvenSampler(benchmark::State& state) {
    Path p = longRoad();
    std::size_t points = 0;
    for (auto _ : state) {
        float length = 0;
        auto samples = p.PathToVertexSpline(1, length);
        points += samples.size();
        benchmark::DoNotOptimize(samples.data());
    }
    state.counters["points/s"] = benchmark::Counter(double(points), benchmark::Counter::kIsRate);
}
BENCHMARK(EvenSampler)->Unit(benchmark::kMillisecond);

void TurnKeepingSampler(benchmark::State& state) {
    Path p = longRoad();
    std::size_t points = 0;
    for (auto _ : state) {
        float length = 0;
        auto samples = p.PathToVertexSplineOpti(1, 0.25f, length, 4);
        points += samples.size();
        benchmark::DoNotOptimize(samples.data());
    }
    state.counters["points/s"] = benchmark::Counter(double(points), benchmark::Counter::kIsRate);
}
BENCHMARK(TurnKeepingSampler)->Unit(benchmark::kMillisecond);

// A runner going from point to point of a stored road at a fixed speed per frame, as the spline
// traversal does: position interpolated along each piece, rotation blended toward the next point.
void WalkTenThousandPoints(benchmark::State& state) {
    std::vector<road::SplinePoint> points;
    {
        Path road = longRoad();
        float length = 0;
        while (points.size() < 10000) {
            auto more = road.PathToVertexSpline(0.5f, length);
            points.insert(points.end(), more.begin(), more.end());
        }
        points.resize(10000);
    }
    const float stepPerFrame = 0.5f;
    for (auto _ : state) {
        std::size_t current = 0;
        float along = 0;
        Vec3 position(0);
        platform::Quat rotation = platform::identityQuat();
        while (current + 1 < points.size()) {
            const road::SplinePoint& a = points[current];
            const road::SplinePoint& b = points[current + 1];
            float piece = glm::distance(a.position, b.position);
            along += stepPerFrame;
            float t = piece > 0 ? along / piece : 1;
            position = platform::lerpClamped(a.position, b.position, t);
            rotation = platform::slerpClamped(rotation, b.rotation, 0.2f);
            if (t >= 1) {
                along = 0;
                ++current;
            }
        }
        benchmark::DoNotOptimize(position);
        benchmark::DoNotOptimize(rotation);
    }
    state.counters["points/s"] =
        benchmark::Counter(double(points.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(WalkTenThousandPoints)->Unit(benchmark::kMicrosecond);

}   // namespace

BENCHMARK_MAIN();
