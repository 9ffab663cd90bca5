// The built SuiteTestGain library driven as a host drives it: the entry, identity,
// parameter texts, audio in both precisions, the program chunk and an exception
// stopped inside the library.
#include "os/os.h"
#include "signals.h"
#include "vst2_abi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Read by host() on every audioMasterVersion query; one test sets it to 0 to make the entry
// refuse, and SetUp restores it.
VstIntPtr hostVersion = 2400;

VstIntPtr VST_CALLBACK host(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    // Every other host request answers 0.
    return opcode == audioMasterVersion ? hostVersion : 0;
}

class GainPlugin : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // One library load serves every test in the suite, while each test still gets its own
        // effect from the entry.
        library = new os::Library;
        ASSERT_TRUE(library->open(SUITE_TEST_GAIN_PATH)) << library->error();
    }
    static void TearDownTestSuite()
    {
        delete library;
        library = nullptr;
    }

    void SetUp() override
    {
        auto entry = reinterpret_cast<VstPluginMainProc>(library->symbol("VSTPluginMain"));
        ASSERT_NE(entry, nullptr);
        hostVersion = 2400;
        e = entry(host);
        ASSERT_NE(e, nullptr);
        // Each test starts with the effect opened, given 48 kHz (passed in opt) and switched on,
        // in that order; TearDown switches it off and closes it in reverse order.
        dispatch(effOpen);
        dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f);
        dispatch(effMainsChanged, 0, 1);
    }
    void TearDown() override
    {
        // Skipped when SetUp stopped before an effect existed.
        if (e) {
            dispatch(effMainsChanged, 0, 0);
            dispatch(effClose);
        }
    }

    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.0f)
    {
        return e->dispatcher(e, opcode, index, value, ptr, opt);
    }
    std::string text(VstInt32 opcode, VstInt32 index = 0)
    {
        // Zeroed, so a call that writes nothing yields an empty string.
        char buf[256] = {};
        dispatch(opcode, index, 0, buf);
        return buf;
    }
    std::string display() { return text(effGetParamDisplay); }

    // Level change in dB of a 1 kHz sine through one block in either precision.
    double gainDb(bool doublePrecision)
    {
        // 4800 frames at 48 kHz are 0.1 s, which is 100 whole periods of 1 kHz, so no partial
        // cycle skews the RMS ratio.
        constexpr int kFrames = 4800;
        const std::vector<float> x = testsig::sine(kFrames, 1000.0, 48000.0, 0.25);
        std::vector<float> y(kFrames);
        if (doublePrecision) {
            std::vector<double> in(x.begin(), x.end()), outL(kFrames), outR(kFrames);
            // Both inputs read the same buffer, and only the right output is measured.
            double* ins[2] = {in.data(), in.data()};
            double* outs[2] = {outL.data(), outR.data()};
            e->processDoubleReplacing(e, ins, outs, kFrames);
            // Double results are narrowed to float so that both precisions are measured by the
            // same rms and toDb.
            for (int i = 0; i < kFrames; ++i)
                y[i] = static_cast<float>(outR[i]);
        } else {
            std::vector<float> in = x, outL(kFrames);
            float* ins[2] = {in.data(), in.data()};
            float* outs[2] = {outL.data(), y.data()};
            e->processReplacing(e, ins, outs, kFrames);
        }
        // The ratio of output RMS to input RMS in dB, e.g. about 12 for value 0.75.
        return testsig::toDb(testsig::rms(y.data(), kFrames) / testsig::rms(x.data(), kFrames));
    }

    // Shared by all tests; created and deleted by the suite's setup and teardown.
    static inline os::Library* library = nullptr;
    AEffect* e = nullptr;
};

TEST_F(GainPlugin, EntryRefusesAHostOfVersionZeroAndMainIsTheSameEntry)
{
    auto entry = reinterpret_cast<VstPluginMainProc>(library->symbol("VSTPluginMain"));
    auto alias = reinterpret_cast<VstPluginMainProc>(library->symbol("main"));
    ASSERT_NE(alias, nullptr);
    // With version 0 both symbols return null, and so does the entry when given a null callback.
    hostVersion = 0;
    EXPECT_EQ(entry(host), nullptr);
    EXPECT_EQ(alias(host), nullptr);
    EXPECT_EQ(entry(nullptr), nullptr);

    hostVersion = 2400;
    // The second record must differ from the fixture's own; it is closed here because TearDown
    // only closes e.
    AEffect* other = alias(host);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->magic, kEffectMagic);
    EXPECT_NE(other, e);
    other->dispatcher(other, effClose, 0, 0, nullptr, 0.0f);
}

TEST_F(GainPlugin, AnExceptionInsideTheLibraryStopsAtItsEntry)
{
    // A library that cannot unwind its own frames ends the process here.
    char question[] = "throw";
    // canDo throws for this question, yet the dispatcher still answers 0, and the parameter round
    // trip after it shows the effect still works.
    EXPECT_EQ(dispatch(effCanDo, 0, 0, question), 0);
    e->setParameter(e, 0, 0.75f);
    EXPECT_EQ(e->getParameter(e, 0), 0.75f);
}

TEST_F(GainPlugin, IdentityAndLayout)
{
    EXPECT_EQ(e->uniqueID, vstFourCC('S', 't', 'G', 'n'));
    EXPECT_EQ(e->numInputs, 2);
    EXPECT_EQ(e->numOutputs, 2);
    EXPECT_EQ(e->numParams, 1);
    EXPECT_EQ(e->numPrograms, 1);
    const VstInt32 flags = effFlagsCanReplacing | effFlagsCanDoubleReplacing | effFlagsProgramChunks;
    EXPECT_EQ(e->flags & flags, flags);
    EXPECT_EQ(e->flags & effFlagsHasEditor, 0);
    EXPECT_EQ(text(effGetEffectName), "Suite Test Gain");
    EXPECT_EQ(text(effGetVendorString), "Plug-in Suite Tests");
    EXPECT_EQ(text(effGetProductString), "SuiteTestGain");
    EXPECT_EQ(dispatch(effGetVendorVersion), 1000);
    EXPECT_EQ(dispatch(effGetPlugCategory), kPlugCategEffect);
    EXPECT_EQ(dispatch(effGetVstVersion), 2400);

    VstPinProperties pin{};
    ASSERT_EQ(dispatch(effGetInputProperties, 0, 0, &pin), 1);
    EXPECT_STREQ(pin.label, "Gain In 1");
    // Only input 0 is expected to carry the stereo flag.
    EXPECT_EQ(pin.flags & (kVstPinIsActive | kVstPinIsStereo), kVstPinIsActive | kVstPinIsStereo);
    ASSERT_EQ(dispatch(effGetOutputProperties, 1, 0, &pin), 1);
    EXPECT_STREQ(pin.label, "Gain Out 2");
    // Index 2 is past the two pins and answers 0.
    EXPECT_EQ(dispatch(effGetOutputProperties, 2, 0, &pin), 0);
}

TEST_F(GainPlugin, ParameterTexts)
{
    EXPECT_EQ(text(effGetParamName), "Gain");
    EXPECT_EQ(text(effGetParamLabel), "dB");
    struct Case {
        float value;
        const char* display;
    };
    // Value 0.49 maps to -24 + 23.52 = -0.48 dB, and 2.0 is clamped to 1 before it is displayed.
    for (const Case& c : {Case{0.5f, "0.00"}, Case{0.75f, "12.00"}, Case{0.0f, "-24.00"}, Case{1.0f, "24.00"},
                          Case{0.49f, "-0.48"}, Case{2.0f, "24.00"}}) {
        e->setParameter(e, 0, c.value);
        EXPECT_EQ(display(), c.display) << c.value;
    }

    char entry[32] = "-6 dB";
    EXPECT_EQ(dispatch(effString2Parameter, 0, 0, entry), 1);
    // -6 maps to 18 / 48 = 0.375, which float holds exactly, so the comparison can be exact.
    EXPECT_EQ(e->getParameter(e, 0), 0.375f);
    EXPECT_EQ(display(), "-6.00");
    char junk[32] = "loud";
    // Text that cannot be parsed answers 0 and leaves the value at -6 dB.
    EXPECT_EQ(dispatch(effString2Parameter, 0, 0, junk), 0);
    EXPECT_EQ(display(), "-6.00");
}

TEST_F(GainPlugin, UnityIsANullAndGainsMatchTheirDbInBothPrecisions)
{
    const std::vector<float> x = testsig::noise(512, 7, 0.9);
    std::vector<float> in = x, outL(512), outR(512);
    float* ins[2] = {in.data(), in.data()};
    float* outs[2] = {outL.data(), outR.data()};
    // At the default 0.5 the gain is unity, so each output must equal the input bit for bit.
    e->processReplacing(e, ins, outs, 512);
    EXPECT_EQ(outL, x);
    EXPECT_EQ(outR, x);
    // In place.
    e->processReplacing(e, ins, ins, 512);
    EXPECT_EQ(in, x);

    std::vector<double> din(x.begin(), x.end()), dout(512);
    double* dins[2] = {din.data(), din.data()};
    double* douts[2] = {dout.data(), dout.data()};
    e->processDoubleReplacing(e, dins, douts, 512);
    // Float to double conversion is exact, so at unity the double path must return every input
    // value unchanged.
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(dout[i], static_cast<double>(x[i])) << i;

    for (float value : {0.75f, 0.25f, 0.0f}) {
        e->setParameter(e, 0, value);
        // -24 + 48 * value dB, i.e. 12, -12 and -24 for the three values, checked to within 1e-4
        // dB in each precision.
        const double expected = -24.0 + 48.0 * value;
        EXPECT_NEAR(gainDb(false), expected, 1e-4) << value;
        EXPECT_NEAR(gainDb(true), expected, 1e-4) << value;
    }
}

TEST_F(GainPlugin, ChunkRestoresStateAndBadChunksChangeNothing)
{
    char name[32] = "Quiet";
    dispatch(effSetProgramName, 0, 0, name);
    e->setParameter(e, 0, 0.25f);
    void* data = nullptr;
    // Index 1 asks for a program chunk; its 36 bytes are copied out because the pointer refers to
    // the effect's own buffer, which the next getChunk rewrites.
    const VstIntPtr size = dispatch(effGetChunk, 1, 0, &data);
    ASSERT_EQ(size, 36);
    ASSERT_NE(data, nullptr);
    const std::vector<unsigned char> saved(static_cast<unsigned char*>(data),
                                           static_cast<unsigned char*>(data) + size);

    char other[32] = "Loud";
    dispatch(effSetProgramName, 0, 0, other);
    e->setParameter(e, 0, 0.9f);
    std::vector<unsigned char> chunk = saved;
    // Restoring the chunk after the name and gain were changed must bring both back.
    EXPECT_EQ(dispatch(effSetChunk, 1, size, chunk.data()), 1);
    EXPECT_EQ(e->getParameter(e, 0), 0.25f);
    EXPECT_EQ(text(effGetProgramName), "Quiet");

    struct Bad {
        const char* name;
        int at; // byte to change, or -1
        unsigned char to;
        VstIntPtr size;
    };
    const Bad cases[] = {
        {"short", -1, 0, 35},        {"long", -1, 0, 37},
        {"empty", -1, 0, 0},         {"magic", 0, 'X', 36},
        {"version", 4, 2, 36},       {"value above 1", 11, 0x40, 36},
        {"NaN value", 11, 0x7f, 36}, {"negative value", 11, 0xbf, 36},
    };
    // A value different from the saved 0.25, so any partial write from a bad chunk would show.
    e->setParameter(e, 0, 0.6f);
    for (const Bad& c : cases) {
        std::vector<unsigned char> bad = saved;
        // Padded to 64 bytes so the 37 bytes declared by the "long" case lie inside the buffer.
        bad.resize(64, 0);
        if (c.at >= 0)
            bad[c.at] = c.to;
        if (c.at == 11)
            bad[10] = 0xc0; // with 0x7f: NaN; 0x40: 6.0; 0xbf: -1.5
        // Passed as a bank (index 0); the effect's checks do not depend on the kind, and each bad
        // case must answer 0.
        EXPECT_EQ(dispatch(effSetChunk, 0, c.size, bad.data()), 0) << c.name;
        EXPECT_EQ(e->getParameter(e, 0), 0.6f) << c.name;
        EXPECT_EQ(text(effGetProgramName), "Quiet") << c.name;
    }
}

} // namespace
