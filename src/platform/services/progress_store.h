// src/platform/services/progress_store.h - the player's progress: integers under text keys, kept in SQLite.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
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

// A + b, kept within int: a counter at INT_MAX stays there instead of overflowing.
int saturatingAdd(int value, int amount);

// Every value also lives in memory, so reads are a hash lookup (game code reads keys every frame).
// A write goes to the file first and returns once it is durable; it stores only the keys written,
// never the whole store. A write the file refuses (disk full, read-only, locked by another
// program: a write never waits for a lock) still reaches memory, so the game plays on, and goes
// to the file with the next write it takes (or retryUnstored(), or when the store closes). A file
// removed while playing is made again from memory. Main thread only.
class ProgressStore {
public:
    // Opens or creates the SQLite store. Only damage sets a file aside: a file that is not a
    // database, fails `PRAGMA quick_check` or has a schema that does not store (another table, a
    // view or trigger, no row ids) is renamed to "<file>.damaged-<N>" (first free N; its journal
    // files go with it) and a fresh store takes every key it still gives back (kept in memory and
    // stored once a fresh file can be made, on a full disk). Anything at the path that is no
    // regular file (a directory, a pipe, a link to nowhere) is set aside the same way. Rows that
    // are not a text key with a 32-bit integer cost no other key: a value that is not an integer
    // is dropped, one beyond 32 bits kept as the nearest within, and the file as it was is copied
    // to "<file>.damaged-<N>". A write-ahead log older than the file (left by a killed run, from
    // before a save was put in place) is moved to "<file>-wal.old-<N>", never replayed over it.
    // A file that can be read but not written (a full or read-only disk or directory, another
    // program's lock) keeps its progress: the store plays on from memory and writes through once
    // it can. One game writes a store: "<file>.lock" is held while it is open, and a second
    // game plays from what is stored there in memory only. Each case is one line on stderr.
    // Never throws, never loses a file. A file that cannot be read at all, or a path longer than
    // SQLite takes, is left as it was and this run's progress is kept in memory only.
    static std::unique_ptr<ProgressStore> openFile(const std::filesystem::path& file);
    static std::unique_ptr<ProgressStore> inMemory();   // test backend, same semantics, no file

    ~ProgressStore();
    ProgressStore(const ProgressStore&) = delete;
    ProgressStore& operator=(const ProgressStore&) = delete;

    int getInt(std::string_view key, int defaultValue = 0) const;   // from memory; absent -> default
    bool hasKey(std::string_view key) const;
    // Changes with every write (memory takes even a refused one), so a value read once
    // can be kept until it changes. Revisions come from one process-wide count and never repeat:
    // two stores, or a store and a later one at the same address, never share one.
    std::uint64_t revision() const { return revision_; }

    // Durable when it returns ok. A write the file refuses is an error that says so; memory takes
    // it anyway and the file gets it with the next write that gets through. Only the first refusal
    // of a spell of trouble is a line on stderr, and the write that gets through again is another.
    Result<void> setInt(std::string_view key, int value);
    // Several writes in one transaction: after a crash either all or none are stored. A later write
    // of the same key wins.
    Result<void> setMany(std::span<const std::pair<std::string_view, int>> writes);
    Result<void> setMany(std::initializer_list<std::pair<std::string_view, int>> writes) {
        return setMany(std::span<const std::pair<std::string_view, int>>(writes.begin(), writes.size()));
    }

    // Tries the writes the file refused once more (the engine calls it now and then, so writes
    // queued behind another program's lock go through once it lets go, with no write to carry them).
    Result<void> retryUnstored();

    // Told of every write once it is in memory (the page notes the writes not yet saved with it).
    using WriteListener = std::function<void(std::span<const std::pair<std::string_view, int>> writes)>;
    void setWriteListener(WriteListener listener) { writeListener_ = std::move(listener); }

    std::vector<std::pair<std::string, int>> entries() const;   // sorted by key, for tests and tools
    bool isPersistent() const { return database_ != nullptr; }   // false: in memory only
    bool hasUnstoredWrites() const;   // writes in memory that the file has not taken yet

private:
    struct Database;   // the SQLite connection and its prepared statements
    struct Opening;   // the ways openFile ends

    explicit ProgressStore(std::unique_ptr<Database> database);

    std::unique_ptr<Database> database_;   // null for the in-memory store
    std::unordered_map<std::string, int, TextHash, std::equal_to<>> values_;
    std::uint64_t revision_;
    WriteListener writeListener_;
};

}   // namespace platform
