// One loaded VST 2.4 plug-in and the host side of the protocol: loading and checking
// the effect record, the dispatcher calls, and the answers to the plug-in's callbacks.
#pragma once

#include "os/os.h"
#include "timeline.h"
#include "vst2_abi.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace vsthost {

struct HostConfig {
    VstIntPtr hostVersion = kVstVersion;
    std::vector<std::string> extraCanDo; // answered 1 besides the built-in list
    bool startStopProcess = false;       // the host calls effStartProcess / effStopProcess
    bool offline = false;                // process level reported while processing
    std::string logPath;                 // host callback log; "-" is standard error
};

// Limits beyond which an effect record is taken as broken rather than believed.
constexpr VstInt32 kMaxChannels = 128;
constexpr VstInt32 kMaxParams = 100000;
constexpr VstInt32 kMaxPrograms = 100000;
constexpr VstIntPtr kMaxChunkBytes = VstIntPtr(1) << 28;

// Only one plug-in is hosted per process: the callback finds the host through a
// process-wide pointer, since a plug-in calls back before its record exists.
class Host
{
public:
    Host() = default;
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // Loads the library, calls its entry, checks the record and sends effOpen.
    bool open(const std::string& path, const HostConfig& config, std::string& error);
    // effClose (when the plug-in was opened) and unloading.
    void close();

    AEffect* effect() const { return effect_; }
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.0f);
    // A text answer, read from a generous zeroed buffer so an overlong answer cannot
    // run past it; control characters are shown as '?'.
    std::string text(VstInt32 opcode, VstInt32 index = 0);

    // The record's counts and entries are still sane (plug-ins may change them at any call).
    bool checkRecord(std::string& error) const;

    void setSampleRate(double rate);
    void setBlockSize(int frames);
    double sampleRate() const { return sampleRate_; }
    int blockSize() const { return blockSize_; }

    Transport& transport() { return transport_; }
    // Marks the span of a process call: the process level and the log follow it.
    void beginProcess(std::int64_t frame);
    void endProcess();

    bool getChunk(bool program, std::vector<unsigned char>& out, std::string& error);
    VstIntPtr setChunk(bool program, std::vector<unsigned char>& data);

    // Parameter index from "3" or a name (exact, else a unique case-insensitive match); -1 if none.
    int findParameter(const std::string& key, std::string& error);
    void setParameter(int index, float value);
    float getParameter(int index);

    int ioChanges() const { return ioChanges_; }

private:
    static VstIntPtr VST_CALLBACK callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                           void* ptr, float opt);
    VstIntPtr answer(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt,
                     std::string& note);
    bool canDo(const char* what) const;

    os::Library library_;
    AEffect* effect_ = nullptr;
    bool opened_ = false;
    HostConfig config_;
    std::FILE* log_ = nullptr;
    double sampleRate_ = 44100.0;
    int blockSize_ = 512;
    Transport transport_;
    bool processing_ = false;
    std::int64_t processFrame_ = 0;
    int ioChanges_ = 0;
    std::vector<std::string> paramNames_;
};

// "Effect", "Synth", ... for a plug-in category.
const char* categoryName(VstIntPtr category);
// Names of the effect flags set in flags, separated by spaces.
std::string flagNames(VstInt32 flags);
// Four characters of a unique id, '?' for the unprintable ones.
std::string fourCharacters(VstInt32 id);

} // namespace vsthost
