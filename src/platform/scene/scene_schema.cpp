// src/platform/scene/scene_schema.cpp
#include "platform/scene/scene_schema.h"

#include <string>
#include <string_view>

#include "platform/scene/registry.h"

namespace platform {

namespace {

// Builds one JSON Schema document out of nested Json values. sceneSchema puts the two document
// forms at the top and the object and component schemas under $defs, where they refer to each
// other and to themselves by $ref. The component schema walks the registry on every call and
// passes each field's type name to fieldSchema, which turns that text into a schema, calling
// itself for lists. Nothing is cached.
Json numbers(int count) {
    // Equal minimum and maximum fix the length: numbers(3) takes [0, 1, 0] but neither two nor
    // four entries.
    return {{"type", "array"}, {"items", {{"type", "number"}}}, {"minItems", count}, {"maxItems", count}};
}

// The schema of one field from the type name the registry gives it (fieldio::TypeName).
Json fieldSchema(std::string_view type) {
    if (type == "bool") return {{"type", "boolean"}};
    if (type == "int") return {{"type", "integer"}};
    if (type == "float") return {{"type", "number"}};
    if (type == "text") return {{"type", "string"}};
    if (type == "vec2") return numbers(2);
    if (type == "vec3") return numbers(3);
    // oneOf needs exactly one branch to match; an array and an object can never both match.
    if (type == "rotation")
        return {{"oneOf",
                 {numbers(4),
                  {{"type", "object"},
                   {"properties", {{"euler", numbers(3)}}},
                   {"required", {"euler"}},
                   {"additionalProperties", false}}}}};
    // Schema patterns are unanchored, so ^ and $ are needed to refuse extra characters. "#ff8800"
    // passes, "#fff" does not; the array form takes three or four numbers.
    if (type == "colour")
        return {{"oneOf",
                 {{{"type", "string"}, {"pattern", "^#([0-9a-fA-F]{6}|[0-9a-fA-F]{8})$"}},
                  {{"type", "array"}, {"items", {{"type", "number"}}}, {"minItems", 3}, {"maxItems", 4}}}}};
    // target may be left out, and the entries of args are not checked.
    if (type == "action")
        return {{"type", "array"},
                {"items",
                 {{"type", "object"},
                  {"properties",
                   {{"target", {{"type", "string"}}},
                    {"component", {{"type", "string"}}},
                    {"call", {{"type", "string"}}},
                    {"args", {{"type", "array"}}}}},
                  {"required", {"component", "call"}},
                  {"additionalProperties", false}}}};
    // Null is accepted for an empty reference. The component name after "ref " reaches only the
    // description, so validation does not check that the object exists or has that component.
    if (type == "object" || type.starts_with("ref ")) {
        Json s = {{"type", {"string", "null"}}};
        s["description"] =
            type == "object" ? "the id of an object" : "the id of an object with a " + std::string(type.substr(4));
        return s;
    }
    // The rest of the name is a full type name itself: "list of vec3" gives an array whose items
    // are numbers(3).
    if (type.starts_with("list of ")) return {{"type", "array"}, {"items", fieldSchema(type.substr(8))}};
    if (type.starts_with("one of ")) {
        Json names = Json::array();
        std::string_view rest = type.substr(7);
        while (!rest.empty()) {
            // For "one of low, high" the first pass finds the comma at 3, adds "low" and leaves
            // "high"; the second finds none, adds "high" and empties rest, which ends the loop.
            // The highest number accepted is then 1.
            const std::size_t comma = rest.find(", ");
            names.push_back(std::string(rest.substr(0, comma)));
            rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 2);
        }
        // By name; the number of the value is still read, as older files wrote it.
        return {{"oneOf",
                 {{{"enum", names}},
                  {{"type", "integer"}, {"minimum", 0}, {"maximum", int(names.size()) - 1}, {"deprecated", true}}}}};
    }
    // An empty schema accepts anything. This must come before the fallback below, which makes a
    // string of every type name not matched above.
    if (type == "value") return Json::object();
    // An asset by name: a sound clip, a sprite, a material.
    return {{"type", "string"}, {"description", "the name of a " + std::string(type)}};
}

Json componentSchema() {
    Json names = Json::array();
    Json byType = Json::array();
    for (const ComponentType* t : Registry::all()) {
        names.push_back(t->name);
        // Starts as an object so that a component without fields yields {} and not null; with
        // additionalProperties false it then accepts only an empty "fields".
        Json fields = Json::object();
        for (const auto& [field, type] : t->schema) fields[field] = fieldSchema(type);
        // Narrows "fields" only when "type" equals this name; for other types the condition fails
        // and the entry has no effect.
        byType.push_back(
            {{"if", {{"properties", {{"type", {{"const", t->name}}}}}}},
             {"then",
              {{"properties",
                {{"fields", {{"type", "object"}, {"properties", fields}, {"additionalProperties", false}}}}}}}});
    }
    return {{"type", "object"},
            {"properties",
             {{"type", {{"enum", names}}}, {"fields", {{"type", "object"}}}, {"enabled", {{"type", "boolean"}}}}},
            {"required", {"type"}},
            {"additionalProperties", false},
            {"allOf", byType}};
}

// Components and children go through $ref: calling objectSchema here for the children would never
// end. The paths resolve from the document root, so this result works only inside sceneSchema. No
// key is required of an object, while an override must have its path.
Json objectSchema() {
    return {{"type", "object"},
            {"properties",
             {{"id", {{"type", "string"}}},
              {"name", {{"type", "string"}}},
              {"tag", {{"type", "string"}}},
              {"active", {{"type", "boolean"}}},
              {"position", numbers(3)},
              {"rotation", fieldSchema("rotation")},
              {"scale", {{"oneOf", {{{"type", "number"}}, numbers(3)}}}},
              {"prefab", {{"type", "string"}, {"description", "a file name in the prefab folder, without .json"}}},
              {"components", {{"type", "array"}, {"items", {{"$ref", "#/$defs/component"}}}}},
              {"children", {{"type", "array"}, {"items", {{"$ref", "#/$defs/object"}}}}},
              {"overrides",
               {{"type", "array"},
                {"description", "a prefab instance's changes to objects below its root, by path of names"},
                {"items",
                 {{"type", "object"},
                  {"properties",
                   {{"path", {{"type", "string"}}},
                    {"tag", {{"type", "string"}}},
                    {"active", {{"type", "boolean"}}},
                    {"position", numbers(3)},
                    {"rotation", fieldSchema("rotation")},
                    {"scale", {{"oneOf", {{{"type", "number"}}, numbers(3)}}}},
                    {"components", {{"type", "array"}, {"items", {{"$ref", "#/$defs/component"}}}}}}},
                  {"required", {"path"}},
                  {"additionalProperties", false}}}}}}},
            {"additionalProperties", false}};
}

}   // namespace

Json sceneSchema() {
    // Each form requires its own key and refuses the other's, so a document with both "objects"
    // and "object" matches neither.
    const Json scene = {{"type", "object"},
                        {"properties",
                         {{"objects", {{"type", "array"}, {"items", {{"$ref", "#/$defs/object"}}}}},
                          {"comment", {{"type", "string"}}}}},
                        {"required", {"objects"}},
                        {"additionalProperties", false}};
    const Json prefab = {{"type", "object"},
                         {"properties", {{"object", {{"$ref", "#/$defs/object"}}}, {"comment", {{"type", "string"}}}}},
                         {"required", {"object"}},
                         {"additionalProperties", false}};
    // The keys under $defs must stay equal to the names used in the $ref paths above.
    return {{"$schema", "https://json-schema.org/draft/2020-12/schema"},
            {"title", "runner scene or prefab"},
            {"oneOf", {scene, prefab}},
            {"$defs", {{"object", objectSchema()}, {"component", componentSchema()}}}};
}

}   // namespace platform
