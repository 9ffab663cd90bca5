// In-process rig for every effect's tests: the plug-in built as a host builds it
// (switched on at a rate) with a quiet host and settings applied before the first
// frame, stereo renders in any block pattern, busy test input, and a settings file
// of the tests' own (no user's scaling or hard clip reaches them).
#pragma once

#include "effects/framework/plugin_base.h"
#include "os/paths.h"
#include "os/text.h"
#include "signals.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace fxrig {

namespace fs = std::filesystem;

using testsupport::TempFolder;

inline VstIntPtr VST_CALLBACK quietHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

inline fs::path pathOf(const std::wstring& w)
{
#if defined(_WIN32)
    return fs::path(w);
#else
    return fs::path(os::wideToNarrow(w));
#endif
}

inline std::wstring wide(const fs::path& p)
{
#if defined(_WIN32)
    return p.wstring();
#else
    return os::narrowToWide(p.string());
#endif
}

// "MF Data" beside the test program: the effects' data folder while it exists, ahead
// of the user's. suite_add_effect_tests gives every effect's tests a folder of their own.
inline fs::path dataFolderBesideProgram()
{
    return pathOf(os::folderOf(os::modulePathW())) / "MF Data";
}

// Keeps a user's settings file (scaling, hard clip) out of the tests: on Linux the
// application-data folder becomes an empty one of the tests' own, and a data folder
// that a stopped run left beside the program goes.
inline void isolateSettings()
{
    static const bool done = [] {
        testsupport::isolateAppData();
        std::error_code ignored;
        fs::remove_all(dataFolderBesideProgram(), ignored);
        return true;
    }();
    (void)done;
}

// A settings file for the plug-ins built while it lives ("scalingFactor=1.5").
class ScopedSettings
{
public:
    explicit ScopedSettings(const std::string& text)
    {
        isolateSettings();
        fs::create_directories(dataFolderBesideProgram());
        std::ofstream(dataFolderBesideProgram() / "Settings.txt", std::ios::binary) << text;
    }
    ~ScopedSettings()
    {
        std::error_code ignored;
        fs::remove_all(dataFolderBesideProgram(), ignored);
    }
    ScopedSettings(const ScopedSettings&) = delete;
    ScopedSettings& operator=(const ScopedSettings&) = delete;
};

// Parameter index and value, set in order.
using Settings = std::vector<std::pair<int, float>>;

struct Stereo {
    std::vector<float> left, right;
    int frames() const { return static_cast<int>(left.size()); }
};

inline Stereo both(const std::vector<float>& x)
{
    return {x, x};
}

inline Stereo slice(const Stereo& x, int from, int to)
{
    return {{x.left.begin() + from, x.left.begin() + to}, {x.right.begin() + from, x.right.begin() + to}};
}

inline void append(Stereo& to, const Stereo& x)
{
    to.left.insert(to.left.end(), x.left.begin(), x.left.end());
    to.right.insert(to.right.end(), x.right.begin(), x.right.end());
}

// Noise with a slow level swing and a loud stretch, so every section has work.
inline Stereo busyInput(int frames)
{
    const std::vector<float> n1 = testsig::noise(frames, 7, 0.5);
    const std::vector<float> n2 = testsig::noise(frames, 11, 0.5);
    Stereo x{n1, n2};
    for (int i = 0; i < frames; ++i) {
        const float swing = static_cast<float>(0.05 + 0.95 * (0.5 + 0.5 * std::sin(i * 0.0007)));
        const float boost = (i / 4000) % 3 == 1 ? 2.5f : 1.0f;
        x.left[static_cast<std::size_t>(i)] *= swing * boost;
        x.right[static_cast<std::size_t>(i)] *= swing * boost * 0.8f;
    }
    return x;
}

// busyInput at half its level: room for an effect that adds to it.
inline Stereo quietInput(int frames)
{
    Stereo x = busyInput(frames);
    for (std::vector<float>* c : {&x.left, &x.right})
        for (float& v : *c)
            v *= 0.5f;
    return x;
}

// The plug-in at the rate with the settings, switched on (resume).
template <class P>
std::unique_ptr<P> makePlugin(float rate = 44100.0f, const Settings& settings = {},
                              audioMasterCallback host = &quietHost)
{
    isolateSettings();
    auto plugin = std::make_unique<P>(host);
    plugin->setSampleRate(rate);
    for (const auto& [index, value] : settings)
        plugin->setParameter(index, value);
    plugin->resume();
    return plugin;
}

// The input through the plug-in in place, in blocks of the given sizes repeated in
// turn (0, or a size past the end: the rest in one block). An effect with sidechain
// inputs gets aux on them, or silence.
inline Stereo render(fx::PluginBase& plugin, const Stereo& input, std::initializer_list<int> blocks = {0},
                     const Stereo* aux = nullptr)
{
    Stereo out{input.left, input.right};
    Stereo side =
        aux ? *aux : Stereo{std::vector<float>(input.left.size()), std::vector<float>(input.left.size())};
    const std::vector<int> pattern(blocks);
    std::size_t next = 0;
    for (int at = 0; at < input.frames();) {
        int n = pattern[next++ % pattern.size()];
        if (n <= 0 || n > input.frames() - at)
            n = input.frames() - at;
        float* ins[4] = {out.left.data() + at, out.right.data() + at, side.left.data() + at,
                         side.right.data() + at};
        plugin.processReplacing(ins, ins, n);
        at += n;
    }
    return out;
}

} // namespace fxrig
