#!/usr/bin/env python3
# Writes the first version of level files; running it again overwrites hand edits of its outputs.
import json, sys, os
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
D=os.path.join(ROOT, 'tests/levels')
K = 1.8 * (1/60) * 1.0   # group units per pointer pixel: dragSpeed x one frame's movement x 0.02 s x 50 steps/s
def script(name, steers, press=40, y=700, end_frames=None):
    ev = [{"frame": press, "pointer": "down", "x": 270, "y": y}]
    px, gx = 270.0, 0.0
    for z, tx in steers:
        f0 = int(press + z / 7 * 60)
        dx = (tx - gx) / K
        n = 18
        for i in range(1, n + 1):
            ev.append({"frame": f0 + i, "pointer": "move", "x": round(px + dx * i / n, 1), "y": y})
        px += dx; gx = tx
    if end_frames: ev.append({"frame": end_frames, "pointer": "up", "x": px, "y": y})
    json.dump(ev, open(f'{D}/{name}', 'w'), indent=0)

# level01: collect in lanes; lose: straight into the first non-fan on the left.
script('level01.win.json', [(24, 1.4), (38, -1.4), (54, 2.0), (70, -0.8), (86, -1.8), (104, 0.8), (118, 1.8), (130, -1.2)])
script('level01.lose.json', [(2, -2.8)])
# level03: the fans on both sides, through the gaps, enough to outnumber the rival four.
script('level03.win.json', [(20, -1.4), (33, 1.4), (44, 1.6), (56, 2.2), (66, -2.0), (78, 1.8), (90, -1.6), (108, 0.2), (120, 1.6), (140, 0.8)])
script('level03.lose.json', [])
# level05
script('level05.win.json', [(20, 1.4), (31, -1.4), (43, 0.2), (52, 2.5), (94, 0.0), (108, -1.8), (120, 0.9), (131, 0.0), (151, 1.5), (164, -2.0), (174, 0.6)])
script('level05.lose.json', [(20, -1.6)])
