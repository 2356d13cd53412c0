// src/platform/services/progress_store.cpp - the progress store over SQLite: checks, repair by moving aside, writes.
#include "platform/services/progress_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <map>
#include <optional>
#include <system_error>

#include "platform/core/log.h"

namespace platform {
namespace fs = std::filesystem;

int saturatingAdd(int value, int amount) {
    const long long sum = static_cast<long long>(value) + amount;
    return static_cast<int>(std::clamp<long long>(sum, INT_MIN, INT_MAX));
}

namespace {

constexpr const char* kCreateTable = "CREATE TABLE progress(key TEXT PRIMARY KEY, value INTEGER)";
constexpr const char* kUpsert =
    "INSERT INTO progress(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value";
constexpr int kBusyTimeoutMs = 2000;

// Why a file could not be used. Only damage moves a file aside. Busy means another process holds
// it; anything else (a full or read-only disk, a directory we may not write) is trouble that may pass.
struct OpenProblem {
    std::string why;
    bool busy = false;
    bool damage = false;
};

OpenProblem problemOf(sqlite3* db, int rc, std::string_view doing) {
    std::string why(doing);
    why += ": ";
    why += db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    const int primary = rc & 0xff;
    return {why, primary == SQLITE_BUSY || primary == SQLITE_LOCKED,
            primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_FORMAT};
}

OpenProblem damageOf(std::string why) { return {std::move(why), false, true}; }

// A stored name in a log line: short, and nothing in it that could break the line.
std::string shown(std::string_view name) {
    constexpr std::size_t kMost = 40;
    std::string text = "\"";
    for (char c : name.substr(0, std::min(name.size(), kMost)))
        text += std::isprint(static_cast<unsigned char>(c)) ? c : '?';
    if (name.size() > kMost) text += "...";
    return text + "\"";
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
    if (verdict == "ok") return std::nullopt;
    // Its verdict runs over several lines; the log line is one.
    for (char& c : verdict)
        if (!std::isprint(static_cast<unsigned char>(c))) c = ' ';
    return damageOf("quick_check: " + verdict);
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
            return damageOf("wrong schema: no table \"progress\" but a table " + shown(otherTable));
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
        for (const std::string& column : found) described += (described.empty() ? "" : ", ") + shown(column);
        return damageOf("wrong schema: table \"progress\" has columns (" + described + ")");
    }
    return std::nullopt;
}

// A row the game cannot use as it stands: dropped (a key that is not text, a value that is not an
// integer), or an integer beyond 32 bits, kept as the nearest one within them.
struct BadRow {
    sqlite3_int64 rowid;
    std::string key;
    std::optional<int> keptAs;
    std::string described;
};

const char* typeName(int type) {
    switch (type) {
        case SQLITE_TEXT:
            return "text";
        case SQLITE_FLOAT:
            return "a fraction";
        case SQLITE_NULL:
            return "no value";
        default:
            return "bytes";
    }
}

// Stored progress is outside input: every row must be a text key with a 32-bit integer value.
// The rows that are not go to `bad`, so one bad value costs no good key. Reads as far as the file
// lets it, so a damaged file still gives back what it can.
template <class Map> std::optional<OpenProblem> loadValues(sqlite3* db, Map& values, std::vector<BadRow>& bad) {
    Statement rows;
    int rc = prepare(db, "SELECT rowid, key, value FROM progress", rows);
    if (rc != SQLITE_OK) return problemOf(db, rc, "reading its values");
    while ((rc = sqlite3_step(rows.stmt)) == SQLITE_ROW) {
        const sqlite3_int64 rowid = sqlite3_column_int64(rows.stmt, 0);
        const bool textKey = sqlite3_column_type(rows.stmt, 1) == SQLITE_TEXT;
        std::string key = columnText(rows.stmt, 1);
        // The type first: reading the value as a number would convert it and the type would then
        // report that conversion instead of what is stored.
        const int type = sqlite3_column_type(rows.stmt, 2);
        if (!textKey) {
            bad.push_back({rowid, key, std::nullopt, "a key that is not text, dropped"});
        } else if (type != SQLITE_INTEGER) {
            bad.push_back({rowid, key, std::nullopt, shown(key) + " held " + typeName(type) + ", dropped"});
        } else {
            const sqlite3_int64 value = sqlite3_column_int64(rows.stmt, 2);
            const int kept = static_cast<int>(std::clamp<sqlite3_int64>(value, INT_MIN, INT_MAX));
            if (kept != value)
                bad.push_back({rowid, key, kept,
                               shown(key) + " held " + std::to_string(value) + ", kept as " + std::to_string(kept)});
            values.insert_or_assign(std::move(key), kept);
        }
    }
    if (rc != SQLITE_DONE) return problemOf(db, rc, "reading its values");
    return std::nullopt;
}

const char* const kSidecarSuffixes[] = {"-journal", "-wal", "-shm"};

bool pathTaken(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// Moves the file and its journal files to "<file>.damaged-<N>" (or copies the file and its
// write-ahead log there, `keepOriginal`), first N for which none of those names exists.
std::optional<fs::path> setAside(const fs::path& file, bool keepOriginal, std::string& why) {
    for (int n = 1; n < 100000; ++n) {
        fs::path aside = file;
        aside += ".damaged-" + std::to_string(n);
        bool taken = pathTaken(aside);
        for (const char* suffix : kSidecarSuffixes) taken = taken || pathTaken(fs::path(aside) += suffix);
        if (taken) continue;
        std::error_code ec;
        if (keepOriginal)
            fs::copy_file(file, aside, ec);
        else
            fs::rename(file, aside, ec);
        if (ec) {
            why = ec.message();
            return std::nullopt;
        }
        for (const char* suffix : kSidecarSuffixes) {
            const fs::path sidecar = fs::path(file) += suffix;
            if (!pathTaken(sidecar)) continue;
            // A journal left behind would be replayed into the fresh store: it belongs to the old
            // file. A copy takes the write-ahead log along, as it holds part of what is stored.
            if (!keepOriginal)
                fs::rename(sidecar, fs::path(aside) += suffix, ec);
            else if (std::string_view(suffix) == "-wal")
                fs::copy_file(sidecar, fs::path(aside) += suffix, ec);
        }
        return aside;
    }
    why = "no free name";
    return std::nullopt;
}

using ValueMap = std::unordered_map<std::string, int, TextHash, std::equal_to<>>;

}   // namespace

struct ProgressStore::Database {
    fs::path file;
    sqlite3* db = nullptr;
    sqlite3_stmt* upsert = nullptr;
    // Written to memory but not yet to the file: they go with the next write that gets through.
    std::map<std::string, int, std::less<>> unstored;
    bool inTrouble = false;   // this spell of trouble has had its one line
    std::optional<fs::path> copiedAside;   // where the file with bad rows was copied as it was
    std::string copyError;

    ~Database() {
        if (!unstored.empty()) write({});   // one last try: the disk may have room by now
        close();
    }

    void close() {
        sqlite3_finalize(upsert);
        upsert = nullptr;
        sqlite3_close_v2(db);
        db = nullptr;
    }

    // Opens the file for writing. With `values`, first checks it and loads it there (the rows it
    // cannot use go to `bad`) and sets `read` once it has all of it; without, memory already holds
    // the progress and the file only has to take writes again. On a problem the connection closes.
    std::optional<OpenProblem> open(ValueMap* values, std::vector<BadRow>* bad, bool* read) {
        int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        std::optional<OpenProblem> problem;
        if (rc != SQLITE_OK) problem = problemOf(db, rc, "opening it");
        if (!problem) {
            sqlite3_extended_result_codes(db, 1);
            sqlite3_busy_timeout(db, kBusyTimeoutMs);
        }
        bool fresh = false;
        if (!problem && values) problem = checkIntegrity(db);
        if (!problem) problem = checkSchema(db, fresh);
        if (!problem && !fresh && values) problem = loadValues(db, *values, *bad);
        if (!problem && read) *read = true;
        // Bad rows are mended below: first a copy of the file as it was, before anything changes it.
        if (!problem && bad && !bad->empty()) copiedAside = setAside(file, true, copyError);
        if (!problem && sqlite3_db_readonly(db, "main") == 1) problem = OpenProblem{"it can only be opened read-only"};
        // Durable before a write returns: the log is synced on every commit.
        if (!problem && (rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL", nullptr, nullptr,
                                           nullptr)) != SQLITE_OK)
            problem = problemOf(db, rc, "setting it up");
        if (!problem && fresh && (rc = sqlite3_exec(db, kCreateTable, nullptr, nullptr, nullptr)) != SQLITE_OK)
            problem = problemOf(db, rc, "creating its table");
        if (!problem &&
            (rc = sqlite3_prepare_v3(db, kUpsert, -1, SQLITE_PREPARE_PERSISTENT, &upsert, nullptr)) != SQLITE_OK)
            problem = problemOf(db, rc, "preparing its writes");
        if (problem) close();
        return problem;
    }

    // Reads what it can of a file that cannot be opened for writing (or is damaged); true if it
    // read every row. A plain read-only connection first, as it sees the write-ahead log; then the
    // file alone, which needs no journal files beside it (a read-only directory cannot give them).
    bool readOnly(ValueMap& values) {
        for (bool fileAlone : {false, true}) {
            sqlite3* reader = nullptr;
            bool complete = false;
            const std::string name = fileAlone ? immutableUri(file) : file.string();
            const int flags = SQLITE_OPEN_READONLY | (fileAlone ? SQLITE_OPEN_URI : 0);
            if (sqlite3_open_v2(name.c_str(), &reader, flags, nullptr) == SQLITE_OK) {
                std::vector<BadRow> bad;
                bool fresh = false;
                complete = !checkSchema(reader, fresh) && (fresh || !loadValues(reader, values, bad));
            }
            sqlite3_close_v2(reader);
            if (complete) return true;
        }
        return false;
    }

    static std::string immutableUri(const fs::path& path) {
        std::string uri = "file:";
        for (unsigned char c : fs::absolute(path).string()) {
            if (std::isalnum(c) || std::string_view("/-_.~").find(static_cast<char>(c)) != std::string_view::npos) {
                uri += static_cast<char>(c);
            } else {
                static const char kHex[] = "0123456789ABCDEF";
                uri += '%';
                uri += kHex[c >> 4];
                uri += kHex[c & 15];
            }
        }
        return uri + "?immutable=1";
    }

    // The rows found bad at opening: dropped, or rewritten within range. If the file refuses, they
    // are simply met again at the next start.
    void repair(const std::vector<BadRow>& bad) {
        Statement remove;
        bool ok = prepare(db, "DELETE FROM progress WHERE rowid = ?1", remove) == SQLITE_OK &&
                  sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
        for (const BadRow& row : bad) {
            if (!ok) break;
            sqlite3_bind_int64(remove.stmt, 1, row.rowid);
            ok = sqlite3_step(remove.stmt) == SQLITE_DONE;
            sqlite3_reset(remove.stmt);
            if (ok && row.keptAs) ok = upsertOne(row.key, *row.keptAs);
        }
        if (ok) ok = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
        if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }

    bool upsertOne(std::string_view key, int value) {
        sqlite3_bind_text(upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_int(upsert, 2, value);
        const int rc = sqlite3_step(upsert);
        sqlite3_reset(upsert);
        sqlite3_clear_bindings(upsert);
        return rc == SQLITE_DONE;
    }

    // Everything unstored, then `writes`, in one transaction, so what moves together is stored
    // together. On failure nothing is stored and the writes wait in `unstored`.
    Result<void> write(std::span<const std::pair<std::string_view, int>> writes) {
        for (const auto& [key, value] : writes) {
            auto it = unstored.find(key);
            if (it == unstored.end())
                unstored.emplace(std::string(key), value);
            else
                it->second = value;
        }
        if (unstored.empty()) return {};
        if (!db)
            if (std::optional<OpenProblem> problem = open(nullptr, nullptr, nullptr)) return trouble(problem->why);
        if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
            return rollBack("starting the update");
        for (const auto& [key, value] : unstored)
            if (!upsertOne(key, value)) return rollBack("writing " + shown(key));
        if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
            return rollBack("committing the update");
        unstored.clear();
        if (inTrouble) {
            inTrouble = false;
            log::warning("progress store: " + file.string() +
                         " takes writes again; the progress kept in memory is stored");
        }
        return {};
    }

    Result<void> rollBack(const std::string& doing) {
        const std::string why = doing + ": " + sqlite3_errmsg(db);
        const bool readOnlyNow = (sqlite3_extended_errcode(db) & 0xff) == SQLITE_READONLY;
        if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        // A connection that met a read-only file stays read-only: the next try opens a new one.
        if (readOnlyNow) close();
        return trouble(why);
    }

    // One line for a spell of trouble, not one per write.
    Failure trouble(const std::string& why) {
        std::string message = "progress store: cannot write " + file.string() + " (" + why +
                              "); playing on from memory, and storing the progress once the file takes writes again";
        if (!inTrouble) log::error(message);
        inTrouble = true;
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
    auto memoryOnly = [&](const std::string& what) {
        log::warning("progress store: " + what + "; progress is kept in memory only this run");
        return inMemory();
    };
    auto describe = [](const std::vector<BadRow>& bad) {
        std::string text;
        for (std::size_t i = 0; i < bad.size() && i < 3; ++i) text += (i ? "; " : "") + bad[i].described;
        if (bad.size() > 3) text += "; and " + std::to_string(bad.size() - 3) + " more";
        return text;
    };

    std::error_code ec;
    if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
    const bool existed = pathTaken(file);

    auto database = std::make_unique<Database>();
    database->file = file;
    std::unique_ptr<ProgressStore> store(new ProgressStore(nullptr));
    std::vector<BadRow> bad;
    bool read = false;
    std::optional<OpenProblem> problem = database->open(&store->values_, &bad, &read);

    if (!problem) {
        store->database_ = std::move(database);
        if (bad.empty()) return store;
        // Without a copy the rows stay as they are, to be met again; memory is right either way.
        const Database& opened = *store->database_;
        if (opened.copiedAside) store->database_->repair(bad);
        log::warning("progress store: " + file.string() + " holds values the game cannot use (" + describe(bad) +
                     "); every other key is kept" +
                     (opened.copiedAside ? ", and a copy as it was is at " + opened.copiedAside->string()
                                         : " (no copy: " + opened.copyError + ")"));
        return store;
    }
    if (problem->busy) return memoryOnly(file.string() + " is in use by another process (" + problem->why + ")");

    if (!problem->damage) {
        // Trouble, not damage: the file stays. What could be read is the progress, and writes go
        // to the file again once it takes them. A file that could not be read at all is left
        // alone this run, so a fresh start's values never overwrite the progress it holds.
        if (!read) {
            store->values_.clear();
            if (existed && !database->readOnly(store->values_)) {
                store->values_.clear();
                return memoryOnly("cannot read " + file.string() + " (" + problem->why + "); it is left as it was");
            }
        }
        database->trouble(problem->why);
        store->database_ = std::move(database);
        return store;
    }

    // Damage: the file is moved aside, and a fresh store takes every key it still gives back.
    ValueMap salvaged;
    database->readOnly(salvaged);
    std::string moveError;
    const std::optional<fs::path> aside = setAside(file, false, moveError);
    if (!aside)
        return memoryOnly(file.string() + " is damaged (" + problem->why + ") and cannot be moved aside (" + moveError +
                          "); it is left as it was");
    std::string outcome = "starting a fresh store";
    if (!salvaged.empty()) outcome += " with the " + std::to_string(salvaged.size()) + " keys it still gave back";
    log::warning("progress store: " + file.string() + " is damaged (" + problem->why + "); moved aside to " +
                 aside->string() + ", " + outcome);

    store.reset(new ProgressStore(nullptr));
    bad.clear();
    problem = database->open(&store->values_, &bad, &read);
    if (problem) return memoryOnly("cannot create a fresh " + file.string() + " (" + problem->why + ")");
    store->database_ = std::move(database);
    if (!salvaged.empty()) {
        std::vector<std::pair<std::string_view, int>> recovered(salvaged.begin(), salvaged.end());
        store->setMany(recovered);
    }
    return store;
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
    // Memory takes the writes even when the file refuses them: the game plays on, and the file
    // catches up with the next write it takes.
    Result<void> written = database_ ? database_->write(writes) : Result<void>();
    for (const auto& [key, value] : writes) {
        auto it = values_.find(key);
        if (it == values_.end())
            values_.emplace(std::string(key), value);
        else
            it->second = value;
    }
    revision_ = ++gLastRevision;
    return written;
}

bool ProgressStore::hasUnstoredWrites() const { return database_ && !database_->unstored.empty(); }

std::vector<std::pair<std::string, int>> ProgressStore::entries() const {
    std::vector<std::pair<std::string, int>> sorted(values_.begin(), values_.end());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

}   // namespace platform
