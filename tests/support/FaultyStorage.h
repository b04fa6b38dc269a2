#pragma once

#include <QString>

// The storage under the program's SQLite files, as a full disk or a read-only folder leaves it: a
// SQLite VFS over the platform's own, made the default VFS while an instance lives, so every
// connection opened meanwhile (the program's included) goes through it. Tests run as root, which
// writes through any file mode, so making a folder read-only with chmod changes nothing for them.
//
// Full: every write to a file already open fails with SQLITE_FULL (ENOSPC), as does the growth of
// the shared-memory index; files still open and read as before.
// ReadOnly: a file opened for writing is opened read-only instead, as SQLite does when the file
// cannot be written (SQLite then refuses writes with "attempt to write a readonly database"); a file
// that does not exist cannot be made (SQLITE_CANTOPEN); and a write to a file that was open before
// fails as the system fails it on a read-only file system (SQLITE_IOERR_WRITE, EROFS).
//
// One instance at a time; it unregisters itself when it goes (connections still open through it
// must be closed first).
class FaultyStorage {
public:
    enum class Mode { Normal, Full, ReadOnly };

    FaultyStorage();
    ~FaultyStorage();
    FaultyStorage(const FaultyStorage &) = delete;
    FaultyStorage &operator=(const FaultyStorage &) = delete;

    void setMode(Mode mode);
    Mode mode() const;
    // Writes refused since the last setMode.
    int refusedWrites() const;

    static const char *nameOf(Mode mode);
};
