// src/road/stored_road.h - the road as a scene file stores it in its MeshDataHolder's fields, and
// the JSON form of each part. The authoring tool writes these fields and the game reads them back
// with the same functions, so the two can never disagree on the layout.
//
//   "fields": {
//     "path": { "segmentEnds": [[x, y, z], ...], "curveControllers": [[x, y, z], ...],
//               "segmentVectors": [[x, y, z], ...], "recordedPreVerticalDir": [x, y, z] },
//     "splinePoints": [ {"position": [x, y, z], "rotation": [x, y, z, w]}, ... ],
//     "width": 6,
//     "meshSpacing": 1 }
//
// The drawn surface is not stored: the game builds it from the path at load (drawnSurface in
// road_mesh.h), every "meshSpacing" units, so a scene holds no geometry that could go stale.
// Numbers are written in the shortest form that reads back as the same float, so a stored road
// loads bit for bit as it was sampled. The functions work with nlohmann::json and ordered_json.
#pragma once
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/result.h"
#include "road/path.h"
#include "road/spline_point.h"

namespace road {

namespace stored {
// Field names in the MeshDataHolder component.
inline constexpr const char* kPath = "path";
inline constexpr const char* kSplinePoints = "splinePoints";
inline constexpr const char* kWidth = "width";
inline constexpr const char* kMeshSpacing = "meshSpacing";
// The stored surface of older scene files; the tool removes it when it stores a road.
inline constexpr const char* kRetiredMesh = "mesh";
}   // namespace stored

// What the authoring tool stores for one road.
struct StoredRoad {
    Path path{Vec3(0)};
    std::vector<SplinePoint> splinePoints;
    float width = 0;
    float meshSpacing = 1;   // the drawn surface's even sample spacing
};

namespace json_detail {

// The double whose shortest decimal form is the float's own shortest form.
inline double exact(float f) {
    if (!std::isfinite(f)) return 0.0;   // never produced by sound data; JSON has no NaN
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, f);
    *result.ptr = '\0';
    return std::strtod(buffer, nullptr);
}

// Bad data, with the place in the document it was found: "path.segmentEnds[3]: ...".
struct Bad : std::runtime_error {
    using std::runtime_error::runtime_error;
};

template <class J> float number(const J& j, const std::string& where) {
    if (!j.is_number()) throw Bad(where + ": expected a number, found " + j.dump());
    double d = j.template get<double>();
    float f = static_cast<float>(d);
    if (!std::isfinite(f)) throw Bad(where + ": " + j.dump() + " is not a finite single-precision number");
    return f;
}

template <class J> void numbers(const J& j, const std::string& where, float* out, std::size_t n, const char* shape) {
    if (!j.is_array() || j.size() != n) throw Bad(where + ": expected " + shape + ", found " + j.dump());
    for (std::size_t i = 0; i < n; ++i) out[i] = number(j[i], where + "[" + std::to_string(i) + "]");
}

template <class J> const J& member(const J& j, const char* key, const std::string& where) {
    if (!j.is_object()) throw Bad(where + ": expected an object, found " + j.dump());
    auto it = j.find(key);
    if (it == j.end()) throw Bad(where + ": missing \"" + key + "\"");
    return *it;
}

inline std::string join(const std::string& where, const char* key) {
    return where.empty() ? std::string(key) : where + "." + key;
}

template <class J> const J& list(const J& j, const std::string& where) {
    if (!j.is_array()) throw Bad(where + ": expected a list, found " + j.dump());
    return j;
}

template <class F> auto guarded(F&& read) -> platform::Result<decltype(read())> {
    try {
        return read();
    } catch (const Bad& e) {
        return platform::fail(e.what());
    }
}

}   // namespace json_detail

// ---- writing ----

template <class J = nlohmann::json> J vecToJson(Vec3 v) {
    using json_detail::exact;
    return J::array({exact(v.x), exact(v.y), exact(v.z)});
}

template <class J = nlohmann::json> J vecListToJson(const VecList& list) {
    J out = J::array();
    for (const Vec3& v : list) out.push_back(vecToJson<J>(v));
    return out;
}

template <class J = nlohmann::json> J quatToJson(Quat q) {
    using json_detail::exact;
    return J::array({exact(q.x), exact(q.y), exact(q.z), exact(q.w)});
}

template <class J = nlohmann::json> J pathToJson(const Path& path) {
    J out = J::object();
    out["segmentEnds"] = vecListToJson<J>(path.SegmentEnds());
    out["curveControllers"] = vecListToJson<J>(path.CurveControllers());
    out["segmentVectors"] = vecListToJson<J>(path.SegmentVectors());
    out["recordedPreVerticalDir"] = vecToJson<J>(path.RecordedPreVerticalDir());
    return out;
}

template <class J = nlohmann::json> J splinePointsToJson(const std::vector<SplinePoint>& points) {
    J out = J::array();
    for (const SplinePoint& sp : points) {
        J p = J::object();
        p["position"] = vecToJson<J>(sp.position);
        p["rotation"] = quatToJson<J>(sp.rotation);
        out.push_back(std::move(p));
    }
    return out;
}

// Sets the four stored fields in `fields` (a component's field object), drops a stored surface
// of an older file and leaves the rest alone.
template <class J = nlohmann::json> void writeStoredRoad(J& fields, const StoredRoad& road) {
    fields[stored::kPath] = pathToJson<J>(road.path);
    fields[stored::kSplinePoints] = splinePointsToJson<J>(road.splinePoints);
    fields[stored::kWidth] = json_detail::exact(road.width);
    fields[stored::kMeshSpacing] = json_detail::exact(road.meshSpacing);
    fields.erase(stored::kRetiredMesh);
}

// ---- reading: a Result with the place of the first fault, never an exception ----

template <class J> Vec3 vecFromJsonOrThrow(const J& j, const std::string& where) {
    Vec3 v;
    json_detail::numbers(j, where, &v.x, 3, "[x, y, z]");
    return v;
}

template <class J> VecList vecListFromJsonOrThrow(const J& j, const std::string& where) {
    VecList out;
    for (std::size_t i = 0; i < json_detail::list(j, where).size(); ++i)
        out.push_back(vecFromJsonOrThrow(j[i], where + "[" + std::to_string(i) + "]"));
    return out;
}

template <class J> Path pathFromJsonOrThrow(const J& j, const std::string& where) {
    using json_detail::join;
    using json_detail::member;
    auto ends =
        std::make_shared<VecList>(vecListFromJsonOrThrow(member(j, "segmentEnds", where), join(where, "segmentEnds")));
    auto controllers = std::make_shared<VecList>(
        vecListFromJsonOrThrow(member(j, "curveControllers", where), join(where, "curveControllers")));
    auto vectors = std::make_shared<VecList>(
        vecListFromJsonOrThrow(member(j, "segmentVectors", where), join(where, "segmentVectors")));
    Vec3 preVertical =
        vecFromJsonOrThrow(member(j, "recordedPreVerticalDir", where), join(where, "recordedPreVerticalDir"));
    // The path model accepts any lists; a stored road must also be one the samplers can read.
    if (ends->empty()) throw json_detail::Bad(join(where, "segmentEnds") + ": the path has no point");
    if (controllers->size() != 2 * (ends->size() - 1))
        throw json_detail::Bad(join(where, "curveControllers") + ": " + std::to_string(ends->size()) + " points need " +
                               std::to_string(2 * (ends->size() - 1)) + " curve controllers, found " +
                               std::to_string(controllers->size()));
    return Path(ends, controllers, vectors, preVertical);
}

template <class J> std::vector<SplinePoint> splinePointsFromJsonOrThrow(const J& j, const std::string& where) {
    std::vector<SplinePoint> out;
    for (std::size_t i = 0; i < json_detail::list(j, where).size(); ++i) {
        std::string at = where + "[" + std::to_string(i) + "]";
        SplinePoint sp;
        sp.position = vecFromJsonOrThrow(json_detail::member(j[i], "position", at), at + ".position");
        float q[4];
        json_detail::numbers(json_detail::member(j[i], "rotation", at), at + ".rotation", q, 4, "[x, y, z, w]");
        sp.rotation = Quat(q[3], q[0], q[1], q[2]);
        out.push_back(sp);
    }
    return out;
}

template <class J> float meshSpacingFromJsonOrThrow(const J& j, const std::string& where) {
    float spacing = json_detail::number(j, where);
    // Finer than a centimetre would make a surface of millions of triangles from a typo.
    if (!(spacing >= 0.01f)) throw json_detail::Bad(where + ": " + j.dump() + " must be at least 0.01");
    return spacing;
}

template <class J> platform::Result<Path> pathFromJson(const J& j, const std::string& where = stored::kPath) {
    return json_detail::guarded([&] { return pathFromJsonOrThrow(j, where); });
}
template <class J> platform::Result<std::vector<SplinePoint>>
splinePointsFromJson(const J& j, const std::string& where = stored::kSplinePoints) {
    return json_detail::guarded([&] { return splinePointsFromJsonOrThrow(j, where); });
}
template <class J>
platform::Result<float> meshSpacingFromJson(const J& j, const std::string& where = stored::kMeshSpacing) {
    return json_detail::guarded([&] { return meshSpacingFromJsonOrThrow(j, where); });
}

// Reads the stored fields of a component's field object. splinePoints may be missing or empty (a
// road not sampled yet) and meshSpacing missing (1); path and width must be there.
template <class J> platform::Result<StoredRoad> readStoredRoad(const J& fields) {
    return json_detail::guarded([&] {
        StoredRoad road;
        road.path = pathFromJsonOrThrow(json_detail::member(fields, stored::kPath, ""), stored::kPath);
        if (auto it = fields.find(stored::kSplinePoints); it != fields.end() && !it->is_null())
            road.splinePoints = splinePointsFromJsonOrThrow(*it, stored::kSplinePoints);
        road.width = json_detail::number(json_detail::member(fields, stored::kWidth, ""), stored::kWidth);
        if (auto it = fields.find(stored::kMeshSpacing); it != fields.end())
            road.meshSpacing = meshSpacingFromJsonOrThrow(*it, stored::kMeshSpacing);
        return road;
    });
}

}   // namespace road
