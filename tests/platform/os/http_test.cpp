// HTTP GET against a loopback server: status codes, bodies in every framing,
// the size cap, and timeouts that end within a bound of what the caller asked.
#include "os/ui.h"

#include "loopback_http_server.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using testsupport::HttpReply;
using testsupport::LoopbackHttpServer;

class Http : public testing::Test
{
protected:
    os::HttpRequest request(const std::string& path)
    {
        os::HttpRequest r;
        r.host = "127.0.0.1";
        r.port = server.port();
        r.path = path;
        r.userAgent = "Halvorik";
        r.connectTimeoutMs = 2000;
        r.readTimeoutMs = 2000;
        r.maxBodyBytes = 4096;
        return r;
    }

    static HttpReply reply(std::string body)
    {
        HttpReply r;
        r.body = std::move(body);
        return r;
    }

    LoopbackHttpServer server;
};

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

TEST_F(Http, AnswersWithStatusAndBody)
{
    server.route("/music/version/?file=halvorik", reply("1205"));
    // The path may come without its leading slash, as the update check writes it.
    const os::HttpResult r = os::systemHttpGet(request("music/version/?file=halvorik"));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "1205");

    ASSERT_EQ(server.requests().size(), 1u);
    const std::string head = server.requests()[0];
    EXPECT_EQ(head.rfind("GET /music/version/?file=halvorik HTTP/1.", 0), 0u) << head;
    EXPECT_NE(head.find("User-Agent: Halvorik"), std::string::npos) << head;
    EXPECT_NE(head.find("Host: 127.0.0.1"), std::string::npos) << head;
}

TEST_F(Http, AnErrorStatusStillBringsItsPage)
{
    const os::HttpResult r = os::systemHttpGet(request("/nothing/here"));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.status, 404);
    EXPECT_NE(r.body.find("<html>"), std::string::npos);
}

// Every way a body can be framed and sent arrives whole.
TEST_F(Http, BodiesArriveWholeInEveryFraming)
{
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += std::to_string(i) + ",";
    ASSERT_LT(text.size(), 4096u);
    struct Framing {
        const char* path;
        HttpReply reply;
    };
    HttpReply chunked = reply(text);
    chunked.chunked = true;
    chunked.chunkBytes = 100;
    HttpReply untilClose = reply(text);
    untilClose.omitLength = true;
    HttpReply trickle = reply(text); // a few bytes at a time, headers split anywhere
    trickle.chunked = true;
    trickle.pieceBytes = 5;
    trickle.pieceDelayMs = 0;
    HttpReply empty = reply("");
    const Framing framings[] = {{"/length", reply(text)},
                                {"/chunked", chunked},
                                {"/until-close", untilClose},
                                {"/trickle", trickle},
                                {"/empty", empty}};
    for (const Framing& f : framings) {
        SCOPED_TRACE(f.path);
        server.route(f.path, f.reply);
        const os::HttpResult r = os::systemHttpGet(request(f.path));
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.body, f.reply.body);
    }
}

TEST_F(Http, BodiesBeyondTheCapFail)
{
    HttpReply big = reply(std::string(5000, 'x'));
    HttpReply bigChunked = big;
    bigChunked.chunked = true;
    bigChunked.chunkBytes = 1000;
    HttpReply bigUntilClose = big;
    bigUntilClose.omitLength = true;
    server.route("/big", big);
    server.route("/big-chunked", bigChunked);
    server.route("/big-until-close", bigUntilClose);
    server.route("/exact", reply(std::string(4096, 'y')));
    for (const char* path : {"/big", "/big-chunked", "/big-until-close"}) {
        SCOPED_TRACE(path);
        const os::HttpResult r = os::systemHttpGet(request(path));
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.body.empty());
        EXPECT_NE(r.error.find("larger"), std::string::npos) << r.error;
    }
    const os::HttpResult exact = os::systemHttpGet(request("/exact"));
    ASSERT_TRUE(exact.ok) << exact.error;
    EXPECT_EQ(exact.body.size(), 4096u);
}

TEST_F(Http, AReplyCutShortFails)
{
    HttpReply cut = reply("1205 and then the server went away");
    cut.closeEarly = true;
    HttpReply cutChunked = cut;
    cutChunked.chunked = true;
    server.route("/cut", cut);
    server.route("/cut-chunked", cutChunked);
    // WinINet decodes chunks itself and, under wine, reports a chunked reply cut
    // short as complete; only the announced length can be checked there.
#if defined(_WIN32)
    for (const char* path : {"/cut"}) {
#else
    for (const char* path : {"/cut", "/cut-chunked"}) {
#endif
        SCOPED_TRACE(path);
        const os::HttpResult r = os::systemHttpGet(request(path));
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.error.empty());
    }
}

TEST_F(Http, ASilentServerTimesOutNearTheReadTimeout)
{
    HttpReply slow = reply("late");
    slow.delayBeforeReplyMs = 10000;
    server.route("/slow", slow);
    os::HttpRequest r = request("/slow");
    r.readTimeoutMs = 400;
    const auto start = Clock::now();
    const os::HttpResult result = os::systemHttpGet(r);
    const double elapsed = secondsSince(start);
    EXPECT_FALSE(result.ok);
#if !defined(_WIN32) // wine's WinINet reports its receive timeout as an aborted connection
    EXPECT_NE(result.error.find("timed out"), std::string::npos) << result.error;
#endif
    EXPECT_GE(elapsed, 0.3);
    EXPECT_LT(elapsed, 3.0);
}

TEST(HttpConnect, RefusedAndUnansweredConnectionsFailInTime)
{
    os::HttpRequest r;
    r.host = "127.0.0.1";
    r.port = testsupport::closedPort();
    r.path.clear(); // sent as "/"
    r.connectTimeoutMs = 400;
    r.readTimeoutMs = 400;
    auto start = Clock::now();
    os::HttpResult refused = os::systemHttpGet(r);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.status, 0);
    EXPECT_LT(secondsSince(start), 3.0);

    testsupport::UnansweredPort unanswered;
    r.port = unanswered.port();
    start = Clock::now();
    const os::HttpResult timedOut = os::systemHttpGet(r);
    EXPECT_FALSE(timedOut.ok);
    EXPECT_NE(timedOut.error.find("timed out"), std::string::npos) << timedOut.error;
    EXPECT_LT(secondsSince(start), 3.0);

    r.host = "";
    EXPECT_FALSE(os::systemHttpGet(r).ok);
}

} // namespace
