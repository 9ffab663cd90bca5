// In-process fixtures for the framework's tests: a host callback that records what the
// effect asks and answers time info as scripted, temporary folders, the data folder
// beside the test program, and the test effect driven through its effect record.
#pragma once

#include "os/paths.h"
#include "os/text.h"
#include "plugin.h"
#include "temp_folder.h"
#include "vst2_abi.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace fxtests {

namespace fs = std::filesystem;

using testsupport::readBytes;
using testsupport::TempFolder;
using testsupport::writeBytes;

// ---- the host ----

struct HostState {
    std::vector<VstInt32> opcodes; // every callback, in order
    bool giveTime = true;          // answer audioMasterGetTime with `time`
    VstTimeInfo time{};
    std::vector<VstIntPtr> timeFilters; // the filter of each time request
    std::vector<std::pair<VstInt32, float>> automated;

    int count(VstInt32 opcode) const
    {
        int n = 0;
        for (VstInt32 o : opcodes)
            n += o == opcode;
        return n;
    }
};

inline HostState& host()
{
    static HostState state;
    return state;
}

inline VstIntPtr VST_CALLBACK hostCallback(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr value, void*,
                                           float opt)
{
    HostState& h = host();
    h.opcodes.push_back(opcode);
    switch (opcode) {
    case audioMasterVersion:
        return 2400;
    case audioMasterGetTime:
        h.timeFilters.push_back(value);
        return h.giveTime ? reinterpret_cast<VstIntPtr>(&h.time) : 0;
    case audioMasterAutomate:
        h.automated.emplace_back(index, opt);
        return 0;
    case audioMasterUpdateDisplay:
        return 1;
    default:
        return 0;
    }
}

// ---- files ----

inline fs::path fromWide(const std::wstring& w)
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

inline std::string utf8(const fs::path& p)
{
    const std::u8string s = p.u8string();
    return std::string(s.begin(), s.end());
}

using testsupport::isolateAppData;

// "MF Data" beside this test program: the effects' data folder while it exists.
inline fs::path dataFolderBesideProgram()
{
    return fromWide(os::folderOf(os::modulePathW())) / "MF Data";
}

// ---- the effect ----

// The test effect (or its sidechain variant) built as a host builds it, at 44100 Hz
// and switched on; the host record starts empty after that.
template <class P = fxtest::Plugin> class EffectFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        isolateAppData();
        host() = HostState{};
        plugin = std::make_unique<P>(hostCallback);
        e = plugin->getAeffect();
        dispatch(effOpen);
        dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
        dispatch(effMainsChanged, 0, 1);
        host().opcodes.clear();
        host().timeFilters.clear();
        host().time = VstTimeInfo{};
        host().time.sampleRate = 44100.0;
        host().time.tempo = 120.0;
    }

    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.0f)
    {
        return e->dispatcher(e, opcode, index, value, ptr, opt);
    }

    std::string text(VstInt32 opcode, VstInt32 index = 0)
    {
        char buffer[256] = {};
        dispatch(opcode, index, 0, buffer);
        return buffer;
    }

    // One block through processReplacing with separate stereo input and output.
    std::vector<float> run(std::vector<float> left, std::vector<float> right, int blockSize = 0)
    {
        const int frames = static_cast<int>(left.size());
        std::vector<float> outLeft(left.size()), outRight(right.size());
        if (blockSize <= 0)
            blockSize = frames > 0 ? frames : 1;
        for (int at = 0; at < frames; at += blockSize) {
            const int n = std::min(blockSize, frames - at);
            float* ins[2] = {left.data() + at, right.data() + at};
            float* outs[2] = {outLeft.data() + at, outRight.data() + at};
            e->processReplacing(e, ins, outs, n);
        }
        std::vector<float> both = outLeft;
        both.insert(both.end(), outRight.begin(), outRight.end());
        return both;
    }

    std::unique_ptr<P> plugin;
    AEffect* e = nullptr;
};

} // namespace fxtests
