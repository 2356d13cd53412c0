// src/platform/services/progress_store.h - the player's progress: integers under text keys, kept in SQLite.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/result.h"
#include "platform/core/text_hash.h"

namespace platform {

// Every value also lives in memory, so reads are a hash lookup (game code reads keys every frame);
// writes go to the file first and reach memory only once they are committed, so memory always
// mirrors what is stored. Main thread only.
class ProgressStore {
public:
    // Opens or creates the SQLite store. A file that cannot be opened, is not a database, fails
    // `PRAGMA quick_check`, has a wrong schema or holds a value that is not a 32-bit integer is
    // renamed aside to "<file>.damaged-<N>" (first free N; its journal files go with it), one line on
    // stderr names both paths, and a fresh store is made. Never throws, never loses the damaged
    // file. If even a fresh file cannot be made (unwritable dir), or the file is locked by another
    // process, falls back to an in-memory store and says so on stderr.
    static std::unique_ptr<ProgressStore> openFile(const std::filesystem::path& file);
    static std::unique_ptr<ProgressStore> inMemory();   // test backend, same semantics, no file

    ~ProgressStore();
    ProgressStore(const ProgressStore&) = delete;
    ProgressStore& operator=(const ProgressStore&) = delete;

    int getInt(std::string_view key, int defaultValue = 0) const;   // from memory; absent -> default
    bool hasKey(std::string_view key) const;
    // Changes with every committed write (a refused one leaves it as it was), so a value read once
    // can be kept until it changes. Revisions come from one process-wide count and never repeat:
    // two stores, or a store and a later one at the same address, never share one.
    std::uint64_t revision() const { return revision_; }

    // Durable when it returns. A write the file refuses (disk full, file gone) is reported on
    // stderr and comes back as an error; the stored and the in-memory value then stay as they were.
    Result<void> setInt(std::string_view key, int value);
    // Several writes in one transaction: after a crash either all or none are stored. A later write
    // of the same key wins.
    Result<void> setMany(std::span<const std::pair<std::string_view, int>> writes);
    Result<void> setMany(std::initializer_list<std::pair<std::string_view, int>> writes) {
        return setMany(std::span<const std::pair<std::string_view, int>>(writes.begin(), writes.size()));
    }

    std::vector<std::pair<std::string, int>> entries() const;   // sorted by key, for tests and tools
    bool isPersistent() const { return database_ != nullptr; }   // false: in memory only

private:
    struct Database;   // the SQLite connection and its prepared statements

    explicit ProgressStore(std::unique_ptr<Database> database);

    std::unique_ptr<Database> database_;   // null for the in-memory store
    std::unordered_map<std::string, int, TextHash, std::equal_to<>> values_;
    std::uint64_t revision_;
};

}   // namespace platform
