// src/movement/fake_gravity.h - extra downward pull: the body falls as if gravity were
// `fakeGravity` times stronger.
#pragma once
#include "platform/physics/physics.h"
#include "platform/scene/fields.h"
#include "platform/scene/world.h"

namespace movement {

class FakeGravity : public platform::Behaviour {
public:
    platform::Ref<platform::Rigidbody> rb;   // replaced before the first frame by the body on this object
    float fakeGravity = 3;
    template <class V> void fields(V& v) {
        v("rb", rb);
        v("fakeGravity", fakeGravity);
    }

    void start() override;
    void fixedUpdate() override;
};

}   // namespace movement
