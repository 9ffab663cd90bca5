// In-process rig for the channel strip's tests: the plug-in built as a host builds it
// (44.1 kHz, switched on) with a quiet host, settings applied before the first frame,
// and stereo renders in any block pattern.
#pragma once

#include "effects/stripline/plugin.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace striptests {

inline VstIntPtr VST_CALLBACK quietHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

// Keeps a user's settings file (scaling, hard clip) out of the tests: on Linux the
// application-data folder becomes an empty one of the tests' own.
inline void isolateSettings()
{
#if !defined(_WIN32)
    static const std::filesystem::path folder = [] {
        auto p =
            std::filesystem::temp_directory_path() / ("suite_stripline_tests_" + std::to_string(::getpid()));
        std::filesystem::create_directories(p);
        return p;
    }();
    setenv("XDG_DATA_HOME", folder.string().c_str(), 1);
#endif
}

using Settings = std::vector<std::pair<int, float>>;

struct Stereo {
    std::vector<float> left, right;
    int frames() const { return static_cast<int>(left.size()); }
};

inline std::unique_ptr<stripline::Plugin> makePlugin(float rate = 44100.0f, const Settings& settings = {})
{
    isolateSettings();
    auto plugin = std::make_unique<stripline::Plugin>(&quietHost);
    plugin->setSampleRate(rate);
    for (const auto& [index, value] : settings)
        plugin->setParameter(index, value);
    plugin->resume();
    return plugin;
}

// The input through the plug-in in blocks of the given sizes, repeated in turn.
inline Stereo render(stripline::Plugin& plugin, const Stereo& input, std::initializer_list<int> blocks = {0})
{
    Stereo out{input.left, input.right};
    const std::vector<int> pattern(blocks);
    std::size_t next = 0;
    for (int at = 0; at < input.frames();) {
        int n = pattern[next++ % pattern.size()];
        if (n <= 0 || n > input.frames() - at)
            n = input.frames() - at;
        float* ins[2] = {out.left.data() + at, out.right.data() + at};
        plugin.processReplacing(ins, ins, n);
        at += n;
    }
    return out;
}

inline Stereo both(const std::vector<float>& x)
{
    return {x, x};
}

} // namespace striptests
