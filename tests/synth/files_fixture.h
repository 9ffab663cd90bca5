// Shared pieces of the synthesizer's file, configuration and menu tests: a host that
// counts what it is told, an editor with a window, the plug-in built in process with
// its INI file in a temporary folder, and snapshots of the whole program store.
#pragma once

#include "os/paths.h"
#include "synth/halvorik.h"
#include "tests/platform/os/test_files.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace synthfiles {

namespace fs = std::filesystem;
using ostest::narrow;
using ostest::readBytes;
using ostest::TempFolder;
using ostest::writeBytes;

struct HostCalls {
    int updateDisplays = 0;
    int automations = 0;
};

inline HostCalls& Calls()
{
    static HostCalls calls;
    return calls;
}

inline VstIntPtr VST_CALLBACK CountingHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    if (opcode == audioMasterUpdateDisplay)
        ++Calls().updateDisplays;
    else if (opcode == audioMasterAutomate)
        ++Calls().automations;
    return 0;
}

// An editor whose window is open: it owns the dialogs and message boxes.
class WindowedEditor : public iplug::IEditor
{
public:
    static inline int window = 0; // its address stands for the native window

    int Width() const override { return 1080; }
    int Height() const override { return 396; }
    bool OpenWindow(void*) override { return true; }
    void CloseWindow() override {}
    void SetParameterFromPlug(int, double) override {}
    void* NativeWindow() const override { return open ? &window : nullptr; }

    bool open = true;
};

// The plug-in built directly (its factory bank comes from this test program's
// resources), with its INI file moved into folder. withEditor attaches an open editor.
inline std::unique_ptr<synth::Halvorik> MakePlug(const TempFolder& folder, bool withEditor = false)
{
    auto plug = std::make_unique<synth::Halvorik>(&CountingHost);
    plug->iniPath = narrow(folder / "halvorik.ini");
    plug->pluginFolder = narrow(folder.path()) + os::kPathSeparator;
    if (withEditor)
        plug->AttachEditor(std::make_unique<WindowedEditor>());
    Calls() = {};
    return plug;
}

// Everything a file load may change: names, flags and states of every program, the
// current index and the live values.
struct StoreSnapshot {
    std::vector<std::string> names;
    std::vector<bool> initialised;
    std::vector<std::vector<uint8_t>> states;
    int current = -1;
    std::vector<double> live;

    bool operator==(const StoreSnapshot&) const = default;
};

inline StoreSnapshot Snapshot(synth::Halvorik& plug)
{
    StoreSnapshot s;
    for (int i = 0; i < plug.NumPrograms(); ++i) {
        const iplug::StoredProgram& p = *plug.GetProgram(i);
        s.names.push_back(p.name);
        s.initialised.push_back(p.initialised);
        s.states.emplace_back(p.state.Data(), p.state.Data() + p.state.Size());
    }
    s.current = plug.CurrentProgram();
    for (int i = 0; i < plug.NumParams(); ++i)
        s.live.push_back(plug.GetParam(i)->value);
    return s;
}

// The 60 values of a stored program's state image.
inline std::vector<double> StoredValues(synth::Halvorik& plug, int program)
{
    const iplug::ByteBuffer& state = plug.GetProgram(program)->state;
    std::vector<double> values;
    int pos = 0;
    for (int i = 0; i < plug.NumParams() && pos >= 0; ++i) {
        double v = 0.0;
        pos = state.GetDouble(v, pos);
        values.push_back(v);
    }
    return values;
}

// ---- big-endian file images written the way other hosts write them ----

inline void PutBe32(std::string& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((v >> shift) & 0xFF);
}

inline void PutFourCC(std::string& out, const char* code)
{
    out.append(code, 4);
}

inline void PutBeFloat(std::string& out, float v)
{
    PutBe32(out, std::bit_cast<uint32_t>(v));
}

inline void PutName(std::string& out, const std::string& name)
{
    std::string field = name.substr(0, 28);
    field.resize(28, '\0');
    out += field;
}

inline uint32_t Be32At(const std::string& bytes, size_t at)
{
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i)
        v = (v << 8) | static_cast<uint8_t>(bytes.at(at + i));
    return v;
}

// A float-form program record (also a whole .fxp file).
inline std::string FloatProgram(const std::string& name, const std::vector<float>& values,
                                const char* form = "FxCk", uint32_t version = 1, uint32_t numParams = 60)
{
    std::string out;
    PutFourCC(out, "CcnK");
    PutBe32(out, static_cast<uint32_t>(56 + 4 * values.size() - 8));
    PutFourCC(out, form);
    PutBe32(out, version);
    PutFourCC(out, "vxkq");
    PutBe32(out, 1);
    PutBe32(out, numParams);
    PutName(out, name);
    for (float v : values)
        PutBeFloat(out, v);
    return out;
}

// A float-form bank of the records, announcing numPrograms (the record count unless given).
inline std::string FloatBank(const std::vector<std::string>& records, int32_t current,
                             int32_t numPrograms = -1)
{
    std::string out;
    PutFourCC(out, "CcnK");
    PutBe32(out, 0);
    PutFourCC(out, "FxBk");
    PutBe32(out, 1);
    PutFourCC(out, "vxkq");
    PutBe32(out, 1);
    PutBe32(out,
            static_cast<uint32_t>(numPrograms >= 0 ? numPrograms : static_cast<int32_t>(records.size())));
    PutBe32(out, static_cast<uint32_t>(current));
    out.append(124, '\0');
    for (const std::string& r : records)
        out += r;
    return out;
}

} // namespace synthfiles
