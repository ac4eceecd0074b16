// SPDX-License-Identifier: MIT
// plan allocate on a fake network: the boards found given the free addresses of a range.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "CliOnFakeNetwork.h"
#include "cli/AddressAllocation.h"
#include "cli/PlanAllocate.h"
#include "support/Board.h"

using namespace quorvane;
using namespace quorvane::testing;
using quorvane::cli::ParseAddressRange;

namespace {

// The MAC the fake prober reports for 192.168.0.101. It belongs to none of the fake boards, so
// that address must be reported as held by a host and not by a board.
const MacAddress PLC{0x00, 0x1B, 0x1B, 0x10, 0x20, 0x30};

// For valid literals only: the result of the parse is dereferenced without a check.
Ipv4Address Ip(const char* text) { return *ParseIpv4(text); }

// A fresh directory for each object, deleted with all its files when the object goes, so a plan
// written by one test cannot be found by another.
class TempDir {
public:
    TempDir() {
        char pattern[] = "/tmp/quorvane-allocate-test-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
        m_directory = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(m_directory, ignored);
    }
    std::string Path(const std::string& name) const { return m_directory + "/" + name; }

private:
    std::string m_directory;
};

// Binary mode keeps the CSV's \r\n line ends for the comparison. A file that cannot be opened
// reads as an empty string.
std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Boards 0x41-0x45 fresh from the factory at 192.168.0.10 (serial numbers and names in the
// reverse order of their MACs), and 0x46, already commissioned, at 192.168.0.103; this computer
// is 192.168.0.2 and 192.168.0.104 on eth0. Boards take the commands sent them.
struct FreshPlant : CliOnFakeNetwork {
    FreshPlant() {
        for (std::uint8_t last = 0x41; last <= 0x45; ++last) {
            // 0x41 becomes SN5 and "Box 5", 0x45 becomes SN1 and "Box 1", so ordering by MAC and
            // ordering by serial number or name give visibly different plans.
            const std::string n = std::to_string(0x46 - last);
            replies.push_back(Board{.mac = MacEndingIn(last),
                                    .serialNumber = "SN" + n,
                                    .ipAddress = Ip("192.168.0.10"),
                                    .deviceName = "Box " + n}
                                  .Wire());
        }
        replies.push_back(
            Board{.mac = MacEndingIn(0x46), .serialNumber = "SN9", .ipAddress = Ip("192.168.0.103")}
                .Wire());
        // Copied from the existing interface with only the address changed, so both addresses
        // belong to the same eth0 with the same index.
        NetworkInterface second = interfaces.back();
        second.address = Ip("192.168.0.104");
        interfaces.push_back(second);
        prober = std::make_shared<FakeAddressProber>();
        prober->held[Ip("192.168.0.101")] = PLC;
        // Runs before each new transport and replays all commands sent so far into replies, so a
        // later scan sees the boards as configured. Replaying a command again is harmless because
        // it assigns the same values. The hook holds this, so a FreshPlant must not be copied or
        // moved.
        beforeMake = [this](std::size_t, CliOnFakeNetwork&) {
            for (const auto& t : made) {
                for (const auto& sent : t->sent) Obey(sent);
            }
        };
    }
    void Obey(const std::vector<std::uint8_t>& sent) {
        BoardRecord c;
        // The datagram must hold at least ENET_PACKET_SIZE bytes, since its own length is not
        // consulted.
        std::memcpy(&c, sent.data(), ENET_PACKET_SIZE);
        // Scan requests pass through here as well and must leave the boards unchanged.
        if (c.operation != ENET_OP_CONFIGURE) return;
        for (BoardRecord& b : replies) {
            if (std::memcmp(b.mac, c.mac, 6) != 0) continue;
            b.ipAddress = c.ipAddress;
            b.subnetMask = c.subnetMask;
            b.gateway = c.gateway;
            b.dhcp = c.dhcp;
        }
    }
};

TEST(PlanAllocate, GivesTheNextFreeAddressesSkippingBoardsThisComputerAndProbedHosts) {
    FreshPlant run;
    // Walking up from .100: 0x41 takes it, .101 answers the probe, 0x42 takes .102, .103 is held
    // by board 0x46 and .104 by this computer, so 0x43 to 0x45 get .105 to .107.
    ASSERT_EQ(run({"plan", "allocate", "--range", "192.168.0.100-192.168.0.120", "--only-address",
                   "192.168.0.10"}),
              0)
        << run.err.str();
    EXPECT_EQ(run.out.str(),
              "mac,serial_number,ip_address\r\n"
              "00-0A-1B-2C-3D-41,SN5,192.168.0.100\r\n"
              "00-0A-1B-2C-3D-42,SN4,192.168.0.102\r\n"
              "00-0A-1B-2C-3D-43,SN3,192.168.0.105\r\n"
              "00-0A-1B-2C-3D-44,SN2,192.168.0.106\r\n"
              "00-0A-1B-2C-3D-45,SN1,192.168.0.107\r\n");
    EXPECT_EQ(run.err.str(),
              "quorvane-cli: plan allocate: 192.168.0.101 skipped: held by a host with MAC "
              "00-1B-1B-10-20-30 (it answers ARP for it)\n"
              "quorvane-cli: plan allocate: 192.168.0.103 skipped: held by the board "
              "00-0A-1B-2C-3D-46\n"
              "quorvane-cli: plan allocate: 192.168.0.104 skipped: this computer's (eth0)\n");
    // The addresses the boards would get, then one more for the held one; each probed once, on
    // the boards' link.
    ASSERT_EQ(run.prober->calls.size(), 2u);
    // .103 and .104 are missing from the list because the scan and the interface list already rule
    // them out without a probe. The first five are the candidates for five boards; .107 is asked
    // only after .101 turned out to be held.
    EXPECT_EQ(
        run.prober->Asked(),
        (std::vector<Ipv4Address>{Ip("192.168.0.100"), Ip("192.168.0.101"), Ip("192.168.0.102"),
                                  Ip("192.168.0.105"), Ip("192.168.0.106"), Ip("192.168.0.107")}));
    EXPECT_EQ(run.prober->calls[0][0].interfaceIndex, 2u);
}

TEST(PlanAllocate, SkipsNetworkAndBroadcastAddressesOrdersBySerialAndSetsMaskGatewayAndDhcp) {
    FreshPlant run;
    // With DHCP on at this board, the "off" in its row has to come from the plan and not from what
    // the board reports.
    run.replies[4].dhcp = 1;  // 0x45
    // The range crosses a subnet boundary: .0.254 is usable, .0.255 and .1.0 are skipped, and the
    // remaining four boards get .1.1 to .1.4. Ordering by serial number puts 0x45, which is SN1,
    // first.
    ASSERT_EQ(run({"plan", "allocate", "--range", "192.168.0.254-192.168.1.9", "--only-address",
                   "192.168.0.10", "--order", "serial", "--mask", "255.255.255.0", "--gateway",
                   "192.168.1.254"}),
              0)
        << run.err.str();
    EXPECT_EQ(run.out.str(),
              "mac,serial_number,ip_address,subnet_mask,gateway,dhcp\r\n"
              "00-0A-1B-2C-3D-45,SN1,192.168.0.254,255.255.255.0,192.168.1.254,off\r\n"
              "00-0A-1B-2C-3D-44,SN2,192.168.1.1,255.255.255.0,192.168.1.254,off\r\n"
              "00-0A-1B-2C-3D-43,SN3,192.168.1.2,255.255.255.0,192.168.1.254,off\r\n"
              "00-0A-1B-2C-3D-42,SN4,192.168.1.3,255.255.255.0,192.168.1.254,off\r\n"
              "00-0A-1B-2C-3D-41,SN5,192.168.1.4,255.255.255.0,192.168.1.254,off\r\n");
    EXPECT_NE(run.err.str().find("192.168.0.255 skipped: the broadcast address of eth0's subnet"),
              std::string::npos)
        << run.err.str();
    EXPECT_NE(run.err.str().find("192.168.1.0 skipped: the network address of the mask "
                                 "255.255.255.0"),
              std::string::npos)
        << run.err.str();

    FreshPlant byName;
    ASSERT_EQ(byName({"plan", "allocate", "--range", "192.168.0.110-192.168.0.120", "--order",
                      "name", "--no-probe"}),
              0);
    // Without --only-address the commissioned board, "Line 3 press", is given one too.
    EXPECT_EQ(byName.out.str(),
              "mac,serial_number,ip_address\r\n"
              "00-0A-1B-2C-3D-45,SN1,192.168.0.110\r\n"
              "00-0A-1B-2C-3D-44,SN2,192.168.0.111\r\n"
              "00-0A-1B-2C-3D-43,SN3,192.168.0.112\r\n"
              "00-0A-1B-2C-3D-42,SN4,192.168.0.113\r\n"
              "00-0A-1B-2C-3D-41,SN5,192.168.0.114\r\n"
              "00-0A-1B-2C-3D-46,SN9,192.168.0.115\r\n");
    EXPECT_TRUE(byName.prober->calls.empty());
}

TEST(PlanAllocate, TooFewFreeAddressesIsStatus2WithNothingWritten) {
    TempDir dir;
    FreshPlant run;
    // The six addresses lose .101, .103 and .104, which leaves .100, .102 and .105 for five
    // boards. A partial plan is not written: neither the file nor standard output gets anything.
    EXPECT_EQ(run({"plan", "allocate", "--range", "192.168.0.100-192.168.0.105", "--only-address",
                   "192.168.0.10", "--output", dir.Path("plan.csv")}),
              2);
    EXPECT_NE(run.err.str().find("plan allocate: the range 192.168.0.100-192.168.0.105 has 3 free "
                                 "addresses for 5 boards; nothing written"),
              std::string::npos)
        << run.err.str();
    EXPECT_FALSE(std::filesystem::exists(dir.Path("plan.csv")));
    EXPECT_EQ(run.out.str(), "");

    FreshPlant none;
    // No board is at .11, so there is nothing to allocate. That is status 1, in contrast to the 2
    // for a range that is too small.
    EXPECT_EQ(none({"plan", "allocate", "--range", "192.168.0.100-192.168.0.105", "--only-address",
                    "192.168.0.11"}),
              1);
    EXPECT_NE(none.err.str().find("no board to give an address to at 192.168.0.11"),
              std::string::npos);

    FreshPlant unprobed;
    // The probe itself fails here for lack of permission. Under --require-probe that ends the
    // command without a plan, although the range has enough addresses.
    unprobed.prober->status = ProbeResult::Status::NotPermitted;
    unprobed.prober->error = EPERM;
    EXPECT_EQ(unprobed({"plan", "allocate", "--range", "192.168.0.100-192.168.0.120",
                        "--require-probe", "--output", dir.Path("plan.csv")}),
              2);
    EXPECT_NE(unprobed.err.str().find("--require-probe: nothing written"), std::string::npos)
        << unprobed.err.str();
    EXPECT_FALSE(std::filesystem::exists(dir.Path("plan.csv")));
}

TEST(PlanAllocate, FromAScansCsvWithoutScanningAndThePlanAppliesAsWritten) {
    TempDir dir;
    FreshPlant scan;
    ASSERT_EQ(scan({"scan", "--format", "csv"}), 0);
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the next command reads it.
    std::ofstream(dir.Path("scan.csv"), std::ios::binary) << scan.out.str();

    FreshPlant run;
    ASSERT_EQ(run({"plan", "allocate", "--from", dir.Path("scan.csv"), "--range",
                   "192.168.0.100-192.168.0.120", "--only-address", "192.168.0.10", "--output",
                   dir.Path("plan.csv")}),
              0)
        << run.err.str();
    // No transport was made, so the boards' MACs, serial numbers and addresses can only have come
    // from the CSV.
    EXPECT_TRUE(run.made.empty()) << "no scan";
    EXPECT_NE(run.err.str().find("5 boards given an address of 192.168.0.100-192.168.0.120 in "),
              std::string::npos)
        << run.err.str();
    ASSERT_FALSE(run.prober->calls.empty());
    EXPECT_EQ(run.prober->calls[0][0].interfaceIndex, 2u) << "the interfaces column's eth0";
    const std::string plan = Read(dir.Path("plan.csv"));
    EXPECT_NE(plan.find("00-0A-1B-2C-3D-42,SN4,192.168.0.102\r\n"), std::string::npos) << plan;

    run.prober->calls.clear();
    // The plan file goes back in unedited. This time the boards are scanned, and the hook in
    // FreshPlant lets them take their commands, so the verifying scan finds all five configured.
    ASSERT_EQ(run({"plan", "apply", dir.Path("plan.csv")}), 0) << run.err.str() << run.out.str();
    EXPECT_NE(run.out.str().find("5 rows: 5 configured, 0 unchanged, 0 unconfirmed, 0 not found"),
              std::string::npos)
        << run.out.str();
}

TEST(AddressRange, TwoDottedAddressesTheFirstNotAboveTheLast) {
    // The ends differ in the third octet as well, so a range may span more than one /24.
    const auto range = ParseAddressRange("10.20.0.100-10.20.1.43");
    ASSERT_TRUE(range);
    EXPECT_EQ(range->first, Ip("10.20.0.100"));
    EXPECT_EQ(range->last, Ip("10.20.1.43"));
    // Equal ends are allowed and make a range of one address.
    EXPECT_TRUE(ParseAddressRange("10.0.0.1-10.0.0.1"));
    // In turn: an octet above 255, ends in reverse order, no second address, an address of three
    // parts, a missing last or first address, and spaces around the dash.
    for (const char* bad : {"10.20.0.100-10.20.0.299", "10.0.0.9-10.0.0.1", "10.0.0.1",
                            "10.0.1-10.0.0.5", "10.0.0.1-", "-10.0.0.1", "10.0.0.1 - 10.0.0.5"}) {
        EXPECT_FALSE(ParseAddressRange(bad)) << bad;
    }
}

}  // namespace
