#!/usr/bin/env python3
"""The schema `runner --schema` writes accepts every scene and prefab the game ships, and refuses
broken ones: a field of the wrong type, a field no component has, an unknown component type, an
enum value by a name it does not have, an unknown key on an object.

    validate_scenes.py RUNNER ASSET_DIR
"""
import copy
import json
import pathlib
import subprocess
import sys

try:
    import jsonschema
except ImportError:
    sys.exit("validate_scenes: the jsonschema module is missing (Debian's python3-jsonschema; scripts/setup)")


def first_component(doc, type_name):
    stack = list(doc.get("objects", [])) + ([doc["object"]] if "object" in doc else [])
    while stack:
        o = stack.pop()
        for c in o.get("components", []):
            if c.get("type") == type_name:
                return c
        stack.extend(o.get("children", []))
    raise LookupError(type_name)


def main() -> int:
    runner, assets = sys.argv[1], pathlib.Path(sys.argv[2])
    schema = json.loads(subprocess.run([runner, "--schema"], check=True, capture_output=True, text=True).stdout)
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)
    files = sorted(p for p in (assets / "scenes").glob("*.json") if p.name != "build.json")
    files += sorted((assets / "prefabs").glob("*.json"))
    files += sorted((assets / "levels" / "bases").glob("*.json"))   # the scenes the level tool builds on
    faults = []
    for f in files:
        for e in validator.iter_errors(json.loads(f.read_text())):
            faults.append(f"{f.name}: refused: {e.json_path}: {e.message[:200]}")
            break
    loader = json.loads((assets / "scenes" / "loader.json").read_text())
    broken = []
    d = copy.deepcopy(loader); first_component(d, "LevelLoader")["fields"]["totalLevels"] = "six"
    broken.append(("a whole number written as text", d))
    d = copy.deepcopy(loader); first_component(d, "LevelLoader")["fields"]["totalLevel"] = 6
    broken.append(("a field the component does not have", d))
    d = copy.deepcopy(loader); d["objects"][0]["components"].append({"type": "NoSuchBehaviour"})
    broken.append(("an unknown component type", d))
    d = copy.deepcopy(loader); first_component(d, "Text")["fields"]["align"] = "Middle"
    broken.append(("an enum value by a name it does not have", d))
    d = copy.deepcopy(loader); d["objects"][0]["colour"] = "red"
    broken.append(("an unknown key on an object", d))
    for what, doc in broken:
        if validator.is_valid(doc):
            faults.append(f"loader.json with {what}: accepted")
    for f in faults:
        print(f"validate_scenes: {f}", file=sys.stderr)
    print(f"validate_scenes: {len(files)} shipped files, {len(broken)} broken ones, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
