// Files only their owner may read (mode 0600): the token secret, the control token and the data
// file with its password hashes.
#pragma once

#include <string>
#include <string_view>

namespace zuv::devserver {

// Creates path, which must not exist yet, with mode 0600 and writes content into it. False with
// errno set when the file exists (EEXIST) or cannot be created or written.
bool createOwnerOnlyFile(const std::string &path, std::string_view content = {});

// A file that others may read or write is set back to 0600, which stderr reports.
void keepOwnerOnly(const std::string &path);

} // namespace zuv::devserver
