// tests/support/physics_world.h - the physics tests' name for the stepped test world.
#pragma once
#include "support/test_world.h"

using PhysicsTestWorld = TestWorld;
