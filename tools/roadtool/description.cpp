// tools/roadtool/description.cpp - reading a road description and applying its operations.
#include "description.h"

#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/core/json_input.h"

namespace roadtool {

using road::Path;
using road::Vec3;
using Json = nlohmann::json;

namespace {

// A fault in the description, already phrased for the error line (without the file name).
struct Fault : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Gives the kind with its article so that it fits after "found" in a fault. What none of the tests
// match is taken as an object.
std::string typeName(const Json& j) {
    if (j.is_null()) return "null";
    if (j.is_boolean()) return "true/false";
    if (j.is_number()) return "a number";
    if (j.is_string()) return "a text";
    if (j.is_array()) return "a list";
    return "an object";
}

// Reads one named value of an object (an operation or the top level); `where` prefixes faults.
class Args {
public:
    Args(const Json& object, std::string where) : object_(object), where_(std::move(where)) {}

    // The key is noted as used before the lookup, and that note is what rejectUnknown() goes by.
    // The returned reference points into the document.
    const Json& require(const std::string& key) {
        used_.insert(key);
        auto it = object_.find(key);
        if (it == object_.end()) throw Fault(where_ + "missing argument \"" + key + "\"");
        return *it;
    }
    // Does not mark the key as used: an optional key that is present must still be read through
    // require() or one of the typed readers, or rejectUnknown() will refuse it.
    bool has(const std::string& key) const { return object_.contains(key); }

    float number(const std::string& key) { return toNumber(require(key), key); }
    // Accepts JSON integers only, so 2.0 is refused. The value is read as long long first, so that
    // 3000000000 is reported as out of range instead of being cut down to an int.
    int index(const std::string& key) {
        const Json& j = require(key);
        if (!j.is_number_integer()) throw wrong(key, "a whole number", j);
        long long v = j.get<long long>();
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
            throw Fault(where_ + "argument \"" + key + "\": " + platform::shownValue(j) + " is out of range");
        return static_cast<int>(v);
    }
    bool flag(const std::string& key) {
        const Json& j = require(key);
        if (!j.is_boolean()) throw wrong(key, "true or false", j);
        return j.get<bool>();
    }
    Vec3 vec(const std::string& key) {
        const Json& j = require(key);
        if (!j.is_array() || j.size() != 3) throw wrong(key, "[x, y, z]", j);
        return Vec3(toNumber(j[0], key), toNumber(j[1], key), toNumber(j[2], key));
    }
    // Every key must be one the reader asked for: a misspelt argument is a fault, not a default.
    void rejectUnknown() const {
        // Call this after the last read, since the reads are what fill used_. It matters most for
        // optional keys: a misspelt "widht" would otherwise leave the width at its default without
        // a word.
        for (auto it = object_.begin(); it != object_.end(); ++it)
            if (!used_.contains(it.key()) && it.key() != "comment")
                throw Fault(where_ + "unknown argument \"" + platform::shownText(it.key()) + "\"");
    }
    [[noreturn]] void fail(const std::string& key, const std::string& message) const {
        throw Fault(where_ + "argument \"" + key + "\": " + message);
    }

private:
    // Returns the fault instead of throwing it, so the caller's own throw shows that control ends
    // there.
    Fault wrong(const std::string& key, const std::string& expected, const Json& got) const {
        return Fault(where_ + "argument \"" + key + "\": expected " + expected + ", found " + typeName(got) + " " +
                     platform::shownValue(got));
    }
    float toNumber(const Json& j, const std::string& key) const {
        if (!j.is_number()) throw wrong(key, "a number", j);
        // A number can be finite as a double and still not fit a float: 1e39 becomes infinite and
        // is refused here, before it can reach the path.
        float f = static_cast<float>(j.get<double>());
        if (!std::isfinite(f))
            throw Fault(where_ + "argument \"" + key + "\": " + platform::shownValue(j) + " is too large");
        return f;
    }

    // Only a reference is kept, so the JSON object must outlive this reader.
    const Json& object_;
    std::string where_;
    // build() looks up "op" in the object directly, without require(), so the key is entered here
    // to get past rejectUnknown().
    std::set<std::string> used_{"op"};
};

using Operation = std::function<void(Path&, Args&)>;

// Direction-based requests can only fail on a vertical request with no earlier direction to lean
// toward; the path raises that as a missing list position.
void directionRequest(Path& path, Args& a, void (Path::*request)(Vec3, float, float, float)) {
    Vec3 dir = a.vec("dir");
    // Reading into locals fixes the order in which missing arguments are reported; read inside the
    // call's argument list, their order would be unspecified.
    float length = a.number("length"), extension = a.number("curveExtension"), spread = a.number("curveSpread");
    a.rejectUnknown();
    // Only the path call is inside the try, and the out_of_range it raises is turned into a fault
    // that names "dir" and the operation's position.
    try {
        (path.*request)(dir, length, extension, spread);
    } catch (const std::out_of_range&) {
        a.fail("dir", "a vertical segment needs an earlier segment added by direction to lean toward");
    }
}

// Built once, on first use. Each entry reads its arguments, rejects unknown ones and only then
// calls the path, so a faulty argument is reported before the operation changes anything. A new
// operation needs just an entry here, and knownOperations() then lists it.
const std::map<std::string, Operation>& operations() {
    static const std::map<std::string, Operation> table{
        {"AddSegmentAt",
         [](Path& path, Args& a) {
             Vec3 end = a.vec("SegEnd");
             float spread = a.number("curveSpread");
             a.rejectUnknown();
             path.AddSegmentAt(end, spread);
         }},
        {"AddSegmentTowards", [](Path& path, Args& a) { directionRequest(path, a, &Path::AddSegmentTowards); }},
        {"AppendSegmentTowards", [](Path& path, Args& a) { directionRequest(path, a, &Path::AppendSegmentTowards); }},
        {"AddStraightSegmentTowards",
         [](Path& path, Args& a) {
             Vec3 v = a.vec("segmentVector");
             a.rejectUnknown();
             path.AddStraightSegmentTowards(v);
         }},
        {"MovePoint",
         [](Path& path, Args& a) {
             int i = a.index("i");
             Vec3 pos = a.vec("pos");
             bool autoMove = a.flag("auto");
             a.rejectUnknown();
             // Checked here so the message can give the valid range: with a last index of 2, i = 3
             // gives "3 is not a point (the path has points 0..2)".
             if (i < 0 || i > path.LastPointIndex())
                 a.fail("i", std::to_string(i) + " is not a point (the path has points 0.." +
                                 std::to_string(path.LastPointIndex()) + ")");
             path.MovePoint(i, pos, autoMove);
         }},
        {"MoveCurveController",
         [](Path& path, Args& a) {
             int i = a.index("i");
             Vec3 pos = a.vec("pos");
             bool mirror = a.flag("mirror"), matchSize = a.flag("matchSize");
             a.rejectUnknown();
             // A path without controllers has no range to print, so the message says that it has
             // none.
             if (i < 0 || i >= path.NumberOfCrvCtrlrs())
                 a.fail("i", std::to_string(i) + " is not a curve controller (" +
                                 (path.NumberOfCrvCtrlrs() == 0
                                      ? std::string("the path has none")
                                      : "the path has controllers 0.." + std::to_string(path.LastCrvCtrlrIndex())) +
                                 ")");
             path.MoveCurveController(i, pos, mirror, matchSize);
         }},
    };
    return table;
}

std::string knownOperations() {
    std::string names;
    for (const auto& [name, op] : operations()) names += (names.empty() ? "" : ", ") + name;
    return names;
}

// Checks the settings and the top-level keys before the first operation runs. A fault at any step
// leaves by exception, so a half-built road is never returned.
BuiltRoad build(const Json& doc) {
    if (!doc.is_object()) throw Fault("expected an object with \"start\" and \"ops\", found " + typeName(doc));
    Args top(doc, "");
    BuiltRoad road;
    road.path = Path(top.vec("start"));

    if (top.has("sampling")) {
        const Json& s = top.require("sampling");
        if (!s.is_object()) throw Fault("\"sampling\": expected an object, found " + typeName(s));
        Args sampling(s, "sampling: ");
        // A setting that is left out keeps the default from Sampling.
        if (sampling.has("spacing")) road.sampling.spacing = sampling.number("spacing");
        if (sampling.has("minDeltaAngle")) road.sampling.minDeltaAngle = sampling.number("minDeltaAngle");
        if (sampling.has("precision")) road.sampling.precision = sampling.index("precision");
        sampling.rejectUnknown();
        // Written as a negated comparison so that 0, negative values and NaN all fail.
        if (!(road.sampling.spacing > 0)) sampling.fail("spacing", "must be greater than 0");
        if (road.sampling.precision < 0) sampling.fail("precision", "must be 0 or more");
    }
    if (top.has("width")) road.width = top.number("width");
    if (!(road.width > 0)) top.fail("width", "must be greater than 0");

    const Json& ops = top.require("ops");
    // Has to follow the read of "ops", the last top-level key, or "ops" itself would be refused as
    // unknown.
    top.rejectUnknown();
    if (!ops.is_array()) throw Fault("\"ops\": expected a list, found " + typeName(ops));

    int updates = 0;
    // OnUpdated is shared by all paths, so the subscription must not outlive this call. The path
    // was built above, so notifications from its construction are not counted.
    auto counter = Path::OnUpdated.subscribe([&updates] { ++updates; });
    // Removes the subscription on return and also when a fault is thrown. It is declared after
    // updates and so destroyed before it, which keeps the callback from using a dead counter.
    struct Unsubscribe {
        road::Notification::Id id;
        ~Unsubscribe() { Path::OnUpdated.unsubscribe(id); }
    } unsubscribe{counter};

    for (std::size_t k = 0; k < ops.size(); ++k) {
        std::string where = "ops[" + std::to_string(k) + "]";
        const Json& op = ops[k];
        if (!op.is_object()) throw Fault(where + ": expected an object with \"op\", found " + typeName(op));
        auto name = op.find("op");
        if (name == op.end() || !name->is_string()) throw Fault(where + ": missing \"op\" (the operation's name)");
        auto it = operations().find(name->get<std::string>());
        if (it == operations().end())
            throw Fault(where + ": unknown operation \"" + platform::shownText(name->get<std::string>()) +
                        "\" (known: " + knownOperations() + ")");
        // Faults from the operation start with its position, counted from 0, and its name, such as
        // "ops[1] (MovePoint): ".
        Args args(op, where + " (" + it->first + "): ");
        // Reset for every operation, so each entry of updatesPerOp holds that operation's
        // notifications alone.
        updates = 0;
        it->second(road.path, args);
        road.updatesPerOp.push_back(updates);
    }
    return road;
}

}   // namespace

// Parse errors and faults both come back as a failed result headed by the file name. Other
// exceptions are not caught here and go on to the caller.
platform::Result<BuiltRoad> buildRoad(const std::string& text, const std::string& fileName) {
    const std::string shownFile = platform::shownText(fileName, 300);
    std::string error;
    std::optional<Json> doc = platform::parseJsonInput(text, error);
    if (!doc) return platform::fail(shownFile + ": " + error);
    try {
        return build(*doc);
    } catch (const Fault& e) {
        // The message can quote text from the description, so it is reduced to a single line.
        return platform::fail(platform::oneLine(shownFile + ": " + e.what()));
    }
}

platform::Result<BuiltRoad> loadRoadDescription(const std::string& file) {
    // Binary mode keeps the bytes as they are in the file, without line-end translation.
    std::ifstream in(file, std::ios::binary);
    if (!in) return platform::fail(file + ": cannot be read");
    std::stringstream text;
    text << in.rdbuf();
    return buildRoad(text.str(), file);
}

}   // namespace roadtool
