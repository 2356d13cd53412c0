// tests/support/game_test_main.cpp - main() of the test programs that play the game: the game's
// behaviours are registered before any test runs, as the runner does, then the types the test
// files define for themselves.
#include <gtest/gtest.h>

#include "app/behaviours.h"
#include "support/test_types.h"

int main(int argc, char** argv) {
    app::registerGameBehaviours();
    test_types::registerAll();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
