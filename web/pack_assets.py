#!/usr/bin/env python3
"""Makes the folder of assets the page carries (packed into index.data) from assets/.

    python3 web/pack_assets.py ASSETS_DIR OUT_DIR

Only what the game reads at play goes in: not the descriptions that scripts/format-levels builds the
scenes and roads from (levels/, roads/), nor notes (*.md). JSON goes in without its layout (the
same text less the blanks between tokens; strings and numbers as written), which the game reads as
before. A file that is not valid JSON stops the packing, named. Files already there as they would
be written are left alone, so a rebuild repacks only what changed.
"""
import json
import os
import shutil
import sys

# Read only by the tools that build the scenes and roads.
TOOL_INPUTS = {"levels", "roads"}


def minified(text):
    """`text` with the blanks between JSON tokens taken out."""
    out, in_string, escaped = [], False, False
    for c in text:
        if in_string:
            out.append(c)
            if escaped:
                escaped = False
            elif c == "\\":
                escaped = True
            elif c == '"':
                in_string = False
        elif c == '"':
            in_string = True
            out.append(c)
        elif c not in " \t\r\n":
            out.append(c)
    return "".join(out)


def packed(path):
    """The bytes `path` is carried as."""
    with open(path, "rb") as f:
        body = f.read()
    if not path.endswith(".json"):
        return body
    try:
        text = body.decode("utf-8")
        small = minified(text)
        if json.loads(small) != json.loads(text):
            raise ValueError("reads differently without its blanks")
    except (UnicodeDecodeError, ValueError) as e:
        sys.exit(f"pack_assets: {path}: {e}")
    return small.encode("utf-8")


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    source, out = (os.path.realpath(p) for p in sys.argv[1:])
    if not os.path.isdir(source):
        sys.exit(f"pack_assets: no assets folder at {source}")
    wanted = set()
    for folder, dirs, names in os.walk(source):
        rel_folder = os.path.relpath(folder, source)
        if rel_folder == ".":
            dirs[:] = [d for d in dirs if d not in TOOL_INPUTS]
        dirs[:] = sorted(d for d in dirs if not d.startswith("."))
        for name in sorted(names):
            if name.startswith(".") or name.endswith(".md"):
                continue
            rel = os.path.normpath(os.path.join(rel_folder, name))
            wanted.add(rel)
            body = packed(os.path.join(folder, name))
            target = os.path.join(out, rel)
            if os.path.isfile(target):
                with open(target, "rb") as f:
                    if f.read() == body:
                        continue
            os.makedirs(os.path.dirname(target), exist_ok=True)
            with open(target + ".tmp", "wb") as f:
                f.write(body)
            os.replace(target + ".tmp", target)
    # What is no longer in assets/ leaves the page too.
    for folder, dirs, names in os.walk(out, topdown=False):
        for name in names:
            path = os.path.join(folder, name)
            if os.path.relpath(path, out) not in wanted:
                os.remove(path)
        if folder != out and not os.listdir(folder):
            shutil.rmtree(folder)


if __name__ == "__main__":
    main()
