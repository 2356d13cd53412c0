// tests/support/game_test_main.cpp - main() of the test programs that play the game: the game's
// behaviours are registered before any test runs, as the runner does.
#include <gtest/gtest.h>

#include "app/behaviours.h"

int main(int argc, char** argv) {
    app::registerGameBehaviours();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
