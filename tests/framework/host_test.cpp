// The test effect's built libraries through vsthost on Linux, each copied into a
// fresh folder so that an "MF Data" folder beside it is its data folder: identity,
// pins and display texts as a host reads them, the road over block patterns and
// precisions, sidechain inputs, and the settings file read by the library itself.
#include "host_runner.h"

#include <cmath>

namespace fs = std::filesystem;

namespace {

class EffectHost : public HostRunner
{
protected:
    // A copy of the library in this test's folder, with the settings file given.
    std::string install(const char* library, const std::string& settings = "") const
    {
        const fs::path target = fs::path(path(fs::path(library).filename().string()));
        fs::copy_file(library, target, fs::copy_options::overwrite_existing);
        if (!settings.empty()) {
            fs::create_directories(path("MF Data"));
            writeText("MF Data/Settings.txt", settings);
        }
        std::string quoted = "'";
        quoted += target.string();
        quoted += '\'';
        return quoted;
    }

    std::string file(const std::string& name) const { return "'" + path(name) + "'"; }

    // Channels of loud and quiet material whose samples every format holds exactly.
    vsthost::Audio input(int channels, int frames) const
    {
        vsthost::Audio a;
        a.channels.assign(static_cast<size_t>(channels), std::vector<double>(static_cast<size_t>(frames)));
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < frames; ++i)
                a.channels[static_cast<size_t>(c)][static_cast<size_t>(i)] =
                    std::ldexp(static_cast<double>(((i * 7919 + c * 104729) % 4097) - 2048), -10 + c);
        return a;
    }
};

TEST_F(EffectHost, InfoShowsIdentityPinsAndTexts)
{
    const RunResult r = ok("info " + install(FXTEST_SIDECHAIN_PATH) + " --at 0,0.75,1");
    for (const char* line :
         {"effect name:    \"MF FxTest Sidechain\"", "vendor:         \"Marrowfen Software\"",
          "vendor version: 1600", "unique id:      '-Q^y'", "inputs:         4", "outputs:        2",
          "  3: label \"4\" short \"\" flags 0x3 (active stereo)", "  0: \"Default\"",
          "  0: name \"Bypass\" label \"\" value 0 display \"false\"", "     at 0.75: \"+10.0 dB\"",
          "     at 1: \"1500 Hz\""})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    EXPECT_EQ(r.out.find("  4: label"), std::string::npos) << "no fifth input pin";
}

TEST_F(EffectHost, RoadGivesTheSameSamplesForAnyBlockPatternAndPrecision)
{
    const std::string effect = install(FXTEST_PATH);
    writeAudio("in.wav", input(2, 3000));
    const std::string common = " -i " + file("in.wav") + " --param Gain=0.3 ";
    ok("render " + effect + common + "--block 4096 -o " + file("whole.wav"));
    ok("render " + effect + common + "--block 1,37,513 -o " + file("pattern.wav"));
    ok("render " + effect + common + "--double --output-format f64 -o " + file("double.wav"));
    const vsthost::Audio whole = readAudio("whole.wav");
    ASSERT_EQ(whole.channels.size(), 2u);
    EXPECT_EQ(readAudio("pattern.wav").channels, whole.channels);
    EXPECT_EQ(readAudio("double.wav").channels, whole.channels);
    EXPECT_LE(*std::max_element(whole.channels[1].begin(), whole.channels[1].end()), 1.41254f);
}

TEST_F(EffectHost, SettingsBesideTheLibraryTurnTheClipOff)
{
    writeAudio("in.wav", input(2, 2000)); // the right channel reaches 4.0
    ok("render " + install(FXTEST_PATH) + " -i " + file("in.wav") + " -o " + file("clipped.wav"));
    const vsthost::Audio clipped = readAudio("clipped.wav");
    EXPECT_EQ(*std::max_element(clipped.channels[1].begin(), clipped.channels[1].end()),
              static_cast<double>(1.41254f));

    ok("render " + install(FXTEST_PATH, "scalingFactor=1.5\r\nenableHardClip=0\r\n") + " -i " +
       file("in.wav") + " -o " + file("open.wav"));
    EXPECT_EQ(readAudio("open.wav").channels, input(2, 2000).channels);
}

TEST_F(EffectHost, SidechainInputsReachTheEffect)
{
    const std::string effect = install(FXTEST_SIDECHAIN_PATH, "enableHardClip=0");
    const vsthost::Audio in = input(4, 500);
    writeAudio("in.wav", in);
    ok("render " + effect + " -i " + file("in.wav") + " --param AuxMix=1 -o " + file("out.wav"));
    const vsthost::Audio out = readAudio("out.wav");
    ASSERT_EQ(out.channels.size(), 2u);
    for (size_t i = 0; i < 500; ++i) {
        ASSERT_EQ(out.channels[0][i], static_cast<double>(static_cast<float>(in.channels[0][i]) +
                                                          static_cast<float>(in.channels[2][i])));
        ASSERT_EQ(out.channels[1][i], static_cast<double>(static_cast<float>(in.channels[1][i]) +
                                                          static_cast<float>(in.channels[3][i])));
    }
}

} // namespace
