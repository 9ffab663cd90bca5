// The update check: one HTTP GET with short timeouts and a capped reply, a strict
// reading of the version number, and the messages that tell the user.
#include "synth/update_check.h"

#include "os/ui.h"
#include "synth/synth.h"

#ifndef HALVORIK_UPDATE_HOST
#error "HALVORIK_UPDATE_HOST is a build setting (synth/CMakeLists.txt)"
#endif

namespace synth {

namespace update {

namespace {

constexpr const char* kProduct = "Halvorik";
// Nine digits stay below 2^31 (at most 999,999,999), so the std::stoi in CheckForUpdate cannot go
// out of range on a reply that passed VersionDigits.
constexpr size_t kMaxVersionDigits = 9; // fits an int32

// Only these four characters are trimmed from the reply; any other white space counts as a
// non-digit and rejects it.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

void ShowError(void* owner, const std::string& text)
{
    os::messageBox(owner, text, kCaption, os::kMbOk | os::kMbIconError);
}

} // namespace

const char* ServerHost()
{
    return HALVORIK_UPDATE_HOST;
}

const char* MakerDomain()
{
    return HALVORIK_MAKER_DOMAIN;
}

const char* WebSiteUrl()
{
    return HALVORIK_WEB_SITE;
}

std::string DownloadUrl()
{
    return std::string("http://") + HALVORIK_UPDATE_HOST + "/music/vst.html";
}

// Trims both ends, then rejects an empty or over-long reply and any non-digit: " 1210\r\n" gives
// "1210", while "12.10" and "" give nothing.
std::optional<std::string> VersionDigits(std::string_view reply)
{
    while (!reply.empty() && IsBlank(reply.front()))
        reply.remove_prefix(1);
    while (!reply.empty() && IsBlank(reply.back()))
        reply.remove_suffix(1);
    if (reply.empty() || reply.size() > kMaxVersionDigits)
        return std::nullopt;
    for (const char c : reply)
        if (c < '0' || c > '9')
            return std::nullopt;
    return std::string(reply);
}

// A three-digit number never drops the third digit: "120" gives patch "0" and so "1.2.0".
std::optional<std::string> VersionText(std::string_view digits)
{
    if (digits.size() < 3)
        return std::nullopt;
    // The third digit starts the patch number; a 0 there only separates 1.2.10 from 1.2.1.
    const std::string_view patch =
        digits[2] == '0' && digits.size() > 3 ? digits.substr(3) : digits.substr(2);
    return std::string(1, digits[0]) + "." + digits[1] + "." + std::string(patch);
}

// The checks run in a fixed order, and the first one that fails picks both the message and the
// result.
int CheckForUpdate(void* owner, const Limits& limits)
{
    os::HttpRequest request;
    request.host = ServerHost();
    request.port = 80;
    request.path = kRequestPath;
    request.userAgent = kProduct;
    request.connectTimeoutMs = limits.connectTimeoutMs;
    request.readTimeoutMs = limits.readTimeoutMs;
    request.maxBodyBytes = limits.maxReplyBytes;
    const os::HttpResult reply = os::httpGet(request);

    const std::string contactError = std::string("An error occurred while contacting ") + MakerDomain() + ".";
    if (!reply.ok || reply.body.empty()) {
        ShowError(owner, contactError);
        return kNoReply;
    }
    // This check comes before the status check, so an HTML error page with a 404 status still
    // reports kErrorPage rather than kNoReply.
    if (reply.body.find('<') != std::string::npos) {
        ShowError(owner, std::string("Invalid call to ") + MakerDomain() + ".");
        return kErrorPage;
    }
    if (reply.status != 200) {
        ShowError(owner, contactError);
        return kNoReply;
    }
    const std::optional<std::string> digits = VersionDigits(reply.body);
    if (!digits) {
        ShowError(owner, contactError);
        return kBadReply;
    }
    const int32_t latest = std::stoi(*digits);
    // The numbers compare as integers: "1204" or "999" is up to date, and "1210" is newer than
    // 1204.
    if (latest <= kOwnVersionNumber) {
        os::messageBox(owner, "Your version is up to date.", kCaption, os::kMbOk | os::kMbIconInformation);
        return kAnswered;
    }
    const std::optional<std::string> latestText = VersionText(*digits);
    if (!latestText) {
        ShowError(owner, contactError);
        return kBadReply;
    }
    const std::string question = std::string("A new version of ") + kProduct + " is available.\n\n" +
                                 "\tYour version: \t" + kOwnVersionText + "\n" + "\tNew version: \t" +
                                 *latestText + "\n" + "\nDo you want to go to " + MakerDomain() +
                                 " to get the new version?";
    const std::string caption = std::string("New Version of ") + kProduct + " Detected";
    // Any answer except No opens the download page, and the result is kAnswered either way.
    if (os::messageBox(owner, question, caption, os::kMbYesNo) != os::kIdNo)
        os::openUrl(DownloadUrl());
    return kAnswered;
}

} // namespace update

// The editor window owns the message boxes, and the default Limits apply.
int32_t Synth::CheckForUpdate()
{
    return update::CheckForUpdate(EditorWindow());
}

} // namespace synth
