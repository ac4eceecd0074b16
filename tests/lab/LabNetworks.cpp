// SPDX-License-Identifier: MIT
#include "lab/LabNetworks.h"

#include <net/if.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace quorvane::lab {

namespace {

// Turns the lab's environment variables into typed network descriptions, and argument lists into
// commands that run in a board network. TwoNetworkLab reads one set of variables per network
// through Variable and ParseCidr; InBoardNetwork puts the lab's starter and a network number in
// front of an argument list, and InBoardNetworkCommand joins the result into shell text.
// CommandOutput and LinkMac are text helpers for running a command and picking a hardware address
// out of a link listing. No state is kept between calls.
std::optional<std::string> Variable(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

// "198.51.100.1/24"
bool ParseCidr(const std::string& text, Ipv4Address& address, int& prefix) {
    const std::size_t slash = text.find('/');
    if (slash == std::string::npos) return false;
    const std::optional<Ipv4Address> parsed = ParseIpv4(text.substr(0, slash));
    if (!parsed) return false;
    address = *parsed;
    // atoi gives 0 when no digits follow the slash, which the range check below refuses just like
    // a real /0.
    prefix = std::atoi(text.c_str() + slash + 1);
    return prefix > 0 && prefix <= 32;
}

}  // namespace

std::optional<std::vector<LabNetwork>> TwoNetworkLab() {
    // An unset variable is an empty optional and so differs from "2"; outside the lab the caller
    // gets nothing rather than an exception.
    if (Variable("QUORVANE_LAB_NETWORKS") != "2") return std::nullopt;
    std::vector<LabNetwork> networks;
    for (int n = 0; n < 2; ++n) {
        const std::string prefix = "QUORVANE_LAB_NET" + std::to_string(n) + "_";
        LabNetwork network;
        network.index = n;
        network.interface = Variable(prefix + "INTERFACE").value_or("");
        network.peer = Variable(prefix + "PEER").value_or("");
        // An unset variable becomes "", which has no slash, so a missing address ends in the
        // exception below instead of a half-filled network.
        if (!ParseCidr(Variable(prefix + "ADDRESS").value_or(""), network.address,
                       network.prefixLength) ||
            !ParseCidr(Variable(prefix + "PEER_ADDRESS").value_or(""), network.peerAddress,
                       network.peerPrefixLength)) {
            throw std::runtime_error("the lab's variables for network " + std::to_string(n) +
                                     " are incomplete");
        }
        network.interfaceIndex = ::if_nametoindex(network.interface.c_str());
        networks.push_back(network);
    }
    return networks;
}

std::vector<std::string> InBoardNetwork(int n, const std::vector<std::string>& argv) {
    const std::optional<std::string> labIn = Variable("QUORVANE_LAB_IN");
    if (!labIn)
        throw std::runtime_error("QUORVANE_LAB_IN is not set: not in a lab with two networks");
    std::vector<std::string> line = {*labIn, std::to_string(n)};
    line.insert(line.end(), argv.begin(), argv.end());
    return line;
}

std::string InBoardNetworkCommand(int n, const std::vector<std::string>& argv) {
    std::string line;
    for (const std::string& word : InBoardNetwork(n, argv)) line += "'" + word + "' ";
    return line;
}

std::optional<MacAddress> LinkMac(const std::string& listing) {
    const std::size_t at = listing.find("link/ether ");
    if (at == std::string::npos) return std::nullopt;
    // The label is 11 characters long, and the address after it 17: six pairs of digits and five
    // separators.
    return ParseMac(listing.substr(at + 11, 17));
}

std::string CommandOutput(const std::string& command) {
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[128];
        while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
        ::pclose(pipe);
    }
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

}  // namespace quorvane::lab
