// src/platform/services/progress_store.cpp - the progress store over SQLite: checks, repair by moving aside, writes.
#include "platform/services/progress_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <optional>
#include <system_error>

#include "platform/core/log.h"

namespace platform {
namespace fs = std::filesystem;

namespace {

constexpr const char* kCreateTable = "CREATE TABLE progress(key TEXT PRIMARY KEY, value INTEGER)";
constexpr const char* kUpsert =
    "INSERT INTO progress(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value";
constexpr int kBusyTimeoutMs = 2000;

// Why a file could not be used. Busy means another process holds it: that is no damage.
struct OpenProblem {
    std::string why;
    bool busy = false;
};

bool isBusy(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

OpenProblem problemOf(sqlite3* db, int rc, std::string_view doing) {
    std::string why(doing);
    why += ": ";
    why += db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return {why, isBusy(rc)};
}

// A prepared statement that finalises itself.
struct Statement {
    sqlite3_stmt* stmt = nullptr;
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(stmt); }
};

int prepare(sqlite3* db, const char* sql, Statement& out) {
    return sqlite3_prepare_v2(db, sql, -1, &out.stmt, nullptr);
}

std::string columnText(sqlite3_stmt* stmt, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt, column))) : std::string();
}

// Read-only checks first, so a damaged file is moved aside exactly as it was found.
std::optional<OpenProblem> checkIntegrity(sqlite3* db) {
    Statement check;
    int rc = prepare(db, "PRAGMA quick_check", check);
    if (rc != SQLITE_OK) return problemOf(db, rc, "reading it");
    rc = sqlite3_step(check.stmt);
    if (rc != SQLITE_ROW) return problemOf(db, rc, "quick_check");
    std::string verdict = columnText(check.stmt, 0);
    if (verdict != "ok") return OpenProblem{"quick_check: " + verdict};
    return std::nullopt;
}

// Our schema, or an empty database that is ours to fill. Sets `fresh` for the latter.
std::optional<OpenProblem> checkSchema(sqlite3* db, bool& fresh) {
    Statement tables;
    int rc = prepare(
        db, "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'", tables);
    if (rc != SQLITE_OK) return problemOf(db, rc, "reading its schema");
    bool hasProgress = false;
    std::string otherTable;
    while ((rc = sqlite3_step(tables.stmt)) == SQLITE_ROW) {
        std::string name = columnText(tables.stmt, 0);
        if (name == "progress")
            hasProgress = true;
        else if (otherTable.empty())
            otherTable = name;
    }
    if (rc != SQLITE_DONE) return problemOf(db, rc, "reading its schema");
    if (!hasProgress) {
        if (!otherTable.empty())
            return OpenProblem{"wrong schema: no table \"progress\" but a table \"" + otherTable + "\""};
        fresh = true;
        return std::nullopt;
    }

    Statement columns;
    rc = prepare(db, "SELECT name, upper(type), pk FROM pragma_table_info('progress') ORDER BY cid", columns);
    if (rc != SQLITE_OK) return problemOf(db, rc, "reading its schema");
    std::vector<std::string> found;
    while ((rc = sqlite3_step(columns.stmt)) == SQLITE_ROW)
        found.push_back(columnText(columns.stmt, 0) + " " + columnText(columns.stmt, 1) +
                        (sqlite3_column_int(columns.stmt, 2) == 1 ? " PRIMARY KEY" : ""));
    if (rc != SQLITE_DONE) return problemOf(db, rc, "reading its schema");
    const std::vector<std::string> expected{"key TEXT PRIMARY KEY", "value INTEGER"};
    if (found != expected) {
        std::string described;
        for (const std::string& column : found) described += (described.empty() ? "" : ", ") + column;
        return OpenProblem{"wrong schema: table \"progress\" has columns (" + described + ")"};
    }
    return std::nullopt;
}

// Stored progress is outside input: every row must be a text key with a 32-bit integer value.
template <class Map> std::optional<OpenProblem> loadValues(sqlite3* db, Map& values) {
    Statement rows;
    int rc = prepare(db, "SELECT key, value FROM progress", rows);
    if (rc != SQLITE_OK) return problemOf(db, rc, "reading its values");
    while ((rc = sqlite3_step(rows.stmt)) == SQLITE_ROW) {
        if (sqlite3_column_type(rows.stmt, 0) != SQLITE_TEXT) return OpenProblem{"a key that is not text"};
        std::string key = columnText(rows.stmt, 0);
        // The type first: reading the value as a number would convert it and the type would then
        // report that conversion instead of what is stored.
        const bool isInteger = sqlite3_column_type(rows.stmt, 1) == SQLITE_INTEGER;
        const sqlite3_int64 value = isInteger ? sqlite3_column_int64(rows.stmt, 1) : 0;
        if (!isInteger || value < INT_MIN || value > INT_MAX)
            return OpenProblem{"the value of \"" + key + "\" is not a 32-bit integer"};
        values.insert_or_assign(std::move(key), static_cast<int>(value));
    }
    if (rc != SQLITE_DONE) return problemOf(db, rc, "reading its values");
    return std::nullopt;
}

// "<file>.damaged-<N>", first N for which neither the file nor any of its journal files exists.
const char* const kSidecarSuffixes[] = {"-journal", "-wal", "-shm"};

bool pathTaken(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

std::optional<fs::path> moveAside(const fs::path& file, std::string& why) {
    for (int n = 1; n < 100000; ++n) {
        fs::path aside = file;
        aside += ".damaged-" + std::to_string(n);
        bool taken = pathTaken(aside);
        for (const char* suffix : kSidecarSuffixes) taken = taken || pathTaken(fs::path(aside) += suffix);
        if (taken) continue;
        std::error_code ec;
        fs::rename(file, aside, ec);
        if (ec) {
            why = ec.message();
            return std::nullopt;
        }
        // A journal left behind would be replayed into the fresh store: it belongs to the old file.
        for (const char* suffix : kSidecarSuffixes) {
            fs::path sidecar = fs::path(file) += suffix;
            if (pathTaken(sidecar)) fs::rename(sidecar, fs::path(aside) += suffix, ec);
        }
        return aside;
    }
    why = "no free name";
    return std::nullopt;
}

}   // namespace

struct ProgressStore::Database {
    fs::path file;
    sqlite3* db = nullptr;
    sqlite3_stmt* upsert = nullptr;

    ~Database() {
        sqlite3_finalize(upsert);
        sqlite3_close_v2(db);
    }

    // Opens and checks `file`, filling `values`. On a problem the connection is closed again.
    template <class Map> std::optional<OpenProblem> open(Map& values) {
        int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        std::optional<OpenProblem> problem;
        if (rc != SQLITE_OK) problem = problemOf(db, rc, "opening it");
        if (!problem) {
            sqlite3_extended_result_codes(db, 1);
            sqlite3_busy_timeout(db, kBusyTimeoutMs);
            if (sqlite3_db_readonly(db, "main") == 1) problem = OpenProblem{"it can only be opened read-only"};
        }
        bool fresh = false;
        if (!problem) problem = checkIntegrity(db);
        if (!problem) problem = checkSchema(db, fresh);
        if (!problem && !fresh) problem = loadValues(db, values);
        // Durable before a write returns: the log is synced on every commit.
        if (!problem && (rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL", nullptr, nullptr,
                                           nullptr)) != SQLITE_OK)
            problem = problemOf(db, rc, "setting it up");
        if (!problem && fresh && (rc = sqlite3_exec(db, kCreateTable, nullptr, nullptr, nullptr)) != SQLITE_OK)
            problem = problemOf(db, rc, "creating its table");
        if (!problem &&
            (rc = sqlite3_prepare_v3(db, kUpsert, -1, SQLITE_PREPARE_PERSISTENT, &upsert, nullptr)) != SQLITE_OK)
            problem = problemOf(db, rc, "preparing its writes");
        if (problem) {
            sqlite3_finalize(upsert);
            upsert = nullptr;
            sqlite3_close_v2(db);
            db = nullptr;
            values.clear();
        }
        return problem;
    }

    // One transaction; on any failure everything is rolled back and the error returned.
    Result<void> write(std::span<const std::pair<std::string_view, int>> writes) {
        int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return failure("starting the update");
        for (const auto& [key, value] : writes) {
            sqlite3_bind_text(upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
            sqlite3_bind_int(upsert, 2, value);
            rc = sqlite3_step(upsert);
            sqlite3_reset(upsert);
            sqlite3_clear_bindings(upsert);
            if (rc != SQLITE_DONE) return rollBack("writing \"" + std::string(key) + "\"");
        }
        if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
            return rollBack("committing the update");
        return {};
    }

    Result<void> rollBack(const std::string& doing) {
        Result<void> result = failure(doing);
        if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return result;
    }

    Failure failure(const std::string& doing) {
        std::string message = "progress store: cannot write " + file.string() + " (" + doing + ": " +
                              sqlite3_errmsg(db) + "); nothing of this update was stored";
        log::error(message);
        return fail(message);
    }
};

namespace {
std::uint64_t gLastRevision = 0;   // main thread only
}   // namespace

ProgressStore::ProgressStore(std::unique_ptr<Database> database)
    : database_(std::move(database)), revision_(++gLastRevision) {}
ProgressStore::~ProgressStore() = default;

std::unique_ptr<ProgressStore> ProgressStore::inMemory() {
    return std::unique_ptr<ProgressStore>(new ProgressStore(nullptr));
}

std::unique_ptr<ProgressStore> ProgressStore::openFile(const fs::path& file) {
    auto tryOpen = [&](std::unique_ptr<ProgressStore>& store) {
        auto database = std::make_unique<Database>();
        database->file = file;
        store.reset(new ProgressStore(nullptr));
        std::optional<OpenProblem> problem = database->open(store->values_);
        if (!problem) store->database_ = std::move(database);
        return problem;
    };
    auto memoryOnly = [&](const std::string& what) {
        log::warning("progress store: " + what + "; progress is kept in memory only this run");
        return inMemory();
    };

    std::error_code ec;
    if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);

    std::unique_ptr<ProgressStore> store;
    std::optional<OpenProblem> problem = tryOpen(store);
    if (!problem) return store;
    if (problem->busy) return memoryOnly(file.string() + " is in use by another process (" + problem->why + ")");
    if (!pathTaken(file)) return memoryOnly("cannot create " + file.string() + " (" + problem->why + ")");

    std::string moveError;
    std::optional<fs::path> aside = moveAside(file, moveError);
    if (!aside)
        return memoryOnly(file.string() + " is damaged (" + problem->why + ") and cannot be moved aside (" + moveError +
                          "); it is left as it was");
    log::warning("progress store: " + file.string() + " is damaged (" + problem->why + "); moved aside to " +
                 aside->string() + ", starting a fresh store");

    problem = tryOpen(store);
    if (!problem) return store;
    return memoryOnly("cannot create a fresh " + file.string() + " (" + problem->why + ")");
}

int ProgressStore::getInt(std::string_view key, int defaultValue) const {
    auto it = values_.find(key);
    return it == values_.end() ? defaultValue : it->second;
}

bool ProgressStore::hasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

Result<void> ProgressStore::setInt(std::string_view key, int value) {
    const std::pair<std::string_view, int> write{key, value};
    return setMany(std::span(&write, 1));
}

Result<void> ProgressStore::setMany(std::span<const std::pair<std::string_view, int>> writes) {
    if (writes.empty()) return {};
    if (database_) {
        Result<void> written = database_->write(writes);
        if (!written) return written;
    }
    for (const auto& [key, value] : writes) {
        auto it = values_.find(key);
        if (it == values_.end())
            values_.emplace(std::string(key), value);
        else
            it->second = value;
    }
    revision_ = ++gLastRevision;
    return {};
}

std::vector<std::pair<std::string, int>> ProgressStore::entries() const {
    std::vector<std::pair<std::string, int>> sorted(values_.begin(), values_.end());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

}   // namespace platform
