// Wide and narrow text: UTF-8 round trips with non-ASCII text, invalid input,
// and the system's narrow encoding.
#include "os/text.h"

#include <gtest/gtest.h>

namespace {

TEST(Text, Utf8RoundTripsThroughWide)
{
    const struct {
        const char* utf8;
        std::size_t wideLength; // in wchar_t units
    } table[] = {
        {"", 0},      {"Halvorik", 8},
        {"Grüße", 5}, {"1.2.4 € Ω", 9},
        {"音楽", 2},  {"🎹 keys", sizeof(wchar_t) == 2 ? 7u : 6u}, // a surrogate pair in UTF-16
    };
    for (const auto& row : table) {
        const std::string utf8 = row.utf8;
        const std::wstring wide = os::utf8ToWide(utf8);
        EXPECT_EQ(wide.size(), row.wideLength) << utf8;
        EXPECT_EQ(os::wideToUtf8(wide), utf8);
    }
    EXPECT_EQ(os::utf8ToWide("Grüße"), L"Grüße");
}

TEST(Text, InvalidInputBecomesReplacementCharacters)
{
    const std::string replacement = "\xEF\xBF\xBD";
    const struct {
        std::string bytes;
        std::string expected;
    } table[] = {
        {"a\xFF"
         "b",
         "a" + replacement + "b"},               // not UTF-8 at all
        {"\xC0\xAF", replacement + replacement}, // overlong "/"
        {"\xE2\x82", replacement},               // cut short at the end
        {"\xF0\x9F\x8E"
         "A",
         replacement + "A"}, // four bytes cut short
        {"\xE2\x82"
         "A",
         replacement + "A"},                                       // cut short before a character
        {"\x80", replacement},                                     // a lone continuation byte
        {"\xED\xA0\x80", replacement + replacement + replacement}, // an encoded surrogate
        {"\xF4\x90\x80\x80", replacement + replacement + replacement + replacement}, // beyond U+10FFFF
    };
    for (const auto& row : table)
        EXPECT_EQ(os::wideToUtf8(os::utf8ToWide(row.bytes)), row.expected);

    std::wstring loneSurrogate = L"x";
    loneSurrogate += static_cast<wchar_t>(0xD800);
    EXPECT_EQ(os::wideToUtf8(loneSurrogate), "x" + replacement);
}

TEST(Text, SystemNarrowEncodingRoundTripsAscii)
{
    const std::string ascii = "C:\\Program Files\\VST\\halvorik.ini";
    EXPECT_EQ(os::wideToNarrow(os::narrowToWide(ascii)), ascii);
    EXPECT_EQ(os::narrowToWide(ascii), os::utf8ToWide(ascii));
#if !defined(_WIN32)
    EXPECT_EQ(os::narrowToWide("Grüße"), L"Grüße"); // UTF-8 is the narrow encoding here
#endif
}

TEST(Text, NamesCompareWithoutAsciiCase)
{
    EXPECT_TRUE(os::equalsIgnoreCase("MIDI Control", "midi CONTROL"));
    EXPECT_FALSE(os::equalsIgnoreCase("Editor", "Editor "));
    EXPECT_FALSE(os::equalsIgnoreCase("[", "{")); // 0x5B and 0x7B differ by 0x20 but are not letters
}

} // namespace
