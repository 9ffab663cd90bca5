// A small HTTP server on 127.0.0.1 for tests: each path answers as scripted
// (status, body, chunked, slow, cut short), and every request is recorded.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

struct HttpReply {
    int status = 200;
    std::string reason = "OK";
    std::string body;
    std::vector<std::string> extraHeaders; // "Name: value"
    bool chunked = false;                  // send the body as chunks of chunkBytes
    std::size_t chunkBytes = 7;
    // Close before the end of the reply: announce more than the body (or leave
    // out the last chunk).
    bool closeEarly = false;
    bool omitLength = false;    // no Content-Length: the body ends when the server closes
    int delayBeforeReplyMs = 0; // silence before anything is sent
    std::size_t pieceBytes = 0; // write in pieces of this size (0: all at once)
    int pieceDelayMs = 0;       // pause between pieces
};

class LoopbackHttpServer
{
public:
    LoopbackHttpServer();
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    int port() const { return port_; }
    // The reply for a request target ("/path?query"); others get a 404.
    void route(const std::string& target, HttpReply reply);
    // The head of every request received so far (request line and headers).
    std::vector<std::string> requests() const;

private:
    void acceptLoop();
    void serve(std::intptr_t client);
    bool sleepUnlessStopping(int ms);

    std::intptr_t listener_ = -1;
    int port_ = 0;
    bool stopping_ = false;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::map<std::string, HttpReply> routes_;
    std::vector<std::string> requests_;
    std::vector<std::thread> workers_;
    std::thread acceptor_;
};

// A port on 127.0.0.1 where connections are never completed: the listener's
// queue is full, so the kernel drops new connection attempts and a client's
// connect can only time out.
class UnansweredPort
{
public:
    UnansweredPort();
    ~UnansweredPort();
    UnansweredPort(const UnansweredPort&) = delete;
    UnansweredPort& operator=(const UnansweredPort&) = delete;
    int port() const { return port_; }

private:
    std::intptr_t listener_ = -1;
    std::vector<std::intptr_t> fillers_;
    int port_ = 0;
};

// A port on 127.0.0.1 with nobody listening (connections are refused).
int closedPort();

} // namespace testsupport
