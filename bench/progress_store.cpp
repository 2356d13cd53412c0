// bench/progress_store.cpp - what the progress store costs: a read from memory (game code reads
// keys every frame), a durable single write, the four-key progress advance in one transaction, and
// the open and close of a player's store that every start of the game pays.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "platform/services/progress_store.h"

namespace {

namespace fs = std::filesystem;

// A store file in a fresh temporary directory, removed afterwards. The machine's own disk decides
// the write figures: every write waits for the file to be synced.
struct StoreFile {
    fs::path dir = fs::temp_directory_path() / ("runner-bench-store-" + std::to_string(getpid()));
    std::unique_ptr<platform::ProgressStore> store;
    StoreFile() {
        fs::remove_all(dir);
        fs::create_directories(dir);
        store = platform::ProgressStore::openFile(dir / "progress.db");
        store->setMany({{"start", 1},
                        {"CURRENTLEVEL", 1},
                        {"NEXTLEVEL", 2},
                        {"DIAMONDS", 0},
                        {"COLOR", 0},
                        {"SOUND", 1},
                        {"VIBRATION", 1},
                        {"BEST", 0},
                        {"SCENEX", 1},
                        {"LEADER", 0}});
    }
    ~StoreFile() {
        store.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

void BM_GetIntFromMemory(benchmark::State& state) {
    StoreFile file;
    const platform::ProgressStore& store = *file.store;
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.getInt("LEADER"));
        benchmark::DoNotOptimize(store.getInt("absent", 3));
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_GetIntFromMemory);

void BM_SetIntDurable(benchmark::State& state) {
    StoreFile file;
    int value = 0;
    for (auto _ : state)
        if (!file.store->setInt("DIAMONDS", ++value)) state.SkipWithError("write failed");
    if (file.store->getInt("DIAMONDS") != value) state.SkipWithError("the last write was not kept");
    state.counters["writes"] = benchmark::Counter(value, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SetIntDurable)->UseRealTime();

void BM_SetManyFourKeys(benchmark::State& state) {
    StoreFile file;
    platform::ProgressStore& store = *file.store;
    const int first = store.getInt("CURRENTLEVEL");
    for (auto _ : state) {
        const int next = store.getInt("CURRENTLEVEL") + 1;
        if (!store.setMany(
                {{"CURRENTLEVEL", next}, {"NEXTLEVEL", next + 1}, {"COLOR", next - 1}, {"SCENEX", next % 3 + 1}}))
            state.SkipWithError("write failed");
    }
    const int advanced = store.getInt("CURRENTLEVEL") - first;
    if (advanced != int(state.iterations())) state.SkipWithError("a transaction was not kept");
    state.counters["keys"] = benchmark::Counter(4.0 * advanced, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SetManyFourKeys)->UseRealTime();

void BM_OpenAndCloseAPlayersStore(benchmark::State& state) {
    StoreFile file;
    file.store.reset();
    std::size_t keys = 0;
    for (auto _ : state) {
        auto store = platform::ProgressStore::openFile(file.dir / "progress.db");
        keys = store->entries().size();
    }
    if (keys != 10) state.SkipWithError("the store did not read back its ten keys");
    state.counters["keys"] = double(keys);   // read back at each open
}
BENCHMARK(BM_OpenAndCloseAPlayersStore)->UseRealTime()->Unit(benchmark::kMicrosecond);

}   // namespace

BENCHMARK_MAIN();
