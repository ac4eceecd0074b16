// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

namespace quorvane {

// A board's bytes as a terminal window shows them, fed in the pieces they arrive in.
//   Text  printable ASCII as it is, LF and CR LF as a line break, a tab as a tab, a backslash
//         as "\\" and every other byte as "\xNN", so that no byte is lost or looks like another
//   Hex   "4F 4B 0D 0A", sixteen bytes to a line
class TerminalText {
public:
    enum class Mode { Text, Hex };

    explicit TerminalText(Mode mode) : m_mode(mode) {}

    // What the bytes add to the text shown so far. A CR at the end of a piece waits for the
    // next one, which may start with its LF.
    QString Take(const QByteArray& bytes);
    // The CR still waiting, shown as it is once no LF can follow.
    QString Flush();

private:
    QString Escaped(char byte) const;

    Mode m_mode;
    bool m_pendingCr = false;
    int m_column = 0;  // hex: bytes on the current line
};

}  // namespace quorvane
