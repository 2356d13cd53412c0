// tests/services/services_support.h - a scratch directory and a trace recorder for the service tests.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/trace.h"
#include "support/files.h"

// Sets an environment variable for one test (or unsets it with nullptr) and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// A fresh directory for one test, removed with everything in it afterwards.
class ScratchDir {
public:
    ScratchDir() {
        static int counter = 0;
        path_ = std::filesystem::temp_directory_path() /
                ("runner-services-" + std::to_string(getpid()) + "-" + std::to_string(++counter));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

inline void writeFile(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Collects every traced event as {"kind": ..., details...} while it lives.
class TraceRecorder {
public:
    TraceRecorder() {
        platform::trace::setSink([this](std::string_view kind, nlohmann::json details) {
            details["kind"] = std::string(kind);
            events.push_back(std::move(details));
        });
    }
    ~TraceRecorder() { platform::trace::setSink({}); }
    TraceRecorder(const TraceRecorder&) = delete;
    TraceRecorder& operator=(const TraceRecorder&) = delete;

    std::vector<nlohmann::json> ofKind(std::string_view kind) const {
        std::vector<nlohmann::json> out;
        for (const nlohmann::json& e : events)
            if (e["kind"] == kind) out.push_back(e);
        return out;
    }
    std::vector<nlohmann::json> events;
};
