// Fuzz target: the effects' text readers, on the channel strip (the largest table).
// First byte: 0 a preset file, 1 a settings file in the data folder, 2 parseFloat.
// A refused preset changes no parameter; an accepted one must still give finite audio.
#include "effects/framework/number_text.h"
#include "effects/framework/settings.h"
#include "effects/stripline/plugin.h"
#include "fuzz_support.h"
#include "os/paths.h"
#include "os/text.h"

#include <cmath>

namespace {

VstIntPtr VST_CALLBACK Host(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    // Answers only the host version query; every other request gets 0.
    return opcode == audioMasterVersion ? 2400 : 0;
}

stripline::Plugin& Instance()
{
    // The plugin is built once per process and never freed. It is opened at 44.1 kHz with
    // 64-sample blocks and switched on so it can process, and its state carries over from one
    // input to the next.
    static stripline::Plugin* plug = [] {
        auto* p = new stripline::Plugin(&Host);
        AEffect* e = p->getAeffect();
        e->dispatcher(e, effOpen, 0, 0, nullptr, 0.0f);
        e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, 44100.0f);
        e->dispatcher(e, effSetBlockSize, 0, 64, nullptr, 0.0f);
        e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.0f);
        return p;
    }();
    return *plug;
}

// A snapshot of every parameter, for comparing before and after a preset load.
std::vector<float> Params(stripline::Plugin& plug)
{
    std::vector<float> values;
    for (int i = 0; i < plug.paramCount(); ++i)
        values.push_back(plug.param(i));
    return values;
}

void RenderNoise(stripline::Plugin& plug)
{
    float buffers[4][64];
    // A fixed seed gives the same noise on every call, so a failure replays exactly.
    uint32_t seed = 1;
    for (auto& b : buffers)
        for (float& x : b) {
            seed = seed * 1664525u + 1013904223u;
            // The seed read as a signed 32-bit value and divided by 2^31 gives a sample in [-1,
            // 1).
            x = static_cast<float>(static_cast<int32_t>(seed)) / 2147483648.0f;
        }
    float* inputs[4] = {buffers[0], buffers[1], buffers[2], buffers[3]};
    // Processing is in place: the output overwrites the first two input buffers, which are then
    // checked.
    float* outputs[2] = {buffers[0], buffers[1]};
    AEffect* e = plug.getAeffect();
    e->processReplacing(e, inputs, outputs, 64);
    for (int i = 0; i < 64; ++i)
        fuzz::Require(std::isfinite(buffers[0][i]) && std::isfinite(buffers[1][i]), "output not finite");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::HandleSeedFlag(argc, argv, [](auto seed) {
        stripline::Plugin& plug = Instance();
        for (int i = 0; i < plug.paramCount(); ++i)
            plug.setParameter(i, static_cast<float>((i * 37) % 101) / 100.0f);
        seed(0, plug.buildPresetText());
        seed(1, "ScalingFactor=1.5\r\nEnableHardClip=0\r\nEnableSlowMeters=1\r\nEnableMouseWheel=0\r\n");
        // Number texts with a hex float, leading spaces, infinity, nan, underflow, a value near
        // float's limit and a bare decimal point.
        for (const char* text : {"1.5", "-0x1.8p3xyz", "  inf", "nan(123)", "1e-400", "3e38", ".5e+2"})
            seed(2, text);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An empty input is skipped. The first byte picks the reader, and the remaining bytes are its
    // text.
    if (size < 1)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    stripline::Plugin& plug = Instance();
    if (data[0] == 0) {
        const std::string extension = plug.effectInfo().presetExtension;
        // The file takes the effect's own preset extension, so the loader treats it as a preset.
        const fuzz::fs::path path = fuzz::Scratch() / ("input." + extension);
        fuzz::WriteFile(path, text.data(), text.size());
        const std::vector<float> before = Params(plug);
        const int result = plug.loadPreset(os::narrowToWide(path.string()), extension);
        // Only a refused load must leave parameters as they were; an accepted load may change
        // them.
        if (result != fx::kPresetDone)
            fuzz::Require(Params(plug) == before, "a refused preset changed parameters");
        for (int i = 0; i < plug.paramCount(); ++i) {
            char display[64] = {};
            plug.getParameterDisplay(i, display);
            // Checks that the 64-byte display buffer still holds a terminator after the plugin
            // fills it.
            fuzz::Require(std::memchr(display, 0, sizeof display) != nullptr, "an unterminated display text");
        }
        RenderNoise(plug);
    } else if (data[0] == 1) {
        // The settings file is written where the plugin reads it: an "MF Data" folder beside the
        // module.
        const std::wstring folder = os::joinPath(os::folderOf(os::modulePathW()), L"MF Data");
        const fuzz::fs::path path = fuzz::fs::path(os::wideToNarrow(os::joinPath(folder, L"Settings.txt")));
        fuzz::fs::create_directories(path.parent_path());
        fuzz::WriteFile(path, text.data(), text.size());
        plug.readSettings();
        const float f = plug.scalingFactor;
        // The factor must lie between 1 and 2 in steps of 1/8: 1.5 passes (1.5 * 8 = 12), while
        // 1.3 fails (10.4).
        fuzz::Require(f >= 1.0f && f <= 2.0f && f * 8.0f == std::floor(f * 8.0f),
                      "a scaling factor out of range");
        // The parser is also checked on its own, with the same range.
        const fx::Settings parsed = fx::parseSettings(text, {});
        fuzz::Require(parsed.scalingFactor >= 1.0f && parsed.scalingFactor <= 2.0f,
                      "a scaling factor out of range");
    } else if (data[0] == 2) {
        const float x = fx::parseFloat(text, 0.25f);
        if (std::isnan(x))
            return 0;
        // NaN is not checked. Any other result that is not the fallback must come from a text with
        // a digit, or an i, I, n or N from an inf or nan spelling.
        fuzz::Require(x == 0.25f || text.find_first_of("0123456789iInN") != std::string_view::npos,
                      "a number read from a text without digits");
    }
    return 0;
}
