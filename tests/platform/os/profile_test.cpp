// INI files: one table of cases for both back ends. On Windows the cases run
// against the real profile calls, which is what shows that the POSIX reader and
// writer follow the same rules.
#include "os/profile.h"

#include "test_files.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <vector>

namespace {

using ostest::TempFolder;

// bufferChars includes room for the terminator, so at most bufferChars - 1 characters come back. A
// value of 17 characters needs 18 to come back whole.
struct Read {
    std::string section;
    std::string key;
    std::string defaultValue;
    std::size_t bufferChars;
    std::string expected;
};

// The test runs each row in the same order: write the initial bytes, run act, make the reads, then
// check the file's existence and contents. Every field has a default, so a row names only what it
// needs.
struct IniCase {
    const char* name = "";
    // A present but empty string still writes an empty file.
    std::optional<std::string> initial{}; // no file when empty
    std::function<void(const std::string& file)> act{};
    std::vector<Read> reads{};
    // When false, none of the content checks run.
    bool fileExistsAfter = true;
    // Substrings that must appear somewhere in the final bytes; fileLacks lists ones that must
    // not.
    std::vector<std::string> fileHolds{};
    std::vector<std::string> fileLacks{};
    std::optional<std::string> exactFile{};
    // The check counts line feeds against CR LF pairs and checks that headers [A], [B] and [C]
    // each appear once.
    bool onlyCrLf = false; // every line of the file ends in CR LF
};

// A refused write is recorded as a failure naming the section and key, but the case keeps running.
void set(const std::string& file, const char* section, const char* key, const char* value)
{
    EXPECT_TRUE(os::writeProfileString(section, key, std::string_view(value), file)) << section << "/" << key;
}

// Searching from at + 1 counts overlapping matches, so count("aaa", "aa") is 2.
std::size_t count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// A function-local static, built on the first call. Test registration reads its size, and every
// test indexes the same table.
const std::vector<IniCase>& cases()
{
    static const std::vector<IniCase> table = {
        {.name = "missing file reads the defaults and is not created",
         .reads = {{"Startup Bank", "File", "", 259, ""},
                   {"Editor", "Bitmap_Back", "default", 259, "default"},
                   {"MIDI Control", "CC7", "-1", 64, "-1"}},
         .fileExistsAfter = false},
        {.name = "a write creates the file with section and key",
         .act = [](const std::string& f) { set(f, "Startup Bank", "File", "C:\\banks\\my.fxb"); },
         .reads = {{"Startup Bank", "File", "", 259, "C:\\banks\\my.fxb"}},
         .exactFile = "[Startup Bank]\r\nFile=C:\\banks\\my.fxb\r\n"},
        {.name = "sections and keys ignore case and surrounding blanks",
         .initial = "[Editor]\r\n  Bitmap_Back =  back.png  \r\n[MIDI Control]\r\ncc7=12\r\n",
         .reads = {{"editor", "BITMAP_BACK", "default", 259, "back.png"},
                   {" midi control ", "CC7 ", "-1", 64, "12"},
                   {"Editor", "Bitmap_Knob1", "default", 259, "default"}}},
        {.name = "values keep inner blanks; a key without = has no value; an empty value is a value",
         .initial = "[A]\nk =  a  b  \nflag\nempty=\n",
         .reads = {{"A", "k", "", 64, "a  b"},
                   {"A", "flag", "dflt", 64, "dflt"},
                   {"A", "empty", "dflt", 64, ""}}},
        {.name = "comment lines are never keys and stay in the file",
         .initial = "; settings of the synthesizer\r\n[A]\r\n;key=hidden\r\nkey=shown\r\n",
         .act = [](const std::string& f) { set(f, "A", "key", "changed"); },
         .reads = {{"A", "key", "", 64, "changed"}},
         .fileHolds = {"; settings of the synthesizer\r\n", ";key=hidden\r\n"}},
        {.name = "CRLF file: writes keep other sections, keys and CRLF",
         .initial = "[A]\r\nx=1\r\ny=2\r\n\r\n[B]\r\nz=3\r\n",
         .act =
             [](const std::string& f) {
                 set(f, "a", "X", "9");
                 set(f, "B", "w", "4");
                 set(f, "C", "n", "5");
             },
         .reads = {{"A", "x", "", 64, "9"},
                   {"A", "y", "", 64, "2"},
                   {"B", "z", "", 64, "3"},
                   {"B", "w", "", 64, "4"},
                   {"C", "n", "", 64, "5"}},
         .fileHolds = {"y=2\r\n", "z=3\r\n"},
         .fileLacks = {"x=1"},
         .onlyCrLf = true},
        {.name = "LF file reads like a CRLF file",
         .initial = "[A]\nx=1\n[B]\ny=two words\n",
         .act = [](const std::string& f) { set(f, "A", "x", "3"); },
         .reads = {{"A", "x", "", 64, "3"}, {"B", "y", "", 64, "two words"}}},
        {.name = "an empty section write leaves the header with nothing under it",
         .initial = "[Editor]\r\nBitmap_Back=a.png\r\nBitmap_Knob1=b.png\r\n[MIDI Control]\r\nCC1=3\r\n",
         .act =
             [](const std::string& f) {
                 // The emptied section must read as empty at once, before the later set puts a key
                 // back. The header itself stays, and it is checked to appear only once.
                 EXPECT_TRUE(os::writeProfileSection("Editor", {}, f));
                 EXPECT_EQ(os::getProfileString("Editor", "Bitmap_Back", "default", 259, f), "default");
                 set(f, "Editor", "Bitmap_Back", "c.png");
             },
         .reads = {{"Editor", "Bitmap_Back", "default", 259, "c.png"},
                   {"Editor", "Bitmap_Knob1", "default", 259, "default"},
                   {"MIDI Control", "CC1", "-1", 64, "3"}},
         .fileHolds = {"[Editor]\r\n"},
         .fileLacks = {"a.png", "b.png"}},
        {.name = "an empty section write on a missing file creates nothing",
         .act = [](const std::string& f) { EXPECT_TRUE(os::writeProfileSection("Editor", {}, f)); },
         .fileExistsAfter = false},
        {.name = "a section write replaces all the section's keys",
         .initial = "[MIDI Control]\r\nCC9=4\r\nCC7=1\r\n[Other]\r\nk=v\r\n",
         .act =
             [](const std::string& f) {
                 // The section is matched regardless of case. CC9 disappears, CC7 gets its new
                 // value, CC1 is added, and the [Other] section is untouched.
                 EXPECT_TRUE(os::writeProfileSection("midi control", {{"CC7", "12"}, {"CC1", "3"}}, f));
             },
         .reads = {{"MIDI Control", "CC9", "-1", 64, "-1"},
                   {"MIDI Control", "CC7", "-1", 64, "12"},
                   {"MIDI Control", "CC1", "-1", 64, "3"},
                   {"Other", "k", "", 64, "v"}}},
        {.name = "deleting a key keeps the others; deleting a missing key changes nothing",
         .initial = "[A]\r\nx=1\r\ny=2\r\n",
         .act =
             [](const std::string& f) {
                 // A nullopt value deletes the key, matched regardless of case ("X" removes
                 // "x=1"). Deleting an absent key, or a key in an absent section, still returns
                 // true.
                 EXPECT_TRUE(os::writeProfileString("A", "X", std::nullopt, f));
                 EXPECT_TRUE(os::writeProfileString("A", "nope", std::nullopt, f));
                 EXPECT_TRUE(os::writeProfileString("Nope", "x", std::nullopt, f));
             },
         .reads = {{"A", "x", "gone", 64, "gone"}, {"A", "y", "", 64, "2"}},
         .fileHolds = {"[A]\r\n", "y=2"},
         .fileLacks = {"x=1"}},
        {.name = "deleting a section keeps the others",
         .initial = "[Startup Bank]\r\nFile=a.fxb\r\n[Editor]\r\nBitmap_Back=x.png\r\n",
         .act = [](const std::string& f) { EXPECT_TRUE(os::deleteProfileSection("startup bank", f)); },
         .reads = {{"Startup Bank", "File", "", 259, ""}, {"Editor", "Bitmap_Back", "default", 259, "x.png"}},
         .fileLacks = {"Startup Bank", "a.fxb"}},
        {.name = "the buffer holds size - 1 characters",
         .initial = "[A]\r\nv=C:\\skins\\back.png\r\n",
         .reads = {{"A", "v", "", 18, "C:\\skins\\back.png"},
                   {"A", "v", "", 17, "C:\\skins\\back.pn"},
                   {"A", "v", "", 5, "C:\\s"},
                   {"A", "v", "", 1, ""},
                   {"A", "v", "", 0, ""},
                   {"A", "missing", "default", 4, "def"},
                   {"A", "missing", "abc   ", 64, "abc"}}},
        {.name = "one pair of matching quotes is dropped",
         .initial = "[Q]\r\nd=\"quoted value\"\r\ns='single'\r\nopen=\"unbalanced\r\nmixed=\"x'\r\n"
                    "bare=say \"hi\"\r\none=\"\r\nv=\"val2\"\r\n",
         .reads = {{"Q", "d", "", 64, "quoted value"},
                   {"Q", "s", "", 64, "single"},
                   {"Q", "open", "", 64, "\"unbalanced"},
                   {"Q", "mixed", "", 64, "\"x'"},
                   {"Q", "bare", "", 64, "say \"hi\""},
                   {"Q", "one", "", 64, "\""},
                   {"Q", "missing", "\"dq\"", 64, "dq"},
                   {"Q", "v", "", 6, "val2"},
                   // Cut short, the closing quote takes one more character with it.
                   {"Q", "v", "", 5, "val"}}},
        {.name = "the first of duplicate keys wins, and a write changes that one",
         .initial = "[D]\r\nk=first\r\nk=second\r\n",
         .act =
             [](const std::string& f) {
                 // Reading before the write shows that the first duplicate wins. The write then
                 // replaces that first line and leaves "k=second" in place.
                 EXPECT_EQ(os::getProfileString("D", "k", "", 64, f), "first");
                 set(f, "D", "k", "new");
             },
         .reads = {{"D", "k", "", 64, "new"}},
         .fileHolds = {"k=second"},
         .fileLacks = {"first"}},
        {.name = "a written value loses its leading blanks",
         .act = [](const std::string& f) { set(f, "A", "k", "   v w"); },
         .reads = {{"A", "k", "", 64, "v w"}}},
        {.name = "a new key joins its existing section",
         .initial = "[Editor]\r\nBitmap_Back=a.png\r\n\r\n[MIDI Control]\r\nCC1=3\r\n",
         .act = [](const std::string& f) { set(f, "editor", "Bitmap_Knob1", "k.png"); },
         .reads = {{"Editor", "Bitmap_Knob1", "", 64, "k.png"}, {"MIDI Control", "CC1", "", 64, "3"}},
         .fileHolds = {"Bitmap_Back=a.png\r\nBitmap_Knob1=k.png\r\n"}},
    };
    return table;
}

// The parameter is an index into cases().
class IniRules : public testing::TestWithParam<std::size_t>
{};

TEST_P(IniRules, FollowTheWin32Profile)
{
    const IniCase& c = cases()[GetParam()];
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const auto path = folder / "halvorik.ini";
    const std::string file = ostest::narrow(path);
    // Written as raw bytes, so LF-only, CR LF and unterminated lines reach the reader exactly as
    // given.
    if (c.initial)
        ostest::writeBytes(path, *c.initial);
    if (c.act)
        c.act(file);
    for (const Read& r : c.reads) {
        EXPECT_EQ(os::getProfileString(r.section, r.key, r.defaultValue, r.bufferChars, file), r.expected)
            << "[" << r.section << "] " << r.key << " with a buffer of " << r.bufferChars;
    }
    // Checked for every row, including rows that only read, so a read of a missing file must not
    // create it.
    EXPECT_EQ(std::filesystem::exists(path), c.fileExistsAfter);
    if (!c.fileExistsAfter)
        return;
    const std::string bytes = ostest::readBytes(path);
    for (const auto& s : c.fileHolds)
        EXPECT_NE(bytes.find(s), std::string::npos) << "file lacks " << s << "\n" << bytes;
    for (const auto& s : c.fileLacks)
        EXPECT_EQ(bytes.find(s), std::string::npos) << "file still holds " << s << "\n" << bytes;
    if (c.exactFile) {
        EXPECT_EQ(bytes, *c.exactFile);
    }
    // Equal counts mean every line feed has a CR before it. Each header appearing once shows that
    // writes to an existing section, even one named in another case like "a", join it instead of
    // adding a second header.
    if (c.onlyCrLf) {
        EXPECT_EQ(count(bytes, "\n"), count(bytes, "\r\n")) << bytes;
        for (const char* header : {"[A]", "[B]", "[C]"})
            EXPECT_EQ(count(bytes, header), 1u) << header << " in\n" << bytes;
    }
    // Any row whose file started with [Editor] must end with exactly one, whatever section writes
    // or key additions ran.
    if (c.initial && c.initial->find("[Editor]") != std::string::npos) {
        EXPECT_EQ(count(bytes, "[Editor]"), 1u) << bytes;
    }
}

// Yields indices 0 to size - 1, one test per row of the table.
INSTANTIATE_TEST_SUITE_P(Cases, IniRules, testing::Range<std::size_t>(0, cases().size()));

// Writes that would break the file's structure, and files too large to be an
// INI file, are refused and leave the file exactly as it was.
TEST(IniSafety, RefusedWritesLeaveTheFileAlone)
{
    TempFolder folder;
    const auto path = folder / "halvorik.ini";
    const std::string file = ostest::narrow(path);
    const std::string original = "[Startup Bank]\r\nFile=a.fxb\r\n";
    ostest::writeBytes(path, original);

    // Each write would change the file's structure. A value holding CR LF would start a new
    // section, a key holding '=' would split differently when read back, and a section name or a
    // section value holding a newline would add a line. Each must return false, and the bytes are
    // then compared with the original.
    EXPECT_FALSE(os::writeProfileString("Startup Bank", "File",
                                        std::string_view("x\r\n[Editor]\r\nBitmap_Back=y"), file));
    EXPECT_FALSE(os::writeProfileString("Startup Bank", "File=", std::string_view("x"), file));
    EXPECT_FALSE(os::writeProfileString("Startup\nBank", "File", std::string_view("x"), file));
    EXPECT_FALSE(os::writeProfileSection("Editor", {{"Bitmap_Back", "a\nb=c"}}, file));
    EXPECT_EQ(ostest::readBytes(path), original);
}

TEST(IniSafety, OversizedFileReadsAsMissingAndIsNeverRewritten)
{
    // Starts with a valid section, then adds 101-byte comment lines ("; ", 97 'x', CR LF) until
    // the file is larger than kMaxProfileFileBytes. So k=v is present but must not be read.
    TempFolder folder;
    const auto path = folder / "halvorik.ini";
    const std::string file = ostest::narrow(path);
    std::string big = "[A]\r\nk=v\r\n";
    const std::string comment = "; " + std::string(97, 'x') + "\r\n";
    while (big.size() <= os::kMaxProfileFileBytes)
        big += comment;
    ostest::writeBytes(path, big);

    EXPECT_EQ(os::getProfileString("A", "k", "fallback", 64, file), "fallback");
    // The default is cut to the buffer like a read value: 4 gives three characters.
    EXPECT_EQ(os::getProfileString("A", "k", "fallback", 4, file), "fal");
    EXPECT_FALSE(os::writeProfileString("A", "k", std::string_view("w"), file));
    EXPECT_FALSE(os::writeProfileSection("A", {}, file));
    EXPECT_FALSE(os::deleteProfileSection("A", file));
    // All three writes are refused, and the file is byte for byte what was written.
    EXPECT_EQ(ostest::readBytes(path), big);
}

// The synthesizer's "Save Configuration" then a fresh read gives back the values.
TEST(IniSafety, WriteThenReadRoundTripsManyKeys)
{
    TempFolder folder;
    const std::string file = ostest::narrow(folder / "halvorik.ini");
    // On a missing file this creates nothing, so the first set below creates the file.
    EXPECT_TRUE(os::writeProfileSection("MIDI Control", {}, file));
    // Writes CC0, CC7, up to CC119, 18 keys in all. Each value is cc % 60, so CC63 holds "3".
    for (int cc = 0; cc < 120; cc += 7)
        set(file, "MIDI Control", ("CC" + std::to_string(cc)).c_str(), std::to_string(cc % 60).c_str());
    for (int cc = 0; cc < 120; ++cc) {
        // Every key that was not written reads as the -1 default.
        const std::string expected = cc % 7 == 0 ? std::to_string(cc % 60) : "-1";
        EXPECT_EQ(os::getProfileString("MIDI Control", "CC" + std::to_string(cc), "-1", 64, file), expected);
    }
}

// A name the profile calls cannot take whole names no file: an empty one (WIN.INI to
// the Win32 calls) and, on Windows, a full name of MAX_PATH characters or more, which
// the calls would cut or leave unset and so read or write another file. Reads give the
// default even right after another file was read; writes create or change nothing
// anywhere. The POSIX reader and writer take long names whole.
TEST(IniSafety, NamesTheCallsCannotTakeWholeNameNoFile)
{
#if defined(_WIN32)
    // Whether a full name longer than MAX_PATH reaches the file intact.
    constexpr bool kLongNamesWhole = false;
#else
    constexpr bool kLongNamesWhole = true;
#endif
    TempFolder folder;
    const std::string other = ostest::narrow(folder / "other.ini");
    const std::string otherText = "[A]\r\nk=other\r\n";
    ostest::writeBytes(folder / "other.ini", otherText);
    std::filesystem::path deep = folder.path();
    std::filesystem::path relative;
    // Adds 60-character components named by successive letters until the path has at least 300
    // characters. relative mirrors the same components below the folder, so the created file can
    // be named the way listTree reports it.
    for (char c = 'a'; deep.native().size() < 300; ++c) {
        deep /= std::string(60, c);
        relative /= std::string(60, c);
    }
    std::error_code error;
    std::filesystem::create_directories(deep, error);
    // Some file systems refuse a path this deep; the test is then skipped instead of failed.
    if (error)
        GTEST_SKIP() << "this system does not allow paths this long: " << error.message();
    const std::string longName = ostest::narrow(deep / "halvorik.ini");
    std::filesystem::create_directories(folder / "working");
    // The working folder lies inside the listed tree, so a file created there by any call shows up
    // in the comparison at the end.
    const ostest::WorkingFolder working(folder / "working");
    // A snapshot taken before any profile call; only the long-named file on POSIX may be added to
    // it.
    const std::set<std::string> before = ostest::listTree(folder.path());

    for (const std::string& name : {std::string(), longName}) {
        SCOPED_TRACE(name.empty() ? "empty name" : "long name");
        // An empty name never names a file on either platform; a long name works only where the
        // name is taken whole.
        const bool whole = !name.empty() && kLongNamesWhole;
        EXPECT_EQ(os::getProfileString("A", "k", "dflt", 64, other), "other");
        EXPECT_EQ(os::getProfileString("A", "k", "dflt", 64, name), "dflt");
        EXPECT_EQ(os::writeProfileString("A", "k", std::string_view("v"), name), whole);
        EXPECT_EQ(os::writeProfileSection("B", {{"x", "1"}}, name), whole);
        // The writes to the other name must leave other.ini readable with its value unchanged.
        EXPECT_EQ(os::getProfileString("A", "k", "dflt", 64, other), "other");
        EXPECT_EQ(os::getProfileString("A", "k", "dflt", 64, name), whole ? "v" : "dflt");
        // Only section B is deleted, so on POSIX the long-named file stays behind holding [A] k=v.
        EXPECT_EQ(os::deleteProfileSection("B", name), whole);
    }
    std::set<std::string> expected = before;
    // On POSIX exactly one new file is expected, the long-named one; on Windows the tree must be
    // unchanged.
    if (kLongNamesWhole)
        expected.insert((relative / "halvorik.ini").generic_string());
    EXPECT_EQ(ostest::listTree(folder.path()), expected);
    EXPECT_EQ(ostest::readBytes(folder / "other.ini"), otherText);
}

#if !defined(_WIN32)
// POSIX only: the narrow text is UTF-8, so a cut never leaves half a character;
// and a write through a symbolic link updates the file it points to.
TEST(IniPosix, CutsWholeCharactersAndWritesThroughLinks)
{
    TempFolder folder;
    const auto real = folder / "real.ini";
    const auto link = folder / "halvorik.ini";
    ostest::writeBytes(real, "[Editor]\nBitmap_Back=/skins/Grüße.png\n");
    std::filesystem::create_symlink(real, link);
    const std::string file = ostest::narrow(link);

    // ü is two bytes in UTF-8, so "/skins/Grü" is 11 bytes and fits a buffer of 12. A buffer of 11
    // allows 10 bytes, which would end inside ü, so the cut falls back to 9.
    EXPECT_EQ(os::getProfileString("Editor", "Bitmap_Back", "", 12, file), "/skins/Grü");
    EXPECT_EQ(os::getProfileString("Editor", "Bitmap_Back", "", 11, file), "/skins/Gr"); // not half of ü

    EXPECT_TRUE(os::writeProfileString("Editor", "Bitmap_Knob1", std::string_view("k.png"), file));
    // The write must update the target through the link, not replace the link with a regular file.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    // The new line ends in a lone LF, so it matches the LF-only file.
    EXPECT_NE(ostest::readBytes(real).find("Bitmap_Knob1=k.png\n"), std::string::npos);
}

// Lines that end in a lone CR after the last LF: keys written after them must not be
// read as part of them (the end of a hand-edited file from an old editor).
TEST(IniPosix, LinesEndingInALoneCrStayLinesWhenKeysAreAdded)
{
    // The first content has a lone CR after its last LF. The second separates its keys with lone
    // CRs only. Each runs in its own temporary folder.
    for (const std::string initial : {"\n\x01\r", "[A]\nx=1\ry=2\r"}) {
        TempFolder folder;
        const auto path = folder / "halvorik.ini";
        const std::string file = ostest::narrow(path);
        ostest::writeBytes(path, initial);
        set(file, "A", "z", "3");
        set(file, "B", "w", "4");
        // The file bytes are printed on failure, to show where the added keys landed.
        EXPECT_EQ(os::getProfileString("A", "z", "", 64, file), "3") << ostest::readBytes(path);
        EXPECT_EQ(os::getProfileString("B", "w", "", 64, file), "4") << ostest::readBytes(path);
        // Only the second content has [A] with x and y; both must still read as separate keys, so
        // a lone CR ends a line.
        if (initial[0] == '[') {
            EXPECT_EQ(os::getProfileString("A", "x", "", 64, file), "1");
            EXPECT_EQ(os::getProfileString("A", "y", "", 64, file), "2");
        }
    }
}
#endif

} // namespace
