// src/platform/render/frame.h - what one rendered frame shows, as plain data: the scene fills it, the renderer draws
// it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/mesh.h"
#include "platform/render/rig.h"
#include "platform/render/texture_library.h"

namespace platform::render {

struct CameraView {
    Vec3 position{0, 0, 0};
    Quat rotation = identityQuat();   // looks along its +z, its +y up
    float fieldOfView = 60;   // vertical, degrees
    float nearPlane = 0.3f;
    float farPlane = 1000;
};

// Light, sky and fog. The sky fades into `fog` at the horizon so the far ground meets it without a seam.
struct Environment {
    Color sky{0.45f, 0.72f, 0.98f, 1};   // top of the screen
    Color fog{0.80f, 0.90f, 1.00f, 1};   // horizon and distance colour
    Color ground{0.42f, 0.78f, 0.45f, 1};   // the endless ground plane; alpha 0 draws none
    float groundHeight = -0.05f;
    float fogStart = 40;
    float fogEnd = 160;
    Vec3 lightDirection{-0.35f, -0.85f, 0.40f};   // the direction the light travels
    Color lightColor{1.0f, 0.96f, 0.88f, 1};
    Color ambient{0.52f, 0.56f, 0.66f, 1};   // soft fill from every side, a little cooler
};

// One mesh instance. Draws of the same mesh and texture become one instanced draw call.
struct MeshDraw {
    MeshId mesh = 0;   // a MeshLibrary id
    int submesh = 0;
    Mat4 model{1.0f};
    Color color{};
    TextureId texture = 0;   // a Renderer texture; 0 is plain colour
    float dissolve = 0;   // 0 whole .. 1 gone (the material's "_DissolveValue")
    bool unlit = false;   // full colour, no light (glowing things, the office's screens)
    bool receivesFog = true;
};

// A soft dark disc on the ground, for objects that stand on it (a rig's comes with its draw).
struct BlobShadowDraw {
    Vec3 position{0, 0, 0};   // on the ground under the object
    float radius = 0.5f;
    float strength = 0.35f;   // darkness at the centre, 0..1
};

enum class SpriteShape : std::uint8_t { Disc, Ring, RoundedSquare, Rhombus, Texture };

// A flat coloured shape in the world: a marker on the ground, a zone, a glow.
struct SpriteDraw {
    Vec3 position{0, 0, 0};
    Quat rotation = identityQuat();   // the quad lies in its local x-z plane, facing its +y
    Vec2 size{1, 1};
    Color color{};
    SpriteShape shape = SpriteShape::Disc;
    TextureId texture = 0;   // for SpriteShape::Texture
    bool billboard = false;   // face the camera instead (rotation ignored)
};

enum class ParticleEffect : std::uint8_t { DeathBurst, Join, Confetti, Collect, DoorBreak, Trail };

// A running particle effect. The renderer computes its particles from the age alone, so an effect
// needs no state of its own and two frames with the same age look the same.
struct ParticleDraw {
    ParticleEffect effect = ParticleEffect::DeathBurst;
    Vec3 position{0, 0, 0};
    float age = 0;   // seconds since the effect started
    Color color{1, 1, 1, 1};   // main tint (confetti uses its own palette)
    float scale = 1;
    std::uint32_t seed = 1;
};
// Seconds after which an effect shows nothing more.
float effectDuration(ParticleEffect effect);

enum class TextAlign : std::uint8_t { Left, Center, Right };

// Text standing in the world: a sign, a label over a place.
struct WorldTextDraw {
    std::string text;   // UTF-8; '\n' starts a new line
    Vec3 position{0, 0, 0};   // centre of the block
    Quat rotation = identityQuat();   // the text reads along +x, up +y, seen from -z
    float height = 1;   // world height of one line
    Color color{1, 1, 1, 1};
    Color outlineColor{0, 0, 0, 0.8f};
    float outline = 0.15f;   // outline width as a fraction of the line height; 0 for none
    TextAlign align = TextAlign::Center;
    bool billboard = false;   // face the camera instead (rotation ignored)
};

enum class UiKind : std::uint8_t { Rect, Image, Text, Slider };
enum class UiSprite : std::uint8_t { None, Circle, Rhombus, Texture };

// One screen-space widget part, in window pixels with y down. Drawn in list order over the 3D scene.
struct UiDraw {
    UiKind kind = UiKind::Rect;
    float x = 0, y = 0, width = 0, height = 0;
    Color color{};
    float cornerRadius = 0;   // Rect, Image, Slider
    bool dropShadow = false;   // a soft shadow below Rect and Image
    // Image
    UiSprite sprite = UiSprite::None;   // None: the plain (rounded) rectangle
    TextureId texture = 0;
    float fill = 1;   // horizontal fill amount 0..1, from the left
    // Text: laid out inside the rectangle, vertically centred
    std::string text;
    float fontSize = 32;   // pixels
    TextAlign align = TextAlign::Center;
    Color outlineColor{0, 0, 0, 0};
    float outline = 0;   // pixels
    // Slider: `color` is the track, `fillColor` the part up to `value`, `handleColor` the knob
    float value = 0;   // 0..1
    Color fillColor{0.3f, 0.85f, 0.35f, 1};
    Color handleColor{1, 1, 1, 1};
    bool handle = true;
};

struct Frame {
    CameraView camera;
    Environment env;
    std::vector<MeshDraw> meshes;
    std::vector<RigDraw> rigs;
    std::vector<BlobShadowDraw> shadows;
    std::vector<SpriteDraw> sprites;
    std::vector<ParticleDraw> particles;
    std::vector<WorldTextDraw> texts;
    std::vector<UiDraw> ui;
    float time = 0;   // seconds; drives shimmer of dissolve edges

    void clear() {
        meshes.clear();
        rigs.clear();
        shadows.clear();
        sprites.clear();
        particles.clear();
        texts.clear();
        ui.clear();
    }
};

}   // namespace platform::render
