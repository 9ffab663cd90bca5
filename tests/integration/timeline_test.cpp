// The host's clock: positions in quarter notes and bars against the closed form, the
// same values whatever the block sizes, and time-info flags as asked.
#include "timeline.h"

#include <gtest/gtest.h>

using vsthost::Transport;

TEST(Transport, QuarterNotesFollowTempoChangesWhateverTheBlocks)
{
    // 120 bpm for 30000 frames, then 90 bpm, at 48 kHz.
    auto run = [](const std::vector<int>& pattern, std::int64_t upTo) {
        Transport t;
        t.reset(48000.0, 120.0, 4, 4, 0, true);
        std::int64_t pos = 0;
        size_t k = 0;
        while (pos < upTo) {
            int n = pattern[k++ % pattern.size()];
            if (pos < 30000 && pos + n > 30000)
                n = static_cast<int>(30000 - pos);
            if (pos + n > upTo)
                n = static_cast<int>(upTo - pos);
            t.advance(n);
            pos += n;
            if (pos == 30000)
                t.setTempo(90.0);
        }
        return t.ppqPos();
    };
    const double expected = 30000.0 * 2.0 / 48000.0 + 20000.0 * 1.5 / 48000.0;
    const double oneBlock = run({50000}, 50000);
    EXPECT_NEAR(oneBlock, expected, 1e-12);
    EXPECT_EQ(run({1, 37, 513}, 50000), oneBlock);
    EXPECT_EQ(run({64}, 50000), oneBlock);
}

TEST(Transport, BarsFollowTheSignatureFromWhereItChanges)
{
    Transport t;
    // Start one and a half bars in: 4/4 at 120 bpm and 44.1 kHz is 88200 frames a bar.
    t.reset(44100.0, 120.0, 4, 4, 132300, true);
    EXPECT_DOUBLE_EQ(t.ppqPos(), 6.0);
    EXPECT_DOUBLE_EQ(t.barStartPos(), 4.0);
    t.advance(44100); // quarter 8: exactly on a bar line
    EXPECT_DOUBLE_EQ(t.barStartPos(), 8.0);
    t.advance(22050); // quarter 9
    t.setTimeSignature(3, 4);
    EXPECT_DOUBLE_EQ(t.barStartPos(), 9.0);
    t.advance(66150); // quarter 12: the first 3/4 bar ends
    EXPECT_DOUBLE_EQ(t.barStartPos(), 12.0);
    t.setTimeSignature(6, 8);
    t.advance(66150 - 1);
    EXPECT_DOUBLE_EQ(t.barStartPos(), 12.0);
    t.advance(1);
    EXPECT_DOUBLE_EQ(t.barStartPos(), 15.0);
}

TEST(Transport, FlagsShowWhatWasAskedAndTheTransportState)
{
    Transport t;
    t.reset(44100.0, 120.0, 4, 4, 0, false);
    // Stopped: no changed flag in the first block, and the position stands still.
    const VstTimeInfo& a = t.timeInfo(kVstTempoValid | kVstClockValid | kVstSmpteValid);
    EXPECT_EQ(a.flags, kVstTempoValid);
    EXPECT_EQ(a.tempo, 120.0);
    t.advance(512);
    EXPECT_EQ(t.timeInfo(0).samplePos, 0.0);

    t.setPlaying(true);
    const VstTimeInfo& b = t.timeInfo(kVstPpqPosValid | kVstBarsValid | kVstTimeSigValid | kVstNanosValid);
    EXPECT_EQ(b.flags, kVstPpqPosValid | kVstBarsValid | kVstTimeSigValid | kVstNanosValid |
                           kVstTransportPlaying | kVstTransportChanged);
    EXPECT_EQ(b.timeSigNumerator, 4);
    EXPECT_EQ(b.timeSigDenominator, 4);
    EXPECT_EQ(b.nanoSeconds, 512.0 / 44100.0 * 1e9);
    t.setPlaying(true); // no change of state: no new changed flag
    t.advance(512);
    EXPECT_EQ(t.timeInfo(0).flags, kVstTransportPlaying);
    EXPECT_EQ(t.timeInfo(0).samplePos, 512.0);
    t.setPlaying(false);
    EXPECT_EQ(t.timeInfo(0).flags, kVstTransportChanged);
    // A plug-in that writes into the record it was handed misleads no later call.
    VstTimeInfo& written = const_cast<VstTimeInfo&>(t.timeInfo(0));
    written.samplePos = -1.0;
    written.tempo = 0.0;
    EXPECT_EQ(t.timeInfo(0).samplePos, 512.0);
    EXPECT_EQ(t.timeInfo(0).tempo, 120.0);

    Transport playing;
    playing.reset(44100.0, 120.0, 4, 4, 0, true);
    EXPECT_EQ(playing.timeInfo(0).flags, kVstTransportPlaying | kVstTransportChanged);
}
