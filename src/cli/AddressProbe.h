// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/CliEnvironment.h"
#include "cli/PlanResolution.h"
#include "cli/ProbeOptions.h"
#include "core/discovery/BoardTable.h"
#include "core/discovery/ScanTarget.h"
#include "core/wire/ConfigurationCommand.h"

namespace quorvane::cli {

// An address a command would give, the interfaces whose links it is probed on, and the hardware
// addresses whose answer does not count (the boards the command moves: one answering for its
// own current address holds nothing against the plan).
struct AddressToGive {
    Ipv4Address address = 0;
    std::vector<unsigned> interfaces;
    std::vector<MacAddress> ignored;
};

struct ProbeVerdict {
    bool stop = false;    // --require-probe and no probe: end with EXIT_USAGE, nothing sent
    bool probed = false;  // the probe ran; otherwise holders are all empty
    // Per address asked for, in order: the hardware address of the first host that answered.
    std::vector<std::optional<MacAddress>> holders;
};

// Probes every address at once through env.makeProber. A probe that cannot run (no CAP_NET_RAW,
// no interface) prints one line saying so and how to grant it; with --require-probe it stops
// the command instead, the line ending in nothingDone ("nothing was sent"). With --no-probe, or
// no prober in env, nothing is probed and nothing said.
ProbeVerdict ProbeAddresses(CliEnvironment& env, const ProbeOptions& options,
                            const std::vector<AddressToGive>& addresses,
                            const std::string& nothingDone);

// The links a board's new address is probed on: those it was heard on, else those its scan
// went through, else those of this computer that carry broadcasts.
std::vector<unsigned> ProbeInterfaces(const BoardEntry& board,
                                      const std::vector<ScanTarget>& targets,
                                      const std::vector<NetworkInterface>& computer);

// "the address 10.20.0.150 is held by a host with MAC 00-1B-1B-10-20-30 (it answers ARP)"
std::string HeldText(Ipv4Address address, const MacAddress& holder);

// configure: the address the command would give the board probed, unless the board keeps its
// own. EXIT_FOUND to go on; otherwise the command ends with the status, nothing sent.
int ProbeConfigureAddress(CliEnvironment& env, const ProbeOptions& options, const BoardEntry& board,
                          const ConfigSettings& wanted, const std::vector<ScanTarget>& targets);

// plan: every address the plan would give a board that does not hold it already, probed; one a
// host answers for becomes a conflict of its row. EXIT_FOUND to go on, EXIT_USAGE to stop.
int ProbePlanAddresses(CliEnvironment& env, const ProbeOptions& options, PlanResolution& resolution,
                       const std::vector<ScanTarget>& targets);

}  // namespace quorvane::cli
