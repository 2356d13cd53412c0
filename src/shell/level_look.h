// src/shell/level_look.h - gives a level its own look from a scenery file (assets/scenery/): the
// palette over the scene's sky, fog and ground, tints of named objects (the road, its kerbs), and
// rows of props along the road. The level's layout stays in the scene; its look is the designer's file.
#pragma once
#include <string>

#include "platform/scene/fields.h"
#include "road/mesh_data_holder.h"

namespace shell {

class LevelLook : public platform::Behaviour {
public:
    std::string scenery;   // a file name in assets/scenery, without ".json"
    platform::Ref<road::MeshDataHolder> road;   // a curved road's sampled centre line; else the file's "path"
    float clearance = 5;   // no prop nearer the road's centre line than this
    template <class V> void fields(V& v) {
        v("scenery", scenery);
        v("road", road);
        v("clearance", clearance);
    }
    void awake() override;
};

}   // namespace shell
