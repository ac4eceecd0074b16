// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "core/network/NetworkInterface.h"
#include "core/network/PosixInterfaceSource.h"
#include "core/wire/Ipv4.h"
#include "lab/LabCheck.h"

namespace {

using quorvane::PosixInterfaceSource;

// The network lab's LAN interface is up with an address.
TEST(PosixInterfaceSource, InLabTheLanCounts) {
    if (!quorvane::lab::InsidePrivateLab()) GTEST_SKIP() << "runs inside the lab only";
    const auto list = PosixInterfaceSource().List();
    ASSERT_TRUE(list.has_value());
    EXPECT_TRUE(quorvane::HasUsableIpv4(*list, false));
    // The lab's LAN end as the system reports it: index, address, prefix, broadcast, flags.
    const auto lan = quorvane::InterfacesNamed(*list, "lan0");
    ASSERT_EQ(lan.size(), 1u);
    EXPECT_NE(lan[0].index, 0u);
    EXPECT_EQ(quorvane::AddressToText(lan[0].address), "192.0.2.1");
    EXPECT_EQ(lan[0].prefixLength, 24);
    EXPECT_EQ(quorvane::AddressToText(lan[0].broadcast), "192.0.2.255");
    EXPECT_TRUE(lan[0].CarriesBroadcast());
    const auto lo = quorvane::InterfacesNamed(*list, "lo");
    ASSERT_EQ(lo.size(), 1u);
    EXPECT_TRUE(lo[0].loopback);
    EXPECT_FALSE(lo[0].CarriesBroadcast());
}

}  // namespace
