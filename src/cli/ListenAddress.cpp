// SPDX-License-Identifier: MIT
#include "cli/ListenAddress.h"

#include "core/wire/DecimalNumber.h"

namespace quorvane::cli {

// Converts between a listen address and its ADDR:PORT text, and wraps the parser as a CLI11 check,
// so that a value accepted on the command line parses again later.
std::string ListenAddress::Text() const {
    return AddressToText(address) + ":" + std::to_string(port);
}

std::optional<ListenAddress> ParseListenAddress(std::string_view text) {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const auto address = ParseIpv4(text.substr(0, colon));
    const auto port = ParseDecimal(text.substr(colon + 1), 65535);
    // Port 0 parses as a number but is refused here; the limit of 65535 above makes the cast to 16
    // bits lossless.
    if (!address || !port || *port == 0) return std::nullopt;
    return ListenAddress{*address, static_cast<std::uint16_t>(*port)};
}

CLI::Validator ListenAddressValidator() {
    return CLI::Validator(
        [](std::string& value) -> std::string {
            if (ParseListenAddress(value)) return {};
            return "'" + value + "' is not an address and port (for example 127.0.0.1:9817)";
        },
        "ADDR:PORT");
}

}  // namespace quorvane::cli
