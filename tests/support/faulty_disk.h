// tests/support/faulty_disk.h - the progress store's fault injection: SQLite's own file system
// with write faults switched on and off, for tests of what a full or read-only disk does.
#pragma once
#include <sqlite3.h>

// SQLite's own file system with faults switched on and off: a full disk refuses every write, a
// read-only one opens the store read-only and refuses to create its journal files. Tests run as
// root here, where a read-only mode on a directory stops nothing.
struct FaultyMethods {   // a kind of file's own methods, and their faulty twin
    const sqlite3_io_methods* real = nullptr;
    sqlite3_io_methods faulty{};
};

class FaultyDisk {
public:
    enum class Fault { None, Full, ReadOnly };
    FaultyDisk() {
        real_ = sqlite3_vfs_find(nullptr);
        vfs_ = *real_;
        vfs_.zName = "runner-faulty-disk";
        vfs_.pNext = nullptr;
        vfs_.xOpen = open;
        sqlite3_vfs_register(&vfs_, 1);
    }
    ~FaultyDisk() {
        sqlite3_vfs_unregister(&vfs_);
        fault_ = Fault::None;
    }
    void set(Fault fault) { fault_ = fault; }

private:
    static int open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
        if (fault_ == Fault::ReadOnly) {
            if (!(flags & SQLITE_OPEN_MAIN_DB)) return SQLITE_CANTOPEN;
            flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
        }
        const int rc = real_->xOpen(real_, name, file, flags, outFlags);
        if (rc != SQLITE_OK || !file->pMethods) return rc;
        // Each kind of file (store, journal, log) has its own methods: each gets its faulty twin.
        for (FaultyMethods& twin : twins_) {
            if (!twin.real) {
                twin.real = file->pMethods;
                twin.faulty = *twin.real;
                twin.faulty.xWrite = write;
            }
            if (twin.real == file->pMethods) {
                file->pMethods = &twin.faulty;
                break;
            }
        }
        return rc;
    }
    static int write(sqlite3_file* file, const void* data, int size, sqlite3_int64 offset) {
        if (fault_ == Fault::Full) return SQLITE_FULL;
        if (fault_ == Fault::ReadOnly) return SQLITE_READONLY;
        for (const FaultyMethods& twin : twins_)
            if (file->pMethods == &twin.faulty) return twin.real->xWrite(file, data, size, offset);
        return SQLITE_IOERR_WRITE;
    }

    static inline sqlite3_vfs* real_ = nullptr;
    static inline sqlite3_vfs vfs_{};
    static inline FaultyMethods twins_[8];
    static inline Fault fault_ = Fault::None;
};
