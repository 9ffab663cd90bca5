// Resources of our own module: by name, by number, without regard to case, and
// never those of another module.
#include "os/library.h"
#include "os/paths.h"
#include "os/resources.h"

#include "test_files.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// Reads the whole named file from the test-data folder, so each resource that is found can be
// compared byte for byte with the file it was built from.
std::string dataFile(const char* name)
{
    return ostest::readBytes(fs::path(OS_TEST_DATA_DIR) / name);
}

// Builds the string from the pointer and the explicit size rather than stopping at a terminator,
// so the zero bytes inside the binary entry take part in the comparison.
std::string bytesOf(const os::ResourceData& r)
{
    return std::string(reinterpret_cast<const char*>(r.data), r.size);
}

TEST(Resources, FoundByNameNumberAndAnyCase)
{
    struct Lookup {
        const char* type;
        const char* name;
        const char* file; // null: must not be found
    };
    // A name starting with '#' is looked up by number, so "101" without it must fail. A prefix of
    // a real name, a real name under the wrong type, and the empty pair must fail as well.
    const Lookup lookups[] = {
        {"DATA", "Background", "background.txt"},
        {"data", "BACKGROUND", "background.txt"},
        {"Data", "background", "background.txt"},
        {"PNG", "#101", "numbered.txt"},
        {"png", "#101", "numbered.txt"},
        {"PROGDATA", "PROGINIT", "bank.bin"}, // binary, with zero bytes inside
        {"PNG", "#102", nullptr},
        {"PNG", "101", nullptr},
        {"DATA", "Backgroun", nullptr},
        {"DATA", "#101", nullptr},
        {"PNG", "Background", nullptr},
        {"DATA", "ModuleOnly", nullptr}, // the probe library's, not ours
        {"", "", nullptr},
    };
    for (const Lookup& l : lookups) {
        SCOPED_TRACE(std::string(l.type) + " / " + l.name);
        const os::ResourceData r = os::findResource(l.type, l.name);
        if (l.file) {
            ASSERT_TRUE(r);
            EXPECT_EQ(bytesOf(r), dataFile(l.file));
        } else {
            // A lookup that fails must both convert to false and report itself empty; the test
            // checks both.
            EXPECT_FALSE(r);
            EXPECT_TRUE(r.empty());
        }
    }
}

TEST(Resources, ALibraryFindsItsOwnAndOnlyItsOwn)
{
    const fs::path folder = ostest::fromWide(os::modulePathW()).parent_path();
    os::Library probe;
    ASSERT_TRUE(probe.open(ostest::utf8(folder / OS_TEST_MODULE_NAME))) << probe.error();
    // The probe library exports a function that takes a type and a name and returns the size of
    // the resource found from inside that library, or -1. The cast has to match that exact
    // signature.
    auto size = reinterpret_cast<long (*)(const char*, const char*)>(probe.symbol("probeResourceSize"));
    ASSERT_NE(size, nullptr);
    // The probe library finds its own entry by a lower-case name, and that entry has module.txt's
    // size; our Background is invisible from there.
    EXPECT_EQ(size("DATA", "moduleonly"), static_cast<long>(dataFile("module.txt").size()));
    EXPECT_EQ(size("DATA", "Background"), -1);

    // A library built without any resources links and finds nothing.
    os::Library bare;
    ASSERT_TRUE(bare.open(ostest::utf8(folder / OS_TEST_BARE_MODULE_NAME))) << bare.error();
    auto bareSize = reinterpret_cast<long (*)(const char*, const char*)>(bare.symbol("probeResourceSize"));
    ASSERT_NE(bareSize, nullptr);
    EXPECT_EQ(bareSize("DATA", "Background"), -1);
    EXPECT_EQ(bareSize("DATA", "ModuleOnly"), -1);
}

} // namespace
