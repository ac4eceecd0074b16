// SPDX-License-Identifier: MIT
#include "core/network/NetworkInterface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvane {
namespace {

// Checks the subnet arithmetic of NetworkInterface and the functions that choose interfaces from a
// list. Lan builds an interface that is up and can broadcast, with the broadcast address derived
// from address and mask; the tests then change single fields to see which one rules an entry out.
// The address text must be valid, because the parse result is dereferenced unchecked.
NetworkInterface Lan(std::string name, unsigned index, const char* address, int prefix) {
    NetworkInterface entry;
    entry.name = std::move(name);
    entry.index = index;
    entry.address = *ParseIpv4(address);
    entry.prefixLength = prefix;
    entry.broadcast = entry.address | ~entry.Netmask();
    entry.up = true;
    entry.canBroadcast = true;
    return entry;
}

NetworkInterface Loopback() {
    NetworkInterface entry = Lan("lo", 1, "127.0.0.1", 8);
    // Starts from Lan's broadcast-capable entry, so both the flag and the derived address have to
    // be cleared again.
    entry.canBroadcast = false;
    entry.broadcast = 0;
    entry.loopback = true;
    return entry;
}

std::vector<std::string> Names(const std::vector<NetworkInterface>& list) {
    std::vector<std::string> names;
    for (const auto& entry : list) names.push_back(entry.name);
    return names;
}

TEST(NetworkInterface, SubnetFromPrefix) {
    const NetworkInterface lan = Lan("eth0", 2, "10.20.1.7", 22);
    // A /22 leaves ten host bits, so the third octet runs from 0 to 3 and 4 is already the next
    // subnet.
    EXPECT_EQ(AddressToText(lan.Netmask()), "255.255.252.0");
    EXPECT_TRUE(lan.InSubnet(*ParseIpv4("10.20.3.255")));
    EXPECT_FALSE(lan.InSubnet(*ParseIpv4("10.20.4.0")));
    // Prefixes 0 and 32 are the ends of the range; shifting a 32-bit value by 32 is undefined in
    // C++, so a plain shift would not do for prefix 0.
    EXPECT_EQ(Lan("p", 3, "10.0.0.1", 0).Netmask(), 0u);
    EXPECT_EQ(Lan("p", 3, "10.0.0.1", 32).Netmask(), 0xFFFFFFFFu);
    NetworkInterface unnumbered = lan;
    // By mask arithmetic alone 0 would match 0; an interface without an address must still have no
    // subnet.
    unnumbered.address = 0;
    EXPECT_FALSE(unnumbered.InSubnet(0));
}

// Which interfaces a limited broadcast leaves through, one row per reason to leave one out.
TEST(NetworkInterface, BroadcastInterfacesSkipWhatCannotCarryOne) {
    NetworkInterface down = Lan("down0", 4, "10.1.0.1", 24);
    down.up = false;
    NetworkInterface pointToPoint = Lan("tun0", 5, "10.2.0.1", 32);
    pointToPoint.canBroadcast = false;
    NetworkInterface noAddress = Lan("eth9", 6, "0.0.0.0", 24);
    const NetworkInterface wifi = Lan("wlan0", 7, "192.168.1.20", 24);
    const NetworkInterface plant = Lan("eth0", 2, "10.20.1.7", 24);
    NetworkInterface plantSecond = Lan("eth0", 2, "172.16.0.1", 16);  // a second address

    const std::vector<NetworkInterface> all{Loopback(), down, pointToPoint, noAddress,
                                            wifi,       plant, plantSecond};
    // The result follows the order of the list, not the index: wlan0 with 7 comes before eth0 with
    // 2. The second eth0 entry adds no second name.
    EXPECT_EQ(Names(BroadcastInterfaces(all)), (std::vector<std::string>{"wlan0", "eth0"}));
    EXPECT_TRUE(BroadcastInterfaces({Loopback(), down}).empty());
}

TEST(NetworkInterface, UsableForAScan) {
    NetworkInterface down = Lan("eth0", 2, "10.1.0.1", 24);
    down.up = false;
    EXPECT_FALSE(HasUsableIpv4({}, true));
    EXPECT_FALSE(HasUsableIpv4({down}, true));
    // The flag decides whether loopback counts: the same list is unusable with false and usable
    // with true in the next check.
    EXPECT_FALSE(HasUsableIpv4({Loopback(), down}, false));
    EXPECT_TRUE(HasUsableIpv4({Loopback(), down}, true));
    EXPECT_TRUE(HasUsableIpv4({Lan("eth0", 2, "10.1.0.1", 24)}, false));
}

TEST(NetworkInterface, NamedKeepsEveryAddress) {
    const std::vector<NetworkInterface> all{Lan("eth0", 2, "10.0.0.1", 24), Loopback(),
                                            Lan("eth0", 2, "10.9.0.1", 24)};
    // Unlike the broadcast list, this lookup keeps both eth0 entries, one for each address.
    EXPECT_EQ(InterfacesNamed(all, "eth0").size(), 2u);
    EXPECT_TRUE(InterfacesNamed(all, "eth1").empty());
}

}  // namespace
}  // namespace quorvane
