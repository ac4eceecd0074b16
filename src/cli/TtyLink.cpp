// SPDX-License-Identifier: MIT
#include "cli/TtyLink.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "core/network/ErrorText.h"

namespace quorvane::cli {

TtyLink::TtyLink(std::string path, std::string target)
    : m_path(std::move(path)), m_target(std::move(target)) {}

TtyLink::~TtyLink() {
    // A link this object did not make is left alone, even if it happens to have the same target.
    if (!m_made) return;
    char target[4096];
    const ssize_t length = ::readlink(m_path.c_str(), target, sizeof target);
    // readlink adds no terminating zero, so the text is built from the length. A link with another
    // target, such as one a later run put here, stays.
    if (length > 0 && std::string(target, static_cast<std::size_t>(length)) == m_target) {
        ::unlink(m_path.c_str());
    }
}

std::optional<std::string> TtyLink::Make() {
    // The temporary name sits in the same folder because rename cannot cross file systems, and the
    // process id keeps two runs apart. Any leftover of that name is removed first, since symlink
    // refuses an existing path.
    const std::string temporary = m_path + ".new." + std::to_string(::getpid());
    ::unlink(temporary.c_str());
    if (::symlink(m_target.c_str(), temporary.c_str()) != 0) return GetErrorText(errno);
    if (::rename(temporary.c_str(), m_path.c_str()) != 0) {
        // Saved because unlink may overwrite errno.
        const int error = errno;
        ::unlink(temporary.c_str());
        return GetErrorText(error);
    }
    m_made = true;
    return std::nullopt;
}

bool LinkPlaceUsable(const std::string& path, std::string& why) {
    if (path.empty() || path.back() == '/') {
        why = "not a file name";
        return false;
    }
    const std::size_t slash = path.rfind('/');
    // "tty0" gives ".", "/tty0" gives "/", and "/run/x/tty0" gives "/run/x".
    const std::string folder =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        why = "the folder " + folder + " does not exist";
        return false;
    }
    if (::access(folder.c_str(), W_OK) != 0) {
        why = "the folder " + folder + " is not writable";
        return false;
    }
    // lstat looks at the link itself, so a dangling link from an earlier run counts as a link that
    // may be replaced.
    if (::lstat(path.c_str(), &info) == 0 && !S_ISLNK(info.st_mode)) {
        why = "exists and is not a symbolic link";
        return false;
    }
    return true;
}

std::optional<mode_t> ParseMode(const std::string& text) {
    if (text.empty() || text.size() > 4) return std::nullopt;
    mode_t mode = 0;
    for (const char c : text) {
        if (c < '0' || c > '7') return std::nullopt;
        // "0660" goes 0, 6, 54, 432, which is 0660.
        mode = static_cast<mode_t>(mode * 8 + static_cast<mode_t>(c - '0'));
    }
    // Four digits can reach 07777, so the set-id and sticky bits are refused here: "1777" is 1023,
    // above 511.
    if (mode > 0777) return std::nullopt;
    return mode;
}

}  // namespace quorvane::cli
