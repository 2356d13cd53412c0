#!/usr/bin/env python3
# Writes the first version of level files; running it again overwrites hand edits of its outputs.
import json, os
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
P=os.path.join(ROOT, 'assets/prefabs')
def w(name, obj):
    json.dump({"object": obj}, open(f'{P}/{name}.json','w'), indent=1)

def skins(opponent):
    return [{"name": f"Skin{k}", "active": k == 0,
             "components": [{"type": "CharacterRenderer", "fields": {"look": "leader", "skin": k}}]} for k in range(6)]

def leader(opponent, skin):
    return {"id": "leader", "name": "Leader",
        "components": [
          {"type": "Animator", "fields": {"initialState": "Idle", "switches": ["Walking:Idle:Walking"]}},
          {"type": "IkReach"},
          {"type": "SphereCollider", "fields": {"center": [0, 0.6, 0], "radius": 0.32, "isTrigger": True}},
          {"type": "TheLeader", "fields": {"skinID": skin, "isOpponent": opponent, "chaseSpeed": 7,
              "explodeFx": "fx", "ikSolver": "leader", "allSkins": "skins", "myAnimator": "leader",
              "canHoldBanner": False}}],
        "children": [
          {"id": "skins", "name": "Skins", "children": skins(opponent)},
          {"id": "fx", "name": "ExplodeFx", "active": False, "position": [0, 0.7, 0],
           "components": [{"type": "ParticleEffectPlayer", "fields": {"effect": "deathBurst",
                                                                      "color": "#ff5050" if opponent else "#50a0ff"}}]}]}

w('leader', leader(False, 0))
w('rival_leader', leader(True, 3))

def crowd(fan):
    look = "fan" if fan else "crowd"
    spots = [[-0.4, 0, 0.15], [0.4, 0, 0.15], [0, 0, -0.35]]
    models = [{"id": f"m{m}", "name": f"Model{m}", "active": m == 0, "rotation": {"euler": [0, 180, 0]},
               "components": [{"type": "Animator", "fields": {"initialState": "Yes" if fan else "No"}}],
               "children": [{"name": f"Person{i}", "position": pos, "scale": [0.85, 0.85, 0.85],
                             "components": [{"type": "CharacterRenderer", "fields": {"look": look, "skin": (i + m) % 3}}]}
                            for i, pos in enumerate(spots)]}
              for m in range(2)]
    return {"id": "crowd", "name": "FanCrowd" if fan else "NonFanCrowd",
        "components": [
          {"type": "BoxCollider", "fields": {"center": [0, 0.8, 0], "size": [1.4, 1.6, 1.2], "isTrigger": True}},
          {"type": "TheCrowd", "fields": {"isFan": fan, "CharacterssHolder": "models",
              "allAnimator": ["m0", "m1"],
              "emojis": ["fanEmoji", "angryEmoji"], "collectedSFX": "joinFx", "spriteRenderer": "marker",
              "allColors": ["#3ddc84", "#ff4d4d"]}}],
        "children": [
          {"id": "models", "name": "Models", "children": models},
          {"id": "marker", "name": "Marker", "position": [0, 0.03, 0],
           "components": [{"type": "SpriteRenderer", "fields": {"shape": "ring", "size": [2.2, 2.2]}}]},
          {"id": "fanEmoji", "name": "FanEmoji", "position": [0, 2.2, 0],
           "components": [{"type": "WorldText", "fields": {"text": "+1", "height": 0.7, "color": "#3ddc84", "billboard": True}}]},
          {"id": "angryEmoji", "name": "AngryEmoji", "position": [0, 2.2, 0],
           "components": [{"type": "WorldText", "fields": {"text": "X", "height": 0.8, "color": "#ff4d4d", "billboard": True}}]},
          {"id": "joinFx", "name": "JoinFx", "active": False, "position": [0, 0.8, 0],
           "components": [{"type": "ParticleEffectPlayer", "fields": {"effect": "join", "color": "#3ddc84"}}]}]}

w('crowd_fan', crowd(True))
w('crowd_nonfan', crowd(False))

w('obstacle', {"id": "obstacle", "name": "Obstacle",
   "components": [
     {"type": "BoxCollider", "fields": {"center": [0, 0.5, 0], "size": [1, 1, 1], "isTrigger": True}},
     {"type": "KillerObstacle"}],
   "children": [
     {"name": "Body", "position": [0, 0.5, 0], "components": [{"type": "MeshRenderer", "fields": {"shape": "box", "materials": ["red"], "blobShadow": False}}]},
     {"name": "Stripe", "position": [0, 0.5, 0], "scale": [1.02, 0.3, 1.02],
      "components": [{"type": "MeshRenderer", "fields": {"shape": "box", "materials": ["white"]}}]}]})

w('podium', {"id": "podium", "name": "Podium",
   "components": [
     {"type": "BoxCollider", "fields": {"center": [0, 0.5, 0], "size": [2.2, 1.2, 2.2], "isTrigger": True}},
     {"type": "OpponentPodium", "fields": {"meshRenderer": "mesh"}}],
   "children": [
     {"id": "mesh", "name": "Stage", "scale": [2, 0.5, 2],
      "components": [{"type": "MeshRenderer", "fields": {"shape": "podium", "materials": ["podium", "podium_top"], "blobShadow": True, "shadowRadius": 1.2}}]}]})
