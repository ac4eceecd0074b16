// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace quorvane::cli {

// The symbolic link that names a pty for the applications: made when the pty exists, removed
// when the bridge ends, unless something else has taken its place meanwhile.
class TtyLink {
public:
    TtyLink(std::string path, std::string target);
    ~TtyLink();
    TtyLink(const TtyLink&) = delete;
    TtyLink& operator=(const TtyLink&) = delete;

    // Makes the link in one step (a link of another name renamed over it), replacing a link
    // left by an earlier run; the reason on failure.
    std::optional<std::string> Make();

private:
    std::string m_path;
    std::string m_target;
    bool m_made = false;
};

// Whether a link can be made at path: its folder exists, and the path is free or a symbolic
// link (which Make replaces). The reason when not.
bool LinkPlaceUsable(const std::string& path, std::string& why);

// An octal mode of permission bits only ("0660", "660", "0o660" is refused); nothing otherwise.
std::optional<mode_t> ParseMode(const std::string& text);

}  // namespace quorvane::cli
