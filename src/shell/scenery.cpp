// src/shell/scenery.cpp - scenery files, prop layout along the road, and the prop field's draws.
#include "shell/scenery.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include <glm/gtc/matrix_transform.hpp>
#include <nlohmann/json.hpp>

#include "characters/character_rig.h"
#include "platform/core/random.h"
#include "platform/core/time.h"
#include "platform/scene/scene_file.h"

namespace shell {

using namespace platform;
using namespace platform::render;

namespace {

using Json = nlohmann::json;

// Reads JSON scenery files, lays their rows of props out along a road's centre line and adds the
// props to each frame. The small readers throw BadField with the path of the offending field, and
// parseScenery turns that into a failed Result, so the exception stays inside the parser. A
// PropField puts the layout off: layOutWhenDrawn queues it and the next collect runs it, filling
// the field's pieces, props and people from one seeded random stream before drawing from them.
struct BadField {
    std::string message;
};

Color parseHex(const Json& j, const std::string& field) {
    if (!j.is_string()) throw BadField{field + ": expected a colour \"#rrggbb\""};
    const std::string s = j.get<std::string>();
    // Checking length, hash and digits first means the conversion below meets nothing but hex
    // pairs.
    const bool shapeOk =
        (s.size() == 7 || s.size() == 9) && s[0] == '#' &&
        std::all_of(s.begin() + 1, s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
    if (!shapeOk) throw BadField{field + ": expected a colour \"#rrggbb\", got \"" + s.substr(0, 12) + "\""};
    // Pair i starts at character 1 + 2i: in "#ff8000", byte(1) reads "80", which is 128 / 255,
    // about 0.5. Nine characters carry a fourth pair as alpha; seven give an opaque colour.
    auto byte = [&](int i) { return float(std::stoi(s.substr(1 + 2 * i, 2), nullptr, 16)) / 255.0f; };
    return {byte(0), byte(1), byte(2), s.size() == 9 ? byte(3) : 1.0f};
}

float number(const Json& j, const std::string& field) {
    if (!j.is_number()) throw BadField{field + ": expected a number"};
    const float v = j.get<float>();
    // A JSON number too large for a float, such as 1e39, turns infinite in the conversion and is
    // refused here.
    if (!std::isfinite(v)) throw BadField{field + ": expected a finite number"};
    return v;
}

std::vector<Color> colourList(const Json& j, const std::string& field) {
    std::vector<Color> out;
    // A lone colour becomes a list of one, so callers handle a single form.
    if (j.is_string()) {
        out.push_back(parseHex(j, field));
        return out;
    }
    if (!j.is_array()) throw BadField{field + ": expected a colour or a list of colours"};
    if (j.size() > 64) throw BadField{field + ": more than 64 colours"};
    for (std::size_t i = 0; i < j.size(); ++i) out.push_back(parseHex(j[i], field + "[" + std::to_string(i) + "]"));
    return out;
}

PropKind kindNamed(const Json& j, const std::string& field) {
    static const std::pair<const char*, PropKind> names[] = {
        {"tree", PropKind::Tree}, {"pine", PropKind::Pine},          {"bush", PropKind::Bush},
        {"rock", PropKind::Rock}, {"building", PropKind::Building},  {"fence", PropKind::Fence},
        {"lamp", PropKind::Lamp}, {"spectator", PropKind::Spectator}};
    // A value that is no string skips the search and reaches the same error as an unknown name.
    if (j.is_string())
        for (auto& [name, kind] : names)
            if (j.get<std::string>() == name) return kind;
    throw BadField{field + ": expected one of tree, pine, bush, rock, building, fence, lamp, spectator"};
}

PropRow parseRow(const Json& j, const std::string& where) {
    if (!j.is_object()) throw BadField{where + ": expected an object"};
    // Keys the row leaves out keep PropRow's own defaults, and the range checks after the loop run
    // on those too.
    PropRow row;
    for (auto& [key, value] : j.items()) {
        const std::string field = where + "." + key;
        if (key == "kind")
            row.kind = kindNamed(value, field);
        else if (key == "offset")
            row.offset = number(value, field);
        else if (key == "spacing")
            row.spacing = number(value, field);
        else if (key == "jitter")
            row.jitter = number(value, field);
        else if (key == "from")
            row.from = number(value, field);
        else if (key == "to")
            row.to = number(value, field);
        else if (key == "colors")
            row.colors = colourList(value, field);
        else if (key == "look") {
            if (!value.is_string()) throw BadField{field + ": expected a look's name"};
            row.look = value.get<std::string>();
        } else if (key == "sides") {
            const std::string s = value.is_string() ? value.get<std::string>() : "";
            if (s != "left" && s != "right" && s != "both") throw BadField{field + ": expected left, right or both"};
            // A bit mask: 1 is left, 2 is right and 3 is both. layOutScenery tests it with 1 <<
            // sideIndex, so the two must agree on which bit is which.
            row.sides = s == "left" ? 1 : s == "right" ? 2 : 3;
        } else if (key == "scale") {
            if (!value.is_array() || value.size() != 2) throw BadField{field + ": expected [min, max]"};
            row.scaleMin = number(value[0], field);
            row.scaleMax = number(value[1], field);
        } else
            throw BadField{field + ": unknown field"};
    }
    // A spacing this small would place a prop every few centimetres: a typo, not a design.
    if (row.spacing < 0.5f) throw BadField{where + ".spacing: at least 0.5"};
    // Checked after the loop because it compares both ends. Equal ends are allowed and give every
    // prop of the row the same size.
    if (row.scaleMin <= 0 || row.scaleMax < row.scaleMin) throw BadField{where + ".scale: expected 0 < min <= max"};
    return row;
}

}   // namespace

Result<SceneryFile> parseScenery(const std::string& text, const std::string& where) {
    // Parsing runs with exceptions off, so bad syntax comes back as a discarded value rather than
    // a throw.
    Json root = Json::parse(text, nullptr, false);
    if (root.is_discarded()) return fail(where + ": not valid JSON");
    if (!root.is_object()) return fail(where + ": expected an object");
    SceneryFile file;
    // The first bad field ends the parse and the partly filled file is dropped. The message joins
    // the source and the field's path, as in "<where>: rows[2].spacing: at least 0.5".
    try {
        for (auto& [key, value] : root.items()) {
            if (key == "sky")
                file.sky = parseHex(value, key);
            else if (key == "fog")
                file.fog = parseHex(value, key);
            else if (key == "ground")
                file.ground = parseHex(value, key);
            else if (key == "ambient")
                file.ambient = parseHex(value, key);
            else if (key == "lightColor")
                file.lightColor = parseHex(value, key);
            else if (key == "fogStart")
                file.fogStart = number(value, key);
            else if (key == "fogEnd")
                file.fogEnd = number(value, key);
            else if (key == "seed")
                file.seed = static_cast<std::uint32_t>(number(value, key));
            else if (key == "tint") {
                if (!value.is_object()) throw BadField{"tint: expected an object of object names"};
                for (auto& [name, colours] : value.items()) file.tints[name] = colourList(colours, "tint." + name);
            } else if (key == "fadeIns") {
                if (!value.is_array() || value.size() > 64) throw BadField{"fadeIns: expected a list of object paths"};
                for (const Json& name : value) {
                    if (!name.is_string()) throw BadField{"fadeIns: expected a list of object paths"};
                    file.fadeIns.push_back(name.get<std::string>());
                }
            } else if (key == "path") {
                // Two points are the least that make a segment; layOutScenery places nothing along
                // fewer.
                if (!value.is_array() || value.size() < 2 || value.size() > 4096)
                    throw BadField{"path: expected 2 to 4096 points"};
                for (std::size_t i = 0; i < value.size(); ++i) {
                    const Json& p = value[i];
                    const std::string field = "path[" + std::to_string(i) + "]";
                    if (!p.is_array() || p.size() != 3) throw BadField{field + ": expected [x, y, z]"};
                    file.path.push_back({number(p[0], field), number(p[1], field), number(p[2], field)});
                }
            } else if (key == "rows") {
                if (!value.is_array() || value.size() > 64) throw BadField{"rows: expected a list of at most 64 rows"};
                for (std::size_t i = 0; i < value.size(); ++i)
                    file.rows.push_back(parseRow(value[i], "rows[" + std::to_string(i) + "]"));
            } else
                throw BadField{key + ": unknown field"};
        }
    } catch (const BadField& bad) {
        return fail(where + ": " + bad.message);
    }
    return file;
}

Result<SceneryFile> loadScenery(const std::string& name) {
    // Letters, digits, underscore and hyphen only: dots and slashes are refused, and so is a name
    // that already ends in ".json", which is appended below.
    const bool plainName = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
    });
    // A name, not a path: the file stays inside the scenery folder.
    if (!plainName) return fail("scenery \"" + name.substr(0, 40) + "\": expected a plain name like level01");
    const std::filesystem::path file = assetDir() / "scenery" / (name + ".json");
    std::ifstream in(file, std::ios::binary);
    if (!in) return fail(file.string() + ": cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    return parseScenery(text.str(), file.string());
}

// Overwrites only the values the file gave; the others keep what the scene's environment already
// holds.
void applyPalette(const SceneryFile& file, Environment& env) {
    if (file.sky) env.sky = *file.sky;
    if (file.fog) env.fog = *file.fog;
    if (file.ground) env.ground = *file.ground;
    if (file.ambient) env.ambient = *file.ambient;
    if (file.lightColor) env.lightColor = *file.lightColor;
    if (file.fogStart) env.fogStart = *file.fogStart;
    if (file.fogEnd) env.fogEnd = *file.fogEnd;
}

// ---- layout -----------------------------------------------------------------------------------------

namespace {

// Darkens or lightens the colour channels and leaves alpha alone.
Color shade(Color c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

// The matrices apply from right to left: the mesh is scaled along its own axes, then turned about
// the vertical, then moved. Scaling after the turn would skew a rotated box.
Mat4 placed(Vec3 at, float yawDegrees, Vec3 size) {
    Mat4 m = glm::translate(Mat4(1.0f), at);
    m = m * glm::mat4_cast(angleAxis(glm::radians(yawDegrees), Vec3{0, 1, 0}));
    return glm::scale(m, size);
}

// Measured on the ground plane, with heights dropped, so a road passing above or below counts as
// near. A line of fewer than two points gives 1e30, which is far from everything.
float distanceToLine(Vec3 p, const std::vector<Vec3>& line) {
    float best = 1e30f;
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        const Vec3 a{line[i].x, 0, line[i].z}, b{line[i + 1].x, 0, line[i + 1].z}, q{p.x, 0, p.z};
        const Vec3 ab = b - a;
        const float len2 = glm::dot(ab, ab);
        // The clamp keeps the nearest point on the segment. For a segment from z = 0 to z = 10 and
        // a point at x = 3, z = 14, t is 1.4 before the clamp and 1 after it, and the distance is
        // 5. A segment of zero length uses its start.
        const float t = len2 > 0 ? std::clamp(glm::dot(q - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
        best = std::min(best, glm::length(q - (a + ab * t)));
    }
    return best;
}

}   // namespace

// Where a prop of a row stands and how it is drawn: the place, the road's frame, its size and colour.
struct PropPlace {
    Vec3 foot, side;
    // The sign is -1 on the left and 1 on the right, so side * sign points away from the road.
    float sign, roadYaw, scale;
    Color color;
};

// The pieces (or the person) of one prop; its random draws come from the row's own stream, in order.
void addPropPieces(PropField& field, PropField::Prop& prop, const PropRow& row, const PropPlace& place,
                   RandomStream& random) {
    const Vec3 foot = place.foot, side = place.side;
    const float sign = place.sign, roadYaw = place.roadYaw, k = place.scale;
    const Color c = place.color;
    // On a road along +z the yaw is 0 and the right side lies toward +x; turning by -90 degrees
    // then faces -x, back at the road.
    const float facingRoad = roadYaw + (sign < 0 ? 90.0f : -90.0f);
    auto piece = [&](BuiltinMesh mesh, Mat4 model, Color color) {
        field.pieces.push_back({MeshLibrary::builtin(mesh), model, color});
    };
    const Color trunk{0.50f, 0.33f, 0.20f, 1};
    switch (row.kind) {
        case PropKind::Tree:
            piece(BuiltinMesh::Cylinder, placed(foot + Vec3{0, 0.6f * k, 0}, 0, Vec3{0.28f, 1.2f, 0.28f} * k), trunk);
            piece(BuiltinMesh::Sphere, placed(foot + Vec3{0, 1.9f * k, 0}, 0, Vec3{1.9f, 1.7f, 1.9f} * k), c);
            prop.shadowRadius = 1.0f * k;
            break;
        case PropKind::Pine:
            piece(BuiltinMesh::Cylinder, placed(foot + Vec3{0, 0.4f * k, 0}, 0, Vec3{0.25f, 0.8f, 0.25f} * k), trunk);
            piece(BuiltinMesh::Gem,
                  placed(foot + Vec3{0, 2.0f * k, 0}, random.range(0, 90), Vec3{1.7f, 3.2f, 1.7f} * k), c);
            prop.shadowRadius = 0.9f * k;
            break;
        case PropKind::Bush:
            piece(BuiltinMesh::Sphere, placed(foot + Vec3{0, 0.35f * k, 0}, 0, Vec3{1.3f, 0.8f, 1.1f} * k), c);
            prop.shadowRadius = 0.7f * k;
            break;
        case PropKind::Rock:
            piece(BuiltinMesh::Sphere,
                  placed(foot + Vec3{0, 0.2f * k, 0}, random.range(0, 180), Vec3{1.2f, 0.6f, 0.9f} * k), c);
            prop.shadowRadius = 0.6f * k;
            break;
        case PropKind::Building: {
            // The scale affects only the height, as the footprint is fixed at 4.2: scale 1 gives 3
            // to 6 units.
            const float h = 3.0f * k + random.range(0, 3.0f);
            const Vec3 size{4.2f, h, 4.2f};
            piece(BuiltinMesh::Box, placed(foot + Vec3{0, h * 0.5f, 0}, roadYaw, size), c);
            piece(BuiltinMesh::Box, placed(foot + Vec3{0, h + 0.15f, 0}, roadYaw, Vec3{4.5f, 0.3f, 4.5f}),
                  shade(c, 0.7f));
            // A band of windows facing the road.
            const Vec3 front = side * (-sign * 2.12f);
            // Rows start at 1.4 and repeat every 1.5 while they stay clear of the roof: a height
            // of 4 gets two rows, at 1.4 and 2.9, and a height of 6 gets three.
            for (float y = 1.4f; y < h - 0.6f; y += 1.5f)
                piece(BuiltinMesh::Box, placed(foot + front + Vec3{0, y, 0}, roadYaw, Vec3{0.05f, 0.6f, 3.2f}),
                      {0.55f, 0.75f, 0.95f, 1});
            break;
        }
        case PropKind::Fence:
            piece(BuiltinMesh::Box, placed(foot + Vec3{0, 0.4f, 0}, roadYaw, Vec3{0.14f, 0.8f, 0.14f}), c);
            // Each rail is centred on its post and as long as the row's spacing, so on a straight
            // stretch without jitter it meets its neighbours halfway between posts.
            piece(BuiltinMesh::Box, placed(foot + Vec3{0, 0.6f, 0}, roadYaw, Vec3{0.08f, 0.12f, row.spacing}), c);
            piece(BuiltinMesh::Box, placed(foot + Vec3{0, 0.3f, 0}, roadYaw, Vec3{0.08f, 0.12f, row.spacing}), c);
            break;
        case PropKind::Lamp:
            piece(BuiltinMesh::Cylinder, placed(foot + Vec3{0, 1.5f, 0}, 0, Vec3{0.12f, 3.0f, 0.12f}),
                  {0.25f, 0.27f, 0.32f, 1});
            piece(BuiltinMesh::Sphere, placed(foot + Vec3{0, 3.1f, 0}, 0, Vec3(0.45f)), c);
            prop.shadowRadius = 0.35f;
            break;
        // A spectator adds no pieces; collect draws it as a rig, found through the prop's
        // character index.
        case PropKind::Spectator: {
            PropField::Person person;
            person.model = placed(foot, facingRoad, Vec3(0.85f * k));
            person.look = characters::lookSkin(row.look, random.rangeInt(0, 5));
            // Without a colour list c is plain white, so the shirt and sleeves keep the look's own
            // colours.
            if (!row.colors.empty()) person.look.shirt = person.look.sleeves = c;
            // Added to the clip's time in collect, so that a crowd does not cheer in step.
            person.phase = random.range(0, 2);
            person.rig = characters::characterModel(person.look, false);
            person.cheer = characters::characterClip(person.rig, "Yes");
            // Taken before the push, so the size is the index the new person is about to get.
            prop.character = static_cast<int>(field.people.size());
            field.people.push_back(person);
            break;
        }
    }
}

// Fills the field by walking each row along the centre line at its spacing, measured in distance
// travelled. The same file, line and clearance repeat the same sequence of random draws, so
// adding, removing or reordering a draw changes the props that follow it.
void layOutScenery(const SceneryFile& file, const std::vector<Vec3>& centre, float clearance, PropField& field) {
    // Comes before the early return, so a line too short to follow leaves an empty field rather
    // than the previous layout.
    field.clear();
    if (centre.size() < 2) return;
    RandomStream random(file.seed);   // its own stream: the game's random sequence stays untouched
    auto uniform = [&](float lo, float hi) { return random.range(lo, hi); };
    std::vector<float> along(centre.size(), 0);
    // Distance travelled at each point: segments of 10 and then 5 give 0, 10, 15.
    for (std::size_t i = 1; i < centre.size(); ++i) along[i] = along[i - 1] + glm::length(centre[i] - centre[i - 1]);
    const float total = along.back();
    // A bounded amount of work whatever the file says.
    constexpr std::size_t kMaxProps = 4000;

    for (const PropRow& row : file.rows) {
        const float end = std::min(row.to, total);
        // The segment only moves forward, since s only grows within a row; every row starts again
        // at the first one. The search stops at the last segment, so segment + 1 stays a valid
        // index.
        std::size_t segment = 0;
        for (float s = std::max(0.0f, row.from); s <= end && field.props.size() < kMaxProps; s += row.spacing) {
            while (segment + 2 < centre.size() && along[segment + 1] < s) ++segment;
            // Two equal neighbouring points make a segment of zero length; t = 0 and a +z
            // direction then avoid dividing by zero.
            const float segLen = along[segment + 1] - along[segment];
            const float t = segLen > 0 ? (s - along[segment]) / segLen : 0;
            const Vec3 dir = segLen > 0 ? (centre[segment + 1] - centre[segment]) / segLen : Vec3{0, 0, 1};
            // The slope is removed so that props stand upright and offsets stay level. A vertical
            // segment has no direction on the ground and falls back to +z.
            const Vec3 flat =
                glm::length(Vec3{dir.x, 0, dir.z}) > 1e-4f ? glm::normalize(Vec3{dir.x, 0, dir.z}) : Vec3{0, 0, 1};
            const Vec3 side = glm::cross(Vec3{0, 1, 0}, flat);   // toward +x on a road along +z
            const Vec3 on = centre[segment] + (centre[segment + 1] - centre[segment]) * t;
            // The yaw is 0 along +z and 90 along +x, matching the turn about the vertical in
            // placed.
            const float roadYaw = glm::degrees(atan2Of(flat.x, flat.z));
            for (int sideIndex = 0; sideIndex < 2; ++sideIndex) {
                if (!(row.sides & (1 << sideIndex))) continue;
                const float sign = sideIndex == 0 ? -1.0f : 1.0f;
                // Jitter across the road is halved, while along the road it applies in full:
                // offset 8 with jitter 2 stands 7 to 9 from the centre line and shifts up to 2
                // either way along it.
                const float across = row.offset + uniform(-row.jitter, row.jitter) * 0.5f;
                Vec3 foot = on + side * (sign * across) + flat * uniform(-row.jitter, row.jitter);
                foot.y = on.y;
                // A dropped place has used its two jitter draws but none for size, colour or
                // pieces, so a changed clearance can also alter the props laid out after it.
                if (distanceToLine(foot, centre) < clearance) continue;   // a bend brings the road back here
                const float k = uniform(row.scaleMin, row.scaleMax);
                const Color c = row.colors.empty() ? Color{1, 1, 1, 1}
                                                   : row.colors[std::size_t(random.rangeInt(int(row.colors.size())))];
                PropField::Prop prop;
                prop.foot = foot;
                // Recorded before the pieces are added, with the count taken after: a prop's
                // pieces must stay one unbroken run, because collect walks them by first index and
                // count.
                prop.firstPiece = static_cast<int>(field.pieces.size());
                addPropPieces(field, prop, row, {foot, side, sign, roadYaw, k, c}, random);
                prop.pieceCount = static_cast<int>(field.pieces.size()) - prop.firstPiece;
                field.props.push_back(prop);
            }
        }
    }
}

// ---- drawing ------------------------------------------------------------------------------------------

void PropField::clear() {
    // Also drops a queued layout, so a cleared field does not fill itself again at the next
    // collect.
    pending_.reset();
    pieces.clear();
    props.clear();
    people.clear();
}

void PropField::layOutWhenDrawn(SceneryFile file, std::vector<Vec3> centre, float clearance) {
    // Must come before the assignment, since clear would discard the new request as well.
    clear();
    pending_ = Layout{std::move(file), std::move(centre), clearance};
}

// Adds the visible props to the frame, after running a queued layout. The first call after
// layOutWhenDrawn therefore carries the whole layout's cost.
void PropField::collect(Frame& frame) const {
    if (pending_) {
        // The pieces are what the layout makes of its own seeded stream, whenever it runs: laid out
        // here they are the ones an eager layout would have made. The field itself is never const.
        Layout layout = std::move(*pending_);
        // The request has been moved into a local first because layOutScenery clears the field,
        // and with it pending_; the file and line it reads would otherwise be destroyed under it.
        pending_.reset();
        layOutScenery(layout.file, layout.centre, layout.clearance, const_cast<PropField&>(*this));
    }
    const Vec3 eye = frame.camera.position;
    const Vec3 look = frame.camera.rotation * Vec3{0, 0, 1};
    // Squared once here, so the loop can compare squared distances without taking a root for each
    // prop.
    const float reach2 = drawDistance * drawDistance;
    const float now = static_cast<float>(Time::time);
    for (const Prop& p : props) {
        // The foot stands for the whole prop: one whose foot is 5 units behind the eye is still
        // drawn, and one 10 behind is not.
        const Vec3 to = p.foot - eye;
        // Behind the camera (with room for a tall building) or lost in the fog: nothing to draw.
        if (glm::dot(to, to) > reach2 || glm::dot(to, look) < -8) continue;
        for (int i = p.firstPiece; i < p.firstPiece + p.pieceCount; ++i) {
            MeshDraw d;
            d.mesh = pieces[i].mesh;
            d.model = pieces[i].model;
            d.color = pieces[i].color;
            frame.meshes.push_back(d);
        }
        // The shadow is raised slightly so that it does not lie in the same plane as ground at the
        // foot's height.
        if (p.shadowRadius > 0)
            frame.shadows.push_back({{p.foot.x, p.foot.y + 0.005f, p.foot.z}, p.shadowRadius, 0.3f});
        // A negative index means the prop has no person; otherwise it points into people.
        if (p.character >= 0) {
            const Person& person = people[p.character];
            render::RigDraw& d = frame.rigs.emplace_back();
            d.model = person.model;
            d.rig = person.rig;
            d.clip = person.cheer;
            d.time = now + person.phase;
        }
    }
}

}   // namespace shell
