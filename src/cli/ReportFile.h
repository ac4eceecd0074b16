// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

namespace quorvane::cli {

// A file written whole or not at all. Prepare makes it under a temporary name beside its place
// (so that a path that cannot be written is found before anything is sent); Commit writes the
// text there and renames it into place, so that a reader never sees half a report nor an old
// one left from another run. Dropped uncommitted, the temporary file goes.
class ReportFile {
public:
    ReportFile() = default;
    ReportFile(const ReportFile&) = delete;
    ReportFile& operator=(const ReportFile&) = delete;
    ~ReportFile();

    // Why the file cannot be written there, or nothing once the temporary file is made.
    std::optional<std::string> Prepare(const std::string& path);
    bool Prepared() const { return m_fd >= 0; }
    // Why the text could not be put in place, or nothing once it is.
    std::optional<std::string> Commit(const std::string& text);
    const std::string& Path() const { return m_path; }

private:
    void Discard();

    std::string m_path;
    std::string m_temporary;
    int m_fd = -1;
};

}  // namespace quorvane::cli
