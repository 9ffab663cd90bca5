// Our module's path and handle, folders, existence and bounded file reads.
#include "os/library.h"
#include "os/paths.h"
#include "os/resources.h"

#include "test_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <utility>

namespace {

namespace fs = std::filesystem;
using ostest::TempFolder;

// The folder holding the test program itself, because modulePathW called from the test executable
// names that executable, as the ModulePath test checks. The probe library is built there, and it
// is the first place it is loaded from.
fs::path ownFolder()
{
    return ostest::fromWide(os::modulePathW()).parent_path();
}

// A loaded probe library and the answers it gives about itself.
struct Probe {
    // The function pointers taken from the library are only usable while it stays open, so the
    // Probe must stay alive for as long as its calls are made.
    os::Library library;
    std::string path;       // UTF-8
    std::string narrowPath; // the narrow form
    // Stays null until load succeeds.
    void* handle = nullptr;

    // Returns false if the library will not open or if any of the three exports is missing; the
    // fields may then be left empty. The caller reads library.error() for the reason.
    bool load(const fs::path& file)
    {
        if (!library.open(ostest::utf8(file)))
            return false;
        using PathCall = std::size_t (*)(char*, std::size_t);
        auto modulePath = reinterpret_cast<PathCall>(library.symbol("probeModulePath"));
        auto narrowModulePath = reinterpret_cast<PathCall>(library.symbol("probeNarrowModulePath"));
        auto moduleHandle = reinterpret_cast<void* (*)()>(library.symbol("probeModuleHandle"));
        if (!modulePath || !narrowModulePath || !moduleHandle)
            return false;
        // Each call is made twice. The first call passes a null buffer of size 0, which copies
        // nothing and returns the full length. The second passes a buffer one larger, so the NUL
        // fits. For example, a 40-byte path gets a 41-byte buffer, the call copies 40 bytes and a
        // NUL and returns 40, and substr keeps the 40 bytes.
        for (auto [call, out] : {std::pair{modulePath, &path}, std::pair{narrowModulePath, &narrowPath}}) {
            std::string buffer(call(nullptr, 0) + 1, '\0');
            *out = buffer.substr(0, call(buffer.data(), buffer.size()));
        }
        // This is the handle the library sees as its own module, which the test compares with the
        // program's handle.
        handle = moduleHandle();
        return true;
    }
    long resourceSize(const char* type, const char* name)
    {
        auto f = reinterpret_cast<long (*)(const char*, const char*)>(library.symbol("probeResourceSize"));
        // -2 tells a missing export apart from the probe's -1, which means the resource is
        // missing.
        return f ? f(type, name) : -2;
    }
};

TEST(ModulePath, IsThisProgramsFullPath)
{
    const std::wstring wide = os::modulePathW();
    ASSERT_FALSE(wide.empty());
    const fs::path path = ostest::fromWide(wide);
    EXPECT_TRUE(path.is_absolute()) << ostest::utf8(path);
    EXPECT_TRUE(fs::is_regular_file(path));
    EXPECT_EQ(path.stem(), "platform_os_tests");
    // The narrow form must be exactly the wide form converted, so the two calls cannot disagree.
    EXPECT_EQ(os::modulePathA(), os::wideToNarrow(wide));
    EXPECT_NE(os::moduleHandle(), nullptr);
}

// A plug-in's code must find its own library, not the host program, wherever
// the library sits: a long folder or a non-ASCII one.
TEST(ModulePath, IsTheLibrarysOwnPathWhereverItIsLoadedFrom)
{
    TempFolder temp;
    fs::path longFolder = temp.path();
    // Appends 45-character components until the native path has at least 300 characters, past the
    // Win32 MAX_PATH of 260.
    while (longFolder.native().size() < 300)
        longFolder /= "a-rather-long-folder-name-for-the-module-test";
    const fs::path nonAscii = temp / fs::path(u8"Grüße € 音");
    // The copy built beside the test program; the long and non-ASCII folders get fresh copies of
    // it.
    const fs::path original = ownFolder() / OS_TEST_MODULE_NAME;

    for (const fs::path& folder : {ownFolder(), longFolder, nonAscii}) {
        SCOPED_TRACE(ostest::utf8(folder));
        fs::path file = folder / OS_TEST_MODULE_NAME;
        // In its own folder the library is loaded in place; every other folder is created and
        // given a copy first.
        if (folder != ownFolder()) {
            fs::create_directories(folder);
            fs::copy_file(original, file);
        }
        Probe probe;
        ASSERT_TRUE(probe.load(file)) << probe.library.error();
        // The reported path must be the copy that was actually loaded, not the original beside the
        // program.
        EXPECT_EQ(probe.path, ostest::utf8(file));
        // The narrow form names the library or is empty, where the narrow encoding cannot
        // hold the name (a stand-in character would name another file).
        if (!probe.narrowPath.empty() || folder != nonAscii)
            EXPECT_EQ(os::narrowToWide(probe.narrowPath), ostest::wide(file));
        // The library's handle must differ from the program's, so code inside a plug-in answers
        // for itself and not for the host.
        EXPECT_NE(probe.handle, os::moduleHandle());
        EXPECT_NE(probe.handle, nullptr);
    }
}

// folderOf drops the last component and its separator. folderWithSeparator keeps the separator.
// joinPath adds a separator only when the folder does not already end in one, so "C:\\" with
// "Presets" gives "C:\\Presets", and an empty folder gives the name alone.
TEST(PathHelpers, FolderOfAndJoin)
{
#if defined(_WIN32)
    EXPECT_EQ(os::folderOf(std::string_view("C:\\Plugins\\Halvorik64.dll")), "C:\\Plugins");
    EXPECT_EQ(os::folderWithSeparator(std::string_view("C:\\Plugins\\Halvorik64.dll")), "C:\\Plugins\\");
    // On Windows both kinds of slash separate, so the cut falls at the last '/' before x.dll.
    EXPECT_EQ(os::folderOf(std::wstring_view(L"C:/mixed\\sep/x.dll")), L"C:/mixed\\sep");
    EXPECT_EQ(os::joinPath(std::wstring_view(L"C:\\Data"), L"Presets"), L"C:\\Data\\Presets");
    EXPECT_EQ(os::joinPath(std::wstring_view(L"C:\\"), L"Presets"), L"C:\\Presets");
#else
    EXPECT_EQ(os::folderOf(std::string_view("/usr/lib/vst/Halvorik64.so")), "/usr/lib/vst");
    EXPECT_EQ(os::folderWithSeparator(std::string_view("/usr/lib/vst/Halvorik64.so")), "/usr/lib/vst/");
    EXPECT_EQ(os::folderOf(std::wstring_view(L"a\\b.so")), L""); // a backslash is a name character here
    EXPECT_EQ(os::joinPath(std::wstring_view(L"/data"), L"Presets"), L"/data/Presets");
    EXPECT_EQ(os::joinPath(std::wstring_view(L"/"), L"Presets"), L"/Presets");
#endif
    // A bare name has no folder, and folderWithSeparator gives an empty string rather than a lone
    // separator.
    EXPECT_EQ(os::folderOf(std::string_view("name.dll")), "");
    EXPECT_EQ(os::folderWithSeparator(std::string_view("name.dll")), "");
    EXPECT_EQ(os::joinPath(std::string_view(""), "Settings.txt"), "Settings.txt");
}

// Both the narrow and the wide overloads are checked, with a file whose name is not ASCII. An
// empty view is reported as not existing.
TEST(PathExists, FilesAndFoldersCountMissingDoNot)
{
    TempFolder temp;
    const fs::path file = temp / fs::path(u8"Préréglage €.q14");
    ostest::writeBytes(file, "Bypass=0.000000\n");
    EXPECT_TRUE(os::pathExists(std::wstring_view(ostest::wide(file))));
    EXPECT_TRUE(os::pathExists(std::string_view(ostest::narrow(temp.path()))));
    EXPECT_TRUE(os::pathExists(std::wstring_view(ostest::wide(temp.path()))));
    EXPECT_FALSE(os::pathExists(std::wstring_view(ostest::wide(temp / "missing"))));
    EXPECT_FALSE(os::pathExists(std::string_view(ostest::narrow(temp / "missing"))));
    EXPECT_FALSE(os::pathExists(std::wstring_view()));
}

TEST(Files, OpenByWidePathAndReadBounded)
{
    TempFolder temp;
    const fs::path file = temp / fs::path(u8"Bänk.fxb");
    std::FILE* f = os::openFile(std::wstring_view(ostest::wide(file)), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("CcnK bank", f);
    std::fclose(f);

    // "CcnK bank" is 9 bytes, so the limit is inclusive. A limit of 9 reads it whole, and a limit
    // of 8 gives tooLarge.
    const os::FileReadResult whole = os::readFile(std::wstring_view(ostest::wide(file)), 9);
    EXPECT_TRUE(whole.ok());
    EXPECT_EQ(whole.bytes, "CcnK bank");
    EXPECT_EQ(os::readFile(std::wstring_view(ostest::wide(file)), 8).status,
              os::FileReadResult::Status::tooLarge);
    EXPECT_EQ(os::readFile(std::string_view(ostest::narrow(temp / "missing")), 100).status,
              os::FileReadResult::Status::cannotOpen);
    // For a folder only ok() is checked, not which failure status comes back.
    EXPECT_FALSE(os::readFile(std::string_view(ostest::narrow(temp.path())), 100).ok()); // a folder
    // openFile does not create the missing intermediate folder; it returns null.
    EXPECT_EQ(os::openFile(std::wstring_view(ostest::wide(temp / "no" / "such.txt")), "rb"), nullptr);
}

#if defined(_WIN32)
TEST(Folders, AreTheUsersFolders)
{
    // On Windows the app data folder must exist; the desktop folder is only required to be
    // non-empty and to match in its narrow and wide forms.
    EXPECT_TRUE(fs::is_directory(ostest::fromWide(os::localAppDataFolderW())));
    EXPECT_FALSE(os::desktopFolderW().empty());
    EXPECT_EQ(os::desktopFolderA(), os::wideToNarrow(os::desktopFolderW()));
}
#else
// Changes the environment for one test and puts it back.
class ScopedEnv
{
public:
    // The old value is recorded before anything changes. A variable that is set but empty is kept
    // as "", so it is restored as set and empty, not unset. A nullopt value unsets the variable.
    ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    // Puts back the recorded value, or unsets a variable that did not exist before.
    ~ScopedEnv()
    {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; string literals do.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(Folders, FollowXdgAndHome)
{
    TempFolder home;
    // HOME is pointed at an empty temporary folder. Each inner scope restores XDG_DATA_HOME before
    // the next one starts, and HOME is restored last, since locals are destroyed in reverse order.
    ScopedEnv homeEnv("HOME", home.path().string());
    {
        ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
        // With XDG_DATA_HOME unset, the data folder falls back to HOME/.local/share.
        EXPECT_EQ(os::localAppDataFolderA(), (home / ".local/share").string());
    }
    {
        ScopedEnv xdg("XDG_DATA_HOME", "/srv/data");
        EXPECT_EQ(os::localAppDataFolderW(), L"/srv/data");
    }
    {
        // A relative XDG_DATA_HOME is ignored, giving the same fallback as when it is unset.
        ScopedEnv xdg("XDG_DATA_HOME", "relative/ignored");
        EXPECT_EQ(os::localAppDataFolderA(), (home / ".local/share").string());
    }
    // The desktop is HOME itself until a Desktop folder exists under it.
    EXPECT_EQ(os::desktopFolderA(), home.path().string());
    fs::create_directory(home / "Desktop");
    EXPECT_EQ(os::desktopFolderA(), (home / "Desktop").string());
}
#endif

} // namespace
