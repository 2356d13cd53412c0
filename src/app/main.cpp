// src/app/main.cpp - the runner executable: the window game, or the headless game with --headless.
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/behaviours.h"
#include "app/options.h"
#include "app/session.h"
#include "platform/core/json_format.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/scene_schema.h"

namespace {

void listBehaviours() {
    for (const platform::ComponentType* t : platform::Registry::all()) {
        std::cout << t->name << "\n";
        if (!t->description.empty()) std::cout << "  # " << t->description << "\n";
        for (const auto& [field, type] : t->schema) std::cout << "  " << field << ": " << type << "\n";
        for (const auto& [op, args] : t->operationArgs) {
            std::cout << "  " << op << "(";
            for (std::size_t i = 0; i < args.size(); ++i) std::cout << (i ? ", " : "") << args[i];
            std::cout << ")\n";
        }
    }
}

// Lays each file out in the level-file form, or with `checkOnly` names the files out of it. A
// file that cannot be read or parsed gets one line and is left alone; the others still go through.
int formatFiles(const std::vector<std::filesystem::path>& files, bool checkOnly) {
    int exitCode = 0;
    for (const auto& file : files) {
        auto outOfForm = platform::formatJsonFile(file, !checkOnly);
        if (!outOfForm) {
            std::fprintf(stderr, "%s\n", outOfForm.error().c_str());
            exitCode = 1;
        } else if (outOfForm.value() && checkOnly) {
            std::fprintf(stderr, "%s: not in the level-file form (runner --format lays it out)\n", file.c_str());
            exitCode = 1;
        } else if (outOfForm.value()) {
            std::printf("%s: formatted\n", file.c_str());
        }
    }
    return exitCode;
}

}   // namespace

int main(int argc, char** argv) {
    // A file-size limit (ulimit -f) makes a write fail like a full disk, said by whoever writes,
    // instead of killing the game.
    std::signal(SIGXFSZ, SIG_IGN);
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
    if (options.schema) {
        std::cout << platform::sceneSchema().dump(2) << "\n";
        return 0;
    }
    if (options.format) return formatFiles(options.formatFiles, options.formatCheckOnly);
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
