#!/usr/bin/env python3
# Writes the first version of level files; running it again overwrites hand edits of its outputs.
import json, os
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
P=os.path.join(ROOT, 'assets/prefabs'); S=os.path.join(ROOT, 'assets/scenes')

def box(name, pos, scale, mat, rot=None, shadow=False, **kw):
    o = {"name": name, "position": pos, "scale": scale,
         "components": [{"type": "MeshRenderer", "fields": {"shape": kw.get("shape", "box"), "materials": [mat], "blobShadow": shadow}}]}
    if rot: o["rotation"] = {"euler": rot}
    return o

# The White House: the entrance volume in front, the door, and the office (far to the side, hidden).
office_at = [300, 0, 0]
house = {"id": "house", "name": "WhiteHouse", "children": [
    box("Body", [0, 3, 6], [16, 6, 8], "house", shadow=True),
    box("Roof", [0, 6.4, 6], [17, 0.8, 9], "roof"),
    box("Dome", [0, 7.2, 6], [4, 2, 4], "house", shape="sphere"),
    box("Porch", [0, 0.15, 1.4], [8, 0.3, 1.6], "stone"),
    *[box(f"Column{i}", [x, 2.7, 1.3], [0.6, 5, 0.6], "white", shape="cylinder") for i, x in enumerate([-3.5, -1.75, 1.75, 3.5])],
    box("Pediment", [0, 5.6, 1.4], [8.4, 0.8, 1.4], "house"),
    box("Doorway", [0, 1.4, 1.98], [1.8, 2.8, 0.1], "dark"),
    *[box(f"Window{i}", [x, 3.3, 1.96], [1.0, 1.4, 0.1], "glass") for i, x in enumerate([-6.3, -5, 5, 6.3])],
    box("Flag", [0, 9.2, 6], [0.08, 2.4, 0.08], "white"),
    box("FlagCloth", [0.55, 9.9, 6], [1.0, 0.6, 0.05], "red"),
    {"id": "entrance", "name": "Entrance", "position": [0, 0, -5],
     "components": [{"type": "BoxCollider", "fields": {"center": [0, 1, 0], "size": [9, 2, 1], "isTrigger": True}},
                    {"type": "WhiteHouse", "fields": {"doorPosition": "doorPos", "doorEnterspeed": 1.6, "doorLookSpeed": 0.3}}]},
    {"id": "doorPos", "name": "DoorPosition", "position": [0, 0.3, 2.2]},
    {"id": "door", "name": "Door", "position": [0, 0, 1.3],
     "components": [{"type": "BoxCollider", "fields": {"center": [0, 1, 0], "size": [1.6, 2, 0.6], "isTrigger": True}},
                    {"type": "WhiteHouseDoor", "fields": {"doorBreakFx": "doorFx", "doorHinge": "hinge", "cameraDarkPos": "darkPos",
                        "chairPosition": "chairPos", "chairParent": "chair", "whiteHouse": "entrance", "office": "office"}}]},
    {"id": "hinge", "name": "DoorHinge", "position": [-0.9, 0, 1.9],
     "components": [{"type": "SceneTween", "fields": {"id": "Open", "kind": 2, "to": [0, -110, 0], "duration": 0.5, "autoplay": False}}],
     "children": [box("DoorPanel", [0.9, 1.4, 0], [1.8, 2.8, 0.12], "wood")]},
    {"id": "doorFx", "name": "DoorBreakFx", "active": False, "position": [0, 1.2, 1.6],
     "components": [{"type": "ParticleEffectPlayer", "fields": {"effect": "doorBreak", "color": "#a0703f", "scale": 1.5}}]},
    {"id": "darkPos", "name": "CameraDarkPos", "position": [0, 1.6, 1.4]},
    {"id": "office", "name": "Office", "position": office_at, "children": [
        box("Floor", [0, -0.05, 0], [8, 0.1, 8], "wood"),
        box("BackWall", [0, 2, 4], [8, 4, 0.2], "house"),
        box("LeftWall", [-4, 2, 0], [0.2, 4, 8], "house"),
        box("RightWall", [4, 2, 0], [0.2, 4, 8], "house"),
        box("Rug", [0, 0.01, 0.5], [5, 0.02, 3.5], "blue", shape="cylinder"),
        box("Desk", [0, 0.45, 2.2], [3, 0.9, 1.2], "wood"),
        box("FlagL", [-2.6, 1.5, 3.4], [0.5, 3, 0.05], "red"),
        box("FlagR", [2.6, 1.5, 3.4], [0.5, 3, 0.05], "blue"),
        box("Window", [0, 2.6, 3.88], [2.4, 1.6, 0.05], "glass"),
        {"id": "chair", "name": "Chair", "position": [0, 0, 3.1], "rotation": {"euler": [0, 180, 0]}, "children": [
            box("Seat", [0, 0.4, 0], [0.9, 0.1, 0.9], "dark"),
            box("Back", [0, 1.0, -0.45], [0.9, 1.2, 0.1], "dark")]},
        {"id": "chairPos", "name": "ChairPosition", "position": [0, 0, 3.1]},
        {"name": "OfficeCamera", "tag": "MainCamera", "position": [0, 2.6, -3.2], "rotation": {"euler": [18, 0, 0]},
         "components": [{"type": "Camera", "fields": {"fieldOfView": 60}},
                        {"type": "MatchWidth", "fields": {"horizontalFoV": 62, "is3DCamera": True}}]},
        {"name": "Confetti", "position": [0, 3, 2],
         "components": [{"type": "ParticleEffectPlayer", "fields": {"effect": "confetti", "scale": 2, "loop": True}}]}]}]}
json.dump({"object": house}, open(f'{P}/whitehouse.json', 'w'), indent=1)

def crowd(cid, x, z, fan=True):
    return {"prefab": "crowd_fan" if fan else "crowd_nonfan", "id": cid, "position": [x, 0, z]}

def obstacle(oid, x, z, width, depth=0.6, height=1.0):
    return {"prefab": "obstacle", "id": oid, "position": [x, 0, z], "scale": [width, height, depth]}

def rival(gid, z, count, podium=False):
    spots = []
    per_row = 4
    for i in range(count):
        row, col = divmod(i, per_row)
        n = min(per_row, count - row * per_row)
        spots.append([(col - (n - 1) / 2) * 1.1, 0, row * 1.0])
    kids = [{"prefab": "rival_leader", "id": f"{gid}r{i}", "position": p, "rotation": {"euler": [0, 180, 0]},
             "components": [{"type": "TheLeader", "fields": {"skinID": 3 + i % 3}}]} for i, p in enumerate(spots)]
    return [{"id": f"{gid}holder", "name": f"{gid}Holder", "position": [0, 0, z], "children": kids},
            {"id": f"{gid}range", "name": f"{gid}Range", "position": [0, 0, z - 7],
             "components": [{"type": "BoxCollider", "fields": {"center": [0, 1, 0], "size": [9, 2, 1], "isTrigger": True}},
                            {"type": "OpponentRange", "fields": {"allCharacters": f"{gid}holder"}}]}]

def ui():
    buttons = []
    for k in range(6):
        x = (k - 2.5) * 78
        buttons.append({"id": f"skin{k}", "name": f"SkinButton{k}",
            "components": [
              {"type": "Image", "fields": {"anchor": [0.5, 0.5], "offset": [x, 0], "size": [68, 68], "cornerRadius": 16, "dropShadow": True}},
              {"type": "Button", "fields": {"anchor": [0.5, 0.5], "offset": [x, 0], "size": [68, 68],
                  "onClick": [{"target": f"skin{k}", "component": "CharacterSelectUiButton", "call": "onPressing", "args": []}]}},
              {"type": "CharacterSelectUiButton", "fields": {"id": k, "selectedColor": "#ffd23f", "bgImage": f"skin{k}"}}],
            "children": [{"name": "Swatch", "components": [{"type": "Image", "fields": {"size": [44, 44], "sprite": "circle",
                "color": ["#2e85fa", "#ff8c1f", "#ff66b3", "#40cc66", "#8c4df2", "#ffdb2e"][k]}}]}]})
    return {"id": "levelUi", "name": "LevelUi",
        "components": [{"type": "Canvas", "fields": {"referenceWidth": 540, "sortOrder": 1}}],
        "children": [
          {"id": "progress", "name": "ProgressBar",
           "components": [{"type": "Slider", "fields": {"anchor": [0.5, 0], "offset": [0, 128], "size": [320, 20], "handle": False,
                                                        "fillColor": "#ffd23f", "trackColor": "#00000055"}},
                          {"type": "LevelProgressManager", "fields": {"slider": "progress"}}]},
          {"id": "skinPanel", "name": "SkinChoice",
           "components": [{"type": "Widget", "fields": {"anchor": [0.5, 1], "offset": [0, -210], "size": [500, 90]}},
                          {"type": "SkinChoicePanel"}],
           "children": [{"name": "Caption", "components": [{"type": "Text", "fields": {"offset": [0, -70], "size": [400, 40],
                              "text": "CHOOSE YOUR LEADER", "fontSize": 24, "color": "#ffffffdd"}}]}] + buttons}]}

def level(number, length, leaders, items, env=None):
    lead = [{"prefab": "leader", "id": f"p{i}", "position": [x, 0, 0]} for i, x in enumerate(leaders)]
    objs = [
      {"id": "level", "name": f"Level{number}", "components": [{"type": "PlayFromAnyScene"},
          {"type": "SceneEnvironment", "fields": env or {}}]},
      box("Road", [0, -0.04, length / 2 - 10], [8.6, 0.1, length + 30], "road"),
      box("KerbL", [-4.45, 0.05, length / 2 - 10], [0.3, 0.2, length + 30], "white"),
      box("KerbR", [4.45, 0.05, length / 2 - 10], [0.3, 0.2, length + 30], "white"),
      {"id": "group", "name": "Group", "tag": "Player",
       "components": [
         {"type": "Rigidbody", "fields": {"isKinematic": True, "useGravity": False}},
         {"type": "SwerveInputSystem"},
         {"type": "CalculateCrowdPosition", "fields": {"allcharactersHolder": "holder", "roadWidth": 4, "margin": 0.5}},
         {"type": "PlayerMovement", "fields": {"calculateCrowdPosition": "group", "dragSpeed": 1.8, "walkSpeed": 7,
                                                "rb": "group", "allCharacters": "holder"}},
         {"type": "CrowdFormation", "fields": {"leaderTemplate": "template", "leadersHolder": "holder"}},
         {"type": "PlayerFightSystem", "fields": {"allCharacters": "holder"}}],
       "children": [{"id": "holder", "name": "AllCharacters", "children": lead}]},
      {"prefab": "leader", "id": "template", "name": "LeaderTemplate", "active": False, "position": [0, -20, 0]},
      {"id": "marker", "name": "CameraTarget", "components": [{"type": "CameraTarget", "fields": {"AllCharacters": "holder"}}]},
      {"id": "rig", "name": "CameraRig", "position": [0, 8.5, -8.5], "rotation": {"euler": [36, 0, 0]},
       "components": [{"type": "FollowCamera", "fields": {"follow": "marker", "offset": [0, 8.5, -8.5], "damping": 0.12}},
                      {"type": "CameraConfiner", "fields": {"min": [-2.5, -100, -100], "max": [2.5, 100, 10000]}}]},
      {"name": "MainCamera", "tag": "MainCamera", "position": [0, 8.5, -8.5], "rotation": {"euler": [36, 0, 0]},
       "components": [{"type": "Camera", "fields": {"fieldOfView": 60}},
                      {"type": "MatchWidth", "fields": {"horizontalFoV": 58, "is3DCamera": True}}]},
      {"id": "preview", "name": "SkinPreview", "position": [0, 0, 3.2], "rotation": {"euler": [0, 180, 0]}, "scale": [1.5, 1.5, 1.5],
       "components": [{"type": "UILeaderSkinSwap", "fields": {"root": "preview"}}, {"type": "SkinChoicePanel"}],
       "children": [{"name": f"Preview{k}", "active": k == 0,
                     "components": [{"type": "Animator", "fields": {"initialState": "Victory"}},
                                    {"type": "CharacterRenderer", "fields": {"look": "leader", "skin": k}}]} for k in range(6)]},
      {"prefab": "whitehouse", "id": "wh", "position": [0, 0, length]},
      ui()]
    objs += items
    json.dump({"objects": objs}, open(f'{S}/level{number:02d}.json', 'w'), indent=1)

# 1. Grow: fans in lanes to steer into, one non-fan to avoid.
level(1, 160, [0], [
    crowd("f1", 0, 18), crowd("f2", 1.6, 32), crowd("f3", -1.6, 46), crowd("n1", -2.8, 14, fan=False),
    crowd("f4", 2.4, 62), crowd("f5", -0.8, 78), crowd("n2", 2.6, 92, fan=False), crowd("f6", -2.2, 96),
    crowd("f7", 0.8, 112), crowd("f8", 2.2, 126), crowd("f9", -1.5, 136)])

# 3. Fight: obstacles with gaps, a podium, then a rival group of four.
level(3, 200, [0], [
    crowd("f1", 0, 16), crowd("f2", -1.6, 28), crowd("f3", 1.6, 40),
    obstacle("o1", -2.2, 52, 3.6), crowd("f4", 2.4, 60),
    crowd("n1", 0.6, 70, fan=False), crowd("f5", -2.4, 74), crowd("f6", 2.0, 84),
    obstacle("o2", 2.2, 96, 3.6), crowd("f7", -1.8, 104), crowd("f8", 0.2, 114),
    {"prefab": "podium", "id": "pod", "position": [-2.6, 0, 124]},
    crowd("f9", 1.8, 128), crowd("n2", -1.4, 138, fan=False), crowd("f10", 1.0, 146),
    *rival("a", 166, 4)], env={"sky": "#7cc6ff", "ground": "#79c46b"})

# 5. Gauntlet: two rival groups, non-fans among the fans, obstacles that split the group.
level(5, 240, [0, 0.7], [
    crowd("f1", 0, 16), crowd("f2", 1.6, 26), crowd("n1", -1.6, 26, fan=False),
    crowd("f3", -1.6, 38), crowd("n2", 1.6, 40, fan=False), crowd("f4", 0.2, 50),
    obstacle("o1", 0, 62, 2.4), crowd("f5", -2.6, 70), crowd("f6", 2.6, 70),
    *rival("a", 90, 3),
    crowd("f7", 0, 104), crowd("n3", 2.4, 112, fan=False), crowd("f8", -2.0, 116), crowd("f9", 1.0, 126),
    obstacle("o2", -2.4, 138, 3.2), obstacle("o3", 2.4, 138, 3.2), crowd("f10", 0, 148),
    crowd("n4", -1.2, 158, fan=False), crowd("f11", 1.6, 160), crowd("f12", -2.2, 170), crowd("f13", 0.6, 180),
    *rival("b", 206, 5)], env={"sky": "#ffb37c", "fog": "#ffe0c2", "ground": "#c9b27a"})
