// src/platform/render/components.cpp - renderers, materials, cameras, and collecting the frame.
#include "platform/render/components.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <unordered_map>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/scene/scene_file.h"

namespace platform::render {

// ---- materials --------------------------------------------------------------------------------------

float Material::getFloat(std::string_view property) const {
    // A property that was never set reads as 0 and stays absent from the map, so asking for it
    // changes nothing.
    auto it = floats.find(property);
    return it == floats.end() ? 0.0f : it->second;
}

// Unlike getFloat, this adds a missing property with the value 0, because the caller needs a real
// entry to write through.
float& Material::floatRef(std::string_view property) {
    auto it = floats.find(property);
    return it != floats.end() ? it->second : floats.emplace(std::string(property), 0.0f).first->second;
}

// The name is copied into a std::string only the first time a property is set; later writes reuse
// the entry.
void Material::setFloat(std::string_view property, float value) {
    auto it = floats.find(property);
    if (it == floats.end())
        floats.emplace(std::string(property), value);
    else
        it->second = value;
}

namespace {

// A material from its JSON object; the error names the field at fault.
Result<Material> parseMaterial(const Json& j, const std::string& name) {
    if (!j.is_object()) return fail("not a JSON object");
    Material m;
    m.name = name;
    // The dissolve entry exists before any field is read, so a value given under "floats" replaces
    // this 0.
    m.floats[std::string(kDissolveProperty)] = 0;
    try {
        FieldContext ctx;
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (it.key() == "color")
                fieldio::read(*it, m.color, ctx);
            else if (it.key() == "texture")
                fieldio::read(*it, m.texture, ctx);
            else if (it.key() == "unlit")
                fieldio::read(*it, m.unlit, ctx);
            else if (it.key() == "floats" && it->is_object()) {
                for (auto f = it->begin(); f != it->end(); ++f) {
                    float v = 0;
                    fieldio::read(*f, v, ctx);
                    m.floats[f.key()] = v;
                }
            } else
                throw SceneError("unknown field '" + it.key() + "'");
        }
    } catch (const SceneError& e) {
        // A SceneError from any field, the unknown-field one included, ends up here as a failed
        // Result, and the half-filled material is dropped.
        return fail(e.what());
    }
    return m;
}

Result<Json> readJson(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return fail(file.string() + ": cannot be read");
    // With exceptions turned off, the parser returns a discarded value for malformed text, which
    // the next line turns into an error.
    Json j = Json::parse(in, nullptr, false);
    if (j.is_discarded()) return fail(file.string() + ": not valid JSON");
    return j;
}

// The game's palette: {"materials": {"<name>": {material}, ...}}.
Result<std::unordered_map<std::string, Material>> parsePalette(const std::filesystem::path& file) {
    Result<Json> j = readJson(file);
    if (!j) return fail("materials " + j.error());
    const Json& root = j.value();
    // The root is tested for being an object that has the key before it is indexed, since indexing
    // a const Json with an absent key is not allowed. A null list and a list that is not an object
    // end in the same error.
    const Json* list = root.is_object() && root.contains("materials") ? &root["materials"] : nullptr;
    if (!list || !list->is_object()) return fail("materials " + file.string() + ": expected {\"materials\": {...}}");
    std::unordered_map<std::string, Material> palette;
    for (auto it = list->begin(); it != list->end(); ++it) {
        Result<Material> m = parseMaterial(*it, it.key());
        // One bad material fails the whole palette, so the caller gets either every entry or none.
        if (!m) return fail("materials " + file.string() + ": materials." + it.key() + ": " + m.error());
        palette[it.key()] = std::move(m).value();
    }
    return palette;
}

// What name lookups share: byName holds the palette's materials and those since loaded from their
// own files, missing holds names that were already reported as not found, and paletteRead says
// that a palette read was attempted, whether or not it succeeded.
struct MaterialLibrary {
    std::unordered_map<std::string, Material> byName;
    std::unordered_map<std::string, bool> missing;
    bool paletteRead = false;
};
// Gives the library without reading the palette. loadMaterials has to use this one: through
// materialLibrary it would call itself again while paletteRead is still false.
MaterialLibrary& storedMaterials() {
    static MaterialLibrary lib;
    return lib;
}
// The library, with the game's palette read on first use (a fault in it is said once).
MaterialLibrary& materialLibrary() {
    // loadMaterials sets paletteRead before it parses, so a palette that fails is not read again
    // on the next lookup.
    MaterialLibrary& lib = storedMaterials();
    if (!lib.paletteRead)
        if (Result<void> r = loadMaterials(assetDir() / "looks" / "materials.json"); !r) log::error(r.error());
    return lib;
}

// Accepts only names that stay directly inside the materials folder once joined to its path:
// "stone.v2" passes, while "", "../stone", ".stone" and "a/b" do not.
bool plainName(std::string_view name) {
    return !name.empty() && name.front() != '.' && name.find('/') == std::string_view::npos &&
           name.find('\\') == std::string_view::npos;
}

// assets/materials/<name>.json, or nothing (with one error line naming the file and what is wrong).
std::optional<Material> loadMaterialFile(const std::string& name) {
    std::filesystem::path file = assetDir() / "materials" / (name + ".json");
    std::error_code ec;
    // A file that does not exist is no error at this point; findMaterial reports the name. The
    // error_code overload keeps a file system failure from throwing.
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    Result<Json> j = readJson(file);
    Result<Material> m = j ? parseMaterial(j.value(), name) : Result<Material>(fail(j.error()));
    if (!m) {
        // Errors from readJson already begin with the file's path, so the path is put in front
        // only when the JSON was read and its content was at fault.
        log::error("material " + (j ? file.string() + ": " : "") + m.error());
        return std::nullopt;
    }
    return std::move(m).value();
}

const Material& fallbackMaterial() {
    static const Material m = [] {
        Material d;
        d.name = "default";
        return d;
    }();
    return m;
}

}   // namespace

// Replaces the whole library, including materials loaded from single files and the list of missing
// names. Pointers that findMaterial returned earlier are invalid afterwards. If the palette fails,
// the library stays empty but counts as read.
Result<void> loadMaterials(const std::filesystem::path& file) {
    MaterialLibrary& lib = storedMaterials();
    lib = MaterialLibrary{};
    lib.paletteRead = true;
    auto palette = parsePalette(file);
    if (!palette) return fail(palette.error());
    lib.byName = std::move(palette).value();
    return {};
}

// Looks in the library first, then for a file of that name, whose material is kept so the file is
// read once. The returned pointer survives later insertions, because an unordered_map does not
// move its elements when it grows; it ends with the next loadMaterials.
const Material* findMaterial(std::string_view name) {
    MaterialLibrary& lib = materialLibrary();
    std::string key(name);
    if (auto it = lib.byName.find(key); it != lib.byName.end()) return &it->second;
    // A name that failed before returns at once, without touching the disk or logging again, which
    // matters for callers that ask repeatedly.
    if (lib.missing.count(key)) return nullptr;
    if (plainName(name))
        if (auto m = loadMaterialFile(key)) return &(lib.byName[key] = std::move(*m));
    lib.missing[key] = true;
    log::error("no material named '" + key + "' (in assets/looks/materials.json or assets/materials)");
    return nullptr;
}

// Direct data wins over the name and must point to a Material, as the cast cannot check it. A
// reference with neither gives null without an error line.
const Material* resolveMaterial(const MaterialRef& ref) {
    if (ref.data) return static_cast<const Material*>(ref.data);
    return ref.name.empty() ? nullptr : findMaterial(ref.name);
}

// ---- mesh renderer ------------------------------------------------------------------------------

MeshRenderer::~MeshRenderer() {
    // Gives back the library entry taken in setMesh. A mesh found through the shape name is not
    // held in meshId_, so it is not released here.
    if (meshId_) MeshLibrary::release(meshId_);
}

// Copies the referenced materials once, so that changes through material() stay with this
// renderer. Later edits to `materials` or `color` are not picked up. A reference that does not
// resolve still takes its place as the fallback, which keeps the indices aligned with the
// submeshes.
void MeshRenderer::ensureMaterials() {
    if (ownMade_) return;
    ownMade_ = true;
    for (const MaterialRef& ref : materials) {
        const Material* shared = resolveMaterial(ref);
        own_.push_back(shared ? *shared : fallbackMaterial());
    }
    if (own_.empty()) {
        Material m;
        m.name = "own";
        m.color = color;
        own_.push_back(m);
    }
}

Material& MeshRenderer::material(int index) {
    ensureMaterials();
    // Negative indices mean 0, and an index past the end grows the list with copies of the last
    // material: with one material, index 2 adds two copies. ensureMaterials leaves at least one
    // entry, so back() is valid.
    index = std::max(0, index);
    while (static_cast<int>(own_.size()) <= index) own_.push_back(own_.back());
    return own_[index];
}

int MeshRenderer::materialCount() const {
    // Before the copies exist, this predicts the count ensureMaterials will produce: one per
    // reference, or one for an empty list.
    return ownMade_ ? static_cast<int>(own_.size()) : std::max<int>(1, materials.size());
}

void MeshRenderer::setMaterial(const Material& shared, int index) { material(index) = shared; }

void MeshRenderer::setMaterial(const MaterialRef& ref, int index) {
    // A reference that does not resolve leaves the current material in place.
    if (const Material* m = resolveMaterial(ref)) setMaterial(*m, index);
}

void MeshRenderer::setMesh(std::shared_ptr<const MeshData> mesh) {
    if (meshId_) MeshLibrary::release(meshId_);
    // Cleared before the new mesh is looked at, so the early returns for a null or invalid mesh
    // leave no released id behind. meshId() then falls back to the named shape.
    meshId_ = 0;
    mesh_ = std::move(mesh);
    if (!mesh_) return;
    if (std::string problem = validateMesh(*mesh_); !problem.empty()) {
        log::error("mesh of '" + object().world().pathOf(object()) + "' is not drawn: " + problem);
        mesh_.reset();
        return;
    }
    meshId_ = MeshLibrary::add(mesh_);
}

MeshId MeshRenderer::meshId() const {
    if (meshId_) return meshId_;
    return shape.empty() ? 0 : MeshLibrary::named(shape);
}

void MeshRenderer::collect(Frame& frame) const {
    MeshId id = meshId();
    const MeshData* data = id ? MeshLibrary::find(id) : nullptr;
    if (!data) return;
    auto& self = const_cast<MeshRenderer&>(*this);   // material copies are made lazily
    self.ensureMaterials();
    const Mat4 model = object().localToWorld();
    for (int i = 0; i < data->submeshCount(); ++i) {
        // Submeshes beyond the last material share it: three submeshes with two materials use 0, 1
        // and 1.
        const Material& m = own_[std::min<std::size_t>(i, own_.size() - 1)];
        MeshDraw d;
        d.mesh = id;
        d.submesh = i;
        d.model = model;
        d.color = m.color;
        d.texture = TextureLibrary::named(m.texture);
        d.dissolve = m.getFloat(kDissolveProperty);
        d.unlit = m.unlit;
        d.receivesFog = receivesFog;
        frame.meshes.push_back(d);
    }
    if (blobShadow) {
        Vec3 p = object().position();
        // The shadow lies at the environment's ground height below the object, whatever the
        // object's own height, so frame.env must be filled in before renderers are collected.
        frame.shadows.push_back({{p.x, frame.env.groundHeight, p.z}, shadowRadius * object().lossyScale().x, 0.3f});
    }
}

// ---- sprites, particles, text ---------------------------------------------------------------------

void SpriteRenderer::collect(Frame& frame) const {
    SpriteDraw d;
    d.position = object().position() + Vec3{0, 0.01f, 0};
    d.rotation = object().rotation();
    Vec3 s = object().lossyScale();
    // The sprite's second dimension follows the object's z scale, not y: size {2, 3} under scale
    // {1, 5, 2} becomes {2, 6}.
    d.size = {size.x * s.x, size.y * s.z};
    d.color = color;
    d.billboard = billboard;
    d.shape = shape == "ring"      ? SpriteShape::Ring
              : shape == "square"  ? SpriteShape::RoundedSquare
              : shape == "rhombus" ? SpriteShape::Rhombus
                                   : SpriteShape::Disc;
    frame.sprites.push_back(d);
}

namespace {
// Leaves `out` untouched when the name is unknown, so callers must test the result before using
// it.
bool effectNamed(std::string_view name, ParticleEffect& out) {
    static constexpr std::pair<std::string_view, ParticleEffect> names[] = {
        {"deathBurst", ParticleEffect::DeathBurst}, {"join", ParticleEffect::Join},
        {"confetti", ParticleEffect::Confetti},     {"collect", ParticleEffect::Collect},
        {"doorBreak", ParticleEffect::DoorBreak},   {"trail", ParticleEffect::Trail}};
    for (auto& [n, e] : names)
        if (n == name) {
            out = e;
            return true;
        }
    return false;
}
}   // namespace

void ParticleEffectPlayer::onEnable() { play(); }
// Only the start time is kept; collect derives the age from it each frame, so calling this again
// restarts the effect.
void ParticleEffectPlayer::play() { startedAt_ = Time::time; }

bool ParticleEffectPlayer::isPlaying() const {
    ParticleEffect e;
    if (!isActiveAndEnabled() || !effectNamed(effect.get(), e)) return false;
    return loop || Time::time - startedAt_ < effectDuration(e);
}

void ParticleEffectPlayer::collect(Frame& frame) const {
    ParticleEffect e;
    if (!effectNamed(effect.get(), e)) return;
    float age = static_cast<float>(Time::time - startedAt_);
    // For an effect lasting 2 seconds, 5 seconds after the start gives age 1 when looping; without
    // looping the age stays 5 and the next line draws nothing.
    if (loop) age = std::fmod(age, effectDuration(e));
    if (age >= effectDuration(e)) return;
    ParticleDraw d;
    d.effect = e;
    d.position = object().position();
    d.age = age;
    d.color = color;
    d.scale = scale * object().lossyScale().x;
    // Depends only on the object's id, so the seed stays the same from frame to frame while the
    // effect ages.
    d.seed = object().id().index * 2654435761u + 1;
    frame.particles.push_back(d);
}

void WorldText::collect(Frame& frame) const {
    if (text.empty()) return;
    WorldTextDraw d;
    d.text = text;
    d.position = object().position();
    d.rotation = object().rotation();
    d.height = height * object().lossyScale().y;
    d.color = color;
    d.outlineColor = outlineColor;
    d.outline = outline;
    d.billboard = billboard;
    frame.texts.push_back(std::move(d));
}

// ---- cameras and the frame ---------------------------------------------------------------------------

Camera* Camera::main() {
    if (!World::exists()) return nullptr;
    // Asked every frame; the first camera is nearly always the tagged one.
    Camera* first = World::current().findFirst<Camera>();
    // Returns null when there is no camera, and skips gathering the full list when the first one
    // is tagged.
    if (!first || first->object().compareTag("MainCamera")) return first;
    static std::vector<Camera*> cameras;   // reused: no call below can come back here
    cameras.clear();
    World::current().findAll(cameras);
    for (Camera* c : cameras)
        if (c->object().compareTag("MainCamera")) return c;
    return first;
}

void collectFrame(const World& world, Frame& frame, const UiCollector& ui) {
    frame.clear();
    frame.time = static_cast<float>(Time::time);
    // The environment is settled before any renderer runs, because mesh shadows read its ground
    // height.
    frame.env = Environment{};
    if (const SceneEnvironment* e = world.findFirst<SceneEnvironment>()) frame.env = e->env;

    std::vector<Camera*> cameras;
    world.findAll(cameras);
    const Camera* main = nullptr;
    for (Camera* c : cameras)
        if (c->object().compareTag("MainCamera")) {
            main = c;
            break;
        }
    // Same choice as Camera::main, the first tagged camera or else the first found, but made in
    // the world passed in rather than the current one.
    if (!main && !cameras.empty()) main = cameras.front();
    frame.camera = CameraView{};
    if (main) {
        frame.camera.position = main->object().position();
        frame.camera.rotation = main->object().rotation();
        frame.camera.fieldOfView = main->fieldOfView;
        frame.camera.nearPlane = main->nearPlane;
        frame.camera.farPlane = main->farPlane;
    } else {
        // Without a camera the frame still gets a usable view, from above and behind the origin,
        // tilted about 27 degrees down along +z.
        frame.camera.position = {0, 8, -10};
        frame.camera.rotation = lookRotation({0, -0.5f, 1});
    }

    world.forEachFound<MeshRenderer>([&](const MeshRenderer& m) { m.collect(frame); });
    world.forEachFound<SpriteRenderer>([&](const SpriteRenderer& s) { s.collect(frame); });
    world.forEachFound<ParticleEffectPlayer>([&](const ParticleEffectPlayer& p) { p.collect(frame); });
    world.forEachFound<WorldText>([&](const WorldText& t) { t.collect(frame); });
    world.forEachFound<DrawSource>([&](const DrawSource& s) { s.collect(frame); });
    // The optional UI callback runs last and receives the frame with the world's draws already in
    // it.
    if (ui) ui(frame);
}

}   // namespace platform::render
