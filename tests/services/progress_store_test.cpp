// tests/services/progress_store_test.cpp - the progress store: values, the SQLite file, damaged files
// moved aside, failed writes, and a process killed in the middle of its updates.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <climits>
#include <functional>
#include <random>
#include <thread>

#include "platform/services/progress_store.h"
#include "services/services_support.h"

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
};

const DamageCase kDamageCases[] = {
    {"garbage bytes", [](const fs::path& f) { writeFile(f, std::string(3000, 'x') + "not a database at all"); }},
    {"another program's tables", [](const fs::path& f) { runSql(f, "CREATE TABLE settings(name TEXT, value TEXT)"); }},
    {"progress with other columns",
     [](const fs::path& f) { runSql(f, "CREATE TABLE progress(name TEXT PRIMARY KEY, value INTEGER, extra)"); }},
    {"text value",
     [](const fs::path& f) {
         runSql(f, "CREATE TABLE progress(key TEXT PRIMARY KEY, value INTEGER); INSERT INTO progress VALUES('a', 1), "
                   "('SCENEX', 'two')");
     }},
    {"fractional value",
     [](const fs::path& f) {
         runSql(
             f,
             "CREATE TABLE progress(key TEXT PRIMARY KEY, value INTEGER); INSERT INTO progress VALUES('SCENEX', 1.5)");
     }},
    {"value beyond 32 bits",
     [](const fs::path& f) {
         runSql(f,
                "CREATE TABLE progress(key TEXT PRIMARY KEY, value INTEGER); INSERT INTO progress VALUES('DIAMONDS', "
                "4294967296)");
     }},
    {"missing value",
     [](const fs::path& f) {
         runSql(
             f,
             "CREATE TABLE progress(key TEXT PRIMARY KEY, value INTEGER); INSERT INTO progress VALUES('LEADER', NULL)");
     }},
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
     }},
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
    EXPECT_TRUE(store->entries().empty());
    EXPECT_EQ(readFile(dir / "progress.db.damaged-2"), damagedBytes);
    EXPECT_EQ(readFile(dir / "progress.db.damaged-1"), "kept from an earlier time");
    EXPECT_EQ(std::count(stderrText.begin(), stderrText.end(), '\n'), 1) << stderrText;
    EXPECT_NE(stderrText.find((dir / "progress.db.damaged-2").string()), std::string::npos) << stderrText;

    // The fresh store is a working one.
    ASSERT_TRUE(store->setInt("start", 1));
    store.reset();
    EXPECT_EQ(ProgressStore::openFile(file)->entries(), (Entries{{"start", 1}}));
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedStore, testing::ValuesIn(kDamageCases), [](const auto& info) {
    std::string name = info.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
});

TEST(ProgressStore, AWriteTheFileRefusesChangesNothingAndSaysSo) {
    ScratchDir dir;
    const fs::path file = dir / "progress.db";
    auto store = ProgressStore::openFile(file);
    ASSERT_TRUE(store->setMany({{"CURRENTLEVEL", 1}, {"SCENEX", 1}}));
    const std::uint64_t revision = store->revision();

    // Another process holds the write lock for longer than the store waits.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    testing::internal::CaptureStderr();
    Result<void> written = store->setMany({{"CURRENTLEVEL", 2}, {"SCENEX", 2}});
    const std::string stderrText = testing::internal::GetCapturedStderr();
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    EXPECT_FALSE(written);
    EXPECT_NE(written.error().find(file.string()), std::string::npos) << written.error();
    EXPECT_NE(stderrText.find("nothing of this update was stored"), std::string::npos) << stderrText;
    EXPECT_EQ(store->entries(), (Entries{{"CURRENTLEVEL", 1}, {"SCENEX", 1}}));   // memory still mirrors the file
    EXPECT_EQ(store->revision(), revision);   // a value kept by revision stays right

    ASSERT_TRUE(store->setInt("SCENEX", 3));   // the lock is gone: writes work again
    EXPECT_NE(store->revision(), revision);
    store.reset();
    EXPECT_EQ(ProgressStore::openFile(file)->entries(), (Entries{{"CURRENTLEVEL", 1}, {"SCENEX", 3}}));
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
