// Fuzz target: the POSIX HTTP client's reply parser, fed the input in pieces whose
// sizes the first byte chooses, then told that the server closed the connection.
// The parser lives inside the client's source, so that source is compiled in here.
#include "../../platform/os/posix/http.cpp"

#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::HandleSeedFlag(argc, argv, [](auto seed) {
        seed(7, "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n1205");
        seed(
            3,
            "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n12\r\n2;x\r\n05\r\n0\r\nX: y\r\n\r\n");
        seed(1, "HTTP/1.0 200 OK\nServer: x\n\n1205\n");
        seed(5, "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nno!");
        seed(9, "HTTP/1.1 204 No Content\r\n\r\n");
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const std::size_t piece = data[0] % 16 + 1;
    os::ReplyParser parser(64);
    const char* p = reinterpret_cast<const char*>(data + 1);
    std::size_t left = size - 1;
    os::ReplyParser::State state = os::ReplyParser::State::more;
    while (left > 0 && state == os::ReplyParser::State::more) {
        const std::size_t n = std::min(piece, left);
        state = parser.feed(p, n);
        p += n;
        left -= n;
    }
    if (state == os::ReplyParser::State::more)
        state = parser.finish();
    fuzz::Require(parser.body().size() <= 64, "a body beyond the limit");
    if (state == os::ReplyParser::State::done)
        fuzz::Require(parser.status() >= 200 && parser.status() <= 999, "a finished reply without a status");
    else
        fuzz::Require(state != os::ReplyParser::State::failed || !parser.error().empty(),
                      "a failure without a reason");
    return 0;
}
