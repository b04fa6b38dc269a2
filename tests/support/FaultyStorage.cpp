/*
 * Simulates a full disk or a read-only file system under SQLite by registering a wrapper VFS as
 * the default, so every connection opened meanwhile uses it. Each file opened through the wrapper
 * holds the platform VFS's file in the same allocation, and every file and VFS call is passed on
 * to that platform object. Operations that would write first check the shared mode: in Normal they
 * pass; otherwise they return an error and bump the refusal counter. The mode, the counter, the
 * platform VFS and the wrapper's table live in globals shared by all callbacks, which is why only
 * one instance may exist. The constructor must run before the connections under test open, and
 * those connections must close before the destructor restores the platform VFS.
 */
#include "FaultyStorage.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <sqlite3.h>

namespace {

// Read on each I/O call that may write. It is atomic so a mode set by the test is seen on whatever
// thread SQLite runs the callbacks.
std::atomic<FaultyStorage::Mode> g_mode{FaultyStorage::Mode::Normal};
// Counts every refused operation, including refused truncates, deletes and opens, not only writes.
// The constructor and setMode reset it to zero.
std::atomic<int> g_refused{0};
// The VFS that was the default when the instance was made. Every forwarded call goes to it, and
// the destructor makes it the default again.
sqlite3_vfs *g_base = nullptr;
// The wrapper's own table, filled in by the constructor. It has static storage because SQLite
// keeps a pointer to it while it is registered.
sqlite3_vfs g_vfs;
bool g_registered = false;

// A file of the faulty VFS: the platform VFS's file follows it in the same allocation.
struct File {
    // base must be the first member so that SQLite's sqlite3_file pointer can be cast to File. Its
    // pMethods stays null until the platform open succeeds.
    sqlite3_file base;
    // Points just past this struct, into the szOsFile bytes the constructor reserves for the
    // platform file.
    sqlite3_file *real;
};

// The cast holds only for files that vfsOpen set up, which are all files SQLite opens through this
// VFS.
sqlite3_file *real(sqlite3_file *file) { return reinterpret_cast<File *>(file)->real; }

// What a write meets in the current mode: SQLITE_OK when it may go ahead.
int refusal() {
    // Normal lets the write through. Full gives SQLITE_FULL and ReadOnly gives SQLITE_IOERR_WRITE,
    // and each of those counts one refusal.
    switch (g_mode.load()) {
    case FaultyStorage::Mode::Normal: return SQLITE_OK;
    case FaultyStorage::Mode::Full: ++g_refused; return SQLITE_FULL;
    case FaultyStorage::Mode::ReadOnly: ++g_refused; return SQLITE_IOERR_WRITE;
    }
    // Reached only for a value outside the three enumerators, which is treated like Normal.
    return SQLITE_OK;
}

int fileClose(sqlite3_file *file) {
    sqlite3_file *r = real(file);
    // The platform file is closed only if its open gave it methods. Its result code is passed back
    // unchanged.
    const int rc = r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
    return rc;
}
int fileRead(sqlite3_file *file, void *buffer, int amount, sqlite3_int64 offset) {
    return real(file)->pMethods->xRead(real(file), buffer, amount, offset);
}
int fileWrite(sqlite3_file *file, const void *buffer, int amount, sqlite3_int64 offset) {
    // A refused write never reaches the platform file, so the file's bytes stay as they were.
    if (const int rc = refusal()) return rc;
    return real(file)->pMethods->xWrite(real(file), buffer, amount, offset);
}
int fileTruncate(sqlite3_file *file, sqlite3_int64 size) {
    // Shrinking a file needs no space; a read-only file system refuses it too.
    if (g_mode.load() == FaultyStorage::Mode::ReadOnly) {
        ++g_refused;
        return SQLITE_IOERR_TRUNCATE;
    }
    // In Full mode a truncate goes through, since it frees space rather than using it.
    return real(file)->pMethods->xTruncate(real(file), size);
}
// Sync, size, lock and sector queries pass in every mode, because none of them adds data.
int fileSync(sqlite3_file *file, int flags) { return real(file)->pMethods->xSync(real(file), flags); }
int fileSize(sqlite3_file *file, sqlite3_int64 *size) { return real(file)->pMethods->xFileSize(real(file), size); }
int fileLock(sqlite3_file *file, int lock) { return real(file)->pMethods->xLock(real(file), lock); }
int fileUnlock(sqlite3_file *file, int lock) { return real(file)->pMethods->xUnlock(real(file), lock); }
int fileCheckReservedLock(sqlite3_file *file, int *out) {
    return real(file)->pMethods->xCheckReservedLock(real(file), out);
}
int fileControl(sqlite3_file *file, int op, void *arg) {
    // The file-size hint makes the platform VFS grow the file ahead: a write like any other.
    if (op == SQLITE_FCNTL_SIZE_HINT)
        if (const int rc = refusal()) return rc;
    // Every other control operation reaches the platform file untouched.
    return real(file)->pMethods->xFileControl(real(file), op, arg);
}
int fileSectorSize(sqlite3_file *file) { return real(file)->pMethods->xSectorSize(real(file)); }
int fileDeviceCharacteristics(sqlite3_file *file) { return real(file)->pMethods->xDeviceCharacteristics(real(file)); }
int fileShmMap(sqlite3_file *file, int page, int pageSize, int extend, void volatile **out) {
    // Growing the shared-memory index writes to its file.
    if (extend)
        if (const int rc = refusal()) return rc;
    // Mapping with extend == 0 only maps a region that already exists, so it passes in every mode.
    return real(file)->pMethods->xShmMap(real(file), page, pageSize, extend, out);
}
int fileShmLock(sqlite3_file *file, int offset, int n, int flags) {
    return real(file)->pMethods->xShmLock(real(file), offset, n, flags);
}
void fileShmBarrier(sqlite3_file *file) { real(file)->pMethods->xShmBarrier(real(file)); }
int fileShmUnmap(sqlite3_file *file, int deleteFlag) { return real(file)->pMethods->xShmUnmap(real(file), deleteFlag); }
int fileFetch(sqlite3_file *file, sqlite3_int64 offset, int amount, void **out) {
    return real(file)->pMethods->xFetch(real(file), offset, amount, out);
}
int fileUnfetch(sqlite3_file *file, sqlite3_int64 offset, void *pointer) {
    return real(file)->pMethods->xUnfetch(real(file), offset, pointer);
}

// Version 3 tells SQLite that the shared-memory and fetch entries are present. The entries must
// follow the field order of sqlite3_io_methods.
const sqlite3_io_methods kMethods = {
    3,
    fileClose,
    fileRead,
    fileWrite,
    fileTruncate,
    fileSync,
    fileSize,
    fileLock,
    fileUnlock,
    fileCheckReservedLock,
    fileControl,
    fileSectorSize,
    fileDeviceCharacteristics,
    fileShmMap,
    fileShmLock,
    fileShmBarrier,
    fileShmUnmap,
    fileFetch,
    fileUnfetch,
};

// Opens the platform file inside the block SQLite allocated, applying the ReadOnly rules first.
int vfsOpen(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *file, int flags, int *outFlags) {
    File *ours = reinterpret_cast<File *>(file);
    // Left null until the platform open succeeds, so a failed open leaves nothing for fileClose to
    // forward.
    ours->base.pMethods = nullptr;
    // ours + 1 is the first byte after File. The constructor sized each file as sizeof(File) plus
    // the platform's szOsFile to make room for it.
    ours->real = reinterpret_cast<sqlite3_file *>(ours + 1);
    // Zeroing leaves the platform file's pMethods null until its own open sets it. Both fileClose
    // and the failure path below rely on that check.
    std::memset(ours->real, 0, size_t(g_base->szOsFile));
    if (g_mode.load() == FaultyStorage::Mode::ReadOnly && (flags & SQLITE_OPEN_READWRITE)) {
        // A file that is not there cannot be made; one that is opens read-only, as SQLite opens a
        // file it may not write.
        int exists = 0;
        // If the existence check itself fails, the open falls through to the next rules instead of
        // being refused here.
        if (name && g_base->xAccess(g_base, name, SQLITE_ACCESS_EXISTS, &exists) == SQLITE_OK && !exists) {
            ++g_refused;
            return SQLITE_CANTOPEN;
        }
        // A file with no name, or one deleted on close, is a scratch file that would have to be
        // created, so it is refused.
        if (!name || (flags & SQLITE_OPEN_DELETEONCLOSE)) {
            ++g_refused;
            return SQLITE_CANTOPEN;
        }
        // For example, READWRITE | CREATE | MAIN_DB becomes READONLY | MAIN_DB. The platform VFS
        // then reports the read-only open through outFlags.
        flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
    }
    const int rc = g_base->xOpen(g_base, name, ours->real, flags, outFlags);
    if (rc != SQLITE_OK) {
        // The platform VFS may leave methods to close even when it fails.
        if (ours->real->pMethods) ours->real->pMethods->xClose(ours->real);
        return rc;
    }
    ours->base.pMethods = &kMethods;
    return SQLITE_OK;
}

// A delete is refused only in ReadOnly mode. In Full mode it goes through.
int vfsDelete(sqlite3_vfs *, const char *name, int syncDir) {
    if (g_mode.load() == FaultyStorage::Mode::ReadOnly) {
        ++g_refused;
        return SQLITE_IOERR_DELETE;
    }
    return g_base->xDelete(g_base, name, syncDir);
}
int vfsAccess(sqlite3_vfs *, const char *name, int flags, int *out) {
    const int rc = g_base->xAccess(g_base, name, flags, out);
    // Only the read-write question is answered with 0, so SQLite treats the file as not writable.
    // Existence and read answers stay true.
    if (rc == SQLITE_OK && flags == SQLITE_ACCESS_READWRITE && g_mode.load() == FaultyStorage::Mode::ReadOnly) *out = 0;
    return rc;
}
// This and the entries below forward to the platform VFS with no change.
int vfsFullPathname(sqlite3_vfs *, const char *name, int size, char *out) {
    return g_base->xFullPathname(g_base, name, size, out);
}
void *vfsDlOpen(sqlite3_vfs *, const char *name) { return g_base->xDlOpen(g_base, name); }
void vfsDlError(sqlite3_vfs *, int size, char *out) { g_base->xDlError(g_base, size, out); }
void (*vfsDlSym(sqlite3_vfs *, void *handle, const char *symbol))(void) {
    return g_base->xDlSym(g_base, handle, symbol);
}
void vfsDlClose(sqlite3_vfs *, void *handle) { g_base->xDlClose(g_base, handle); }
int vfsRandomness(sqlite3_vfs *, int size, char *out) { return g_base->xRandomness(g_base, size, out); }
int vfsSleep(sqlite3_vfs *, int micros) { return g_base->xSleep(g_base, micros); }
int vfsCurrentTime(sqlite3_vfs *, double *out) { return g_base->xCurrentTime(g_base, out); }
int vfsGetLastError(sqlite3_vfs *, int size, char *out) { return g_base->xGetLastError(g_base, size, out); }
int vfsCurrentTimeInt64(sqlite3_vfs *, sqlite3_int64 *out) { return g_base->xCurrentTimeInt64(g_base, out); }

} // namespace

// Builds the wrapper table over the current default VFS, clears the shared state and registers the
// wrapper as the new default.
FaultyStorage::FaultyStorage() {
    // The globals hold one wrapper's state, so a second live instance stops the test run.
    if (g_registered) std::abort(); // one at a time
    // Initialization comes first so that sqlite3_vfs_find can return the platform default.
    sqlite3_initialize();
    g_base = sqlite3_vfs_find(nullptr);
    std::memset(&g_vfs, 0, sizeof g_vfs);
    // Version 2 includes xCurrentTimeInt64 but not the system-call entries of version 3.
    g_vfs.iVersion = 2;
    // Each file needs room for the File header plus the platform file that follows it in the same
    // block.
    g_vfs.szOsFile = int(sizeof(File)) + g_base->szOsFile;
    g_vfs.mxPathname = g_base->mxPathname;
    g_vfs.zName = "zuv-faulty-storage";
    g_vfs.xOpen = vfsOpen;
    g_vfs.xDelete = vfsDelete;
    g_vfs.xAccess = vfsAccess;
    g_vfs.xFullPathname = vfsFullPathname;
    g_vfs.xDlOpen = vfsDlOpen;
    g_vfs.xDlError = vfsDlError;
    g_vfs.xDlSym = vfsDlSym;
    g_vfs.xDlClose = vfsDlClose;
    g_vfs.xRandomness = vfsRandomness;
    g_vfs.xSleep = vfsSleep;
    g_vfs.xCurrentTime = vfsCurrentTime;
    g_vfs.xGetLastError = vfsGetLastError;
    g_vfs.xCurrentTimeInt64 = vfsCurrentTimeInt64;
    g_mode = Mode::Normal;
    g_refused = 0;
    // The second argument, 1, makes this VFS the default for connections that name none.
    sqlite3_vfs_register(&g_vfs, 1);
    g_registered = true;
}

FaultyStorage::~FaultyStorage() {
    sqlite3_vfs_unregister(&g_vfs);
    // Registering the saved VFS again with 1 makes it the default again for the connections that
    // follow.
    sqlite3_vfs_register(g_base, 1);
    g_registered = false;
    g_mode = Mode::Normal;
}

// Resetting the counter here makes refusedWrites count only the refusals under the current mode.
void FaultyStorage::setMode(Mode mode) {
    g_mode = mode;
    g_refused = 0;
}

FaultyStorage::Mode FaultyStorage::mode() const { return g_mode.load(); }

int FaultyStorage::refusedWrites() const { return g_refused.load(); }

// Returns "?" for a value outside the three enumerators.
const char *FaultyStorage::nameOf(Mode mode) {
    switch (mode) {
    case Mode::Normal: return "normal";
    case Mode::Full: return "disk full";
    case Mode::ReadOnly: return "read-only";
    }
    return "?";
}
