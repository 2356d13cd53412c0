// src/app/main.cpp - the runner executable: the window game, or the headless game with --headless.
#include <cstdio>

int main(int argc, char** argv) {
    std::puts("runner: engine start-up is being built");
    return 0;
}
