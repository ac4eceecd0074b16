// SPDX-License-Identifier: MIT
// A scan, a configuration and a second scan of simulated boards, recorded inside the lab the
// way a Wireshark user records them, then read back through the dissector: every reply must
// decode to what the CLI reported for its board, and the command to what it was told to send.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <nlohmann/json.hpp>

#include "contrib/ExternalTools.h"
#include "e2e/E2eSupport.h"

using namespace quorvane;
using namespace quorvane::contrib;
using nlohmann::json;

namespace {

// Two boards whose texts fill their fields or are empty, with numbers that show the byte order.
const char* const BOARDS = R"({"devices": [
  {"mac": "00-0A-1B-2C-3D-4E", "device_type": 201, "serial_number": "SN00000001",
   "device_name": "Press 12 étage 3 hall East", "ip_address": "192.168.1.50",
   "subnet_mask": "255.255.255.0", "gateway": "192.168.1.1", "dhcp": true,
   "firmware_version": "1.42b", "firmware_date": "2024-03-01",
   "dsw": [true, false, true, true], "tcp_port": 10001, "baud_code": 9},
  {"mac": "00-0A-1B-2C-3D-4F", "device_type": 16909060, "serial_number": "SN2",
   "device_name": "", "ip_address": "10.0.0.7", "subnet_mask": "255.0.0.0",
   "gateway": "10.0.0.1", "dhcp": false, "firmware_version": "1.0",
   "firmware_date": "2021-01-01", "dsw": [false, true, false, false], "tcp_port": 515,
   "baud_code": 3}]})";

std::string Text(const json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_boolean()) return value.get<bool>() ? "1" : "0";
    return value.dump();
}

// The JSON keys of the CLI whose values the dissector shows under the same names.
const char* const SAME_NAMES[] = {"serial_number", "device_name",      "ip_address",
                                  "subnet_mask",   "gateway",          "dhcp",
                                  "firmware_version", "firmware_date", "device_type",
                                  "tcp_port",      "baud_code",        "baud"};

// A board of the CLI's JSON as the dissector's fields print it.
Frame AsFields(const json& device) {
    std::string mac = device.at("mac").get<std::string>();
    std::replace(mac.begin(), mac.end(), '-', ':');
    std::transform(mac.begin(), mac.end(), mac.begin(), [](unsigned char c) {
        return static_cast<char>(std::tolower(c));
    });
    Frame fields = {{"zaqenet.mac", mac}};
    for (const char* key : SAME_NAMES) fields[std::string("zaqenet.") + key] = Text(device.at(key));
    // The JSON has no rate for a code outside the table; the dissector shows the one the
    // boards run at then, as the table and the dialogs do.
    if (device.at("baud").is_null()) fields["zaqenet.baud"] = "115200";
    for (int i = 0; i < 4; ++i) {
        fields["zaqenet.dsw.dsw" + std::to_string(i + 1)] = Text(device.at("dsw").at(i));
    }
    return fields;
}

// The frame's values of the fields in EXPECTED; an empty text may be left out by tshark.
Frame Pick(const Frame& frame, const Frame& expected) {
    Frame picked;
    for (const auto& [field, value] : expected) {
        const auto it = frame.find(field);
        picked[field] = it == frame.end() ? "" : it->second;
    }
    return picked;
}

std::vector<std::string> Fields() {
    std::vector<std::string> fields = {"udp.srcport",      "udp.dstport",     "udp.length",
                                       "ip.dst",           "zaqenet.kind",    "zaqenet.magic",
                                       "zaqenet.command",  "zaqenet.operation", "zaqenet.size"};
    for (const char* key : SAME_NAMES) fields.push_back(std::string("zaqenet.") + key);
    for (const char* dsw : {"dsw1", "dsw2", "dsw3", "dsw4"}) {
        fields.push_back(std::string("zaqenet.dsw.") + dsw);
    }
    fields.push_back("zaqenet.mac");
    return fields;
}

json ScanJson() {
    const e2e::ProgramResult scan = e2e::RunCli({"scan", "--timeout", "1", "--format", "json"});
    EXPECT_EQ(scan.exitCode, 0) << scan.err;
    return json::parse(scan.out).at("devices");
}

TEST(DissectorLab, ACaptureOfScansAndAConfigurationDecodesAsTheCliReadIt) {
    const Tshark tshark;
    if (!tshark.Unavailable().empty()) GTEST_SKIP() << tshark.Unavailable();
    const std::string dumpcap = FindProgram("dumpcap");
    if (dumpcap.empty()) GTEST_SKIP() << "dumpcap is not installed (Debian package tshark)";

    TempDirectory dir;
    const std::string capture = (dir.Path() / "lab.pcapng").string();
    e2e::TempFile boards(BOARDS);
    // The replies of a simulator on this host travel over lo, the broadcasts over lan0.
    e2e::ChildProcess recorder(
        {dumpcap, "-q", "-i", "lo", "-i", "lan0", "-f", "udp port 10004", "-w", capture}, {});
    ASSERT_TRUE(recorder.WaitForStderr("File:", e2e::START_LIMIT)) << recorder.Stderr();

    json before, after;
    {
        e2e::Simulator sim({"--boards", boards.Path(), "--malformed", "--apply-delay-ms", "0"});
        before = ScanJson();
        const e2e::ProgramResult configure = e2e::RunCli(
            {"configure", "00-0A-1B-2C-3D-4E", "--ip", "192.0.2.50", "--mask", "255.255.255.0",
             "--gateway", "192.0.2.1", "--dhcp", "off", "--name", "Hall 2 é", "--port", "4002",
             "--baud", "38400", "--no-verify", "--timeout", "1"});
        ASSERT_EQ(configure.exitCode, 0) << configure.err;
        // The last scan listens a second after its replies: by its end the recorder has them.
        after = ScanJson();
    }
    recorder.Signal(SIGINT);
    ASSERT_EQ(recorder.Wait(e2e::START_LIMIT), 0) << recorder.Stderr();
    ASSERT_EQ(before.size(), 2u);
    ASSERT_EQ(after.size(), 2u);

    const std::vector<Frame> frames = tshark.Dissect(capture, Fields());
    std::size_t requests = 0, odd = 0;
    std::vector<Frame> replies, configurations;
    for (const Frame& frame : frames) {
        const bool rightSize = frame.at("udp.length") == std::to_string(8 + 117);
        EXPECT_EQ(frame.count("zaqenet.size"), rightSize ? 0u : 1u)
            << "the size note on a datagram of UDP length " << frame.at("udp.length");
        if (!rightSize) {
            ++odd;
            continue;
        }
        const std::string kind = frame.count("zaqenet.kind") ? frame.at("zaqenet.kind") : "";
        if (kind == "request") {
            ++requests;
            EXPECT_EQ(frame.at("ip.dst"), "255.255.255.255");
            EXPECT_EQ(frame.at("udp.dstport"), "10004");
            EXPECT_EQ(frame.at("zaqenet.magic"), "KWPT");
            EXPECT_EQ(frame.at("zaqenet.command"), "4");
            EXPECT_EQ(frame.at("zaqenet.operation"), "0");
        } else if (kind == "reply") {
            replies.push_back(frame);
        } else if (kind == "configuration") {
            configurations.push_back(frame);
        } else {
            ADD_FAILURE() << "a 117-byte datagram of kind \"" << kind << "\"";
        }
    }
    EXPECT_EQ(requests, 3u) << "one discovery request per scan";
    EXPECT_GT(odd, 0u) << "the simulator's malformed datagrams are in the capture";

    // Each reading of the CLI is in the capture, and each reply is one of them: the first
    // board changed between the two scans.
    std::vector<Frame> readings;
    for (const json& device : before) readings.push_back(AsFields(device));
    for (const json& device : after) readings.push_back(AsFields(device));
    for (const Frame& reading : readings) {
        const auto sameBoard = std::find_if(replies.begin(), replies.end(), [&](const Frame& r) {
            return Pick(r, reading).at("zaqenet.mac") == reading.at("zaqenet.mac");
        });
        EXPECT_TRUE(std::any_of(replies.begin(), replies.end(), [&](const Frame& reply) {
            return Pick(reply, reading) == reading;
        })) << "no reply decodes to the board the CLI read as\n  " << json(reading).dump()
            << "\na reply of that board:\n  "
            << (sameBoard == replies.end() ? "none" : json(Pick(*sameBoard, reading)).dump());
    }
    for (const Frame& reply : replies) {
        EXPECT_TRUE(std::any_of(readings.begin(), readings.end(), [&](const Frame& reading) {
            return Pick(reply, reading) == reading;
        })) << "a reply unlike any board the CLI read: " << json(reply).dump();
    }

    ASSERT_EQ(configurations.size(), 1u);
    const Frame& command = configurations[0];
    const Frame sent = {
        {"udp.dstport", "10004"},        {"zaqenet.magic", "KWPT"},
        {"zaqenet.command", "4"},        {"zaqenet.operation", "2"},
        {"zaqenet.mac", "00:0a:1b:2c:3d:4e"}, {"zaqenet.ip_address", "192.0.2.50"},
        {"zaqenet.subnet_mask", "255.255.255.0"}, {"zaqenet.gateway", "192.0.2.1"},
        {"zaqenet.dhcp", "0"},           {"zaqenet.device_name", "Hall 2 é"},
        {"zaqenet.tcp_port", "4002"},    {"zaqenet.baud_code", "5"},
        {"zaqenet.baud", "38400"}};
    EXPECT_EQ(Pick(command, sent), sent);
}

}  // namespace
