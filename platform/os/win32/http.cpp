// HTTP GET through WinINet, with the caller's timeouts and body size cap.
//
// WinINet's connect timeout is not honoured everywhere (wine blocks in connect
// until the kernel gives up, minutes later, when the server drops the packets),
// and closing a handle does not interrupt a blocked call. So the request runs on
// a worker thread while the caller waits no longer than the timeouts allow; a
// worker that overruns is left to finish on its own. It holds a reference on our
// module until it ends, so the library cannot be unloaded under it.
#include "os/ui.h"

#include <windows.h>

#include <wininet.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace os {

namespace {

using Clock = std::chrono::steady_clock;

// Slack for the system's own timeouts before the caller stops waiting.
constexpr int kWaitSlackMs = 1000;

class InternetHandle
{
public:
    explicit InternetHandle(HINTERNET h = nullptr) : h_(h) {}
    ~InternetHandle()
    {
        if (h_)
            InternetCloseHandle(h_);
    }
    InternetHandle(const InternetHandle&) = delete;
    InternetHandle& operator=(const InternetHandle&) = delete;
    HINTERNET get() const { return h_; }
    explicit operator bool() const { return h_ != nullptr; }

private:
    HINTERNET h_;
};

// What the caller and the worker share.
struct Exchange {
    HttpRequest request;
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    bool sent = false; // the request went out and the reply's headers came
    Clock::time_point lastProgress = Clock::now();
    HttpResult result;

    void progress(bool requestSent)
    {
        std::lock_guard<std::mutex> lock(mutex);
        sent = sent || requestSent;
        lastProgress = Clock::now();
    }
};

void setTimeouts(HINTERNET h, const HttpRequest& request)
{
    DWORD connectMs = static_cast<DWORD>(std::max(1, request.connectTimeoutMs));
    DWORD readMs = static_cast<DWORD>(std::max(1, request.readTimeoutMs));
    InternetSetOptionW(h, INTERNET_OPTION_CONNECT_TIMEOUT, &connectMs, sizeof connectMs);
    InternetSetOptionW(h, INTERNET_OPTION_SEND_TIMEOUT, &readMs, sizeof readMs);
    InternetSetOptionW(h, INTERNET_OPTION_RECEIVE_TIMEOUT, &readMs, sizeof readMs);
}

std::string failure(const char* step)
{
    const DWORD error = GetLastError();
    if (error == ERROR_INTERNET_TIMEOUT)
        return std::string(step) + " timed out";
    return std::string(step) + " failed (WinINet error " + std::to_string(error) + ")";
}

HttpResult runRequest(Exchange& exchange)
{
    const HttpRequest& request = exchange.request;
    HttpResult result;
    InternetHandle internet(
        InternetOpenA(request.userAgent.c_str(), INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
    if (!internet) {
        result.error = failure("InternetOpen");
        return result;
    }
    setTimeouts(internet.get(), request);
    InternetHandle connection(InternetConnectA(internet.get(), request.host.c_str(),
                                               static_cast<INTERNET_PORT>(request.port), nullptr, nullptr,
                                               INTERNET_SERVICE_HTTP, 0, 0));
    if (!connection) {
        result.error = failure("InternetConnect");
        return result;
    }
    setTimeouts(connection.get(), request);
    std::string path = request.path;
    if (path.empty() || path.front() != '/')
        path.insert(path.begin(), '/');
    const char* acceptTypes[] = {"*/*", nullptr};
    // Always from the server: a cached answer to "is there a newer version" would be stale.
    const DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_PRAGMA_NOCACHE |
                        INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_NO_UI;
    InternetHandle http(
        HttpOpenRequestA(connection.get(), "GET", path.c_str(), nullptr, nullptr, acceptTypes, flags, 0));
    if (!http) {
        result.error = failure("HttpOpenRequest");
        return result;
    }
    setTimeouts(http.get(), request);
    if (!HttpSendRequestA(http.get(), nullptr, 0, nullptr, 0)) {
        result.error = failure("HttpSendRequest");
        return result;
    }
    exchange.progress(true);

    DWORD status = 0;
    DWORD size = sizeof status;
    if (!HttpQueryInfoA(http.get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size,
                        nullptr)) {
        result.error = failure("HttpQueryInfo");
        return result;
    }
    result.status = static_cast<int>(status);

    bool knownLength = false;
    unsigned long long length = 0;
    char lengthText[32] = {};
    size = sizeof lengthText - 1;
    if (HttpQueryInfoA(http.get(), HTTP_QUERY_CONTENT_LENGTH, lengthText, &size, nullptr)) {
        knownLength = true;
        for (const char* p = lengthText; *p; ++p) {
            if (*p < '0' || *p > '9' || length > (1ull << 50)) {
                knownLength = false;
                break;
            }
            length = length * 10 + static_cast<unsigned long long>(*p - '0');
        }
    }
    const std::string tooLarge =
        "the reply is larger than " + std::to_string(request.maxBodyBytes) + " bytes";
    if (knownLength && length > request.maxBodyBytes) {
        result.error = tooLarge;
        return result;
    }

    std::string body;
    char buffer[4096];
    for (;;) {
        DWORD n = 0;
        if (!InternetReadFile(http.get(), buffer, sizeof buffer, &n)) {
            result.error = failure("reading the reply");
            return result;
        }
        exchange.progress(true);
        if (n == 0)
            break;
        if (body.size() + n > request.maxBodyBytes) {
            result.error = tooLarge;
            return result;
        }
        body.append(buffer, n);
    }
    if (knownLength && body.size() < length) {
        result.error = "the server closed the connection before the end of the reply";
        return result;
    }
    result.ok = true;
    result.body = std::move(body);
    return result;
}

void finish(Exchange& exchange, HttpResult result)
{
    {
        std::lock_guard<std::mutex> lock(exchange.mutex);
        exchange.result = std::move(result);
        exchange.done = true;
    }
    exchange.changed.notify_all();
}

struct WorkerStart {
    std::shared_ptr<Exchange> exchange;
    HMODULE module;
};

DWORD WINAPI worker(void* parameter)
{
    HMODULE module = nullptr;
    {
        std::unique_ptr<WorkerStart> start(static_cast<WorkerStart*>(parameter));
        module = start->module;
        finish(*start->exchange, runRequest(*start->exchange));
    }
    FreeLibraryAndExitThread(module, 0); // drops the reference taken for this thread
}

} // namespace

HttpResult systemHttpGet(const HttpRequest& request)
{
    HttpResult result;
    if (request.host.empty() || request.port <= 0 || request.port > 65535) {
        result.error = "invalid host or port";
        return result;
    }
    auto exchange = std::make_shared<Exchange>();
    exchange->request = request;

    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&worker),
                            &module))
        return runRequest(*exchange); // no module reference, no worker: wait as long as WinINet does
    auto* start = new WorkerStart{exchange, module};
    HANDLE thread = CreateThread(nullptr, 0, worker, start, 0, nullptr);
    if (!thread) {
        delete start;
        FreeLibrary(module);
        return runRequest(*exchange);
    }
    CloseHandle(thread);

    const int connectMs = std::max(0, request.connectTimeoutMs);
    const int readMs = std::max(0, request.readTimeoutMs);
    std::unique_lock<std::mutex> lock(exchange->mutex);
    for (;;) {
        if (exchange->done)
            return exchange->result;
        // Until the reply's headers arrive the connect and the read timeout both
        // apply; after that each read may take the read timeout.
        const int allowedMs = (exchange->sent ? readMs : connectMs + readMs) + kWaitSlackMs;
        const auto deadline = exchange->lastProgress + std::chrono::milliseconds(allowedMs);
        if (Clock::now() >= deadline) {
            result.error = exchange->sent ? "waiting for the reply timed out"
                                          : "connecting to " + request.host + " timed out";
            return result;
        }
        exchange->changed.wait_until(lock, deadline);
    }
}

} // namespace os
