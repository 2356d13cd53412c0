// bench/road_surface.cpp - building level 2's drawn road surface from its path, as the game does
// when the level loads, beside reading the same surface from the JSON the scene files once stored
// (the yardstick that chose building it at load).
#include <benchmark/benchmark.h>

#include <cmath>

#include "platform/core/json_format.h"
#include "road/path.h"
#include "road/road_mesh.h"

namespace {

using road::Path;
using road::Vec3;

// assets/roads/level02.road.json's operations: a run-up, an easy S-curve and a straight finish.
Path levelTwoRoad() {
    Path p(Vec3(0));
    p.AddSegmentTowards(Vec3(0, 0, 1), 24, 0, 0);
    p.AddSegmentTowards(Vec3(0.5f, 0, 0.866f), 26, 14, 0.6f);
    p.AddSegmentTowards(Vec3(-0.5f, 0, 0.866f), 30, 16, 0.6f);
    p.AddSegmentTowards(Vec3(0, 0, 1), 22, 14, 0.6f);
    return p;
}

void BuildSurfaceFromPath(benchmark::State& state) {
    Path p = levelTwoRoad();
    std::size_t vertices = 0;
    for (auto _ : state) {
        road::RoadMesh mesh = road::drawnSurface(p, 6, 1);
        vertices += mesh.vertices.size();
        benchmark::DoNotOptimize(mesh.vertices.data());
    }
    state.counters["vertices"] = double(vertices) / double(state.iterations());
    state.counters["vertices/s"] = benchmark::Counter(double(vertices), benchmark::Counter::kIsRate);
}
BENCHMARK(BuildSurfaceFromPath)->Unit(benchmark::kMicrosecond);

// The surface as the scenes stored it: four lists of rounded vectors and the triangle indices.
std::string storedSurfaceText(const road::RoadMesh& mesh) {
    using J = nlohmann::ordered_json;
    auto rounded = [](float f) { return double(std::round(f * 1e4f) / 1e4f); };
    J vertices = J::array(), normals = J::array(), uvs = J::array(), colors = J::array();
    for (Vec3 v : mesh.vertices) vertices.push_back({rounded(v.x), rounded(v.y), rounded(v.z)});
    for (Vec3 n : mesh.normals) normals.push_back({rounded(n.x), rounded(n.y), rounded(n.z)});
    for (road::Vec2 uv : mesh.uvs) uvs.push_back({rounded(uv.x), rounded(uv.y)});
    for (const platform::Color& c : mesh.colors) colors.push_back({rounded(c.r), rounded(c.g), rounded(c.b), c.a});
    J surface = J::object();
    surface["vertices"] = vertices;
    surface["normals"] = normals;
    surface["uvs"] = uvs;
    surface["colors"] = colors;
    surface["triangles"] = mesh.triangles;
    return platform::formatJson(surface);
}

void ReadStoredSurface(benchmark::State& state) {
    const std::string text = storedSurfaceText(road::drawnSurface(levelTwoRoad(), 6, 1));
    std::size_t vertices = 0;
    for (auto _ : state) {
        auto json = nlohmann::json::parse(text);
        road::RoadMesh mesh;
        for (const auto& v : json["vertices"]) mesh.vertices.emplace_back(v[0], v[1], v[2]);
        for (const auto& n : json["normals"]) mesh.normals.emplace_back(n[0], n[1], n[2]);
        for (const auto& uv : json["uvs"]) mesh.uvs.emplace_back(uv[0], uv[1]);
        for (const auto& c : json["colors"]) mesh.colors.push_back({c[0], c[1], c[2], c[3]});
        mesh.triangles = json["triangles"].get<std::vector<std::uint32_t>>();
        vertices += mesh.vertices.size();
        benchmark::DoNotOptimize(mesh.vertices.data());
    }
    state.counters["vertices"] = double(vertices) / double(state.iterations());
    state.counters["bytes"] = double(text.size());
    state.counters["vertices/s"] = benchmark::Counter(double(vertices), benchmark::Counter::kIsRate);
}
BENCHMARK(ReadStoredSurface)->Unit(benchmark::kMicrosecond);

}   // namespace

BENCHMARK_MAIN();
