// tests/services/progress_store_test.cpp - the progress store: values, the SQLite file, damaged files
// moved aside, failed writes, and a process killed in the middle of its updates.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <climits>
#include <functional>
#include <optional>
#include <random>
#include <thread>

#include "platform/services/progress_store.h"
#include "services/services_support.h"
#include "support/faulty_disk.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

using Entries = std::vector<std::pair<std::string, int>>;

// Runs SQL on a file directly, to build stored files the game did not write.
void runSql(const fs::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

bool pathTaken(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

std::vector<fs::path> damagedFiles(const fs::path& dir) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().find(".damaged-") != std::string::npos) found.push_back(entry.path());
    return found;
}

TEST(ProgressStore, ReadsWritesAndKeepsValuesAcrossReopening) {
    ScratchDir dir;
    const fs::path file = dir / "progress.db";
    auto memory = ProgressStore::inMemory();
    auto onDisk = ProgressStore::openFile(file);
    ASSERT_TRUE(onDisk->isPersistent());
    EXPECT_FALSE(memory->isPersistent());

    for (ProgressStore* store : {memory.get(), onDisk.get()}) {
        SCOPED_TRACE(store->isPersistent() ? "file" : "memory");
        EXPECT_EQ(store->getInt("start"), 0);   // never written: the default
        EXPECT_EQ(store->getInt("start", 7), 7);
        EXPECT_FALSE(store->hasKey("start"));

        ASSERT_TRUE(store->setInt("DIAMONDS", 12));
        ASSERT_TRUE(store->setMany({{"CURRENTLEVEL", 3}, {"LOW", INT_MIN}, {"HIGH", INT_MAX}, {"CURRENTLEVEL", 4}}));
        EXPECT_EQ(store->getInt("CURRENTLEVEL"), 4);   // a later write of the same key wins
        EXPECT_EQ(store->getInt("DIAMONDS", 5), 12);
        EXPECT_TRUE(store->setMany({}));
        EXPECT_EQ(store->entries(),
                  (Entries{{"CURRENTLEVEL", 4}, {"DIAMONDS", 12}, {"HIGH", INT_MAX}, {"LOW", INT_MIN}}));
    }

    onDisk.reset();
    auto reopened = ProgressStore::openFile(file);
    EXPECT_TRUE(reopened->isPersistent());
    EXPECT_EQ(reopened->entries(),
              (Entries{{"CURRENTLEVEL", 4}, {"DIAMONDS", 12}, {"HIGH", INT_MAX}, {"LOW", INT_MIN}}));
    EXPECT_TRUE(damagedFiles(dir.path()).empty());

    // The file format other tools may read: one table of text keys and integer values.
    reopened.reset();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT typeof(key), typeof(value), value FROM progress WHERE key = 'DIAMONDS'",
                                 -1, &stmt, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "text");
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)), "integer");
    EXPECT_EQ(sqlite3_column_int(stmt, 2), 12);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

// A store that cannot be used is moved aside, byte for byte, with one line on stderr, and a fresh
// store takes its place.
struct DamageCase {
    const char* name;
    std::function<void(const fs::path&)> damage;
    std::optional<Entries> givenBack = Entries{};   // nullopt: some of what was stored, whatever it can
};

const DamageCase kDamageCases[] = {
    {"garbage bytes", [](const fs::path& f) { writeFile(f, std::string(3000, 'x') + "not a database at all"); }},
    {"another program's tables", [](const fs::path& f) { runSql(f, "CREATE TABLE settings(name TEXT, value TEXT)"); }},
    {"progress with other columns",
     [](const fs::path& f) { runSql(f, "CREATE TABLE progress(name TEXT PRIMARY KEY, value INTEGER, extra)"); }},
    {"damaged index",
     [](const fs::path& f) {
         ASSERT_TRUE(ProgressStore::openFile(f)->setMany({{"CURRENTLEVEL", 7}, {"DIAMONDS", 120}, {"SCENEX", 3}}));
         // Page 3 holds the key index; the table itself (page 2) stays readable.
         std::string bytes = readFile(f);
         ASSERT_GE(bytes.size(), 3u * 4096);
         std::fill(bytes.begin() + 2 * 4096, bytes.begin() + 3 * 4096, '\x5a');
         writeFile(f, bytes);
     },
     Entries{{"CURRENTLEVEL", 7}, {"DIAMONDS", 120}, {"SCENEX", 3}}},
    {"truncated file",
     [](const fs::path& f) {
         {
             auto store = ProgressStore::openFile(f);
             std::vector<std::pair<std::string, int>> many;
             for (int i = 0; i < 3000; ++i) many.emplace_back("key-" + std::to_string(i) + std::string(40, 'k'), i);
             std::vector<std::pair<std::string_view, int>> writes(many.begin(), many.end());
             ASSERT_TRUE(store->setMany(writes));
         }
         const auto size = fs::file_size(f);
         ASSERT_GT(size, 16384u);
         fs::resize_file(f, size / 2);
     },
     std::nullopt},
    // Stores that look right and do not store: each gives back its keys to a fresh store.
    {"a trigger that ignores updates",
     [](const fs::path& f) {
         runSql(f, "CREATE TABLE progress(key TEXT PRIMARY KEY, value INTEGER); INSERT INTO progress "
                   "VALUES('CURRENTLEVEL', 5), ('DIAMONDS', 126); CREATE TRIGGER keep BEFORE UPDATE ON progress "
                   "BEGIN SELECT RAISE(IGNORE); END");
     },
     Entries{{"CURRENTLEVEL", 5}, {"DIAMONDS", 126}}},
    {"a view named progress",
     [](const fs::path& f) {
         runSql(f, "CREATE TABLE kept(k TEXT, v INTEGER); INSERT INTO kept VALUES('CURRENTLEVEL', 4); CREATE VIEW "
                   "progress AS SELECT k AS key, v AS value FROM kept");
     },
     Entries{{"CURRENTLEVEL", 4}}},
    {"a table without row ids",
     [](const fs::path& f) {
         runSql(f, "CREATE TABLE progress(key TEXT PRIMARY KEY, value INTEGER) WITHOUT ROWID; INSERT INTO progress "
                   "VALUES('CURRENTLEVEL', 3), ('SCENEX', 3)");
     },
     Entries{{"CURRENTLEVEL", 3}, {"SCENEX", 3}}},
};

class DamagedStore : public testing::TestWithParam<DamageCase> {};

TEST_P(DamagedStore, IsMovedAsideAndReplaced) {
    ScratchDir dir;
    const fs::path file = dir / "progress.db";
    GetParam().damage(file);
    const std::string damagedBytes = readFile(file);
    ASSERT_FALSE(damagedBytes.empty());
    writeFile(dir / "progress.db.damaged-1", "kept from an earlier time");   // taken: the next number is used

    testing::internal::CaptureStderr();
    auto store = ProgressStore::openFile(file);
    const std::string stderrText = testing::internal::GetCapturedStderr();

    EXPECT_TRUE(store->isPersistent());
    const Entries givenBack = store->entries();
    if (GetParam().givenBack) {
        EXPECT_EQ(givenBack, *GetParam().givenBack);
    } else {
        for (const auto& [key, value] : givenBack)
            EXPECT_EQ(key, "key-" + std::to_string(value) + std::string(40, 'k'));
    }
    EXPECT_EQ(readFile(dir / "progress.db.damaged-2"), damagedBytes);
    EXPECT_EQ(readFile(dir / "progress.db.damaged-1"), "kept from an earlier time");
    EXPECT_EQ(std::count(stderrText.begin(), stderrText.end(), '\n'), 1) << stderrText;
    EXPECT_NE(stderrText.find((dir / "progress.db.damaged-2").string()), std::string::npos) << stderrText;

    // The fresh store is a working one.
    ASSERT_TRUE(store->setInt("start", 1));
    store.reset();
    Entries expected = givenBack;
    expected.emplace_back("start", 1);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ProgressStore::openFile(file)->entries(), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedStore, testing::ValuesIn(kDamageCases), [](const auto& info) {
    std::string name = info.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
});

// One row the game cannot use costs no other key: it is dropped (or kept within 32 bits), the file
// as it was is copied beside it, and the store is mended so the next start finds nothing wrong.
TEST(ProgressStore, ARowItCannotUseCostsNoOtherKey) {
    struct Case {
        const char* row;
        Entries expected;
    };
    const Case kCases[] = {
        {"('SCENEX', 'two')", {{"CURRENTLEVEL", 4}, {"DIAMONDS", 9}}},
        {"('SCENEX', 1.5)", {{"CURRENTLEVEL", 4}, {"DIAMONDS", 9}}},
        {"('SCENEX', NULL)", {{"CURRENTLEVEL", 4}, {"DIAMONDS", 9}}},
        {"(x'00ff', 3)", {{"CURRENTLEVEL", 4}, {"DIAMONDS", 9}}},
        {"('SCENEX', 4294967296)", {{"CURRENTLEVEL", 4}, {"DIAMONDS", 9}, {"SCENEX", INT_MAX}}},
        {"('SCENEX', -9000000000)", {{"CURRENTLEVEL", 4}, {"DIAMONDS", 9}, {"SCENEX", INT_MIN}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.row);
        ScratchDir dir;
        const fs::path file = dir / "progress.db";
        runSql(file, std::string("CREATE TABLE progress(key TEXT PRIMARY KEY, value INTEGER); INSERT INTO progress "
                                 "VALUES('CURRENTLEVEL', 4), ('DIAMONDS', 9), ") +
                         c.row);
        const std::string asItWas = readFile(file);

        testing::internal::CaptureStderr();
        auto store = ProgressStore::openFile(file);
        const std::string stderrText = testing::internal::GetCapturedStderr();
        EXPECT_EQ(store->entries(), c.expected);
        EXPECT_EQ(std::count(stderrText.begin(), stderrText.end(), '\n'), 1) << stderrText;
        EXPECT_NE(stderrText.find("every other key is kept"), std::string::npos) << stderrText;
        EXPECT_EQ(readFile(dir / "progress.db.damaged-1"), asItWas);

        store.reset();
        testing::internal::CaptureStderr();
        store = ProgressStore::openFile(file);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");   // mended
        EXPECT_EQ(store->entries(), c.expected);
        EXPECT_EQ(damagedFiles(dir.path()).size(), 1u);
    }
}

std::size_t linesOf(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

// A disk that fills (or turns read-only, or is locked by another process) in the middle of play:
// the game plays on from memory with one line, not one per write, and once the file takes writes
// again everything is stored, with one more line.
TEST(ProgressStore, TroubleInPlayKeepsEverythingInMemoryUntilTheFileTakesWritesAgain) {
    for (FaultyDisk::Fault fault : {FaultyDisk::Fault::Full, FaultyDisk::Fault::ReadOnly, FaultyDisk::Fault::None}) {
        const bool locked = fault == FaultyDisk::Fault::None;   // another process holds the write lock
        SCOPED_TRACE(locked ? "locked" : fault == FaultyDisk::Fault::Full ? "full" : "read-only");
        ScratchDir dir;
        const fs::path file = dir / "progress.db";
        FaultyDisk disk;
        auto store = ProgressStore::openFile(file);
        ASSERT_TRUE(store->setMany({{"CURRENTLEVEL", 1}, {"SCENEX", 1}, {"DIAMONDS", 0}}));
        const std::uint64_t revision = store->revision();

        sqlite3* other = nullptr;
        if (locked) {
            ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        }
        disk.set(fault);
        testing::internal::CaptureStderr();
        Result<void> advanced = store->setMany({{"CURRENTLEVEL", 2}, {"SCENEX", 2}});
        const int diamonds = 31;   // a held lock is no wait: a write is queued at once
        for (int i = 1; i <= diamonds; ++i) EXPECT_FALSE(store->setInt("DIAMONDS", i));
        const std::string troubleText = testing::internal::GetCapturedStderr();
        if (other) {
            EXPECT_FALSE(store->retryUnstored());
            sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(other);
        }

        EXPECT_FALSE(advanced);
        EXPECT_NE(advanced.error().find(file.string()), std::string::npos) << advanced.error();
        EXPECT_EQ(linesOf(troubleText), 1u) << troubleText;
        EXPECT_NE(troubleText.find("playing on from memory"), std::string::npos) << troubleText;
        EXPECT_EQ(store->entries(), (Entries{{"CURRENTLEVEL", 2}, {"DIAMONDS", diamonds}, {"SCENEX", 2}}));
        EXPECT_NE(store->revision(), revision);   // memory changed: readers look again
        EXPECT_TRUE(store->hasUnstoredWrites());

        disk.set(FaultyDisk::Fault::None);
        testing::internal::CaptureStderr();
        // Queued writes go through with the next write, or when retried with none.
        EXPECT_TRUE(locked ? store->retryUnstored() : store->setInt("LEADER", 1));
        if (locked) {
            EXPECT_TRUE(store->setInt("LEADER", 1));
        }
        const std::string recoveredText = testing::internal::GetCapturedStderr();
        EXPECT_EQ(linesOf(recoveredText), 1u) << recoveredText;
        EXPECT_NE(recoveredText.find("takes writes again"), std::string::npos) << recoveredText;
        EXPECT_FALSE(store->hasUnstoredWrites());
        store.reset();
        EXPECT_EQ(ProgressStore::openFile(file)->entries(),
                  (Entries{{"CURRENTLEVEL", 2}, {"DIAMONDS", diamonds}, {"LEADER", 1}, {"SCENEX", 2}}));
        EXPECT_TRUE(damagedFiles(dir.path()).empty());
    }
}

// A good store on a disk that is full or read-only at start-up is no damaged store: its progress
// is read and kept, and reaches the file once the file takes writes, at the latest when the
// store closes.
TEST(ProgressStore, AFullOrReadOnlyDiskAtStartUpKeepsTheStore) {
    for (FaultyDisk::Fault fault : {FaultyDisk::Fault::Full, FaultyDisk::Fault::ReadOnly}) {
        for (bool closeWhileInTrouble : {false, true}) {
            SCOPED_TRACE(testing::Message() << (fault == FaultyDisk::Fault::Full ? "full" : "read-only")
                                            << (closeWhileInTrouble ? ", closed in trouble" : ""));
            ScratchDir dir;
            const fs::path file = dir / "progress.db";
            ASSERT_TRUE(ProgressStore::openFile(file)->setMany({{"start", 1}, {"CURRENTLEVEL", 6}, {"SCENEX", 6}}));
            const std::string good = readFile(file);
            FaultyDisk disk;
            disk.set(fault);

            testing::internal::CaptureStderr();
            auto store = ProgressStore::openFile(file);
            Result<void> written = store->setInt("CURRENTLEVEL", 7);
            const std::string stderrText = testing::internal::GetCapturedStderr();
            EXPECT_EQ(linesOf(stderrText), 1u) << stderrText;
            EXPECT_EQ(stderrText.find("damaged"), std::string::npos) << stderrText;
            EXPECT_FALSE(written);
            EXPECT_EQ(store->entries(), (Entries{{"CURRENTLEVEL", 7}, {"SCENEX", 6}, {"start", 1}}));
            EXPECT_TRUE(damagedFiles(dir.path()).empty());
            EXPECT_EQ(readFile(file), good);

            if (closeWhileInTrouble) {
                store.reset();   // its last try is refused too: the file keeps what it had
                disk.set(FaultyDisk::Fault::None);
                EXPECT_EQ(ProgressStore::openFile(file)->entries(),
                          (Entries{{"CURRENTLEVEL", 6}, {"SCENEX", 6}, {"start", 1}}));
                continue;
            }
            disk.set(FaultyDisk::Fault::None);
            store.reset();   // the last try gets through
            EXPECT_EQ(ProgressStore::openFile(file)->entries(),
                      (Entries{{"CURRENTLEVEL", 7}, {"SCENEX", 6}, {"start", 1}}));
        }
    }
}

// A directory where the store cannot even be created: the game plays from memory, and the store
// is created with everything once it can be.
TEST(ProgressStore, AStoreThatCannotBeCreatedYetIsCreatedOnceItCanBe) {
    ScratchDir dir;
    const fs::path file = dir / "progress.db";
    FaultyDisk disk;
    disk.set(FaultyDisk::Fault::ReadOnly);
    testing::internal::CaptureStderr();
    auto store = ProgressStore::openFile(file);
    EXPECT_FALSE(store->setMany({{"start", 1}, {"CURRENTLEVEL", 1}}));
    EXPECT_FALSE(store->setInt("DIAMONDS", 5));
    EXPECT_EQ(linesOf(testing::internal::GetCapturedStderr()), 1u);
    EXPECT_EQ(store->getInt("DIAMONDS"), 5);

    disk.set(FaultyDisk::Fault::None);
    EXPECT_TRUE(store->setInt("DIAMONDS", 6));
    store.reset();
    EXPECT_EQ(ProgressStore::openFile(file)->entries(), (Entries{{"CURRENTLEVEL", 1}, {"DIAMONDS", 6}, {"start", 1}}));
}

// A damaged store on a full disk: the keys it gives back are kept in memory, and go to a fresh
// store once there is room for one.
TEST(ProgressStore, KeysGivenBackByADamagedStoreOnAFullDiskAreStoredOnceThereIsRoom) {
    ScratchDir dir;
    const fs::path file = dir / "progress.db";
    runSql(file, "CREATE TABLE progress(key TEXT PRIMARY KEY, value INTEGER); INSERT INTO progress VALUES"
                 "('CURRENTLEVEL', 5), ('DIAMONDS', 321); CREATE TRIGGER keep BEFORE UPDATE ON progress BEGIN "
                 "SELECT RAISE(IGNORE); END");
    FaultyDisk disk;
    disk.set(FaultyDisk::Fault::Full);
    testing::internal::CaptureStderr();
    auto store = ProgressStore::openFile(file);
    const std::string stderrText = testing::internal::GetCapturedStderr();
    EXPECT_EQ(linesOf(stderrText), 1u) << stderrText;
    EXPECT_EQ(store->entries(), (Entries{{"CURRENTLEVEL", 5}, {"DIAMONDS", 321}}));
    EXPECT_FALSE(store->setInt("DIAMONDS", 330));

    disk.set(FaultyDisk::Fault::None);
    EXPECT_TRUE(store->retryUnstored());
    store.reset();
    EXPECT_EQ(ProgressStore::openFile(file)->entries(), (Entries{{"CURRENTLEVEL", 5}, {"DIAMONDS", 330}}));
}

// Whatever sits at the store's path that is no file to keep a store in is set aside with one
// line, and a fresh store takes its place.
TEST(ProgressStore, APathThatIsNoStoreFileIsSetAside) {
    const std::pair<const char*, std::function<void(const fs::path&)>> kCases[] = {
        {"a directory", [](const fs::path& f) { fs::create_directories(f / "inside"); }},
        {"a pipe", [](const fs::path& f) { ASSERT_EQ(mkfifo(f.c_str(), 0644), 0); }},
        {"a link to nowhere", [](const fs::path& f) { fs::create_symlink(f.parent_path() / "gone.db", f); }},
        {"a link to a directory", [](const fs::path& f) { fs::create_directory_symlink(f.parent_path(), f); }},
    };
    for (const auto& [what, make] : kCases) {
        SCOPED_TRACE(what);
        ScratchDir dir;
        const fs::path file = dir / "progress.db";
        make(file);
        testing::internal::CaptureStderr();
        auto store = ProgressStore::openFile(file);   // a pipe would block here
        const std::string stderrText = testing::internal::GetCapturedStderr();
        EXPECT_EQ(linesOf(stderrText), 1u) << stderrText;
        EXPECT_NE(stderrText.find(std::string("is ") + what), std::string::npos) << stderrText;
        EXPECT_TRUE(pathTaken(dir / "progress.db.damaged-1") || fs::is_symlink(dir / "progress.db.damaged-1"));
        EXPECT_TRUE(store->setInt("start", 1));
        store.reset();
        EXPECT_EQ(ProgressStore::openFile(file)->entries(), (Entries{{"start", 1}}));
    }
}

// A path longer than SQLite takes: one line that says so, and the game plays from memory.
TEST(ProgressStore, APathTooLongForTheDatabaseIsOneLine) {
    ScratchDir dir;
    const fs::path file = dir / std::string(200, 'd') / std::string(200, 'e') / std::string(200, 'f') / "progress.db";
    testing::internal::CaptureStderr();
    auto store = ProgressStore::openFile(file);
    const std::string stderrText = testing::internal::GetCapturedStderr();
    EXPECT_EQ(linesOf(stderrText), 1u) << stderrText;
    EXPECT_NE(stderrText.find("more than the 512 the store's database takes"), std::string::npos) << stderrText;
    EXPECT_FALSE(store->isPersistent());
    EXPECT_TRUE(store->setInt("start", 1));
    EXPECT_EQ(store->getInt("start"), 1);
}

// A second process on the same store plays from what is stored there and writes nothing: the
// first one's later writes are never undone by values the second computed from what it read.
TEST(ProgressStore, ASecondProcessOnTheStorePlaysFromItWithoutWriting) {
    ScratchDir dir;
    const fs::path file = dir / "progress.db";
    int toChild[2], toParent[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(toParent), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto store = ProgressStore::openFile(file);
        char step = 0;
        if (!store->setMany({{"CURRENTLEVEL", 3}, {"DIAMONDS", 30}}) || write(toParent[1], "1", 1) != 1) _exit(2);
        if (read(toChild[0], &step, 1) != 1) _exit(3);
        if (!store->setMany({{"CURRENTLEVEL", 5}, {"DIAMONDS", 126}})) _exit(4);
        store.reset();
        _exit(0);
    }
    char step = 0;
    ASSERT_EQ(read(toParent[0], &step, 1), 1);   // the child holds the store

    testing::internal::CaptureStderr();
    auto second = ProgressStore::openFile(file);
    const std::string stderrText = testing::internal::GetCapturedStderr();
    EXPECT_EQ(linesOf(stderrText), 1u) << stderrText;
    EXPECT_NE(stderrText.find("in use by another runner (process " + std::to_string(child) +
                              "): this one starts from the 2 keys stored there"),
              std::string::npos)
        << stderrText;
    EXPECT_EQ(second->entries(), (Entries{{"CURRENTLEVEL", 3}, {"DIAMONDS", 30}}));
    EXPECT_FALSE(second->isPersistent());
    ASSERT_EQ(write(toChild[1], "2", 1), 1);   // the first one moves on...
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(second->setMany({{"CURRENTLEVEL", 4}, {"DIAMONDS", 31}}));   // ...and this one's win stays in memory
    second.reset();
    EXPECT_EQ(ProgressStore::openFile(file)->entries(), (Entries{{"CURRENTLEVEL", 5}, {"DIAMONDS", 126}}));
    for (int end : {toChild[0], toChild[1], toParent[0], toParent[1]}) close(end);
}

// The store, or its whole folder, removed while playing: the next write makes it again with
// everything in memory, with one line.
TEST(ProgressStore, AStoreRemovedWhilePlayingIsMadeAgainFromMemory) {
    ScratchDir dir;
    const fs::path file = dir / "saves" / "progress.db";
    auto store = ProgressStore::openFile(file);
    ASSERT_TRUE(store->setMany({{"CURRENTLEVEL", 5}, {"DIAMONDS", 126}}));
    fs::remove_all(dir / "saves");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(store->setInt("LEADER", 2));
    EXPECT_TRUE(store->setInt("LEADER", 3));
    const std::string stderrText = testing::internal::GetCapturedStderr();
    EXPECT_EQ(linesOf(stderrText), 1u) << stderrText;
    EXPECT_NE(stderrText.find("made again"), std::string::npos) << stderrText;
    store.reset();
    EXPECT_EQ(ProgressStore::openFile(file)->entries(),
              (Entries{{"CURRENTLEVEL", 5}, {"DIAMONDS", 126}, {"LEADER", 3}}));
}

// A write-ahead log left by a killed run, and then a newer save put in place of the store: the
// save is what is read, and the old log is set aside.
TEST(ProgressStore, AStaleLogNeverTakesANewerStoreBack) {
    ScratchDir dir;
    const fs::path file = dir / "progress.db";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto store = ProgressStore::openFile(file);
        if (!store->setMany({{"CURRENTLEVEL", 3}, {"DIAMONDS", 30}})) _exit(2);
        _exit(0);   // killed, in effect: the store is never closed and its log stays
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(fs::file_size(fs::path(file) += "-wal") > 0);
    {
        auto save = ProgressStore::openFile(dir / "save.db");
        ASSERT_TRUE(save->setMany({{"CURRENTLEVEL", 5}, {"DIAMONDS", 126}}));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));   // file times apart even on a coarse clock
    writeFile(file, readFile(dir / "save.db"));   // the player copies the save back

    testing::internal::CaptureStderr();
    auto store = ProgressStore::openFile(file);
    const std::string stderrText = testing::internal::GetCapturedStderr();
    EXPECT_EQ(linesOf(stderrText), 1u) << stderrText;
    EXPECT_EQ(store->entries(), (Entries{{"CURRENTLEVEL", 5}, {"DIAMONDS", 126}}));
    EXPECT_TRUE(fs::exists(fs::path(file) += "-wal.old-1"));
    EXPECT_TRUE(damagedFiles(dir.path()).empty());
}

// Readers keep a value until the revision changes: every committed write changes it, even one
// that stores the same value, and no two stores (one freed, the next made) ever share a revision.
TEST(ProgressStore, RevisionChangesWithEveryCommittedWriteAndNeverRepeats) {
    auto store = ProgressStore::inMemory();
    std::vector<std::uint64_t> seen{store->revision()};
    ASSERT_TRUE(store->setInt("LEADER", 2));
    seen.push_back(store->revision());
    ASSERT_TRUE(store->setInt("LEADER", 2));
    seen.push_back(store->revision());
    ASSERT_TRUE(store->setMany({}));   // nothing written: nothing to re-read
    EXPECT_EQ(store->revision(), seen.back());
    store.reset();
    store = ProgressStore::inMemory();
    seen.push_back(store->revision());
    std::vector<std::uint64_t> distinct = seen;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    EXPECT_EQ(distinct.size(), seen.size());
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 0u), 0);   // 0 is free for "never read"
}

// A child process advances four keys together, over and over, and reports each value once its
// update has returned; it is killed at random moments. Every reopening must find a healthy store,
// the four keys equal, and nothing lost that the child was told was stored.
TEST(ProgressStore, SurvivesBeingKilledInTheMiddleOfUpdates) {
    ScratchDir dir;
    const fs::path file = dir / "progress.db";
    const char* const keys[] = {"CURRENTLEVEL", "NEXTLEVEL", "COLOR", "SCENEX"};
    std::mt19937 random(20240501);
    std::uniform_int_distribution<int> killAfterMs(2, 40);
    int lastSeen = 0;

    for (int round = 0; round < 25; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int pipeEnds[2];
        ASSERT_EQ(pipe(pipeEnds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipeEnds[0]);
            auto store = ProgressStore::openFile(file);
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (std::chrono::steady_clock::now() < giveUp) {
                const int next = store->getInt("CURRENTLEVEL") + 1;
                if (!store->setMany({{keys[0], next}, {keys[1], next}, {keys[2], next}, {keys[3], next}})) _exit(2);
                if (write(pipeEnds[1], &next, sizeof next) != sizeof next) _exit(3);
            }
            _exit(0);
        }
        close(pipeEnds[1]);
        std::this_thread::sleep_for(std::chrono::milliseconds(killAfterMs(random)));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself with " << WEXITSTATUS(status);
        int reported = lastSeen, value = 0;
        while (read(pipeEnds[0], &value, sizeof value) == sizeof value) reported = value;
        close(pipeEnds[0]);

        testing::internal::CaptureStderr();
        auto store = ProgressStore::openFile(file);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        ASSERT_TRUE(store->isPersistent());
        const int stored = store->getInt(keys[0]);
        for (const char* key : keys) EXPECT_EQ(store->getInt(key), stored) << key;
        // What was reported is stored; at most the one update in flight went further.
        EXPECT_GE(stored, reported);
        EXPECT_LE(stored, reported + 1);
        lastSeen = stored;
    }
    EXPECT_TRUE(damagedFiles(dir.path()).empty());
    EXPECT_GT(lastSeen, 25);   // the kills did land in the middle of real work
}

}   // namespace
