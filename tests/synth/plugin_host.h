// A small in-process host for the synthesizer's tests: loads the built plug-in through
// its exported entry, answers its callbacks (a scripted transport, automation and
// display requests recorded) and plays MIDI through the process entries.
#pragma once

#include "iplug/iplug_base.h"
#include "os/library.h"
#include "os/paths.h"
#include "synth/parameter_table.h"
#include "vst2_abi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace synthtest {

// What the plug-in asked of the host.
struct HostLog {
    std::vector<std::pair<int, float>> automations;
    int updateDisplays = 0;
    int wantMidi = 0;
    int getTime = 0;
    std::vector<std::string> canDoQuestions;
    int productQueries = 0;
    int versionQueries = 0;
};

// A MIDI message at an absolute frame of the render.
struct Midi {
    int64_t frame;
    uint8_t status;
    uint8_t data1;
    uint8_t data2;
};

inline Midi NoteOn(int64_t frame, int key, int velocity = 100)
{
    return {frame, 0x90, static_cast<uint8_t>(key), static_cast<uint8_t>(velocity)};
}
inline Midi NoteOff(int64_t frame, int key)
{
    return {frame, 0x80, static_cast<uint8_t>(key), 64};
}
inline Midi Controller(int64_t frame, int controller, int value)
{
    return {frame, 0xB0, static_cast<uint8_t>(controller), static_cast<uint8_t>(value)};
}
inline Midi Bend(int64_t frame, int amount) // -8192..8191
{
    const int v = amount + 8192;
    return {frame, 0xE0, static_cast<uint8_t>(v & 127), static_cast<uint8_t>(v >> 7)};
}

template <typename Sample> struct Stereo {
    std::vector<Sample> left;
    std::vector<Sample> right;
};

// The host's transport: playing from frame 0 at a tempo, unless scripted otherwise.
struct Transport {
    bool available = true;
    bool playing = true;
    double tempo = 120.0;
    double startPpq = 0.0;
    int64_t stopFrame = -1; // from here on the transport stands still
};

class PluginHost;

// The plug-in library, loaded once per test program.
inline VstPluginMainProc LoadEntry()
{
    static os::Library library;
    static VstPluginMainProc entry = nullptr;
    if (entry == nullptr) {
        const std::string folder = os::folderWithSeparator(os::modulePathA());
        if (!library.open(folder + HALVORIK_RELATIVE_PATH)) {
            ADD_FAILURE() << "cannot load the plug-in: " << library.error();
            return nullptr;
        }
        entry = reinterpret_cast<VstPluginMainProc>(library.symbol("VSTPluginMain"));
    }
    return entry;
}

// The programs an instance starts with in a test.
enum class StartBank {
    Defaults, // 64 programs named "Empty" holding every parameter's default
    Factory,  // the factory bank the plug-in loads itself
};

// The bank chunk of 64 programs named "Empty" that hold every parameter's default.
inline std::vector<unsigned char> DefaultBankChunk()
{
    iplug::PlugIdentity identity;
    identity.numParams = 60;
    identity.numPrograms = 64;
    iplug::IPlugBase table(identity);
    synth::DefineParameterTable(table);
    iplug::ByteBuffer state;
    table.SerializeParams(state);
    iplug::ByteBuffer chunk;
    iplug::IPlugBase::WriteChunkHeader(chunk);
    for (int i = 0; i < identity.numPrograms; ++i) {
        chunk.PutString("Empty");
        chunk.PutFlag(true);
        chunk.PutBytes(state.Data(), state.Size());
    }
    return std::vector<unsigned char>(chunk.Data(), chunk.Data() + chunk.Size());
}

class PluginHost
{
public:
    // Creates an instance through VSTPluginMain and opens it (effOpen), as a host does.
    // Unless the factory bank is asked for, the programs are then replaced by the
    // defaults, which is what the protocol and sound tests start from.
    explicit PluginHost(bool vendorCallbacks = false, bool open = true, StartBank bank = StartBank::Defaults)
        : vendorCallbacks_(vendorCallbacks)
    {
        VstPluginMainProc entry = LoadEntry();
        if (entry == nullptr)
            return;
        Creating() = this;
        effect = entry(&Callback);
        Creating() = nullptr;
        if (effect == nullptr) {
            ADD_FAILURE() << "VSTPluginMain returned no effect";
            return;
        }
        Hosts()[effect] = this;
        if (bank == StartBank::Defaults) {
            std::vector<unsigned char> chunk = DefaultBankChunk();
            Dispatch(effSetChunk, 0, static_cast<VstIntPtr>(chunk.size()), chunk.data());
        }
        if (open)
            Dispatch(effOpen);
    }

    ~PluginHost()
    {
        if (effect != nullptr) {
            Dispatch(effMainsChanged, 0, 0);
            Dispatch(effClose);
            Hosts().erase(effect);
        }
    }

    PluginHost(const PluginHost&) = delete;
    PluginHost& operator=(const PluginHost&) = delete;

    VstIntPtr Dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.0f)
    {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }

    // A text answer, read from a zeroed buffer much larger than any answer.
    std::string Text(VstInt32 opcode, VstInt32 index = 0, VstIntPtr* result = nullptr)
    {
        char buffer[512] = {};
        const VstIntPtr r = Dispatch(opcode, index, 0, buffer);
        if (result != nullptr)
            *result = r;
        return buffer;
    }
    std::string Display(int index) { return Text(effGetParamDisplay, index); }

    void SetParam(int index, float normalized) { effect->setParameter(effect, index, normalized); }
    float GetParam(int index) { return effect->getParameter(effect, index); }

    // Sample rate, block size and activation, in a host's order.
    void Start(double rate = 44100.0, int blockSize = 512)
    {
        rate_ = rate;
        Dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(rate));
        Dispatch(effSetBlockSize, 0, blockSize);
        Dispatch(effMainsChanged, 0, 1);
    }

    void SendEvents(const std::vector<Midi>& midi, int64_t blockStart)
    {
        if (midi.empty())
            return;
        std::vector<VstMidiEvent> events(midi.size());
        std::vector<char> list(sizeof(VstEvents) + midi.size() * sizeof(VstEvent*));
        auto* header = reinterpret_cast<VstEvents*>(list.data());
        header->numEvents = static_cast<VstInt32>(midi.size());
        for (size_t i = 0; i < midi.size(); ++i) {
            VstMidiEvent& e = events[i];
            e.type = kVstMidiType;
            e.byteSize = sizeof(VstMidiEvent);
            e.deltaFrames = static_cast<VstInt32>(midi[i].frame - blockStart);
            e.midiData[0] = static_cast<char>(midi[i].status);
            e.midiData[1] = static_cast<char>(midi[i].data1);
            e.midiData[2] = static_cast<char>(midi[i].data2);
            header->events[i] = reinterpret_cast<VstEvent*>(&e);
        }
        Dispatch(effProcessEvents, 0, 0, header);
    }

    // Renders frames in blocks of the repeating pattern. Each block's events go in
    // before its process call with their offsets into it; with splitAtEvents a new
    // block starts at every event, so each arrives at offset 0.
    template <typename Sample>
    Stereo<Sample> Render(int64_t frames, std::vector<Midi> midi = {}, std::vector<int> pattern = {512},
                          bool splitAtEvents = false)
    {
        std::stable_sort(midi.begin(), midi.end(),
                         [](const Midi& a, const Midi& b) { return a.frame < b.frame; });
        Stereo<Sample> out;
        out.left.assign(static_cast<size_t>(frames), Sample(-7));
        out.right.assign(static_cast<size_t>(frames), Sample(-7));
        size_t next = 0;
        size_t patternIndex = 0;
        for (int64_t start = 0; start < frames;) {
            int64_t n = pattern[patternIndex++ % pattern.size()];
            n = std::min<int64_t>(n, frames - start);
            if (splitAtEvents) {
                for (size_t k = next; k < midi.size(); ++k)
                    if (midi[k].frame > start) {
                        n = std::min<int64_t>(n, midi[k].frame - start);
                        break;
                    }
            }
            std::vector<Midi> block;
            while (next < midi.size() && midi[next].frame < start + n)
                block.push_back(midi[next++]);
            SendEvents(block, start);
            BeginBlock(start);
            Sample* outputs[2] = {out.left.data() + start, out.right.data() + start};
            if constexpr (sizeof(Sample) == sizeof(double))
                effect->processDoubleReplacing(effect, nullptr, outputs, static_cast<VstInt32>(n));
            else
                effect->processReplacing(effect, nullptr, outputs, static_cast<VstInt32>(n));
            start += n;
        }
        return out;
    }

    // The transport as the host reports it for a block starting at frame.
    void BeginBlock(int64_t frame)
    {
        const bool stopped = transport.stopFrame >= 0 && frame >= transport.stopFrame;
        const bool playing = transport.playing && !stopped;
        const int64_t moving = stopped ? transport.stopFrame : frame;
        const double seconds = static_cast<double>(moving) / rate_;
        time_ = VstTimeInfo{};
        time_.sampleRate = rate_;
        time_.samplePos = static_cast<double>(moving);
        time_.tempo = transport.tempo;
        time_.ppqPos = transport.startPpq + (transport.playing ? seconds * transport.tempo / 60.0 : 0.0);
        time_.timeSigNumerator = 4;
        time_.timeSigDenominator = 4;
        time_.flags = kVstPpqPosValid | kVstTempoValid | kVstTimeSigValid;
        if (playing)
            time_.flags |= kVstTransportPlaying;
    }

    AEffect* effect = nullptr;
    HostLog log;
    Transport transport;

private:
    static PluginHost*& Creating()
    {
        static PluginHost* host = nullptr;
        return host;
    }
    static std::map<AEffect*, PluginHost*>& Hosts()
    {
        static std::map<AEffect*, PluginHost*> hosts;
        return hosts;
    }

    static VstIntPtr VST_CALLBACK Callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                           void* ptr, float opt)
    {
        if (opcode == audioMasterVersion)
            return kVstVersion;
        PluginHost* host = Creating();
        const auto it = Hosts().find(effect);
        if (it != Hosts().end())
            host = it->second;
        return host != nullptr ? host->Answer(opcode, index, value, ptr, opt) : 0;
    }

    VstIntPtr Answer(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
    {
        switch (opcode) {
        case audioMasterAutomate:
            log.automations.emplace_back(index, opt);
            return 0;
        case audioMasterUpdateDisplay:
            ++log.updateDisplays;
            return 1;
        case audioMasterWantMidi:
            ++log.wantMidi;
            return 1;
        case audioMasterGetTime:
            ++log.getTime;
            return transport.available ? reinterpret_cast<VstIntPtr>(&time_) : 0;
        case audioMasterCanDo: {
            const std::string what = ptr != nullptr ? static_cast<const char*>(ptr) : "";
            log.canDoQuestions.push_back(what);
            return what == "NIMKPIVendorSpecificCallbacks" && vendorCallbacks_ ? 1 : 0;
        }
        case audioMasterGetProductString:
            ++log.productQueries;
            std::strcpy(static_cast<char*>(ptr), "Test Host");
            return 1;
        case audioMasterGetVendorVersion:
            ++log.versionQueries;
            return 1000;
        default:
            return 0;
        }
    }

    bool vendorCallbacks_ = false;
    double rate_ = 44100.0;
    VstTimeInfo time_{};
};

// Index of the first sample whose magnitude exceeds threshold, or -1.
template <typename Sample> int64_t FirstSound(const std::vector<Sample>& x, double threshold = 1e-9)
{
    for (size_t i = 0; i < x.size(); ++i)
        if (std::fabs(static_cast<double>(x[i])) > threshold)
            return static_cast<int64_t>(i);
    return -1;
}

// Root mean square of x[from, from + count).
template <typename Sample> double Rms(const std::vector<Sample>& x, int64_t from, int64_t count)
{
    double sum = 0.0;
    for (int64_t i = from; i < from + count; ++i)
        sum +=
            static_cast<double>(x[static_cast<size_t>(i)]) * static_cast<double>(x[static_cast<size_t>(i)]);
    return std::sqrt(sum / static_cast<double>(count));
}

} // namespace synthtest
