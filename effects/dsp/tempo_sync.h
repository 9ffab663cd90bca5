// Tempo sync of the delay times, the reverb predelay and the LFO rates: the host's tempo,
// the note-value tables, the free and synced laws, their texts and the editor converter.
#pragma once

#include "effects/dsp/lfo.h"
#include "effects/framework/converters.h"
#include "effects/framework/law_cache.h"
#include "platform/vst2/vst2_abi.h"

#include <bit>
#include <cstdint>

namespace dsp {

// The host's tempo and time-signature denominator; 120 and 4 when the host gives none.
struct TempoInfo {
    float tempo = 120.0f; // beats per minute
    int32_t denominator = 4;
};

// One row of a note table: it lasts denominator / divisor beats times factor (1 plain,
// 1.5 dotted, 2/3 triplet).
struct NoteValue {
    const char* text;
    float divisor;
    float factor;
};

// A note table: its rows, and its own row count, which the row rule divides by.
struct NoteTable {
    const NoteValue* rows;
    int32_t count;
};

inline constexpr float kDotted = 1.5f;
inline constexpr float kTriplet = 2.0f / 3.0f; // 0.6666667 in single precision

inline constexpr NoteValue kDelayNoteRows[18] = {
    {"1/32T", 32.0f, kTriplet}, {"1/32", 32.0f, 1.0f}, {"1/32D", 32.0f, kDotted}, //
    {"1/16T", 16.0f, kTriplet}, {"1/16", 16.0f, 1.0f}, {"1/16D", 16.0f, kDotted}, //
    {"1/8T", 8.0f, kTriplet},   {"1/8", 8.0f, 1.0f},   {"1/8D", 8.0f, kDotted},   //
    {"1/4T", 4.0f, kTriplet},   {"1/4", 4.0f, 1.0f},   {"1/4D", 4.0f, kDotted},   //
    {"1/2T", 2.0f, kTriplet},   {"1/2", 2.0f, 1.0f},   {"1/2D", 2.0f, kDotted},   //
    {"1/1T", 1.0f, kTriplet},   {"1/1", 1.0f, 1.0f},   {"1/1D", 1.0f, kDotted},
};

// From the longest group to the shortest; within a group dotted, plain, triplet. The
// order is not monotonic in length ("8/1T" is shorter than "4/1D").
inline constexpr NoteValue kLfoNoteRows[26] = {
    {"8/1", 0.125f, 1.0f},                                                         //
    {"8/1T", 0.125f, kTriplet},                                                    //
    {"4/1D", 0.25f, kDotted},   {"4/1", 0.25f, 1.0f},  {"4/1T", 0.25f, kTriplet},  //
    {"2/1D", 0.5f, kDotted},    {"2/1", 0.5f, 1.0f},   {"2/1T", 0.5f, kTriplet},   //
    {"1/1D", 1.0f, kDotted},    {"1/1", 1.0f, 1.0f},   {"1/1T", 1.0f, kTriplet},   //
    {"1/2D", 2.0f, kDotted},    {"1/2", 2.0f, 1.0f},   {"1/2T", 2.0f, kTriplet},   //
    {"1/4D", 4.0f, kDotted},    {"1/4", 4.0f, 1.0f},   {"1/4T", 4.0f, kTriplet},   //
    {"1/8D", 8.0f, kDotted},    {"1/8", 8.0f, 1.0f},   {"1/8T", 8.0f, kTriplet},   //
    {"1/16D", 16.0f, kDotted},  {"1/16", 16.0f, 1.0f}, {"1/16T", 16.0f, kTriplet}, //
    {"1/32D", 32.0f, kDotted},  {"1/32", 32.0f, 1.0f}, {"1/32T", 32.0f, kTriplet},
};

inline constexpr NoteTable kDelayNotes{kDelayNoteRows, 18};
inline constexpr NoteTable kPredelayNotes{kDelayNoteRows, 11}; // "1/32T".."1/4"
inline constexpr NoteTable kLfoNotes{kLfoNoteRows, 26};
inline constexpr NoteTable kTremoloNotes{kLfoNoteRows + 6, 20}; // "2/1".."1/32T"
inline constexpr NoteTable kAutoPanNotes{kLfoNoteRows, 19};     // "8/1".."1/8"

// The row of value v in a table of count rows: the smallest i in 0..count-2 with
// v < (i+1)*c, c = 1/count, both in single precision; else the last row. So v <= 0
// gives row 0, v >= 1 and NaN the last row, and a value equal to the single-precision
// k/count can fall into row k-1.
int32_t noteRow(float v, int32_t count);
const NoteValue& noteValue(float v, NoteTable table);

// One knob's two laws: free, v*v*span + min in single precision, shown in `text`;
// synced, a row of `notes` at the host tempo.
struct SyncedLaw {
    NoteTable notes;
    float min;
    float span;
    fx::TextFormat text;
};

inline constexpr SyncedLaw kDelayTimeLaw{kDelayNotes, 10.0f, 5990.0f, fx::kMs0};  // both delays
inline constexpr SyncedLaw kPredelayLaw{kPredelayNotes, 0.0f, 1000.0f, fx::kMs0}; // the reverb
inline constexpr SyncedLaw kPhaserRate{kLfoNotes, 0.01f, 9.99f, fx::kHz2};
inline constexpr SyncedLaw kAutoFilterRate{kLfoNotes, 0.01f, 19.99f, fx::kHz3};
inline constexpr SyncedLaw kFlangerRate{kLfoNotes, 0.1f, 19.9f, fx::kHz2};
inline constexpr SyncedLaw kChorusRate{kLfoNotes, 0.01f, 19.99f, fx::kHz2};
inline constexpr SyncedLaw kTremoloRate{kTremoloNotes, 0.5f, 19.5f, fx::kHz3};
inline constexpr SyncedLaw kAutoPanRate{kAutoPanNotes, 0.1f, 9.9f, fx::kHz3};

// ---- host tempo ----

// The tempo of one host record: its tempo as a float; 120 when there is no record or
// when the tempo is 0, negative, not finite or beyond the float range (such a tempo
// would turn every synced law into 0, infinity or NaN).
float tempoFromTimeInfo(const VstTimeInfo* info);
// The denominator of one host record; 4 when there is none or it is 0 or negative.
int32_t denominatorFromTimeInfo(const VstTimeInfo* info);

// Two host queries, tempo first and then the time signature, as an effect calls it once
// per frame or block: `const dsp::TempoInfo t = dsp::readTempoInfo(*this);`. The tempo is
// copied before the second query, which may overwrite the host's record. Host is anything
// with VstTimeInfo* getTimeInfo(VstInt32 filter) (AudioEffectX).
template <typename Host> TempoInfo readTempoInfo(Host& host)
{
    TempoInfo t;
    t.tempo = tempoFromTimeInfo(host.getTimeInfo(kVstTempoValid));
    t.denominator = denominatorFromTimeInfo(host.getTimeInfo(kVstTimeSigValid));
    return t;
}

// readTempoInfo once per host process call: the host answers every query of one call
// with the same record, so the effects that need the tempo at every frame ask at the
// first frame that needs it and keep the answer for the rest of the call. Frames handed
// to processSample outside a process call (Host::callNumber() 0) ask every time.
// Held by value, used by the audio thread only:
//   const dsp::TempoInfo t = tempo(*this);
class CallTempo
{
public:
    template <typename Host> TempoInfo operator()(Host& host)
    {
        const std::uint64_t call = host.callNumber();
        if (call == 0 || call != askedIn) {
            info = readTempoInfo(host);
            askedIn = call;
        }
        return info;
    }

private:
    std::uint64_t askedIn = 0;
    TempoInfo info;
};

// ---- laws ----

// v*v*span + min.
inline float freeLaw(float v, const SyncedLaw& law)
{
    return v * v * law.span + law.min;
}

// The synced branches of the two laws below: a row of the note table at the tempo.
float rowTime(float v, TempoInfo t, const SyncedLaw& law);
float rowRate(float v, TempoInfo t, const SyncedLaw& law);

// Milliseconds: free law, or (den / divisor) * ((60 / tempo) * 1000) * factor.
inline float syncedTime(float v, bool sync, TempoInfo t, const SyncedLaw& law)
{
    return sync ? rowTime(v, t, law) : freeLaw(v, law);
}
// Hertz: free law, or 1 / ((den / divisor) * (60 / tempo) * factor).
inline float syncedRate(float v, bool sync, TempoInfo t, const SyncedLaw& law)
{
    return sync ? rowRate(v, t, law) : freeLaw(v, law);
}

inline float syncedDelayTime(float v, bool sync, TempoInfo t)
{
    return syncedTime(v, sync, t, kDelayTimeLaw);
}
inline float syncedPredelayTime(float v, bool sync, TempoInfo t)
{
    return syncedTime(v, sync, t, kPredelayLaw);
}
// One per LFO effect: dsp::syncedLfoRate<dsp::kPhaserRate>(v, sync, t).
template <const SyncedLaw& Law> float syncedLfoRate(float v, bool sync, TempoInfo t)
{
    return syncedRate(v, sync, t, Law);
}

// The rate in Hz of a synced rate law for parameter `index` of the plug-in: while free it
// is formed again only when the knob moves; synced, at every call (the tempo may move).
//   const float rateHz = smoothers.process(kSmoothRate, rateLaw(*this, kRate, sync, t));
template <const SyncedLaw& Law> class LfoRate
{
public:
    template <class Plugin> float operator()(const Plugin& plugin, int index, bool sync, TempoInfo t)
    {
        if (sync)
            return syncedLfoRate<Law>(plugin.lawValue(index), true, t);
        return freeRate.of(plugin, index, [](float v) { return syncedLfoRate<Law>(v, false, {}); });
    }

private:
    fx::LawCache freeRate;
};

// The phase step of an LFO at a synced rate law, lfoIncrement(syncedLfoRate(v, sync,
// t), sampleRate), for parameter `index` of the plug-in: while free it is formed again
// only when the knob or the rate changes; synced, at every call (the tempo may move).
//   lfo.increment = lfoStep(*this, kRate, sync, t, getSampleRate());
template <const SyncedLaw& Law> class LfoStep
{
public:
    template <class Plugin>
    float operator()(const Plugin& plugin, int index, bool sync, TempoInfo t, float sampleRate)
    {
        if (sync)
            return lfoIncrement(syncedLfoRate<Law>(plugin.lawValue(index), true, t), sampleRate);
        const std::uint32_t rateBits = std::bit_cast<std::uint32_t>(sampleRate);
        if (rateBits != freeRate) {
            freeStep.forget();
            freeRate = rateBits;
        }
        return freeStep.of(plugin, index, [sampleRate](float v) {
            return lfoIncrement(syncedLfoRate<Law>(v, false, {}), sampleRate);
        });
    }

private:
    fx::LawCache freeStep;
    std::uint64_t freeRate = std::uint64_t{1} << 32; // the bits of the rate it was formed at; none yet
};

// ---- texts (at most fx::kMaxTextChars characters and a terminator) ----

// Sync: the row's text; else the free law's value in the law's format.
void formatSyncedLaw(float v, char* text, bool sync, const SyncedLaw& law);

// Mono delay form; the stereo delay's form adds "Inactive" for a linked right channel.
void formatDelayTime(float v, char* text, bool sync);
void formatDelayTime(float v, char* text, bool inactive, bool sync);
void formatPredelay(float v, char* text, bool sync);
// One per LFO effect: dsp::formatLfoRate<dsp::kPhaserRate>(v, text, sync).
template <const SyncedLaw& Law> void formatLfoRate(float v, char* text, bool sync)
{
    formatSyncedLaw(v, text, sync, Law);
}

// The Sync switch's state from the user data of a value display: the control handed
// over by the editor (a vstgui::CControl), on when its value is above 0.
bool syncControlOn(const void* userData);

// The value-display converter of a synced knob, in the framework's form with user data:
// the editor hands over its Sync switch, so the text follows the switch on screen.
// Without user data the text stays as it was.
//   fx::knob(kRate, 112, 32, "Knob", dsp::formatSyncedValue<dsp::formatLfoRate<dsp::kPhaserRate>>, kSync)
template <void (*Text)(float, char*, bool)> void formatSyncedValue(float v, char* text, void* userData)
{
    if (!userData)
        return;
    Text(v, text, syncControlOn(userData));
}

} // namespace dsp
