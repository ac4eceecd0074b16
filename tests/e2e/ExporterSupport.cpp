// SPDX-License-Identifier: MIT
#include "ExporterSupport.h"

#include <httplib.h>

#include <nlohmann/json.hpp>

namespace quorvane::e2e {

// Sends one request to a server on the loopback address, picks numbers out of the metrics text it
// returns, and builds the simulator's boards file. A body from HttpGet is what SampleValue
// searches. HEAD and POST go out as such, POST with the fixed body "x"; other method strings
// become a GET.
HttpReply HttpGet(int port, const std::string& path, const std::string& method,
                  const std::string& acceptEncoding) {
    httplib::Client client("127.0.0.1", port);
    // The body as it travelled: no decompression by the client.
    client.set_decompress(false);
    client.set_default_headers({{"Accept-Encoding", acceptEncoding}});
    client.set_connection_timeout(std::chrono::seconds(5));
    client.set_read_timeout(std::chrono::seconds(10));
    httplib::Result result = method == "HEAD"   ? client.Head(path.c_str())
                             : method == "POST" ? client.Post(path.c_str(), "x", "text/plain")
                                                : client.Get(path.c_str());
    HttpReply reply;
    if (!result) return reply;
    reply.status = result->status;
    reply.body = result->body;
    for (const auto& [name, value] : result->headers) reply.headers.emplace(name, value);
    return reply;
}

std::optional<double> SampleValue(const std::string& exposition, const std::string& selector) {
    const std::string start = selector + " ";
    // A match counts only at the start of a line: after a newline, or at offset 0 for the first
    // line.
    std::size_t at = exposition.rfind("\n" + start) != std::string::npos
                         ? exposition.find("\n" + start) + 1
                         : (exposition.rfind(start, 0) == 0 ? 0 : std::string::npos);
    if (at == std::string::npos) return std::nullopt;
    const std::size_t end = exposition.find('\n', at);
    // Without a closing newline end is npos, and substr stops at the end of the text. stod throws
    // if no number follows.
    return std::stod(exposition.substr(at + start.size(), end - at - start.size()));
}

std::string BoardsJson(const std::vector<SimBoardSpec>& boards) {
    nlohmann::json devices = nlohmann::json::array();
    for (const SimBoardSpec& b : boards) {
        // The serial takes the last two MAC bytes: 02-51-56-00-00-2A gives SN002A.
        devices.push_back({{"mac", b.mac},
                           {"serial_number", "SN" + b.mac.substr(12, 2) + b.mac.substr(15, 2)},
                           {"device_name", b.name},
                           {"ip_address", b.address},
                           {"subnet_mask", "255.255.255.0"}});
    }
    return nlohmann::json{{"devices", devices}}.dump();
}

}  // namespace quorvane::e2e
