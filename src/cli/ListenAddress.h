// SPDX-License-Identifier: MIT
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/wire/Ipv4.h"

namespace quorvane::cli {

// Where a metrics server listens: four dotted numbers and a port from 1 to 65535.
struct ListenAddress {
    Ipv4Address address = 0;
    std::uint16_t port = 0;

    std::string Text() const;  // "127.0.0.1:9817"
};

std::optional<ListenAddress> ParseListenAddress(std::string_view text);

// CLI11's check of an ADDR:PORT option, with the default for its example.
CLI::Validator ListenAddressValidator();

}  // namespace quorvane::cli
