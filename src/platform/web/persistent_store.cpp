// src/platform/web/persistent_store.cpp - the progress store's folder kept in IndexedDB.
//
// The page's files live in memory; IDBFS copies a folder to IndexedDB and back. The folder is
// loaded once before the store is first opened, and copied back after every committed
// transaction. The copy is asynchronous: it starts once the frame that committed has returned,
// so SQLite has finished the transaction (its journal is gone) before the folder is read.
//
// One tab writes the store: it holds a Web Lock (or, where the page has none, answers the others
// on a broadcast channel) for as long as it lives. Another tab plays from what was stored and is
// told that what it adds is not saved, so no tab writes back values it read before the other
// wrote. A copy the browser refuses (a full quota, the site's data cleared) is said once on screen,
// and retried: with the next commit, and on a timer; the database is opened anew for it. Writes
// not yet copied are also noted in localStorage, which is written at once: a reload that comes
// before the copy has finished loses nothing, as the next visit applies them.
#include <emscripten/emscripten.h>
#include <sqlite3.h>

#include <nlohmann/json.hpp>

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
    const unsavedKey = 'runner-unsaved-progress ' + dir;
    const flush = {started: 0, finished: 0, failed: 0, busy: false, pending: false, scheduled: false,
                   writer: false, attempt: 0, retryMs: 0, writes: 0, writesAtStart: 0, inTrouble: false};
    Module.runnerFlush = flush;
    const tell = (text) => {
        console.warn('[warning] progress: ' + text);
        if (Module.runnerShowNotice) Module.runnerShowNotice(text);
    };
    const local = () => { try { return window.localStorage; } catch (e) { return null; } };
    // A cleared site or a connection the browser closed: the next copy opens the database anew.
    const forgetDatabase = () => {
        const db = IDBFS.dbs[dir];
        delete IDBFS.dbs[dir];
        try { if (db) db.close(); } catch (e) {}
    };
    const finish = (attempt, error) => {
        if (attempt !== flush.attempt || !flush.busy) return;   // an answer to a copy given up on
        clearTimeout(flush.watchdog);
        flush.busy = false;
        flush.finished++;
        if (error) {
            flush.failed++;
            forgetDatabase();
            if (!flush.inTrouble)
                tell('your progress cannot be saved in this browser just now (' + error + '); the game keeps trying');
            flush.inTrouble = true;
            flush.retryMs = Math.min(flush.retryMs ? flush.retryMs * 2 : 2000, 30000);
            clearTimeout(flush.retry);
            flush.retry = setTimeout(() => flush.request(), flush.retryMs);
        } else {
            if (flush.inTrouble) tell('your progress is saved again');
            flush.inTrouble = false;
            flush.retryMs = 0;
            if (flush.writesAtStart === flush.writes) { const s = local(); try { if (s) s.removeItem(unsavedKey); } catch (e) {} }
        }
        if (flush.pending) { flush.pending = false; flush.request(); }
    };
    const run = () => {
        flush.scheduled = false;
        if (flush.busy) { flush.pending = true; return; }
        flush.busy = true;
        flush.started++;
        const attempt = ++flush.attempt;
        flush.writesAtStart = flush.writes;
        // A refused quota can leave a copy with no answer at all: it counts as failed.
        flush.watchdog = setTimeout(() => finish(attempt, 'no answer from IndexedDB'), 15000);
        try {
            FS.syncfs(false, (error) => finish(attempt, error));
        } catch (e) {
            finish(attempt, e);
        }
    };
    flush.request = () => {
        if (flush.writer && !flush.scheduled) { flush.scheduled = true; setTimeout(run, 0); }
    };
    flush.noteWrite = (key, value) => {
        flush.writes++;
        const s = local();
        if (!s) return;
        try {
            const unsaved = JSON.parse(s.getItem(unsavedKey) || '{}');
            unsaved[key] = value;
            s.setItem(unsavedKey, JSON.stringify(unsaved));
        } catch (e) {}
    };
    flush.takeUnsaved = () => {
        const s = local();
        try { return (flush.writer && s && s.getItem(unsavedKey)) || ''; } catch (e) { return ''; }
    };

    // IDBFS waits for ever on a transaction the browser aborts (a full quota): an abort ends the copy.
    if (!IDBFS.runnerWatched) {
        IDBFS.runnerWatched = true;
        const getDB = IDBFS.getDB;
        IDBFS.getDB = (name, callback) => getDB(name, (error, db) => {
            if (db && !db.runnerWatched) {
                db.runnerWatched = true;
                db.addEventListener('close', () => { if (IDBFS.dbs[name] === db) delete IDBFS.dbs[name]; });
                const transaction = db.transaction.bind(db);
                db.transaction = (...args) => {
                    const made = transaction(...args);
                    made.addEventListener('abort', () => {
                        if (flush.busy) finish(flush.attempt, made.error ? made.error.name : 'the browser refused it');
                    });
                    return made;
                };
            }
            callback(error, db);
        });
    }

    const load = (writer) => {
        flush.writer = writer;
        Module.runnerReadOnly = !writer;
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
            flush.writer = false;
            setTimeout(() => _runner_web_persistent_ready(0), 0);
            return;
        }
        FS.syncfs(true, (error) => {
            if (error) {
                console.warn('[warning] progress: the saved progress cannot be read (' + error + '); progress lasts for this visit only');
                flush.writer = false;
            }
            if (!writer) tell('the game is open in another tab: progress made in this one is not saved');
            _runner_web_persistent_ready(error || !writer ? 0 : 1);
        });
    };
    const lockName = 'runner-progress ' + dir;
    if (typeof navigator !== 'undefined' && navigator.locks && navigator.locks.request) {
        navigator.locks.request(lockName, {ifAvailable: true}, (lock) => {
            load(!!lock);
            return lock ? new Promise(() => {}) : undefined;   // held for as long as the page lives
        }).catch(() => load(true));
    } else if (typeof BroadcastChannel !== 'undefined') {
        // No Web Locks (a page served over plain http to a phone): the tab that writes answers.
        const channel = flush.channel = new BroadcastChannel(lockName);   // kept: it answers later tabs
        let answered = false, decided = false;
        channel.onmessage = (e) => {
            if (e.data === 'writer?' && flush.writer) channel.postMessage('writer!');
            if (e.data === 'writer!') answered = true;
        };
        channel.postMessage('writer?');
        setTimeout(() => { if (!decided) { decided = true; load(!answered); } }, 250);
    } else {
        load(true);
    }
});
// clang-format on

// clang-format off
EM_JS(void, runner_idbfs_request_flush, (), {
    if (Module.runnerFlush) Module.runnerFlush.request();
});
// clang-format on

// clang-format off
EM_JS(void, runner_note_unsaved, (const char* key, int value), {
    if (Module.runnerFlush && Module.runnerFlush.writer) Module.runnerFlush.noteWrite(UTF8ToString(key), value);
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

// Writes a reload cut short in an earlier visit, from localStorage: integers under text keys.
void applyUnsaved(ProgressStore& store) {
    // clang-format off
    const int length = EM_ASM_INT({ return lengthBytesUTF8(Module.runnerFlush ? Module.runnerFlush.takeUnsaved() : ''); });
    // clang-format on
    if (length <= 0) return;
    std::string unsaved(static_cast<std::size_t>(length), '\0');
    EM_ASM({ stringToUTF8(Module.runnerFlush.takeUnsaved(), $0, $1); }, unsaved.data(), length + 1);
    const nlohmann::json writes = nlohmann::json::parse(unsaved, nullptr, false);
    if (!writes.is_object()) return;
    std::vector<std::pair<std::string, int>> kept;
    for (auto it = writes.begin(); it != writes.end(); ++it)
        if (it.value().is_number_integer() && it.value().get<long long>() == it.value().get<int>())
            kept.emplace_back(it.key(), it.value().get<int>());
    std::vector<std::pair<std::string_view, int>> view(kept.begin(), kept.end());
    if (!view.empty()) store.setMany(view);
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
    applyUnsaved(*store);
    store->setWriteListener([](std::span<const std::pair<std::string_view, int>> writes) {
        for (const auto& [key, value] : writes) runner_note_unsaved(std::string(key).c_str(), value);
    });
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
