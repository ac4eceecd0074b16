// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/wire/BoardRecord.h"
#include "core/wire/Ipv4.h"

namespace quorvane::lab {

// One network of the lab with two networks (tests/lab/lab-run --two-networks), as the script
// describes it to the command it runs.
struct LabNetwork {
    int index = 0;
    std::string interface;    // the computer's side: lan0, lan1
    Ipv4Address address = 0;  // its address
    int prefixLength = 0;
    std::string peer;             // the board network's side: lan0p, lan1p
    Ipv4Address peerAddress = 0;  // where the boards of that network listen
    int peerPrefixLength = 0;
    unsigned interfaceIndex = 0;  // of interface, in the computer's namespace
};

// The two networks, or nothing outside such a lab.
std::optional<std::vector<LabNetwork>> TwoNetworkLab();

// argv run in board network n (through lab-in): the same process, ended with its starter.
std::vector<std::string> InBoardNetwork(int n, const std::vector<std::string>& argv);
// The same, as one command line quoted for the shell.
std::string InBoardNetworkCommand(int n, const std::vector<std::string>& argv);

// The hardware address of a link, from "ip -o link" (sysfs shows the namespace it was mounted in).
std::optional<MacAddress> LinkMac(const std::string& listing);

// What a shell command prints on standard output, without its last line ends.
std::string CommandOutput(const std::string& command);

}  // namespace quorvane::lab
