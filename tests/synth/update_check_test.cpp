// The update check against a loopback HTTP server: the request, every kind of reply
// and what the user is told, timeouts, and the one address it may open.
#include "files_fixture.h"

#include "loopback_http_server.h"
#include "scripted_ui.h"
#include "synth/menu_commands.h"
#include "synth/update_check.h"

#include <chrono>

namespace synthfiles {
namespace {

namespace update = synth::update;
using testsupport::HttpReply;
using testsupport::LoopbackHttpServer;
using testsupport::ScriptedUi;
using testsupport::UiCall;

constexpr const char* kTarget = "/music/version/?file=halvorik";

// Builds a reply with only the status line and body set. Chunking, chunk size and reply delay keep
// their defaults, and the Replies and NoAnswerInTime tests change them on the returned copy.
HttpReply Reply(int status, const char* reason, std::string body)
{
    HttpReply reply;
    reply.status = status;
    reply.reason = reason;
    reply.body = std::move(body);
    return reply;
}

// The one error text expected whenever the server can't be reached or doesn't send a plain version
// number. That covers non-200 plain text, an empty or oversized body, bad digits and every timeout
// case.
std::string ContactError()
{
    return std::string("An error occurred while contacting ") + update::MakerDomain() + ".";
}

// The running version is shown as 1.2.4, which is why a "1204" reply counts as up to date. The
// offered version is passed already dotted, so "1205" must appear as "1.2.5".
std::string NewVersionQuestion(const std::string& version)
{
    return "A new version of Halvorik is available.\n\n\tYour version: \t1.2.4\n\tNew version: \t" + version +
           "\n\nDo you want to go to " + update::MakerDomain() + " to get the new version?";
}

// Goes through the plugin's menu command rather than calling CheckForUpdate directly. This also
// checks the outgoing request fields and that the box is owned by WindowedEditor::window, whereas
// the other tests pass nullptr.
TEST(UpdateCheck, AsksTheServerThroughTheMenu)
{
    TempFolder folder;
    auto plug = MakePlug(folder, true);
    LoopbackHttpServer server;
    server.route(kTarget, Reply(200, "OK", "1204\n"));
    ScriptedUi ui;
    // Only the connection is redirected to the loopback port. The request itself must still name
    // the real host and port 80, as asserted below.
    ui.routeHttpTo("127.0.0.1", server.port());
    plug->DoMenuCommand(synth::kMenuCheckForUpdate);

    const auto requests = ui.calls(UiCall::Kind::httpGet);
    ASSERT_EQ(requests.size(), 1u);
    const os::HttpRequest& asked = requests[0].request;
    EXPECT_EQ(asked.host, update::ServerHost());
    EXPECT_EQ(asked.port, 80);
    EXPECT_EQ(asked.path, kTarget);
    EXPECT_EQ(asked.userAgent, "Halvorik");
    // These limits are upper bounds: the check may use tighter timeouts or a smaller body cap, but
    // never looser ones.
    EXPECT_LE(asked.connectTimeoutMs, 5000);
    EXPECT_LE(asked.readTimeoutMs, 5000);
    EXPECT_LE(asked.maxBodyBytes, 64u * 1024);
    ASSERT_EQ(server.requests().size(), 1u);
    // rfind from position 0 is a prefix test: the raw request must begin with "GET", the target
    // and "HTTP/1.", with any minor version after it.
    EXPECT_EQ(server.requests()[0].rfind(std::string("GET ") + kTarget + " HTTP/1.", 0), 0u);

    const auto boxes = ui.calls(UiCall::Kind::messageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Your version is up to date.");
    EXPECT_EQ(boxes[0].caption, "Check Online for Update");
    EXPECT_EQ(boxes[0].type, os::kMbOk | os::kMbIconInformation);
    EXPECT_EQ(boxes[0].owner, &WindowedEditor::window);

    // The build settings make sense together.
    EXPECT_NE(std::string(update::ServerHost()).find(update::MakerDomain()), std::string::npos);
    // The download page sits on the same host the version is fetched from, and it is the only
    // address a "yes" answer may open.
    EXPECT_EQ(update::DownloadUrl(), std::string("http://") + update::ServerHost() + "/music/vst.html");
}

// One server reply and all that follows from it. answer is 0 when no question is expected, and
// opens says whether the download page must be opened.
struct ReplyCase {
    const char* what;
    HttpReply reply;
    int answer; // to the new-version question
    int result;
    std::string text;
    unsigned type;
    bool opens;
};

// Version rules traced by the cases. "999" is older than 1204, and surrounding spaces and CRLF are
// accepted. Inner text, a sign and eleven digits are bad replies. An HTML body is an error page
// even with status 200, while a non-200 status with plain text counts as no reply.
TEST(UpdateCheck, Replies)
{
    const unsigned kError = os::kMbOk | os::kMbIconError;
    // The same "1205" body sent with chunked encoding in one-byte pieces. The expected question
    // still shows 1.2.5, so the pieces must be joined before the digits are read.
    HttpReply chunked = Reply(200, "OK", "1205");
    chunked.chunked = true;
    chunked.chunkBytes = 1;
    const std::vector<ReplyCase> cases = {
        {"same version", Reply(200, "OK", "1204"), 0, update::kAnswered, "Your version is up to date.",
         os::kMbOk | os::kMbIconInformation, false},
        {"older version", Reply(200, "OK", "999\r\n"), 0, update::kAnswered, "Your version is up to date.",
         os::kMbOk | os::kMbIconInformation, false},
        {"newer, yes", Reply(200, "OK", "1205\r\n"), os::kIdYes, update::kAnswered,
         NewVersionQuestion("1.2.5"), os::kMbYesNo, true},
        {"newer, no", Reply(200, "OK", "1210"), os::kIdNo, update::kAnswered, NewVersionQuestion("1.2.10"),
         os::kMbYesNo, false},
        {"newer minor", Reply(200, "OK", " 1300 "), os::kIdYes, update::kAnswered,
         NewVersionQuestion("1.3.0"), os::kMbYesNo, true},
        {"newer major", Reply(200, "OK", "2000"), os::kIdYes, update::kAnswered, NewVersionQuestion("2.0.0"),
         os::kMbYesNo, true},
        {"in chunks", chunked, os::kIdNo, update::kAnswered, NewVersionQuestion("1.2.5"), os::kMbYesNo,
         false},
        {"HTML page", Reply(200, "OK", "<html><body>Welcome</body></html>"), 0, update::kErrorPage,
         std::string("Invalid call to ") + update::MakerDomain() + ".", kError, false},
        {"404 page", Reply(404, "Not Found", "<html>gone</html>"), 0, update::kErrorPage,
         std::string("Invalid call to ") + update::MakerDomain() + ".", kError, false},
        {"404 text", Reply(404, "Not Found", "9999"), 0, update::kNoReply, ContactError(), kError, false},
        {"500 text", Reply(500, "Server Error", "1300"), 0, update::kNoReply, ContactError(), kError, false},
        {"empty", Reply(200, "OK", ""), 0, update::kNoReply, ContactError(), kError, false},
        {"letters", Reply(200, "OK", "latest"), 0, update::kBadReply, ContactError(), kError, false},
        {"digits and more", Reply(200, "OK", "1300 beta"), 0, update::kBadReply, ContactError(), kError,
         false},
        {"signed", Reply(200, "OK", "+1300"), 0, update::kBadReply, ContactError(), kError, false},
        {"too many digits", Reply(200, "OK", "99999999999"), 0, update::kBadReply, ContactError(), kError,
         false},
        {"oversized", Reply(200, "OK", std::string(40000, '1')), 0, update::kNoReply, ContactError(), kError,
         false},
    };
    // One server serves every case, with its route replaced each time. A fresh ScriptedUi per case
    // keeps recorded calls and queued answers from leaking into the next case.
    LoopbackHttpServer server;
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(c.what);
        server.route(kTarget, c.reply);
        ScriptedUi ui;
        ui.routeHttpTo("127.0.0.1", server.port());
        // An answer is queued only for cases that expect the yes/no question; 0 means nothing is
        // scripted.
        if (c.answer != 0)
            ui.answerMessageBox(c.answer);
        EXPECT_EQ(update::CheckForUpdate(nullptr), c.result);
        const auto boxes = ui.calls(UiCall::Kind::messageBox);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.text);
        EXPECT_EQ(boxes[0].type, c.type);
        // The caption follows from the box type, since only the new-version question uses
        // kMbYesNo.
        EXPECT_EQ(boxes[0].caption,
                  c.type == os::kMbYesNo ? "New Version of Halvorik Detected" : "Check Online for Update");
        const auto urls = ui.calls(UiCall::Kind::openUrl);
        // An assert rather than an expect, so urls[0] is read only when exactly one URL was
        // opened.
        ASSERT_EQ(urls.size(), c.opens ? 1u : 0u);
        if (c.opens) {
            EXPECT_EQ(urls[0].url, update::DownloadUrl());
        }
    }
}

// Three ways of getting no answer: a port that never replies, a server that waits 3000 ms before
// replying, and the port from closedPort. With 300 ms limits, each must end in kNoReply with
// nothing opened.
TEST(UpdateCheck, NoAnswerInTime)
{
    update::Limits quick;
    quick.connectTimeoutMs = 300;
    quick.readTimeoutMs = 300;
    testsupport::UnansweredPort silent;
    LoopbackHttpServer slow;
    HttpReply late = Reply(200, "OK", "1300");
    late.delayBeforeReplyMs = 3000;
    slow.route(kTarget, late);
    const int refused = testsupport::closedPort();
    for (const int port : {silent.port(), slow.port(), refused}) {
        SCOPED_TRACE(port);
        ScriptedUi ui;
        ui.routeHttpTo("127.0.0.1", port);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(update::CheckForUpdate(nullptr, quick), update::kNoReply);
        // 2900 ms is below the 3000 ms delay, so passing shows the read limit cut the slow server
        // off before its late reply came.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2900));
        const auto boxes = ui.calls(UiCall::Kind::messageBox);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, ContactError());
        EXPECT_TRUE(ui.calls(UiCall::Kind::openUrl).empty());
    }
}

// VersionDigits trims tabs, spaces and CRLF around the digits but rejects inner spaces, signs and
// blank text. VersionText reads the first digit, then the second, then the remaining digits as a
// number, so "1210" gives 1.2.10 and "2000" gives 2.0.0. Fewer than four digits is rejected.
TEST(UpdateCheck, VersionTexts)
{
    EXPECT_EQ(update::VersionDigits("\t1205\r\n"), "1205");
    EXPECT_EQ(update::VersionDigits("12 05"), std::nullopt);
    EXPECT_EQ(update::VersionDigits(""), std::nullopt);
    EXPECT_EQ(update::VersionDigits("\r\n"), std::nullopt);
    EXPECT_EQ(update::VersionDigits("-1205"), std::nullopt);
    EXPECT_EQ(update::VersionText("1205"), "1.2.5");
    EXPECT_EQ(update::VersionText("1210"), "1.2.10");
    EXPECT_EQ(update::VersionText("2000"), "2.0.0");
    EXPECT_EQ(update::VersionText("12"), std::nullopt);
}

} // namespace
} // namespace synthfiles
