// src/shell/scenery.h - a level's look as designer data: the palette (sky, fog, ground,
// tints of named objects) and rows of cheap props along the road (trees, fences, buildings,
// spectators), read from assets/scenery/<name>.json and drawn as a few instanced batches.
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "characters/character.h"
#include "platform/core/result.h"
#include "platform/render/components.h"

namespace shell {

using characters::CharacterLook;
using platform::Color;
using platform::Mat4;
using platform::Result;
using platform::Vec3;
using platform::render::Environment;
using platform::render::Frame;
using platform::render::MeshId;

enum class PropKind : std::uint8_t { Tree, Pine, Bush, Rock, Building, Fence, Lamp, Spectator };

// One row of props beside the road, repeated every `spacing` units of road length.
struct PropRow {
    PropKind kind = PropKind::Tree;
    float offset = 8;   // distance of the row from the road's centre line
    float spacing = 6;   // road length between two props
    float jitter = 0;   // random shift, along and across the road
    float from = 0, to = 1e9f;   // part of the road the row covers, in units from its start
    int sides = 3;   // 1 left, 2 right, 3 both
    float scaleMin = 1, scaleMax = 1;
    std::vector<Color> colors;   // picked at random per prop
    std::string look;   // the character look spectators wear ("" the fallback look)
};

struct SceneryFile {
    std::optional<Color> sky, fog, ground, ambient, lightColor;
    std::optional<float> fogStart, fogEnd;
    // Object path -> colours: a mesh's materials 0, 1, ...; a slider's track; an image's colour.
    std::map<std::string, std::vector<Color>> tints;
    std::vector<std::string> fadeIns;   // images whose fill eases them in (the out-of-moves overlay)
    std::vector<Vec3> path;   // the road's centre line when the scene gives none
    std::vector<PropRow> rows;
    std::uint32_t seed = 1;
};

// Parses a scenery file's text; `where` names it in the one-line error.
Result<SceneryFile> parseScenery(const std::string& text, const std::string& where);
// assets/scenery/<name>.json.
Result<SceneryFile> loadScenery(const std::string& name);
// The palette's fields over `env`.
void applyPalette(const SceneryFile& file, Environment& env);

// Props placed once by code and drawn every frame: meshes batch by shape into instanced draws,
// spectators join the characters' batches, so the draw calls do not grow with the number of props.
class PropField : public platform::render::DrawSource {
public:
    template <class V> void fields(V&) {}
    struct Piece {
        MeshId mesh = 0;
        Mat4 model{1.0f};
        Color color{};
    };
    struct Prop {
        Vec3 foot{0, 0, 0};
        float shadowRadius = 0;   // 0: no contact shadow
        int firstPiece = 0, pieceCount = 0;
        int character = -1;   // index into people, for a spectator
    };
    struct Person {
        Mat4 model{1.0f};
        CharacterLook look;
        float phase = 0;   // seconds into the cheer, so neighbours do not move in step
        // The look's rig and its cheer, resolved when laid out: a frame copies no look.
        platform::render::RigModelId rig = 0;
        platform::render::RigClipId cheer = 0;
    };
    std::vector<Piece> pieces;
    std::vector<Prop> props;
    std::vector<Person> people;
    float drawDistance = 220;   // props farther from the camera than this are skipped

    void clear();
    // Lays the rows out the first time the field is drawn: a game that draws no frame (the
    // headless one, but for its screenshots) never spends the time.
    void layOutWhenDrawn(SceneryFile file, std::vector<Vec3> centre, float clearance);
    void collect(Frame& frame) const override;

private:
    struct Layout {
        SceneryFile file;
        std::vector<Vec3> centre;
        float clearance = 0;
    };
    mutable std::optional<Layout> pending_;
};

// Lays the rows of `file` out along `centre` (the road's centre line, start to end, at least two
// points), keeping every prop at least `clearance` from the line.
void layOutScenery(const SceneryFile& file, const std::vector<Vec3>& centre, float clearance, PropField& field);

}   // namespace shell
