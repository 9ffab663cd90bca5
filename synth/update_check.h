// "Check Online for Update": asks the maker's web server for the number of the latest
// version and tells the user, offering the download page when a newer one exists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace synth::update {

// Results of CheckForUpdate; callers need not look at them.
inline constexpr int kAnswered = 0;   // up to date, or the newer version was shown
inline constexpr int kNoReply = -1;   // no usable reply (no network, timeout, HTTP error)
inline constexpr int kBadReply = -2;  // a reply that is not a version number
inline constexpr int kErrorPage = -3; // the server answered with a web page

inline constexpr const char* kOwnVersionText = "1.2.4";
// Versions are numbered without dots: 1.2.4 is 1204, 1.2.10 is 1210.
inline constexpr int32_t kOwnVersionNumber = 1204;
inline constexpr const char* kRequestPath = "/music/version/?file=halvorik";
inline constexpr const char* kCaption = "Check Online for Update";

// The request's limits: the editor's thread waits for the answer, so it must not
// wait long, and a version number is a few bytes.
struct Limits {
    int connectTimeoutMs = 5000;
    int readTimeoutMs = 5000;
    std::size_t maxReplyBytes = 16 * 1024;
};

// Build settings: the update server's host name, the maker's domain as the messages
// name it, and the maker's web site (which the editor's menu opens).
const char* ServerHost();
const char* MakerDomain();
const char* WebSiteUrl();
// The one address the check ever opens: the download page on the update server.
std::string DownloadUrl();

// The version number of a reply: its text without the white space around it, when
// that is 1 to 9 digits; nothing otherwise.
std::optional<std::string> VersionDigits(std::string_view reply);
// "1205" -> "1.2.5", "1210" -> "1.2.10", "2000" -> "2.0.0"; nothing for fewer than 3 digits.
std::optional<std::string> VersionText(std::string_view digits);

// Runs the whole check on the calling thread; message boxes belong to owner.
int CheckForUpdate(void* owner, const Limits& limits = {});

} // namespace synth::update
