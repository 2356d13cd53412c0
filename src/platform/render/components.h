// src/platform/render/components.h - what scene objects show: mesh, sprite, particle and
// world-text renderers, materials, cameras and the scene's light and sky; and collectFrame, which
// turns the live scene into the plain frame description the renderer draws.
#pragma once
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/frame.h"
#include "platform/scene/fields.h"
#include "platform/scene/world.h"

namespace platform::render {

// A colour, an optional texture and named float properties ("_DissolveValue": 0 whole .. 1 gone).
struct Material {
    std::string name;
    Color color{1, 1, 1, 1};
    std::string texture;   // "", "checker" or a name a game gave TextureLibrary
    bool unlit = false;
    std::map<std::string, float, std::less<>> floats;

    float getFloat(std::string_view property) const;   // 0 for a property never set
    void setFloat(std::string_view property, float value);
    float& floatRef(std::string_view property);   // to read and change in place; made 0 when never set
    bool hasFloat(std::string_view property) const { return floats.find(property) != floats.end(); }
};

inline constexpr std::string_view kDissolveProperty = "_DissolveValue";

struct MaterialAsset {
    static constexpr const char* kind = "material";
};
// A field naming a material: one of the game's palette, read on first use from
// assets/looks/materials.json ({"materials": {"<name>": {...}, ...}}), or
// assets/materials/<name>.json: {"color": "#rrggbb", "texture": "checker", "unlit": false, "floats": {...}}.
using MaterialRef = AssetRef<MaterialAsset>;
// Replaces the palette (and forgets every material read so far) with that of `file`; on a fault,
// names the file and the material at fault and keeps no palette.
Result<void> loadMaterials(const std::filesystem::path& file);
// The shared material of that name, loaded once; nullptr (with one error line) when there is none.
const Material* findMaterial(std::string_view name);
const Material* resolveMaterial(const MaterialRef& ref);

// A component a game defines that puts draws of its own into the frame (props laid out by code, say).
// Every enabled one is collected after the engine's own kinds, in the order they were made.
class DrawSource : public Behaviour {
public:
    virtual void collect(Frame& frame) const = 0;
    // What a source reads of itself to collect, for the walk over thousands to fetch ahead: as much
    // as a character's renderer, larger than this base.
    static constexpr std::size_t kVisitBytes = 256;
};

// A mesh: a built-in shape or mesh data given by code, drawn with its materials.
class MeshRenderer : public Behaviour {
public:
    std::string shape = "box";   // a built-in shape or a mesh in assets/meshes; "" only a mesh set by code
    Color color{1, 1, 1, 1};   // material 0's colour when no materials are named
    std::vector<MaterialRef> materials;   // material i colours sub-mesh i
    bool blobShadow = false;   // a soft shadow on the ground under the object
    float shadowRadius = 0.5f;
    bool receivesFog = true;
    template <class V> void fields(V& v) {
        v("shape", shape);
        v("color", color);
        v("materials", materials);
        v("blobShadow", blobShadow);
        v("shadowRadius", shadowRadius);
        v("receivesFog", receivesFog);
    }
    ~MeshRenderer() override;

    // This renderer's own copy of material `index` (made on first use, from the named material or
    // from `color`). An index past the list extends it with copies of the last one.
    Material& material(int index = 0);
    int materialCount() const;
    // Replaces material `index` with a copy of a shared material.
    void setMaterial(const Material& shared, int index = 0);
    void setMaterial(const MaterialRef& ref, int index = 0);
    // Draws `mesh` instead of the built-in shape; nullptr goes back to the shape.
    void setMesh(std::shared_ptr<const MeshData> mesh);
    MeshId meshId() const;

    void collect(Frame& frame) const;

private:
    void ensureMaterials();
    std::vector<Material> own_;
    bool ownMade_ = false;
    std::shared_ptr<const MeshData> mesh_;
    MeshId meshId_ = 0;
};

// A flat coloured shape in the world (a marker on the ground).
class SpriteRenderer : public Behaviour {
public:
    Color color{1, 1, 1, 1};
    std::string shape = "disc";   // "disc", "ring", "square", "rhombus"
    Vec2 size{1, 1};
    bool billboard = false;   // faces the camera; otherwise lies in the object's x-z plane
    template <class V> void fields(V& v) {
        v("color", color);
        v("shape", shape);
        v("size", size);
        v("billboard", billboard);
    }
    void setColor(Color c) { color = c; }
    void collect(Frame& frame) const;
};

// A particle effect that starts each time it is enabled (activating an inactive effect object plays it).
class ParticleEffectPlayer : public Behaviour {
public:
    Shared<std::string> effect{"deathBurst"};   // one copy a name for the process: "deathBurst", "join", "confetti",
                                                // "collect", "doorBreak", "trail"
    Color color{1, 1, 1, 1};
    float scale = 1;
    bool loop = false;
    template <class V> void fields(V& v) {
        v("effect", effect);
        v("color", color);
        v("scale", scale);
        v("loop", loop);
    }
    void onEnable() override;
    void play();   // restarts it
    bool isPlaying() const;
    void collect(Frame& frame) const;

private:
    double startedAt_ = 0;
};

// Text standing in the world (a sign, a label over a place): the 3D text label and mesh.
class WorldText : public Behaviour {
public:
    std::string text;
    float height = 1;   // world height of one line
    Color color{1, 1, 1, 1};
    Color outlineColor{0, 0, 0, 0.7f};
    float outline = 0.12f;   // fraction of the line height
    bool billboard = false;
    template <class V> void fields(V& v) {
        v("text", text);
        v("height", height);
        v("color", color);
        v("outlineColor", outlineColor);
        v("outline", outline);
        v("billboard", billboard);
    }
    void setText(std::string value) { text = std::move(value); }
    void collect(Frame& frame) const;
};

// A camera; the main camera is the first enabled one tagged "MainCamera" (else the first enabled).
class Camera : public Behaviour {
public:
    float fieldOfView = 60;   // vertical, degrees
    float nearPlane = 0.3f;
    float farPlane = 400;
    template <class V> void fields(V& v) {
        v("fieldOfView", fieldOfView);
        v("nearPlane", nearPlane);
        v("farPlane", farPlane);
    }
    static Camera* main();
};

// Light, sky and fog of a scene; the first enabled one counts, else the defaults of Environment.
class SceneEnvironment : public Behaviour {
public:
    Environment env;
    template <class V> void fields(V& v) {
        v("sky", env.sky);
        v("fog", env.fog);
        v("ground", env.ground);
        v("groundHeight", env.groundHeight);
        v("fogStart", env.fogStart);
        v("fogEnd", env.fogEnd);
        v("lightDirection", env.lightDirection);
        v("lightColor", env.lightColor);
        v("ambient", env.ambient);
    }
};

// Appends the screen UI to a frame (the UI layer's draws).
using UiCollector = std::function<void(Frame&)>;

// The frame the live scene shows now: every active and enabled renderer, the main camera and the
// environment, then whatever `ui` appends. Clears `frame` first.
void collectFrame(const World& world, Frame& frame, const UiCollector& ui = nullptr);

}   // namespace platform::render
