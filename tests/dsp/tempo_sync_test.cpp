// Tempo sync: the host tempo reading, the row rule, the laws against worked values and
// their texts, and the editor converter that follows the Sync switch.
#include "effects/dsp/tempo_sync.h"

#include "vstgui/cview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace dsp;

// A host that answers from one record it overwrites at every query, as hosts do: the
// tempo must be taken before the time signature is asked for.
struct FakeHost {
    bool hasRecord = true;
    double tempo = 120.0;
    VstInt32 denominator = 4;
    VstTimeInfo record{};
    std::vector<VstInt32> filters;

    VstTimeInfo* getTimeInfo(VstInt32 filter)
    {
        // Every query's filter is logged in order, including queries that get no record.
        filters.push_back(filter);
        if (!hasRecord)
            return nullptr;
        record = VstTimeInfo{};
        // Each query fills only what it was asked for; the rest is garbage.
        record.tempo = filter == kVstTempoValid ? tempo : -1.0;
        record.timeSigDenominator = filter == kVstTimeSigValid ? denominator : -7;
        return &record;
    }
};

TEST(TempoInfo, TwoQueriesTempoFirstAndTheHostDefaults)
{
    FakeHost host;
    host.tempo = 93.5;
    host.denominator = 8;
    const TempoInfo t = readTempoInfo(host);
    EXPECT_EQ(t.tempo, 93.5f);
    EXPECT_EQ(t.denominator, 8);
    // Exactly two queries are expected, in this order.
    EXPECT_EQ(host.filters, (std::vector<VstInt32>{0x400, 0x2000}));

    FakeHost none;
    none.hasRecord = false;
    const TempoInfo d = readTempoInfo(none);
    EXPECT_EQ(d.tempo, 120.0f);
    EXPECT_EQ(d.denominator, 4);
    // Both queries are made even when the host returns no record, and the defaults 120 and 4 come
    // back.
    EXPECT_EQ(none.filters.size(), 2u);
}

// Once per process call: the first read of a call asks the host, the others of that call
// keep its answer; outside a call (number 0) every read asks.
TEST(TempoInfo, CallTempoAsksOncePerProcessCall)
{
    struct CallHost : FakeHost {
        std::uint64_t call = 0;
        std::uint64_t callNumber() const { return call; }
    } host;
    CallTempo tempo;
    const auto readsAsking = [&](std::uint64_t call, double bpm, int reads) {
        host.call = call;
        host.tempo = bpm;
        host.filters.clear();
        float seen = 0.0f;
        for (int i = 0; i < reads; ++i)
            seen = tempo(host).tempo;
        return std::pair{host.filters.size(), seen};
    };
    // Call 1 asks twice on the first of five reads, and the other four reuse that answer.
    EXPECT_EQ(readsAsking(1, 93.0, 5), std::pair(std::size_t{2}, 93.0f));
    EXPECT_EQ(readsAsking(1, 140.0, 3), std::pair(std::size_t{0}, 93.0f)) << "the same call";
    // A new call number asks again and picks up 140.
    EXPECT_EQ(readsAsking(2, 140.0, 3), std::pair(std::size_t{2}, 140.0f));
    // Call 0 means no process call is running, so each of three reads asks twice, six queries in
    // all.
    EXPECT_EQ(readsAsking(0, 150.0, 3), std::pair(std::size_t{6}, 150.0f)) << "no call runs";
    // Because a call-0 read came in between, returning to call 2 asks again instead of reusing
    // call 2's old answer.
    EXPECT_EQ(readsAsking(2, 160.0, 1), std::pair(std::size_t{2}, 160.0f)) << "asked outside since";
}

// LfoStep gives lfoIncrement(syncedLfoRate(...)) of the knob's law value, free or synced,
// at whatever rate it is asked with.
TEST(TempoInfo, LfoStepIsTheIncrementOfTheSyncedRateLaw)
{
    struct Knob {
        float stored = 0.3f;
        float param(int) const { return stored; }
        // Out-of-range values clamp to [0, 1] and non-finite ones read as 0.5, so -1 and NaN
        // exercise the law value instead of the raw one.
        float lawValueOf(int, float v) const { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.5f; }
        float lawValue(int i) const { return lawValueOf(i, stored); }
    } knob;
    LfoStep<kTremoloRate> step;
    const TempoInfo t{93.0f, 8};
    // The repeated 0.3 and the repeated 44100 check that no result depends on the call before it.
    for (const float stored : {0.3f, 0.3f, 0.8f, -1.0f, std::nanf("")}) {
        knob.stored = stored;
        for (const bool sync : {false, true})
            for (const float rate : {44100.0f, 96000.0f, 44100.0f})
                EXPECT_EQ(step(knob, 0, sync, t, rate),
                          lfoIncrement(syncedLfoRate<kTremoloRate>(knob.lawValue(0), sync, t), rate))
                    << stored << (sync ? " synced at " : " free at ") << rate;
    }
}

TEST(TempoInfo, ValuesThatCarryNoTempoReadAsTheDefaults)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double tempo;
        float expected;
    } cases[] = {{0.0, 120.0f},   {-60.0, 120.0f},  {std::nan(""), 120.0f}, {inf, 120.0f},
                 {1e300, 120.0f}, {1e-300, 120.0f}, {1e-3, 1e-3f},          {300.0, 300.0f}};
    for (const Case& c : cases) {
        FakeHost host;
        host.tempo = c.tempo;
        EXPECT_EQ(readTempoInfo(host).tempo, c.expected) << c.tempo;
    }
    for (VstInt32 den : {0, -4}) {
        FakeHost host;
        host.denominator = den;
        // A zero or negative denominator reads as 4.
        EXPECT_EQ(readTempoInfo(host).denominator, 4) << den;
    }
}

TEST(NoteRows, RowRuleAtTheEdgesAndAtSinglePrecisionBoundaries)
{
    struct Case {
        float v;
        int32_t count;
        int32_t row;
    } cases[] = {
        {0.0f, 26, 0},
        {-5.0f, 26, 0},
        {1.0f, 26, 25},
        {7.0f, 26, 25},
        {0.5f, 26, 13},
        {0.45f, 26, 11},
        {0.6f, 18, 10},
        {1.0f, 11, 10},
        {0.5f, 19, 9},
        {0.999f, 20, 19},
        {0.05f, 20, 1},
        {0.0499f, 20, 0},
        // 3/26 in single precision lies just below the single-precision product 3*(1/26).
        {3.0f / 26.0f, 26, 2},
        {std::nanf(""), 18, 17},
    };
    // The 3/26 case expects row 2, not 3. NaN lands in the last row, 17 of 18.
    for (const Case& c : cases)
        EXPECT_EQ(noteRow(c.v, c.count), c.row) << c.v << " of " << c.count;
}

TEST(NoteRows, TablesAreTheDocumentedSlices)
{
    EXPECT_STREQ(kPredelayNotes.rows[kPredelayNotes.count - 1].text, "1/4");
    EXPECT_STREQ(kTremoloNotes.rows[0].text, "2/1");
    EXPECT_STREQ(kTremoloNotes.rows[kTremoloNotes.count - 1].text, "1/32T");
    EXPECT_STREQ(kAutoPanNotes.rows[kAutoPanNotes.count - 1].text, "1/8");
    for (NoteTable t : {kDelayNotes, kLfoNotes}) {
        for (int32_t i = 0; i < t.count; ++i) {
            const std::string text = t.rows[i].text;
            const float f = t.rows[i].factor;
            // A text ending in D must carry factor 1.5, one ending in T must carry 0.6666667, and
            // all others 1.
            EXPECT_EQ(f, text.back() == 'D' ? 1.5f : (text.back() == 'T' ? 0.6666667f : 1.0f)) << text;
        }
    }
}

struct LawCase {
    const char* what;
    const SyncedLaw* law;
    // The rate flag makes evaluate() use syncedRate; otherwise it uses syncedTime.
    bool rate; // Hz law, else ms
    float v;
    bool sync;
    float tempo;
    int32_t denominator;
    float expected;
    const char* text;
};

float evaluate(const LawCase& c)
{
    const TempoInfo t{c.tempo, c.denominator};
    return c.rate ? syncedRate(c.v, c.sync, t, *c.law) : syncedTime(c.v, c.sync, t, *c.law);
}

TEST(SyncedLaws, WorkedValuesAndTheirTexts)
{
    // At 120 bpm over 4 a beat lasts 500 ms. So 1/8D is 250 times 1.5, or 375; 1/32T is 62.5 times
    // 2/3, or 41.67; over 8 the beat is an eighth, so 1/4 is 1000 ms; and 1/4 as a rate is 1 / 0.5
    // s, or 2 Hz.
    const LawCase cases[] = {
        {"delay 1/4", &kDelayTimeLaw, false, 0.6f, true, 120.0f, 4, 500.0f, "1/4"},
        {"delay 1/8D", &kDelayTimeLaw, false, 0.47f, true, 120.0f, 4, 375.0f, "1/8D"},
        {"delay 1/32T", &kDelayTimeLaw, false, 0.0f, true, 120.0f, 4, 41.666668f, "1/32T"},
        {"delay 1/1D", &kDelayTimeLaw, false, 1.0f, true, 120.0f, 4, 3000.0f, "1/1D"},
        {"delay 1/4 in eighths", &kDelayTimeLaw, false, 0.6f, true, 120.0f, 8, 1000.0f, "1/4"},
        {"delay 1/4 at 90", &kDelayTimeLaw, false, 0.6f, true, 90.0f, 4, 666.6667f, "1/4"},
        {"delay free min", &kDelayTimeLaw, false, 0.0f, false, 120.0f, 4, 10.0f, "10 ms"},
        {"delay free max", &kDelayTimeLaw, false, 1.0f, false, 120.0f, 4, 6000.0f, "6000 ms"},
        {"delay free half", &kDelayTimeLaw, false, 0.5f, false, 120.0f, 4, 1507.5f, "1508 ms"},
        {"predelay 1/4", &kPredelayLaw, false, 1.0f, true, 120.0f, 4, 500.0f, "1/4"},
        {"predelay free max", &kPredelayLaw, false, 1.0f, false, 120.0f, 4, 1000.0f, "1000 ms"},
        {"predelay free min", &kPredelayLaw, false, 0.0f, false, 120.0f, 4, 0.0f, "0 ms"},
        {"rate 8/1", &kPhaserRate, true, 0.0f, true, 120.0f, 4, 0.0625f, "8/1"},
        {"rate 1/32T", &kChorusRate, true, 1.0f, true, 120.0f, 4, 24.0f, "1/32T"},
        {"rate 1/4", &kFlangerRate, true, 0.6f, true, 120.0f, 4, 2.0f, "1/4"},
        {"rate 1/2T", &kAutoFilterRate, true, 0.5f, true, 120.0f, 4, 1.5f, "1/2T"},
        {"phaser left 1/2D", &kPhaserRate, true, 0.5f * 0.9f, true, 120.0f, 4, 2.0f / 3.0f, "1/2D"},
        {"tremolo first", &kTremoloRate, true, 0.0f, true, 120.0f, 4, 0.25f, "2/1"},
        {"tremolo last", &kTremoloRate, true, 1.0f, true, 120.0f, 4, 24.0f, "1/32T"},
        {"auto-pan first", &kAutoPanRate, true, 0.0f, true, 120.0f, 4, 0.0625f, "8/1"},
        {"auto-pan last", &kAutoPanRate, true, 1.0f, true, 120.0f, 4, 4.0f, "1/8"},
        {"phaser default", &kPhaserRate, true, 0.1379f, false, 120.0f, 4, 0.19997f, "0.20 Hz"},
        {"phaser max", &kPhaserRate, true, 1.0f, false, 120.0f, 4, 10.0f, "10.00 Hz"},
        {"auto-filter max", &kAutoFilterRate, true, 1.0f, false, 120.0f, 4, 20.0f, "20.000 Hz"},
        {"flanger default", &kFlangerRate, true, 0.141776f, false, 120.0f, 4, 0.5f, "0.50 Hz"},
        {"flanger min", &kFlangerRate, true, 0.0f, false, 120.0f, 4, 0.1f, "0.10 Hz"},
        {"chorus default", &kChorusRate, true, 0.070889f, false, 120.0f, 4, 0.110455f, "0.11 Hz"},
        {"tremolo min", &kTremoloRate, true, 0.0f, false, 120.0f, 4, 0.5f, "0.500 Hz"},
        {"tremolo max", &kTremoloRate, true, 1.0f, false, 120.0f, 4, 20.0f, "20.000 Hz"},
        {"auto-pan min", &kAutoPanRate, true, 0.0f, false, 120.0f, 4, 0.1f, "0.100 Hz"},
    };
    for (const LawCase& c : cases) {
        // The tolerance is relative, 2e-5 of the expected value, so the 0 ms predelay case must
        // match exactly.
        EXPECT_NEAR(evaluate(c), c.expected, std::fabs(c.expected) * 2e-5f) << c.what;
        char text[fx::kTextSize];
        // Filling the buffer with '#' means any text left unterminated fails the string comparison
        // below.
        std::memset(text, '#', sizeof text);
        formatSyncedLaw(c.v, text, c.sync, *c.law);
        EXPECT_STREQ(text, c.text) << c.what;
    }
    // The named entry points are the same laws.
    const TempoInfo t{133.0f, 4};
    // These comparisons are exact: each named entry point must give identical bits to the general
    // law.
    EXPECT_EQ(syncedDelayTime(0.3f, true, t), syncedTime(0.3f, true, t, kDelayTimeLaw));
    EXPECT_EQ(syncedPredelayTime(0.3f, false, t), syncedTime(0.3f, false, t, kPredelayLaw));
    EXPECT_EQ(syncedLfoRate<kTremoloRate>(0.3f, true, t), syncedRate(0.3f, true, t, kTremoloRate));
}

TEST(SyncedTexts, DelayFormsAndBoundsOutsideTheRange)
{
    char text[fx::kTextSize];
    // With the third argument true the text is Inactive; with it false and the fourth true, the
    // same value reads as the note 1/4.
    formatDelayTime(0.6f, text, true, true);
    EXPECT_STREQ(text, "Inactive");
    formatDelayTime(0.6f, text, false, true);
    EXPECT_STREQ(text, "1/4");
    formatDelayTime(0.0f, text, false);
    EXPECT_STREQ(text, "10 ms");
    formatPredelay(0.5f, text, false);
    EXPECT_STREQ(text, "250 ms");
    formatLfoRate<kAutoPanRate>(0.5f, text, true);
    EXPECT_STREQ(text, noteValue(0.5f, kAutoPanNotes).text);

    // Values a preset file may hold: every text ends within the buffer.
    const float values[] = {-1e30f,       -3.0f, 1e6f, 1e30f, std::numeric_limits<float>::infinity(),
                            std::nanf("")};
    const SyncedLaw* laws[] = {&kDelayTimeLaw, &kPredelayLaw, &kPhaserRate, &kAutoFilterRate, &kTremoloRate};
    for (const SyncedLaw* law : laws) {
        for (float v : values) {
            for (bool sync : {false, true}) {
                char guarded[fx::kTextSize + 4];
                // The four guard bytes after a kTextSize buffer must keep '#'. The text length
                // must not exceed kMaxTextChars even for infinity, NaN or values far out of range.
                std::memset(guarded, '#', sizeof guarded);
                formatSyncedLaw(v, guarded, sync, *law);
                EXPECT_LE(std::strlen(guarded), fx::kMaxTextChars) << v;
                EXPECT_EQ(guarded[fx::kTextSize], '#') << v;
            }
        }
    }
}

TEST(SyncedTexts, EditorConverterFollowsTheSyncControl)
{
    // The converter reads the sync control passed to it: value 1 gives the synced note, and value
    // 0 gives the free rate in Hz.
    constexpr auto convert = formatSyncedValue<formatLfoRate<kPhaserRate>>;
    vstgui::CControl sync(vstgui::CRect(0, 0, 24, 24));
    char text[fx::kTextSize];

    sync.setValue(1.0f);
    convert(0.5f, text, &sync);
    EXPECT_STREQ(text, "1/2T");
    sync.setValue(0.0f);
    convert(0.1379f, text, &sync);
    EXPECT_STREQ(text, "0.20 Hz");

    std::strcpy(text, "kept");
    // With no control given, the converter leaves the text as it was.
    convert(0.5f, text, nullptr);
    EXPECT_STREQ(text, "kept");

    // The converter has the form the framework's value displays take.
    fx::ValueToTextWithData delay = formatSyncedValue<formatDelayTime>;
    sync.setValue(1.0f);
    delay(1.0f, text, &sync);
    EXPECT_STREQ(text, "1/1D");
}

} // namespace
