// Program and bank files: exact round trips, the container's fields, float-form files
// from other hosts, every rejected file leaving the plug-in as it was, saves that never
// damage an earlier file, and the factory bank read within its bytes.
#include "files_fixture.h"

#include "os/library.h"
#include "os/paths.h"
#include "os/resources.h"
#include "synth/program_files.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace synthfiles {
namespace {

using synth::Halvorik;

// Values that are neither defaults nor on any step, so a lossy path would show.
void SetOddValues(Halvorik& plug, double seed)
{
    for (int i = 0; i < plug.NumParams(); ++i) {
        iplug::Parameter& p = *plug.GetParam(i);
        const double f = std::fmod(seed * (i + 1) * 0.6180339887498949, 1.0);
        p.SetClamped(p.min + (p.max - p.min) * f);
    }
}

std::vector<double> LiveValues(Halvorik& plug)
{
    std::vector<double> v;
    for (int i = 0; i < plug.NumParams(); ++i)
        v.push_back(plug.GetParam(i)->value);
    return v;
}

class ProgramFiles : public ::testing::Test
{
protected:
    TempFolder folder;
    std::unique_ptr<Halvorik> plug = MakePlug(folder);
    std::string Path(const char* name) const { return narrow(folder / name); }
};

TEST_F(ProgramFiles, ProgramFileRoundTripsEveryValueAndCutsTheName)
{
    plug->SelectProgram(3);
    SetOddValues(*plug, 0.37);
    plug->ModifyCurrentPreset("A name that is longer than the 28-byte field");
    const std::vector<double> saved = LiveValues(*plug);
    const std::string path = Path("one.fxp");
    ASSERT_TRUE(plug->SaveProgramFile(path));

    const std::string bytes = readBytes(path);
    ASSERT_EQ(bytes.size(), 548u);
    EXPECT_EQ(bytes.substr(0, 4), "CcnK");
    EXPECT_EQ(Be32At(bytes, 4), 540u);
    EXPECT_EQ(bytes.substr(8, 4), "FPCh");
    EXPECT_EQ(Be32At(bytes, 12), 1u);
    EXPECT_EQ(bytes.substr(16, 4), "vxkq");
    EXPECT_EQ(Be32At(bytes, 20), 10204u);
    EXPECT_EQ(Be32At(bytes, 24), 60u);
    EXPECT_EQ(bytes.substr(28, 28), std::string("A name that is longer than ") + '\0');
    EXPECT_EQ(Be32At(bytes, 56), 488u);
    EXPECT_EQ(bytes.substr(60, 8), std::string("tffp\0\0\1\0", 8)); // the chunk keeps little-endian

    // Another program takes the file; the others stay as they were.
    plug->SelectProgram(10);
    SetOddValues(*plug, 0.81);
    const std::vector<double> program3 = StoredValues(*plug, 3);
    Calls() = {};
    ASSERT_TRUE(plug->LoadProgramFile(path));
    EXPECT_EQ(LiveValues(*plug), saved); // doubles, bit for bit
    EXPECT_EQ(StoredValues(*plug, 10), saved);
    EXPECT_EQ(plug->ProgramName(10), "A name that is longer than ");
    EXPECT_EQ(plug->CurrentProgram(), 10);
    EXPECT_EQ(StoredValues(*plug, 3), program3);
    EXPECT_EQ(Calls().updateDisplays, 1);
}

TEST_F(ProgramFiles, BankFileRoundTripsEveryProgramAndKeepsTheCurrentOne)
{
    for (int i = 0; i < plug->NumPrograms(); i += 7) {
        plug->SelectProgram(i);
        SetOddValues(*plug, 0.11 + i * 0.01);
        plug->ModifyCurrentPreset(i == 14 ? "" : ("Program " + std::to_string(i)).c_str());
    }
    plug->SelectProgram(5);
    const StoreSnapshot before = Snapshot(*plug);
    const std::string path = Path("all.fxb");
    ASSERT_TRUE(plug->SaveBankFile(path));

    const std::string bytes = readBytes(path);
    ASSERT_GT(bytes.size(), 160u);
    EXPECT_EQ(bytes.substr(0, 4), "CcnK");
    EXPECT_EQ(Be32At(bytes, 4), bytes.size() - 8);
    EXPECT_EQ(bytes.substr(8, 4), "FBCh");
    EXPECT_EQ(Be32At(bytes, 12), 2u);
    EXPECT_EQ(bytes.substr(16, 4), "vxkq");
    EXPECT_EQ(Be32At(bytes, 20), 10204u);
    EXPECT_EQ(Be32At(bytes, 24), 64u);
    EXPECT_EQ(Be32At(bytes, 28), 5u);
    EXPECT_EQ(bytes.substr(32, 124), std::string(124, '\0'));
    EXPECT_EQ(Be32At(bytes, 156), bytes.size() - 160);
    EXPECT_EQ(bytes.substr(160, 4), "tffp");

    // Everything changes, then the bank brings it back; program 9, current now, stays current.
    for (int i = 0; i < plug->NumPrograms(); i += 3) {
        plug->SelectProgram(i);
        SetOddValues(*plug, 0.93);
        plug->ModifyCurrentPreset("changed");
    }
    plug->SelectProgram(9);
    Calls() = {};
    ASSERT_TRUE(plug->LoadBankFile(path));
    const StoreSnapshot after = Snapshot(*plug);
    EXPECT_EQ(after.names, before.names);
    EXPECT_EQ(after.states, before.states);
    EXPECT_EQ(after.current, 9);
    EXPECT_EQ(LiveValues(*plug), StoredValues(*plug, 9));
    EXPECT_EQ(Calls().updateDisplays, 1);
}

TEST_F(ProgramFiles, FloatFormFilesFromOtherHosts)
{
    // A program: "Voices" 0.5 gives 8 voices; values outside 0..1 end within range.
    std::vector<float> values(60, 0.25f);
    values[0] = 0.5f;
    values[4] = 1.5f;
    values[5] = -0.2f;
    values[29] = std::numeric_limits<float>::quiet_NaN();
    values[33] = std::numeric_limits<float>::infinity();
    const std::string path = Path("float.fxp");
    writeBytes(path, FloatProgram("Float Prog", values));
    plug->SelectProgram(2);
    ASSERT_TRUE(plug->LoadProgramFile(path));
    EXPECT_EQ(plug->GetParam(0)->DisplayText(), "8");
    EXPECT_EQ(plug->voiceCount, 8);
    EXPECT_EQ(plug->GetParam(4)->value, 1.0);
    EXPECT_EQ(plug->GetParam(5)->value, -64.0);
    EXPECT_EQ(plug->GetParam(29)->value, 0.0);
    EXPECT_EQ(plug->GetParam(33)->value, plug->GetParam(33)->max);
    EXPECT_EQ(plug->GetParam(25)->value, plug->GetParam(25)->FromNormalized(0.25f));
    EXPECT_EQ(plug->ProgramName(2), "Float Prog");
    EXPECT_EQ(StoredValues(*plug, 2), LiveValues(*plug));

    // A bank of 65 records fills programs 0..63; its current program becomes current.
    std::vector<std::string> records;
    for (int i = 0; i < 65; ++i) {
        std::vector<float> v(60, static_cast<float>(i) / 64.0f);
        records.push_back(FloatProgram(i == 7 ? "" : "Rec " + std::to_string(i), v));
    }
    const std::string bankPath = Path("float.fxb");
    writeBytes(bankPath, FloatBank(records, 3));
    ASSERT_TRUE(plug->LoadBankFile(bankPath));
    EXPECT_EQ(plug->CurrentProgram(), 3);
    EXPECT_EQ(plug->ProgramName(0), "Rec 0");
    EXPECT_EQ(plug->ProgramName(63), "Rec 63");
    EXPECT_NE(plug->ProgramName(7), ""); // an empty name keeps the program's own
    EXPECT_EQ(StoredValues(*plug, 40)[4], plug->GetParam(4)->FromNormalized(40.0 / 64.0));
    EXPECT_EQ(plug->GetParam(4)->value, plug->GetParam(4)->FromNormalized(3.0 / 64.0));
}

TEST_F(ProgramFiles, FloatBankStopsAtADamagedRecord)
{
    std::vector<std::string> records;
    for (int i = 0; i < 4; ++i)
        records.push_back(FloatProgram("Good " + std::to_string(i), std::vector<float>(60, 0.75f)));
    records[2] = FloatProgram("Bad", std::vector<float>(60, 0.75f), "FxCk", 1, 59);
    const std::string path = Path("damaged.fxb");
    writeBytes(path, FloatBank(records, 3));
    const std::string program2 = plug->ProgramName(2);
    Calls() = {};
    EXPECT_FALSE(plug->LoadBankFile(path));
    // The records before it stay loaded, the last of them current; the host is not told.
    EXPECT_EQ(plug->ProgramName(0), "Good 0");
    EXPECT_EQ(plug->ProgramName(1), "Good 1");
    EXPECT_EQ(plug->ProgramName(2), program2);
    EXPECT_EQ(plug->CurrentProgram(), 1);
    EXPECT_EQ(Calls().updateDisplays, 0);
}

// A valid file of each kind, and the ways to damage it.
struct Rejection {
    const char* what;
    bool bank;
    std::function<std::string()> bytes; // null: the path is not written
};

TEST_F(ProgramFiles, RejectedFilesChangeNothing)
{
    ASSERT_TRUE(plug->SaveProgramFile(Path("valid.fxp")));
    ASSERT_TRUE(plug->SaveBankFile(Path("valid.fxb")));
    const std::string program = readBytes(Path("valid.fxp"));
    const std::string bank = readBytes(Path("valid.fxb"));
    auto with = [](std::string bytes, size_t at, std::string_view patch) {
        bytes.replace(at, patch.size(), patch);
        return bytes;
    };
    auto cut = [](const std::string& bytes, size_t size) { return bytes.substr(0, size); };
    const std::string floatProgram = FloatProgram("F", std::vector<float>(60, 0.5f));

    const std::vector<Rejection> cases = {
        {"missing program file", false, nullptr},
        {"missing bank file", true, nullptr},
        {"empty program file", false, [] { return std::string(); }},
        {"empty bank file", true, [] { return std::string(); }},
        {"program shorter than its header", false, [&] { return cut(program, 55); }},
        {"program without a chunk", false, [&] { return cut(program, 60); }},
        {"program chunk header only", false, [&] { return cut(program, 68); }},
        {"program chunk cut in its last value", false, [&] { return cut(program, 547); }},
        {"program chunk without header, cut", false,
         [&] { return cut(program, 60) + std::string(479, '\0'); }},
        {"float program short of its values", false, [&] { return cut(floatProgram, 295); }},
        {"program of another container", false, [&] { return with(program, 0, "RIFF"); }},
        {"program of another plug-in", false, [&] { return with(program, 16, "abcd"); }},
        {"program of another version", false, [&] { return with(program, 12, std::string("\0\0\0\2", 4)); }},
        {"program of an unknown form", false, [&] { return with(program, 8, "FPXX"); }},
        {"bank given as a program", false, [&] { return bank; }},
        {"bank shorter than its header", true, [&] { return cut(bank, 155); }},
        {"bank without a chunk", true, [&] { return cut(bank, 160); }},
        {"bank chunk cut in the middle", true, [&] { return cut(bank, bank.size() / 2); }},
        {"bank chunk cut in its last byte", true, [&] { return cut(bank, bank.size() - 1); }},
        {"bank name longer than the chunk", true,
         [&] { return with(bank, 168, std::string("\x7f\xff\xff\xff", 4)); }},
        {"bank name of negative length", true,
         [&] { return with(bank, 168, std::string("\xff\xff\xff\xff", 4)); }},
        {"bank of another container", true, [&] { return with(bank, 0, "CcnX"); }},
        {"bank of another plug-in", true, [&] { return with(bank, 16, "vxkr"); }},
        {"bank of an unknown form", true, [&] { return with(bank, 8, "FBXX"); }},
        {"program given as a bank", true, [&] { return program; }},
        {"float bank short of its first record", true,
         [&] { return cut(FloatBank({floatProgram}, 0), 156 + 200); }},
        {"file larger than any bank", true, [&] { return bank + std::string(2 * 1024 * 1024, '\0'); }},
    };

    plug->SelectProgram(4);
    SetOddValues(*plug, 0.55); // live edits not stored: a load must not touch them either
    const StoreSnapshot before = Snapshot(*plug);
    for (const Rejection& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = Path("damaged");
        std::error_code ignored;
        fs::remove(path, ignored);
        if (c.bytes)
            writeBytes(path, c.bytes());
        Calls() = {};
        EXPECT_FALSE(c.bank ? plug->LoadBankFile(path) : plug->LoadProgramFile(path));
        EXPECT_TRUE(Snapshot(*plug) == before);
        EXPECT_EQ(Calls().updateDisplays, 0);
    }
    EXPECT_FALSE(plug->LoadProgramFile(""));
    EXPECT_FALSE(plug->LoadBankFile(""));
    EXPECT_FALSE(plug->LoadBankFile(narrow(folder.path()))); // a folder, not a file
    EXPECT_TRUE(Snapshot(*plug) == before);
}

TEST_F(ProgramFiles, NamesAreReadWithinTheirField)
{
    // 28 name bytes without a terminator: the name is those 28 characters, and the
    // values behind the field stay values.
    std::string bytes = FloatProgram(std::string(28, 'N'), std::vector<float>(60, 1.0f));
    const std::string path = Path("full-name.fxp");
    writeBytes(path, bytes);
    ASSERT_TRUE(plug->LoadProgramFile(path));
    EXPECT_EQ(plug->ProgramName(plug->CurrentProgram()), std::string(28, 'N'));
    EXPECT_EQ(plug->GetParam(4)->value, 1.0);
}

TEST_F(ProgramFiles, FailedSavesLeaveTheEarlierFile)
{
    const std::string path = Path("keep.fxp");
    plug->ModifyCurrentPreset("First");
    ASSERT_TRUE(plug->SaveProgramFile(path));
    const std::string first = readBytes(path);

    // A save replaces the file whole and leaves nothing beside it.
    plug->ModifyCurrentPreset("Second");
    ASSERT_TRUE(plug->SaveProgramFile(path));
    EXPECT_EQ(readBytes(path).substr(28, 6), std::string("Second"));
    EXPECT_FALSE(fs::exists(folder / "keep.fxp.partial"));
    ASSERT_TRUE(plug->SaveProgramFile(path)); // and again over its own file
    const std::string second = readBytes(path);

    // The new file cannot be written: the old one stays as it was.
    fs::create_directory(folder / "keep.fxp.partial");
    plug->ModifyCurrentPreset("Third");
    EXPECT_FALSE(plug->SaveProgramFile(path));
    EXPECT_EQ(readBytes(path), second);
    EXPECT_FALSE(plug->SaveBankFile(narrow(folder / "missing" / "bank.fxb")));
    EXPECT_FALSE(plug->SaveBankFile(""));
    // Where the file should go there is a folder: nothing is lost, nothing left behind.
    fs::create_directory(folder / "taken.fxb");
    EXPECT_FALSE(plug->SaveBankFile(narrow(folder / "taken.fxb")));
    EXPECT_TRUE(fs::is_directory(folder / "taken.fxb"));
    EXPECT_FALSE(fs::exists(folder / "taken.fxb.partial"));
    EXPECT_NE(first, second);
}

TEST_F(ProgramFiles, FactoryBankIsReadWithinItsBytes)
{
    const os::ResourceData factory = os::findResource("PROGDATA", "PROGINIT");
    ASSERT_TRUE(factory);
    const std::string whole(reinterpret_cast<const char*>(factory.data), factory.size);
    // Cut in the third record: the two before it are read, and nothing past the end.
    for (int i = 0; i < plug->NumPrograms(); ++i) {
        plug->SelectProgram(i);
        plug->ModifyCurrentPreset("old");
    }
    const std::vector<uint8_t> cutShort(whole.begin(), whole.begin() + 156 + 2 * 296 + 100);
    EXPECT_FALSE(plug->ParseFactoryBank(cutShort.data(), cutShort.size()));
    EXPECT_EQ(plug->ProgramName(0), "Rubber Bass");
    EXPECT_EQ(plug->ProgramName(1), "Deep Sub");
    EXPECT_EQ(plug->ProgramName(2), "old");
    // A bank that claims far more records than it holds, and one too short for a header.
    std::vector<uint8_t> boastful(whole.begin(), whole.begin() + 156 + 296);
    std::memcpy(boastful.data() + 24, "\x7f\xff\xff\xff", 4);
    EXPECT_FALSE(plug->ParseFactoryBank(boastful.data(), boastful.size()));
    const std::vector<uint8_t> tiny(whole.begin(), whole.begin() + 100);
    EXPECT_FALSE(plug->ParseFactoryBank(tiny.data(), tiny.size()));
    EXPECT_FALSE(plug->ParseFactoryBank(nullptr, 0));
    const std::vector<uint8_t> all(whole.begin(), whole.end());
    EXPECT_TRUE(plug->ParseFactoryBank(all.data(), all.size()));
    EXPECT_EQ(plug->ProgramName(63), "Space Drone");
    EXPECT_EQ(plug->CurrentProgram(), 0);
}

TEST_F(ProgramFiles, StartupBankComesFirstAndFallsBackToTheFactoryBank)
{
    // A startup bank of the user's own.
    plug->SelectProgram(0);
    plug->ModifyCurrentPreset("My Startup Sound");
    const std::string bankPath = Path("startup.fxb");
    ASSERT_TRUE(plug->SaveBankFile(bankPath));
    plug->ModifyCurrentPreset("changed");
    plug->startupBankPath = bankPath;
    plug->LoadInitialBank();
    EXPECT_EQ(plug->ProgramName(0), "My Startup Sound");
    EXPECT_EQ(plug->ProgramName(1), "Deep Sub");
    EXPECT_EQ(plug->startupBankPath, bankPath);

    // A startup bank that cannot be read is forgotten (in memory only) and the factory bank loads.
    writeBytes(bankPath, readBytes(bankPath).substr(0, 400));
    plug->LoadInitialBank();
    EXPECT_EQ(plug->ProgramName(0), "Rubber Bass");
    EXPECT_EQ(plug->startupBankPath, "");
    EXPECT_EQ(plug->CurrentProgram(), 0);
}

// The deliverable itself, copied into a folder of its own: it finds the INI file
// beside it, loads the startup bank named there and falls back to its factory bank.
TEST(StartupBank, NamedInTheIniFileBesideTheLibrary)
{
    TempFolder folder;
    const fs::path built = fs::path(os::folderWithSeparator(os::modulePathA())) / HALVORIK_RELATIVE_PATH;
    const fs::path library = folder / ("HalvorikCopy" + built.extension().string());
    fs::copy_file(built, library);
    const std::string bank = narrow(folder / "start.fxb");
    {
        TempFolder scratch;
        auto maker = MakePlug(scratch);
        maker->SelectProgram(0);
        maker->ModifyCurrentPreset("From The Startup Bank");
        ASSERT_TRUE(maker->SaveBankFile(bank));
    }
    const std::string ini = "[Startup Bank]\r\nFile=" + bank + "\r\n";
    writeBytes(folder / "halvorik.ini", ini);

    auto firstProgramName = [&] {
        os::Library lib;
        if (!lib.open(ostest::utf8(library))) {
            ADD_FAILURE() << lib.error();
            return std::string();
        }
        auto entry = reinterpret_cast<VstPluginMainProc>(lib.symbol("VSTPluginMain"));
        AEffect* effect = entry != nullptr ? entry(&CountingHost) : nullptr;
        if (effect == nullptr) {
            ADD_FAILURE() << "no effect";
            return std::string();
        }
        char name[256] = {};
        effect->dispatcher(effect, effGetProgramNameIndexed, 0, 0, name, 0.0f);
        effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
        return std::string(name);
    };
    EXPECT_EQ(firstProgramName(), "From The Startup Bank");
    writeBytes(bank, "CcnK");
    EXPECT_EQ(firstProgramName(), "Rubber Bass");
    EXPECT_EQ(readBytes(folder / "halvorik.ini"), ini); // the INI file keeps its choice
}

} // namespace
} // namespace synthfiles
