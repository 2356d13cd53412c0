// src/platform/web/persistent_store.cpp - the progress store's folder kept in IndexedDB.
//
// The page's files live in memory; IDBFS copies a folder to IndexedDB and back. The folder is
// loaded once before the store is first opened, and copied back after every committed
// transaction. The copy is asynchronous: it starts once the frame that committed has returned,
// so SQLite has finished the transaction (its journal is gone) before the folder is read.
#include <emscripten/emscripten.h>
#include <sqlite3.h>

#include "platform/core/log.h"
#include "platform/web/web_platform.h"

namespace {
std::function<void(bool)>& readyCallback() {
    static std::function<void(bool)> callback;
    return callback;
}
}   // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void runner_web_persistent_ready(int persistent) {
    auto callback = std::move(readyCallback());
    readyCallback() = nullptr;
    if (callback) callback(persistent != 0);
}

// clang-format off
EM_JS(void, runner_idbfs_mount, (const char* dirText), {
    const dir = UTF8ToString(dirText);
    const flush = {started: 0, finished: 0, failed: 0, busy: false, pending: false, scheduled: false};
    const run = () => {
        flush.scheduled = false;
        if (flush.busy) { flush.pending = true; return; }
        flush.busy = true;
        flush.started++;
        FS.syncfs(false, (error) => {
            flush.busy = false;
            flush.finished++;
            if (error) {
                flush.failed++;
                console.warn('[warning] progress: cannot be saved in this browser (' + error + ')');
            }
            if (flush.pending) { flush.pending = false; flush.request(); }
        });
    };
    flush.request = () => {
        if (!flush.scheduled) { flush.scheduled = true; setTimeout(run, 0); }
    };
    Module.runnerFlush = flush;

    let mounted = false;
    try {
        FS.mkdirTree(dir);
        if (typeof indexedDB !== 'undefined' && indexedDB) {
            FS.mount(IDBFS, {}, dir);
            mounted = true;
        }
    } catch (e) {
        console.warn('[warning] progress: no IndexedDB here (' + e + '); progress lasts for this visit only');
    }
    if (!mounted) {
        flush.request = () => {};
        setTimeout(() => _runner_web_persistent_ready(0), 0);
        return;
    }
    FS.syncfs(true, (error) => {
        if (error) {
            console.warn('[warning] progress: the saved progress cannot be read (' + error + '); progress lasts for this visit only');
            flush.request = () => {};
        }
        _runner_web_persistent_ready(error ? 0 : 1);
    });
});
// clang-format on

// clang-format off
EM_JS(void, runner_idbfs_request_flush, (), {
    if (Module.runnerFlush) Module.runnerFlush.request();
});
// clang-format on

namespace platform::web {
namespace {

int onCommit(void*) {
    runner_idbfs_request_flush();
    return 0;   // let the commit go ahead
}

// Every connection opened from now on reports its commits (the store opens one, sometimes after a
// damaged file was moved aside).
int watchCommits(sqlite3* db, char**, const sqlite3_api_routines*) {
    sqlite3_commit_hook(db, onCommit, nullptr);
    return SQLITE_OK;
}

}   // namespace

void mountPersistentDir(const std::string& dir, std::function<void(bool persistent)> ready) {
    readyCallback() = std::move(ready);
    runner_idbfs_mount(dir.c_str());
}

std::unique_ptr<ProgressStore> openPersistentStore(const std::filesystem::path& file) {
    static const bool watching = [] {
        return sqlite3_auto_extension(reinterpret_cast<void (*)()>(&watchCommits)) == SQLITE_OK;
    }();
    if (!watching) log::warning("progress: commits cannot be watched; progress is saved only when the page opens");
    auto store = ProgressStore::openFile(file);
    // Opening may have made a fresh file or moved a damaged one aside: keep that too.
    runner_idbfs_request_flush();
    return store;
}

FlushState persistentFlushState() {
    FlushState state;
    // clang-format off
    state.started = EM_ASM_INT({ return Module.runnerFlush ? Module.runnerFlush.started : 0; });
    // clang-format on
    // clang-format off
    state.finished = EM_ASM_INT({ return Module.runnerFlush ? Module.runnerFlush.finished : 0; });
    // clang-format on
    // clang-format off
    state.failed = EM_ASM_INT({ return Module.runnerFlush ? Module.runnerFlush.failed : 0; });
    // clang-format on
    // clang-format off
    state.busy = EM_ASM_INT({ return Module.runnerFlush && (Module.runnerFlush.busy || Module.runnerFlush.scheduled) ? 1 : 0; }) != 0;
    // clang-format on
    return state;
}

}   // namespace platform::web
