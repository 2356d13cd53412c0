# Generates the meter levels' scene files and shared prefabs; the roads come from roadtool.
import json, math, subprocess, sys, os
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ROADTOOL = os.environ.get('ROADTOOL', ROOT + '/build/roadtool')

def dense(level):
    out = subprocess.run([ROADTOOL, 'sample', f'{ROOT}/assets/roads/{level}.road.json', '--even'], capture_output=True, text=True, check=True)
    pts = json.loads(out.stdout)['points']
    res, s, prev = [], 0.0, None
    for p in pts:
        pos = p['position']
        if prev: s += math.dist(prev, pos)
        x, y, z, w = p['rotation']
        # local right (1,0,0) rotated; forward (0,0,1)
        right = [1 - 2*(y*y + z*z), 2*(x*y + w*z), 2*(x*z - w*y)]
        fwd = [2*(x*z + w*y), 2*(y*z - w*x), 1 - 2*(x*x + y*y)]
        res.append((s, pos, right, fwd, p['rotation']))
        prev = pos
    return res

def at(road, s, lateral=0.0, up=0.0):
    for i in range(1, len(road)):
        if road[i][0] >= s: break
    a, b = road[i-1], road[i]
    t = 0 if b[0] == a[0] else (s - a[0]) / (b[0] - a[0])
    pos = [a[1][k] + (b[1][k] - a[1][k]) * t + a[2][k] * lateral for k in range(3)]
    pos[1] += up
    yaw = math.degrees(math.atan2(a[3][0], a[3][2]))
    return [round(v, 3) for v in pos], {"euler": [0, round(yaw, 2), 0]}

def obj(id, name, comps=None, children=None, **kw):
    o = {"id": id, "name": name}
    o.update(kw)
    if comps: o["components"] = comps
    if children: o["children"] = children
    return o

def c(type, **fields):
    return {"type": type, "fields": fields} if fields else {"type": type}

def write(path, data):
    with open(path, 'w') as f:
        json.dump(data, f, indent=1)
        f.write('\n')

# ---- prefabs ----
P = ROOT + '/assets/prefabs/'
def pickup(name, positive, color):
    return {"object": obj("pickup", name,
        [c("BoxCollider", center=[0, 1, 0], size=[1.6, 2, 1.2], isTrigger=True),
         c("CollectableItem", positive=positive, amount=30, visualsToHide="model", collectFx="fx")],
        [obj("model", "Model", [c("SceneTween", id="Bob", kind=0, to=[0, 0.25, 0], duration=0.8, relative=True, autoplay=True)],
             [obj("phone", "Phone", [c("MeshRenderer", shape="box", color=color, blobShadow=True, shadowRadius=0.6)],
                  position=[0, 1.1, 0], scale=[0.7, 1.2, 0.18]),
              obj("screen", "Screen", [c("MeshRenderer", shape="box", color="#e8f6ff")], position=[0, 1.15, -0.1], scale=[0.56, 0.9, 0.02])]),
         obj("ring", "Ring", [c("SpriteRenderer", color=color, shape="ring", size=[1.8, 1.8])], position=[0, 0.03, 0]),
         obj("fx", "CollectFx", [c("ParticleEffectPlayer", effect="collect", color=color)], active=False, position=[0, 1, 0])])}
write(P + 'pickup_good.json', pickup("PickupGood", True, "#38d86b"))
write(P + 'pickup_bad.json', pickup("PickupBad", False, "#ff4b4b"))
write(P + 'water_tile.json', {"object": obj("water", "WaterTile",
    [c("BoxCollider", center=[0, 0.5, 0], size=[2.6, 1, 2.6], isTrigger=True),
     c("WaterTile", positive=False, amount=10, collectFx="fx")],
    [obj("surface", "Surface", [c("MeshRenderer", shape="box", materials=["water"])], position=[0, 0.02, 0], scale=[2.6, 0.04, 2.6]),
     obj("fx", "Splash", [c("ParticleEffectPlayer", effect="collect", color="#5ab8ff")], active=False, position=[0, 0.5, 0])])})
write(P + 'wall.json', {"object": obj("wall", "Wall",
    [c("BoxCollider", center=[0, 0.9, 0], size=[2.6, 1.8, 0.6])],
    [obj("block", "Block", [c("MeshRenderer", shape="box", materials=["wall"], blobShadow=True, shadowRadius=1.3)], position=[0, 0.9, 0], scale=[2.6, 1.8, 0.6]),
     obj("stripe", "Stripe", [c("MeshRenderer", shape="box", materials=["white"])], position=[0, 1.5, -0.31], scale=[2.62, 0.25, 0.02])],
    tag="walls")})
write(P + 'diamond.json', {"object": obj("diamond", "Diamond",
    [c("SphereCollider", center=[0, 1, 0], radius=0.6, isTrigger=True), c("EndingDiamond", fxToSpawn="fx")],
    [obj("gem", "Gem", [c("MeshRenderer", shape="diamond", color="#5ee3ff", blobShadow=True, shadowRadius=0.4),
                         c("SceneTween", id="Spin", kind=2, to=[0, 360, 0], duration=2, relative=True)], position=[0, 1, 0], scale=[0.7, 0.7, 0.7]),
     obj("fx", "Sparkle", [c("ParticleEffectPlayer", effect="collect", color="#8ff0ff")], active=False, position=[0, 1, 0])])})
write(P + 'green.json', {"object": obj("green", "Green",
    [c("SphereCollider", center=[0, 1, 0], radius=0.55, isTrigger=True), c("Collectible", rotSpeed=120)],
    [obj("leaf", "Leaf", [c("MeshRenderer", shape="sphere", materials=["green"], blobShadow=True, shadowRadius=0.35)], position=[0, 1, 0], scale=[0.55, 0.55, 0.55]),
     obj("stem", "Stem", [c("MeshRenderer", shape="box", color="#2a8f3e")], position=[0, 1.35, 0], scale=[0.08, 0.3, 0.08])])})
write(P + 'stair_step.json', {"object": obj("step", "StairStep",
    [c("BoxCollider", center=[0, 0.1, 0], size=[6, 0.2, 2.4]),
     c("TheEndingStair", amount=1, stepLabel="label", meshRend="slab", collectedColor="step_collected",
       allFormations=["flagsA", "flagsB"], allConfettis=["confettiL", "confettiR"])],
    [obj("slab", "Slab", [c("MeshRenderer", shape="box", materials=["step"])], position=[0, 0.05, 0], scale=[6, 0.1, 2.3]),
     obj("label", "Label", [c("WorldText", text="X1", height=0.9, color="#ffffff")], position=[0, 0.12, 0], rotation={"euler": [90, 0, 0]}),
     obj("flagsA", "FlagsA", [], [obj("pl", "PoleL", [c("MeshRenderer", shape="cylinder", materials=["gold"])], position=[-3.4, 0.9, 0], scale=[0.15, 1.8, 0.15]),
                                  obj("pr", "PoleR", [c("MeshRenderer", shape="cylinder", materials=["gold"])], position=[3.4, 0.9, 0], scale=[0.15, 1.8, 0.15])], active=False),
     obj("flagsB", "FlagsB", [], [obj("bl", "BallL", [c("MeshRenderer", shape="sphere", materials=["pink"])], position=[-3.4, 0.5, 0], scale=[0.7, 0.7, 0.7]),
                                  obj("br", "BallR", [c("MeshRenderer", shape="sphere", materials=["purple"])], position=[3.4, 0.5, 0], scale=[0.7, 0.7, 0.7])], active=False),
     obj("confettiL", "ConfettiL", [c("ParticleEffectPlayer", effect="confetti")], active=False, position=[-2.5, 0.5, 0]),
     obj("confettiR", "ConfettiR", [c("ParticleEffectPlayer", effect="confetti")], active=False, position=[2.5, 0.5, 0])])})
write(P + 'stair_zone.json', {"object": obj("zone", "StairZone",
    [c("BoxCollider", center=[0, 1, 0], size=[6, 2, 0.3], isTrigger=True), c("EndOfStair", amount=100)])})
def look(i):
    return obj(f"look{i}", f"Look{i}", [c("CharacterRenderer", look="meter", skin=i), c("Animator", initialState="Idle"),
                                        c("SceneTween", id="Scale", kind=1, to=[1, 1, 1], duration=0.3, autoplay=False)],
               active=(i == 0), scale=[0.01, 0.01, 0.01] if False else None)
def runner_prefab():
    looks = []
    for i in range(3):
        o = obj(f"look{i}", f"Look{i}", [c("CharacterRenderer", look="meter", skin=i), c("Animator", initialState="Idle"),
                                         c("SceneTween", id="Scale", kind=1, to=[1, 1, 1], duration=0.35, autoplay=False)])
        if i: o["active"] = False
        looks.append(o)
    return {"object": obj("runner", "Runner", [c("TraverseSpline", traversalSpeed=7, sweepDist=1)], [
        obj("mover", "Mover", [c("SideMover", lateralSpeed=0.02, roadEdgeMargin=0.5, sweepDist=0.5),
                               c("PlayerState", rb="character", allAnimators=["look0", "look1", "look2"], allCharacters=["look0", "look1", "look2"],
                                 red="#ef4444", yellow="#facc15", green="#22c55e")],
            [obj("character", "Character", [c("Rigidbody", isKinematic=True, useGravity=False),
                                            c("CapsuleCollider", center=[0, 0.9, 0], radius=0.4, height=1.8)], looks, tag="Player")]),
        obj("camera", "Camera", [c("Camera", fieldOfView=60)], tag="MainCamera", position=[0, 7, -8.5], rotation={"euler": [28, 0, 0]})])}

# ---- levels ----
def ui(level, extra, start_calls=()):
    slider = obj("meter", "Meter", [c("Slider", anchor=[0.5, 0], offset=[0, 150], size=[320, 34], minValue=0, maxValue=100, value=10,
                                      trackColor="#00000055", fillColor="#ef4444", handle=False, fillImage="meterFill")],
                 [obj("meterFill", "Fill", [c("Image", anchor=[0, 0.5], offset=[-30, 0], size=[40, 40], sprite="circle", color="#ef4444")]),
                  obj("meterLabel", "Label", [c("Text", anchor=[0.5, 0.5], offset=[0, 42], size=[300, 44], text="OutDated", fontSize=30)])])
    start = obj("startControl", "StartControl", [c("Image", size=[0, 0], color="#00000000"),
        c("Button", size=[0, 0], onClick=[{"target": "mover", "component": "PlayerState", "call": "onStartingPlaying", "args": []},
                                          {"target": "startControl", "component": "StartControl", "call": "startTheRun", "args": []}] + list(start_calls)),
        c("StartControl")],
        [obj("startHint", "Hint", [c("Text", anchor=[0.5, 0.62], size=[500, 60], text="TAP TO RUN", fontSize=44, color="#ffe066")])])
    return obj("levelUi", "LevelUi", [c("Canvas", referenceWidth=540, sortOrder=1)], [slider] + extra + [start])

def level(name, number, pairs, water, walls, steps, diamonds, step_diamonds=(), extras_world=(), extras_ui=(), greens=(), student=False, before_runner=(), stair_end=3, zones_only_last=False, start_calls=(), gates=()):
    road = dense(name)
    length = road[-1][0]
    objs = [obj("level", f"Level{number}", [c("PlayFromAnyScene"), c("SceneEnvironment", sky="#7cc8ff", fog="#dff1ff", ground="#8fd694")])]
    objs += list(before_runner)
    objs.append(obj("input", "Input", [c("SwerveInputSystem")]))
    objs.append(obj("road", "Road", [c("MeshDataHolder"), c("MeshRenderer", shape="", materials=["road"])]))
    runner = runner_prefab()["object"]
    runner["components"][0]["fields"]["road"] = "road"
    mover = runner["children"][0]
    mover["components"][0]["fields"]["swerveInputSystem"] = "input"
    mover["components"][1]["fields"].update({"slider": "meter", "typeOfPhone": "meterLabel", "fillImage": "meterFill"})
    objs.append(runner)
    items = []
    k = 0
    for s, goodSide in pairs:
        for side, prefab in ((goodSide, "pickup_good"), (-goodSide, "pickup_bad")):
            p, r = at(road, s, 1.5 * side)
            items.append({"prefab": prefab, "id": f"pick{k}", "position": p, "rotation": r}); k += 1
    for i, (s, lat) in enumerate(water):
        p, r = at(road, s, lat)
        items.append({"prefab": "water_tile", "id": f"water{i}", "position": p, "rotation": r})
    for i, (s, lat) in enumerate(walls):
        p, r = at(road, s, lat)
        items.append({"prefab": "wall", "id": f"wall{i}", "position": p, "rotation": r})
    for i, (s, lat) in enumerate(greens):
        p, r = at(road, s, lat)
        items.append({"prefab": "green", "id": f"green{i}", "position": p, "rotation": r})
    for i, (s, lat) in enumerate(diamonds):
        p, r = at(road, s, lat)
        items.append({"prefab": "diamond", "id": f"diamond{i}", "position": p, "rotation": r})
    # The stair: steps X1..Xn on the road's last straight, each with its zone at the far edge.
    stairStart = length - 2.4 * len(steps) - stair_end
    for i, (mult, threshold) in enumerate(steps):
        s = stairStart + 2.4 * i + 1.2
        p, r = at(road, s)
        items.append({"prefab": "stair_step", "id": f"step{i+1}", "position": p, "rotation": r,
                      "components": [c("TheEndingStair", amount=mult)]})
        if i + 1 in step_diamonds:
            pd, rd = at(road, s)
            items.append({"prefab": "diamond", "id": f"stepDiamond{i+1}", "position": pd, "rotation": rd})
        if zones_only_last and i < len(steps) - 1: continue
        pz, rz = at(road, length + 0.56 if zones_only_last else s + 0.9)
        items.append({"prefab": "stair_zone", "id": f"zone{i+1}", "position": pz, "rotation": rz,
                      "components": [c("EndOfStair", amount=threshold)]})
    p, r = at(road, stairStart - 0.5)
    items.append(obj("ending", "Ending", [c("TheEnding", endingLine="ending")], position=p, rotation=r))
    for i, (sp, calls) in enumerate(gates):
        p, r = at(road, sp)
        items.append(obj(f"gate{i}", f"Gate{i}", [c("BoxCollider", center=[0, 1, 0], size=[6, 2, 0.4], isTrigger=True),
                                                   c("RunnerTriggerEvent", onRunnerEnter=calls)],
                         [obj(f"gateArch{i}", "Arch", [c("MeshRenderer", shape="box", materials=["blue"])], position=[0, 2.6, 0], scale=[6.4, 0.25, 0.25]),
                          obj(f"gatePostL{i}", "PostL", [c("MeshRenderer", shape="box", materials=["blue"])], position=[-3.2, 1.3, 0], scale=[0.25, 2.6, 0.25]),
                          obj(f"gatePostR{i}", "PostR", [c("MeshRenderer", shape="box", materials=["blue"])], position=[3.2, 1.3, 0], scale=[0.25, 2.6, 0.25])],
                         position=p, rotation=r))
    objs.append(obj("track", "Track", [], items))
    objs += list(extras_world)
    uiExtra = list(extras_ui)
    if student:
        uiExtra.append(obj("grade", "Grade", [c("Text", anchor=[0.5, 0], offset=[200, 150], size=[80, 60], text="E+", fontSize=44),
                                               c("AcadmicGrades", isStudent=True, bestColor="#22c55e", normalColor="#ffffff", badColor="#ef4444",
                                                 slider="meter", green="", orange="", filler="meterFill", gradeText="grade")]))
    objs.append(ui(name, uiExtra, start_calls))
    scene = {"objects": objs}
    # PlayerState's UI references, set on the runner instance.
    path = f'{ROOT}/assets/scenes/{name}.json'
    write(path, scene)
    subprocess.run([ROADTOOL, 'build', f'{ROOT}/assets/roads/{name}.road.json', '--scene', path, '--object', 'road'], check=True)
    return length

five = [(1, 20), (2, 40), (3, 60), (4, 80), (5, 100)]
ten = [(i, 10 * i) for i in range(1, 11)]

L = level('level02', 2, pairs=[(20, 1), (40, -1), (62, 1), (84, -1)], water=[], walls=[], steps=five,
          diamonds=[(104 + 2 * i, 0) for i in range(5)] + [(106, -2), (110, 2)], step_diamonds=[5])
print('level02', L)

L = level('level04', 4, pairs=[(22, 1), (70, -1)], water=[(40, -1.4), (48, 1.4), (90, 0)], walls=[(32, -1.6), (56, 1.6), (80, 0)],
          steps=ten, diamonds=[(100 + 2 * i, 0) for i in range(4)], step_diamonds=list(range(1, 11)), student=True, stair_end=2)
print('level04', L)
def call(target, comp, op, *args): return {"target": target, "component": comp, "call": op, "args": list(args)}
take = call("moves", "MovesUiManager", "decreaseTheMoves")
L = level('level06', 6, pairs=[(30, 1)], water=[], walls=[], steps=five, diamonds=[(118 + 1.5 * i, 0) for i in range(4)], step_diamonds=[5],
          greens=[(8 + 3.5 * i, 0) for i in range(35)] + [(57 + 2.5 * i, 1.5) for i in range(3)],
          zones_only_last=True, stair_end=1.5,
          start_calls=[call("moves", "MovesUiManager", "increaseTheMovesCount", 4)],
          gates=[(20, [take]), (35, [take]), (50, [take, call("danger", "DangerEffect", "startingTheEffect", 4.0)]),
                 (62, [call("moves", "MovesUiManager", "increaseTheMovesCount", 4)]), (80, [take]), (100, [take])],
          before_runner=[obj("banner", "GreensBanner", [c("WorldText", text="", height=0.8, color="#ffffff", billboard=True), c("WinLoseCondition")], position=[0, 4, 0]),
                         obj("moves", "Moves", [c("MovesUiManager", movesText="movesLabel")])],
          extras_ui=[obj("greens", "GreensLabel", [c("Text", anchor=[0.5, 0], offset=[0, 250], size=[200, 50], text="0/35", fontSize=36, color="#6ee787"), c("GreensCounter")]),
                     obj("movesLabel", "MovesLabel", [c("Text", anchor=[0, 0], offset=[80, 70], size=[140, 44], text="MOVES", fontSize=26)]),
                     obj("danger", "DangerOverlay", [c("Image", size=[0, 0], color="#ff000055"), c("DangerEffect", textOutOFMoves="outOfMoves")]),
                     obj("outOfMoves", "OutOfMoves", [c("Text", anchor=[0.5, 0.4], size=[500, 80], text="NO MOVES LEFT!", fontSize=48, color="#ff6b6b")], active=False)])
print('level06', L)
