// src/app/main.cpp - the runner executable: the window game, or the headless game with --headless.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/behaviours.h"
#include "app/options.h"
#include "app/session.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_file.h"

namespace {

void listBehaviours() {
    for (const platform::ComponentType* t : platform::Registry::all()) {
        std::cout << t->name << "\n";
        for (const auto& [field, type] : t->schema) std::cout << "  " << field << ": " << type << "\n";
        for (const auto& [op, args] : t->operationArgs) {
            std::cout << "  " << op << "(";
            for (std::size_t i = 0; i < args.size(); ++i) std::cout << (i ? ", " : "") << args[i];
            std::cout << ")\n";
        }
    }
}

}   // namespace

int main(int argc, char** argv) {
    app::registerGameBehaviours();
    app::Options options;
    if (std::string error = app::parseOptions(argc, argv, options); !error.empty()) {
        std::fprintf(stderr, "runner: %s\n%s", error.c_str(), app::kUsage);
        return 2;
    }
    if (options.help) {
        std::fputs(app::kUsage, stdout);
        return 0;
    }
    if (options.listBehaviours) {
        listBehaviours();
        return 0;
    }
    if (options.checkFile) {
        std::string error = platform::checkSceneFile(*options.checkFile);
        if (!error.empty()) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    return options.headless ? app::runHeadless(options) : app::runWindow(options);
}
