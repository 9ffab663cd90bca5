// HTTP GET over plain sockets: non-blocking connect bounded by poll, an
// HTTP/1.1 request with "Connection: close", and a reply parser that handles
// Content-Length, chunked bodies and replies that end when the server closes.
#include "os/ui.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>

namespace os {

namespace {

// Caps how much unparsed data may sit in pending_ while the blank line that ends the headers has
// not arrived; it also limits each trailer line. The check only fires once the buffer is over the
// cap, so a head of exactly 64 KiB still waits for more.
constexpr std::size_t kMaxHeaderBytes = 64 * 1024;
// Limit for a chunk-size line and for the line ending each chunk's data, checked by takeLine while
// no LF has arrived.
constexpr std::size_t kMaxChunkLineBytes = 1024;

// Folds only ASCII letters. It matches a prefix, so callers that need whole-word equality also
// compare sizes first, as with the header names.
bool startsWithIgnoreCase(std::string_view s, std::string_view prefix)
{
    if (s.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char a = s[i];
        char b = prefix[i];
        if (a >= 'A' && a <= 'Z')
            a = static_cast<char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z')
            b = static_cast<char>(b - 'A' + 'a');
        if (a != b)
            return false;
    }
    return true;
}

// Leading spaces and tabs go, and trailing spaces, tabs and CR. Lines split at LF therefore lose
// their CR here.
std::string_view trimSpaces(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Reads the reply as the bytes arrive, in pieces of any size.
class ReplyParser
{
public:
    // more asks for further bytes. done and failed are final: advance loops only while state_ is
    // more, and finish returns them unchanged.
    enum class State { more, done, failed };

    // maxBody_ is checked against a Content-Length before any body arrives, against each chunk
    // size, and against every appended piece.
    explicit ReplyParser(std::size_t maxBody) : maxBody_(maxBody) {}

    // Whatever cannot be consumed yet, such as half a line or an incomplete head, stays in
    // pending_ for the next call. Bytes fed after done are stored but never parsed.
    State feed(const char* data, std::size_t size)
    {
        pending_.append(data, size);
        return advance();
    }

    // The server closed the connection.
    State finish()
    {
        if (state_ != State::more)
            return state_;
        // With neither Content-Length nor chunked coding, the close is the end of the body.
        if (phase_ == Phase::body && mode_ == Mode::untilClose)
            return state_ = State::done;
        // After the zero-size chunk, a close in the middle of the trailer still counts as a
        // complete reply.
        if (phase_ == Phase::chunkTrailer)
            return state_ = State::done;
        // status_ is set only by a final status line. A close that follows only a 1xx interim
        // reply, with nothing else buffered, therefore reports that no reply came.
        return fail(phase_ == Phase::headers && pending_.empty() && status_ == 0
                        ? "the server closed the connection without a reply"
                        : "the server closed the connection before the end of the reply");
    }

    int status() const { return status_; }
    // Non-const so the caller can move the body out.
    std::string& body() { return body_; }
    const std::string& error() const { return error_; }

private:
    // Chunked bodies cycle chunkSize, chunkData, chunkDataEnd and back to chunkSize, until a zero
    // size leads to chunkTrailer.
    enum class Phase { headers, body, chunkSize, chunkData, chunkDataEnd, chunkTrailer };
    // How the end of the body is found. untilClose is the default, and parseHeaders sets the mode
    // before leaving the headers phase.
    enum class Mode { length, chunked, untilClose };

    // Returns the new state so callers can write "return fail(...)".
    State fail(std::string why)
    {
        error_ = std::move(why);
        return state_ = State::failed;
    }

    // In untilClose mode this is the only place that enforces maxBody_. On failure state_ is
    // already failed, so callers just return it.
    bool addBody(std::string_view bytes)
    {
        if (body_.size() + bytes.size() > maxBody_) {
            fail("the reply is larger than " + std::to_string(maxBody_) + " bytes");
            return false;
        }
        body_.append(bytes);
        return true;
    }

    // One line (without its CR LF) from pending_, or nothing yet.
    std::optional<std::string> takeLine(std::size_t limit)
    {
        const auto lf = pending_.find('\n');
        if (lf == std::string::npos) {
            if (pending_.size() > limit)
                fail("a line of the reply is too long");
            return std::nullopt;
        }
        std::string line = pending_.substr(0, lf);
        pending_.erase(0, lf + 1);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        return line;
    }

    State parseHeaders()
    {
        // The head ends at whichever comes first, CR LF CR LF or LF LF. For example, "HTTP/1.1 200
        // OK\r\n\r\n" ends at 15, and 4 bytes are skipped.
        auto end = pending_.find("\r\n\r\n");
        std::size_t skip = 4;
        if (const auto lf = pending_.find("\n\n");
            lf != std::string::npos && (end == std::string::npos || lf < end)) {
            end = lf;
            skip = 2;
        }
        if (end == std::string::npos) {
            if (pending_.size() > kMaxHeaderBytes)
                return fail("the reply's headers are too large");
            return State::more;
        }
        const std::string head = pending_.substr(0, end);
        pending_.erase(0, end + skip);

        // The status line runs to the first LF, and the header lines follow it.
        std::string_view rest = head;
        const auto lineEnd = rest.find('\n');
        const std::string_view statusLine = trimSpaces(rest.substr(0, lineEnd));
        rest = lineEnd == std::string_view::npos ? std::string_view() : rest.substr(lineEnd + 1);
        // "HTTP/1.1 200 OK"
        if (!startsWithIgnoreCase(statusLine, "HTTP/") || statusLine.size() < 12)
            return fail("the reply is not HTTP");
        // The code is the three digits after the first space. In "HTTP/1.1 200 OK" the space is at
        // 8, the digits at 9 to 11, and index 12 must be a space or the end, which rules out
        // "2000".
        const auto space = statusLine.find(' ');
        if (space == std::string_view::npos || space + 4 > statusLine.size())
            return fail("the reply's status line is malformed");
        int code = 0;
        for (std::size_t i = space + 1; i < space + 4; ++i) {
            const char c = statusLine[i];
            if (c < '0' || c > '9')
                return fail("the reply's status line is malformed");
            code = code * 10 + (c - '0');
        }
        if (space + 4 < statusLine.size() && statusLine[space + 4] != ' ')
            return fail("the reply's status line is malformed");
        if (code < 100)
            return fail("the reply's status code is invalid");
        // The interim head has already been erased from pending_. advance sees pending_ shrink and
        // parses the next head.
        if (code >= 100 && code < 200) // an interim reply: the real one follows
            return State::more;
        status_ = code;

        // Lines without a colon are skipped. A repeated Transfer-Encoding header is overwritten by
        // the later one.
        bool chunked = false;
        std::optional<std::size_t> length;
        while (!rest.empty()) {
            const auto nl = rest.find('\n');
            const std::string_view line = trimSpaces(rest.substr(0, nl));
            rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
            const auto colon = line.find(':');
            if (colon == std::string_view::npos)
                continue;
            const std::string_view name = trimSpaces(line.substr(0, colon));
            const std::string_view value = trimSpaces(line.substr(colon + 1));
            if (name.size() == 17 && startsWithIgnoreCase(name, "transfer-encoding")) {
                const auto last = value.rfind(',');
                // Only the last coding in the list counts. "gzip, chunked" is chunked, while
                // "chunked, gzip" is read until close.
                const std::string_view coding =
                    trimSpaces(last == std::string_view::npos ? value : value.substr(last + 1));
                chunked = coding.size() == 7 && startsWithIgnoreCase(coding, "chunked");
            } else if (name.size() == 14 && startsWithIgnoreCase(name, "content-length")) {
                // At most 18 digits, so n * 10 cannot overflow a 64-bit size_t (10^18 < 1.8 *
                // 10^19). Signs, spaces and lists such as "5, 5" fail as non-digits.
                if (value.empty() || value.size() > 18)
                    return fail("the reply's Content-Length is invalid");
                std::size_t n = 0;
                for (char c : value) {
                    if (c < '0' || c > '9')
                        return fail("the reply's Content-Length is invalid");
                    n = n * 10 + static_cast<std::size_t>(c - '0');
                }
                // A repeated Content-Length must have the same value.
                if (length && *length != n)
                    return fail("the reply's Content-Length is invalid");
                length = n;
            }
        }
        // 204 and 304 end at the head, whatever length the headers announce.
        if (code == 204 || code == 304)
            return state_ = State::done;
        // Chunked coding takes priority over any Content-Length.
        if (chunked) {
            mode_ = Mode::chunked;
            phase_ = Phase::chunkSize;
        } else if (length) {
            // An announced body over the limit fails before any of it is read.
            if (*length > maxBody_)
                return fail("the reply is larger than " + std::to_string(maxBody_) + " bytes");
            mode_ = Mode::length;
            remaining_ = *length;
            phase_ = Phase::body;
            body_.reserve(*length);
        } else {
            mode_ = Mode::untilClose;
            phase_ = Phase::body;
        }
        return State::more;
    }

    State advance()
    {
        // Each case either moves to another phase and loops, or returns once the buffered input is
        // used up.
        while (state_ == State::more) {
            switch (phase_) {
            case Phase::headers: {
                // If parseHeaders consumed an interim head, pending_ shrinks and the loop parses
                // again. If nothing was taken, the full head has not arrived.
                const std::size_t before = pending_.size();
                if (parseHeaders() != State::more || state_ != State::more)
                    return state_;
                if (phase_ == Phase::headers && pending_.size() == before)
                    return State::more; // waiting for the rest of the headers
                break;
            }
            case Phase::body:
                if (mode_ == Mode::untilClose) {
                    // In untilClose mode all buffered bytes are body.
                    if (!addBody(pending_))
                        return state_;
                    pending_.clear();
                    return State::more;
                } else {
                    // Bytes beyond the announced length stay in pending_ and are ignored. A
                    // Content-Length of 0 gives n = 0 and ends at once with an empty body.
                    const std::size_t n = std::min(remaining_, pending_.size());
                    if (!addBody(std::string_view(pending_).substr(0, n)))
                        return state_;
                    pending_.erase(0, n);
                    remaining_ -= n;
                    if (remaining_ == 0)
                        return state_ = State::done;
                    return State::more;
                }
            case Phase::chunkSize: {
                auto line = takeLine(kMaxChunkLineBytes);
                // No line means either that more bytes are needed or that takeLine just failed;
                // state_ tells which.
                if (!line)
                    return state_;
                // Chunk extensions after ';' are dropped. At most 15 hex digits keeps n * 16
                // within 60 bits.
                std::string_view hex = trimSpaces(std::string_view(*line).substr(0, line->find(';')));
                if (hex.empty() || hex.size() > 15)
                    return fail("the reply's chunk size is invalid");
                std::size_t n = 0;
                for (char c : hex) {
                    int d;
                    if (c >= '0' && c <= '9')
                        d = c - '0';
                    else if (c >= 'a' && c <= 'f')
                        d = c - 'a' + 10;
                    else if (c >= 'A' && c <= 'F')
                        d = c - 'A' + 10;
                    else
                        return fail("the reply's chunk size is invalid");
                    n = n * 16 + static_cast<std::size_t>(d);
                }
                // The zero-size chunk ends the data; any trailer lines follow.
                if (n == 0) {
                    phase_ = Phase::chunkTrailer;
                } else {
                    // Written as a subtraction so it cannot overflow. addBody keeps body_.size()
                    // at or below maxBody_.
                    if (n > maxBody_ - body_.size())
                        return fail("the reply is larger than " + std::to_string(maxBody_) + " bytes");
                    remaining_ = n;
                    phase_ = Phase::chunkData;
                }
                break;
            }
            case Phase::chunkData: {
                const std::size_t n = std::min(remaining_, pending_.size());
                if (!addBody(std::string_view(pending_).substr(0, n)))
                    return state_;
                pending_.erase(0, n);
                remaining_ -= n;
                if (remaining_ > 0)
                    return State::more;
                phase_ = Phase::chunkDataEnd;
                break;
            }
            case Phase::chunkDataEnd: {
                auto line = takeLine(kMaxChunkLineBytes);
                if (!line)
                    return state_;
                // takeLine has stripped the CR, so the line after the chunk data must be empty.
                if (!line->empty())
                    return fail("the reply's chunk is malformed");
                phase_ = Phase::chunkSize;
                break;
            }
            case Phase::chunkTrailer: {
                // Trailer lines are read and discarded until the empty line that ends the reply.
                auto line = takeLine(kMaxHeaderBytes);
                if (!line)
                    return state_;
                if (line->empty())
                    return state_ = State::done;
                break;
            }
            }
        }
        return state_;
    }

    std::size_t maxBody_;
    State state_ = State::more;
    Phase phase_ = Phase::headers;
    Mode mode_ = Mode::untilClose;
    // Bytes still expected in the Content-Length body or in the current chunk.
    std::size_t remaining_ = 0;
    // Stays 0 until a final, non-1xx status line has been parsed.
    int status_ = 0;
    // Received bytes not yet consumed by any phase.
    std::string pending_;
    std::string body_;
    std::string error_;
};

using Clock = std::chrono::steady_clock;

// Clamped at 0. Once the deadline has passed, each remaining address gets only an immediate poll.
int millisecondsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Owns one file descriptor and closes it on destruction or reset. It cannot be copied.
class Socket
{
public:
    explicit Socket(int fd = -1) : fd_(fd) {}
    ~Socket()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    // reset(-1) just closes the current descriptor.
    void reset(int fd)
    {
        if (fd_ >= 0)
            close(fd_);
        fd_ = fd;
    }
    int get() const { return fd_; }

private:
    int fd_;
};

// Waits for the socket to become ready; false on timeout (errno 0) or error.
bool waitFor(int fd, short events, int timeoutMs)
{
    pollfd p{fd, events, 0};
    for (;;) {
        const int n = poll(&p, 1, timeoutMs);
        if (n > 0)
            return true;
        if (n == 0) {
            // Clearing errno lets callers tell a timeout apart from a failed poll.
            errno = 0;
            return false;
        }
        if (errno != EINTR)
            return false;
    }
}

// Returns an empty string on success, with socket holding the connected descriptor. Otherwise it
// returns the message for the last address tried and leaves socket closed. All addresses share one
// connect deadline.
std::string connectTo(const HttpRequest& request, Socket& socket)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // The port is passed as a decimal string, so no service-name lookup is wanted.
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(request.port);
    if (const int rc = getaddrinfo(request.host.c_str(), port.c_str(), &hints, &found); rc != 0)
        return "cannot resolve " + request.host + ": " + gai_strerror(rc);
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(0, request.connectTimeoutMs));
    std::string error = "cannot connect to " + request.host;
    for (addrinfo* a = found; a; a = a->ai_next) {
        // The socket stays non-blocking for the whole exchange, which is why every send and recv
        // waits in poll first.
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        socket.reset(fd);
        int rc = ::connect(fd, a->ai_addr, a->ai_addrlen);
        // A non-blocking connect usually reports EINPROGRESS. Writability means it has finished,
        // and SO_ERROR tells whether it succeeded. Copying it into errno gives the message below
        // the real cause.
        if (rc != 0 && errno == EINPROGRESS) {
            if (!waitFor(fd, POLLOUT, millisecondsLeft(deadline))) {
                error = errno == 0 ? "connecting to " + request.host + " timed out"
                                   : "cannot connect to " + request.host + ": " + std::strerror(errno);
                continue;
            }
            int soError = 0;
            socklen_t len = sizeof soError;
            getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len);
            rc = soError == 0 ? 0 : -1;
            errno = soError;
        }
        if (rc == 0) {
            freeaddrinfo(found);
            return {};
        }
        error = "cannot connect to " + request.host + ": " + std::strerror(errno);
    }
    freeaddrinfo(found);
    socket.reset(-1);
    return error;
}

} // namespace

// Fills result.status whenever a final status line was parsed, even on failure. result.ok is set
// only when the reply is complete.
HttpResult systemHttpGet(const HttpRequest& request)
{
    HttpResult result;
    if (request.host.empty() || request.port <= 0 || request.port > 65535) {
        result.error = "invalid host or port";
        return result;
    }
    Socket socket;
    if (std::string error = connectTo(request, socket); !error.empty()) {
        result.error = std::move(error);
        return result;
    }

    std::string hostHeader = request.host;
    // A host containing ':' is taken as an IPv6 literal, so "::1" with port 8080 gives
    // "[::1]:8080".
    if (hostHeader.find(':') != std::string::npos) // an IPv6 address
        hostHeader = std::string("[").append(request.host).append("]");
    if (request.port != 80)
        hostHeader.append(":").append(std::to_string(request.port));
    std::string message = "GET ";
    // A path of "" becomes "/", and "a" becomes "/a".
    if (request.path.empty() || request.path.front() != '/')
        message += '/';
    message += request.path + " HTTP/1.1\r\nHost: " + hostHeader + "\r\n";
    if (!request.userAgent.empty())
        message += "User-Agent: " + request.userAgent + "\r\n";
    // With Connection: close the server may mark the end of the body by closing, which ReplyParser
    // accepts.
    message += "Accept: */*\r\nConnection: close\r\n\r\n";

    // The timeout bounds each wait, not the whole exchange, so a slow reply that keeps trickling
    // in can take longer in total.
    const int readTimeoutMs = std::max(0, request.readTimeoutMs);
    for (std::size_t sent = 0; sent < message.size();) {
        if (!waitFor(socket.get(), POLLOUT, readTimeoutMs)) {
            result.error = errno == 0 ? "sending the request timed out"
                                      : std::string("cannot send: ") + std::strerror(errno);
            return result;
        }
        // MSG_NOSIGNAL makes a closed peer return an error instead of raising SIGPIPE. Partial
        // sends loop until every byte is out.
        const ssize_t n = send(socket.get(), message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
                continue;
            result.error = std::string("cannot send: ") + std::strerror(errno);
            return result;
        }
        sent += static_cast<std::size_t>(n);
    }

    ReplyParser parser(request.maxBodyBytes);
    ReplyParser::State state = ReplyParser::State::more;
    char buffer[8192];
    while (state == ReplyParser::State::more) {
        if (!waitFor(socket.get(), POLLIN, readTimeoutMs)) {
            result.error = errno == 0 ? "waiting for the reply timed out"
                                      : std::string("cannot receive: ") + std::strerror(errno);
            result.status = parser.status();
            return result;
        }
        const ssize_t n = recv(socket.get(), buffer, sizeof buffer, 0);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
                continue;
            result.error = std::string("cannot receive: ") + std::strerror(errno);
            result.status = parser.status();
            return result;
        }
        // recv returning 0 means the server closed the connection, and finish decides whether the
        // reply was complete.
        state = n == 0 ? parser.finish() : parser.feed(buffer, static_cast<std::size_t>(n));
    }
    result.status = parser.status();
    if (state == ReplyParser::State::failed) {
        result.error = parser.error();
        return result;
    }
    result.ok = true;
    result.body = std::move(parser.body());
    return result;
}

} // namespace os
