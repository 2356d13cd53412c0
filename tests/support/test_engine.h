// tests/support/test_engine.h - a whole engine with recording services, stepped frame by frame.
#pragma once
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/core/random.h"
#include "platform/core/screen.h"
#include "platform/core/time.h"
#include "platform/engine.h"
#include "platform/services/input_builder.h"

// Input a test drives directly: what it queues is seen in the next frame.
class ManualInput : public platform::InputSource {
public:
    platform::InputBuilder next;
    void sample(long, platform::InputState& out) override { next.finishFrame(out); }
};

// Knows any clip name and records every play.
class RecordingAudio : public platform::Audio {
public:
    std::vector<std::pair<long, std::string>> plays;   // frame, clip
    const platform::AudioClip* clip(std::string_view name) override {
        auto [it, added] = clips_.try_emplace(std::string(name));
        if (added) it->second.name = std::string(name);
        return &it->second;
    }
    void playOneShot(const platform::AudioClip& c, float) override {
        plays.emplace_back(platform::Time::frameCount, c.name);
    }
    std::vector<std::string> music;   // each loop asked for, "" for none
    bool paused = false;
    void playMusic(const platform::AudioClip* loop, float) override { music.push_back(loop ? loop->name : ""); }
    void setPaused(bool p) override { paused = p; }
    int playingCount() const override { return 0; }

private:
    std::map<std::string, platform::AudioClip, std::less<>> clips_;
};

struct TestEngine {
    platform::ProgressStore* store = nullptr;
    platform::RecordingAnalytics* analytics = nullptr;
    platform::RecordingHaptics* haptics = nullptr;
    RecordingAudio* audio = nullptr;
    ManualInput* input = nullptr;
    std::unique_ptr<platform::Engine> engine;
    float dt = 1.0f / 60;
    // Set: each frame is a shown frame of `shownSeconds`, played as the window game and the page
    // play theirs (Engine::advance); the input script then counts shown frames.
    double shownSeconds = 0;

    // A fresh engine over `store` (an empty in-memory one when none is given).
    explicit TestEngine(std::unique_ptr<platform::ProgressStore> givenStore = nullptr) {
        using namespace platform;
        Engine::resetForFreshRun();
        EngineServices s;
        s.store = givenStore ? std::move(givenStore) : ProgressStore::inMemory();
        auto a = makeRecordingAnalytics();
        auto h = makeRecordingHaptics();
        auto au = std::make_unique<RecordingAudio>();
        auto in = std::make_unique<ManualInput>();
        store = s.store.get();
        analytics = a.get();
        haptics = h.get();
        audio = au.get();
        input = in.get();
        s.analytics = std::move(a);
        s.haptics = std::move(h);
        s.audio = std::move(au);
        s.input = std::move(in);
        engine = std::make_unique<Engine>(std::move(s));
    }
    ~TestEngine() { engine.reset(); }

    // Starts from `buildFile` (default: the game's own build order) at `firstScene`.
    void start(const std::filesystem::path& buildFile, int firstScene = 0) {
        auto r = engine->start(buildFile, firstScene);
        if (!r) throw std::runtime_error(r.error());
    }
    void frame() {
        if (shownSeconds > 0)
            engine->advance(shownSeconds);
        else
            engine->frame(dt);
        if (!engine->fatalError().empty()) throw std::runtime_error(engine->fatalError());
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    double frameSeconds() const { return shownSeconds > 0 ? shownSeconds : dt; }
    void runFor(float seconds) { frames(int(seconds / frameSeconds() + 0.5)); }
    // Runs until `done` holds, at most `seconds` of game time; returns whether it held.
    bool runUntil(const std::function<bool()>& done, float seconds = 30) {
        for (int i = 0, n = int(seconds / frameSeconds()); i < n; ++i) {
            if (done()) return true;
            frame();
        }
        return done();
    }
    // Taps the primary pointer on the widget at `path`: pressed in the next frame, released (and
    // so clicked) in the one after.
    bool click(std::string_view path) {
        auto centre = platform::ui::EventSystem::widgetCentre(path);
        if (!centre) return false;
        input->next.pointerDown(*centre);
        input->next.pointerUp(*centre);
        frames(2);
        return true;
    }
    int activeBuildIndex() const { return engine->scenes().activeBuildIndex(); }
    int key(const char* k) const { return store->getInt(k); }
};
