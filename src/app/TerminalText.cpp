// SPDX-License-Identifier: MIT
#include "app/TerminalText.h"

namespace quorvane {

namespace {

// Turns a byte stream into display text piece by piece, carrying over what the next piece depends
// on: a pending CR in text mode, the column in hex mode. The pieces must therefore come in order,
// and Flush ends a text stream.
constexpr int HEX_PER_LINE = 16;

QString HexByte(unsigned char byte) {
    return QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
}

}  // namespace

QString TerminalText::Escaped(char byte) const {
    const auto value = static_cast<unsigned char>(byte);
    if (byte == '\\') return QStringLiteral("\\\\");
    if (byte == '\n' || byte == '\t' || (value >= 0x20 && value < 0x7F)) {
        return QString(QLatin1Char(byte));
    }
    return QStringLiteral("\\x") + HexByte(value);
}

QString TerminalText::Take(const QByteArray& bytes) {
    QString out;
    if (m_mode == Mode::Hex) {
        for (char byte : bytes) {
            // The break comes before the seventeenth byte, not after the sixteenth, so exactly
            // sixteen bytes leave no empty line behind.
            if (m_column == HEX_PER_LINE) {
                out += QLatin1Char('\n');
                m_column = 0;
            }
            if (m_column > 0) out += QLatin1Char(' ');
            out += HexByte(static_cast<unsigned char>(byte));
            ++m_column;
        }
        return out;
    }
    for (char byte : bytes) {
        if (m_pendingCr) {
            m_pendingCr = false;
            if (byte == '\n') {
                out += QLatin1Char('\n');
                continue;
            }
            // No LF followed, so the held CR is shown escaped: CR CR LF gives \x0D and then one
            // line break.
            out += Escaped('\r');
        }
        if (byte == '\r') {
            m_pendingCr = true;
            continue;
        }
        out += Escaped(byte);
    }
    return out;
}

QString TerminalText::Flush() {
    if (!m_pendingCr) return {};
    m_pendingCr = false;
    return Escaped('\r');
}

}  // namespace quorvane
