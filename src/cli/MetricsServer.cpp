// SPDX-License-Identifier: MIT
#include "cli/MetricsServer.h"

#include <httplib.h>
#include <sys/socket.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>

#include "core/network/ErrorText.h"

namespace quorvane::cli {

namespace {

constexpr const char* METRICS_PATH = "/metrics";

// Connections the kernel holds for the listening thread; the library's own backlog of 5 drops
// the connections of a crowd of scrapers, which then retry only after a second.
constexpr int LISTEN_BACKLOG = 512;

// The text gzipped at the fastest level: exposition text shrinks about tenfold even so, and a
// scan makes it once for every scrape that asks for it. Nothing when zlib fails.
std::shared_ptr<const std::string> Gzipped(const std::string& text) {
    z_stream stream{};
    // 15 + 16: a gzip header and trailer around the deflate stream.
    if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        return nullptr;
    }
    // Grown as it fills rather than sized for the worst case, which is the whole text again.
    std::string out;
    out.reserve(text.size() / 8 + 1024);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    int done = Z_OK;
    while (done == Z_OK) {
        char chunk[64 * 1024];
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof chunk;
        done = deflate(&stream, Z_FINISH);
        out.append(chunk, sizeof chunk - stream.avail_out);
    }
    deflateEnd(&stream);
    if (done != Z_STREAM_END) return nullptr;
    out.shrink_to_fit();
    return std::make_shared<const std::string>(std::move(out));
}

// Whether the request's Accept-Encoding names gzip (without q=0, which refuses it).
bool AcceptsGzip(const httplib::Request& request) {
    const std::string accepted = request.get_header_value("Accept-Encoding");
    const std::size_t at = accepted.find("gzip");
    if (at == std::string::npos) return false;
    const std::size_t end = accepted.find(',', at);
    const std::string item = accepted.substr(at, end == std::string::npos ? end : end - at);
    return item.find("q=0") == std::string::npos || item.find("q=0.") != std::string::npos;
}

}  // namespace

MetricsServer::MetricsServer() : MetricsServer(Options{}) {}

MetricsServer::MetricsServer(Options options)
    : m_options(options),
      m_server(std::make_unique<httplib::Server>()),
      m_snapshot{std::make_shared<const std::string>(), nullptr} {
    httplib::Server& server = *m_server;
    const std::size_t threads = std::max<std::size_t>(m_options.threads, 1);
    server.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    // The library's default also sets SO_REUSEPORT, with which a second exporter could bind the
    // port of a running one and take half of its scrapes; SO_REUSEADDR alone still allows a
    // quick restart over connections left in TIME_WAIT. The socket is kept to widen its backlog.
    server.set_socket_options([this](int socket) {
        const int yes = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        m_listenSocket = socket;
    });
    server.set_read_timeout(m_options.readTimeout);
    server.set_write_timeout(m_options.writeTimeout);
    server.set_keep_alive_timeout(std::max<time_t>(
        1, std::chrono::duration_cast<std::chrono::seconds>(m_options.readTimeout).count()));
    server.set_payload_max_length(64 * 1024);
    server.set_pre_routing_handler(
        [](const httplib::Request& request, httplib::Response& response) {
            if (request.path != METRICS_PATH) {
                response.status = 404;
                response.set_content("Not found: the metrics are at /metrics\n", "text/plain");
                return httplib::Server::HandlerResponse::Handled;
            }
            if (request.method != "GET" && request.method != "HEAD") {
                response.status = 405;
                response.set_header("Allow", "GET, HEAD");
                response.set_content("Only GET and HEAD\n", "text/plain");
                return httplib::Server::HandlerResponse::Handled;
            }
            return httplib::Server::HandlerResponse::Unhandled;
        });
    server.Get(METRICS_PATH, [this](const httplib::Request& request, httplib::Response& response) {
        // The text is shared with the request until it is written; a Publish meanwhile does
        // not touch it.
        const Snapshot snapshot =
            m_render ? Snapshot{std::make_shared<const std::string>(m_render()), nullptr}
                     : Current();
        std::shared_ptr<const std::string> text = snapshot.text;
        if (snapshot.gzip && AcceptsGzip(request)) {
            text = snapshot.gzip;
            response.set_header("Content-Encoding", "gzip");
        }
        response.set_header("Vary", "Accept-Encoding");
        response.set_content_provider(
            text->size(), METRICS_CONTENT_TYPE,
            [text](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                return sink.write(text->data() + offset, std::min(length, text->size() - offset));
            });
    });
}

MetricsServer::~MetricsServer() { Stop(); }

std::optional<std::string> MetricsServer::Bind(const ListenAddress& at) {
    const std::string host = AddressToText(at.address);
    errno = 0;
    if (at.port == 0) {
        m_port = std::max(0, m_server->bind_to_any_port(host));
    } else if (m_server->bind_to_port(host, at.port)) {
        m_port = at.port;
    }
    if (m_port != 0) {
        // listen again on a listening socket only changes its backlog.
        if (m_listenSocket >= 0) ::listen(m_listenSocket, LISTEN_BACKLOG);
        return std::nullopt;
    }
    const int error = errno;
    return "cannot listen on " + at.Text() + ": " +
           (error != 0 ? GetErrorText(error) : std::string("the address cannot be bound"));
}

void MetricsServer::Start() {
    if (m_thread.joinable() || m_port == 0) return;
    m_thread = std::thread([this] {
        m_server->listen_after_bind();
        m_ended.store(true);
    });
}

void MetricsServer::Stop() {
    if (!m_thread.joinable()) return;
    // A stop before the thread has started listening would be missed, and the join would wait
    // for ever.
    while (!m_server->is_running() && !m_ended.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    m_server->stop();
    m_thread.join();
}

void MetricsServer::Publish(std::shared_ptr<const std::string> text) {
    if (!text) text = std::make_shared<const std::string>();
    // Compressed here, on the publisher's thread, so that no scrape spends its time on it.
    Snapshot snapshot{text, Gzipped(*text)};
    std::lock_guard<std::mutex> lock(m_mutex);
    m_snapshot = std::move(snapshot);
}

void MetricsServer::RenderEachScrape(std::function<std::string()> render) {
    m_render = std::move(render);
}

MetricsServer::Snapshot MetricsServer::Current() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_snapshot;
}

}  // namespace quorvane::cli
