// tools/leveltool/level_builder.cpp - building a level's scene from its description.
#include "level_builder.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <stdexcept>
#include <vector>

#include "platform/core/json_format.h"
#include "platform/core/json_input.h"
#include "road/stored_road.h"
#include "roadtool/description.h"

namespace leveltool {

using OrderedJson = nlohmann::ordered_json;
namespace fs = std::filesystem;

namespace {

// A fault of the description, phrased for the error line after the file name.
struct Fault : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Failure to read and failure to parse both leave as a Fault whose text says what went wrong. The
// ordered JSON type keeps keys in file order, so a base that is read, edited and handed on keeps
// its layout.
OrderedJson readJson(const fs::path& file) {
    auto text = platform::readWholeFile(file);
    if (!text) throw Fault(text.error());
    try {
        return OrderedJson::parse(text.value());
    } catch (const OrderedJson::exception& e) {
        // The parser's exception is turned into a Fault here because the broken file may be a base
        // or a part, while buildLevel's own handler for JSON exceptions puts just the
        // description's name in front.
        throw Fault(file.string() + ": not valid JSON: " + e.what());
    }
}

// Names in a description become file names: only plain ones, so a description never reaches
// outside the assets folder.
std::string plainName(const OrderedJson& value, const std::string& key) {
    if (!value.is_string()) throw Fault("\"" + key + "\" must be a name");
    const std::string name = value.get<std::string>();
    // The emptiness test is separate because all_of is true for an empty string. Dots and slashes
    // are outside the accepted set, so "../x" and "a.json" are both refused.
    const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
    if (!plain) throw Fault("\"" + key + "\": " + platform::shownValue(value) + " is not a plain name");
    return name;
}

// Callers pass a null value for a required key that is absent, and null fails the first test here,
// so a missing number is reported by the same message as one of the wrong type.
double number(const OrderedJson& value, const std::string& what) {
    if (!value.is_number()) throw Fault(what + " must be a number, not " + platform::shownValue(value));
    const double v = value.get<double>();
    if (!std::isfinite(v)) throw Fault(what + " must be a finite number");
    return v;
}

// Placed coordinates keep three decimals: a millimetre is finer than any collider.
double rounded(double v) { return std::round(v * 1000.0) / 1000.0 + 0.0; }

// Searches depth first, an object before its children, and returns the first match, or null when
// there is none. The pointer leads into the tree itself, so inserting into a list that holds the
// object can invalidate it.
OrderedJson* findObject(OrderedJson& objects, const std::string& id) {
    if (!objects.is_array()) return nullptr;
    for (OrderedJson& object : objects) {
        if (!object.is_object()) continue;
        if (object.value("id", std::string()) == id) return &object;
        if (auto children = object.find("children"); children != object.end())
            if (OrderedJson* found = findObject(*children, id)) return found;
    }
    return nullptr;
}

// Turns a failed search into a Fault that opens with `why`, the caller's word for what needed the
// object. A scene without "objects" gains a null entry from the lookup, which findObject treats as
// no match. Use the returned reference before anything is inserted beside the object.
OrderedJson& objectById(OrderedJson& scene, const std::string& id, const std::string& why) {
    OrderedJson* o = findObject(scene["objects"], id);
    if (!o) throw Fault(why + ": the base has no object \"" + id + "\"");
    return *o;
}

// The fields of the component of `type` on the object, added when the object has none.
OrderedJson& componentFields(OrderedJson& object, const std::string& type) {
    // Indexing an object by an absent key creates a null entry, which the next line makes an empty
    // list. The loop then looks for the first component of the type.
    OrderedJson& components = object["components"];
    if (components.is_null()) components = OrderedJson::array();
    for (OrderedJson& c : components)
        if (c.is_object() && c.value("type", std::string()) == type) {
            // A component may be stored without fields. Giving it an empty object lets callers
            // assign through the returned reference without checking.
            if (!c.contains("fields")) c["fields"] = OrderedJson::object();
            return c["fields"];
        }
    components.push_back({{"type", type}, {"fields", OrderedJson::object()}});
    return components.back()["fields"];
}

// The merge is one level deep: a key named in `fields` replaces the old value whole and the other
// keys stay. Merging {"a": {"x": 5}} into {"a": {"x": 1, "y": 2}, "b": 3} leaves a as {"x": 5} and
// b as 3.
void mergeFields(OrderedJson& into, const OrderedJson& fields, const std::string& what) {
    if (!fields.is_object()) throw Fault(what + " must be an object of fields");
    for (auto it = fields.begin(); it != fields.end(); ++it) into[it.key()] = it.value();
}

// Where an item stands: on the meter road, a distance along the sampled path and an offset to its
// right; on a crowd level's straight road, z and x.
class RoadPlaces {
public:
    // A straight crowd road from z 0 to `length`, `halfWidth` each side of x 0.
    RoadPlaces(float length, float halfWidth) : straight_(true), length_(length), halfWidth_(halfWidth) {}
    // Along the points the runner walks (the stored spline points), so that an item stands where
    // the runner's sideways reach is measured from.
    RoadPlaces(std::vector<road::SplinePoint> points, float width)
        : halfWidth_(width / 2), samples_(std::move(points)) {
        // Entry i is the walked distance from the start to sample i, summed over straight chords.
        // Steps of 3 and 4 between three samples give 0, 3, 7. The list stays parallel to
        // samples_, and at() relies on that.
        distances_.push_back(0);
        for (std::size_t i = 1; i < samples_.size(); ++i)
            distances_.push_back(distances_.back() + glm::length(samples_[i].position - samples_[i - 1].position));
        // The road's length is the sum of the chords, so an item placed at "end" lands on the last
        // sample.
        length_ = distances_.back();
    }
    float length() const { return length_; }
    // The furthest an item may stand to either side of the centre line; place() checks against it.
    float halfWidth() const { return halfWidth_; }
    bool straight() const { return straight_; }

    struct Place {
        road::Vec3 position;
        double yaw;   // degrees about +y
    };
    // On a straight road the three arguments map directly to z, x and y with no turn. On a path,
    // the distance picks a chord between two samples, the point is interpolated along it, and the
    // sideways offset is taken at right angles to that chord.
    Place at(double distance, double across, double height) const {
        if (straight_) return {road::Vec3(across, height, distance), 0};
        // Finds the first sample beyond the distance; the index names the far end of a chord, so
        // it is held to 1 or more. With distances 0, 3, 7, a distance of 5 gives index 2 and t =
        // (5 - 3) / 4 = 0.5. A distance of 7 runs past the list and is clamped back to 2, with t =
        // 1.
        auto upper = std::upper_bound(distances_.begin(), distances_.end(), static_cast<float>(distance));
        std::size_t i = std::clamp<std::size_t>(upper - distances_.begin(), 1, samples_.size() - 1);
        const float span = distances_[i] - distances_[i - 1];
        // Two samples at the same spot make a chord of zero length; t is then 0 instead of a
        // division by zero. The clamp keeps a distance slightly off either end on the road.
        const float t =
            span > 0 ? std::clamp(static_cast<float>((distance - distances_[i - 1]) / span), 0.0f, 1.0f) : 0;
        const road::Vec3 centre = glm::mix(samples_[i - 1].position, samples_[i].position, t);
        road::Vec3 forward = samples_[i].position - samples_[i - 1].position;
        // Dropping the height keeps the heading level, so items on a slope turn with the road but
        // do not tilt. A chord with no horizontal part falls back to +z.
        forward.y = 0;
        forward = glm::length(forward) > 0 ? glm::normalize(forward) : road::Vec3(0, 0, 1);
        // Heading +z gives right as +x, which agrees with the straight road, where "across" is x.
        // Heading +x gives right as -z.
        const road::Vec3 right(forward.z, 0, -forward.x);
        // The arguments are x then z, so the angle is measured from +z: heading +z is 0 degrees
        // and heading +x is 90.
        const double yaw = std::atan2(forward.x, forward.z) * 180.0 / M_PI;
        return {centre + right * static_cast<float>(across) + road::Vec3(0, height, 0), yaw};
    }

private:
    bool straight_ = false;
    float length_ = 0, halfWidth_ = 0;
    // Filled for a sampled path and left empty for a straight road, where at() returns before
    // reading them.
    std::vector<road::SplinePoint> samples_;
    std::vector<float> distances_;
};

// Builds one level by editing a copy of its base scene in memory. The steps share scene_, and each
// may look up objects that earlier steps put there, so their order in build() is part of the
// behaviour.
class Builder {
public:
    Builder(const fs::path& assets) : assets_(assets) {}

    // The order decides who wins: parts change the base, "set" then overrides both, and the road
    // is laid out after that so it sees the final fields. Items come last because they need the
    // road's length and width. Nothing is written to disk here.
    BuiltLevel build(const fs::path& descriptionFile) {
        const OrderedJson d = readJson(descriptionFile);
        if (!d.is_object()) throw Fault("a level description is an object");
        // Keys outside this list are refused, so a misspelt one stops the build instead of being
        // silently ignored. A new top-level key has to be added here as well as handled below.
        static const std::set<std::string> known = {"comment",     "kind", "name",   "base",    "parts", "scenery",
                                                    "environment", "road", "length", "leaders", "set",   "items"};
        for (auto it = d.begin(); it != d.end(); ++it)
            if (!known.contains(it.key())) throw Fault("unknown key \"" + platform::shownText(it.key()) + "\"");
        if (!d.contains("kind") || (d["kind"] != "crowd" && d["kind"] != "meter"))
            throw Fault("\"kind\" must be \"crowd\" or \"meter\"");
        const bool crowd = d["kind"] == "crowd";
        // Without "base" the kind itself names the file, so a crowd level starts from
        // levels/bases/crowd.json.
        const std::string base = plainName(d.value("base", OrderedJson(d["kind"])), "base");
        scene_ = readJson(assets_ / "levels/bases" / (base + ".json"));
        if (!scene_.is_object() || !scene_["objects"].is_array()) throw Fault("base \"" + base + "\" is not a scene");

        if (d.contains("name")) objectById(scene_, "level", "name")["name"] = d["name"];
        if (d.contains("environment"))
            mergeFields(componentFields(objectById(scene_, "level", "environment"), "SceneEnvironment"),
                        d["environment"], "\"environment\"");
        if (d.contains("scenery"))
            componentFields(objectById(scene_, "looks", "scenery"), "LevelLook")["scenery"] =
                plainName(d["scenery"], "scenery");

        // Parts are applied before the road is known, so their items wait here and are placed once
        // `places` exists.
        std::vector<OrderedJson> partItems;
        if (d.contains("parts")) {
            if (!d["parts"].is_array()) throw Fault("\"parts\" must be a list of names");
            for (const OrderedJson& p : d["parts"]) applyPart(plainName(p, "parts"), partItems);
        }
        // Runs after the parts, so the description can override fields a part has set and reach
        // objects a part has added.
        if (d.contains("set")) setFields(d["set"], "\"set\"");

        std::unique_ptr<RoadPlaces> places;
        if (crowd) {
            if (!d.contains("length")) throw Fault("a crowd level needs \"length\" (where the White House stands)");
            const double length = number(d["length"], "\"length\"");
            if (length < 20 || length > 5000) throw Fault("\"length\" must be 20..5000");
            layOutCrowdRoad(length);
            // Read after "set" and the parts, so a changed roadWidth also moves the limit for
            // items. An absent field appears as null and is refused by number() below.
            const OrderedJson& bounds =
                componentFields(objectById(scene_, "group", "length"), "CalculateCrowdPosition")["roadWidth"];
            // The crowd's roadWidth is used as it stands for the half width: a value of 4 allows
            // items from -4 to 4. The path constructor below takes a full width and halves it.
            places = std::make_unique<RoadPlaces>(static_cast<float>(length),
                                                  static_cast<float>(number(bounds, "roadWidth")));
            if (d.contains("leaders")) startingLeaders(d["leaders"]);
        } else {
            if (!d.contains("road")) throw Fault("a meter level needs \"road\" (a description in assets/roads)");
            const std::string roadName = plainName(d["road"], "road");
            const fs::path roadFile = assets_ / "roads" / (roadName + ".road.json");
            auto built = roadtool::loadRoadDescription(roadFile.string());
            if (!built) throw Fault(built.error());
            // storeRoad both writes the road into the scene and returns the points it stored, so
            // items are measured along the same samples the scene holds.
            places = std::make_unique<RoadPlaces>(storeRoad(built.value()), built.value().width);
        }

        // Items gather in a list of their own, so the duplicate check can run over them and the
        // scene before the two are joined.
        OrderedJson items = OrderedJson::array();
        auto placeAll = [&](const OrderedJson& list, const std::string& where) {
            for (std::size_t i = 0; i < list.size(); ++i) {
                const std::string at = where + "[" + std::to_string(i) + "]";
                try {
                    expand(list[i], *places, items);
                } catch (const Fault& f) {
                    // Adds where the item stands in its list and what it is called, giving text
                    // such as: items[2] "gem": no "at" (its distance along the road). JSON
                    // exceptions are not caught here and go on to buildLevel.
                    throw Fault(at + describe(list[i]) + ": " + f.what());
                }
            }
        };
        placeAll(OrderedJson(partItems), "a part's items");
        if (d.contains("items")) {
            if (!d["items"].is_array()) throw Fault("\"items\" must be a list");
            placeAll(d["items"], "items");
        }
        std::set<std::string> ids;
        collectIds(scene_["objects"], ids);
        // One set serves the scene and the items, so a clash between them is caught too.
        // collectIds walks lists, hence the single item wrapped in an array. This has to come
        // before the next line, which moves the items away.
        for (const OrderedJson& item : items) collectIds(OrderedJson::array({item}), ids);
        insertItems(std::move(items), crowd);
        return {scene_, assets_ / "scenes" / descriptionFile.filename()};
    }

private:
    // Runs while a Fault is being reported, so it tests types before reading and gives an empty
    // string for an item it cannot name. The leading space joins the text to the index in front of
    // it.
    static std::string describe(const OrderedJson& item) {
        if (!item.is_object()) return "";
        if (item.contains("id") && item["id"].is_string())
            return " \"" + platform::shownText(item["id"].get<std::string>()) + "\"";
        for (const char* k : {"stair", "rivals"})
            if (item.contains(k)) return std::string(" (") + k + ")";
        return "";
    }

    // Ids must stay unique in the scene: a repeated one would make references ambiguous.
    static void collectIds(const OrderedJson& objects, std::set<std::string>& ids) {
        // Walks the children as well, since references go by id alone wherever the object sits.
        // Objects without an id are passed over.
        for (const OrderedJson& o : objects) {
            if (o.contains("id") && o["id"].is_string() && !ids.insert(o["id"].get<std::string>()).second)
                throw Fault("the id \"" + platform::shownText(o["id"].get<std::string>()) + "\" is used twice");
            if (o.contains("children")) collectIds(o["children"], ids);
        }
    }

    // Applies a part in a fixed order: objects, components, appended list values, then fields.
    // Later sections can therefore name objects the part has just added. Entries read with at()
    // must have their key; a missing one raises a JSON exception that buildLevel reports.
    void applyPart(const std::string& name, std::vector<OrderedJson>& partItems) {
        const OrderedJson part = readJson(assets_ / "levels/parts" / (name + ".json"));
        const std::string what = "part \"" + name + "\"";
        for (const OrderedJson& add : part.value("objects", OrderedJson::array())) {
            const std::string under = add.value("under", std::string());
            // Without "under" the object joins the top level of the scene; otherwise it becomes a
            // child of the named object, whose list of children is started if it has none.
            OrderedJson& siblings = under.empty() ? scene_["objects"] : objectById(scene_, under, what)["children"];
            if (siblings.is_null()) siblings = OrderedJson::array();
            // The search covers the direct siblings. With no "before", or no sibling of that id,
            // it yields the end of the list, and inserting there appends.
            auto before = std::find_if(siblings.begin(), siblings.end(), [&](const OrderedJson& o) {
                return add.contains("before") && o.value("id", std::string()) == add["before"];
            });
            siblings.insert(before, add.at("object"));
        }
        for (const OrderedJson& c : part.value("components", OrderedJson::array())) {
            OrderedJson& components = objectById(scene_, c.at("on").get<std::string>(), what)["components"];
            // The component is added whole, with no merging into one of the same type. Use "set"
            // to change fields of a component that exists.
            components.push_back(c.at("component"));
        }
        // A call added to a list of calls (a button's onClick, say) or any other list field.
        for (const OrderedJson& a : part.value("append", OrderedJson::array())) {
            OrderedJson& object = objectById(scene_, a.at("on").get<std::string>(), what);
            OrderedJson& list =
                componentFields(object, a.at("component").get<std::string>())[a.at("field").get<std::string>()];
            // A field that does not exist yet arrives as null and starts as an empty list; a field
            // holding another type is refused, so its value is not overwritten.
            if (list.is_null()) list = OrderedJson::array();
            if (!list.is_array()) throw Fault(what + ": \"" + a.at("field").get<std::string>() + "\" is not a list");
            list.push_back(a.at("value"));
        }
        // Fields set on the base's components, as the description's "set" does.
        if (part.contains("set")) setFields(part["set"], what);
        for (const OrderedJson& item : part.value("items", OrderedJson::array())) partItems.push_back(item);
    }

    // {"OBJECT/Component": {fields}}: merged into the base's component, added when it has none.
    void setFields(const OrderedJson& set, const std::string& what) {
        if (!set.is_object()) throw Fault(what + " must be an object");
        for (auto it = set.begin(); it != set.end(); ++it) {
            const std::string key = it.key();
            // Splits at the first slash: "level/SceneEnvironment" names the object "level" and its
            // component "SceneEnvironment".
            const auto slash = key.find('/');
            if (slash == std::string::npos)
                throw Fault(what + ": \"" + platform::shownText(key) + "\" is not OBJECT/Component");
            mergeFields(componentFields(objectById(scene_, key.substr(0, slash), what), key.substr(slash + 1)),
                        it.value(), what + ": \"" + key + "\"");
        }
    }

    // The road surface and kerbs run from 25 before the start to 5 past the White House.
    void layOutCrowdRoad(double length) {
        // For a length of 100 the middle is 40 and the span 130, which reaches from 40 - 65 = -25
        // to 40 + 65 = 105.
        const double middle = (length - 20) / 2, span = length + 30;
        for (const char* id : {"road", "kerbL", "kerbR"}) {
            OrderedJson& o = objectById(scene_, id, "length");
            // Just the z entries change, so the base keeps control of each piece's width, height
            // and sideways place.
            o["position"][2] = middle;
            o["scale"][2] = span;
        }
        objectById(scene_, "wh", "length")["position"] = {0, 0, length};
    }

    void startingLeaders(const OrderedJson& count) {
        const double n = number(count, "\"leaders\"");
        if (n < 1 || n > 20 || n != std::floor(n)) throw Fault("\"leaders\" must be a whole number 1..20");
        OrderedJson& holder = objectById(scene_, "holder", "leaders")["children"];
        // Replaces the leaders the base came with. A count of 3 gives p0, p1 and p2 at x 0, 0.7
        // and 1.4.
        holder = OrderedJson::array();
        for (int i = 0; i < static_cast<int>(n); ++i) {
            std::string id = std::to_string(i);
            id.insert(id.begin(), 'p');
            holder.push_back({{"prefab", "leader"}, {"id", id}, {"position", {0.7 * i, 0, 0}}});
        }
    }

    // Samples the built path with the description's own settings and stores path, samples, width
    // and mesh spacing on the "road" object. The samples are returned so that placement uses what
    // was stored.
    std::vector<road::SplinePoint> storeRoad(const roadtool::BuiltRoad& built) {
        road::StoredRoad stored;
        stored.path = built.path;
        float meshLength = 0;
        const roadtool::Sampling& s = built.sampling;
        stored.splinePoints = built.path.PathToVertexSplineOpti(s.spacing, s.minDeltaAngle, meshLength, s.precision);
        stored.width = built.width;
        stored.meshSpacing = s.meshSpacing();
        road::writeStoredRoad(componentFields(objectById(scene_, "road", "road"), "MeshDataHolder"), stored);
        return stored.splinePoints;
    }

    // One description item into scene objects: a placed object, a row of them, a stair or a
    // rival group.
    void expand(const OrderedJson& item, const RoadPlaces& places, OrderedJson& out) {
        if (!item.is_object()) throw Fault("an item is an object");
        // A stair or rival group is handed over whole; keys written beside "stair" or "rivals" in
        // the same item are not read.
        if (item.contains("stair")) return stair(item["stair"], places, out);
        if (item.contains("rivals")) return rivals(item["rivals"], places, out);
        if (item.contains("position")) throw Fault("place an item by \"at\" and \"across\", not \"position\"");
        if (!item.contains("at")) throw Fault("no \"at\" (its distance along the road)");
        if (!item.contains("id") || !item["id"].is_string()) throw Fault("no \"id\"");
        int count = 1;
        double every = 0;
        if (item.contains("row")) {
            const OrderedJson& row = item["row"];
            if (!row.is_object()) throw Fault("\"row\" must be {\"count\": N, \"every\": DISTANCE}");
            const double n = number(row.value("count", OrderedJson()), "\"row\" count");
            if (n < 1 || n > 500 || n != std::floor(n)) throw Fault("\"row\" count must be a whole number 1..500");
            count = static_cast<int>(n);
            // The step between copies may be negative, which runs the row back towards the start.
            // place() checks each copy against the road's ends.
            every = number(row.value("every", OrderedJson()), "\"row\" every");
        }
        // "end" stands for the road's full length, so such an item follows when the road is made
        // longer or shorter.
        const double start = item["at"] == "end" ? places.length() : number(item["at"], "\"at\"");
        const double across = item.contains("across") ? number(item["across"], "\"across\"") : 0;
        const double height = item.contains("height") ? number(item["height"], "\"height\"") : 0;
        for (int k = 0; k < count; ++k) {
            OrderedJson o = OrderedJson::object();
            // A row numbers its ids from 0: "gem" at 10 with count 3 and every 2 gives gem0 at 10,
            // gem1 at 12 and gem2 at 14. A row of one still gets the suffix, as gem0.
            const std::string id = item["id"].get<std::string>() + (item.contains("row") ? std::to_string(k) : "");
            if (item.contains("prefab")) o["prefab"] = item["prefab"];
            o["id"] = id;
            // The ordered JSON type writes keys as they were added, so copying these three first
            // gives objects the same key order however the description lists them.
            for (auto it = item.begin(); it != item.end(); ++it)
                if (it.key() == "name" || it.key() == "active" || it.key() == "tag") o[it.key()] = it.value();
            place(o, places, start + every * k, across, height, id);
            for (auto it = item.begin(); it != item.end(); ++it) {
                // Keys that are used up by placement, already copied, or turned into calls by
                // gateCalls. The rest go into the object as written, after place(), so an item's
                // own "rotation" replaces the turn taken from the road.
                static const std::set<std::string> placement = {"prefab", "id",  "at",      "across",
                                                                "height", "row", "comment", "name",
                                                                "active", "tag", "moves",   "danger"};
                if (!placement.contains(it.key())) o[it.key()] = it.value();
            }
            // Runs after the copy above, so gateCalls can see and refuse components the item
            // brought along.
            if (item.contains("prefab") && (item["prefab"] == "gate_blue" || item["prefab"] == "gate_green"))
                gateCalls(item, o);
            out.push_back(std::move(o));
        }
    }

    // A gate's calls on the move budget: a blue gate takes a move (and with "danger" starts the
    // warning for that many seconds: the gate that takes the last move), a green one gives
    // "moves" (default 4).
    static void gateCalls(const OrderedJson& item, OrderedJson& o) {
        OrderedJson calls = OrderedJson::array();
        if (item["prefab"] == "gate_blue") {
            if (item.contains("moves")) throw Fault("a blue gate takes one move: \"moves\" belongs to green gates");
            calls.push_back({{"target", "moves"},
                             {"component", "MovesUiManager"},
                             {"call", "decreaseTheMoves"},
                             {"args", OrderedJson::array()}});
            if (item.contains("danger"))
                calls.push_back({{"target", "danger"},
                                 {"component", "DangerEffect"},
                                 {"call", "startingTheEffect"},
                                 {"args", {number(item["danger"], "\"danger\"")}}});
        } else {
            if (item.contains("danger")) throw Fault("\"danger\" belongs to blue gates");
            // The count is checked as a double, so 2.5 is refused, and then stored as an int so
            // that the scene holds 4 and not 4.0.
            const double moves = item.contains("moves") ? number(item["moves"], "\"moves\"") : 4;
            if (moves < 1 || moves > 99 || moves != std::floor(moves))
                throw Fault("\"moves\" must be a whole number 1..99");
            calls.push_back({{"target", "moves"},
                             {"component", "MovesUiManager"},
                             {"call", "increaseTheMovesCount"},
                             {"args", {static_cast<int>(moves)}}});
        }
        // The assignment below would discard components the item wrote itself, so they are refused
        // instead.
        if (o.contains("components")) throw Fault("a gate's calls come from \"moves\" and \"danger\"");
        o["components"] = {{{"type", "RunnerTriggerEvent"}, {"fields", {{"onRunnerEnter", calls}}}}};
    }

    // Checks an object against the road and then writes its position, and its turn on a path.
    // Stairs, rival groups and plain items all come through here, so the road's limits are
    // enforced in one place. `id` serves the error text.
    void place(OrderedJson& o, const RoadPlaces& places, double at, double across, double height,
               const std::string& id) const {
        // Row positions are sums of doubles and the road's length is a float, so an item meant for
        // the very end can miss it by a rounding error. This margin lets it through, and at()
        // clamps it on a path.
        const double slack = 0.001;
        if (at < -slack || at > places.length() + slack)
            throw Fault("\"" + id + "\" is off its road: at " + platform::shownValue(OrderedJson(at)) +
                        " is outside 0.." + platform::shownValue(OrderedJson(rounded(places.length()))));
        if (std::abs(across) > places.halfWidth() + slack)
            throw Fault("\"" + id + "\" is off its road: across " + platform::shownValue(OrderedJson(across)) +
                        " is outside -" + platform::shownValue(OrderedJson(places.halfWidth())) + ".." +
                        platform::shownValue(OrderedJson(places.halfWidth())));
        const RoadPlaces::Place p = places.at(at, across, height);
        o["position"] = {rounded(p.position.x), rounded(p.position.y), rounded(p.position.z)};
        // The yaw keeps two decimals. Adding 0.0 turns a negative zero into plain zero: -0.001
        // would otherwise be written as -0.0. On a straight road no rotation is written here.
        if (!places.straight()) o["rotation"] = {{"euler", {0, std::round(p.yaw * 100) / 100 + 0.0, 0}}};
    }

    // The stair: steps X1..Xn `spacing` apart from `at`, each followed by its threshold zone when
    // "zones" lists them, diamonds on the steps "stepDiamonds" names, and the ending line before it.
    void stair(const OrderedJson& s, const RoadPlaces& places, OrderedJson& out) {
        if (!s.is_object()) throw Fault("\"stair\" must be an object");
        const double at = number(s.value("at", OrderedJson()), "stair \"at\"");
        const double spacing = s.contains("spacing") ? number(s["spacing"], "stair \"spacing\"") : 2.39;
        const double n = number(s.value("steps", OrderedJson()), "stair \"steps\"");
        if (n < 1 || n > 20 || n != std::floor(n)) throw Fault("stair \"steps\" must be a whole number 1..20");
        const int steps = static_cast<int>(n);
        const OrderedJson zones = s.value("zones", OrderedJson::array());
        // "zones" is either absent or empty, for a stair without thresholds, or has one entry for
        // each step; the loop below indexes it by step.
        if (!zones.empty() && zones.size() != static_cast<std::size_t>(steps))
            throw Fault("stair \"zones\" lists one threshold per step");
        const OrderedJson diamonds = s.value("stepDiamonds", OrderedJson::array());
        OrderedJson ending = {{"id", "ending"}, {"name", "Ending"}};
        // The ending is placed first, so a stair too near the start fails here, but it joins the
        // output last. With "at" 100 and the default 1.68 it stands at 98.32.
        place(ending, places, at - s.value("endingBefore", 1.68), 0, 0, "ending");
        ending["components"] = {{{"type", "TheEnding"}, {"fields", {{"endingLine", "ending"}}}}};
        for (int k = 1; k <= steps; ++k) {
            // Step 1 stands at "at" itself. From 100 with the default spacing, step 3 is at 100 +
            // 2.39 * 2 = 104.78.
            const double d = at + spacing * (k - 1);
            const std::string n = std::to_string(k);
            OrderedJson step = {{"prefab", "stair_step"}, {"id", "step" + n}};
            place(step, places, d, 0, 0, "step" + n);
            step["components"] = {{{"type", "TheEndingStair"}, {"fields", {{"amount", k}}}}};
            out.push_back(step);
            // "stepDiamonds" holds step numbers counted from 1. A number beyond the last step
            // matches nothing and adds no diamond.
            if (std::find(diamonds.begin(), diamonds.end(), k) != diamonds.end()) {
                OrderedJson diamond = {{"prefab", "diamond"}, {"id", "stepDiamond" + n}};
                place(diamond, places, d, 0, 0, "stepDiamond" + n);
                out.push_back(diamond);
            }
            if (!zones.empty()) {
                OrderedJson zone = {{"prefab", "stair_zone"}, {"id", "zone" + n}};
                // Each zone stands 0.9 past its step and must be on the road as well. For step 3
                // at 104.78 that is 105.68, so the road has to reach at least that far, within
                // place()'s margin.
                place(zone, places, d + 0.9, 0, 0, "zone" + n);
                // Called for its check, with the result dropped: storing the original value keeps
                // a whole number whole in the scene.
                number(zones[k - 1], "stair zone");   // a number, kept as written
                zone["components"] = {{{"type", "EndOfStair"}, {"fields", {{"amount", zones[k - 1]}}}}};
                out.push_back(zone);
            }
        }
        out.push_back(ending);
    }

    // A rival group: its leaders in rows of four facing the player, and the range that starts
    // the fight `range` before them.
    void rivals(const OrderedJson& r, const RoadPlaces& places, OrderedJson& out) {
        if (!r.is_object()) throw Fault("\"rivals\" must be an object");
        const std::string id = plainName(r.value("id", OrderedJson()), "rivals id");
        const double at = number(r.value("at", OrderedJson()), "rivals \"at\"");
        const double n = number(r.value("count", OrderedJson()), "rivals \"count\"");
        if (n < 1 || n > 40 || n != std::floor(n)) throw Fault("rivals \"count\" must be a whole number 1..40");
        const double range = r.contains("range") ? number(r["range"], "rivals \"range\"") : 7;
        const OrderedJson skins = r.value("skins", OrderedJson::array({3, 4, 5}));
        const int count = static_cast<int>(n);
        const std::string& name = id;
        OrderedJson holder = {{"id", id + "holder"}, {"name", name + "Holder"}};
        place(holder, places, at, 0, 0, id + "holder");
        OrderedJson leaders = OrderedJson::array();
        for (int i = 0; i < count; ++i) {
            // Each row is centred by its own size. With 6 leaders, row 0 stands at x -1.65, -0.55,
            // 0.55 and 1.65. Leader 5 is in row 1 with inRow 2 and column 1, so x = (1 - 0.5) *
            // 1.1 = 0.55.
            const int row = i / 4, inRow = std::min(4, count - row * 4), column = i % 4;
            const double x = (column - (inRow - 1) / 2.0) * 1.1;
            leaders.push_back(
                {{"prefab", "rival_leader"},
                 {"id", id + "r" + std::to_string(i)},
                 {"position", {rounded(x), 0, row * 1.0}},
                 {"rotation", {{"euler", {0, 180, 0}}}},
                 {"components", {{{"type", "TheLeader"}, {"fields", {{"skinID", skins[i % skins.size()]}}}}}}});
        }
        holder["children"] = leaders;
        out.push_back(holder);
        OrderedJson rangeObject = {{"id", id + "range"}, {"name", name + "Range"}};
        // The trigger has to be on the road too, so a group at 5 with the default range of 7 is
        // refused, since its trigger would stand at -2.
        place(rangeObject, places, at - range, 0, 0, id + "range");
        rangeObject["components"] = {
            {{"type", "BoxCollider"}, {"fields", {{"center", {0, 1, 0}}, {"size", {9, 2, 1}}, {"isTrigger", true}}}},
            {{"type", "OpponentRange"}, {"fields", {{"allCharacters", id + "holder"}}}}};
        out.push_back(rangeObject);
    }

    // A meter level's items go on its track; a crowd level's stand at the top of the scene before
    // its looks.
    void insertItems(OrderedJson items, bool crowd) {
        // The list order is kept in both cases: items go to the end of the track's children, or in
        // one block ahead of "looks".
        if (!crowd) {
            OrderedJson& track = objectById(scene_, "track", "items")["children"];
            if (track.is_null()) track = OrderedJson::array();
            for (OrderedJson& i : items) track.push_back(std::move(i));
            return;
        }
        OrderedJson& objects = scene_["objects"];
        // If the base has no "looks" object the search gives the end of the list, and the items
        // are appended.
        auto looks = std::find_if(objects.begin(), objects.end(),
                                  [](const OrderedJson& o) { return o.value("id", std::string()) == "looks"; });
        objects.insert(looks, items.begin(), items.end());
    }

    fs::path assets_;
    // The scene being built. References returned by objectById and componentFields point into it.
    OrderedJson scene_;
};

}   // namespace

// Turns the builder's exceptions into a failed result that opens with the description's path. A
// fresh Builder is made for each call, so no state carries over between levels.
platform::Result<BuiltLevel> buildLevel(const fs::path& description, const fs::path& assets) {
    try {
        return Builder(assets).build(description);
    } catch (const Fault& f) {
        return platform::fail(description.string() + ": " + f.what());
    } catch (const OrderedJson::exception& e) {
        // Reached when a value has the wrong type or a required key is absent in a place the
        // builder does not check itself, such as an entry of a part.
        return platform::fail(description.string() + ": " + e.what());
    } catch (const road::SamplingLimit& e) {
        return platform::fail(description.string() + ": its road: " + e.what());
    }
}

platform::Result<int> countLevelScenes(const fs::path& buildList) {
    try {
        const OrderedJson list = readJson(buildList);
        // The tests run left to right, so "scenes" is looked up after it is known to exist.
        // Refusing an empty list also keeps the count below from becoming -1.
        if (!list.is_object() || !list.contains("scenes") || !list["scenes"].is_array() || list["scenes"].empty())
            return platform::fail(buildList.string() + ": no \"scenes\" list");
        // One entry of the list is left out of the count: a list of 6 scenes gives 5.
        return static_cast<int>(list["scenes"].size()) - 1;
    } catch (const Fault& f) {
        return platform::fail(f.what());
    }
}

// Returns an edited copy of the loader scene and leaves the file as it was; saving it is up to the
// caller.
platform::Result<OrderedJson> loaderWithLevelCount(const fs::path& loaderScene, int count) {
    try {
        OrderedJson scene = readJson(loaderScene);
        if (!scene.is_object() || !scene["objects"].is_array())
            return platform::fail(loaderScene.string() + ": not a scene file");
        OrderedJson& common = objectById(scene, "commonLevel", loaderScene.string());
        // The count is held by two components under different field names, totalLevels and
        // totalLevel. Both are set from the same number here so that they agree, and either
        // component is added if the object lacks it.
        componentFields(common, "LevelLoader")["totalLevels"] = count;
        componentFields(common, "LevelingSystem")["totalLevel"] = count;
        return scene;
    } catch (const Fault& f) {
        return platform::fail(f.what());
    }
}

}   // namespace leveltool
