// src/endings/the_ending.h - the holder of a meter level's ending line.
#pragma once
#include "platform/scene/fields.h"
#include "platform/scene/scene_object.h"

namespace endings {

class TheEnding : public platform::Behaviour {
public:
    static inline platform::ClassSlot<TheEnding> instance;
    platform::Ref<platform::SceneObject> endingLine;
    template <class V> void fields(V& v) { v("endingLine", endingLine); }
    void awake() override { instance = this; }
    platform::Ref<platform::SceneObject> returnEndingLine() const { return endingLine; }
};

}   // namespace endings
