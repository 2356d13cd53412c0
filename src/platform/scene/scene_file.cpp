// src/platform/scene/scene_file.cpp - building objects from scene and prefab files.
#include "platform/scene/scene_file.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>

#include "platform/core/json_input.h"

namespace platform {

// Builds the objects of a scene or prefab file in a World, in passes whose order matters. Builder
// first walks the JSON, creating objects, recording ids and attaching components, but only queues
// the component fields. Once the walk has met every id, the queued fields are loaded, so a field
// may refer to an object written further down, and then the components are checked. Construction
// comes last and can be switched off, which is how the check functions validate a file in a
// scratch World. Faults travel as SceneError and come back as the result's error text, with no
// roots.
std::filesystem::path assetDir() {
    // The environment variable wins over the directory set at build time. Set but empty, it still
    // counts and gives an empty path.
    if (const char* env = std::getenv("RUNNER_ASSETS")) return env;
#ifdef RUNNER_ASSET_DIR
    return RUNNER_ASSET_DIR;
#else
    return "assets";
#endif
}

namespace {

// Objects nest at most this deep, counting children and prefab instances across files; our
// scenes nest 4. A deeper file is refused with one error instead of exhausting the stack.
constexpr int kMaxObjectNesting = 40;

// The longest file name most file systems take (NAME_MAX).
constexpr std::size_t kMaxFileNameBytes = 255;

// A prefab file holds its "object" and perhaps a "comment"; the first other key at its root, or "".
std::string unknownPrefabKey(const Json& doc) {
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.key() != "object" && it.key() != "comment") return it.key();
    return {};
}

// A prefab is named by its file name in the prefab folder, never by a path out of it.
bool isPlainFileName(std::string_view name) {
    // The length 3 is passed because the set holds a NUL: built from the literal alone, the view
    // would end before it. Both slashes are refused on every platform.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

// The ids one file may use, for the top file or for one prefab instance. add also records the id
// in each outer scope with the prefixes joined: "hat" in an instance with id "leader1" is "hat"
// inside and "leader1/hat" outside. Under an instance without an id the prefix is empty and the
// outer name is plain "hat". Adding a key again replaces its entry.
struct Scope {
    std::map<std::string, SceneObject*, std::less<>> ids;
    Scope* outer = nullptr;
    std::string prefix;   // how the outer scope names ids of this one ("leader1/")
    SceneObject* find(std::string_view id) const {
        auto it = ids.find(id);
        return it == ids.end() ? nullptr : it->second;
    }
    void add(const std::string& id, SceneObject* o) {
        ids[id] = o;
        if (outer) outer->add(prefix + id, o);
    }
};

// Component fields set aside until all ids are known. The JSON and the scope are pointed to, not
// owned, so both must outlive loadFields. `where` includes the file name, because
// Builder::fileName has changed by the time the fields load.
struct PendingFields {
    Component* component;
    const Json* fields;
    Scope* scope;
    std::string where;   // "object 'a/b', component 'T'"
};

// The state of a single load, made and dropped by loadSceneJson. fileName and prefabStack follow
// the recursion: instantiate sets them and puts them back. An exception skips the putting back,
// which does no harm because it ends the load.
struct Builder {
    World& world;
    const SceneLoadOptions& options;
    std::string fileName;
    // Held by pointer so that a Scope keeps its address as the list grows; inner scopes and
    // pending fields point to them.
    std::vector<std::unique_ptr<Scope>> scopes;
    std::vector<PendingFields> pending;
    std::vector<std::pair<Component*, std::string>> attached;   // every new component, with its place
    // The prefabs being built right now, outermost first, used to stop a prefab from containing
    // itself.
    std::vector<std::string> prefabStack;
    // Prefab files as read in this load, by path: a level instances the same few prefabs many
    // times. The fields queued in `pending` point into them.
    std::map<std::filesystem::path, std::shared_ptr<const Json>> prefabFiles;

    // Puts the current fileName in front, so a fault found while a prefab is being built names the
    // prefab's file and not the scene that uses it.
    [[noreturn]] void fail(const std::string& where, const std::string& what) const {
        throw SceneError(fileName + ": " + (where.empty() ? "" : where + ": ") + what);
    }

    // Creates the object of one description and everything below it. For a prefab instance the
    // steps run on the prefab's finished root, so the instance's own keys are laid over what the
    // prefab set. `index` is the place in the parent's list and serves for messages and default
    // names; `depth` is 1 for a top-level object.
    SceneObject& build(const Json& desc, SceneObject* parent, Scope& scope, const std::string& parentPath,
                       std::size_t index, int depth) {
        const std::string name = checkedName(desc, parentPath, index, depth);
        SceneObject& o = desc.contains("prefab") ? instantiate(desc, parent, scope, parentPath, index, depth, name)
                                                 : world.createUnconstructed(name, parent);
        // The parent's path plus this name, not World::pathOf: that walks to the root for every
        // object, which made deep files slow to load.
        const std::string path = (parentPath.empty() ? "" : parentPath + "/") + o.name();
        const std::string where = "object '" + shownText(path, 200) + "'";
        if (desc.contains("id")) {
            if (!desc["id"].is_string()) fail(where, "\"id\" must be a text");
            std::string id = desc["id"].get<std::string>();
            // Only this scope is searched, so a prefab may reuse an id of the scene around it.
            // Prefixed ids of instances built so far are in the scope too and also clash.
            if (scope.find(id)) fail(where, "id '" + shownText(id) + "' is used twice");
            scope.add(id, &o);
        }
        applyPlacement(desc, o, where);
        applyComponents(desc, o, where, scope, desc.contains("prefab"));
        if (desc.contains("overrides")) {
            if (!desc.contains("prefab")) fail(where, "\"overrides\" belong to a prefab instance");
            // Done before the instance's own children are built, so a path reaches only objects
            // that came from the prefab.
            applyOverrides(desc["overrides"], o, path, scope);
        }
        if (desc.contains("children")) {
            const Json& kids = desc["children"];
            if (!kids.is_array()) fail(where, "\"children\" must be a list");
            // Children written on an instance get the outer `scope`: their ids belong to the file
            // they stand in, not to the prefab.
            for (std::size_t i = 0; i < kids.size(); ++i) build(kids[i], &o, scope, path, i, depth + 1);
        }
        return o;
    }

    // The name an object description gives its object, once its shape, its depth and its keys are
    // found sound.
    std::string checkedName(const Json& desc, const std::string& parentPath, std::size_t index, int depth) const {
        // Shape and depth come first, as the later checks look up keys and the recursion must stop
        // before anything is created at this level.
        if (!desc.is_object())
            fail("", "object " + std::to_string(index) + " under '" + shownText(parentPath, 200) +
                         "' is not a JSON object");
        if (depth > kMaxObjectNesting)
            fail("", "object " + std::to_string(index) + " under '" + shownText(parentPath, 200) +
                         "' nests deeper than " + std::to_string(kMaxObjectNesting) +
                         " levels of children and prefabs (the limit)");
        // "name" wins, then "id", then the position: the third object of a list with neither is
        // "object2". A "name" or "id" of the wrong type is passed over here, so that there is a
        // name for the message, and refused below.
        std::string name = desc.contains("name") && desc["name"].is_string() ? desc["name"].get<std::string>()
                           : desc.contains("id") && desc["id"].is_string()   ? desc["id"].get<std::string>()
                                                                             : "object" + std::to_string(index);
        // Said only when something is wrong: every object of a scene passes here.
        auto where = [&] {
            return "object '" + shownText((parentPath.empty() ? "" : parentPath + "/") + name, 200) + "'";
        };
        static constexpr std::string_view known[] = {"id",       "name",     "tag",      "active",
                                                     "position", "rotation", "scale",    "components",
                                                     "children", "prefab",   "overrides"};
        // An unknown key is an error, so a misspelt one is reported instead of silently having no
        // effect.
        for (auto it = desc.begin(); it != desc.end(); ++it)
            if (std::find(std::begin(known), std::end(known), std::string_view(it.key())) == std::end(known))
                fail(where(), "unknown key '" + shownText(it.key()) + "'");
        for (const char* key : {"id", "name", "tag"})
            if (auto it = desc.find(key); it != desc.end() && !it->is_string())
                fail(where(), std::string("\"") + key + "\" must be a string");
        if (auto it = desc.find("prefab"); it != desc.end() && !it->is_string())
            fail(where(), "\"prefab\" must name a prefab file");
        return name;
    }

    // A prefab instance's object: the prefab file's, built in a scope of its own inside `scope`.
    SceneObject& instantiate(const Json& desc, SceneObject* parent, Scope& scope, const std::string& parentPath,
                             std::size_t index, int depth, const std::string& name) {
        const std::string where =
            "object '" + shownText((parentPath.empty() ? "" : parentPath + "/") + name, 200) + "'";
        std::string prefab = desc["prefab"].get<std::string>();
        const std::string shownPrefab = shownText(prefab);
        if (!isPlainFileName(prefab))
            fail(where, "prefab '" + shownPrefab + "' must be the name of a file in the prefab folder");
        // Only prefabs still open count: a file may use the same prefab many times side by side,
        // but A holding B holding A is refused here, before the recursion starts.
        for (auto& p : prefabStack)
            if (p == prefab) fail(where, "prefab '" + shownPrefab + "' contains itself");
        // The limit covers the extension as well: 255 less the 5 bytes of ".json" leaves 250 for
        // the prefab's name.
        if (prefab.size() + std::strlen(".json") > kMaxFileNameBytes)
            fail(where, "prefab '" + shownPrefab + "': a name of " + std::to_string(prefab.size()) +
                            " bytes, longer than a file name may be (" +
                            std::to_string(kMaxFileNameBytes - std::strlen(".json")) + " with \".json\")");
        std::filesystem::path dir = options.prefabDir.empty() ? assetDir() / "prefabs" : options.prefabDir;
        std::filesystem::path file = dir / (prefab + ".json");
        std::shared_ptr<const Json> doc = prefabFile(file, where, shownPrefab);
        auto inner = std::make_unique<Scope>();
        inner->outer = &scope;
        // An instance without an id gets no prefix. The "id" is read here because the prefab's
        // objects are added to the outer scope during the build below, before build records the
        // instance's own id.
        inner->prefix = desc.contains("id") && desc["id"].is_string() ? desc["id"].get<std::string>() + "/" : "";
        Scope& innerRef = *inner;
        scopes.push_back(std::move(inner));
        prefabStack.push_back(prefab);
        std::string savedFile = fileName;
        fileName = shownText(file.string(), 300);
        // The prefab's root is built straight under the instance's parent, with no object between
        // them. The extra depth makes a prefab count as a level of its own, so a chain of prefabs
        // whose roots are again prefabs also reaches the limit.
        SceneObject& made = build((*doc)["object"], parent, innerRef, parentPath, index, depth + 1);
        fileName = savedFile;
        prefabStack.pop_back();
        // Without a "name" on the instance the root keeps the name the prefab gave it, not the
        // fallback from checkedName. That is why build asks the object for its name when it makes
        // the path.
        if (desc.contains("name")) made.setName(name);
        return made;
    }

    // A prefab file as read before in this load, or read now.
    std::shared_ptr<const Json> prefabFile(const std::filesystem::path& file, const std::string& where,
                                           const std::string& shownPrefab) {
        // A failed read throws before anything is stored, so the map holds only documents that
        // passed the checks of readPrefab.
        if (auto it = prefabFiles.find(file); it != prefabFiles.end()) return it->second;
        std::shared_ptr<const Json> doc = readPrefab(file, where, shownPrefab);
        prefabFiles.emplace(file, doc);
        return doc;
    }

    // A prefab file, read and found to hold an "object" and nothing unknown.
    std::shared_ptr<const Json> readPrefab(const std::filesystem::path& file, const std::string& where,
                                           const std::string& shownPrefab) const {
        // With an error code the test does not throw; a path that cannot be examined is reported
        // as not found, like one that does not exist.
        std::error_code notThere;
        if (!std::filesystem::is_regular_file(file, notThere))
            fail(where, "prefab '" + shownPrefab + "' not found (" + shownText(file.string(), 300) + ")");
        std::string parseError;
        std::optional<Json> parsed = readJsonFile(file.string(), parseError, {.allowComments = true});
        if (!parsed) fail(where, "prefab '" + shownPrefab + "': " + parseError);
        auto doc = std::make_shared<const Json>(std::move(*parsed));
        if (!doc->is_object() || !doc->contains("object"))
            fail(where, "prefab '" + shownPrefab + "' has no \"object\"");
        if (std::string unknown = unknownPrefabKey(*doc); !unknown.empty())
            fail(where, "prefab '" + shownPrefab + "': unknown key '" + shownText(unknown) + "' at its root");
        return doc;
    }

    // The object's own keys: tag, active, position, rotation, scale.
    void applyPlacement(const Json& desc, SceneObject& o, const std::string& where) {
        // An empty context is enough: texts, flags, vectors and rotations refer to no object or
        // asset. Keys that are absent leave the object as it is, so an instance or override
        // changes only what it names.
        FieldContext ctx;
        try {
            if (desc.contains("tag")) {
                std::string t;
                fieldio::read(desc["tag"], t, ctx);
                o.setTag(t);
            }
            if (desc.contains("active")) {
                bool a = true;
                fieldio::read(desc["active"], a, ctx);
                o.setActive(a);
            }
            if (desc.contains("position")) {
                Vec3 p;
                fieldio::read(desc["position"], p, ctx);
                o.setLocalPosition(p);
            }
            if (desc.contains("rotation")) {
                Quat q;
                fieldio::read(desc["rotation"], q, ctx);
                o.setLocalRotation(q);
            }
            if (desc.contains("scale")) {
                Vec3 s;
                // "scale" may be a single number in place of a vector.
                if (desc["scale"].is_number()) {
                    float uniform = 1;
                    fieldio::read(desc["scale"], uniform, ctx);
                    s = Vec3(uniform);
                } else
                    fieldio::read(desc["scale"], s, ctx);
                o.setLocalScale(s);
            }
        } catch (const SceneError& e) {
            // The readers know only what value they expected; the file and the object are added
            // here.
            fail(where, e.what());
        }
    }

    // The "components" of `desc`: new ones attached, or, on a prefab's object, its own component of
    // the same type given the fields.
    void applyComponents(const Json& desc, SceneObject& o, const std::string& where, Scope& scope,
                         bool overrideExisting) {
        if (desc.contains("components")) {
            const Json& comps = desc["components"];
            if (!comps.is_array()) fail(where, "\"components\" must be a list");
            for (std::size_t i = 0; i < comps.size(); ++i) {
                const Json& c = comps[i];
                if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
                    fail(where, "component " + std::to_string(i) + " needs a \"type\"");
                std::string type = c["type"].get<std::string>();
                std::string cwhere = where + ", component '" + shownText(type) + "'";
                for (auto it = c.begin(); it != c.end(); ++it)
                    if (it.key() != "type" && it.key() != "fields" && it.key() != "enabled")
                        fail(cwhere, "unknown key '" + shownText(it.key()) + "'");
                const ComponentType* ct = Registry::find(type);
                if (!ct) fail(cwhere, "unknown component type");
                Component* target = nullptr;
                // The first component with the type's name is taken, so where a prefab's object
                // has two of one type, the second cannot be reached from an instance. If there is
                // none, a new one is attached.
                if (overrideExisting)   // the prefab's own component of that type takes the fields
                    for (auto& existing : o.components())
                        if (existing->typeName() == type) {
                            target = existing;
                            break;
                        }
                if (!target) {
                    target = &world.attachByFactory(o, ct->create());
                    // Only new components are listed. One that an instance merely changes was
                    // listed when its prefab was built, and later messages name that place.
                    attached.emplace_back(target, fileName + ": " + cwhere);
                }
                if (c.contains("enabled")) {
                    if (!c["enabled"].is_boolean()) fail(cwhere, "\"enabled\" must be true or false");
                    // Takes effect at once, unlike the fields, since a flag needs no id.
                    target->setEnabled(c["enabled"].get<bool>());
                }
                if (c.contains("fields")) {
                    if (!c["fields"].is_object()) fail(cwhere, "\"fields\" must be an object");
                    // Points into the document or into a prefab kept in prefabFiles. The same
                    // component can be queued more than once, by its prefab and then by each
                    // instance or override around it.
                    pending.push_back({target, &c["fields"], &scope, fileName + ": " + cwhere});
                }
            }
        }
    }

    // A prefab instance's "overrides": [{"path": "Body/Hat", "active": false, "components": [...]}]
    // reach any object of the instance by its path of names below the instance's root.
    void applyOverrides(const Json& overrides, SceneObject& root, const std::string& rootPath, Scope& scope) {
        const std::string where = "object '" + shownText(rootPath, 200) + "'";
        if (!overrides.is_array()) fail(where, "\"overrides\" must be a list");
        for (std::size_t i = 0; i < overrides.size(); ++i) {
            const Json& entry = overrides[i];
            const std::string at = where + ", override " + std::to_string(i);
            if (!entry.is_object() || !entry.contains("path") || !entry["path"].is_string())
                fail(at, "needs a \"path\" of names below the prefab's root");
            static const char* const known[] = {"path", "tag", "active", "position", "rotation", "scale", "components"};
            for (auto it = entry.begin(); it != entry.end(); ++it) {
                bool ok = false;
                for (const char* k : known) ok = ok || it.key() == k;
                if (!ok) fail(at, "unknown key '" + shownText(it.key()) + "'");
            }
            const std::string relative = entry["path"].get<std::string>();
            SceneObject* target = childByPath(root, relative);
            if (!target) fail(at, "no object '" + shownText(relative, 200) + "' in the prefab");
            const std::string targetWhere = "object '" + shownText(rootPath + "/" + relative, 200) + "'";
            applyPlacement(entry, *target, targetWhere);
            applyComponents(entry, *target, targetWhere, scope, true);
        }
    }

    // Walks one name per turn. For "Body/Hat" the slash is at 4, so the first turn finds "Body"
    // and leaves "Hat"; the second finds no slash, takes the rest as the name and empties the
    // path. Among children of equal name the first is taken, and a name without a match ends the
    // walk with null.
    static SceneObject* childByPath(SceneObject& root, std::string_view path) {
        SceneObject* at = &root;
        while (at && !path.empty()) {
            const std::size_t slash = path.find('/');
            const std::string_view name = path.substr(0, slash);
            SceneObject* next = nullptr;
            for (SceneObject* child : at->children())
                if (child->name() == name) {
                    next = child;
                    break;
                }
            at = next;
            path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        }
        // An empty path ends at the root and counts as not found: the root is changed through the
        // instance's own keys.
        return at == &root ? nullptr : at;
    }

    // Runs the queue in order, so the last writer of a field wins and fields it does not name are
    // kept. If a prefab sets speed 3 and a target, and its instance sets speed 5, the component
    // ends with speed 5 and the prefab's target.
    void loadFields() {
        // Prefab contents first (they were queued first), then the overrides of the instance.
        for (PendingFields& p : pending) {
            FieldContext ctx;
            ctx.assets = options.assets;
            Scope* scope = p.scope;
            // Searches from the scope the fields were written in outwards. A prefab's own id
            // therefore hides an equal one in the scene, while an id the prefab lacks is still
            // found in the files around it.
            ctx.objectById = [scope](std::string_view id) -> SceneObject* {
                for (Scope* s = scope; s; s = s->outer)
                    if (SceneObject* o = s->find(id)) return o;
                return nullptr;
            };
            const ComponentType* type = Registry::find(p.component->typeName());
            try {
                type->load(*p.component, *p.fields, ctx);
            } catch (const SceneError& e) {
                // Thrown directly and not through fail, since p.where already starts with the
                // right file name.
                throw SceneError(p.where + ", " + e.what());
            }
        }
    }

    // With every reference resolved: what a component needs of its fields to run at all.
    void checkComponents() const {
        // Must follow loadFields: a field that a prefab leaves empty may be filled by an instance,
        // so only the final values can be judged. The first problem ends the load.
        for (const auto& [component, where] : attached) {
            const ComponentType* type = Registry::find(component->typeName());
            if (!type || !type->sceneProblem) continue;
            if (std::string problem = type->sceneProblem(*component); !problem.empty())
                throw SceneError(where + ", " + problem);
        }
    }
};

}   // namespace

// Returns either the roots and no error, or an error and no roots. `document` needs to live only
// for the call, as the pointers into it go with the Builder.
SceneLoadResult loadSceneJson(World& world, const Json& document, const std::string& fileName,
                              const SceneLoadOptions& options) {
    SceneLoadResult result;
    Builder b{world, options, fileName, {}, {}, {}, {}, {}};
    try {
        if (!document.is_object() || !document.contains("objects") || !document["objects"].is_array())
            throw SceneError(fileName + ": expected {\"objects\": [...]}");
        for (auto it = document.begin(); it != document.end(); ++it)
            if (it.key() != "objects" && it.key() != "comment")
                throw SceneError(fileName + ": unknown key '" + shownText(it.key()) + "'");
        auto scope = std::make_unique<Scope>();
        Scope& top = *scope;
        b.scopes.push_back(std::move(scope));
        const Json& objects = document["objects"];
        std::string parentPath = options.parent ? world.pathOf(*options.parent) : "";
        for (std::size_t i = 0; i < objects.size(); ++i)
            result.roots.push_back(&b.build(objects[i], options.parent, top, parentPath, i, 1));
        // Needs the whole walk above to be done, as only then are the ids of all roots in `top`.
        b.loadFields();
        b.checkComponents();
    } catch (const SceneError& e) {
        for (SceneObject* r : result.roots) world.discard(*r);
        // A root that failed half-way is not in the list yet: discard every unconstructed root.
        world.discardUnconstructed();
        result.roots.clear();
        result.error = oneLine(e.what());
        return result;
    }
    // The caller gets the loaded roots still unconstructed.
    if (!options.construct) return result;
    // Called only once the whole file has loaded and passed its checks, so a bad file is refused
    // before this hook does anything.
    if (options.beforeConstruct) options.beforeConstruct();
    std::optional<SceneCreationError> failed;
    {
        // The inner block ends `creating` before the failure is dealt with; `failed` is declared
        // outside so that the error outlasts it.
        World::SceneCreation creating(world);
        try {
            for (SceneObject* r : result.roots)
                if (!r->constructedFlag()) world.finishConstruction(*r);
        } catch (const SceneCreationError& e) {
            failed = e;
        }
    }
    if (failed) {
        // Named as the file named it where the component came from the file (a prefab's own file
        // included); one made by another's call is named by its place in the scene.
        std::string place = fileName + ": " + world.placeOf(*failed);
        // Looks for the failing component among those made from files, to report the file and
        // object that declared it in place of its position in the scene.
        for (const auto& [component, where] : b.attached)
            if (failed->component == Ref<Component>(component)) place = where + ", in its " + failed->call;
        // Comes last because it overrides both places above: with no component to name, the file
        // alone is given.
        if (!failed->component) place = fileName;
        result.error = oneLine(place + ": " + failed->what());
        // Construction has begun by now, so the roots go through abandon, not discard as above.
        // All of them are in the list, so no sweep for half-built ones is needed.
        for (SceneObject* r : result.roots) world.abandon(*r);
        result.roots.clear();
    }
    return result;
}

// A file that cannot be read or parsed gives the reader's message and no roots, and the World is
// not touched.
SceneLoadResult loadSceneFile(World& world, const std::filesystem::path& file, const SceneLoadOptions& options) {
    std::string error;
    std::optional<Json> doc = readJsonFile(file.string(), error, {.allowComments = true});
    if (!doc) return {{}, error};
    return loadSceneJson(world, *doc, shownText(file.string(), 300), options);
}

// Returns "" when the file loads without a fault, otherwise the first fault found.
std::string checkSceneFile(const std::filesystem::path& file, const AssetResolver* assets) {
    std::string error;
    std::optional<Json> parsed = readJsonFile(file.string(), error, {.allowComments = true});
    if (!parsed) return error;
    return checkSceneJson(*parsed, shownText(file.string(), 300), assets);
}

// Runs the real loading code, without construction, in a World that is thrown away, so a check and
// a load accept the same fields. With `assets` null, asset names are read but not looked up.
std::string checkSceneJson(const Json& doc, const std::string& fileName, const AssetResolver* assets) {
    World scratch;
    SceneLoadOptions options;
    options.construct = false;
    options.assets = assets;
    if (doc.is_object() && doc.contains("object") && !doc.contains("objects")) {   // a prefab file
        // Checked here because the wrapping below keeps only "object", so loadSceneJson would not
        // see the other keys.
        if (std::string unknown = unknownPrefabKey(doc); !unknown.empty())
            return fileName + ": unknown key '" + shownText(unknown) + "' (a prefab file holds \"object\")";
        // Makes the prefab's object the single entry of a scene: {"object": X} becomes {"objects":
        // [X]}. Json::array says outright that a list is meant, where bare braces would leave
        // nlohmann to choose between list and object.
        Json wrapped = {{"objects", Json::array({doc["object"]})}};
        return loadSceneJson(scratch, wrapped, fileName, options).error;
    }
    return loadSceneJson(scratch, doc, fileName, options).error;
}

}   // namespace platform
