// tests/scene/frame_order_test.cpp - the order of one engine frame, recorded by a hook in each of its
// steps, and how many fixed steps a frame of a given length runs.
#include <gtest/gtest.h>

#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/physics/physics.h"
#include "platform/tween/tween.h"
#include "platform/ui/widgets.h"
#include "support/test_engine.h"
#include "support/test_types.h"
#include "support/test_world.h"

using namespace platform;

namespace {

std::vector<std::string> gLog;

class LoggedInput : public ManualInput {
public:
    void sample(long frame, InputState& out) override {
        gLog.push_back("input");
        ManualInput::sample(frame, out);
    }
};

// Logs its own calls; in the recorded frame (the second) its update arms the steps that follow:
// a tween that ends in this frame's advance, a removal, and a scene load.
class Phases : public Behaviour {
public:
    std::string label = "first";
    Ref<SceneObject> mover, removed;
    template <class V> static void operations(V& v) { v("clicked", &Phases::clicked); }
    void clicked() { gLog.push_back("interface"); }
    void start() override {
        gLog.push_back(label + ".start");
        if (label == "first") startSequence(resumeNextFrame());
    }
    void fixedUpdate() override {
        gLog.push_back(label + ".fixedUpdate");
        if (SceneObject* m = mover.get(); m && Time::frameCount == 2) m->setPosition({0, 0, 5});   // into the gate
    }
    void update() override {
        gLog.push_back(label + ".update");
        if (label != "first") return;
        if (Time::frameCount == 1) {
            SceneObject& late = object().world().createObject("late");
            object().world().addComponent<Phases>(late).label = "late";   // starts in the next frame
        } else if (Time::frameCount == 2) {
            tween::move(object(), {1, 0, 0}, 0.01f).onComplete([] { gLog.push_back("tween"); });
            if (SceneObject* r = removed.get()) object().world().destroy(*r);
            Engine::current().scenes().loadScene(1);
        }
    }
    Sequence resumeNextFrame() {
        co_await nextFrame();
        gLog.push_back("sequence");
    }
};
RUNNER_TEST_TYPE(Phases);

struct Gate : Behaviour {
    void onTriggerEnter(Collider&) override { gLog.push_back("contact"); }
};
struct Removed : Behaviour {
    void onDisable() override { gLog.push_back("removal"); }
};
// In the scene loaded at the end of the recorded frame.
class Loaded : public Behaviour {
public:
    template <class V> void fields(V&) {}
    void awake() override { gLog.push_back("load"); }
};
RUNNER_TEST_TYPE(Loaded);

std::filesystem::path writeBuild() {
    const auto dir = std::filesystem::temp_directory_path() / ("runner_frame_order_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "first.json") << R"({"objects": []})";
    std::ofstream(dir / "next.json") << R"({"objects": [{"name": "next", "components": [{"type": "Loaded"}]}]})";
    std::ofstream(dir / "build.json") << R"({"scenes": ["first.json", "next.json"]})";
    return dir / "build.json";
}

}   // namespace

TEST(EngineFrame, RunsItsStepsInTheDocumentedOrder) {
    Engine::resetForFreshRun();
    gLog.clear();
    EngineServices services;
    auto input = std::make_unique<LoggedInput>();
    LoggedInput& pointer = *input;
    services.input = std::move(input);
    Engine engine(std::move(services));
    ASSERT_TRUE(engine.start(writeBuild()));
    engine.setRenderer([] { gLog.push_back("render"); });
    World& world = engine.world();

    SceneObject& canvas = world.createObject("Canvas");
    world.addComponent<ui::Canvas>(canvas);
    SceneObject& button = world.createObject("Button", &canvas);
    auto& b = world.addComponent<ui::Button>(button);
    b.size = {200, 100};
    SceneObject& runner = world.createObject("Runner");
    Phases& phases = world.addComponent<Phases>(runner);
    b.onClick.calls.push_back({Ref<SceneObject>(runner), "Phases", "clicked", Json::array()});
    SceneObject& gate = world.createObject("Gate");
    gate.setPosition({0, 0, 5});
    world.addComponent<BoxCollider>(gate).isTrigger = true;
    world.addComponent<Gate>(gate);
    SceneObject& mover = world.createObject("Mover");
    world.addComponent<SphereCollider>(mover).radius = 0.25f;
    phases.mover = &mover;
    SceneObject& removed = world.createObject("Removed");
    world.addComponent<Removed>(removed);
    world.keepAlive(removed);   // so only its own removal, not the scene load, can remove it
    phases.removed = &removed;

    const Vec2 centre = *ui::EventSystem::widgetCentre("Canvas/Button");
    pointer.next.pointerDown(centre);   // pressed in the first frame, released (clicked) in the second
    engine.frame(0.02f);   // one fixed step a frame
    EXPECT_EQ(gLog, (std::vector<std::string>{"input", "first.start", "first.fixedUpdate", "first.update", "render"}));

    gLog.clear();
    pointer.next.pointerUp(centre);
    engine.frame(0.02f);
    EXPECT_EQ(gLog, (std::vector<std::string>{
                        "input",   // 1. input
                        "late.start",   // 2. starts
                        "first.fixedUpdate", "late.fixedUpdate",   // 3. fixed steps ...
                        "contact",   //    ... and the contacts they began
                        "interface",   // 4. the interface's clicks ...
                        "first.update", "late.update",   //    ... then updates
                        "sequence",   // 5. sequences
                        "tween",   // 6. tweens ...
                        "render",   //    ... then drawing
                        "removal",   // 7. removals ...
                        "load",   //    ... then the scene load
                    }));
    EXPECT_TRUE(engine.fatalError().empty()) << engine.fatalError();
    Engine::resetClassWideState();
}

// Fixed steps follow game time, not frames: the remainder carries over, and a long stall runs at
// most eight steps and then drops the time it did not catch up.
TEST(EngineFrame, RunsTheFixedStepsTheElapsedTimeHolds) {
    struct Case {
        const char* name;
        std::vector<float> frames;
        std::vector<int> steps;
    };
    const Case kCases[] = {
        {"one step a frame", {0.02f, 0.02f, 0.02f}, {1, 1, 1}},
        {"short frames", {0.01f, 0.01f, 0.01f, 0.01f}, {0, 1, 0, 1}},
        {"long frames carry the remainder", {0.05f, 0.05f, 0.05f}, {2, 3, 2}},
        {"a stall is capped and dropped", {1.0f, 0.01f, 0.01f}, {8, 0, 1}},
    };
    struct Counter : Behaviour {
        int steps = 0;
        void fixedUpdate() override { ++steps; }
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TestWorld w;
        Counter& counter = w.world.addComponent<Counter>(w.world.createObject("counter"));
        std::vector<int> steps;
        for (float dt : c.frames) {
            const int before = counter.steps;
            w.engine->frame(dt);
            steps.push_back(counter.steps - before);
        }
        EXPECT_EQ(steps, c.steps);
    }
}

namespace {

// What each game frame saw of the input, for the shown-frame tests below.
struct InputLog : Behaviour {
    struct Seen {
        bool pressed, held, released;
        float x;
        bool operator==(const Seen&) const = default;
        friend std::ostream& operator<<(std::ostream& out, const Seen& s) {
            return out << (s.pressed ? "pressed " : "") << (s.held ? "held " : "") << (s.released ? "released " : "")
                       << "x " << s.x;
        }
    };
    std::vector<Seen> seen;
    void update() override {
        const InputState& in = Engine::current().input();
        seen.push_back({in.pointerPressed, in.pointerHeld, in.pointerReleased, in.pointer.x});
    }
};

}   // namespace

// A shown frame plays the 1/60 s game frames its time holds: the remainder carries over, a fast
// screen has frames with none, and a stall plays at most eight and drops the rest.
TEST(EngineAdvance, PlaysTheGameFramesTheShownTimeHolds) {
    struct Case {
        const char* name;
        double seconds;
        int shown;
        std::vector<int> steps;
    };
    const Case kCases[] = {
        {"60 Hz", 1.0 / 60, 3, {1, 1, 1}},
        {"30 Hz", 1.0 / 30, 3, {2, 2, 2}},
        {"144 Hz", 1.0 / 144, 12, {0, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1}},
        {"10 Hz", 0.1, 2, {6, 6}},
        {"a stall", 1.0, 2, {8, 8}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TestEngine game;
        std::vector<int> steps;
        for (int i = 0; i < c.shown; ++i) steps.push_back(game.engine->advance(c.seconds));
        EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(Time::frameCount, std::accumulate(steps.begin(), steps.end(), 0L));
        EXPECT_EQ(game.engine->shownFrames(), c.shown);
    }
}

// The input of a shown frame is sampled once and shared out: a press, a release or a tap reaches
// the last game frame, a held finger's movement is spread evenly over all of them, and input in a
// shown frame without game frames waits for the next one.
TEST(EngineAdvance, SharesAShownFramesInputOutOverItsGameFrames) {
    using Seen = InputLog::Seen;
    TestEngine game;
    InputLog& log = game.engine->world().addComponent<InputLog>(game.engine->world().createObject("log"));
    game.input->next.pointerMove({100, 500});
    game.input->next.pointerDown({100, 500});
    game.engine->advance(3.0 / 60);   // pressed in the last of three
    EXPECT_EQ(log.seen,
              (std::vector<Seen>{{false, false, false, 100}, {false, false, false, 100}, {true, true, false, 100}}));
    log.seen.clear();
    game.input->next.pointerMove({130, 500});
    game.engine->advance(3.0 / 60);   // a drag of 30 px: 10 in each
    EXPECT_EQ(log.seen,
              (std::vector<Seen>{{false, true, false, 110}, {false, true, false, 120}, {false, true, false, 130}}));
    log.seen.clear();
    game.input->next.pointerMove({150, 500});
    game.input->next.pointerUp(Vec2{150, 500});
    game.engine->advance(2.0 / 60);   // moved on to the release
    EXPECT_EQ(log.seen, (std::vector<Seen>{{false, true, false, 140}, {false, false, true, 150}}));
    log.seen.clear();
    game.input->next.pointerDown({300, 500});
    EXPECT_EQ(game.engine->advance(0.5 / 60), 0);   // no game frame yet: the press waits
    EXPECT_EQ(game.engine->advance(0.5 / 60), 1);
    EXPECT_EQ(log.seen, (std::vector<Seen>{{true, true, false, 300}}));
}
