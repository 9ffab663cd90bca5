// The data folder and the settings file, with real files: "MF Data" beside this test
// program (which is what the framework sees as the library's folder here) and, on
// Linux, a private local application-data folder.
#include "effects/framework/settings.h"
#include "fixture.h"

#include <cstdlib>

namespace fxtests {
namespace {

class Settings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        besideProgram = dataFolderBesideProgram();
        std::error_code ignored;
        fs::remove_all(besideProgram, ignored);
#if !defined(_WIN32)
        setenv("XDG_DATA_HOME", utf8(appData.path()).c_str(), 1);
#endif
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(besideProgram, ignored);
        fx::enableMouseWheel = true;
    }

    void writeSettings(const std::string& bytes, const fs::path& folder)
    {
        fs::create_directories(folder);
        writeBytes(folder / "Settings.txt", bytes);
    }
    void writeSettings(const std::string& bytes)
    {
        writeSettings(bytes, besideProgram);
    }

    std::unique_ptr<fxtest::Plugin> make()
    {
        return std::make_unique<fxtest::Plugin>(hostCallback);
    }

    fs::path besideProgram;
    TempFolder appData;
};

TEST_F(Settings, ValuesFollowTheirRules)
{
    struct Row {
        const char* file;
        float scale;
        bool hardClip;
        bool slowMeters;
        bool mouseWheel;
    };
    const Row rows[] = {
        {"", 1.0f, true, true, true},
        {"scalingFactor=1.3", 1.25f, true, true, true},
        {"scalingFactor=1.99", 1.875f, true, true, true},
        {"scalingFactor=2", 2.0f, true, true, true},
        {"scalingFactor=7", 2.0f, true, true, true},
        {"scalingFactor=0.5", 1.0f, true, true, true},
        {"scalingFactor=abc", 1.0f, true, true, true},
        {"scalingFactor=nan", 1.0f, true, true, true},
        {"scalingFactor=1.5xyz", 1.5f, true, true, true},
        {"scalingFactor = 1.5", 1.0f, true, true, true}, // the key "scalingFactor " matches nothing
        {"ScalingFactor=1.5", 1.0f, true, true, true},
        {"enableHardClip=0", 1.0f, false, true, true},
        {"enableHardClip=1", 1.0f, true, true, true},
        {"enableHardClip=true", 1.0f, false, true, true},
        {"enableHardClip= 1", 1.0f, false, true, true},
        {"enableHardClip=1 ", 1.0f, false, true, true},
        {"enableHardClip=", 1.0f, false, true, true},
        {"enableSlowMeters=0\nenableMouseWheel=0", 1.0f, true, false, false},
        {"scalingFactor=1.5\nenableHardClip=0\nenableMouseWheel=1", 1.5f, false, true, true},
        {"enableHardClip=0\nenableHardClip=1", 1.0f, true, true, true}, // the last line counts
        {"scalingFactor=1.5\r\nenableHardClip=0\r\nenableSlowMeters=0\r\n", 1.5f, false, false, true},
        {"# a note\nno equals here\n=1\nscalingFactor=1.75=2\n\n", 1.75f, true, true, true},
    };
    for (const Row& row : rows) {
        writeSettings(row.file);
        fx::enableMouseWheel = !row.mouseWheel; // every construction sets it again
        const auto plugin = make();
        EXPECT_EQ(plugin->scalingFactor, row.scale) << row.file;
        EXPECT_EQ(plugin->enableHardClip, row.hardClip) << row.file;
        EXPECT_EQ(plugin->enableSlowMeters, row.slowMeters) << row.file;
        EXPECT_EQ(fx::enableMouseWheel.load(), row.mouseWheel) << row.file;
        EXPECT_FALSE(plugin->forceHardClip);
    }
}

TEST_F(Settings, AFileSavedAsUtf16MatchesNoKey)
{
    const std::string text = "scalingFactor=1.5\r\nenableHardClip=0\r\n";
    std::string utf16 = "\xff\xfe";
    for (char c : text) {
        utf16 += c;
        utf16 += '\0';
    }
    writeSettings(utf16);
    const auto plugin = make();
    EXPECT_EQ(plugin->scalingFactor, 1.0f);
    EXPECT_TRUE(plugin->enableHardClip);
}

TEST_F(Settings, MissingOrOversizedFilesLeaveTheDefaults)
{
    EXPECT_EQ(make()->scalingFactor, 1.0f); // no data folder at all
    fs::create_directories(besideProgram);
    EXPECT_EQ(fx::getDataFolder(), wide(besideProgram));
    EXPECT_EQ(make()->scalingFactor, 1.0f); // a data folder without the file

    std::string big = "scalingFactor=1.5\n";
    big.resize(fx::kMaxSettingsBytes + 1, '\n');
    writeSettings(big);
    EXPECT_EQ(make()->scalingFactor, 1.0f);

    fs::remove(besideProgram / "Settings.txt");
    fs::create_directories(besideProgram / "Settings.txt"); // a folder of that name cannot be read
    EXPECT_EQ(make()->scalingFactor, 1.0f);
}

TEST_F(Settings, TheLastConstructionDecidesTheMouseWheel)
{
    writeSettings("enableMouseWheel=0");
    const auto first = make();
    EXPECT_FALSE(fx::enableMouseWheel.load());
    fs::remove_all(besideProgram);
    const auto second = make();
    EXPECT_TRUE(fx::enableMouseWheel.load());
}

// With the hard clip off in the settings, only forceHardClip still clamps.
TEST_F(Settings, HardClipOffLeavesLoudSamplesUnlessForced)
{
    writeSettings("enableHardClip=0");
    auto plugin = make();
    plugin->setSampleRate(44100.0f);
    float l = 2.0f, r = -2.0f;
    float* io[2] = {&l, &r};
    plugin->processReplacing(io, io, 1);
    EXPECT_EQ(l, 2.0f);
    EXPECT_EQ(r, -2.0f);
    plugin->forceHardClip = true;
    plugin->processReplacing(io, io, 1);
    EXPECT_EQ(l, 1.41254f);
    EXPECT_EQ(r, -1.41254f);
}

#if !defined(_WIN32)
// The application-data folder is used when no "MF Data" is beside the library, and
// "MF Data" wins when both exist. (Linux only: the test points XDG_DATA_HOME at its
// own folder; the Windows folder is the user's.)
TEST_F(Settings, AppDataFolderIsTheSecondChoice)
{
    const fs::path effects = appData / "Marrowfen Software" / "Effects";
    writeSettings("scalingFactor=1.25", effects);
    EXPECT_EQ(fx::getDataFolder(), wide(effects));
    EXPECT_EQ(make()->scalingFactor, 1.25f);

    writeSettings("scalingFactor=1.75");
    EXPECT_EQ(fx::getDataFolder(), wide(besideProgram));
    EXPECT_EQ(make()->scalingFactor, 1.75f);

    // A file named "MF Data" counts as existing too: nothing is read from it.
    fs::remove_all(besideProgram);
    writeBytes(besideProgram, "not a folder");
    EXPECT_EQ(fx::getDataFolder(), wide(besideProgram));
    EXPECT_EQ(make()->scalingFactor, 1.0f);
}
#endif

} // namespace
} // namespace fxtests
