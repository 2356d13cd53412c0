// tests/render/render_test.cpp - frames drawn offscreen and checked by what must be visible where
// (with tolerances, never against golden images), and the scene components that fill a frame.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/anim/animator.h"
#include "platform/core/time.h"
#include "platform/render/components.h"
#include "platform/render/renderer.h"
#include "support/test_world.h"

using namespace platform;
using namespace platform::render;

namespace {

constexpr int kWidth = 180, kHeight = 320;

// One offscreen context and renderer for the whole file: making them costs more than a frame.
struct Gpu {
    std::unique_ptr<GlContext> context;
    std::unique_ptr<Renderer> renderer;
    std::string error;
    static Gpu& get() {
        static Gpu gpu = [] {
            Gpu g;
            auto c = makeHeadlessContext(kWidth, kHeight);
            if (!c) {
                g.error = c.error();
                return g;
            }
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
    const std::uint8_t* at(int x, int y) const { return &rgba[(std::size_t(y) * width + x) * 4]; }
    // Pixels in the box [x0, x1) x [y0, y1) for which `test` holds.
    int count(int x0, int y0, int x1, int y1, const std::function<bool(const std::uint8_t*)>& test) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += test(at(x, y));
        return n;
    }
};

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
    f.characters.push_back(c);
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
    EXPECT_LT(std::abs(int(road[0]) - int(road[1])), 30);
    EXPECT_LT(std::abs(int(road[1]) - int(road[2])), 40);
    // The character in the middle of the picture shows its red clothes.
    int red = p.count(kWidth / 3, kHeight / 3, 2 * kWidth / 3, 5 * kHeight / 6, reddish);
    EXPECT_GT(red, 150) << "the character is not where it stands";
    // And nowhere near the top corners.
    EXPECT_EQ(p.count(0, 0, 30, 30, reddish), 0);
}

TEST(Renderer, DissolveThinsTheCharacterAndOneRemovesIt) {
    const float kDissolves[] = {0.0f, 0.5f, 1.0f};
    int red[3];
    for (int i = 0; i < 3; ++i) {
        Frame f = streetFrame();
        f.characters[0].dissolve = kDissolves[i];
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
    EXPECT_GT(panelLeft, letters) << "text fills the panel: glyphs are not shaped";
    // The panel's rounded corner leaves the scene showing.
    EXPECT_FALSE(black(p.at(10, 10)));
    // Text wider than its box shrinks to fit instead of spilling over.
    Frame wide = streetFrame();
    UiDraw longText = text;
    longText.x = 40;
    longText.width = 100;
    longText.text = "A VERY LONG LINE OF TEXT";
    wide.ui.push_back(longText);
    Picture q = draw(wide);
    EXPECT_EQ(q.count(0, 10, 38, 60, white) + q.count(142, 10, kWidth, 60, white), 0);
    EXPECT_GT(q.count(40, 10, 140, 60, white), 20);
}

TEST(Renderer, DrawCallsDoNotGrowWithCharacters) {
    auto callsFor = [](int characters) {
        Frame f = streetFrame();
        f.characters.clear();
        for (int i = 0; i < characters; ++i) {
            CharacterDraw c;
            // Near and far alike, so that the few already take every detail level the many do.
            c.model = glm::translate(Mat4(1.0f), {float(i % 10) - 5, 0, float((i * 7) % 30)});
            c.look = lookSkin("leader", i);
            c.state = i % 2 ? "Running" : "Yes";
            c.stateTime = i * 0.1f;
            c.holdsBanner = i % 7 == 0;
            f.characters.push_back(c);
        }
        draw(f);
        return Gpu::get().renderer ? Gpu::get().renderer->stats().drawCalls : -1;
    };
    int few = callsFor(5), many = callsFor(300);
    EXPECT_GT(few, 0);
    EXPECT_EQ(few, many);
    EXPECT_LT(many, 15);
}

TEST(Renderer, BadMeshDataIsRefusedNotDrawn) {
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
        EXPECT_GT(p.count(0, 0, p.width, p.height, reddish), 150);
        MeshLibrary::release(id);
    }
}

TEST(Renderer, SavesThePictureAsPng) {
    draw(streetFrame());
    ASSERT_TRUE(Gpu::get().renderer);
    std::string file = ::testing::TempDir() + "render_test_frame.png";
    ASSERT_TRUE(Gpu::get().renderer->savePng(file));
    std::ifstream in(file, std::ios::binary);
    char signature[8] = {};
    in.read(signature, 8);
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
    ASSERT_EQ(f.characters.size(), 1u);
    EXPECT_EQ(f.characters[0].state, "Running");
    EXPECT_EQ(f.characters[0].look.shirt, lookSkin("leader", 2).shirt);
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
    a.materials = b.materials = {MaterialRef{"podium"}, MaterialRef{"podium_top"}};
    a.material(0).setFloat("_DissolveValue", 0.5f);
    a.material(1).setFloat("_DissolveValue", 0.7f);
    EXPECT_FLOAT_EQ(b.material(0).getFloat("_DissolveValue"), 0);
    EXPECT_FLOAT_EQ(findMaterial("podium")->getFloat("_DissolveValue"), 0) << "the shared material changed";
    Frame f;
    collectFrame(w.world, f);
    ASSERT_EQ(f.meshes.size(), 4u);   // two renderers, two sub-meshes each
    EXPECT_FLOAT_EQ(f.meshes[0].dissolve, 0.5f);
    EXPECT_FLOAT_EQ(f.meshes[1].dissolve, 0.7f);
    EXPECT_EQ(f.meshes[1].color, findMaterial("podium_top")->color);
    EXPECT_FLOAT_EQ(f.meshes[2].dissolve, 0);
    // Setting a shared material gives a fresh copy; past-the-end indices extend the list.
    a.setMaterial(MaterialRef{"gold"}, 0);
    EXPECT_EQ(a.material(0).color, findMaterial("gold")->color);
    EXPECT_FLOAT_EQ(a.material(3).getFloat("_DissolveValue"), 0.7f);
    // An unknown material name is reported and drawn with the default, never a crash.
    auto& c = w.world.addComponent<MeshRenderer>(w.world.createObject("C"));
    c.materials = {MaterialRef{"no-such-material"}};
    EXPECT_EQ(findMaterial("no-such-material"), nullptr);
    EXPECT_EQ(c.material(0).color, (Color{1, 1, 1, 1}));
}

TEST(CharacterRenderer, DissolvesAndHoldsTheBannerPerItsObject) {
    TestWorld w;
    SceneObject& leader = w.world.createObject("Leader");
    w.world.addComponent<Animator>(leader);
    auto& ik = w.world.addComponent<IkReach>(leader);
    auto& skin = w.world.addComponent<CharacterRenderer>(w.world.createObject("Skin", &leader));
    skin.material().setFloat("_DissolveValue", 0.25f);
    Frame f;
    collectFrame(w.world, f);
    ASSERT_EQ(f.characters.size(), 1u);
    EXPECT_TRUE(f.characters[0].holdsBanner);
    EXPECT_FLOAT_EQ(f.characters[0].dissolve, 0.25f);
    EXPECT_EQ(f.characters[0].state, "Idle") << "nothing playing poses as idle";
    ik.setEnabled(false);
    collectFrame(w.world, f);
    EXPECT_FALSE(f.characters[0].holdsBanner);
}
