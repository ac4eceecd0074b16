// SPDX-License-Identifier: MIT
// MetricsServer on the lab's loopback, in the test's own process: what it serves and refuses,
// and scrapes that run while texts are published, each served whole.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <set>
#include <thread>

#include "cli/MetricsServer.h"
#include "lab/LabCheck.h"

// Under ThreadSanitizer: Debian's cpp-httplib is a shared library built without it, so its
// own threads' accesses through memcpy and memcmp are seen without the synchronisation around
// them; this code's accesses are still checked.
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libcpp-httplib.so\n";
}

namespace quorvane::cli {
namespace {

using namespace std::chrono_literals;

// The port is read from the server, so Bind must have succeeded first: the tests bind to port 0
// and learn the real number only afterwards. The timeouts turn a server that does not answer into
// a failed request instead of a test that hangs.
httplib::Client ClientOf(const MetricsServer& server) {
    httplib::Client client("127.0.0.1", server.Port());
    client.set_connection_timeout(5s);
    client.set_read_timeout(10s);
    return client;
}

class MetricsServerLab : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so no socket is opened outside the
        // lab.
        if (!lab::InsidePrivateLab()) GTEST_SKIP() << "runs in the lab (tests/lab/lab-run)";
    }
    ListenAddress anyPort{0x7F000001u, 0};
};

TEST_F(MetricsServerLab, ServesTheLastTextAtMetricsOnlyAndGzippedToThoseWhoAsk) {
    MetricsServer server;
    ASSERT_FALSE(server.Bind(anyPort).has_value());
    server.Start();
    const std::string text(100000, 'x');  // long enough for the compression to show
    // Replaced before the first request, so a body equal to the second text shows that only the
    // latest one is served.
    server.Publish(std::make_shared<const std::string>("old 1\n"));
    server.Publish(std::make_shared<const std::string>(text));

    httplib::Client client = ClientOf(server);
    // Leaves bodies as they came over the wire; otherwise the client would unpack them and the
    // compressed size could not be measured.
    client.set_decompress(false);
    const auto plain = client.Get("/metrics", {{"Accept-Encoding", "identity"}});
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->status, 200);
    EXPECT_EQ(plain->body, text);
    EXPECT_EQ(plain->get_header_value("Content-Type"), METRICS_CONTENT_TYPE);
    EXPECT_FALSE(plain->has_header("Content-Encoding"));

    // br stands first with the default weight of 1 and gzip has only 0.8, yet gzip is the expected
    // answer.
    const auto packed = client.Get("/metrics", {{"Accept-Encoding", "br, gzip;q=0.8"}});
    ASSERT_TRUE(packed);
    EXPECT_EQ(packed->get_header_value("Content-Encoding"), "gzip");
    // The 100000 equal letters have to shrink to fewer than 10000 bytes.
    EXPECT_LT(packed->body.size(), text.size() / 10);
    httplib::Client unpacking = ClientOf(server);  // decompresses, as a Prometheus server does
    const auto unpacked = unpacking.Get("/metrics", {{"Accept-Encoding", "gzip"}});
    ASSERT_TRUE(unpacked);
    EXPECT_EQ(unpacked->body, text);
    // In HTTP a weight of 0 means "not acceptable", so finding the word gzip in the header is not
    // enough to compress.
    const auto refused = client.Get("/metrics", {{"Accept-Encoding", "gzip;q=0"}});
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->has_header("Content-Encoding"));

    const auto head = client.Head("/metrics");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    EXPECT_TRUE(head->body.empty());
    // The near misses "/metrics/" and "/metric" show that the path is matched exactly, not by
    // prefix or with a trailing slash dropped.
    for (const char* path : {"/", "/metrics/", "/metric", "/api/v1/query"}) {
        const auto other = client.Get(path);
        ASSERT_TRUE(other) << path;
        EXPECT_EQ(other->status, 404) << path;
    }
    const auto post = client.Post("/metrics", "x", "text/plain");
    ASSERT_TRUE(post);
    EXPECT_EQ(post->status, 405);
    EXPECT_EQ(post->get_header_value("Allow"), "GET, HEAD");
    server.Stop();
}

TEST_F(MetricsServerLab, APortInUseIsRefusedWithTheAddressAndTheSystemsReason) {
    MetricsServer first;
    ASSERT_FALSE(first.Bind(anyPort).has_value());
    first.Start();
    MetricsServer second;
    // The first server is still running and holds this port until the end of the test, so the
    // second Bind has to fail.
    const ListenAddress taken{0x7F000001u, static_cast<std::uint16_t>(first.Port())};
    const auto error = second.Bind(taken);
    ASSERT_TRUE(error.has_value()) << "a second server on the port of a running one";
    EXPECT_NE(error->find(taken.Text()), std::string::npos) << *error;
    EXPECT_NE(error->find("in use"), std::string::npos) << *error;
}

TEST_F(MetricsServerLab, ScrapesWhilePublishingEachGetOneWholeText) {
    MetricsServer server;
    ASSERT_FALSE(server.Bind(anyPort).has_value());
    server.Start();
    // Texts of different lengths, each of one repeated letter: a torn one would mix them.
    const auto textOf = [](int n) {
        // Lengths run from 1000 to 31000 in steps of 5000, and the letter changes with every n: n
        // = 8 gives 6000 times 'i'.
        return std::string(static_cast<std::size_t>(1000 + (n % 7) * 5000),
                           static_cast<char>('a' + n % 26));
    };
    // Published before a scraper starts, because a scrape with an empty body is counted as torn
    // below.
    server.Publish(std::make_shared<const std::string>(textOf(0)));
    std::atomic<bool> done{false};
    std::thread publisher([&] {
        for (int n = 1; !done.load(); ++n) {
            server.Publish(std::make_shared<const std::string>(textOf(n)));
            std::this_thread::sleep_for(1ms);
        }
    });
    std::atomic<int> whole{0}, torn{0};
    std::vector<std::thread> scrapers;
    for (int i = 0; i < 8; ++i) {
        // i is captured by value because the loop goes on changing it while the threads run; the
        // counters and the server are shared by reference.
        scrapers.emplace_back([&, i] {
            httplib::Client client = ClientOf(server);
            for (int k = 0; k < 25; ++k) {
                const auto got =
                    client.Get("/metrics", {{"Accept-Encoding", i % 2 ? "gzip" : "identity"}});
                // This must come before the check below, since front() on an empty string is
                // undefined. A failed request counts as torn too.
                if (!got || got->body.empty()) {
                    ++torn;
                    continue;
                }
                const std::string& body = got->body;
                // The first condition finds a mix of two texts, the second a text cut short: 6000
                // bytes leave no remainder after taking off 1000, while 5999 leave 4999.
                const bool one = body.find_first_not_of(body.front()) == std::string::npos &&
                                 (body.size() - 1000) % 5000 == 0;
                ++(one ? whole : torn);
            }
        });
    }
    // The scrapers are joined before the publisher is told to stop, so publishing goes on during
    // every scrape.
    for (std::thread& t : scrapers) t.join();
    done = true;
    publisher.join();
    // Eight scrapers with 25 requests each.
    EXPECT_EQ(whole.load(), 200);
    EXPECT_EQ(torn.load(), 0);
}

TEST_F(MetricsServerLab, ARendererMakesTheTextOfEachScrape) {
    MetricsServer server;
    std::atomic<int> calls{0};
    // Set before Start, so the first request already finds it. The counter is atomic because the
    // renderer may run on a thread of the server while the test's own thread waits.
    server.RenderEachScrape([&calls] { return "calls " + std::to_string(++calls) + "\n"; });
    ASSERT_FALSE(server.Bind(anyPort).has_value());
    server.Start();
    httplib::Client client = ClientOf(server);
    // The number rises by exactly one per request, so the renderer runs once for each scrape and
    // its text is not kept for the next.
    EXPECT_EQ(client.Get("/metrics")->body, "calls 1\n");
    EXPECT_EQ(client.Get("/metrics")->body, "calls 2\n");
}

}  // namespace
}  // namespace quorvane::cli
