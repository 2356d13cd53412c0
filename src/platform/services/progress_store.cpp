// src/platform/services/progress_store.cpp - the progress store over SQLite: checks, repair by moving aside, writes.
#include "platform/services/progress_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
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
// Opening may wait a moment for a program that holds the file (a backup); a write in play never
// waits: it is queued and goes through once the file is free. The last write, at closing, may
// wait longer, as nothing is drawn then.
constexpr int kOpenBusyTimeoutMs = 500;
constexpr int kCloseBusyTimeoutMs = 2000;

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
    int rc = prepare(db,
                     "SELECT type, name FROM sqlite_schema WHERE type IN ('table', 'view', 'trigger') AND name NOT "
                     "LIKE 'sqlite\\_%' ESCAPE '\\'",
                     tables);
    if (rc != SQLITE_OK) return problemOf(db, rc, "reading its schema");
    bool hasProgress = false;
    std::string otherTable, notStoring;
    while ((rc = sqlite3_step(tables.stmt)) == SQLITE_ROW) {
        const std::string type = columnText(tables.stmt, 0);
        std::string name = columnText(tables.stmt, 1);
        // A trigger can quietly undo writes, and a view named "progress" takes none: a store that
        // looks right but does not store is no store.
        if (type == "trigger" && notStoring.empty())
            notStoring = "a trigger " + shown(name);
        else if (type == "view" && name == "progress" && notStoring.empty())
            notStoring = "\"progress\" is a view";
        else if (type == "table" && name == "progress")
            hasProgress = true;
        else if (type == "table" && otherTable.empty())
            otherTable = name;
    }
    if (rc != SQLITE_DONE) return problemOf(db, rc, "reading its schema");
    if (!notStoring.empty()) return damageOf("wrong schema: " + notStoring);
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
    // Rows are mended by their row id: a table without one is of another shape.
    Statement rowids;
    if (prepare(db, "SELECT rowid FROM progress LIMIT 0", rowids) != SQLITE_OK)
        return damageOf("wrong schema: table \"progress\" has no row ids (WITHOUT ROWID)");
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
    if (rc != SQLITE_OK) {   // a table without row ids still gives back its keys
        sqlite3_finalize(rows.stmt);
        rows.stmt = nullptr;
        rc = prepare(db, "SELECT 0, key, value FROM progress", rows);
    }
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

// One game per store: "<file>.lock" is held for as long as the store is open, so two games on
// one folder never write values the other computed from what it read earlier. `fd` is -1 when no
// lock could be made (a folder that takes no files takes no writes either).
struct ProcessLock {
    int fd = -1;
    bool heldElsewhere = false;
    std::string holder;   // the other game's process id, as it wrote it
};

ProcessLock takeProcessLock(const fs::path& file) {
#ifdef __EMSCRIPTEN__
    (void)file;   // one page per store is the page's own lock (web/page)
    return {};
#else
    const fs::path lockFile = fs::path(file) += ".lock";
    const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd < 0) return {};
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return {};
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ProcessLock held{-1, errno == EWOULDBLOCK, {}};
        char text[24] = {};
        if (pread(fd, text, sizeof text - 1, 0) > 0)
            for (const char* c = text; std::isdigit(static_cast<unsigned char>(*c)); ++c) held.holder += *c;
        ::close(fd);
        return held;
    }
    // Written over the last holder's, then cut to its length: a cut to nothing first would make
    // the file system flush the old contents, a few milliseconds of every start.
    const std::string pid = std::to_string(getpid()) + "\n";
    if (pwrite(fd, pid.data(), pid.size(), 0) == static_cast<ssize_t>(pid.size()) &&
        ftruncate(fd, static_cast<off_t>(pid.size())) != 0) {
        // the lock holds all the same, and a reader takes the digits before the first newline
    }
    return {fd, false, {}};
#endif
}

// What the store's path holds when it is no file SQLite could use as one, e.g. "a directory".
std::optional<std::string> oddEntry(const fs::path& file) {
    struct stat entry {};
    if (lstat(file.c_str(), &entry) != 0) return std::nullopt;   // nothing there: a fresh store
    struct stat target = entry;
    const bool link = S_ISLNK(entry.st_mode);
    if (link && stat(file.c_str(), &target) != 0) return "a link to nowhere";
    if (S_ISREG(target.st_mode)) return std::nullopt;
    const std::string what = S_ISDIR(target.st_mode)    ? "a directory"
                             : S_ISFIFO(target.st_mode) ? "a pipe"
                             : S_ISSOCK(target.st_mode) ? "a socket"
                                                        : "a device";
    return link ? "a link to " + what : what;
}

bool newer(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

// A write-ahead log is written after the store it belongs to, always: a checkpoint that copies it
// into the store leaves nothing in it the store lacks. One older than the store is left from a
// killed run over a store put in place since (a save copied back): replayed, it would take the
// store back to that run. It is moved aside to "<file>-wal.old-<N>". Only with the store's lock.
void setAsideStaleLog(const fs::path& file) {
    const fs::path wal = fs::path(file) += "-wal";
    struct stat store {
    }, log{};
    if (stat(file.c_str(), &store) != 0 || lstat(wal.c_str(), &log) != 0 || !S_ISREG(log.st_mode) || log.st_size == 0 ||
        !newer(store.st_mtim, log.st_mtim))
        return;
    for (int n = 1; n < 100000; ++n) {
        const fs::path aside = fs::path(wal) += ".old-" + std::to_string(n);
        if (pathTaken(aside)) continue;
        std::error_code ec;
        fs::rename(wal, aside, ec);
        if (ec) {
            log::warning("progress store: " + wal.string() + " is older than the store, and cannot be moved aside (" +
                         ec.message() + "); it may take the store back to an earlier time");
            return;
        }
        fs::remove(fs::path(file) += "-shm", ec);   // the log's index, rebuilt from the store
        log::warning("progress store: " + wal.string() + " is older than " + file.string() +
                     " (left by a stopped run, from before the store was put there); moved aside to " + aside.string() +
                     ", the store is read as it is");
        return;
    }
}

}   // namespace

struct ProgressStore::Database {
    fs::path file;
    sqlite3* db = nullptr;
    sqlite3_stmt* upsert = nullptr;
    const ValueMap* memory = nullptr;   // the store's values, all of them, to make a removed file again
    ProcessLock lock;
    bool excluded = false;   // another game took the store over: this one writes no more
    bool closing = false;   // the last write may wait for a lock (see kCloseBusyTimeoutMs)
    // The file the connection has open, to notice it removed or replaced while playing.
    dev_t device = 0;
    ino_t inode = 0;
    // Written to memory but not yet to the file: they go with the next write that gets through.
    std::map<std::string, int, std::less<>> unstored;
    bool inTrouble = false;   // this spell of trouble has had its one line
    std::optional<fs::path> copiedAside;   // where the file with bad rows was copied as it was
    std::string copyError;

    ~Database() {
        if (!unstored.empty()) {   // one last try: the disk may have room by now, a lock be free
            closing = true;
            if (db) sqlite3_busy_timeout(db, kCloseBusyTimeoutMs);
            write({});
        }
        close();
        if (lock.fd >= 0) ::close(lock.fd);
    }

    void close() {
        sqlite3_finalize(upsert);
        upsert = nullptr;
        sqlite3_close_v2(db);
        db = nullptr;
    }

    // Whether the connection still writes the file at `file`. A file removed (or its folder) is
    // made again with everything in memory; one put in its place takes this run's writes.
    bool stillInPlace() {
        struct stat now {};
        if (::stat(file.c_str(), &now) == 0 && now.st_dev == device && now.st_ino == inode) return true;
        const bool removed = errno == ENOENT || errno == ENOTDIR;
        close();
        if (!removed) {
            log::warning("progress store: " + file.string() +
                         " was replaced while playing; this run's writes go to the file now there");
            return false;
        }
        std::error_code ec;
        if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
        if (lock.fd >= 0) {   // the lock went with the folder: the new store gets one too
            ::close(lock.fd);
            lock = takeProcessLock(file);
            if (lock.heldElsewhere) {
                excluded = true;
                log::warning("progress store: " + file.string() +
                             " was removed while playing, and another runner made it again; this run's progress "
                             "is kept in memory only");
                return false;
            }
        }
        if (memory)
            for (const auto& [key, value] : *memory) unstored.try_emplace(key, value);
        log::warning("progress store: " + file.string() +
                     " was removed while playing; it is made again from the progress in memory");
        return false;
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
            sqlite3_busy_timeout(db, kOpenBusyTimeoutMs);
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
        if (!problem) {
            struct stat opened {};
            if (::stat(file.c_str(), &opened) == 0) {
                device = opened.st_dev;
                inode = opened.st_ino;
            }
            sqlite3_busy_timeout(db, closing ? kCloseBusyTimeoutMs : 0);   // in play a write never waits
        }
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
                // A store of the wrong shape may still give back its keys.
                const std::optional<OpenProblem> schema = checkSchema(reader, fresh);
                complete = fresh ? !schema : !loadValues(reader, values, bad);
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
        if (excluded) return fail("progress store: " + file.string() + " is in use by another runner");
        if (unstored.empty()) return {};
        if (db && !stillInPlace() && excluded)
            return fail("progress store: " + file.string() + " is in use by another runner");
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
        const int code = sqlite3_extended_errcode(db) & 0xff;
        const std::string why = code == SQLITE_BUSY || code == SQLITE_LOCKED ? "another program holds its write lock"
                                                                             : doing + ": " + sqlite3_errmsg(db);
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

// The ways openFile ends, one step each.
struct ProgressStore::Opening {
    static std::unique_ptr<ProgressStore> memoryOnly(const std::string& what, ValueMap values = {}) {
        log::warning("progress store: " + what + "; progress is kept in memory only this run");
        std::unique_ptr<ProgressStore> store = inMemory();
        store->values_ = std::move(values);
        return store;
    }

    static std::string describe(const std::vector<BadRow>& bad) {
        std::string text;
        for (std::size_t i = 0; i < bad.size() && i < 3; ++i) text += (i ? "; " : "") + bad[i].described;
        if (bad.size() > 3) text += "; and " + std::to_string(bad.size() - 3) + " more";
        return text;
    }

    // SQLite takes paths up to a length of its own (512 bytes), journal names included.
    static std::optional<std::string> pathTooLong(const fs::path& file) {
        std::error_code ec;
        const std::size_t pathLength = fs::absolute(file, ec).string().size() + std::strlen("-journal");
        if (const int most = sqlite3_vfs_find(nullptr)->mxPathname; pathLength > static_cast<std::size_t>(most))
            return "the path " + file.string() + " is " + std::to_string(pathLength) +
                   " bytes long with its journal's name, more than the " + std::to_string(most) +
                   " the store's database takes";
        return std::nullopt;
    }

    // Another game holds the lock. It plays from the progress stored there and writes none: what
    // it would write was computed from what it read now, and the other game goes on writing.
    static std::unique_ptr<ProgressStore> heldElsewhere(Database& database) {
        ValueMap stored;
        database.readOnly(stored);
        const std::string holder = database.lock.holder.empty() ? "" : " (process " + database.lock.holder + ")";
        const std::string what = database.file.string() + " is in use by another runner" + holder +
                                 ": this one starts from the " + std::to_string(stored.size()) + " keys stored there";
        return memoryOnly(what, std::move(stored));
    }

    // Opened, perhaps with rows the game cannot use. Without a copy the rows stay as they are, to
    // be met again; memory is right either way.
    static std::unique_ptr<ProgressStore> opened(std::unique_ptr<ProgressStore> store,
                                                 std::unique_ptr<Database> database, const std::vector<BadRow>& bad) {
        store->database_ = std::move(database);
        if (bad.empty()) return store;
        const Database& opened = *store->database_;
        if (opened.copiedAside) store->database_->repair(bad);
        log::warning("progress store: " + opened.file.string() + " holds values the game cannot use (" + describe(bad) +
                     "); every other key is kept" +
                     (opened.copiedAside ? ", and a copy as it was is at " + opened.copiedAside->string()
                                         : " (no copy: " + opened.copyError + ")"));
        return store;
    }

    // Trouble, not damage: the file stays (another program holding its lock, a full or read-only
    // disk). What could be read is the progress, and writes go to the file again once it takes
    // them. A file that could not be read at all is left alone this run, so a fresh start's values
    // never overwrite the progress it holds.
    static std::unique_ptr<ProgressStore> inTrouble(std::unique_ptr<ProgressStore> store,
                                                    std::unique_ptr<Database> database, const OpenProblem& problem,
                                                    bool read, bool existed) {
        if (!read) {
            store->values_.clear();
            if (existed && !database->readOnly(store->values_)) {
                store->values_.clear();
                return memoryOnly("cannot read " + database->file.string() + " (" + problem.why +
                                  "); it is left as it was");
            }
        }
        database->trouble(problem.why);
        store->database_ = std::move(database);
        return store;
    }

    // Damage: the file is moved aside, and a fresh store takes every key it still gives back.
    static std::unique_ptr<ProgressStore> replaceDamaged(std::unique_ptr<Database> database,
                                                         const OpenProblem& problem) {
        const fs::path& file = database->file;
        ValueMap salvaged;
        database->readOnly(salvaged);
        std::string moveError;
        const std::optional<fs::path> aside = setAside(file, false, moveError);
        if (!aside) {
            const std::string what = file.string() + " is damaged (" + problem.why + ") and cannot be moved aside (" +
                                     moveError + "); it is left as it was, and this run starts from the " +
                                     std::to_string(salvaged.size()) + " keys it still gave back";
            return memoryOnly(what, std::move(salvaged));
        }
        std::string outcome = "starting a fresh store";
        if (!salvaged.empty()) outcome += " with the " + std::to_string(salvaged.size()) + " keys it still gave back";
        const std::string damaged =
            "progress store: " + file.string() + " is damaged (" + problem.why + "); moved aside to " + aside->string();

        std::unique_ptr<ProgressStore> store(new ProgressStore(nullptr));
        database->memory = &store->values_;
        std::vector<BadRow> bad;
        bool read = false;
        if (std::optional<OpenProblem> again = database->open(&store->values_, &bad, &read)) {
            // No room for a fresh store yet (a full disk): the keys it gave back are the progress,
            // and go to a fresh store once one can be made.
            log::warning(damaged + "; no fresh store can be made yet (" + again->why +
                         "): playing on from memory with the " + std::to_string(salvaged.size()) +
                         " keys it still gave back, stored once the file takes writes");
            database->inTrouble = true;
            for (const auto& [key, value] : salvaged) database->unstored.emplace(key, value);
            store->values_ = std::move(salvaged);
            store->database_ = std::move(database);
            return store;
        }
        log::warning(damaged + ", " + outcome);
        store->database_ = std::move(database);
        if (!salvaged.empty()) {
            std::vector<std::pair<std::string_view, int>> recovered(salvaged.begin(), salvaged.end());
            store->setMany(recovered);
        }
        return store;
    }
};

std::unique_ptr<ProgressStore> ProgressStore::openFile(const fs::path& file) {
    if (std::optional<std::string> tooLong = Opening::pathTooLong(file)) return Opening::memoryOnly(*tooLong);
    std::error_code ec;
    if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);

    auto database = std::make_unique<Database>();
    database->file = file;
    database->lock = takeProcessLock(file);
    if (database->lock.heldElsewhere) return Opening::heldElsewhere(*database);
    if (const std::optional<std::string> odd = oddEntry(file)) {
        std::string moveError;
        const std::optional<fs::path> aside = setAside(file, false, moveError);
        if (!aside)
            return Opening::memoryOnly(file.string() + " is " + *odd +
                                       ", not a store file, and cannot be moved aside (" + moveError + ")");
        log::warning("progress store: " + file.string() + " is " + *odd + ", not a store file; moved aside to " +
                     aside->string() + ", starting a fresh store");
    }
    if (database->lock.fd >= 0) setAsideStaleLog(file);
    const bool existed = pathTaken(file);

    std::unique_ptr<ProgressStore> store(new ProgressStore(nullptr));
    database->memory = &store->values_;
    std::vector<BadRow> bad;
    bool read = false;
    const std::optional<OpenProblem> problem = database->open(&store->values_, &bad, &read);
    if (!problem) return Opening::opened(std::move(store), std::move(database), bad);
    if (!problem->damage) return Opening::inTrouble(std::move(store), std::move(database), *problem, read, existed);
    return Opening::replaceDamaged(std::move(database), *problem);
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
    if (writeListener_) writeListener_(writes);
    return written;
}

Result<void> ProgressStore::retryUnstored() {
    if (!hasUnstoredWrites()) return {};
    return database_->write({});
}

bool ProgressStore::hasUnstoredWrites() const { return database_ && !database_->unstored.empty(); }

std::vector<std::pair<std::string, int>> ProgressStore::entries() const {
    std::vector<std::pair<std::string, int>> sorted(values_.begin(), values_.end());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

}   // namespace platform
