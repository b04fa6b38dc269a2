/*
 * Creates files with mode 0600 that must not exist yet (O_EXCL), and sets an existing file back to
 * 0600 when any group or other bit is set.
 */
#include "OwnerOnlyFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace zuv::devserver {

bool createOwnerOnlyFile(const std::string &path, std::string_view content) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const ssize_t written = content.empty() ? 0 : ::write(fd, content.data(), content.size());
    // Saved before close can change errno; a short write sets no errno, so EIO is reported.
    const int writeError = written < 0 ? errno : EIO;
    ::close(fd);
    if (written == static_cast<ssize_t>(content.size())) return true;
    errno = writeError;
    return false;
}

void keepOwnerOnly(const std::string &path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || (st.st_mode & 077) == 0) return;
    std::fprintf(stderr, "zuv1-devserver: %s was readable by others; now 0600\n", path.c_str());
    ::chmod(path.c_str(), 0600);
}

} // namespace zuv::devserver
