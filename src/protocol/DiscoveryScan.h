// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/Clock.h"
#include "protocol/EnetPacket.h"
#include "protocol/Ipv4.h"
#include "protocol/LogLevel.h"
#include "protocol/UdpTransport.h"

namespace quorvane {

// What a scan reports, from the thread that runs it. A GUI forwards each call to its UI thread.
class ScanEvents {
public:
    virtual ~ScanEvents() = default;
    // A log line: a Note, or a Shown error such as "recvfrom(-1) error = Message too long".
    virtual void OnLog(LogLevel level, const std::string& text) = 0;
    // A reply, in received form, with its log line: label, two tabs, serial number, tab, MAC,
    // tab, device name; the text fields escaped for display.
    virtual void OnDevice(const EnetPacket& record, const std::string& line) = 0;
    // After every wait: the time left in the window and the replies kept so far.
    virtual void OnProgress(Duration remaining, std::size_t devicesKept) {
        (void)remaining;
        (void)devicesKept;
    }
};

struct ScanOptions {
    Ipv4Endpoint target{IPV4_LIMITED_BROADCAST, ENET_UDP_PORT};
    Duration window{5000};  // how long the scan listens after sending its request
    Duration maxWait{1000};  // the longest single wait, so that quitting is seen within it
    Duration errorPause{1000};  // pause after a failed receive, so that a broken socket does not spin
    std::size_t maxDevices = 65536;  // replies kept at most; later ones are counted, not kept
};

struct ScanResult {
    // 0 after a completed scan, -1 when the socket could not be set up.
    int status = 0;
    std::size_t devicesKept = 0;
    std::size_t devicesNotKept = 0;
    bool cancelled = false;
};

// One discovery scan: sends the request, listens for the whole window and reports every reply of
// exactly 117 bytes. Run on one thread; Cancel from any other.
class DiscoveryScan {
public:
    DiscoveryScan(UdpTransport& transport, Clock& clock, ScanEvents& events, ScanOptions options);

    ScanResult RunDiscovery();
    // Ends the scan at its next step; a wait in progress ends at once.
    void Cancel();
    bool IsCancelled() const { return m_quit.IsCancelled(); }

    // Converts a reply to its received form in place and makes its log line.
    static std::string OnDeviceReply(EnetPacket& packet);
    // The log line of a record already in received form.
    static std::string DeviceLine(const EnetPacket& record);
    // A device line's fields in words, as a screen reader reads them: "ZAQENET, serial number
    // ZQ24000017, MAC 00-50-C2-3A-7F-01, name Boiler room". Nothing for any other line.
    static std::optional<std::string> DeviceLineInWords(std::string_view line);

private:
    bool SetUp();
    void SendRequest();
    // Receives until the deadline or a cancel, reporting progress after every wait.
    void Listen(TimePoint deadline, ScanResult& result);
    // One wait of at most wait for a datagram, and what follows from its outcome.
    void ReceiveOnce(Duration wait, PacketBytes& buffer, ScanResult& result);
    void HandleDatagram(const PacketBytes& buffer, long length, ScanResult& result);

    UdpTransport& m_transport;
    Clock& m_clock;
    ScanEvents& m_events;
    ScanOptions m_options;
    CancelToken m_quit;
};

}  // namespace quorvane
