// Fuzz target: the update check's handling of a reply (status and body as the HTTP
// layer hands them over). First two bytes: the status code; the rest: the body.
// The only address the check may open is the download page.
#include "fuzz_support.h"
#include "os/ui.h"
#include "synth/update_check.h"

namespace {

class ScriptedReply : public os::SystemUiServices
{
public:
    os::HttpResult reply;
    os::HttpResult httpGet(const os::HttpRequest&) override { return reply; }
    int messageBoxA(os::WindowHandle, const std::string&, const std::string&, unsigned) override
    {
        return os::kIdYes;
    }
    bool openUrl(const std::string& url) override
    {
        fuzz::Require(url == synth::update::DownloadUrl(), "the update check opened another address");
        return true;
    }
};

ScriptedReply& Services()
{
    static ScriptedReply services;
    static bool installed = (os::setUiServices(&services), true);
    (void)installed;
    return services;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::HandleSeedFlag(argc, argv, [](auto seed) {
        for (const char* body : {"1204", "1205\r\n", " 1210 ", "999999999", "<html>", "12.3"})
            seed(200, std::string(1, '\0') + body); // status 200 as two bytes, low first
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    ScriptedReply& services = Services();
    services.reply = {};
    services.reply.ok = true;
    services.reply.status = data[0] | (data[1] << 8);
    services.reply.body.assign(reinterpret_cast<const char*>(data + 2), size - 2);
    const int result = synth::update::CheckForUpdate(nullptr);
    fuzz::Require(result == synth::update::kAnswered || result == synth::update::kNoReply ||
                      result == synth::update::kBadReply || result == synth::update::kErrorPage,
                  "an unknown result");
    if (const auto digits = synth::update::VersionDigits(services.reply.body))
        synth::update::VersionText(*digits);
    return 0;
}
