#!/usr/bin/env python3
"""bench/compare.py - our crowd workload beside the general engine's, interleaved, in rounds.

Each round runs, for every N, our CrowdWorkload/N and the engine's two layouts of the same workload
(../shared/peer/run: `crowd_one_body`, one body holding every leader, and `crowd`, a body per leader),
then the start-up figures of both. It prints every run as it comes, then the medians over the rounds
and their ratios, with the date, the machine and its load at the start and the end.

    bench/compare.py                         # 3 rounds, N = 1000 5000
    bench/compare.py --rounds 5 --n 1000 5000 20000 100000
    bench/compare.py --no-startup --no-body-per-leader
    bench/compare.py --n --rounds 5          # the start-up figures only

Our side is the build in ./build (or --build DIR), built as Release. The engine's body-per-leader
layouts are slow at large N: above 20,000 they run --big-frames measured frames instead of 2,000, and
so does ours beside them (its boxes then lie along the shorter road, as the engine's do); ours also runs
its 2,000 frames there, for its own figure.
"""
import argparse
import json
import os
import platform
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from datetime import datetime, timezone

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def load():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def machine():
    model = platform.processor() or "?"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    return "%s, %d cores" % (model, os.cpu_count() or 0)


def ours_crowd(build, n, frames):
    """Our CrowdWorkload/n over `frames` measured frames: median frame in ms, entries per frame, peak memory in MB."""
    exe = os.path.join(build, "bench", "bench_crowd_frame")
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        r = subprocess.run(["/usr/bin/time", "-f", "%M", exe, "--benchmark_filter=^CrowdWorkload/%d/frames:%d/" % (n, frames),
                            "--benchmark_out=" + out.name, "--benchmark_out_format=json"],
                           capture_output=True, text=True)
        if r.returncode != 0:
            sys.exit("bench_crowd_frame failed:\n" + r.stderr)
        b = json.load(open(out.name))["benchmarks"][0]
    if "error_message" in b:
        sys.exit("CrowdWorkload/%d: %s" % (n, b["error_message"]))
    peak_kb = int(r.stderr.strip().splitlines()[-1])
    return {"ms": b["real_time"], "entries": b["entries"], "allocs": b.get("allocs", 0), "mb": peak_kb / 1024}


def engine_crowd(layout, n, frames):
    r = subprocess.run([os.path.join(args.peer, "run"), layout, str(n), str(frames)], capture_output=True, text=True)
    m = re.search(r"frame_med_ms=([0-9.]+) entries_per_frame=([0-9.]+)", r.stdout)
    if r.returncode != 0 or not m:
        sys.exit("the engine's %s %d failed:\n%s%s" % (layout, n, r.stdout, r.stderr))
    return {"ms": float(m[1]), "entries": float(m[2])}


def frames_to_first_level(build):
    """The frames from start to the first level frame, as bench_startup counts them."""
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        subprocess.run([os.path.join(build, "bench", "bench_startup"), "--benchmark_filter=^BM_StartUpToFirstLevelFrame$",
                        "--benchmark_out=" + out.name, "--benchmark_out_format=json"], capture_output=True, check=True)
        return int(json.load(open(out.name))["benchmarks"][0]["frames"])


def ours_drawing(build, n):
    """Our CPU part of drawing n characters (bench_render_frame): the renderer's build and upload of a
    prepared frame (cpuPartMs), the scene's collect of n characters in each of its cases, and a whole
    drawn frame of a walking crowd (collect, build and upload after the driver's work), in ms."""
    exe = os.path.join(build, "bench", "bench_render_frame")
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        # A drawn frame takes software GL a quarter of a second: two seconds of them to average over.
        r = subprocess.run([exe, "--benchmark_filter=^BM_DrawCrowd/%d$|^BM_CollectCrowd/%d/|^BM_DrawnCrowdFrame/%d/" % (n, n, n),
                            "--benchmark_min_time=2",
                            "--benchmark_out=" + out.name, "--benchmark_out_format=json"],
                           capture_output=True, text=True)
        if r.returncode != 0:
            sys.exit("bench_render_frame failed:\n" + r.stderr)
        benchmarks = json.load(open(out.name))["benchmarks"]
    result = {"collect": {}}
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
    for b in benchmarks:
        if "error_message" in b:
            sys.exit("%s: %s" % (b["name"], b["error_message"]))
        if b["name"].startswith("BM_DrawCrowd"):
            result["cpu"] = b["cpuPartMs"]
            result["draws"] = b["drawCalls"]
        elif b["name"].startswith("BM_DrawnCrowdFrame"):
            result["whole"] = b["cpuPartMs"]
            result["whole_collect"] = b["collectMs"]
        else:
            result["collect"][b["name"].split("/", 2)[2]] = b["real_time"] * scale[b["time_unit"]]
    return result


def ours_startup(build, runs):
    """Process start to exit of the headless game run to its first level frame, median of runs."""
    exe = os.path.join(build, "runner")
    times = []
    frames = frames_to_first_level(build)
    with tempfile.TemporaryDirectory() as data:
        cmd = [exe, "--headless", "--data-dir", data, "--frames", str(frames)]
        subprocess.run(cmd, capture_output=True)   # warm the page cache
        for _ in range(runs):
            a = time.perf_counter()
            r = subprocess.run(cmd, capture_output=True, text=True)
            times.append((time.perf_counter() - a) * 1e3)
            if r.returncode != 0:
                sys.exit("runner failed:\n" + r.stderr)
    return statistics.median(times)


def ours_window_startup(build, runs):
    """Process start to exit of the window game quitting after its first drawn frame (--frames 1),
    on a display of its own (Xvfb), median of runs, and the median time the game itself reports
    from its start to that frame (--startup-report); None where there is no Xvfb."""
    if not shutil.which("Xvfb"):
        return None
    display = ":%d" % (90 + os.getpid() % 100)
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "540x960x24"], stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    try:
        time.sleep(0.5)
        env = dict(os.environ, DISPLAY=display)
        times, drawn = [], []
        with tempfile.TemporaryDirectory() as data:
            cmd = [os.path.join(build, "runner"), "--data-dir", data, "--frames", "1", "--startup-report"]
            subprocess.run(cmd, capture_output=True, env=env)   # warm the page cache
            for _ in range(runs):
                a = time.perf_counter()
                r = subprocess.run(cmd, capture_output=True, text=True, env=env)
                times.append((time.perf_counter() - a) * 1e3)
                if r.returncode != 0:
                    sys.exit("runner (window) failed:\n" + r.stderr)
                m = re.search(r"first drawn frame ([0-9.]+) ms", r.stdout)
                if m:
                    drawn.append(float(m[1]))
        return statistics.median(times), (statistics.median(drawn) if drawn else None)
    finally:
        xvfb.terminate()
        xvfb.wait()


def page_crowd(web_build, n):
    """The crowd workload in the page's build (web/crowd_bench.cpp) run by node."""
    r = subprocess.run(["node", os.path.join(web_build, "golden", "crowd_bench.js"), "--assets",
                        os.path.join(ROOT, "assets"), str(n)], capture_output=True, text=True)
    m = re.search(r"frame_med_ms=([0-9.]+) entries_per_frame=([0-9.]+)", r.stdout)
    if r.returncode != 0 or not m:
        sys.exit("the page's crowd_bench %d failed:\n%s%s" % (n, r.stdout, r.stderr))
    return {"ms": float(m[1]), "entries": float(m[2])}


def engine_startup(runs):
    r = subprocess.run([os.path.join(args.peer, "run"), "startup", str(runs)], capture_output=True, text=True)
    m = re.search(r"median ([0-9.]+) ms", r.stdout)
    if not m:
        sys.exit("the engine's start-up failed:\n" + r.stdout + r.stderr)
    return float(m[1])


p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
p.add_argument("--rounds", type=int, default=3)
p.add_argument("--n", type=int, nargs="*", default=[1000, 5000], help="crowd sizes (none: start-up only)")
p.add_argument("--build", default=os.path.join(ROOT, "build"))
p.add_argument("--peer", default=os.path.normpath(os.path.join(ROOT, "..", "shared", "peer")))
p.add_argument("--big-frames", type=int, default=200, help="the engine's measured frames above 20,000 leaders")
p.add_argument("--no-body-per-leader", action="store_true")
p.add_argument("--web-build", default=os.path.join(ROOT, "web", "build"),
               help="the page's build (web/build.sh): its crowd workload runs in node when it is there")
p.add_argument("--no-startup", action="store_true")
p.add_argument("--no-drawing", action="store_true", help="leave out the drawing figures beside the crowd frame")
p.add_argument("--startup-runs", type=int, default=20)
args = p.parse_args()
if not os.path.exists(os.path.join(args.peer, "run")):
    # The worktrees sit beside main: ../shared is then one more level up.
    alt = "/work/shared/peer"
    if os.path.exists(os.path.join(alt, "run")):
        args.peer = alt
    else:
        sys.exit("no general engine's projects at " + args.peer)

print("bench/compare.py: %s, %s, load %s (1/5/15 min), %d rounds" %
      (datetime.now(timezone.utc).strftime("%Y-%m-%d %H:%M UTC"), machine(), load(), args.rounds))
results = {}   # (what, n) -> list of dicts


def keep(key, value, line):
    results.setdefault(key, []).append(value)
    print("  " + line, flush=True)


for round_ in range(1, args.rounds + 1):
    print("round %d (load %s)" % (round_, load()), flush=True)
    for n in args.n:
        frames = 2000 if n <= 20000 else args.big_frames
        if frames != 2000:
            o = ours_crowd(args.build, n, 2000)
            keep(("ours_2000", n), o, "ours           N=%-6d %8.4f ms  entries/frame %6.2f  (2,000 frames)" %
                 (n, o["ms"], o["entries"]))
        o = ours_crowd(args.build, n, frames)
        keep(("ours", n), o, "ours           N=%-6d %8.4f ms  entries/frame %6.2f  allocs/frame %g  peak %.1f MB" %
             (n, o["ms"], o["entries"], o["allocs"], o["mb"]))
        if not args.no_drawing and n in (1000, 5000, 20000):
            d = ours_drawing(args.build, n)
            keep(("drawing", n), d, "drawing        N=%-6d cpu part %.4f ms (%d draw calls); collect %s; a whole drawn"
                 " frame %.4f ms (collect %.4f)" % (n, d["cpu"], d["draws"], ", ".join(
                     "%s %.4f ms" % kv for kv in sorted(d["collect"].items())), d["whole"], d["whole_collect"]))
        e = engine_crowd("crowd_one_body", n, frames)
        keep(("one_body", n), e, "one body       N=%-6d %8.4f ms  entries/frame %6.2f" % (n, e["ms"], e["entries"]))
        if os.path.exists(os.path.join(args.web_build, "golden", "crowd_bench.js")) and n <= 20000:
            w = page_crowd(args.web_build, n)
            keep(("page", n), w, "page (node)    N=%-6d %8.4f ms  entries/frame %6.2f" % (n, w["ms"], w["entries"]))
        if not args.no_body_per_leader:
            e = engine_crowd("crowd", n, frames)
            keep(("per_leader", n), e, "body a leader  N=%-6d %8.4f ms  entries/frame %6.2f" % (n, e["ms"], e["entries"]))
    if not args.no_startup:
        s = ours_startup(args.build, args.startup_runs)
        keep(("ours_startup", 0), s, "ours start-up to the first level frame, headless: median %.1f ms" % s)
        w = ours_window_startup(args.build, args.startup_runs)
        if w is not None:
            keep(("ours_window", 0), w[0], "ours window game to its first drawn frame and out (Xvfb): median %.1f ms"
                 " (%s ms of it from the game's start to the frame drawn)" %
                 (w[0], "%.1f" % w[1] if w[1] is not None else "?"))
        s = engine_startup(args.startup_runs)
        keep(("engine_startup", 0), s, "engine empty scene start-to-exit: median %.1f ms" % s)

print("medians of %d rounds (load now %s); ratio = the engine's time / ours" % (args.rounds, load()))


def med(key, field=None):
    v = results.get(key)
    if not v:
        return None
    return statistics.median([x[field] for x in v] if field else v)


for n in args.n:
    ours = med(("ours", n), "ms")
    print("  N=%-6d ours %.4f ms (%.1f ns a leader), entries/frame %.2f, peak %.1f MB" %
          (n, ours, ours * 1e6 / n, med(("ours", n), "entries"), med(("ours", n), "mb")))
    full = med(("ours_2000", n), "ms")
    if full is not None:
        print("    ours over 2,000 frames: %.4f ms (%.1f ns a leader); the ratios below are over %d frames, as the"
              " engine ran" % (full, full * 1e6 / n, args.big_frames))
    drawing = results.get(("drawing", n))
    if drawing:
        cpu = statistics.median([d["cpu"] for d in drawing])
        rounds = [d["cpu"] / o["ms"] for d, o in zip(drawing, results[("ours", n)])]
        print("    drawing's CPU part (build and upload) %.4f ms: %.2fx the simulation frame (rounds %s)" %
              (cpu, cpu / ours, " ".join("%.2f" % r for r in rounds)))
        for case in sorted(drawing[0]["collect"]):
            c = statistics.median([d["collect"][case] for d in drawing])
            print("      with the scene's collect (%s) %.4f ms: %.2fx" % (case, cpu + c, (cpu + c) / ours))
        whole = statistics.median([d["whole"] for d in drawing])
        rounds = [d["whole"] / o["ms"] for d, o in zip(drawing, results[("ours", n)])]
        print("    a whole drawn frame of a walking crowd (collect, build, upload) %.4f ms: %.2fx (rounds %s)" %
              (whole, whole / ours, " ".join("%.2f" % r for r in rounds)))
    page = med(("page", n), "ms")
    if page is not None:
        print("    the page's build in node: %.4f ms, %.2fx native" % (page, page / ours))
    for key, name in (("one_body", "one body"), ("per_leader", "a body per leader")):
        theirs = med((key, n), "ms")
        if theirs is None:
            continue
        rounds = [t["ms"] / o["ms"] for t, o in zip(results[(key, n)], results[("ours", n)])]
        entries = med((key, n), "entries")
        print("    vs %-18s %9.4f ms  ratio %6.1fx (rounds %s)  entries/frame %.2f (ours %+.0f%%)" %
              (name, theirs, theirs / ours, " ".join("%.1f" % r for r in rounds), entries,
               (med(("ours", n), "entries") / entries - 1) * 100 if entries else 0))
if not args.no_startup:
    ours, theirs = med(("ours_startup", 0)), med(("engine_startup", 0))
    print("  start-up: ours %.1f ms (headless, to the first level frame), the engine's empty scene %.1f ms: %.1fx" %
          (ours, theirs, theirs / ours))
    window = med(("ours_window", 0))
    if window is not None:
        print("  the window game to its first drawn frame: %.1f ms (%.1fx the engine's empty scene)" % (window, theirs / window))
