// The host's event files: times, MIDI bytes, host changes, and clear errors for bad lines.
#include "events.h"

#include <gtest/gtest.h>

using vsthost::EventList;
using vsthost::ScriptEvent;
using Kind = vsthost::ScriptEvent::Kind;

namespace {

// Reports a failed parse as a test failure with the parser's message but still returns whatever
// was filled, so callers assert the size before indexing; the rate defaults to 44100 frames per
// second.
EventList parse(const std::string& text, double rate = 44100.0)
{
    EventList events;
    std::string error;
    EXPECT_TRUE(vsthost::parseEvents(text, rate, events, error)) << error;
    return events;
}

// Copies the event's first midiSize bytes into ints, so a mismatch prints as numbers rather than
// characters.
std::vector<int> bytes(const ScriptEvent& e)
{
    return std::vector<int>(e.midi, e.midi + e.midiSize);
}

} // namespace

TEST(EventFile, CommandsGiveTheirMidiBytesAndHostChanges)
{
    // Comment lines, blank lines, trailing comments and CRLF endings add no events, leaving 18,
    // one per command line.
    const EventList ev = parse("# a comment line\r\n"
                               "\n"
                               "0 on 1 60 100     # note on, channel 1\r\n"
                               "100 off 1 60\n"
                               "0 note-off 16 61 5\n"
                               "10ms cc 2 7 127\n"
                               "0.5s program 3 12\n"
                               "0 bend 1 -8192\n"
                               "0 bend 1 8191\n"
                               "0 bend 1 0\n"
                               "0 pressure 4 9\n"
                               "0 poly-pressure 5 64 3\n"
                               "0 raw 0xF8\n"
                               "0 raw 144 0x3c 0\n"
                               "0 sysex 0xF0 0x7E 1 0xF7\n"
                               "0 tempo 96.5\n"
                               "0 timesig 7/8\n"
                               "0 stop\n"
                               "0 play\n"
                               "0 param Flt Frq = 0.25\n");
    ASSERT_EQ(ev.size(), 18u);
    // Channel 1 is status nibble 0 and channel 16 is 0xF; an off without velocity gives 64; bend
    // -8192 gives LSB 0 and MSB 0, 8191 gives 127 and 127, and 0 gives the centre, LSB 0 and MSB
    // 64.
    const std::vector<std::vector<int>> midi = {
        {0x90, 60, 100},  {0x80, 60, 64}, {0x8F, 61, 5}, {0xB1, 7, 127}, {0xC2, 12}, {0xE0, 0, 0},
        {0xE0, 127, 127}, {0xE0, 0, 64},  {0xD3, 9},     {0xA4, 64, 3},  {0xF8},     {0x90, 60, 0}};
    for (size_t i = 0; i < midi.size(); ++i) {
        EXPECT_EQ(ev[i].kind, Kind::Midi) << i;
        EXPECT_EQ(bytes(ev[i]), midi[i]) << "event " << i;
    }
    // Plain times are deltas from the previous line: 0, then +100, then +0, then 10 ms = 441
    // frames to 541, then 0.5 s = 22050 frames to 22591.
    const std::vector<std::int64_t> frames = {0, 100, 100, 541, 22591};
    for (size_t i = 0; i < frames.size(); ++i)
        EXPECT_EQ(ev[i].frame, frames[i]) << i;
    EXPECT_EQ(ev[3].line, 6);
    EXPECT_EQ(ev[12].kind, Kind::Sysex);
    EXPECT_EQ(ev[12].sysex, (std::vector<unsigned char>{0xF0, 0x7E, 1, 0xF7}));
    EXPECT_EQ(ev[13].kind, Kind::Tempo);
    EXPECT_EQ(ev[13].tempo, 96.5);
    EXPECT_EQ(ev[14].kind, Kind::TimeSig);
    EXPECT_EQ(ev[14].numerator, 7);
    EXPECT_EQ(ev[14].denominator, 8);
    EXPECT_EQ(ev[15].kind, Kind::Stop);
    EXPECT_EQ(ev[16].kind, Kind::Play);
    EXPECT_EQ(ev[17].kind, Kind::Param);
    EXPECT_EQ(ev[17].paramKey, "Flt Frq");
    EXPECT_EQ(ev[17].paramValue, 0.25);
}

TEST(EventFile, AbsoluteTimesSortAndEqualFramesKeepFileOrder)
{
    // "@" sets an absolute time, a delta counts from the previous line in file order, and the list
    // is sorted by frame with ties kept in file order; @0.25s at 44100 is frame 11025.
    const EventList ev = parse("@1000 on 1 1 1\n"
                               "@500 on 1 2 1\n"
                               "500 on 1 3 1\n" // delta from 500: frame 1000, after the first line
                               "@0.25s on 1 4 1\n");
    ASSERT_EQ(ev.size(), 4u);
    EXPECT_EQ(ev[0].midi[1], 2);
    EXPECT_EQ(ev[1].midi[1], 1);
    EXPECT_EQ(ev[2].midi[1], 3);
    EXPECT_EQ(ev[2].frame, 1000);
    EXPECT_EQ(ev[3].frame, 11025);
}

TEST(EventFile, DeltasInSecondsDoNotDrift)
{
    // Thirty 0.1 s deltas must come to exactly 3 s = 132300 frames, so seconds are not rounded
    // line by line.
    std::string text;
    for (int i = 0; i < 30; ++i)
        text += "0.1s on 1 60 1\n";
    EXPECT_EQ(parse(text, 44100.0).back().frame, 132300);
    text.clear();
    // Three rounds of a third of a second plus 10 frames at 48000 come to one second plus 30
    // frames.
    for (int i = 0; i < 3; ++i)
        text += "333.3333333333333ms cc 1 1 1\n10 cc 1 1 1\n";
    EXPECT_EQ(parse(text, 48000.0).back().frame, 48000 + 30);
}

TEST(EventFile, BadLinesNameTheLineAndTheFault)
{
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"0 wobble 1 2", "unknown command 'wobble'"},
        {"0 on 0 60 100", "channel must be 1..16"},
        {"0 on 17 60 100", "channel must be 1..16"},
        {"0 on 1 128 100", "key must be 0..127"},
        {"0 on 1 60", "on takes 3 arguments"},
        {"0 cc 1 7 100 5", "cc takes 3 arguments"},
        {"0 bend 1 8192", "bend must be -8192..8191"},
        {"0 raw 256", "a byte must be 0..255"},
        {"0 raw", "raw takes 1 to 3 arguments"},
        {"0 sysex 0x41 0xF7", "must start with 0xF0"},
        {"0 tempo 0", "tempo must be"},
        {"0 tempo fast", "tempo must be"},
        {"0 timesig 3/5", "time signature"},
        {"0 timesig 0/4", "time signature"},
        {"0 param Gain", "param needs"},
        {"0 param =0.5", "param needs"},
        {"0 param Gain=nan", "param needs"},
        {"0 play now", "play takes 0 arguments"},
        {"-5 on 1 60 100", "bad time"},
        {"1.5 on 1 60 100", "bad time"},
        {"1.5x on 1 60 100", "bad time"},
        {"@99999999999 on 1 60 100", "bad time"},
        {"@2147483000 on 1 1 1\n1000 on 1 1 1", "too late"},
        {"on 1 60 100", "bad time"},
        {"100", "expected <time> <command>"},
    };
    for (const auto& c : cases) {
        // The list starts with one event, so a failed parse must leave the caller's output as it
        // was.
        EventList events{ScriptEvent{}};
        std::string error;
        // The header line puts each bad line second, and every message must begin with "line ".
        EXPECT_FALSE(vsthost::parseEvents(std::string("# header\n") + c.text, 44100.0, events, error))
            << c.text;
        EXPECT_EQ(error.rfind("line ", 0), 0u) << c.text << ": " << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.text << ": " << error;
        EXPECT_EQ(events.size(), 1u) << c.text << ": output touched";
    }
}

TEST(EventFile, TimesOnTheCommandLine)
{
    const struct {
        const char* text;
        double rate;
        bool ok;
        std::int64_t frames;
    } cases[] = {
        {"480", 44100, true, 480},    {"1.5s", 48000, true, 72000}, {"250ms", 44100, true, 11025},
        {"0", 44100, true, 0},        {"0.00001s", 44100, true, 0}, {"-1", 44100, false, 0},
        {"1e3", 44100, false, 0},     {"s", 44100, false, 0},       {"", 44100, false, 0},
        {"100000s", 44100, false, 0}, {"0x10", 44100, false, 0},
    };
    for (const auto& c : cases) {
        // Bare numbers are whole frames, while s and ms scale by the rate: 1.5 s at 48000 is 72000
        // and 0.00001 s at 44100 is 0.441, giving 0. Signs, exponents, hex, an empty text, a unit
        // alone and 100000 s are rejected.
        std::int64_t frames = -7;
        EXPECT_EQ(vsthost::parseTime(c.text, c.rate, frames), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(frames, c.frames) << c.text;
        }
    }
}
