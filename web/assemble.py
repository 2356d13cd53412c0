#!/usr/bin/env python3
"""Makes the served folder from the build folder: the page's files and nothing else.

    python3 web/assemble.py BUILD_DIR OUT_DIR
    python3 web/assemble.py --worker OUT_DIR     # only the worker again, for files changed in place

OUT_DIR gets index.html, index.js, index.wasm, index.data (from BUILD_DIR), the web app manifest,
the icons (web/make_icons.py) and the service worker, whose list of files carries each file's
content hash. Anything else found in OUT_DIR is removed: it would be served.
"""
import hashlib
import json
import os
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import make_icons  # noqa: E402

BUILT = ["index.js", "index.wasm", "index.data"]
PAGE = ["index.html", "manifest.webmanifest"]
ICONS = ["icons/icon-192.png", "icons/icon-512.png", "icons/icon-maskable-512.png"]


def content_hash(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()[:16]


def copy_if_changed(source, target):
    if os.path.isfile(target) and content_hash(source) == content_hash(target):
        return
    tmp = target + ".tmp"
    shutil.copyfile(source, tmp)
    os.replace(tmp, target)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    if sys.argv[1] == "--worker":
        write_worker(sys.argv[2])
        return
    build, out = sys.argv[1], sys.argv[2]
    if os.path.realpath(build) == os.path.realpath(out):
        sys.exit("assemble: the served folder must not be the build folder")
    os.makedirs(os.path.join(out, "icons"), exist_ok=True)
    for name in BUILT:
        source = os.path.join(build, name)
        if not os.path.isfile(source):
            sys.exit(f"assemble: {source} is missing: build the page first")
        copy_if_changed(source, os.path.join(out, name))
    for name in PAGE:
        copy_if_changed(os.path.join(HERE, "page", name), os.path.join(out, name))
    icon_dir = os.path.join(build, "icons")
    make_icons.write_icons(icon_dir)
    for name in ICONS:
        copy_if_changed(os.path.join(build, name), os.path.join(out, name))

    files = write_worker(out)
    keep = set(files) | {"sw.js", "icons"}
    for root, dirs, names in os.walk(out, topdown=True):
        for entry in list(dirs) + names:
            path = os.path.join(root, entry)
            rel = os.path.relpath(path, out)
            if rel not in keep:
                if os.path.isdir(path) and not os.path.islink(path):
                    shutil.rmtree(path)
                    dirs.remove(entry)
                else:
                    os.remove(path)


def write_worker(out):
    """Writes OUT_DIR/sw.js with the hash of every file it keeps; returns them by name."""
    files = {name: content_hash(os.path.join(out, name)) for name in PAGE + BUILT + ICONS}
    with open(os.path.join(HERE, "page", "sw.js")) as f:
        worker = f.read()
    if "/*FILES*/{}" not in worker:
        sys.exit("assemble: web/page/sw.js has no /*FILES*/{} to fill in")
    worker = worker.replace("/*FILES*/{}", json.dumps(files, indent=2, sort_keys=True))
    with open(os.path.join(out, "sw.js.tmp"), "w") as f:
        f.write(worker)
    os.replace(os.path.join(out, "sw.js.tmp"), os.path.join(out, "sw.js"))
    return files


if __name__ == "__main__":
    main()
