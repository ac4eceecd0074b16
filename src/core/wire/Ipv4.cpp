// SPDX-License-Identifier: MIT
#include "core/wire/Ipv4.h"

namespace quorvane {

std::string AddressToText(Ipv4Address a) {
    std::string text;
    AppendAddress(text, a);
    return text;
}

void AppendAddress(std::string& out, Ipv4Address a) {
    // Every board's three addresses are written for each line of a large scan's output.
    char text[16];
    std::size_t n = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const unsigned octet = (a >> shift) & 0xFF;
        if (octet >= 100) text[n++] = static_cast<char>('0' + octet / 100);
        if (octet >= 10) text[n++] = static_cast<char>('0' + octet / 10 % 10);
        text[n++] = static_cast<char>('0' + octet % 10);
        if (shift > 0) text[n++] = '.';
    }
    out.append(text, n);
}

std::optional<Ipv4Address> ParseIpv4(std::string_view text) {
    Ipv4Address address = 0;
    std::size_t pos = 0;
    for (int octet = 0; octet < 4; ++octet) {
        if (octet > 0) {
            if (pos >= text.size() || text[pos] != '.') return std::nullopt;
            ++pos;
        }
        const std::size_t start = pos;
        unsigned value = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - start < 3) {
            value = value * 10 + static_cast<unsigned>(text[pos] - '0');
            ++pos;
        }
        const std::size_t digits = pos - start;
        // A leading zero would read as octal to inet_aton; refuse rather than guess.
        if (digits == 0 || value > 255 || (digits > 1 && text[start] == '0')) return std::nullopt;
        address = (address << 8) | value;
    }
    if (pos != text.size()) return std::nullopt;
    return address;
}

std::string NotAnIpv4Text(std::string_view text, std::string_view example) {
    // Appended piece by piece: GCC 12 warns (-Wrestrict) at a literal + std::string here.
    std::string out(1, '\'');
    out.append(text);
    out.append("' is not a dotted IPv4 address (four numbers 0-255, e.g. ");
    out.append(example);
    out.append(")");
    return out;
}

}  // namespace quorvane
