// SPDX-License-Identifier: MIT
#include "cli/ReportFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/network/ErrorText.h"

namespace quorvane::cli {

// Writes a report under a temporary name and renames it over the target once its bytes are
// flushed. Prepare opens the temporary file, Commit fills and moves it, and Discard, run by the
// destructor and at the start of Prepare, drops what is left. m_fd tells whether a file is open
// and m_temporary whether one needs unlinking, so Commit and Discard reset both.
ReportFile::~ReportFile() { Discard(); }

std::optional<std::string> ReportFile::Prepare(const std::string& path) {
    Discard();
    m_path = path;
    struct stat st {};
    // A directory would otherwise be noticed only by the rename in Commit, after the work is done.
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        return "cannot write the report " + path + ": " + GetErrorText(EISDIR);
    }
    // The process id keeps two runs apart; a name left by a killed run is tried past.
    for (int attempt = 0; attempt < 100; ++attempt) {
        m_temporary = path + ".part-" + std::to_string(::getpid()) +
                      (attempt > 0 ? "-" + std::to_string(attempt) : "");
        m_fd = ::open(m_temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd >= 0) return std::nullopt;
        // Only a taken name is worth another attempt; other errors would recur.
        if (errno != EEXIST) break;
    }
    const int error = errno;
    m_temporary.clear();
    return "cannot write the report " + path + ": " + GetErrorText(error);
}

std::optional<std::string> ReportFile::Commit(const std::string& text) {
    if (m_fd < 0) return "cannot write the report " + m_path + ": it was not prepared";
    const char* at = text.data();
    std::size_t left = text.size();
    int error = 0;
    while (left > 0) {
        const ssize_t n = ::write(m_fd, at, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? errno : EIO;
            break;
        }
        at += n;
        left -= static_cast<std::size_t>(n);
    }
    // Flushed before the rename, so that a write error found late leaves the old report in place.
    if (error == 0 && ::fsync(m_fd) != 0) error = errno;
    if (::close(m_fd) != 0 && error == 0) error = errno;
    m_fd = -1;
    if (error == 0 && ::rename(m_temporary.c_str(), m_path.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(m_temporary.c_str());
        m_temporary.clear();
        return "cannot write the report " + m_path + ": " + GetErrorText(error);
    }
    m_temporary.clear();
    return std::nullopt;
}

void ReportFile::Discard() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    if (!m_temporary.empty()) ::unlink(m_temporary.c_str());
    m_temporary.clear();
}

}  // namespace quorvane::cli
