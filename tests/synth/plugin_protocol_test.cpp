// The synthesizer as a host meets it through its exported entry: identity, the
// dispatcher's answers, the parameter laws and texts, programs and chunks.
#include "plugin_host.h"

#include "gfx/window.h"
#include "synth/engine/pitch_table.h"
#include "vstgui/editor_snapshot.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using synthtest::PluginHost;

constexpr VstIntPtr kCockos = static_cast<VstIntPtr>(0xbeef0000u);

TEST(SynthProtocol, EffectRecordAndHostInit)
{
    PluginHost host;
    const AEffect& e = *host.effect;
    EXPECT_EQ(e.magic, kEffectMagic);
    EXPECT_EQ(e.numPrograms, 64);
    EXPECT_EQ(e.numParams, 60);
    EXPECT_EQ(e.numInputs, 0);
    EXPECT_EQ(e.numOutputs, 2);
    // The editor is advertised only where it can appear in the host's window (on
    // Linux it draws in memory alone, and hosts then show their own controls).
    const VstInt32 editor = gfx::hasNativeWindows() ? effFlagsHasEditor : 0;
    EXPECT_EQ(e.flags, editor | effFlagsCanReplacing | effFlagsProgramChunks | effFlagsCanDoubleReplacing |
                           effFlagsIsSynth);
    EXPECT_EQ(e.uniqueID, vstFourCC('v', 'x', 'k', 'q'));
    EXPECT_EQ(e.version, 10204);
    EXPECT_EQ(e.initialDelay, 0);
    EXPECT_EQ(e.ioRatio, 1.0f);
    EXPECT_NE(e.process, nullptr);
    EXPECT_NE(e.processReplacing, nullptr);
    EXPECT_NE(e.processDoubleReplacing, nullptr);
    // effOpen identified the host once.
    host.Dispatch(effOpen);
    EXPECT_EQ(host.log.productQueries, 1);
    EXPECT_EQ(host.log.versionQueries, 1);
    EXPECT_EQ(host.log.canDoQuestions, std::vector<std::string>{"NIMKPIVendorSpecificCallbacks"});
}

TEST(SynthProtocol, DispatcherAnswers)
{
    PluginHost host;
    struct Row {
        const char* what;
        VstInt32 opcode;
        VstInt32 index;
        VstIntPtr value;
        const char* text; // for effCanDo, the question
        VstIntPtr expected;
    };
    const Row rows[] = {
        {"identify", effIdentify, 0, 0, nullptr, vstFourCC('N', 'v', 'E', 'f')},
        {"vendor version", effGetVendorVersion, 0, 0, nullptr, 10204},
        {"vst version", effGetVstVersion, 0, 0, nullptr, 2400},
        {"category", effGetPlugCategory, 0, 0, nullptr, kPlugCategSynth},
        {"tail", effGetTailSize, 0, 0, nullptr, 0},
        {"program", effGetProgram, 0, 0, nullptr, 0},
        {"automatable", effCanBeAutomated, 5, 0, nullptr, 1},
        {"automatable beyond", effCanBeAutomated, 999, 0, nullptr, 1},
        {"key names", effGetMidiKeyName, 0, 0, nullptr, 0},
        {"var io", effProcessVarIo, 0, 0, nullptr, 0},
        {"input pin", effGetInputProperties, 0, 0, nullptr, 0},
        {"editor rect", effEditGetRect, 0, 0, nullptr, 1},
        {"editor open without a host window", effEditOpen, 0, 0, nullptr, 1},
        {"editor close", effEditClose, 0, 0, nullptr, 1},
        {"idle", effEditIdle, 0, 0, nullptr, 0},
        {"unknown opcode", 200, 0, 0, nullptr, 0},
        {"events without list", effProcessEvents, 0, 0, nullptr, 0},
        {"can do time info", effCanDo, 0, 0, "receiveVstTimeInfo", 1},
        {"can do send events", effCanDo, 0, 0, "sendVstEvents", 1},
        {"can do send midi", effCanDo, 0, 0, "sendVstMidiEvent", 1},
        {"can do receive events", effCanDo, 0, 0, "receiveVstEvents", 1},
        {"can do receive midi", effCanDo, 0, 0, "receiveVstMidiEvent", 1},
        {"can do cockos", effCanDo, 0, 0, "hasCockosExtensions", kCockos},
        {"can do cockos view", effCanDo, 0, 0, "hasCockosViewAsConfig", kCockos},
        {"can do nks", effCanDo, 0, 0, "NKSCallbacks", 0},
        {"can do bypass", effCanDo, 0, 0, "bypass", 0},
        {"vendor: step query of a choice", effVendorSpecific, effGetParamName, 0, nullptr, 0xbeef},
        {"vendor: step query of a continuous", effVendorSpecific, effGetParamName, 1, nullptr, 0},
        {"vendor: step query beyond", effVendorSpecific, effGetParamName, 60, nullptr, 0},
        {"vendor: other", effVendorSpecific, 3, 0, nullptr, 0},
        {"vendor: our host asking for the editor", effVendorSpecific, vstgui::kEditorSnapshotIndex,
         vstgui::kEditorPresentValue, nullptr, vstgui::kEditorSnapshotAnswer},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        char text[64] = {};
        if (r.text != nullptr)
            std::snprintf(text, sizeof text, "%s", r.text);
        EXPECT_EQ(host.Dispatch(r.opcode, r.index, r.value, r.text != nullptr ? text : nullptr), r.expected);
    }

    struct TextRow {
        VstInt32 opcode;
        const char* expected;
        VstIntPtr result;
    };
    for (const TextRow& r :
         {TextRow{effGetEffectName, "Halvorik", 1}, TextRow{effGetVendorString, "Tarnwick Music", 1},
          TextRow{effGetProductString, "", 1}}) {
        VstIntPtr result = -1;
        EXPECT_EQ(host.Text(r.opcode, 0, &result), r.expected);
        EXPECT_EQ(result, r.result);
    }

    // The host extension's display query: a text at a value the parameter is not set to.
    char display[64] = {};
    EXPECT_EQ(host.Dispatch(effVendorSpecific, effGetParamDisplay, 0, display, 0.5f), 0xbeef);
    EXPECT_STREQ(display, "8");
    EXPECT_EQ(host.Display(0), "1");
}

TEST(SynthProtocol, OutputPinsAndSpeakers)
{
    PluginHost host;
    VstPinProperties pin{};
    ASSERT_EQ(host.Dispatch(effGetOutputProperties, 0, 0, &pin), 1);
    EXPECT_STREQ(pin.label, "Halvorik ");
    EXPECT_EQ(pin.flags, kVstPinIsActive | kVstPinIsStereo);
    pin = {};
    ASSERT_EQ(host.Dispatch(effGetOutputProperties, 1, 0, &pin), 1);
    EXPECT_STREQ(pin.label, "Halvorik ");
    EXPECT_EQ(pin.flags, kVstPinIsActive);
    EXPECT_EQ(host.Dispatch(effGetOutputProperties, 2, 0, &pin), 0);

    VstSpeakerArrangement* in = nullptr;
    VstSpeakerArrangement* out = nullptr;
    ASSERT_EQ(host.Dispatch(effGetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&in), &out), 1);
    ASSERT_NE(in, nullptr);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(in->numChannels, 0);
    EXPECT_EQ(out->type, kSpeakerArrStereo);
    EXPECT_EQ(out->numChannels, 2);
}

// Whole hertz of the cutoff display at a pitch index.
std::string Hz(int pitch)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(synth::PitchTable::Frequency(pitch)));
    return text;
}

TEST(SynthProtocol, ParameterLawsAndTexts)
{
    PluginHost host;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Row {
        int index;
        float set;
        std::string display;
        float normalised; // what getParameter answers afterwards
    };
    const Row rows[] = {
        {0, 0.5f, "8", 0.5f},        // floor(6 * 0.5 + 0.5) = 3
        {0, 0.55f, "8", 0.5f},       // snapped to the choice
        {0, 1.0f, "64", 1.0f},       //
        {0, 2.0f, "64", 1.0f},       // beyond 1: clamped
        {0, -1.0f, "1", 0.0f},       // below 0: clamped
        {0, nan, "1", 0.0f},         // NaN counts as 0
        {1, 0.5f, "0.31", 0.5f},     // 5 * 0.5^4 seconds
        {1, 1.0f, "5.00", 1.0f},     //
        {4, 0.25f, "0.25", 0.25f},   //
        {5, 0.0f, "-64", 0.0f},      //
        {7, 0.0f, "-7.0", 0.0f},     // semitones of the interval
        {7, 1.0f, "7.0", 1.0f},      //
        {8, 0.5f, "384", 0.5f},      // 384.25: continuous, not snapped; shown truncated
        {28, 0.5f, Hz(12220), 0.5f}, // the default 0.7071, at pitch floor(0.7071 * 17281 + 0.5)
        {28, 1.0f, "19912", 1.0f},   // the top entry
        {28, 0.0f, Hz(0), 0.0f},     //
        {30, 0.0f, "-7681", 0.0f},   //
        {33, 0.5f, "6.251", 0.5f},   // 0.001 + 99.998 / 16
        {35, 1.0f, "Host", 1.0f},    //
        {49, 0.5f, "0.00", 0.5f},    // dB
        {49, 0.0f, "-15.00", 0.0f},  //
        {55, 1.0f, "15.00", 1.0f},   //
        {56, 15.0f / 19.0f, "1/16", 15.0f / 19.0f},
        {56, 1.0f, "1/64", 1.0f}, //
        {59, 0.5f, "50", 0.5f},   //
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "parameter " << r.index << " at " << r.set);
        host.SetParam(r.index, r.set);
        EXPECT_EQ(host.Display(r.index), r.display);
        EXPECT_NEAR(host.GetParam(r.index), r.normalised, 1e-6);
    }

    // Defaults, names and empty labels.
    PluginHost fresh;
    struct Default {
        int index;
        const char* name;
        const char* display;
    };
    for (const Default& d :
         {Default{0, "Voices", "1"}, Default{1, "Portamnt", "0.00"}, Default{6, "Detune", "5"},
          Default{7, "I. Tune", "7.0"}, Default{10, "Square 8", "On"}, Default{26, "Flt Mode", "Lowpass"},
          Default{27, "Flt Pole", "24"}, Default{32, "Flt Keyb", "768"}, Default{33, "LFO Frq", "5.500"},
          Default{46, "AmpEnv S", "1.000"}, Default{53, "EQ 2.5K", "0.00"}, Default{56, "SyncRate", "1/16"},
          Default{59, "MW > Fc", "0"}}) {
        SCOPED_TRACE(d.name);
        EXPECT_EQ(fresh.Text(effGetParamName, d.index), d.name);
        EXPECT_EQ(fresh.Display(d.index), d.display);
    }
    EXPECT_NEAR(fresh.GetParam(28), 0.5, 1e-7);
    for (int i = 0; i < 60; ++i)
        EXPECT_EQ(fresh.Text(effGetParamLabel, i), "");
    // Outside the table nothing changes and nothing is read.
    fresh.SetParam(60, 1.0f);
    fresh.SetParam(-1, 1.0f);
    EXPECT_EQ(fresh.GetParam(60), 0.0f);
    EXPECT_EQ(fresh.GetParam(-1), 0.0f);
    EXPECT_EQ(fresh.Text(effGetParamName, 60), "");
}

TEST(SynthProtocol, StringToParameter)
{
    PluginHost host;
    struct Row {
        int index;
        const char* text;
        VstIntPtr result;
        const char* display; // afterwards
    };
    const Row rows[] = {
        {0, "16", 1, "16"},       // a display text
        {0, "17", 0, "16"},       // no such text: nothing changes
        {35, "Host", 1, "Host"},  //
        {35, "host", 0, "Host"},  // texts match exactly
        {49, "-3.5", 1, "-3.50"}, // a number in the parameter's units
        {49, "99", 1, "15.00"},   // clamped to the range
        {49, " +2.25dB", 1, "2.25"},
        {8, "12.7", 1, "12"},    // not snapped to the step
        {4, "abc", 1, "0.00"},   // no number reads as 0
        {33, "nan", 1, "0.001"}, // NaN counts as 0, then the range
        {29, "inf", 1, "1.000"}, //
        {7, "128", 1, "1.0"},    // display function, so a number
        {4, nullptr, 1, "0.00"}, // no text: answered, nothing changes
        {60, "1", 0, ""},        // no such parameter
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.index << " " << (r.text != nullptr ? r.text : "(null)"));
        char text[64] = {};
        if (r.text != nullptr)
            std::snprintf(text, sizeof text, "%s", r.text);
        EXPECT_EQ(host.Dispatch(effString2Parameter, r.index, 0, r.text != nullptr ? text : nullptr),
                  r.result);
        EXPECT_EQ(host.Display(r.index), r.display);
    }
    EXPECT_NEAR(host.GetParam(8), std::sqrt(12.7 / 1537.0), 1e-6);
}

TEST(SynthProtocol, ProgramNames)
{
    PluginHost host;
    EXPECT_EQ(host.Text(effGetProgramName), "Empty");
    char name[64] = "My Lead";
    host.Dispatch(effSetProgramName, 0, 0, name);
    EXPECT_EQ(host.Text(effGetProgramName), "My Lead");
    VstIntPtr result = -1;
    EXPECT_EQ(host.Text(effGetProgramNameIndexed, 0, &result), "My Lead");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(host.Text(effGetProgramNameIndexed, 63, &result), "Empty");
    EXPECT_EQ(host.Text(effGetProgramNameIndexed, 64, &result), "");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(host.Text(effGetProgramNameIndexed, -1, &result), "");
    EXPECT_EQ(result, 0);
    // Names go to hosts cut to 24 characters; the store keeps more.
    char longName[] = "A rather long program name of forty";
    host.Dispatch(effSetProgramName, 0, 0, longName);
    EXPECT_EQ(host.Text(effGetProgramName), std::string(longName).substr(0, 24));
    host.Dispatch(effSetProgramName, 0, 0, nullptr); // no text: nothing changes
    EXPECT_EQ(host.Text(effGetProgramName), std::string(longName).substr(0, 24));
}

TEST(SynthProtocol, ProgramChangesFromHostKeepEditsAndFromMidiDoNot)
{
    PluginHost host;
    host.Start();
    host.SetParam(4, 0.8f);
    host.Dispatch(effSetProgram, 0, 1);
    EXPECT_EQ(host.Dispatch(effGetProgram), 1);
    EXPECT_EQ(host.Display(4), "0.50"); // program 1 holds the defaults
    host.SetParam(4, 0.3f);
    host.Dispatch(effSetProgram, 0, 0);
    EXPECT_EQ(host.Display(4), "0.80"); // the edit was stored into program 0 when it was left

    // A MIDI program change leaves without storing: program 0's new edit is lost.
    host.SetParam(4, 0.1f);
    host.SendEvents({{0, 0xC3, 1, 0}}, 0);
    EXPECT_EQ(host.Dispatch(effGetProgram), 1);
    EXPECT_EQ(host.Display(4), "0.30");
    host.SendEvents({{0, 0xC0, 0, 0}}, 0);
    EXPECT_EQ(host.Display(4), "0.80");
    // Programs 64..127 do not exist; nor do host indices outside the bank.
    host.SendEvents({{0, 0xC0, 100, 0}}, 0);
    host.Dispatch(effSetProgram, 0, 64);
    host.Dispatch(effSetProgram, 0, -1);
    EXPECT_EQ(host.Dispatch(effGetProgram), 0);
    EXPECT_EQ(host.log.updateDisplays, 0); // program changes from the host are not announced back
}

// ---- chunks ----

std::vector<unsigned char> GetChunk(PluginHost& host, bool program)
{
    void* data = nullptr;
    const VstIntPtr size = host.Dispatch(effGetChunk, program ? 1 : 0, 0, &data);
    if (size <= 0 || data == nullptr)
        return {};
    const auto* p = static_cast<const unsigned char*>(data);
    return std::vector<unsigned char>(p, p + size);
}

VstIntPtr SetChunk(PluginHost& host, std::vector<unsigned char> chunk, bool program)
{
    return host.Dispatch(effSetChunk, program ? 1 : 0, static_cast<VstIntPtr>(chunk.size()), chunk.data());
}

double DoubleAt(const std::vector<unsigned char>& chunk, size_t offset)
{
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits |= static_cast<uint64_t>(chunk[offset + static_cast<size_t>(i)]) << (8 * i);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

void PutDouble(std::vector<unsigned char>& chunk, size_t offset, double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof v);
    for (int i = 0; i < 8; ++i)
        chunk[offset + static_cast<size_t>(i)] = static_cast<unsigned char>(bits >> (8 * i));
}

void PutInt32(std::vector<unsigned char>& chunk, size_t offset, int32_t v)
{
    for (int i = 0; i < 4; ++i)
        chunk[offset + static_cast<size_t>(i)] =
            static_cast<unsigned char>(static_cast<uint32_t>(v) >> (8 * i));
}

const unsigned char kHeader[8] = {'t', 'f', 'f', 'p', 0, 0, 1, 0};

TEST(SynthChunks, ProgramChunkLayout)
{
    PluginHost host;
    host.SetParam(49, 0.75f); // EQ 100 at +7.5 dB
    const auto chunk = GetChunk(host, true);
    ASSERT_EQ(chunk.size(), 488u);
    EXPECT_EQ(std::memcmp(chunk.data(), kHeader, 8), 0);
    EXPECT_EQ(DoubleAt(chunk, 8 + 8 * 4), 0.5);                 // Volume
    EXPECT_EQ(DoubleAt(chunk, 8 + 8 * 7), 896.0);               // I. Tune
    EXPECT_EQ(DoubleAt(chunk, 8 + 8 * 28), 0.7071067811865476); // Flt Frq, in its own units
    EXPECT_EQ(DoubleAt(chunk, 8 + 8 * 49), 7.5);
}

TEST(SynthChunks, BankChunkSizeAndRoundTrip)
{
    for (const bool vendor : {false, true}) {
        SCOPED_TRACE(vendor ? "host with vendor callbacks" : "plain host");
        PluginHost a(vendor);
        char name[] = "Bass";
        a.Dispatch(effSetProgramName, 0, 0, name);
        a.SetParam(30, 0.25f);
        a.Dispatch(effSetProgram, 0, 5);
        a.SetParam(4, 0.9f); // live edit of program 5, stored by the bank chunk
        const auto bank = GetChunk(a, false);
        // 64 programs named "Empty" but one, each with its 480-byte state.
        const size_t expected = 8 + 63 * (4 + 5 + 1 + 480) + (4 + 4 + 1 + 480) + (vendor ? 4 : 0);
        ASSERT_EQ(bank.size(), expected);
        EXPECT_EQ(std::memcmp(bank.data(), kHeader, 8), 0);

        PluginHost b(vendor);
        EXPECT_EQ(SetChunk(b, bank, false), 1);
        EXPECT_EQ(b.Text(effGetProgramNameIndexed, 0), "Bass");
        // With the vendor callbacks the bank brings its current program along.
        EXPECT_EQ(b.Dispatch(effGetProgram), vendor ? 5 : 0);
        b.Dispatch(effSetProgram, 0, 5);
        EXPECT_EQ(b.Display(4), "0.90");
        b.Dispatch(effSetProgram, 0, 0);
        EXPECT_EQ(b.GetParam(30), 0.25f);
        EXPECT_EQ(GetChunk(b, false).size(), expected);
    }
}

TEST(SynthChunks, ProgramChunkRoundTripAndOwnBufferHandedBack)
{
    PluginHost a;
    for (int i = 0; i < 60; ++i)
        a.SetParam(i, static_cast<float>((i * 37) % 101) / 100.0f);
    const auto chunk = GetChunk(a, true);
    PluginHost b;
    EXPECT_EQ(SetChunk(b, chunk, true), 1);
    for (int i = 0; i < 60; ++i)
        EXPECT_EQ(b.GetParam(i), a.GetParam(i)) << i;
    EXPECT_EQ(GetChunk(b, true), chunk);

    // Some hosts hand the plug-in's own buffer straight back.
    void* own = nullptr;
    const VstIntPtr size = b.Dispatch(effGetChunk, 0, 0, &own);
    EXPECT_EQ(b.Dispatch(effSetChunk, 0, size, own), 1);
    EXPECT_EQ(GetChunk(b, true), chunk);
}

TEST(SynthChunks, MalformedBanksChangeNothing)
{
    PluginHost source;
    char name[] = "Keep me";
    source.Dispatch(effSetProgramName, 0, 0, name);
    const auto bank = GetChunk(source, false);
    const size_t firstName = 8;

    struct Row {
        const char* what;
        std::vector<unsigned char> chunk;
    };
    std::vector<Row> rows;
    rows.push_back({"cut in a state", std::vector<unsigned char>(bank.begin(), bank.begin() + 5000)});
    rows.push_back({"cut in a name", std::vector<unsigned char>(bank.begin(), bank.end() - 480 - 4)});
    rows.push_back({"header only", std::vector<unsigned char>(bank.begin(), bank.begin() + 8)});
    auto negative = bank;
    PutInt32(negative, firstName, -5);
    rows.push_back({"negative name length", negative});
    auto huge = bank;
    PutInt32(huge, firstName, 0x7FFFFFF0);
    rows.push_back({"name past the end", huge});

    for (Row& r : rows) {
        SCOPED_TRACE(r.what);
        PluginHost target;
        target.SetParam(4, 0.33f);
        char targetName[] = "Mine";
        target.Dispatch(effSetProgramName, 0, 0, targetName);
        const auto before = GetChunk(target, false);
        EXPECT_EQ(SetChunk(target, r.chunk, false), 0);
        EXPECT_EQ(GetChunk(target, false), before);
        EXPECT_EQ(target.Text(effGetProgramName), "Mine");
    }
}

TEST(SynthChunks, ShortAndOddProgramChunks)
{
    PluginHost source;
    for (int i = 0; i < 60; ++i)
        source.SetParam(i, 1.0f);
    const auto full = GetChunk(source, true);

    // A program chunk that ends early is read as far as it goes: the first values are
    // taken, the one at which it ends becomes 0 in its range, the rest stay.
    {
        PluginHost target;
        std::vector<unsigned char> cut(full.begin(), full.begin() + 8 + 8 * 10 + 3);
        EXPECT_EQ(SetChunk(target, cut, true), 0);
        EXPECT_EQ(target.Display(0), "64");     // read
        EXPECT_EQ(target.Display(9), "On");     // read
        EXPECT_EQ(target.Display(10), "Off");   // where it ended: 0
        EXPECT_EQ(target.Display(11), "Off");   // untouched default
        EXPECT_EQ(target.Display(33), "5.500"); // untouched default
    }
    // Without the header the bytes are one program's state, for either kind.
    for (const bool program : {true, false}) {
        PluginHost target;
        std::vector<unsigned char> bare(full.begin() + 8, full.end());
        EXPECT_EQ(SetChunk(target, bare, program), 1);
        EXPECT_EQ(target.Display(49), "15.00");
    }
    // Values that are no numbers end inside their ranges.
    {
        PluginHost target;
        auto odd = full;
        PutDouble(odd, 8 + 8 * 4, std::numeric_limits<double>::quiet_NaN());
        PutDouble(odd, 8 + 8 * 49, -std::numeric_limits<double>::infinity());
        PutDouble(odd, 8 + 8 * 33, std::numeric_limits<double>::infinity());
        PutDouble(odd, 8 + 8 * 30, 1.0e300);
        EXPECT_EQ(SetChunk(target, odd, true), 1);
        EXPECT_EQ(target.Display(4), "0.00");
        EXPECT_EQ(target.Display(49), "-15.00");
        EXPECT_EQ(target.Display(33), "99.999");
        EXPECT_EQ(target.Display(30), "7681");
    }
    // A chunk too short for one value, of either kind, changes nothing and answers 0;
    // a size below 0 counts as an empty chunk.
    struct Short {
        const char* what;
        std::vector<unsigned char> chunk;
        VstIntPtr size;
    };
    const std::vector<unsigned char> headerOnly(kHeader, kHeader + 8);
    auto oldHeader = headerOnly;
    PutInt32(oldHeader, 4, 0x100); // a version that reads the rest as one program
    std::vector<unsigned char> headerAndSeven = headerOnly;
    headerAndSeven.resize(15, 0x40);
    const Short rows[] = {
        {"empty", {}, 0},
        {"negative size", {0}, -100},
        {"seven bare bytes", std::vector<unsigned char>(full.begin() + 8, full.begin() + 15), 7},
        {"header cut short", std::vector<unsigned char>(kHeader, kHeader + 6), 6},
        {"header and seven bytes", headerAndSeven, 15},
        {"program header only", headerOnly, 8},
        {"old version header only", oldHeader, 8},
    };
    for (const Short& r : rows) {
        for (const bool program : {true, false}) {
            SCOPED_TRACE(testing::Message() << r.what << (program ? ", program" : ", bank"));
            PluginHost target;
            target.SetParam(0, 1.0f);
            const auto before = GetChunk(target, false);
            auto copy = r.chunk;
            EXPECT_EQ(
                target.Dispatch(effSetChunk, program ? 1 : 0, r.size, copy.empty() ? nullptr : copy.data()),
                0);
            EXPECT_EQ(GetChunk(target, false), before);
        }
    }
}

TEST(SynthChunks, HandedOutBufferOutlivesSetChunk)
{
    // The buffer of the last effGetChunk of a kind stays readable until the next
    // effGetChunk of that kind, whatever effSetChunk brings meanwhile, the plug-in's
    // own buffer handed back included.
    PluginHost source;
    source.SetParam(4, 0.2f);
    const auto program = GetChunk(source, true);
    const auto bank = GetChunk(source, false);
    for (const bool kind : {true, false}) {
        for (const bool ownBack : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << (kind ? "program" : "bank") << (ownBack ? ", own buffer back" : ""));
            PluginHost host;
            host.SetParam(4, 0.7f);
            void* handed = nullptr;
            const VstIntPtr size = host.Dispatch(effGetChunk, kind ? 1 : 0, 0, &handed);
            ASSERT_GT(size, 0);
            const auto* bytes = static_cast<const unsigned char*>(handed);
            const std::vector<unsigned char> copy(bytes, bytes + size);
            for (const bool setKind : {kind, !kind}) {
                if (ownBack && setKind == kind)
                    EXPECT_EQ(host.Dispatch(effSetChunk, kind ? 1 : 0, size, handed), 1);
                else
                    EXPECT_EQ(SetChunk(host, setKind ? program : bank, setKind), 1);
                // Read where the host was pointed; freed memory here is a sanitizer fault.
                EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + size), copy);
            }
        }
    }
}

} // namespace
