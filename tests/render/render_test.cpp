// tests/render/render_test.cpp - frames drawn offscreen and checked by what must be visible where
// (with tolerances, never against golden images), and the scene components that fill a frame.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>

#include <glm/gtc/matrix_transform.hpp>

#include "characters/character_renderer.h"
#include "characters/character_rig.h"
#include "platform/anim/animator.h"
#include "platform/core/time.h"
#include "platform/render/components.h"
#include "platform/render/renderer.h"
#include "support/test_world.h"

using namespace platform;
using namespace platform::render;
using namespace characters;

namespace {

// The pixel boxes and UI positions in the tests below are chosen for this portrait size, so
// changing it means revisiting them.
constexpr int kWidth = 180, kHeight = 320;

// One offscreen context and renderer for the whole file: making them costs more than a frame.
struct Gpu {
    // Members are destroyed in reverse order, so the renderer goes first, while the context it was
    // created from still exists. Keep the context declared above it.
    std::unique_ptr<GlContext> context;
    std::unique_ptr<Renderer> renderer;
    std::string error;
    // The lambda runs once, on the first call. A failure is kept in error with renderer left null
    // and is not retried, so callers have to check renderer before using it.
    static Gpu& get() {
        static Gpu gpu = [] {
            Gpu g;
            auto c = makeHeadlessContext(kWidth, kHeight);
            if (!c) {
                g.error = c.error();
                return g;
            }
            // The context moves into its owner before the renderer is created from it. Moving the
            // unique_ptr later does not change the address of the context itself.
            g.context = std::move(c).value();
            auto r = Renderer::create(*g.context);
            if (!r) {
                g.error = r.error();
                return g;
            }
            g.renderer = std::move(r).value();
            return g;
        }();
        return gpu;
    }
};

struct Picture {
    std::vector<std::uint8_t> rgba;
    int width = 0, height = 0;
    // Pixels are four bytes each, row by row with row 0 at the top: at width 180, x = 2, y = 1
    // starts at byte (180 + 2) * 4 = 728. The position must lie inside the picture.
    const std::uint8_t* at(int x, int y) const { return &rgba[(std::size_t(y) * width + x) * 4]; }
    // Pixels in the box [x0, x1) x [y0, y1) for which `test` holds.
    int count(int x0, int y0, int x1, int y1, const std::function<bool(const std::uint8_t*)>& test) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += test(at(x, y));
        return n;
    }
};

// Without a renderer the test is marked as failed, not skipped, and gets an empty picture of size
// 0 x 0. Counting over p.width and p.height then gives 0, but fixed pixel positions would be out
// of range.
Picture draw(const Frame& frame) {
    Gpu& gpu = Gpu::get();
    Picture p;
    if (!gpu.renderer) {
        ADD_FAILURE() << "no offscreen renderer: " << gpu.error;
        return p;
    }
    gpu.renderer->draw(frame, kWidth, kHeight);
    p.rgba = gpu.renderer->readPixels(p.width, p.height);
    return p;
}

// The limits leave room for shading: the clothes are given as about (242, 26, 26) and may darken
// to 140 in red. Sky, road and ground must all fail this test, since the counts stand for the
// character alone.
bool reddish(const std::uint8_t* p) { return p[0] > 140 && p[1] < 110 && p[2] < 110; }

// A camera 2 units up, 6 back, looking level down the road (+z), with a character 4 units ahead.
Frame streetFrame() {
    Frame f;
    f.camera.position = {0, 2, -6};
    f.camera.rotation = lookRotation({0, -0.12f, 1});
    f.camera.fieldOfView = 60;
    f.env.ground = {0.40f, 0.75f, 0.40f, 1};
    MeshDraw road;
    road.mesh = MeshLibrary::builtin(BuiltinMesh::Plane);
    road.model = glm::scale(glm::translate(Mat4(1.0f), {0, 0.01f, 40}), Vec3{5, 1, 100});
    road.color = {0.55f, 0.57f, 0.62f, 1};
    road.texture = TextureLibrary::builtin(BuiltinTexture::Checker);
    f.meshes.push_back(road);
    CharacterDraw c;
    c.model = glm::translate(Mat4(1.0f), {0, 0, -2}) * glm::mat4_cast(glm::angleAxis(glm::radians(180.0f), kUp));
    c.look.shirt = c.look.sleeves = {0.95f, 0.10f, 0.10f, 1};
    c.look.pants = {0.95f, 0.10f, 0.10f, 1};
    c.state = "Idle";
    f.rigs.push_back(characterRig(c));
    return f;
}

}   // namespace

TEST(Renderer, StreetFrameShowsSkyRoadAndCharacter) {
    Picture p = draw(streetFrame());
    ASSERT_EQ(p.width, kWidth);
    ASSERT_EQ(p.height, kHeight);
    // Sky at the top: bluish and bright.
    const std::uint8_t* sky = p.at(kWidth / 2, 4);
    EXPECT_GT(sky[2], sky[0]) << "sky is not blue at the top";
    EXPECT_GT(sky[2], 180);
    // Road at the bottom centre: grey (channels close together), not the green ground.
    const std::uint8_t* road = p.at(kWidth / 2, kHeight - 6);
    // The ground's red and green are given about 89 steps apart and the road's about 5, so a limit
    // of 30 tells them apart even after some shading.
    EXPECT_LT(std::abs(int(road[0]) - int(road[1])), 30);
    EXPECT_LT(std::abs(int(road[1]) - int(road[2])), 40);
    // The character in the middle of the picture shows its red clothes.
    int red = p.count(kWidth / 3, kHeight / 3, 2 * kWidth / 3, 5 * kHeight / 6, reddish);
    // The counted box covers x 60 to 119 and y 106 to 265. The limit is far below its 9600 pixels,
    // so small changes of pose or shading do not break the test.
    EXPECT_GT(red, 150) << "the character is not where it stands";
    // And nowhere near the top corners.
    EXPECT_EQ(p.count(0, 0, 30, 30, reddish), 0);
}

TEST(Renderer, DissolveThinsTheCharacterAndOneRemovesIt) {
    const float kDissolves[] = {0.0f, 0.5f, 1.0f};
    int red[3];
    for (int i = 0; i < 3; ++i) {
        Frame f = streetFrame();
        f.rigs[0].dissolve = kDissolves[i];
        Picture p = draw(f);
        red[i] = p.count(0, 0, p.width, p.height, reddish);
    }
    EXPECT_GT(red[0], 150);
    EXPECT_LT(red[1], red[0]);
    EXPECT_GT(red[1], 0) << "half dissolved is not gone";
    EXPECT_EQ(red[2], 0) << "a dissolve of 1 still shows the character";
}

TEST(Renderer, UiTextAndPanelsDrawOverTheScene) {
    Frame f = streetFrame();
    UiDraw panel;
    panel.kind = UiKind::Rect;
    panel.x = 10;
    panel.y = 10;
    panel.width = 160;
    panel.height = 50;
    panel.color = {0, 0, 0, 1};
    panel.cornerRadius = 10;
    f.ui.push_back(panel);
    // The text copies the panel's box and is added after it, so it has to be drawn on top. Entries
    // appear in list order, and a panel added later would cover the letters.
    UiDraw text = panel;
    text.kind = UiKind::Text;
    text.text = "LEVEL 3";
    text.fontSize = 30;
    text.color = {1, 1, 1, 1};
    f.ui.push_back(text);
    Picture p = draw(f);
    auto white = [](const std::uint8_t* c) { return c[0] > 200 && c[1] > 200 && c[2] > 200; };
    auto black = [](const std::uint8_t* c) { return c[0] < 30 && c[1] < 30 && c[2] < 30; };
    int letters = p.count(20, 15, 160, 55, white);
    int panelLeft = p.count(20, 15, 160, 55, black);
    EXPECT_GT(letters, 150) << "no text drawn";
    // Solid blocks in place of letters would also give plenty of white, so black must still
    // outweigh it inside the panel.
    EXPECT_GT(panelLeft, letters) << "text fills the panel: glyphs are not shaped";
    // The panel's rounded corner leaves the scene showing.
    EXPECT_FALSE(black(p.at(10, 10)));
    // Text wider than its box shrinks to fit instead of spilling over.
    Frame wide = streetFrame();
    UiDraw longText = text;
    // The box now spans x 40 to 140. The strips checked below stop 2 pixels short of it on each
    // side, which leaves room for softened glyph edges. This frame has no panel, so the sky behind
    // must not count as white.
    longText.x = 40;
    longText.width = 100;
    longText.text = "A VERY LONG LINE OF TEXT";
    wide.ui.push_back(longText);
    Picture q = draw(wide);
    EXPECT_EQ(q.count(0, 10, 38, 60, white) + q.count(142, 10, kWidth, 60, white), 0);
    // Some white must remain inside the box, or text that vanished altogether would pass the check
    // above.
    EXPECT_GT(q.count(40, 10, 140, 60, white), 20);
}

TEST(Renderer, DrawCallsDoNotGrowWithCharacters) {
    auto callsFor = [](int characters) {
        Frame f = streetFrame();
        f.rigs.clear();
        for (int i = 0; i < characters; ++i) {
            CharacterDraw c;
            // Near and far alike, so that the few already take every detail level the many do.
            c.model = glm::translate(Mat4(1.0f), {float(i % 10) - 5, 0, float((i * 7) % 30)});
            c.look = lookSkin("leader", 0);
            c.state = i % 2 ? "Running" : "Yes";
            c.stateTime = i * 0.1f;
            f.rigs.push_back(characterRig(c));
        }
        // The many outgrow the room the few left in the instance buffer and are laid out again:
        // the picture is the one drawn next, in the room this one left.
        const Picture outgrown = draw(f);
        if (!Gpu::get().renderer) return -1;
        const int shown = Gpu::get().renderer->stats().rigs;
        EXPECT_EQ(draw(f).rgba, outgrown.rgba);
        EXPECT_EQ(Gpu::get().renderer->stats().rigs, shown);
        return Gpu::get().renderer->stats().drawCalls;
    };
    int few = callsFor(5), many = callsFor(300);
    EXPECT_GT(few, 0);
    EXPECT_EQ(few, many);
    EXPECT_LT(many, 15);
}

// A character drawn as its rig shows the pixels it showed as separate parts posed on the CPU, each
// part an instance of a built-in shape: the same look, pose and place, at a baked frame's time.
TEST(Rig, ACharacterDrawsAsItsPartsDid) {
    for (const bool banner : {false, true}) {
        SCOPED_TRACE(banner ? "with the banner" : "without");
        Frame parts = streetFrame();
        parts.rigs.clear();
        const CharacterLook look = lookSkin("leader", 3);
        const Mat4 place = glm::translate(Mat4(1.0f), {0.3f, 0, 1}) *
                           glm::mat4_cast(glm::angleAxis(glm::radians(150.0f), kUp)) *
                           glm::scale(Mat4(1.0f), Vec3(1.3f));
        CharacterParts posed;
        buildCharacter(look, pose("Running", 0), banner, posed);
        for (int i = 0; i < posed.count; ++i) {
            MeshDraw m;
            const BuiltinMesh shapes[] = {BuiltinMesh::Box, BuiltinMesh::Sphere, BuiltinMesh::Cylinder};
            m.mesh = MeshLibrary::builtin(shapes[static_cast<int>(posed.parts[i].shape)]);
            m.model = place * posed.parts[i].transform;
            m.color = posed.parts[i].color;
            parts.meshes.push_back(m);
        }
        parts.shadows.push_back({Vec3(place[3]), 0.48f * 1.3f, 0.40f});
        Frame rigged = streetFrame();
        rigged.rigs.clear();
        RigDraw& r = rigged.rigs.emplace_back();
        r.model = place;
        r.rig = characterModel(look, banner);
        r.clip = characterClip(r.rig, "Running");
        Frame street = streetFrame();
        street.rigs.clear();
        const Picture empty = draw(street), a = draw(parts), b = draw(rigged);
        ASSERT_EQ(Gpu::get().renderer->stats().rigs, 1);
        ASSERT_EQ(a.rgba.size(), b.rgba.size());
        auto apart = [](const Picture& p, const Picture& q, std::size_t i) {
            int most = 0;
            for (int c = 0; c < 3; ++c) most = std::max(most, std::abs(int(p.rgba[i + c]) - int(q.rgba[i + c])));
            return most > 40;
        };
        int differ = 0, figure = 0;
        for (std::size_t i = 0; i < a.rgba.size(); i += 4) {
            differ += apart(a, b, i);
            figure += apart(a, empty, i);
        }
        EXPECT_GT(figure, 400) << "the character is not in the picture";
        EXPECT_LT(differ, figure / 50) << "the rig does not draw what its parts drew";
    }
}

// A model of one bone, posed by a clip that carries it from left to right: between two frames it
// stands between their places, and past the end of a clip that holds it stays at the last.
TEST(Rig, AClipsFramesBlend) {
    auto model = std::make_shared<RigModelData>();
    const MeshData box = makeBuiltinMesh(BuiltinMesh::Box);
    RigMesh& mesh = model->details.emplace_back();
    mesh.positions = box.positions;
    mesh.normals = box.normals;
    mesh.indices = box.indices;
    mesh.colors.assign(box.positions.size(), Color{0.95f, 0.1f, 0.1f, 1});
    mesh.bones.assign(box.positions.size(), 0);
    model->boneCount = 1;
    auto clip = std::make_shared<RigClipData>();
    clip->boneCount = 1;
    clip->frameCount = 2;
    clip->framesPerSecond = 1;
    clip->loops = false;
    for (float x : {-1.5f, 1.5f})
        clip->matrices.push_back(glm::scale(glm::translate(Mat4(1.0f), {x, 0.5f, 0}), Vec3(0.8f)));
    const RigModelId rig = RigLibrary::addModel(model);
    const RigClipId moving = RigLibrary::addClip(clip);
    ASSERT_NE(rig, 0u);
    ASSERT_NE(moving, 0u);
    auto centreAt = [&](float time) {
        Frame f = streetFrame();
        f.rigs.clear();
        RigDraw& r = f.rigs.emplace_back();
        r.rig = rig;
        r.clip = moving;
        r.time = time;
        r.blobShadow = false;
        const Picture p = draw(f);
        double sum = 0;
        int n = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                if (reddish(p.at(x, y))) sum += x, ++n;
        return n > 50 ? sum / n : -1.0;
    };
    const double left = centreAt(0), middle = centreAt(0.5f), right = centreAt(1), after = centreAt(7);
    ASSERT_GT(left, 0);
    // The camera looks along +z, so +x is to the right of the picture.
    EXPECT_LT(left, kWidth / 2 - 20);
    EXPECT_NEAR(middle, kWidth / 2, 4);
    EXPECT_GT(right, kWidth / 2 + 20);
    EXPECT_NEAR(after, right, 1) << "a clip that does not loop holds its last frame";

    // A clip with fewer bones than the model draws nothing rather than reading past its frames.
    auto thin = std::make_shared<RigModelData>(*model);
    thin->boneCount = 2;
    const RigModelId twoBones = RigLibrary::addModel(thin);
    Frame f = streetFrame();
    f.rigs.clear();
    RigDraw& thinDraw = f.rigs.emplace_back();
    thinDraw.rig = twoBones;
    thinDraw.clip = moving;
    draw(f);
    EXPECT_EQ(Gpu::get().renderer->stats().rigs, 0);
}

TEST(Rig, SamplingAndBadDataAreHandled) {
    struct Case {
        bool loops;
        float time;
        int frame0, frame1;
        float blend;
    };
    // Four frames at 10 a second.
    const Case kCases[] = {
        {true, 0.0f, 0, 1, 0},   {true, 0.25f, 2, 3, 0.5f}, {true, 0.35f, 3, 0, 0.5f},      {true, 0.45f, 0, 1, 0.5f},
        {false, 0.35f, 3, 3, 0}, {false, -2, 0, 1, 0},      {true, std::nanf(""), 0, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "loops " << c.loops << " at " << c.time);
        const ClipSample s = sampleClip(4, 10, c.loops, c.time);
        EXPECT_EQ(s.frame0, c.frame0);
        EXPECT_EQ(s.frame1, c.frame1);
        EXPECT_NEAR(s.blend, c.blend, 1e-4f);
    }
    RigClipData clip;
    clip.boneCount = 2;
    clip.frameCount = 3;
    clip.matrices.resize(5);
    EXPECT_NE(validateRigClip(clip).find("5 matrices for 3 frames of 2 bones"), std::string::npos);
    EXPECT_EQ(RigLibrary::addClip(std::make_shared<RigClipData>(clip)), 0u);
    RigModelData model;
    model.boneCount = 1;
    RigMesh& mesh = model.details.emplace_back();
    mesh.positions = mesh.normals = {Vec3(0), Vec3(1, 0, 0), Vec3(0, 1, 0)};
    mesh.colors.resize(3);
    mesh.bones = {0, 0, 1};
    mesh.indices = {0, 1, 2};
    EXPECT_NE(validateRigModel(model).find("vertex 2 follows no bone"), std::string::npos);
    EXPECT_EQ(RigLibrary::addModel(std::make_shared<RigModelData>(model)), 0u);
}

TEST(Renderer, BadMeshDataIsRefusedNotDrawn) {
    // Each case makes one change to a good box, and says is a piece of the message that this
    // change must produce.
    struct Case {
        const char* name;
        std::function<void(MeshData&)> spoil;
        const char* says;
    };
    const Case kCases[] = {
        {"index past the end", [](MeshData& m) { m.indices[2] = 99; }, "past the last vertex"},
        {"normals missing", [](MeshData& m) { m.normals.pop_back(); }, "normals"},
        {"not whole triangles", [](MeshData& m) { m.indices.pop_back(); }, "multiple of 3"},
        {"not a number", [](MeshData& m) { m.positions[0].x = std::nanf(""); }, "finite"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        MeshData m = makeBuiltinMesh(BuiltinMesh::Box);
        // The untouched box has to pass first, so that the refusal below can only come from the
        // change.
        ASSERT_EQ(validateMesh(m), "");
        c.spoil(m);
        EXPECT_NE(validateMesh(m).find(c.says), std::string::npos) << validateMesh(m);
        // Given to the renderer anyway, it is skipped and the rest of the frame still draws.
        MeshId id = MeshLibrary::add(std::make_shared<MeshData>(m));
        Frame f = streetFrame();
        MeshDraw d;
        d.mesh = id;
        f.meshes.push_back(d);
        Picture p = draw(f);
        // This is the same limit as for the plain street frame: the character must be as visible
        // as it is without the bad mesh.
        EXPECT_GT(p.count(0, 0, p.width, p.height, reddish), 150);
        // The library is shared by the whole process, so the spoiled mesh is taken out before the
        // next case.
        MeshLibrary::release(id);
    }
}

TEST(Renderer, SavesThePictureAsPng) {
    // savePng is given no frame, so one has to be drawn before it has a picture to write.
    draw(streetFrame());
    ASSERT_TRUE(Gpu::get().renderer);
    std::string file = ::testing::TempDir() + "render_test_frame.png";
    ASSERT_TRUE(Gpu::get().renderer->savePng(file));
    std::ifstream in(file, std::ios::binary);
    char signature[8] = {};
    in.read(signature, 8);
    // The PNG signature starts with one non-text byte, so the letters are read from index 1.
    EXPECT_EQ(std::string(signature + 1, 3), "PNG");
    std::remove(file.c_str());
    Result<void> bad = Gpu::get().renderer->savePng("/nonexistent-folder/x.png");
    ASSERT_FALSE(bad);
    EXPECT_NE(bad.error().find("/nonexistent-folder/x.png"), std::string::npos);
}

// ---- the scene side ---------------------------------------------------------------------------

TEST(CollectFrame, WalksLiveActiveRenderersAndTheMainCamera) {
    TestWorld w;
    SceneObject& other = w.world.createObject("OtherCamera");
    w.world.addComponent<Camera>(other).fieldOfView = 30;
    SceneObject& cam = w.world.createObject("Main");
    cam.setTag("MainCamera");
    cam.setPosition({1, 5, -7});
    w.world.addComponent<Camera>(cam).fieldOfView = 72;

    SceneObject& box = w.world.createObject("Box");
    box.setPosition({0, 0.5f, 3});
    w.world.addComponent<MeshRenderer>(box).color = {0.2f, 0.4f, 0.9f, 1};
    SceneObject& hidden = w.world.createObject("Hidden");
    w.world.addComponent<MeshRenderer>(hidden);
    hidden.setActive(false);

    SceneObject& leader = w.world.createObject("Leader");
    Animator& animator = w.world.addComponent<Animator>(leader);
    SceneObject& skin = w.world.createObject("Skin", &leader);
    w.world.addComponent<CharacterRenderer>(skin).skin = 2;
    animator.play("Running");

    SceneObject& fx = w.world.createObject("Fx");
    auto& effect = w.world.addComponent<ParticleEffectPlayer>(fx);
    effect.effect = "confetti";
    fx.setActive(false);
    SceneObject& label = w.world.createObject("Label");
    w.world.addComponent<WorldText>(label).text = "X5";

    Frame f;
    bool uiCalled = false;
    collectFrame(w.world, f, [&](Frame& frame) {
        uiCalled = true;
        frame.ui.emplace_back();
    });
    EXPECT_FLOAT_EQ(f.camera.fieldOfView, 72);
    EXPECT_EQ(f.camera.position, Vec3(1, 5, -7));
    ASSERT_EQ(f.meshes.size(), 1u);
    EXPECT_EQ(f.meshes[0].model[3], Vec4(0, 0.5f, 3, 1));
    EXPECT_EQ(f.meshes[0].color, (Color{0.2f, 0.4f, 0.9f, 1}));
    ASSERT_EQ(f.rigs.size(), 1u);
    EXPECT_EQ(characterClipState(f.rigs[0].clip), "Running");
    ASSERT_NE(characterModelSource(f.rigs[0].rig), nullptr);
    EXPECT_EQ(characterModelSource(f.rigs[0].rig)->look.shirt, lookSkin("leader", 2).shirt);
    EXPECT_TRUE(f.particles.empty()) << "an inactive effect plays";
    ASSERT_EQ(f.texts.size(), 1u);
    EXPECT_TRUE(uiCalled);
    EXPECT_EQ(f.ui.size(), 1u);

    // Activating the effect object plays it from its start; it ends after its duration.
    w.runFor(0.5f);
    fx.setActive(true);
    collectFrame(w.world, f);
    ASSERT_EQ(f.particles.size(), 1u);
    EXPECT_FLOAT_EQ(f.particles[0].age, 0);
    w.runFor(effectDuration(ParticleEffect::Confetti) + 0.1f);
    collectFrame(w.world, f);
    EXPECT_TRUE(f.particles.empty());

    // A removed renderer is gone from the next frame.
    w.world.destroy(box);
    w.frame();
    collectFrame(w.world, f);
    EXPECT_TRUE(f.meshes.empty());
}

TEST(Materials, EachRendererDissolvesItsOwnCopy) {
    TestWorld w;
    auto& a = w.world.addComponent<MeshRenderer>(w.world.createObject("A"));
    auto& b = w.world.addComponent<MeshRenderer>(w.world.createObject("B"));
    a.shape = b.shape = "podium";
    // Both renderers name the same two shared materials, so a change that reached the shared one
    // would show up in the other renderer.
    a.materials = b.materials = {MaterialRef{"podium"}, MaterialRef{"podium_top"}};
    a.material(0).setFloat("_DissolveValue", 0.5f);
    a.material(1).setFloat("_DissolveValue", 0.7f);
    EXPECT_FLOAT_EQ(b.material(0).getFloat("_DissolveValue"), 0);
    EXPECT_FLOAT_EQ(findMaterial("podium")->getFloat("_DissolveValue"), 0) << "the shared material changed";
    Frame f;
    collectFrame(w.world, f);
    ASSERT_EQ(f.meshes.size(), 4u);   // two renderers, two sub-meshes each
    // The draws come renderer by renderer, one per sub-mesh: 0 and 1 belong to the first renderer,
    // 2 and 3 to the second.
    EXPECT_FLOAT_EQ(f.meshes[0].dissolve, 0.5f);
    EXPECT_FLOAT_EQ(f.meshes[1].dissolve, 0.7f);
    EXPECT_EQ(f.meshes[1].color, findMaterial("podium_top")->color);
    EXPECT_FLOAT_EQ(f.meshes[2].dissolve, 0);
    // Setting a shared material gives a fresh copy; past-the-end indices extend the list.
    a.setMaterial(MaterialRef{"gold"}, 0);
    EXPECT_EQ(a.material(0).color, findMaterial("gold")->color);
    // The list has two entries, so index 3 extends it with copies of the last one. That is entry 1
    // with its 0.7, not the fresh gold in entry 0.
    EXPECT_FLOAT_EQ(a.material(3).getFloat("_DissolveValue"), 0.7f);
    // An unknown material name is reported and drawn with the default, never a crash.
    auto& c = w.world.addComponent<MeshRenderer>(w.world.createObject("C"));
    c.materials = {MaterialRef{"no-such-material"}};
    EXPECT_EQ(findMaterial("no-such-material"), nullptr);
    // Looking up the unknown name gives null, but the renderer still has to hand out a usable
    // material, plain white.
    EXPECT_EQ(c.material(0).color, (Color{1, 1, 1, 1}));
}

// A character resolves its rig when its look, banner or state changes, and only then: each change
// shows in the next frame.
TEST(CharacterRenderer, DissolvesAndHoldsTheBannerPerItsObject) {
    TestWorld w;
    SceneObject& leader = w.world.createObject("Leader");
    Animator& animator = w.world.addComponent<Animator>(leader);
    auto& ik = w.world.addComponent<IkReach>(leader);
    auto& skin = w.world.addComponent<CharacterRenderer>(w.world.createObject("Skin", &leader));
    skin.material().setFloat("_DissolveValue", 0.25f);
    Frame f;
    auto source = [&] { return characterModelSource(f.rigs.at(0).rig); };
    collectFrame(w.world, f);
    ASSERT_EQ(f.rigs.size(), 1u);
    ASSERT_NE(source(), nullptr);
    EXPECT_TRUE(source()->holdsBanner);
    EXPECT_FLOAT_EQ(f.rigs[0].dissolve, 0.25f);
    EXPECT_EQ(characterClipState(f.rigs[0].clip), "Idle") << "nothing playing poses as idle";
    const RigDraw before = f.rigs[0];
    collectFrame(w.world, f);
    EXPECT_EQ(f.rigs[0].rig, before.rig) << "the same look is the same model";
    EXPECT_EQ(f.rigs[0].clip, before.clip);

    ik.setEnabled(false);
    collectFrame(w.world, f);
    EXPECT_FALSE(source()->holdsBanner);
    skin.setSkin(3);
    collectFrame(w.world, f);
    EXPECT_EQ(source()->look.hat, lookSkin("leader", 3).hat);
    skin.skin = 4;   // written as a field, as a scene or a leader does
    collectFrame(w.world, f);
    EXPECT_EQ(source()->look.hat, lookSkin("leader", 4).hat);
    skin.setSoldierCap(true);
    collectFrame(w.world, f);
    EXPECT_EQ(source()->look.hat, HatKind::SoldierCap);
    animator.play("Death");
    collectFrame(w.world, f);
    EXPECT_EQ(characterClipState(f.rigs[0].clip), "Death");

    // Where it stands is kept while neither it nor an ancestor moved, and follows either at once.
    leader.setPosition({1, 0, 2});
    collectFrame(w.world, f);
    EXPECT_EQ(f.rigs[0].model.translation(), Vec3(1, 0, 2));
    skin.object().setLocalPosition({0, 0.5f, 0});
    collectFrame(w.world, f);
    EXPECT_EQ(f.rigs[0].model.translation(), Vec3(1, 0.5f, 2));
    SceneObject& cart = w.world.createObject("Cart");
    cart.setPosition({-3, 0, 0});
    leader.setParent(&cart, false);
    collectFrame(w.world, f);
    EXPECT_EQ(f.rigs[0].model.translation(), Vec3(-2, 0.5f, 2)) << "a new ancestor moves it";
    cart.setPosition({-3, 0, 4});   // the group walks, its members stand in it
    collectFrame(w.world, f);
    EXPECT_EQ(f.rigs[0].model.translation(), Vec3(-2, 0.5f, 6));
    SceneObject& road = w.world.createObject("Road");
    cart.setParent(&road);
    road.setPosition({0, 1, 0});
    collectFrame(w.world, f);
    EXPECT_EQ(f.rigs[0].model.translation(), Vec3(-2, 1.5f, 6)) << "and so does one above the group";
}
