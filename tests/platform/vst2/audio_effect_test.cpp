// The class layer as a host sees it: every request goes through the effect record,
// and a scripted host callback records what the plug-in sends back.
#include "audioeffectx.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// ---- a scripted host ----

struct HostCall {
    // A copy of the callback's arguments as received. ptr is kept only as an address, so what it
    // points to is valid only as long as the caller's object is.
    VstInt32 opcode;
    VstInt32 index;
    VstIntPtr value;
    void* ptr;
    float opt;
};

// The host callback is a plain function pointer, so the static callback finds the live host
// through current. The constructor sets current and the destructor clears it, so only one host can
// be live at a time. Calls made with none live answer 0.
class ScriptedHost
{
public:
    ScriptedHost() { current = this; }
    ~ScriptedHost() { current = nullptr; }

    // Records the call first, then runs onCall before answering, so a test can inspect the
    // plug-in's state at the moment of the call. Time requests get the timeInfo pointer. Vendor
    // and product requests copy the reply with its terminator. Every other request answers answer
    // (default 1), except the version request, which answers 2400.
    static VstIntPtr VST_CALLBACK callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                           void* ptr, float opt)
    {
        ScriptedHost* host = current;
        if (!host)
            return 0;
        HostCall call{opcode, index, value, ptr, opt};
        host->calls.push_back(call);
        if (host->onCall)
            host->onCall(call);
        if (opcode == audioMasterGetTime)
            return host->timeInfo ? reinterpret_cast<VstIntPtr>(host->timeInfo) : 0;
        if ((opcode == audioMasterGetVendorString || opcode == audioMasterGetProductString) && ptr) {
            std::memcpy(ptr, host->reply.c_str(), host->reply.size() + 1);
            return 1;
        }
        // Copies the text at call time, so the plug-in's buffer may go away afterwards.
        if (opcode == audioMasterCanDo && ptr)
            host->canDoText = static_cast<const char*>(ptr);
        return opcode == audioMasterVersion ? 2400 : host->answer;
    }

    std::vector<HostCall> calls;
    std::function<void(const HostCall&)> onCall;
    VstTimeInfo* timeInfo = nullptr;
    std::string reply;
    std::string canDoText;
    VstIntPtr answer = 1;

private:
    // Holds the one live host; it is null between tests.
    static inline ScriptedHost* current = nullptr;
};

// ---- a probe effect and editor that log what reaches them ----

struct Journal {
    std::vector<std::string> entries;
    bool effectDeleted = false;
    bool editorDeleted = false;

    void add(std::string entry) { entries.push_back(std::move(entry)); }
    // Joins entries with "; " only between them, so one entry gives "open", two give "setBlockSize
    // 64; setSampleRate 22050", and none gives "".
    std::string joined() const
    {
        std::string s;
        for (const std::string& e : entries)
            s += (s.empty() ? "" : "; ") + e;
        return s;
    }
};

// Formats with %g, so 96000.0f prints as "96000" and 0.25f as "0.25", matching the journal strings
// the tests expect.
std::string number(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

class ProbeEditor : public AEffEditor
{
public:
    ProbeEditor(AudioEffect* effect, Journal& journal) : AEffEditor(effect), journal(journal) {}
    ~ProbeEditor() override { journal.editorDeleted = true; }

    // Hands out the address of its own rect, so a test can check that the host receives that exact
    // pointer.
    bool getRect(ERect** r) override
    {
        *r = &rect;
        return true;
    }
    // Calls the base open so that isOpen() reports true afterwards.
    bool open(void* window) override
    {
        AEffEditor::open(window);
        return true;
    }
    void idle() override { ++idles; }
    bool onKeyDown(VstKeyCode& key) override
    {
        lastKey = key;
        return true;
    }
    bool setKnobMode(VstInt32 mode) override
    {
        knobMode = mode;
        return true;
    }
    // Decides whether setEditor advertises the editor through effFlagsHasEditor; see the last
    // editor test.
    bool showsInHostWindow() const override { return inHostWindow; }

    bool inHostWindow = true;
    // Stored in field order top, left, bottom, right: 0, 0, 200, 300.
    ERect rect{0, 0, 200, 300};
    int idles = 0;
    VstKeyCode lastKey{};
    // Starts at -1 so a test can tell that the host's knob mode arrived.
    VstInt32 knobMode = -1;
    // The journal must outlive the editor, because the destructor writes to it.
    Journal& journal;
};

// Two programs, three parameters, two inputs and two outputs. Every override writes a journal
// entry, so the dispatcher tests can compare the journal with what each request should have
// reached.
class ProbeEffect : public AudioEffectX
{
public:
    static constexpr VstInt32 kParams = 3;

    ProbeEffect(audioMasterCallback host, Journal& journal) : AudioEffectX(host, 2, kParams), journal(journal)
    {
        setNumInputs(2);
        setNumOutputs(2);
    }
    ~ProbeEffect() override { journal.effectDeleted = true; }

    void open() override { journal.add("open"); }
    void close() override { journal.add("close"); }
    void suspend() override { journal.add("suspend"); }
    void resume() override { journal.add("resume"); }
    // Calls the base as well, so effGetProgram reports the program that was set.
    void setProgram(VstInt32 program) override
    {
        journal.add("setProgram " + std::to_string(program));
        AudioEffectX::setProgram(program);
    }
    void setProgramName(char* name) override { journal.add(std::string("setProgramName ") + name); }
    // Calls the base so getSampleRate() follows what the host set.
    void setSampleRate(float rate) override
    {
        journal.add("setSampleRate " + number(rate));
        AudioEffectX::setSampleRate(rate);
    }
    void setBlockSize(VstInt32 size) override
    {
        journal.add("setBlockSize " + std::to_string(size));
        AudioEffectX::setBlockSize(size);
    }
    void setParameter(VstInt32 index, float value) override
    {
        journal.add("setParameter " + std::to_string(index) + " " + number(value));
        // Out-of-range indices are still logged but not stored, and getParameter answers 0 for
        // them.
        if (index >= 0 && index < kParams)
            params[index] = value;
    }
    float getParameter(VstInt32 index) override
    {
        return index >= 0 && index < kParams ? params[index] : 0.0f;
    }
    void getParameterName(VstInt32 index, char* text) override
    {
        journal.add("getParameterName " + std::to_string(index));
        vstCopyString(text, "Name", kVstMaxParamStrLen);
    }
    // Hands out its own 12-byte buffer. The dispatcher's answer of 12 in the get-chunk case is
    // this size.
    VstInt32 getChunk(void** data, bool isPreset) override
    {
        journal.add(std::string("getChunk ") + (isPreset ? "preset" : "bank"));
        *data = chunk;
        return sizeof chunk;
    }
    VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset) override
    {
        journal.add("setChunk " + std::to_string(byteSize) + (isPreset ? " preset" : " bank"));
        return 1;
    }
    VstInt32 processEvents(VstEvents* events) override
    {
        journal.add("processEvents " + std::to_string(events->numEvents));
        return 1;
    }
    bool string2parameter(VstInt32 index, char* text) override
    {
        journal.add("string2parameter " + std::to_string(index) + " " + (text ? text : "(null)"));
        return true;
    }
    bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text) override
    {
        journal.add("getProgramNameIndexed " + std::to_string(category) + " " + std::to_string(index));
        vstCopyString(text, "P", kVstMaxProgNameLen);
        return true;
    }
    VstInt32 canDo(char* text) override
    {
        journal.add(std::string("canDo ") + text);
        if (std::strcmp(text, "throw") == 0)
            throw std::runtime_error("canDo failed");
        // Only "bypass" gets 1; every other text gets -1. "throw" lets a test see that the
        // dispatcher answers 0 when an operation throws, while the journal still shows the call.
        return std::strcmp(text, "bypass") == 0 ? 1 : -1;
    }
    bool setBypass(bool onOff) override
    {
        journal.add(std::string("setBypass ") + (onOff ? "on" : "off"));
        return true;
    }
    VstInt32 startProcess() override
    {
        journal.add("startProcess");
        return 1;
    }
    VstInt32 stopProcess() override
    {
        journal.add("stopProcess");
        return 1;
    }
    bool setProcessPrecision(VstInt32 precision) override
    {
        journal.add("setProcessPrecision " + std::to_string(precision));
        return true;
    }
    VstIntPtr vendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt) override
    {
        journal.add("vendorSpecific " + std::to_string(index) + " " + std::to_string(value) + " " +
                    number(opt));
        // A value no default returns, so the test can see the operation's result passed back
        // through the dispatcher unchanged.
        return 0xbeef;
    }

    // out = 2 * in on both channels, so the accumulating default is visible.
    void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) override
    {
        // Always processes exactly two channels; the callers pass two-channel buffers.
        for (int c = 0; c < 2; ++c)
            for (VstInt32 i = 0; i < sampleFrames; ++i)
                outputs[c][i] = 2.0f * inputs[c][i];
    }
    // Uses factor 3 rather than the float path's 2, so a result shows which path ran.
    void processDoubleReplacing(double** inputs, double** outputs, VstInt32 sampleFrames) override
    {
        for (int c = 0; c < 2; ++c)
            for (VstInt32 i = 0; i < sampleFrames; ++i)
                outputs[c][i] = 3.0 * inputs[c][i];
    }

    using AudioEffect::callHost;
    // Public so tests can read the stored values without going through the record.
    float params[kParams] = {0.0f, 0.0f, 0.0f};
    unsigned char chunk[12] = {};
    Journal& journal;
};

// A plug-in that overrides only what it must, to see the layer's defaults.
class BareEffect : public AudioEffectX
{
public:
    // One program and one parameter. Everything except processReplacing is left to the layer,
    // whose defaults the bare-plug-in test reads.
    explicit BareEffect(audioMasterCallback host) : AudioEffectX(host, 1, 1) {}
    void processReplacing(float**, float**, VstInt32) override {}
};

// Sends one request through the record's dispatcher, as a host would; the defaulted arguments
// stand for unused fields.
VstIntPtr dispatch(AEffect* e, VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                   float opt = 0.0f)
{
    return e->dispatcher(e, opcode, index, value, ptr, opt);
}

// ---- the string helper ----

TEST(VstCopyString, CopiesAtMostNCharactersPadsAndTerminatesAtN)
{
    struct Case {
        const char* src;
        std::size_t n;
        const char* expected;
    };
    // n is the character limit, and the destination holds n + 1 bytes. For example, "TooLongName"
    // with n = 8 keeps "TooLongN" and zeroes byte 8, while byte 9 must keep its 'x'. A null source
    // yields an empty, zero-padded result.
    const Case cases[] = {
        {"Gain", 8, "Gain"},
        {"Exactly8", 8, "Exactly8"},
        {"TooLongName", 8, "TooLongN"},
        {"", 8, ""},
        {nullptr, 8, ""},
        {"A 24-character name here!", 24, "A 24-character name here"},
    };
    for (const Case& c : cases) {
        char buf[40];
        // Fills with 'x' so the bytes the copy must not touch stay visible.
        std::memset(buf, 'x', sizeof buf);
        vstCopyString(buf, c.src, c.n);
        const std::size_t len = std::strlen(c.expected);
        EXPECT_EQ(std::string(buf), c.expected) << (c.src ? c.src : "(null)");
        // Every byte from the end of the text up to and including index n must be zero, not just
        // the first terminator.
        for (std::size_t i = len; i <= c.n; ++i)
            EXPECT_EQ(buf[i], 0) << "byte " << i << " of " << c.expected;
        EXPECT_EQ(buf[c.n + 1], 'x') << "wrote past n + 1 bytes for " << c.expected;
    }
}

// ---- the record and the defaults ----

TEST(AudioEffect, RecordAndDefaultsBeforeTheHostSetsAnything)
{
    Journal journal;
    ScriptedHost host;
    // Allocated with new because effClose deletes the effect; each test therefore ends with
    // effClose instead of delete.
    auto* effect = new ProbeEffect(ScriptedHost::callback, journal);
    AEffect* e = effect->getAeffect();

    EXPECT_EQ(e->magic, kEffectMagic);
    // The record points back at its C++ object, which is how the record's entries find the effect.
    EXPECT_EQ(e->object, effect);
    EXPECT_EQ(e->numPrograms, 2);
    EXPECT_EQ(e->numParams, ProbeEffect::kParams);
    EXPECT_EQ(e->flags, 0);
    EXPECT_EQ(e->initialDelay, 0);
    EXPECT_EQ(e->ioRatio, 1.0f);
    EXPECT_NE(e->processReplacing, nullptr);
    EXPECT_NE(e->processDoubleReplacing, nullptr);
    EXPECT_EQ(effect->getSampleRate(), 44100.0f);
    EXPECT_EQ(effect->getBlockSize(), 1024);

    dispatch(e, effSetSampleRate, 0, 0, nullptr, 48000.0f);
    EXPECT_EQ(effect->getSampleRate(), 48000.0f);
    // A rate of 0 is ignored rather than stored.
    dispatch(e, effSetSampleRate, 0, 0, nullptr, 0.0f);
    EXPECT_EQ(effect->getSampleRate(), 48000.0f) << "a rate of 0 keeps the last one";
    dispatch(e, effClose);
}

TEST(AudioEffect, SettersWriteTheRecord)
{
    Journal journal;
    // A null host callback is enough when no test step needs the host to answer.
    auto* effect = new ProbeEffect(nullptr, journal);
    AEffect* e = effect->getAeffect();

    struct FlagCase {
        const char* name;
        std::function<void(bool)> set;
        VstInt32 flag;
    };
    const FlagCase flags[] = {
        {"canProcessReplacing", [&](bool on) { effect->canProcessReplacing(on); }, effFlagsCanReplacing},
        {"canDoubleReplacing", [&](bool on) { effect->canDoubleReplacing(on); }, effFlagsCanDoubleReplacing},
        {"programsAreChunks", [&](bool on) { effect->programsAreChunks(on); }, effFlagsProgramChunks},
        {"isSynth", [&](bool on) { effect->isSynth(on); }, effFlagsIsSynth},
        {"noTail", [&](bool on) { effect->noTail(on); }, effFlagsNoSoundInStop},
    };
    // Switching a flag on must give exactly its bit, and switching it off must give 0. So each
    // setter touches only its own bit, and the record starts with none set.
    for (const FlagCase& c : flags) {
        c.set(true);
        EXPECT_EQ(e->flags, c.flag) << c.name;
        c.set(false);
        EXPECT_EQ(e->flags, 0) << c.name;
    }

    // isSynth() without an argument switches the flag on, and the category the dispatcher reports
    // follows it.
    effect->isSynth();
    EXPECT_EQ(dispatch(e, effGetPlugCategory), kPlugCategSynth);

    // The first character becomes the high byte: 'T', 'e', 's', 't' are 0x54, 0x65, 0x73, 0x74,
    // giving 0x54657374.
    effect->setUniqueID(vstFourCC('T', 'e', 's', 't'));
    effect->setNumInputs(4);
    effect->setNumOutputs(6);
    effect->setInitialDelay(64);
    EXPECT_EQ(e->uniqueID, 0x54657374);
    EXPECT_EQ(e->numInputs, 4);
    EXPECT_EQ(e->numOutputs, 6);
    EXPECT_EQ(e->initialDelay, 64);
    dispatch(e, effClose);
}

TEST(AudioEffect, DefaultAnswersOfABarePlugin)
{
    ScriptedHost host;
    auto* effect = new BareEffect(ScriptedHost::callback);
    AEffect* e = effect->getAeffect();

    struct Case {
        const char* name;
        VstInt32 opcode;
        VstInt32 index;
        const char* text; // copied into the buffer handed as ptr; null hands no buffer
        VstIntPtr expected;
    };
    // An empty text still hands over a buffer; only the terminator is written and the rest keeps
    // its fill.
    const Case cases[] = {
        {"vst version", effGetVstVersion, 0, nullptr, 2400},
        {"category", effGetPlugCategory, 0, nullptr, kPlugCategUnknown},
        {"canDo", effCanDo, 0, "receiveVstTimeInfo", 0},
        {"tail", effGetTailSize, 0, nullptr, 0},
        {"automatable", effCanBeAutomated, 0, nullptr, 1},
        {"string2parameter", effString2Parameter, 0, "0.5", 0},
        {"program name indexed", effGetProgramNameIndexed, 0, "", 0},
        {"effect name", effGetEffectName, 0, "", 0},
        {"vendor version", effGetVendorVersion, 0, nullptr, 0},
        {"input pin", effGetInputProperties, 0, "", 0},
        {"output pin", effGetOutputProperties, 1, "", 0},
        {"parameter properties", effGetParameterProperties, 0, "", 0},
        {"midi key name", effGetMidiKeyName, 0, "", 0},
        {"bypass", effSetBypass, 0, nullptr, 0},
        {"identify", effIdentify, 0, nullptr, vstFourCC('N', 'v', 'E', 'f')},
        {"no editor rect", effEditGetRect, 0, "", 0},
        {"no editor open", effEditOpen, 0, "", 0},
        {"no editor close", effEditClose, 0, nullptr, 0},
        {"no editor key", effEditKeyDown, 'a', nullptr, 0},
        {"unknown opcode", 1234, 0, nullptr, 0},
    };
    for (const Case& c : cases) {
        // 1024 bytes aligned to 8, so the buffer can stand in for any record a request fills.
        alignas(8) char buffer[1024];
        std::memset(buffer, 0x5a, sizeof buffer);
        if (c.text)
            std::memcpy(buffer, c.text, std::strlen(c.text) + 1);
        EXPECT_EQ(dispatch(e, c.opcode, c.index, 0, c.text ? buffer : nullptr), c.expected) << c.name;
        // A request the plug-in does not answer leaves the host's record alone.
        if (c.text && c.expected == 0) {
            const std::size_t after = std::strlen(c.text) + 1;
            for (std::size_t i = after; i < sizeof(VstPinProperties); ++i)
                ASSERT_EQ(buffer[i], 0x5a) << c.name << " wrote byte " << i;
        }
    }

    // Non-null values the test can recognise: the default answer must set both to null.
    VstSpeakerArrangement* in = reinterpret_cast<VstSpeakerArrangement*>(1);
    VstSpeakerArrangement* out = reinterpret_cast<VstSpeakerArrangement*>(1);
    // The input arrangement's address travels in value as an integer, and the output arrangement's
    // address travels in ptr.
    EXPECT_EQ(dispatch(e, effGetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&in), &out), 0);
    EXPECT_EQ(in, nullptr);
    EXPECT_EQ(out, nullptr);

    // kVstMaxProgNameLen + 1 bytes, all 'x', so an empty answer shows as a terminator at byte 0.
    char name[kVstMaxProgNameLen + 1];
    std::memset(name, 'x', sizeof name);
    dispatch(e, effGetProgramName, 0, 0, name);
    EXPECT_STREQ(name, "");
    // None of the default answers may call back into the host, so the recorded call list stays
    // empty.
    EXPECT_TRUE(host.calls.empty()) << "a plug-in answering the host should not call it back";
    dispatch(e, effClose);
}

// ---- the dispatcher's mapping onto the virtual operations ----

TEST(AudioEffect, DispatcherForwardsEachRequestToItsOperation)
{
    struct Case {
        const char* name;
        VstInt32 opcode;
        VstInt32 index;
        VstIntPtr value;
        const char* text; // copied into the buffer handed as ptr; null hands no buffer
        float opt;
        VstIntPtr expected;
        const char* journal;
    };
    // Requests with bad arguments never reach the operation: a program past the last, a rate that
    // is 0, negative, NaN or infinite, or a missing buffer. Those cases expect an empty journal
    // and, where answered, 0. Some arguments are remapped on the way: for the indexed program
    // name, value is the category and index is the index ("3 1"); for chunks, index 1 means preset
    // and value is the byte size. Text-to-parameter is forwarded even with null text.
    const Case cases[] = {
        {"open", effOpen, 0, 0, nullptr, 0, 0, "open"},
        {"mains on", effMainsChanged, 0, 1, nullptr, 0, 0, "resume"},
        {"mains off", effMainsChanged, 0, 0, nullptr, 0, 0, "suspend"},
        {"program", effSetProgram, 0, 1, nullptr, 0, 0, "setProgram 1"},
        {"program past the last", effSetProgram, 0, 2, nullptr, 0, 0, ""},
        {"negative program", effSetProgram, 0, -1, nullptr, 0, 0, ""},
        {"current program", effGetProgram, 0, 0, nullptr, 0, 0, ""},
        {"program name", effSetProgramName, 0, 0, "Lead", 0, 0, "setProgramName Lead"},
        {"program name without text", effSetProgramName, 0, 0, nullptr, 0, 0, ""},
        {"sample rate", effSetSampleRate, 0, 0, nullptr, 96000.0f, 0, "setSampleRate 96000"},
        {"sample rate 0", effSetSampleRate, 0, 0, nullptr, 0.0f, 0, ""},
        {"negative sample rate", effSetSampleRate, 0, 0, nullptr, -44100.0f, 0, ""},
        {"NaN sample rate", effSetSampleRate, 0, 0, nullptr, std::numeric_limits<float>::quiet_NaN(), 0, ""},
        {"infinite sample rate", effSetSampleRate, 0, 0, nullptr, std::numeric_limits<float>::infinity(), 0,
         ""},
        {"block size", effSetBlockSize, 0, 512, nullptr, 0, 0, "setBlockSize 512"},
        {"both at once", effSetBlockSizeAndSampleRate, 0, 64, nullptr, 22050.0f, 1,
         "setBlockSize 64; setSampleRate 22050"},
        {"both at once, rate 0", effSetBlockSizeAndSampleRate, 0, 64, nullptr, 0.0f, 1, "setBlockSize 64"},
        {"parameter name", effGetParamName, 2, 0, "", 0, 0, "getParameterName 2"},
        {"parameter name without buffer", effGetParamName, 2, 0, nullptr, 0, 0, ""},
        {"text to parameter", effString2Parameter, 1, 0, "-6 dB", 0, 1, "string2parameter 1 -6 dB"},
        {"text to parameter, no text", effString2Parameter, 1, 0, nullptr, 0, 1, "string2parameter 1 (null)"},
        {"program name indexed", effGetProgramNameIndexed, 1, 3, "", 0, 1, "getProgramNameIndexed 3 1"},
        {"get chunk", effGetChunk, 1, 0, "", 0, 12, "getChunk preset"},
        {"get chunk without pointer", effGetChunk, 0, 0, nullptr, 0, 0, ""},
        {"set chunk", effSetChunk, 0, 16, "", 0, 1, "setChunk 16 bank"},
        {"set chunk without data", effSetChunk, 0, 16, nullptr, 0, 0, ""},
        {"set chunk of negative size", effSetChunk, 1, -1, "", 0, 0, ""},
        {"events without list", effProcessEvents, 0, 0, nullptr, 0, 0, ""},
        {"can do", effCanDo, 0, 0, "bypass", 0, 1, "canDo bypass"},
        {"can do without text", effCanDo, 0, 0, nullptr, 0, 0, ""},
        {"a throwing operation", effCanDo, 0, 0, "throw", 0, 0, "canDo throw"},
        {"bypass", effSetBypass, 0, 1, nullptr, 0, 1, "setBypass on"},
        {"start", effStartProcess, 0, 0, nullptr, 0, 1, "startProcess"},
        {"stop", effStopProcess, 0, 0, nullptr, 0, 1, "stopProcess"},
        {"precision", effSetProcessPrecision, 0, kVstProcessPrecision64, nullptr, 0, 1,
         "setProcessPrecision 1"},
        {"vendor specific", effVendorSpecific, 7, 2, nullptr, 0.5f, 0xbeef, "vendorSpecific 7 2 0.5"},
    };
    for (const Case& c : cases) {
        // A fresh journal and effect for each case, so the journal holds only what that one
        // request caused.
        Journal journal;
        auto* effect = new ProbeEffect(nullptr, journal);
        // Zeroed, and aligned so it can receive the chunk pointer in the get-chunk case.
        alignas(8) char buffer[256] = {};
        if (c.text)
            std::memcpy(buffer, c.text, std::strlen(c.text) + 1);
        AEffect* e = effect->getAeffect();
        EXPECT_EQ(dispatch(e, c.opcode, c.index, c.value, c.text ? buffer : nullptr, c.opt), c.expected)
            << c.name;
        EXPECT_EQ(journal.joined(), c.journal) << c.name;
        // Deletes this case's effect before the next one is made.
        dispatch(e, effClose);
    }
}

TEST(AudioEffect, ProgramStaysWhereTheHostPutIt)
{
    Journal journal;
    auto* effect = new ProbeEffect(nullptr, journal);
    AEffect* e = effect->getAeffect();
    dispatch(e, effSetProgram, 0, 1);
    EXPECT_EQ(dispatch(e, effGetProgram), 1);
    // Program 7 is past the last of two programs, so the request is ignored and the program stays
    // 1.
    dispatch(e, effSetProgram, 0, 7);
    EXPECT_EQ(dispatch(e, effGetProgram), 1);
    dispatch(e, effClose);
}

TEST(AudioEffect, CloseCallsCloseThenDeletesTheEffectAndItsEditor)
{
    Journal journal;
    auto* effect = new ProbeEffect(nullptr, journal);
    effect->setEditor(new ProbeEditor(effect, journal));
    EXPECT_EQ(dispatch(effect->getAeffect(), effClose), 1);
    // Close writes only "close" to the journal, with no suspend first. Both objects are deleted,
    // and the journal on the stack outlives them.
    EXPECT_EQ(journal.joined(), "close");
    EXPECT_TRUE(journal.effectDeleted);
    EXPECT_TRUE(journal.editorDeleted);
}

TEST(AudioEffect, EditorRequestsReachTheEditor)
{
    Journal journal;
    auto* effect = new ProbeEffect(nullptr, journal);
    auto* editor = new ProbeEditor(effect, journal);
    AEffect* e = effect->getAeffect();
    effect->setEditor(editor);
    // Set by setEditor because this editor shows in the host's window.
    EXPECT_EQ(e->flags & effFlagsHasEditor, effFlagsHasEditor);

    ERect* rect = nullptr;
    // ptr carries an ERect** that receives the editor's own rect address; without it the request
    // answers 0.
    EXPECT_EQ(dispatch(e, effEditGetRect, 0, 0, &rect), 1);
    EXPECT_EQ(rect, &editor->rect);
    EXPECT_EQ(dispatch(e, effEditGetRect, 0, 0, nullptr), 0);

    int window = 0;
    EXPECT_EQ(dispatch(e, effEditOpen, 0, 0, &window), 1);
    EXPECT_TRUE(editor->isOpen());
    dispatch(e, effEditIdle);
    dispatch(e, effEditIdle);
    EXPECT_EQ(editor->idles, 2);

    // The character travels in index, the virtual key in value, and the modifier in opt as a
    // float; they arrive split into the key code's fields.
    EXPECT_EQ(dispatch(e, effEditKeyDown, 'a', VKEY_LEFT, nullptr, static_cast<float>(MODIFIER_SHIFT)), 1);
    EXPECT_EQ(editor->lastKey.character, 'a');
    EXPECT_EQ(editor->lastKey.virt, VKEY_LEFT);
    EXPECT_EQ(editor->lastKey.modifier, MODIFIER_SHIFT);
    // The knob mode travels in value.
    EXPECT_EQ(dispatch(e, effSetEditKnobMode, 0, 2), 1);
    EXPECT_EQ(editor->knobMode, 2);

    EXPECT_EQ(dispatch(e, effEditClose), 1);
    EXPECT_FALSE(editor->isOpen());

    // Replacing the editor deletes the old one; none clears the flag.
    effect->setEditor(nullptr);
    EXPECT_TRUE(journal.editorDeleted);
    EXPECT_EQ(e->flags & effFlagsHasEditor, 0);
    EXPECT_EQ(dispatch(e, effEditGetRect, 0, 0, &rect), 0);
    dispatch(e, effClose);
}

// An editor that cannot appear in the host's window is not advertised, yet the
// requests of a host that opens it anyway (our tests and tools) still reach it.
TEST(AudioEffect, OnlyAnEditorThatShowsInTheHostsWindowIsAdvertised)
{
    Journal journal;
    auto* effect = new ProbeEffect(nullptr, journal);
    auto* editor = new ProbeEditor(effect, journal);
    editor->inHostWindow = false;
    AEffect* e = effect->getAeffect();
    effect->setEditor(editor);
    // setEditor leaves the flag off here because inHostWindow is false.
    EXPECT_EQ(e->flags & effFlagsHasEditor, 0);
    ERect* rect = nullptr;
    EXPECT_EQ(dispatch(e, effEditGetRect, 0, 0, &rect), 1);
    int window = 0;
    EXPECT_EQ(dispatch(e, effEditOpen, 0, 0, &window), 1);
    EXPECT_TRUE(editor->isOpen());
    EXPECT_EQ(dispatch(e, effEditClose), 1);
    dispatch(e, effClose);
}

// ---- what the plug-in sends to the host ----

TEST(AudioEffect, SetParameterAutomatedSetsBeforeTellingTheHost)
{
    Journal journal;
    ScriptedHost host;
    auto* effect = new ProbeEffect(ScriptedHost::callback, journal);
    AEffect* e = effect->getAeffect();
    // Runs inside the callback and reads the parameter through the record, so seeing 0.25 proves
    // the value was stored before the host was told.
    host.onCall = [&](const HostCall& call) {
        if (call.opcode == audioMasterAutomate)
            journal.add("host sees " + number(e->getParameter(e, call.index)));
    };
    effect->setParameterAutomated(1, 0.25f);
    EXPECT_EQ(journal.joined(), "setParameter 1 0.25; host sees 0.25");
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].opcode, audioMasterAutomate);
    EXPECT_EQ(host.calls[0].index, 1);
    EXPECT_EQ(host.calls[0].opt, 0.25f);
    // Cleared before close, so the lambda, which reads through e, cannot run against the deleted
    // effect.
    host.onCall = nullptr;
    dispatch(e, effClose);
}

TEST(AudioEffect, HostCallsCarryTheirOpcodeAndArguments)
{
    Journal journal;
    ScriptedHost host;
    auto* effect = new ProbeEffect(ScriptedHost::callback, journal);
    struct Case {
        const char* name;
        std::function<void()> call;
        VstInt32 opcode;
        VstInt32 index;
        VstIntPtr value;
    };
    // Each helper must make exactly one host call carrying its opcode, index and value. The window
    // size sends width in index and height in value; the time request sends its filter mask in
    // value. Answers come from the scripted host: 2400 for the version and its default 1
    // otherwise.
    const Case cases[] = {
        {"master version", [&] { EXPECT_EQ(effect->getMasterVersion(), 2400); }, audioMasterVersion, 0, 0},
        {"begin edit", [&] { EXPECT_TRUE(effect->beginEdit(3)); }, audioMasterBeginEdit, 3, 0},
        {"end edit", [&] { EXPECT_TRUE(effect->endEdit(3)); }, audioMasterEndEdit, 3, 0},
        {"update display", [&] { EXPECT_TRUE(effect->updateDisplay()); }, audioMasterUpdateDisplay, 0, 0},
        {"io changed", [&] { EXPECT_TRUE(effect->ioChanged()); }, audioMasterIOChanged, 0, 0},
        {"size window", [&] { EXPECT_TRUE(effect->sizeWindow(300, 200)); }, audioMasterSizeWindow, 300, 200},
        {"time info", [&] { effect->getTimeInfo(kVstTempoValid | kVstPpqPosValid); }, audioMasterGetTime, 0,
         kVstTempoValid | kVstPpqPosValid},
        {"can host do", [&] { EXPECT_EQ(effect->canHostDo("sizeWindow"), 1); }, audioMasterCanDo, 0, 0},
        {"vendor version", [&] { effect->getHostVendorVersion(); }, audioMasterGetVendorVersion, 0, 0},
        {"process level", [&] { effect->getCurrentProcessLevel(); }, audioMasterGetCurrentProcessLevel, 0, 0},
        {"idle", [&] { effect->masterIdle(); }, audioMasterIdle, 0, 0},
    };
    for (const Case& c : cases) {
        host.calls.clear();
        c.call();
        ASSERT_EQ(host.calls.size(), 1u) << c.name;
        EXPECT_EQ(host.calls[0].opcode, c.opcode) << c.name;
        EXPECT_EQ(host.calls[0].index, c.index) << c.name;
        EXPECT_EQ(host.calls[0].value, c.value) << c.name;
    }
    // Only the can-do request stored text, and the stored text is the name that was asked.
    EXPECT_EQ(host.canDoText, "sizeWindow");

    VstEvents events{};
    host.calls.clear();
    EXPECT_TRUE(effect->sendVstEventsToHost(&events));
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].opcode, audioMasterProcessEvents);
    EXPECT_EQ(host.calls[0].ptr, &events);
    dispatch(effect->getAeffect(), effClose);
}

TEST(AudioEffect, TimeInfoIsTheHostsRecordOrNull)
{
    Journal journal;
    ScriptedHost host;
    auto* effect = new ProbeEffect(ScriptedHost::callback, journal);
    VstTimeInfo info{};
    info.tempo = 133.0;
    host.timeInfo = &info;
    // The pointer comes back as the host gave it, not a copy; a host answer of 0 gives null.
    EXPECT_EQ(effect->getTimeInfo(kVstTempoValid), &info);
    host.timeInfo = nullptr;
    EXPECT_EQ(effect->getTimeInfo(kVstTempoValid), nullptr);
    dispatch(effect->getAeffect(), effClose);
}

TEST(AudioEffect, WithoutAHostCallbackEveryHostCallAnswersNothing)
{
    Journal journal;
    // With a null callback every host request answers 0 or false. Parameter storage and the sample
    // rate still work locally, and updateSampleRate keeps 44100.
    auto* effect = new ProbeEffect(nullptr, journal);
    EXPECT_EQ(effect->getTimeInfo(kVstTempoValid), nullptr);
    EXPECT_EQ(effect->getMasterVersion(), 0);
    EXPECT_FALSE(effect->updateDisplay());
    EXPECT_FALSE(effect->ioChanged());
    EXPECT_FALSE(effect->beginEdit(0));
    EXPECT_EQ(effect->canHostDo("sendVstEvents"), 0);
    char text[kVstMaxVendorStrLen + 1];
    std::memset(text, 'x', sizeof text);
    // Even when nothing is received, the buffer is written as an empty string.
    EXPECT_FALSE(effect->getHostVendorString(text));
    EXPECT_STREQ(text, "");
    effect->setParameterAutomated(0, 0.5f);
    EXPECT_EQ(effect->params[0], 0.5f);
    EXPECT_EQ(effect->updateSampleRate(), 44100.0f);
    dispatch(effect->getAeffect(), effClose);
}

TEST(AudioEffect, HostStringsAreCutToTheirLimit)
{
    Journal journal;
    ScriptedHost host;
    auto* effect = new ProbeEffect(ScriptedHost::callback, journal);
    // A 100-character reply must come out as 64 characters and a terminator. Byte 65 keeps its
    // 'x', so no more than 65 bytes reached the caller's 72-byte buffer.
    host.reply = std::string(100, 'v');
    char text[kVstMaxVendorStrLen + 8];
    std::memset(text, 'x', sizeof text);
    EXPECT_TRUE(effect->getHostVendorString(text));
    EXPECT_EQ(std::string(text), std::string(kVstMaxVendorStrLen, 'v'));
    EXPECT_EQ(text[kVstMaxVendorStrLen + 1], 'x');

    host.reply = "Test Host";
    EXPECT_TRUE(effect->getHostProductString(text));
    EXPECT_STREQ(text, "Test Host");
    dispatch(effect->getAeffect(), effClose);
}

// ---- the record's entries ----

TEST(AudioEffect, RecordEntriesReachTheObjectAndIgnoreAMissingOne)
{
    Journal journal;
    auto* effect = new ProbeEffect(nullptr, journal);
    AEffect* e = effect->getAeffect();
    e->setParameter(e, 2, 0.75f);
    EXPECT_EQ(e->getParameter(e, 2), 0.75f);

    float inL[4] = {1, 2, 3, 4}, inR[4] = {-1, -2, -3, -4}, outL[4] = {}, outR[4] = {};
    float* in[2] = {inL, inR};
    float* out[2] = {outL, outR};
    // The probe doubles each sample: outL[3] = 2 * 4 = 8 and outR[0] = 2 * -1 = -2.
    e->processReplacing(e, in, out, 4);
    EXPECT_EQ(outL[3], 8.0f);
    EXPECT_EQ(outR[0], -2.0f);

    double dL[2] = {1, 2}, dR[2] = {3, 4}, oL[2] = {}, oR[2] = {};
    double* din[2] = {dL, dR};
    double* dout[2] = {oL, oR};
    // The double path triples: oR[1] = 3 * 4 = 12.
    e->processDoubleReplacing(e, din, dout, 2);
    EXPECT_EQ(oR[1], 12.0);

    // A record whose object is gone answers nothing and touches nothing.
    AEffect orphan = *e;
    orphan.object = nullptr;
    EXPECT_EQ(orphan.dispatcher(&orphan, effGetVstVersion, 0, 0, nullptr, 0.0f), 0);
    EXPECT_EQ(orphan.getParameter(&orphan, 2), 0.0f);
    orphan.setParameter(&orphan, 2, 0.1f);
    orphan.processReplacing(&orphan, in, out, 4);
    EXPECT_EQ(effect->params[2], 0.75f);
    dispatch(e, effClose);
}

TEST(AudioEffect, AccumulatingProcessAddsInSlicesAndStaysInsideTheBuffers)
{
    Journal journal;
    auto* effect = new ProbeEffect(nullptr, journal);
    AEffect* e = effect->getAeffect();
    constexpr int kFrames = 600; // more than one internal slice
    // The outputs start at 1 so the accumulation shows. One extra element per channel holds -99,
    // so any write past the frames is caught.
    std::vector<float> inL(kFrames), inR(kFrames), outL(kFrames + 1, 1.0f), outR(kFrames + 1, 1.0f);
    for (int i = 0; i < kFrames; ++i) {
        inL[i] = static_cast<float>(i);
        inR[i] = static_cast<float>(-i);
    }
    outL[kFrames] = outR[kFrames] = -99.0f;
    float* in[2] = {inL.data(), inR.data()};
    float* out[2] = {outL.data(), outR.data()};
    // Accumulating process adds the replacing result to what is already there: outL[i] = 1 + 2i
    // and outR[i] = 1 - 2i. The result must stay exact across slice boundaries.
    e->process(e, in, out, kFrames);
    for (int i = 0; i < kFrames; ++i) {
        ASSERT_EQ(outL[i], 1.0f + 2.0f * i) << i;
        ASSERT_EQ(outR[i], 1.0f - 2.0f * i) << i;
    }
    EXPECT_EQ(outL[kFrames], -99.0f);
    EXPECT_EQ(outR[kFrames], -99.0f);

    // In place: the outputs are the inputs, so each sample becomes three times itself.
    float* inPlace[2] = {inL.data(), inR.data()};
    // With the outputs the same as the inputs, each sample x becomes x + 2x = 3x, e.g. inL[599] =
    // 1797.
    e->process(e, inPlace, inPlace, kFrames);
    EXPECT_EQ(inL[599], 3.0f * 599);
    EXPECT_EQ(inR[300], -3.0f * 300);

    // Null outputs and a frame count of 0 must both return without touching any buffer.
    e->process(e, in, nullptr, kFrames);
    e->process(e, in, out, 0);
    dispatch(e, effClose);
}

} // namespace
