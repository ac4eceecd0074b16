// SPDX-License-Identifier: MIT
#include "protocol/DiscoveryScan.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "protocol/ErrorText.h"
#include "protocol/TextField.h"

namespace quorvane {

namespace {

// Sends one discovery request, collects replies until a time window closes and reports devices,
// log lines and progress through the events object. RunDiscovery opens the transport, sends,
// listens and closes; Listen repeats ReceiveOnce, which hands datagrams to HandleDatagram, and a
// ScanResult passed by reference gathers the counts. m_quit ends the loop early: Cancel sets it,
// and so does a transport that reports itself cancelled. DeviceLineInWords takes apart the
// tab-separated line DeviceLine makes, so the two must change together.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    // A longer text is cut to 511 characters and the closing null.
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// The log line of a receive that gave no reply: "recvfrom(%ld) error = %s".
std::string ReceiveFailureText(long result, const std::string& why) {
    return Format("recvfrom(%ld) error = %s", result, why.c_str());
}

}  // namespace

DiscoveryScan::DiscoveryScan(UdpTransport& transport, Clock& clock, ScanEvents& events,
                             ScanOptions options)
    : m_transport(transport), m_clock(clock), m_events(events), m_options(options) {}

void DiscoveryScan::Cancel() {
    // The flag is set before the transport is woken, so Listen finds it set at its next check and
    // does not start another receive.
    m_quit.Cancel();
    m_transport.Cancel();
}

std::string DiscoveryScan::DeviceLine(const EnetPacket& record) {
    const std::string serial = ShownField(record.serialNumber, ENET_SERIAL_LEN);
    const std::string name = ShownField(record.deviceName, ENET_NAME_LEN);
    return std::string(DeviceTypeLabel(record.deviceType)) + "\t\t" + serial + "\t" +
           FormatMac(6, record.mac) + "\t" + name;
}

std::optional<std::string> DiscoveryScan::DeviceLineInWords(std::string_view line) {
    // The fields of DeviceLine: label, an empty one, serial number, MAC, name.
    std::vector<std::string_view> fields;
    for (std::size_t start = 0;;) {
        const std::size_t tab = line.find('\t', start);
        // The last field has no tab after it; npos as the length then takes the rest of the line,
        // and an empty name still gives a field.
        fields.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
        if (tab == std::string_view::npos) break;
        start = tab + 1;
    }
    // Label, two tabs, serial number, MAC and name split into five parts with the second empty;
    // another shape is not a device line.
    if (fields.size() != 5 || !fields[1].empty()) return std::nullopt;
    std::string_view label = fields[0];
    while (!label.empty() && label.back() == ' ') label.remove_suffix(1);
    const auto spoken = [](const char* what, std::string_view value) {
        return value.empty() ? "no " + std::string(what)
                             : std::string(what) + " " + std::string(value);
    };
    return std::string(label) + ", " + spoken("serial number", fields[2]) + ", " +
           spoken("MAC", fields[3]) + ", " + spoken("name", fields[4]);
}

std::string DiscoveryScan::OnDeviceReply(EnetPacket& packet) {
    ToReceivedForm(packet);
    return DeviceLine(packet);
}

bool DiscoveryScan::SetUp() {
    const std::optional<SetupFailure> failure = m_transport.Open();
    if (!failure) return true;
    m_events.OnLog(LogLevel::Shown, SetupFailureText(*failure));
    return false;
}

void DiscoveryScan::SendRequest() {
    m_events.OnLog(LogLevel::Note, SendingNoteText());
    const PacketBytes request = ToBytes(MakeDiscoveryRequest());
    const SendOutcome sent = m_transport.SendTo(request, m_options.target);
    // A failed or short send is only logged; the scan goes on to listen for the full window.
    if (sent.result != static_cast<long>(ENET_PACKET_SIZE)) {
        m_events.OnLog(LogLevel::Shown, SendFailureText(sent));
    }
}

void DiscoveryScan::HandleDatagram(const PacketBytes& buffer, long length, ScanResult& result) {
    if (length > static_cast<long>(ENET_PACKET_SIZE)) {
        // What a 117-byte read of a longer datagram means: the same line a truncating receive
        // gives elsewhere.
        m_events.OnLog(LogLevel::Shown, ReceiveFailureText(-1, GetErrorText(EMSGSIZE)));
        return;
    }
    if (length < static_cast<long>(ENET_PACKET_SIZE)) {
        m_events.OnLog(LogLevel::Shown,
                       ReceiveFailureText(length,
                                          "Datagram shorter than 117 bytes, not a device reply"));
        return;
    }
    // The size checks come first, so only replies of full size count towards the limit. With
    // maxDevices 100, the 101st is counted in devicesNotKept but neither converted nor reported.
    if (result.devicesKept >= m_options.maxDevices) {
        ++result.devicesNotKept;
        return;
    }
    EnetPacket packet = FromBytes(buffer);
    // OnDeviceReply converts packet in place, so it must run before OnDevice, which gets the
    // received form.
    const std::string line = OnDeviceReply(packet);
    ++result.devicesKept;
    m_events.OnDevice(packet, line);
}

void DiscoveryScan::ReceiveOnce(Duration wait, PacketBytes& buffer, ScanResult& result) {
    const ReceiveOutcome got = m_transport.Receive(buffer, wait);
    switch (got.kind) {
        case ReceiveOutcome::Kind::Datagram:
            HandleDatagram(buffer, got.length, result);
            break;
        case ReceiveOutcome::Kind::TimedOut:
            break;
        case ReceiveOutcome::Kind::Failed:
            m_events.OnLog(LogLevel::Shown, ReceiveFailureText(-1, GetErrorText(got.error)));
            // Without a pause, an error that returns at once would repeat as fast as the loop can
            // turn and flood the log.
            m_clock.Sleep(m_options.errorPause, m_quit);
            break;
        case ReceiveOutcome::Kind::Cancelled:
            // A transport cancelled by its owner answers at once from now on; waiting out the
            // window would spin.
            m_quit.Cancel();
            break;
    }
}

void DiscoveryScan::Listen(TimePoint deadline, ScanResult& result) {
    PacketBytes buffer{};
    for (;;) {
        if (m_quit.IsCancelled()) return;
        const TimePoint now = m_clock.Now();
        if (now >= deadline) return;
        // maxWait caps each wait, so progress and cancellation get their turn even when nothing
        // arrives. Rounding up keeps a remainder below one tick from becoming a zero wait; the
        // last wait may pass the deadline by less than a tick.
        ReceiveOnce(std::min(m_options.maxWait, std::chrono::ceil<Duration>(deadline - now)),
                    buffer, result);
        const TimePoint after = m_clock.Now();
        m_events.OnProgress(after < deadline ? std::chrono::ceil<Duration>(deadline - after)
                                             : Duration{0},
                            result.devicesKept);
    }
}

ScanResult DiscoveryScan::RunDiscovery() {
    ScanResult result;
    if (!SetUp()) {
        result.status = -1;
        result.cancelled = m_quit.IsCancelled();
        return result;
    }
    SendRequest();

    // The window starts after the send, so time spent opening and sending does not shorten it.
    Listen(m_clock.Now() + m_options.window, result);
    if (result.devicesNotKept > 0) {
        m_events.OnLog(LogLevel::Shown,
                       Format("%zu further replies were not kept: the list holds at most %zu "
                              "devices",
                              result.devicesNotKept, m_options.maxDevices));
    }
    m_transport.Close();
    result.cancelled = m_quit.IsCancelled();
    return result;
}

}  // namespace quorvane
