// tools/roadtool/main.cpp - the road authoring tool: builds a road from a description, prints its
// samples or its path, stores it in a scene, or draws it.
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "description.h"
#include "platform/core/json_format.h"
#include "platform/core/json_input.h"
#include "preview.h"
#include "road/stored_road.h"
#include "scene_writer.h"

namespace {

using OrderedJson = nlohmann::ordered_json;

// Turns the command line into one of four actions on a road description and an exit code, 0 for
// success and 1 for failure. parse() fills a CommandLine or returns what is wrong; run() then
// loads the road once and prints its path, draws it, prints its samples or stores it in a scene.
// Results go to standard output, while errors and the --verbose report go to standard error, so
// that printed JSON can be piped on unmixed.
constexpr const char* kUsage = "usage: roadtool sample ROAD.json [--even]\n"
                               "       roadtool path ROAD.json\n"
                               "       roadtool build ROAD.json --scene SCENE.json --object ID [--check]\n"
                               "       roadtool preview ROAD.json --png FILE [--size PIXELS]\n"
                               "  add --verbose to report the path updates each operation made\n";

// For a wrong command line, where the usage text helps. Faults found while running go through
// failure(), which leaves it out.
int usage(const std::string& problem) {
    std::fprintf(stderr, "roadtool: %s\n%s", problem.c_str(), kUsage);
    return 1;
}

int failure(const std::string& message) {
    std::fprintf(stderr, "roadtool: %s\n", message.c_str());
    return 1;
}

// Empty strings mean that the option was not given, and parse() relies on this to find missing
// ones.
struct CommandLine {
    std::string command, roadFile, sceneFile, objectId, pngFile;
    bool even = false, verbose = false, check = false;
    int size = 1024;
};

// Empty when the arguments are sound, else what is wrong with them.
std::string parse(int argc, char** argv, CommandLine& cl) {
    // argv[0] is the program itself and is dropped, so args[0] is the command and options start at
    // 1.
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return "no command";
    cl.command = args[0];
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument as the option's value and moves i past it, so the loop does not
        // read it again. Returns false when nothing follows.
        auto value = [&](std::string& into) {
            if (i + 1 >= args.size()) return false;
            into = args[++i];
            return true;
        };
        if (a == "--even")
            cl.even = true;
        else if (a == "--verbose")
            cl.verbose = true;
        else if (a == "--check")
            cl.check = true;
        else if (a == "--scene") {
            if (!value(cl.sceneFile)) return "--scene needs a file";
        } else if (a == "--object") {
            if (!value(cl.objectId)) return "--object needs an object id";
        } else if (a == "--png") {
            if (!value(cl.pngFile)) return "--png needs a file";
        } else if (a == "--size") {
            std::string s;
            if (!value(s)) return "--size needs a number of pixels";
            try {
                // stoi stops at the first character that is not part of the number: "512px" gives
                // 512 with used = 3 of 5 characters, and is refused. Text without a number, or one
                // too large for an int, throws and gets the same message.
                std::size_t used = 0;
                cl.size = std::stoi(s, &used);
                if (used != s.size() || cl.size < 16 || cl.size > 8192) return "--size must be 16..8192 pixels";
            } catch (const std::exception&) {
                return "--size must be 16..8192 pixels";
            }
        } else if (!a.empty() && a[0] == '-')
            return "unknown option " + a;
        else if (cl.roadFile.empty())
            cl.roadFile = a;
        else
            return "unexpected argument " + a;
    }
    // Checked after the loop, so an unknown option is reported before an unknown command.
    if (cl.command != "sample" && cl.command != "path" && cl.command != "build" && cl.command != "preview")
        return "unknown command " + cl.command;
    if (cl.roadFile.empty()) return "no road description given";
    if (cl.even && cl.command != "sample") return "--even belongs to sample";
    if (cl.check && cl.command != "build") return "--check belongs to build";
    if (cl.command == "build" && (cl.sceneFile.empty() || cl.objectId.empty()))
        return "build needs --scene SCENE.json and --object ID";
    if (cl.command == "preview" && cl.pngFile.empty()) return "preview needs --png FILE";
    return "";
}

// Returns the process exit code. The path and preview commands leave before the segment check
// below; writePreview() makes its own.
int run(const CommandLine& cl) {
    auto built = roadtool::loadRoadDescription(cl.roadFile);
    if (!built) return failure(built.error());
    // Refers into built, which must stay alive until the function ends.
    const roadtool::BuiltRoad& road = built.value();
    if (cl.verbose)
        for (std::size_t k = 0; k < road.updatesPerOp.size(); ++k)
            std::fprintf(stderr, "ops[%zu]: %d path update(s)\n", k, road.updatesPerOp[k]);

    if (cl.command == "path") {
        std::cout << platform::formatJson(road::pathToJson<OrderedJson>(road.path));
        return 0;
    }
    if (cl.command == "preview") {
        auto written = roadtool::writePreview(road, cl.pngFile, cl.size);
        return written.ok() ? 0 : failure(cl.roadFile + ": " + written.error());
    }
    // Sampling needs a segment: the samplers raise out_of_range on a path without one.
    if (road.path.NumberOfSegs() == 0)
        return failure(cl.roadFile + ": the road has no segment to sample (\"ops\" adds none)");
    const roadtool::Sampling& s = road.sampling;
    // Filled in by whichever sampler runs below.
    float meshLength = 0;
    if (cl.command == "sample") {
        std::vector<road::SplinePoint> points =
            cl.even ? road.path.PathToVertexSpline(s.spacing, meshLength)
                    : road.path.PathToVertexSplineOpti(s.spacing, s.minDeltaAngle, meshLength, s.precision);
        // An ordered object keeps the order of insertion, so meshLength is printed before the
        // points.
        OrderedJson out = OrderedJson::object();
        out["meshLength"] = road::json_detail::exact(meshLength);
        out["points"] = road::splinePointsToJson<OrderedJson>(points);
        std::cout << platform::formatJson(out);
        return 0;
    }
    // build: the spline points as the game's UpdateSplinePoints makes them. The game draws the
    // surface from the path itself, so nothing else derived is stored.
    road::StoredRoad stored;
    stored.path = road.path;
    // The same call and settings as the sample command without --even, so that command shows the
    // points that are stored here.
    stored.splinePoints = road.path.PathToVertexSplineOpti(s.spacing, s.minDeltaAngle, meshLength, s.precision);
    stored.width = road.width;
    // Never more than 1: a spacing of 3 stores 1, a spacing of 0.5 stores 0.5.
    stored.meshSpacing = s.meshSpacing();
    // The last argument is false under --check. A true result means the scene differs from the
    // built road: a failure under --check, a road stored otherwise.
    auto changed = roadtool::writeRoadIntoScene(cl.sceneFile, cl.objectId, stored, !cl.check);
    if (!changed) return failure(changed.error());
    if (cl.check) {
        // A matching scene passes without output; the exit code is the answer.
        if (!changed.value()) return 0;
        return failure(cl.sceneFile + ": road \"" + cl.objectId + "\" is not what " + cl.roadFile +
                       " builds, or the file is not in the level-file form (run roadtool build without --check)");
    }
    if (!changed.value()) {
        std::printf("%s: road \"%s\" up to date\n", cl.sceneFile.c_str(), cl.objectId.c_str());
        return 0;
    }
    std::printf("%s: road \"%s\" stored: %zu spline points, %.2f long\n", cl.sceneFile.c_str(), cl.objectId.c_str(),
                stored.splinePoints.size(), meshLength);
    return 0;
}

}   // namespace

int main(int argc, char** argv) {
    CommandLine cl;
    if (std::string problem = parse(argc, argv, cl); !problem.empty()) return usage(problem);
    // Handlers are tried in order, so the narrower SamplingLimit must stay ahead of std::exception
    // to keep its message with the road file's name.
    try {
        return run(cl);
    } catch (const road::SamplingLimit& e) {
        return failure(platform::shownText(cl.roadFile, 300) + ": " + e.what());
    } catch (const std::exception& e) {
        // Every fault of the input is reported above; this is a fault of the tool itself.
        return failure(std::string("internal error: ") + e.what());
    }
}
