// The loopback HTTP server of the tests: a thread accepts, a thread per
// connection reads the request head and sends the scripted reply.
#include "loopback_http_server.h"

#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
using SocketType = SOCKET;
// Value that `socket` and `accept` return on failure on Windows.
constexpr SocketType kNoSocket = INVALID_SOCKET;
static void closeSocket(SocketType s)
{
    closesocket(s);
}
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>
using SocketType = int;
// Value that `socket` and `accept` return on failure elsewhere.
constexpr SocketType kNoSocket = -1;
static void closeSocket(SocketType s)
{
    close(s);
}
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace testsupport {

namespace {

// On Windows, `WSAStartup` runs once per process through the function-local static, and its result
// is ignored. On other platforms this does nothing.
void startSockets()
{
#if defined(_WIN32)
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    (void)started;
#endif
}

// The header stores sockets as `std::intptr_t`, and this casts them back to the platform socket
// type.
SocketType toSocket(std::intptr_t s)
{
    return static_cast<SocketType>(s);
}

// A listening socket on 127.0.0.1 at a free port.
SocketType listenOnLoopback(int backlog, int& port)
{
    startSockets();
    SocketType s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == kNoSocket)
        throw std::runtime_error("socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port, and `getsockname` below reads which one it chose.
    address.sin_port = 0;
    // The socket is closed before throwing, so a failed bind or listen does not leave it open.
    if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(s, backlog) != 0) {
        closeSocket(s);
        throw std::runtime_error("bind or listen failed");
    }
    socklen_t length = sizeof address;
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return s;
}

bool readable(SocketType s, int timeoutMs)
{
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    // Splits the milliseconds into seconds and microseconds: 5000 becomes {5, 0}, and 200 becomes
    // {0, 200000}.
    timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    // True only when `select` reports the socket ready before the timeout. For the listener, a
    // waiting connection counts as readable. A timeout or an error gives false.
    return select(static_cast<int>(s + 1), &set, nullptr, nullptr, &tv) > 0;
}

bool sendAll(SocketType s, const char* data, std::size_t size)
{
    // `send` may write fewer bytes than asked, so the loop advances by what was written. For
    // example, 10 bytes with a first send of 6 leads to a second send of 4. A return of 0 or less
    // stops with false.
    while (size > 0) {
        const auto n = send(s, data, static_cast<int>(size), 0);
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

LoopbackHttpServer::LoopbackHttpServer()
{
    // `port_` is filled in before the acceptor thread starts, so `port()` is valid as soon as the
    // constructor returns.
    listener_ = static_cast<std::intptr_t>(listenOnLoopback(16, port_));
    acceptor_ = std::thread([this] { acceptLoop(); });
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the mutex, so the check in `acceptLoop` and the predicate in
        // `sleepUnlessStopping` both see it. `notify_all` cuts short any worker sleeping through a
        // delay.
        stopping_ = true;
    }
    wake_.notify_all();
    // The acceptor is joined first. After that, nothing appends to `workers_`, so it can be walked
    // without the lock.
    acceptor_.join();
    for (auto& worker : workers_)
        worker.join();
    // The listener is closed only after every thread that used it has finished.
    closeSocket(toSocket(listener_));
}

void LoopbackHttpServer::route(const std::string& target, HttpReply reply)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // A later route for the same target replaces the earlier one. The change affects only requests
    // whose reply has not yet been chosen.
    routes_[target] = std::move(reply);
}

std::vector<std::string> LoopbackHttpServer::requests() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

bool LoopbackHttpServer::sleepUnlessStopping(int ms)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // `wait_for` with a predicate returns the predicate's value. So this is true when the full
    // delay passed, and false as soon as `stopping_` is set, including when it was already set on
    // entry.
    return !wake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_; });
}

void LoopbackHttpServer::acceptLoop()
{
    // Polls the listener with a 20 ms `select` instead of blocking in `accept`, so `stopping_` is
    // rechecked about every 20 ms.
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_)
                return;
        }
        if (!readable(toSocket(listener_), 20))
            continue;
        const SocketType client = accept(toSocket(listener_), nullptr, nullptr);
        if (client == kNoSocket)
            continue;
        std::lock_guard<std::mutex> lock(mutex_);
        // One thread per connection, with the socket captured by value. It is appended under the
        // lock so the destructor's join sees every worker.
        workers_.emplace_back([this, client] { serve(static_cast<std::intptr_t>(client)); });
    }
}

void LoopbackHttpServer::serve(std::intptr_t handle)
{
    const SocketType client = toSocket(handle);
    std::string head;
    char buffer[1024];
    // Reads until the blank line that ends the head, 64 KiB, 5 s without data, or a close or
    // error. Whatever was read by then is used, even without the blank line.
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
        if (!readable(client, 5000))
            break;
        const auto n = recv(client, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        head.append(buffer, static_cast<std::size_t>(n));
    }
    // The target is the text between the first two spaces, so `"GET /a?x=1 HTTP/1.1"` gives
    // `"/a?x=1"`. A line without two spaces gives an empty target.
    const auto firstSpace = head.find(' ');
    const auto secondSpace = head.find(' ', firstSpace + 1);
    const std::string target = firstSpace == std::string::npos || secondSpace == std::string::npos
                                   ? std::string()
                                   : head.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    HttpReply reply;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Recorded before any reply is sent, so `requests()` lists even requests whose reply is
        // delayed or cut short. When no blank line was found, `find` returns `npos` and the whole
        // text is kept.
        requests_.push_back(head.substr(0, head.find("\r\n\r\n")));
        if (auto it = routes_.find(target); it != routes_.end()) {
            // Copied so the reply can be built and sent after the lock is released.
            reply = it->second;
        } else {
            reply.status = 404;
            reply.reason = "Not Found";
            reply.body = "<html><body>no such page</body></html>";
        }
    }
    // If the server stops during the delay, the connection closes with nothing sent.
    if (reply.delayBeforeReplyMs > 0 && !sleepUnlessStopping(reply.delayBeforeReplyMs)) {
        closeSocket(client);
        return;
    }

    std::string message = "HTTP/1.1 " + std::to_string(reply.status) + " " + reply.reason + "\r\n";
    // With `Connection: close`, each connection carries exactly one request and reply.
    message += "Content-Type: text/plain\r\nConnection: close\r\n";
    for (const auto& h : reply.extraHeaders)
        message += h + "\r\n";
    if (reply.chunked) {
        message += "Transfer-Encoding: chunked\r\n\r\n";
        // A 10-byte body with `chunkBytes` 7 becomes `"7;note=x\r\n"` plus 7 bytes, `"\r\n"`, then
        // `"3;note=x\r\n"` plus 3 bytes, `"\r\n"`, then the final `"0\r\n\r\n"`. Each size line
        // carries a chunk extension.
        for (std::size_t at = 0; at < reply.body.size(); at += reply.chunkBytes) {
            const std::string piece = reply.body.substr(at, reply.chunkBytes);
            char size[32];
            std::snprintf(size, sizeof size, "%zx;note=x\r\n", piece.size());
            message += size + piece + "\r\n";
        }
        // With `closeEarly`, the terminating zero-length chunk is left out.
        if (!reply.closeEarly)
            message += "0\r\n\r\n";
    } else {
        // With `closeEarly`, the announced length is 100 more than what is sent. A 5-byte body
        // announces 105.
        if (!reply.omitLength)
            message += "Content-Length: " + std::to_string(reply.body.size() + (reply.closeEarly ? 100 : 0)) +
                       "\r\n";
        // Without a length header, the client can find the end of the body only by the close.
        message += "\r\n" + reply.body;
    }
    // With a 25-byte message and `pieceBytes` 10, the writes are 10, 10 and 5 bytes. With 0, the
    // whole message is one write.
    const std::size_t piece = reply.pieceBytes > 0 ? reply.pieceBytes : message.size();
    for (std::size_t at = 0; at < message.size(); at += piece) {
        if (!sendAll(client, message.data() + at, std::min(piece, message.size() - at)))
            break;
        // The pause also follows the last piece. Stopping ends the sending early.
        if (reply.pieceDelayMs > 0 && !sleepUnlessStopping(reply.pieceDelayMs))
            break;
    }
#if defined(_WIN32)
    // Half-close: the client sees the end of the reply while this side can still drain what it
    // sends.
    shutdown(client, SD_SEND);
#else
    // Same half-close on non-Windows platforms.
    shutdown(client, SHUT_WR);
#endif
    // Let the client read everything before the socket goes away.
    while (readable(client, 200) && recv(client, buffer, sizeof buffer, 0) > 0) {
    }
    closeSocket(client);
}

// Listens with a backlog of 0, then starts four connections to its own port that are never
// accepted.
UnansweredPort::UnansweredPort()
{
    listener_ = static_cast<std::intptr_t>(listenOnLoopback(0, port_));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<unsigned short>(port_));
    // Fill the listener's queue; these connections are never accepted.
    for (int i = 0; i < 4; ++i) {
        SocketType s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
#if defined(_WIN32)
        u_long nonBlocking = 1;
        ioctlsocket(s, FIONBIO, &nonBlocking);
#else
        // Non-blocking, so `connect` returns at once instead of waiting on a queue that may
        // already be full. Its result is ignored.
        fcntl(s, F_SETFL, fcntl(s, F_GETFL) | O_NONBLOCK);
#endif
        connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
        fillers_.push_back(static_cast<std::intptr_t>(s));
    }
    // Gives the connection attempts time to reach the listener before the port is used.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

UnansweredPort::~UnansweredPort()
{
    // The filler sockets are closed before the listener.
    for (auto s : fillers_)
        closeSocket(toSocket(s));
    closeSocket(toSocket(listener_));
}

// Binds a free port, closes it and returns the number. Nothing listens there afterwards unless
// another socket takes the port.
int closedPort()
{
    int port = 0;
    const SocketType s = listenOnLoopback(1, port);
    closeSocket(s);
    return port;
}

} // namespace testsupport
