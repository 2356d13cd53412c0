// tools/golden/golden.cpp
#include "golden.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "characters/character_rig.h"
#include "platform/core/time.h"
#include "platform/core/trace.h"
#include "platform/engine.h"
#include "platform/render/components.h"
#include "platform/render/mesh.h"
#include "platform/scene/scene_file.h"
#include "platform/ui/widgets.h"

namespace golden {

namespace {

using namespace platform;

// Plays level scripts through a whole engine and boils each run down to one line of text that can
// be stored and compared later. levelScripts finds the scripts; play runs one, hashing each traced
// event through the sink and, at fixed frames, the scene as the renderer would get it; Play::line
// writes the result and compare sets it against the stored lines. The trace sink and the engine's
// class-wide state are shared by the process, so play resets them around each run and plays must
// follow one another.
constexpr long kAfterTheLastEvent = 600;
// Scenes are hashed at frames 300, 900, 1500 and so on, for as long as the play lasts.
constexpr long kSceneEvery = 600, kFirstScene = 300;

// FNV-1a, 64 bits: bytes in, the same hash on every machine. With `dump` set, every value hashed is
// also written out as text (floats exactly, in hexadecimal), for a diff of two builds.
struct Hash {
    std::uint64_t value = 0xcbf29ce484222325ull;
    std::string* dump = nullptr;
    // Labels go to the dump only and not into the hash, so rewording one leaves stored values
    // valid.
    void label(const char* what) {
        if (dump) dump->append("\n").append(what).append(":");
    }
    void text(const char* format, auto v) {
        if (!dump) return;
        char out[64];
        std::snprintf(out, sizeof out, format, v);
        dump->append(out);
    }
    void bytes(const void* data, std::size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < n; ++i) value = (value ^ p[i]) * 0x100000001b3ull;
    }
    // Takes the bytes by shifting, lowest first, so the machine's byte order does not reach the
    // hash.
    void u32(std::uint32_t v) {
        unsigned char b[4] = {(unsigned char)v, (unsigned char)(v >> 8), (unsigned char)(v >> 16),
                              (unsigned char)(v >> 24)};
        bytes(b, 4);
    }
    // An integer feeds eight bytes whatever its size: 1 goes in as 01 and seven zeros.
    void i(long long v) {
        text(" %lld", v);
        u32(std::uint32_t(std::uint64_t(v)));
        u32(std::uint32_t(std::uint64_t(v) >> 32));
    }
    // Hashes the bit pattern, so the smallest rounding difference counts and 0.0 differs from
    // -0.0.
    void f(float v) {
        text(" %a", double(v));
        std::uint32_t bits;   // the page's library has no std::bit_cast
        std::memcpy(&bits, &v, sizeof bits);
        u32(bits);
    }
    void s(std::string_view t) {
        if (dump) dump->append(" \"").append(t).append("\"");
        // The length goes in ahead of the characters, so that "ab" then "c" differs from "a" then
        // "bc". The dump is switched off meanwhile because the quoted text is already in it.
        const std::string* kept = std::exchange(dump, nullptr);
        i((long long)t.size());
        dump = const_cast<std::string*>(kept);
        bytes(t.data(), t.size());
    }
    void v2(Vec2 v) { f(v.x), f(v.y); }
    void v3(Vec3 v) { f(v.x), f(v.y), f(v.z); }
    void c(Color v) { f(v.r), f(v.g), f(v.b), f(v.a); }
    void q(Quat v) { f(v.w), f(v.x), f(v.y), f(v.z); }
    void m(const Mat4& v) {
        for (int col = 0; col < 4; ++col)
            for (int row = 0; row < 4; ++row) f(v[col][row]);
    }
};

// A mesh by what it is: ids of meshes built at load (roads, podiums) depend on what was loaded before.
void meshOf(Hash& h, render::MeshId id, std::map<render::MeshId, std::uint64_t>& known) {
    // The caller's map keeps each mesh's content hash, so the vertices are walked once however
    // many draws share the mesh.
    auto [it, added] = known.try_emplace(id, 0);
    if (added) {
        Hash mesh;
        mesh.dump = h.dump;
        mesh.label("mesh data");
        if (const render::MeshData* data = render::MeshLibrary::find(id)) {
            for (Vec3 p : data->positions) mesh.v3(p);
            // u32 writes no text, so a dump lists the positions but not the indices; a change in
            // those shows only as a different mesh value.
            for (std::uint32_t i : data->indices) mesh.u32(i);
        }
        it->second = mesh.value;
        h.label("mesh");
    }
    h.i((long long)it->second);
}

// What the renderer would be handed this frame: the scene, its camera, light and the screen UI.
std::uint64_t sceneHash(std::string* dump) {
    render::Frame frame;
    // Draws are hashed in the order they are collected, so a mere reordering changes the value.
    // This reads the current world, which is why play calls it while its engine is alive.
    render::collectFrame(World::current(), frame, [](render::Frame& f) { ui::collectDraws(f.ui); });
    Hash h;
    h.dump = dump;
    h.label("camera");
    std::map<render::MeshId, std::uint64_t> meshes;
    h.v3(frame.camera.position), h.q(frame.camera.rotation), h.f(frame.camera.fieldOfView);
    h.label("environment");
    h.c(frame.env.sky), h.c(frame.env.fog), h.c(frame.env.ground), h.v3(frame.env.lightDirection);
    for (const auto& d : frame.meshes) {
        h.label("mesh");
        meshOf(h, d.mesh, meshes), h.i(d.submesh), h.m(d.model), h.c(d.color), h.i(d.texture), h.f(d.dissolve);
        h.i(d.unlit), h.i(d.receivesFog);
    }
    // A character is told by the look and state its rig was made from: the ids depend on what the
    // process made before.
    auto character = [&](const Mat4& model, std::string_view state, float time, float dissolve, bool banner,
                         const characters::CharacterLook& l) {
        h.label("character");
        h.m(model), h.s(state), h.f(time), h.f(dissolve), h.i(banner);
        for (Color part : {l.skin, l.shirt, l.sleeves, l.pants, l.shoes, l.hair, l.hatColor, l.accent}) h.c(part);
        h.i(int(l.hat)), h.i(int(l.hairKind)), h.f(l.headScale), h.f(l.bodyWidth), h.f(l.bodyHeight), h.i(l.glasses);
    };
    for (const auto& d : frame.rigs) {
        const characters::CharacterModelSource* source = characters::characterModelSource(d.rig);
        if (!source) {
            h.label("rig"), h.m(d.model.matrix()), h.f(d.time), h.f(d.dissolve);
            continue;
        }
        character(d.model.matrix(), characters::characterClipState(d.clip), d.time, d.dissolve, source->holdsBanner,
                  source->look);
    }
    for (const auto& d : frame.shadows) h.label("shadow"), h.v3(d.position), h.f(d.radius), h.f(d.strength);
    for (const auto& d : frame.sprites) {
        h.label("sprite");
        h.v3(d.position), h.q(d.rotation), h.v2(d.size), h.c(d.color), h.i(int(d.shape)), h.i(d.billboard);
    }
    // An effect's seed is its object's slot, which depends on what the process made before; the
    // rest of the draw says where, when and how big it is.
    for (const auto& d : frame.particles) {
        h.label("particle");
        h.i(int(d.effect)), h.v3(d.position), h.f(d.age), h.c(d.color), h.f(d.scale);
    }
    for (const auto& d : frame.texts)
        h.label("text"), h.s(d.text), h.v3(d.position), h.q(d.rotation), h.f(d.height), h.c(d.color);
    for (const auto& d : frame.ui) {
        h.label("ui");
        h.i(int(d.kind)), h.f(d.x), h.f(d.y), h.f(d.width), h.f(d.height), h.c(d.color), h.s(d.text);
        h.f(d.fill), h.f(d.value);
    }
    h.label("counts");
    // Labels are not hashed, so the sizes of these lists go in as values of their own.
    h.i((long long)frame.meshes.size()), h.i((long long)frame.rigs.size()), h.i((long long)frame.ui.size());
    return h.value;
}

std::string hex(std::uint64_t v) {
    // Sixteen digits and the terminator. Zero padding keeps the width fixed: 255 becomes
    // 00000000000000ff.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", (unsigned long long)v);
    return text;
}

// A file that cannot be opened gives an empty string, on which the JSON parse in play then throws.
std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

const std::regex kScriptName(R"(level(\d+)\..+\.json)");

}   // namespace

// The fields are separated by spaces and the script name comes first, because compare splits the
// line that way. A failed run adds just the word error; the message itself is left to compare's
// report.
std::string Play::line() const {
    std::string out = script + " level=" + std::to_string(level) + " frames=" + std::to_string(frames) +
                      " events=" + std::to_string(events) + " trace=" + hex(trace);
    for (const auto& [frame, hash] : scenes) out += " f" + std::to_string(frame) + "=" + hex(hash);
    if (!error.empty()) out += " error";
    return out;
}

std::vector<std::filesystem::path> levelScripts(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.is_regular_file() && std::regex_match(entry.path().filename().string(), kScriptName))
            found.push_back(entry.path());
    // Directory order is unspecified, so the paths are sorted, as text: level10 comes before
    // level2.
    std::sort(found.begin(), found.end());
    return found;
}

// The file name must match kScriptName; with no number to read, the conversion below throws. An
// empty dumpDir means that no files are written.
Play play(const std::filesystem::path& script, const std::filesystem::path& dumpDir) {
    Play out;
    out.script = script.filename().string();
    std::smatch m;
    std::regex_match(out.script, m, kScriptName);
    out.level = std::stoi(m[1].str());

    const std::string text = readFile(script);
    long lastEvent = 0;
    for (const auto& e : nlohmann::json::parse(text)) lastEvent = std::max(lastEvent, e.value("frame", 0L));
    // This is the planned length: a last event at frame 900 gives 1500. A run that ends early on
    // an error still reports it.
    out.frames = lastEvent + kAfterTheLastEvent;

    Engine::resetForFreshRun(1);
    Hash trace;
    std::string traceText;
    const auto write = [&](const std::string& suffix, const std::string& text) {
        std::ofstream(dumpDir / (out.script + suffix)) << text << "\n";
    };
    // The sink holds references to locals of this call, so it has to be taken down before play
    // returns. JSON objects keep their keys sorted, so the dumped line does not depend on the
    // order in which details were added.
    trace::setSink([&](std::string_view kind, nlohmann::json details) {
        nlohmann::json line = {{"frame", Time::frameCount}, {"kind", std::string(kind)}};
        for (auto it = details.begin(); it != details.end(); ++it) line[it.key()] = it.value();
        const std::string dumped = line.dump();
        trace.bytes(dumped.data(), dumped.size());
        if (!dumpDir.empty()) traceText.append(dumped).append("\n");
        ++out.events;
    });
    {
        // The engine lives in this inner block so that it is gone before the sink is removed;
        // events traced during its teardown still count.
        EngineServices services;
        services.store = ProgressStore::inMemory();
        services.store->setMany(
            {{"start", 1}, {"CURRENTLEVEL", out.level}, {"NEXTLEVEL", out.level + 1}, {"SCENEX", out.level}});
        services.analytics = makeRecordingAnalytics();
        services.haptics = makeNullHaptics();
        services.audio = makeNullAudio(assetDir());
        auto input = makeScriptedInput(text, [](std::string_view path) { return ui::EventSystem::widgetCentre(path); });
        if (!input) {
            out.error = input.error();
        } else {
            services.input = std::move(input.value());
            Engine engine(std::move(services));
            if (Result<void> r = engine.start(assetDir() / "scenes" / "build.json"); !r) out.error = r.error();
            for (long i = 0; out.error.empty() && i < out.frames; ++i) {
                engine.advance(Engine::kStepSeconds);   // as the headless game plays a script
                // An error ends the loop only at the next check, so a scene due on the failing
                // frame is still hashed.
                out.error = engine.fatalError();
                if (Time::frameCount >= kFirstScene && (Time::frameCount - kFirstScene) % kSceneEvery == 0) {
                    std::string text;
                    out.scenes.emplace_back(Time::frameCount, sceneHash(dumpDir.empty() ? nullptr : &text));
                    if (!dumpDir.empty()) write(".f" + std::to_string(Time::frameCount) + ".txt", text);
                }
            }
        }
    }
    trace::setSink({});
    Engine::resetClassWideState();
    out.trace = trace.value;
    if (!dumpDir.empty()) write(".trace.jsonl", traceText);
    return out;
}

std::vector<std::string> compare(const std::filesystem::path& storedFile, const std::vector<Play>& plays) {
    std::map<std::string, std::string> stored;
    std::ifstream in(storedFile);
    // Blank lines and lines starting with # are skipped, and the first word is the key. A file
    // that cannot be opened reads as empty, so each play is then reported as having no stored
    // value.
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') stored[line.substr(0, line.find(' '))] = line;
    std::vector<std::string> differences;
    for (const Play& p : plays) {
        const std::string now = p.line();
        const std::string name = p.script + " (level " + std::to_string(p.level) + ")";
        auto it = stored.find(p.script);
        if (it == stored.end()) {
            differences.push_back(name + ": no stored value; now " + now);
            continue;
        }
        if (it->second != now) {
            // Name the first field that differs: the trace (what happened), or a frame's scene.
            std::istringstream was(it->second), is(now);
            // Walks both lines word by word, so a differing event count is named before the trace
            // hash that follows it. If one line is just the other with more words at its end, no
            // pair differs and the field stays "the line".
            std::string a, b, field = "the line";
            while (was >> a && is >> b)
                if (a != b) {
                    field = a.substr(0, a.find('=')) + " (stored " + a + ", now " + b + ")";
                    break;
                }
            differences.push_back(name + ": " + field + " differs" + (p.error.empty() ? "" : ": " + p.error));
        }
        // Matched scripts are taken out, so what remains after the loop are stored lines that no
        // play answered.
        stored.erase(it);
    }
    for (const auto& [script, line] : stored) differences.push_back(script + ": stored, but there is no such script");
    return differences;
}

}   // namespace golden
