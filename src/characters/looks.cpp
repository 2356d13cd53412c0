// src/characters/looks.cpp - the registry of character looks, read from the game's look file.
#include "characters/character.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/scene/scene_file.h"

namespace characters {

using namespace platform;
namespace {

using Json = nlohmann::json;

// Parses the look file into a registry of finished skins and unapplied overlays, and answers
// lookups from it. The first lookup loads the default file through library(); loadLooks can
// replace the registry later. The parsing helpers report a bad value by throwing BadField with its
// place in the file, which loadLooks turns into a failed Result. Skins are worked out once while
// parsing, whereas an overlay stays a list of changes that withOverlay applies to whatever look it
// is given.
struct BadField {
    std::string message;
};

Color colour(const Json& j, const std::string& field) {
    if (!j.is_array() || (j.size() != 3 && j.size() != 4))
        throw BadField{field + ": expected a colour [r, g, b] or [r, g, b, a]"};
    // Alpha starts at 1, so a colour of three numbers is opaque.
    float c[4] = {0, 0, 0, 1};
    for (std::size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) throw BadField{field + ": expected a colour [r, g, b] or [r, g, b, a]"};
        c[i] = j[i].get<float>();
        // A valid JSON number can still be too large for a float, as 1e39 is. Components are not
        // held to 0..1.
        if (!std::isfinite(c[i])) throw BadField{field + ": expected finite numbers"};
    }
    return {c[0], c[1], c[2], c[3]};
}

float number(const Json& j, const std::string& field) {
    if (!j.is_number()) throw BadField{field + ": expected a number"};
    const float v = j.get<float>();
    if (!std::isfinite(v)) throw BadField{field + ": expected a finite number"};
    return v;
}

template <class Enum, std::size_t N>
Enum named(const Json& j, const std::string& field, const std::pair<const char*, Enum> (&names)[N]) {
    // The match is exact, case included. A value that is not a string falls through to the same
    // error as an unknown name, which lists the names allowed.
    if (j.is_string())
        for (auto& [name, value] : names)
            if (j.get<std::string>() == name) return value;
    std::string expected;
    for (auto& [name, value] : names) expected += (expected.empty() ? "" : ", ") + std::string(name);
    throw BadField{field + ": expected one of " + expected};
}

// The parts a skin or an overlay names; what it leaves out keeps the look it is laid over.
using LookChange = std::vector<std::pair<std::string, Json>>;

// Changes `l` in place and throws at the first bad part, with the parts before it already written.
// Each key sets its own field, so the order of the keys does not matter. `where` is only the
// prefix for messages, as in "looks.fan.skins[2].hat".
void apply(const LookChange& change, CharacterLook& l, const std::string& where) {
    static const std::pair<const char*, HatKind> hats[] = {
        {"none", HatKind::None},   {"cap", HatKind::Cap},       {"soldierCap", HatKind::SoldierCap},
        {"crown", HatKind::Crown}, {"topHat", HatKind::TopHat}, {"beanie", HatKind::Beanie}};
    static const std::pair<const char*, HairKind> hairs[] = {
        {"none", HairKind::None}, {"short", HairKind::Short}, {"long", HairKind::Long}};
    // Keys mapped to members: a new colour or scale of the look needs only a row in its table
    // here, while a part of another type needs a branch of its own below.
    const std::pair<const char*, Color CharacterLook::*> colours[] = {
        {"skin", &CharacterLook::skin},         {"shirt", &CharacterLook::shirt},  {"sleeves", &CharacterLook::sleeves},
        {"pants", &CharacterLook::pants},       {"shoes", &CharacterLook::shoes},  {"hair", &CharacterLook::hair},
        {"hatColor", &CharacterLook::hatColor}, {"accent", &CharacterLook::accent}};
    const std::pair<const char*, float CharacterLook::*> scales[] = {{"headScale", &CharacterLook::headScale},
                                                                     {"bodyWidth", &CharacterLook::bodyWidth},
                                                                     {"bodyHeight", &CharacterLook::bodyHeight}};
    for (const auto& [key, value] : change) {
        const std::string& name = key;   // clang before 16 cannot capture a structured binding
        const std::string field = where + "." + name;
        if (key == "comment") continue;
        if (key == "hat") {
            l.hat = named(value, field, hats);
            continue;
        }
        if (key == "hairKind") {
            l.hairKind = named(value, field, hairs);
            continue;
        }
        if (key == "glasses") {
            if (!value.is_boolean()) throw BadField{field + ": expected true or false"};
            l.glasses = value.get<bool>();
            continue;
        }
        auto c = std::find_if(std::begin(colours), std::end(colours), [&](auto& p) { return name == p.first; });
        if (c != std::end(colours)) {
            l.*(c->second) = colour(value, field);
            continue;
        }
        auto s = std::find_if(std::begin(scales), std::end(scales), [&](auto& p) { return name == p.first; });
        // The scales are the last table tried, so a key that reaches this point unmatched is an
        // error: a misspelt part is reported rather than ignored.
        if (s == std::end(scales)) throw BadField{field + ": no such part of a look"};
        l.*(s->second) = number(value, field);
    }
}

LookChange changeOf(const Json& j, const std::string& where) {
    if (!j.is_object()) throw BadField{where + ": expected an object"};
    LookChange change;
    for (auto& [key, value] : j.items()) change.emplace_back(key, value);
    // A throwaway look takes the trial run. Once it passes, applying the same change again cannot
    // throw BadField, which withOverlay relies on: it has no catch.
    CharacterLook check;
    apply(change, check, where);   // a bad part is reported where it is written, not when drawn
    return change;
}

// `skins` is not empty in a parsed look; lookSkin divides by its size and depends on that.
struct Look {
    std::vector<CharacterLook> skins;
    bool clamps = false;
};

struct LookLibrary {
    std::map<std::string, Look, std::less<>> looks;
    std::map<std::string, LookChange, std::less<>> overlays;
    // Points into `looks` of the same library. Moving the library keeps it valid, since a moved
    // map hands over its nodes, but a copy would still point into the source's map. Null when the
    // file names no fallback.
    const Look* fallback = nullptr;

    const Look* find(std::string_view name) const {
        auto it = looks.find(name);
        return it == looks.end() ? fallback : &it->second;
    }
};

// Builds the library in a local and throws on the first fault, so a caller gets either a whole
// library or none.
LookLibrary parseLooks(const Json& j) {
    if (!j.is_object()) throw BadField{"expected an object with \"looks\""};
    LookLibrary lib;
    std::string fallback;
    for (auto& [key, value] : j.items()) {
        if (key == "comment") continue;
        if (key == "fallback") {
            if (!value.is_string()) throw BadField{"fallback: expected a look's name"};
            fallback = value.get<std::string>();
        } else if (key == "looks") {
            if (!value.is_object()) throw BadField{"looks: expected an object of named looks"};
            for (auto& [name, look] : value.items()) {
                const std::string where = "looks." + name;
                if (!look.is_object()) throw BadField{where + ": expected an object with \"skins\""};
                Look out;
                for (auto& [field, v] : look.items()) {
                    if (field == "comment") continue;
                    if (field == "index") {
                        if (v != "wrap" && v != "clamp")
                            throw BadField{where + ".index: expected \"wrap\" or \"clamp\""};
                        out.clamps = v == "clamp";
                    } else if (field == "skins") {
                        if (!v.is_array() || v.empty()) throw BadField{where + ".skins: expected a list of skins"};
                        for (std::size_t i = 0; i < v.size(); ++i) {
                            // Each skin starts from the default look, not from the skin before it,
                            // so a part left out takes its default.
                            CharacterLook skin;
                            const std::string at = where + ".skins[" + std::to_string(i) + "]";
                            apply(changeOf(v[i], at), skin, at);
                            out.skins.push_back(skin);
                        }
                    } else
                        throw BadField{where + "." + field + ": unknown field (index, skins)"};
                }
                // Catches a look without a "skins" field; an empty list was refused above.
                if (out.skins.empty()) throw BadField{where + ": has no skins"};
                lib.looks[name] = std::move(out);
            }
        } else if (key == "overlays") {
            if (!value.is_object()) throw BadField{"overlays: expected an object of named overlays"};
            for (auto& [name, overlay] : value.items()) lib.overlays[name] = changeOf(overlay, "overlays." + name);
        } else
            throw BadField{key + ": unknown field (fallback, looks, overlays)"};
    }
    if (lib.looks.empty()) throw BadField{"looks: none given"};
    // Resolved only after the loop, because "fallback" can be met before the looks it names have
    // been read. An empty name counts as no fallback.
    if (!fallback.empty()) {
        auto it = lib.looks.find(fallback);
        if (it == lib.looks.end()) throw BadField{"fallback: no look named \"" + fallback + "\""};
        lib.fallback = &it->second;
    }
    return lib;
}

// Empty means no load was tried yet; a library without looks means one was tried and failed.
// library() loads only in the first case.
std::optional<LookLibrary>& loaded() {
    static std::optional<LookLibrary> lib;
    return lib;
}

const LookLibrary& library() {
    std::optional<LookLibrary>& lib = loaded();
    if (!lib) {
        if (Result<void> r = loadLooks(assetDir() / "looks" / "characters.json"); !r) {
            log::error(r.error());   // said once: characters draw plain from now on
        }
    }
    // Holds a value even after a failed load, because loadLooks puts an empty library in place
    // before anything can fail. That also keeps later lookups from trying the file again.
    return *lib;
}

}   // namespace

Result<void> loadLooks(const std::filesystem::path& file) {
    loaded().emplace();   // no looks unless the file is good
    // Counted for a failed load too: the old looks are gone either way, so rigs resolved from them
    // must be resolved again.
    ++detail::looksRead;
    std::ifstream in(file, std::ios::binary);
    if (!in) return fail("looks " + file.string() + ": cannot be read");
    // With exceptions turned off, a syntax error gives a discarded value, tested next, instead of
    // a throw that the catch for BadField would miss.
    Json j = Json::parse(in, nullptr, false);
    if (j.is_discarded()) return fail("looks " + file.string() + ": not valid JSON");
    try {
        // Assigned only once parsing has finished; a throw leaves the empty library from above.
        loaded() = parseLooks(j);
    } catch (const BadField& e) {
        return fail("looks " + file.string() + ": " + e.message);
    }
    return {};
}

CharacterLook lookSkin(std::string_view name, int index) {
    const Look* look = library().find(name);
    // Null only when the name is unknown and there is no fallback, as after a failed load: the
    // default look is drawn.
    if (!look) return {};
    const int count = static_cast<int>(look->skins.size());
    // The second remainder brings negative indices into range. With 3 skins, -1 gives (-1 + 3) % 3
    // = 2 and 7 gives (1 + 3) % 3 = 1; a look that clamps takes them to 0 and 2.
    index = look->clamps ? std::clamp(index, 0, count - 1) : ((index % count) + count) % count;
    return look->skins[index];
}

int lookSkinCount(std::string_view name) {
    const Look* look = library().find(name);
    return look ? static_cast<int>(look->skins.size()) : 0;
}

CharacterLook withOverlay(CharacterLook look, std::string_view name) {
    const LookLibrary& lib = library();
    // Overlays have no fallback, unlike looks. Only the parts the overlay names are written, so of
    // several laid in turn the last to name a part decides it.
    if (auto it = lib.overlays.find(name); it != lib.overlays.end()) apply(it->second, look, "overlays." + it->first);
    return look;
}

}   // namespace characters
