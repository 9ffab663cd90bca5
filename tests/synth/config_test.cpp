// The INI file beside the library: defaults without a file, the controller map's
// reading rules, a saved configuration read back, and the startup-bank section.
// The same cases run on the POSIX profile reader and, under wine, on the Win32 calls.
#include "files_fixture.h"

#include "synth/config.h"

namespace synthfiles {
namespace {

using synth::Halvorik;

class Configuration : public ::testing::Test
{
protected:
    TempFolder folder;
    std::unique_ptr<Halvorik> plug = MakePlug(folder);
    fs::path ini() const { return fs::path(folder / "halvorik.ini"); }
};

TEST_F(Configuration, NoFileMeansDefaults)
{
    plug->startupBankPath = "old.fxb";
    EXPECT_EQ(plug->ReadConfiguration(), 11);
    EXPECT_EQ(plug->startupBankPath, "");
    for (size_t i = 0; i < plug->skinPaths.size(); ++i)
        EXPECT_EQ(plug->skinPaths[i], i == 12 ? "" : "default") << i;
    for (int32_t parameter : plug->controllerMap)
        EXPECT_EQ(parameter, -1);
    EXPECT_FALSE(fs::exists(ini())); // reading creates nothing
}

TEST_F(Configuration, ControllerMapReadingRules)
{
    struct Case {
        int cc;
        const char* line; // as written in the file; null: no key
        int32_t expected;
    };
    const Case cases[] = {
        {1, "CC1=12", 12},     {2, "CC2=0", 0},       {3, "CC3=letters", -1}, {4, "CC4=", 42},
        {5, "CC5=99", 99},     {6, "CC6= 7 ", 7},     {7, "CC7=-5", -5},      {8, "CC8=+3", 3},
        {9, "CC9=3x", 3},      {10, "CC10=0x10", 0},  {11, "CC11=-0", -1},    {12, "cc12=5", 5},
        {13, nullptr, -1},     {14, "CC14=\"8\"", 8}, {15, "CC15=007", 7},    {16, "CC16=59", 59},
        {119, "CC119=58", 58},
    };
    std::string text = "[MIDI Control]\r\n";
    for (const Case& c : cases) {
        if (c.line != nullptr)
            text += std::string(c.line) + "\r\n";
        plug->controllerMap[static_cast<size_t>(c.cc)] = 42; // an earlier mapping
    }
    writeBytes(ini(), text);
    EXPECT_EQ(plug->ReadConfiguration(), 0);
    for (const Case& c : cases)
        EXPECT_EQ(plug->controllerMap[static_cast<size_t>(c.cc)], c.expected) << (c.line ? c.line : "no key");
    EXPECT_EQ(plug->controllerMap[0], -1);
}

TEST(ConfigurationText, LeadingIntegerReadsLikeAtoi)
{
    using synth::config::LeadingInteger;
    EXPECT_EQ(LeadingInteger("  -12abc"), -12);
    EXPECT_EQ(LeadingInteger("\t+7"), 7);
    EXPECT_EQ(LeadingInteger("--1"), 0);
    EXPECT_EQ(LeadingInteger(""), 0);
    EXPECT_EQ(LeadingInteger("99999999999999999999"), INT32_MAX);
    EXPECT_EQ(LeadingInteger("-99999999999999999999"), INT32_MIN);
}

TEST_F(Configuration, SavedConfigurationReadsBack)
{
    plug->startupBankPath = narrow(folder / "my bank.fxb");
    for (size_t i = 0; i < plug->skinPaths.size(); ++i)
        plug->skinPaths[i] = "skin" + std::to_string(i) + ".png";
    plug->skinPaths[3] = ""; // written as an empty value
    plug->controllerMap.fill(-1);
    plug->controllerMap[7] = 12;
    plug->controllerMap[0] = 0;
    plug->controllerMap[74] = 28;
    plug->controllerMap[20] = 99; // stored, though no parameter answers it
    writeBytes(ini(), "; my notes\r\n[Other]\r\nkey=kept\r\n[MIDI Control]\r\nCC5=3\r\n");
    EXPECT_EQ(plug->WriteConfiguration(), 0);

    const std::string text = readBytes(ini());
    EXPECT_NE(text.find("; my notes"), std::string::npos);
    EXPECT_NE(text.find("key=kept"), std::string::npos);
    EXPECT_NE(text.find("File=" + plug->startupBankPath), std::string::npos);
    // The 13 skin keys in their order (bitmap 12 has none), then only the mapped controllers.
    size_t at = text.find("[Editor]");
    ASSERT_NE(at, std::string::npos);
    for (const auto& skin : synth::config::kSkinKeys) {
        const size_t next = text.find(skin.key, at);
        ASSERT_NE(next, std::string::npos) << skin.key;
        at = next;
    }
    EXPECT_NE(text.find("Bitmap_Knob2=\r\n"), std::string::npos);
    EXPECT_EQ(text.find("skin12"), std::string::npos);
    EXPECT_NE(text.find("CC7=12"), std::string::npos);
    EXPECT_NE(text.find("CC0=0"), std::string::npos);
    EXPECT_EQ(text.find("CC5="), std::string::npos); // the old section's keys are gone
    EXPECT_EQ(text.find("CC1="), std::string::npos);

    TempFolder other;
    auto reader = MakePlug(other);
    reader->iniPath = plug->iniPath;
    EXPECT_EQ(reader->ReadConfiguration(), 0);
    EXPECT_EQ(reader->startupBankPath, plug->startupBankPath);
    for (size_t i = 0; i < plug->skinPaths.size(); ++i)
        EXPECT_EQ(reader->skinPaths[i], i == 12 ? "" : plug->skinPaths[i]) << i;
    EXPECT_EQ(reader->controllerMap, plug->controllerMap);
}

TEST_F(Configuration, StartupBankSection)
{
    const std::string bank = narrow(folder / "start.fxb");
    EXPECT_EQ(plug->SetStartupBank(bank), 0);
    EXPECT_EQ(plug->startupBankPath, bank);
    EXPECT_NE(readBytes(ini()).find("[Startup Bank]\r\nFile=" + bank), std::string::npos);
    plug->startupBankPath.clear();
    EXPECT_EQ(plug->ReadConfiguration(), 0);
    EXPECT_EQ(plug->startupBankPath, bank);

    // Unselecting leaves the section without its key.
    plug->ClearStartupBank();
    EXPECT_EQ(plug->startupBankPath, "");
    std::string text = readBytes(ini());
    EXPECT_NE(text.find("[Startup Bank]"), std::string::npos);
    EXPECT_EQ(text.find("File="), std::string::npos);

    // Writing the section with no bank keeps the key, empty.
    plug->WriteStartupBankSection();
    text = readBytes(ini());
    EXPECT_NE(text.find("File="), std::string::npos);
    plug->startupBankPath = "x";
    plug->ReadConfiguration();
    EXPECT_EQ(plug->startupBankPath, "");
}

TEST_F(Configuration, LongLibraryFoldersAreNotCut)
{
    // The INI file's name follows the library's folder, however long that is.
    auto built = std::make_unique<Halvorik>(&CountingHost);
    EXPECT_EQ(built->iniPath, built->pluginFolder + "halvorik.ini");
    EXPECT_FALSE(built->pluginFolder.empty());
    EXPECT_EQ(built->pluginFolder.back(), os::kPathSeparator);

    fs::path deep = folder.path();
    fs::path relativeIni;
    for (int i = 0; i < 5; ++i) {
        deep /= std::string(60, static_cast<char>('a' + i));
        relativeIni /= std::string(60, static_cast<char>('a' + i));
    }
    relativeIni /= "halvorik.ini";
    std::error_code error;
    fs::create_directories(deep, error);
    if (error)
        GTEST_SKIP() << "this system does not allow paths this long: " << error.message();
    plug->iniPath = narrow(deep / "halvorik.ini");
    ASSERT_GT(plug->iniPath.size(), 300u);

    // The settings go beside the library or nowhere: not into the working folder (where
    // a name the profile calls cut or leave unset would put them), not into another
    // instance's file read just before, nowhere else around the library.
    const fs::path otherIni = folder / "other" / "halvorik.ini";
    fs::create_directories(otherIni.parent_path());
    const std::string otherText = "[MIDI Control]\r\nCC3=5\r\n";
    writeBytes(otherIni, otherText);
    auto other = MakePlug(folder);
    other->iniPath = narrow(otherIni);
    fs::create_directories(folder / "working");
    const ostest::WorkingFolder working(folder / "working");
    const std::set<std::string> before = ostest::listTree(folder.path());

    EXPECT_EQ(other->ReadConfiguration(), 0);
    ASSERT_EQ(other->controllerMap[3], 5);
    plug->controllerMap[3] = 7;
    plug->WriteConfiguration();
    const bool written = fs::exists(deep / "halvorik.ini");
    std::set<std::string> expected = before;
    if (written)
        expected.insert(relativeIni.generic_string());
    EXPECT_EQ(ostest::listTree(folder.path()), expected);
    EXPECT_EQ(readBytes(otherIni), otherText);
#if !defined(_WIN32)
    EXPECT_TRUE(written); // no profile call here stops short of the system's own limit
#endif

    // A read goes to the library's own file or reads nothing: never the file read before.
    EXPECT_EQ(other->ReadConfiguration(), 0);
    plug->controllerMap[3] = -1;
    EXPECT_EQ(plug->ReadConfiguration(), written ? 0 : 11);
    EXPECT_EQ(plug->controllerMap[3], written ? 7 : -1);
}

} // namespace
} // namespace synthfiles
