#!/usr/bin/env python3
# Writes the first version of level files; running it again overwrites hand edits of its outputs.
import json, os
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
def drag(f0, dx, frames=20, x0=270, y=700):
    ev = [{"frame": f0, "pointer": "down", "x": x0, "y": y}]
    for i in range(1, frames + 1):
        ev.append({"frame": f0 + i, "pointer": "move", "x": round(x0 + dx * i / frames, 2), "y": y})
    ev.append({"frame": f0 + frames + 1, "pointer": "up", "x": x0 + dx, "y": y})
    return ev
def script(path, drags, clicks):
    ev = [{"frame": 40, "click": "LevelUi/StartControl"}]
    for d in drags: ev += drag(*d)
    for f, p in clicks: ev.append({"frame": f, "click": p})
    ev.sort(key=lambda e: e["frame"])
    with open(path, 'w') as f:
        f.write("[\n" + ",\n".join("  " + json.dumps(e) for e in ev) + "\n]\n")
T = os.path.join(ROOT, 'tests/levels') + '/'
# level02: good pickups right, left, right, left; back to the centre for the diamonds.
script(T + 'level02.win.json', [(100, 75), (290, -150), (480, 150), (670, -150), (850, 75)], [(1500, "commonLevel/WinPanel/NextButton")])
script(T + 'level02.lose.json', [(100, -75)], [(300, "commonLevel/DeathPanel/RetryButton")])
script(T + 'level04.win.json', [(100, 75), (415, -150), (695, -35), (870, 110)], [(1500, "commonLevel/WinPanel/NextButton")])
script(T + 'level04.lose.json', [(100, -70)], [(300, "commonLevel/DeathPanel/RetryButton")])
script(T + 'level06.win.json', [], [(1560, "commonLevel/WinPanel/NextButton")])
script(T + 'level06.short.json', [(460, 75), (617, -75)], [(1560, "commonLevel/WinPanel/NextButton")])
script(T + 'level06.lose.json', [(200, -75)], [(400, "commonLevel/DeathPanel/RetryButton")])
